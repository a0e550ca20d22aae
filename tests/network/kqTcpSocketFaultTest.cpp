// Every fault the test peer can put into an answer gives its own text, and never a crash
// or a hang.

#include "kqDataType.h"
#include "peerClient.h"
#include "socketClient.h"

#include <gtest/gtest.h>

namespace {

enum class Reading { status, data };

struct FaultCase {
    const char* name;
    QJsonObject answer;
    Reading reading;
    // The text the failure must contain (texts with an operating-system part are matched
    // on their stable part); empty when the answer must be read fine.
    const char* text;
    float timeoutSeconds = answerTimeoutSeconds;
};

const QJsonObject rawAnswer{{"dataType", 24}, {"dataHex", QString(600, u'c')}};

QJsonObject with(QJsonObject answer, const char* fault, const QJsonObject& params = {}) {
    answer["fault"] = QLatin1StringView(fault);
    if (!params.isEmpty()) answer["params"] = params;
    return answer;
}

const QJsonObject success{{"status", QJsonObject{{"code", 1}}}};
// A stall as long as the peer holds a connection at all (it lets go when the client
// closes): the client's time-out comes first, however busy the machine.
constexpr int peerHoldsAtMost = 60000;

const FaultCase faultCases[] = {
    {"wrongCrc", with(success, "wrongCrc"), Reading::status, "Data corrupt or auth failure"},
    {"wrongCrcCompressed", with(rawAnswer, "wrongCrc"), Reading::data, "Data corrupt or auth failure"},
    {"badZlib", with(success, "badZlib"), Reading::status, "Compression Error, data CRC error"},
    {"wrongSizeRaw", with(rawAnswer, "wrongSizeRaw"), Reading::data, "Decompressed data size does not match"},
    {"smallerSizeRaw", with(rawAnswer, "wrongSizeRaw", {{"sizeRaw", 200}}), Reading::data,
     "Decompressed data size does not match"},
    {"statusSizeRaw", with(success, "wrongSizeRaw"), Reading::status, "Data pointer length too small"},
    {"hugeSizeRaw", with(success, "hugeSizeRaw"), Reading::status, "Data size wrong 2000000000"},
    {"sizeWireOverLimit", with(success, "sizeWireOverLimit"), Reading::status, "Data size wrong 262144001"},
    {"olderHeaderVersion", with(success, "wrongHeaderVersion"), Reading::status,
     "Incoming data version (TCP Header) is different!\n  ThisApp: d06  Incoming: d05."},
    {"unknownHeaderVersion", with(success, "wrongHeaderVersion", {{"version", 0x0D07}}), Reading::status,
     "Incoming data version (TCP Header) is different!\n  ThisApp: d06  Incoming: d07."},
    {"headerCutInSecondPart", with(success, "headerCut"), Reading::status,
     "; Unable to read header from socket(2). Received: 100 Should be: 214 (data type StatusID ) "},
    {"headerCutBeforeType", with(success, "headerCut", {{"bytes", 10}}), Reading::status,
     "; Unable to read header from socket. Received: 10 Should be: 75 (data type None ) "},
    {"headerCutNotOurs", with(success, "headerCut", {{"bytes", 1}}), Reading::status,
     "; Unable to read header from socket. Received: 1 Should be: 75"},
    {"closeBeforeAnswer", with(success, "closeBeforeAnswer"), Reading::status, "; No answer received ."},
    {"dataCutPlain", with(success, "dataCut", {{"bytes", 3}}), Reading::status,
     "; Unable to read data from socket. Received: 3 Should be: 6"},
    {"dataCutCompressed", with(rawAnswer, "dataCut", {{"bytes", 5}}), Reading::data,
     "; Unable to read data from socket. Received: 5 Should be: "},
    {"noAnswer", with(success, "noAnswer", {{"holdMs", peerHoldsAtMost}}), Reading::status, "Timeout waiting for answer.",
     vainWaitTimeoutSeconds},
    {"stallInFirstPart", with(success, "stall", {{"afterBytes", 30}, {"holdMs", peerHoldsAtMost}}), Reading::status,
     "Timeout while reading header from socket. Received: 30 Should be: 75 (data type StatusID ) ",
     vainWaitTimeoutSeconds},
    {"stallInSecondPart", with(success, "stall", {{"afterBytes", 100}, {"holdMs", peerHoldsAtMost}}), Reading::status,
     "Timeout while reading header from socket(2). Received: 100 Should be: 214  (data type StatusID ) ",
     vainWaitTimeoutSeconds},
    {"stallInData", with(rawAnswer, "stall", {{"afterBytes", 219}, {"holdMs", peerHoldsAtMost}}), Reading::data,
     "Timeout while reading data from socket. Received: 5 Should be: ", vainWaitTimeoutSeconds},
    {"stallInPlainData", with(success, "stall", {{"afterBytes", 217}, {"holdMs", peerHoldsAtMost}}), Reading::status,
     "Timeout while reading data from socket. Received: 3 Should be: 6", vainWaitTimeoutSeconds},
    // A byte a millisecond, or slower on a busy machine: the answer comes in pieces.
    {"drip", with(success, "drip"), Reading::status, ""},
    {"dripData", with(rawAnswer, "drip"), Reading::data, ""},
    {"resetBeforeRead", with({}, "resetBeforeRead"), Reading::status,
     "Connection was closed by other side of connection"},
    // The socket carries the record as it came; its version is the reader's business.
    {"wrongRecordVersion", with(rawAnswer, "wrongRecordVersion"), Reading::data, ""},
};

// One peer for the whole table: a peer for each case would cost more than the cases.
TEST(AnswerFaults, eachGivesItsText) {
    PeerClient peer;
    ASSERT_TRUE(peer.started()) << peer.startError().toStdString();
    for (const FaultCase& c : faultCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peer.reset());
        ASSERT_TRUE(peer.queue(c.answer));
        SocketClient client(c.timeoutSeconds);
        const bool sent = client.send(peer.port(), QByteArray(20, 'r'), dtGlobalInfoRequest);
        QString failure;
        if (!sent) {
            failure = client.socket->lastError();
        } else if (c.reading == Reading::status) {
            failure = client.statusFailure();
        } else {
            QByteArray answer;
            failure = client.dataFailure(answer);
            if (failure.isEmpty()) {
                EXPECT_EQ(answer.size(), 300);
            }
        }
        if (*c.text == 0)
            EXPECT_EQ(failure, QString());
        else
            EXPECT_TRUE(failure.contains(QString::fromLatin1(c.text))) << failure.toStdString();
    }
}

}  // namespace

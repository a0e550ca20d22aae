// Requests and answers between the socket and the test peer in its child process.

#include "kqAnswerCode.h"
#include "kqCRC.h"
#include "kqDataType.h"
#include "peerClient.h"
#include "socketClient.h"

#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

namespace {

// Byte i is 'a' plus (i * 7) % 13, so the values repeat every 13 bytes and compress well; for
// example i = 2 gives 14 % 13 = 1, which is 'b'.
QByteArray patterned(int n) {
    QByteArray data(n, '\0');
    for (int i = 0; i < n; ++i) data[i] = char((i * 7) % 13 + 'a');
    return data;
}

// The fixed seed gives the same bytes on every run, without the 13-byte period of patterned().
QByteArray randomBytes(int n) {
    std::mt19937 generator(20240305);
    QByteArray data(n, '\0');
    for (char& byte : data) byte = char(generator());
    return data;
}

// uncompress sets length to the bytes it actually wrote, hence the truncate; any zlib error,
// including output larger than size, returns an empty array, so a comparison with the expected
// data simply fails.
QByteArray inflated(const QByteArray& zlibData, int size) {
    QByteArray out(size, '\0');
    uLongf length = uLongf(size);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(zlibData.constData()),
                   uLong(zlibData.size())) != Z_OK)
        return {};
    out.truncate(int(length));
    return out;
}

class PeerExchange : public testing::Test {
protected:
    // Google Test builds a new fixture for each test, so every test gets its own peer process; a
    // failed start stops the test with the peer's error text.
    void SetUp() override { ASSERT_TRUE(peer.started()) << peer.startError().toStdString(); }

    PeerClient peer;
};

TEST_F(PeerExchange, commandGoesOutAndItsSuccessComesBack) {
    SocketClient client;
    const QByteArray data = patterned(100);
    ASSERT_TRUE(client.send(peer.port(), data, dtJobCommandSend)) << client.socket->lastError().toStdString();
    EXPECT_EQ(client.statusFailure(), QString());

    const QJsonObject request = peer.lastRequest();
    // The size the socket says it wrote must match the sizeWire the peer read from the header.
    EXPECT_EQ(client.socket->sentWireSize(), request["header"].toObject()["sizeWire"].toInt());
    EXPECT_EQ(request["problems"].toArray(), QJsonArray());
    EXPECT_EQ(PeerClient::bytes(request, "data"), data);
    const QJsonObject header = request["header"].toObject();
    EXPECT_EQ(header["version"].toInt(), 0x0D06);
    EXPECT_EQ(header["count"].toInt(), 1);
    EXPECT_EQ(header["dataType"].toInt(), int(dtJobCommandSend));
    EXPECT_EQ(header["senderKind"].toInt(), 17);
    EXPECT_EQ(header["machine"].toString(), QStringLiteral("Render07"));
    EXPECT_EQ(header["user"].toString(), QStringLiteral("alice"));
    EXPECT_EQ(header["timeOffset"].toInt(), _kqTime::getTime_Start_OffSet());
    EXPECT_EQ(header["passHash"].toString(), QString(32, u'0'));
    EXPECT_EQ(header["verMajor"].toInt(), 8);
    EXPECT_EQ(header["verMinor"].toInt(), 0);
    EXPECT_EQ(header["verBuild"].toString(), QStringLiteral("30330000"));
    // The CRC covers the 100 raw bytes as the caller gave them.
    EXPECT_EQ(header["crc"].toInteger(),
              qint64(kqCRCCalc(reinterpret_cast<const unsigned char*>(data.constData()), 100)));
    // The peer's record includes the answer it sent back; code 1 is the success that statusFailure
    // turned into an empty string above.
    EXPECT_EQ(request["answer"].toObject()["status"].toObject()["code"].toInt(), 1);
    EXPECT_EQ(client.socket->headerSummary().versionText(), QStringLiteral("8.0.03"));
}

// Plain at or below 40 bytes, compressed above; no data is a lone header.
TEST_F(PeerExchange, sizeDecidesHowTheDataTravels) {
    // The sizes sit on each side of the 40-byte and 1024-byte steps, plus the empty case and one
    // large payload.
    for (const int n : {0, 1, 40, 41, 1024, 1025, 70000}) {
        SCOPED_TRACE(n);
        // Reset clears the peer's records so lastRequest returns this iteration's connection.
        ASSERT_TRUE(peer.reset());
        SocketClient client;
        const QByteArray data = patterned(n);
        ASSERT_TRUE(client.send(peer.port(), data, dtJobCommandSend));
        EXPECT_EQ(client.statusFailure(), QString());

        const QJsonObject request = peer.lastRequest();
        const QJsonObject header = request["header"].toObject();
        EXPECT_EQ(request["problems"].toArray(), QJsonArray());
        EXPECT_EQ(header["sizeRaw"].toInt(), n);
        // An empty payload still reports compressed as 1; only 1 to 40 bytes travel with
        // compressed 0.
        EXPECT_EQ(header["compressed"].toInt(), n == 0 || n > 40 ? 1 : 0);
        const QByteArray wire = PeerClient::bytes(request, "wire");
        EXPECT_EQ(header["sizeWire"].toInt(), wire.size());
        if (n == 0) {
            EXPECT_EQ(header["crc"].toInt(), 0);
        } else if (n <= 40) {
            EXPECT_EQ(wire, data);
        } else {
            EXPECT_EQ(inflated(wire, n), data);
        }
        EXPECT_EQ(PeerClient::bytes(request, "data"), data);
    }
}

TEST_F(PeerExchange, scrambledOnlyWithAPasswordAndOnlyWhenAsked) {
    const struct {
        const char* name;
        uint8_t dataType;
        const char* password;
        bool asked;
        int size;
        bool scrambled;
    } cases[] = {
        {"plainCommand", dtJobCommandSend, "secret", true, 40, true},
        {"compressedCommand", dtJobCommandSend, "secret", true, 500, true},
        {"noPassword", dtJobCommandSend, "", true, 500, false},
        {"notAsked", dtGlobalInfoRequest, "secret", false, 30, false},
        {"userModify", dtUserModify, "P\xe4sswort", true, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peer.reset());
        // The peer uses the same password as the client, so it can undo the scrambling and record
        // the original data.
        ASSERT_TRUE(peer.setPassword(QString::fromLatin1(c.password)));
        SocketClient client(answerTimeoutSeconds, "alice", c.password);
        client.socket->setScrambled(c.asked);
        const QByteArray data = patterned(c.size);
        const QByteArray callersCopy = data;
        ASSERT_TRUE(client.send(peer.port(), data, c.dataType));
        // Scrambling must not change the caller's bytes, even though data shares its storage with
        // callersCopy.
        EXPECT_EQ(data, callersCopy);
        client.statusFailure();  // the peer answers once it has recorded the request

        const QJsonObject request = peer.lastRequest();
        EXPECT_EQ(request["problems"].toArray(), QJsonArray());
        EXPECT_EQ(request["header"].toObject()["scrambled"].toInt(), int(c.scrambled));
        EXPECT_EQ(PeerClient::bytes(request, "data"), data);
        const QByteArray wire = PeerClient::bytes(request, "wire");
        // The wire holds plain bytes up to 40 and a zlib stream above; a scrambled stream that
        // does not inflate gives an empty array, which also counts as different from data.
        const QByteArray travelled = c.size <= 40 ? wire : inflated(wire, c.size);
        // By the cases, "noPassword" stays unscrambled even when asked, and "notAsked" stays
        // unscrambled even with a password.
        EXPECT_EQ(travelled == data, !c.scrambled);
    }
}

TEST_F(PeerExchange, wrongPasswordIsRefused) {
    ASSERT_TRUE(peer.setPassword(QStringLiteral("secret")));
    SocketClient client(answerTimeoutSeconds, "alice", "guess");
    client.socket->setScrambled(true);
    ASSERT_TRUE(client.send(peer.port(), patterned(60), dtJobCommandSend));
    // The client scrambles with "guess" while the peer expects "secret", and the peer answers with
    // the text statusFailure returns.
    EXPECT_EQ(client.statusFailure(), QStringLiteral("Authorization Error"));
}

TEST_F(PeerExchange, answerCodesCarryTheirMessages) {
    // queue sets the answer the peer gives to the next request; 3 done and 2 refused give the "3/5
    // successful" line.
    ASSERT_TRUE(peer.queue({{"status", QJsonObject{{"code", 14}, {"itemsDone", 3}, {"itemsRefused", 2}}}}));
    SocketClient client;
    ASSERT_TRUE(client.send(peer.port(), patterned(10), dtJobCommandSend));
    EXPECT_EQ(client.statusFailure(),
              QStringLiteral("Your user 'alice' does not have the rights to execute the command on all items.\n"
                             " 3/5 successful."));

    // The shown expectation treats code 12 as no failure, so statusFailure returns an empty
    // string.
    ASSERT_TRUE(peer.queue({{"status", QJsonObject{{"code", 12}}}}));
    SocketClient second;
    ASSERT_TRUE(second.send(peer.port(), patterned(10), dtJobCommandSend));
    EXPECT_EQ(second.statusFailure(), QString());
}

TEST_F(PeerExchange, anotherTypeThanStatusIsReadAwayAndNamed) {
    // 400 hex digits are 200 bytes of data type 24 instead of a status; statusFailure reads them
    // away and names the type GlobalInfo.
    ASSERT_TRUE(peer.queue({{"dataType", 24}, {"dataHex", QString(400, u'a')}}));
    SocketClient client;
    ASSERT_TRUE(client.send(peer.port(), {}, dtGlobalInfoRequest));
    EXPECT_EQ(client.statusFailure(),
              QStringLiteral("Data send, but Server did not return right data (return was GlobalInfo)"));
}

TEST_F(PeerExchange, answerDataArrivesInTheCallersBlock) {
    const struct {
        const char* name;
        bool compress;
        bool scramble;
        int size;
    } cases[] = {{"plain", false, false, 30},
                 {"compressed", true, false, 3000},
                 {"plainScrambled", false, true, 100},
                 {"compressedScrambled", true, true, 3000},
                 {"empty", true, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peer.reset());
        const QByteArray data = patterned(c.size);
        ASSERT_TRUE(peer.setPassword(QStringLiteral("secret")));
        ASSERT_TRUE(peer.queue({{"dataType", 24},
                                {"dataHex", QString::fromLatin1(data.toHex())},
                                {"compress", c.compress},
                                {"scramble", c.scramble}}));
        SocketClient client(answerTimeoutSeconds, "alice", "secret");
        ASSERT_TRUE(client.send(peer.port(), {}, dtGlobalInfoRequest));
        QByteArray answer;
        // Ten bytes more room than the data lets the check show that dataFailure truncates the
        // block to the size the header announced.
        EXPECT_EQ(client.dataFailure(answer, unsigned(c.size) + 10), QString());
        EXPECT_EQ(answer, data);
        // The header of the answer stays readable after the data is taken.
        EXPECT_EQ(client.socket->currentHeader().dataType, dtGlobalInfo);
        EXPECT_EQ(client.socket->headerSummary().machine.toQString(), QStringLiteral("FarmPeer"));
    }
}

// The job list stays compressed in the work buffer; its CRC covers the bytes as they came.
TEST_F(PeerExchange, answerKeptInTheWorkBufferAsItCame) {
    const QByteArray data = randomBytes(300000);
    ASSERT_TRUE(peer.setPassword(QStringLiteral("secret")));
    // With crcOver set to "wire", the peer computes the CRC over the bytes as sent, not over the
    // raw data.
    ASSERT_TRUE(peer.queue({{"dataType", 26}, {"data", QString::fromLatin1(data.toBase64())}, {"scramble", true},
                            {"crcOver", "wire"}}));
    SocketClient client(answerTimeoutSeconds, "alice", "secret");
    ASSERT_TRUE(client.send(peer.port(), patterned(488), dtJobListRequest));
    // GetFromSocket_Header returns the raw size, here 300000, though fewer bytes travel.
    ASSERT_EQ(client.socket->GetFromSocket_Header(), data.size());
    // A null target with the last argument true puts the data into the work buffer instead of a
    // caller's block.
    ASSERT_TRUE(client.socket->GetFromSocket_data(nullptr, 0, true)) << client.socket->lastError().toStdString();
    const _KQ_DataBuffer& buffer = client.workBuffer;
    // The buffer holds sizeWire bytes, so the data stayed compressed; inflating it must give back
    // the original bytes.
    EXPECT_EQ(uint32_t(buffer.dataSize), client.socket->currentHeader().sizeWire);
    EXPECT_EQ(inflated(QByteArray(buffer.data(), buffer.dataSize), data.size()), data);
}

TEST_F(PeerExchange, answerWithoutRoomIsReadAway) {
    for (const bool withTarget : {true, false}) {
        // 2000 hex digits are the 1000 bytes that GetFromSocket_Header reports below.
        ASSERT_TRUE(peer.queue({{"dataType", 24}, {"dataHex", QString(2000, u'b')}}));
        SocketClient client;
        ASSERT_TRUE(client.send(peer.port(), {}, dtGlobalInfoRequest));
        ASSERT_EQ(client.socket->GetFromSocket_Header(), 1000);
        char small[10];
        // With a 10-byte block the read fails as too small; with a null pointer and length 10 it
        // fails for lack of a buffer.
        EXPECT_FALSE(client.socket->GetFromSocket_data(withTarget ? small : nullptr, 10, false));
        EXPECT_EQ(client.socket->lastError(),
                  withTarget ? QStringLiteral("Data pointer length too small") : QStringLiteral("No data buffer"));
    }
    ASSERT_TRUE(peer.queue({{"dataType", 24}, {"dataHex", QString(2000, u'b')}}));
    SocketClient client;
    ASSERT_TRUE(client.send(peer.port(), {}, dtGlobalInfoRequest));
    ASSERT_EQ(client.socket->GetFromSocket_Header(), 1000);
    // A null pointer with room 0 reads the 1000 bytes away and succeeds.
    EXPECT_TRUE(client.socket->GetFromSocket_data(nullptr, 0, false));
}

// Every older layout travels and the peer, which reads it on its own, finds the same fields.
TEST_F(PeerExchange, olderLayoutsAreWrittenAndRefusedByTheServer) {
    for (const uint16_t version : {0x0D05, 0x0D04, 0x0D03, 0x0D02}) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(peer.reset());
        SocketClient client;
        client.socket->setHeaderLayout(version);
        const QByteArray data = patterned(300);
        ASSERT_TRUE(client.send(peer.port(), data, dtJobCommandSend));
        // The peer refuses every older layout with this text but still records the header it read.
        EXPECT_EQ(client.statusFailure(), QStringLiteral("Server version incompatible with this application! (Please "
                                                         "check server log for more information)"));
        const QJsonObject request = peer.lastRequest();
        const QJsonObject header = request["header"].toObject();
        EXPECT_EQ(header["version"].toInt(), version);
        EXPECT_EQ(header["sizeRaw"].toInt(), 300);
        EXPECT_EQ(header["dataType"].toInt(), int(dtJobCommandSend));
        EXPECT_EQ(header["machine"].toString(), QStringLiteral("Render07"));
        // The 0x0D02 layout carries no user, so the peer reads an empty one.
        EXPECT_EQ(header["user"].toString(), version == 0x0D02 ? QString() : QStringLiteral("alice"));
        EXPECT_EQ(PeerClient::bytes(request, "data"), data);
    }
}

}  // namespace

// The connection object: its parts, the one exchange every request goes through, and
// the memory estimate of its statistics.

#include "kqTcpClient.h"

#include "kqDataType.h"
#include "kqPlatformEnvironment.h"
#include "kqStringQt.h"
#include "kqTcpSocket.h"

#include <cstdlib>
#include <cstring>

namespace {

// The socket of a request logs nothing: nobody receives its signals.
constexpr bool noLogLevels[kqSocketLogLevels] = {};

// Room the wire header takes twice over in the peak estimate: the request's and the answer's.
constexpr unsigned headerPair = 2 * sizeof(_KQN_TCP_HeaderData);

}  // namespace

_KQN_TcpClient::_KQN_TcpClient(const _kqString8_allSize<50>& senderName) : timeoutSeconds(kqRequestTimeoutSeconds) {
    machine = senderName;
    machine.clampLength();
    if (machine.isEmpty()) machine = ownHostName();
}

_KQN_TcpClient::~_KQN_TcpClient() { explicit_bzero(&password, sizeof password); }

QString _KQN_TcpClient::ownHostName() { return hostNameFrom(QString::fromLocal8Bit(kqPlatform::hostName())); }

QString _KQN_TcpClient::hostNameFrom(QString name) {
    const qsizetype dot = name.indexOf(u'.');
    if (dot > 0) name.truncate(dot);
    if (name.isEmpty() || name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("NoHostNameSet_%1").arg(std::rand());
    name[0] = name[0].toUpper();
    return name;
}

void _KQN_TcpClient::setLogin(const _kqString8_allSize<100>& user, const _kqString8_allSize<50>& password) {
    this->user = user;
    this->user.clampLength();
    this->password = password;
    this->password.clampLength();
    passHash = computePassHash(this->password);
}

unsigned _KQN_TcpClient::getMemUsage() const {
    return jobs.memoryUsed() + unsigned(receiveBuffer.capacity()) + unsigned(users.count()) * 1000u +
           fixedMemoryEstimate;
}

void _KQN_TcpClient::refreshMemoryValues() {
    _KQN_ConnectionRecord& record = ring.newest();
    const unsigned now = getMemUsage();
    record.memoryPeak += now - record.memoryAfter;
    record.memoryAfter = now;
}

void _KQN_TcpClient::setFunctionText(const QString& text) { ring.newest().functionText = _kqString<50>(text); }

bool _KQN_TcpClient::sendAndReceive(uint8_t typeSent, const void* data, int dataSize, int typeExpected, char** answer,
                                    unsigned* answerSize, bool scramble, bool intoReceiveBuffer,
                                    uint32_t answerSizeLimit) {
    const kqTimer stopwatch;
    int lap = 0;  // elapsed at the end of the last step
    const auto step = [&] {
        const int now = stopwatch.elapsed();
        const int taken = now - lap;
        lap = now;
        return _KQN_ConnectionRecord::cappedMs(taken);
    };

    _KQN_ConnectionRecord& record = ring.startRecord();
    record.time.setCurrentTime(-1);
    record.functionText = _kqString<50>(dataTypeName(typeSent));

    _KQN_TcpSocket socket(kqWire::ownSenderKind, user, machine, false, noLogLevels, &receiveBuffer, timeoutSeconds);
    socket.setScrambled(scramble && password.hasData());
    socket.setLogin(user, password, &passHash);
    socket.setAnswerSizeRawLimit(answerSizeLimit);

    bool result = false;
    socket.connectToHost(address, uint16_t(port));
    if (!socket.isConnected()) {
        record.connectMs = step();
        lastError = QStringLiteral("Unable to connect to kqServer!\n") + socket.lastError();
    } else {
        record.connectMs = step();
        record.sent = uint32_t(std::max(dataSize, 0));
        if (!socket.writeData(static_cast<const char*>(data), dataSize, typeSent)) {
            record.writeMs = step();
            lastError = QStringLiteral("Unable to send data to kqServer: ") + socket.lastError();
        } else {
            record.writeMs = step();
            const int headerResult = socket.GetFromSocket_Header();
            peerVersionText = socket.headerSummary().versionText();
            record.headerMs = step();
            if (headerResult <= 0) {
                lastError = QStringLiteral("No answer received. ") + socket.lastError();
            } else {
                record.received = sizeof(_KQN_TCP_HeaderData);
                const _KQN_TCP_HeaderData& header = socket.currentHeader();
                if (header.dataType == dtStatusID) {
                    QString text;
                    result = socket.answerCodeText(&text);
                    if (!result) lastError = text.isEmpty() ? socket.lastError() : text;
                    if (result || !text.isEmpty()) record.received += header.sizeWire;
                    // A request that expects data got none: its reader must not take the
                    // block it sent, or an older answer, for the answer.
                    if (answerSize) *answerSize = 0;
                    if (intoReceiveBuffer) receiveBuffer.dataSize = 0;
                } else if (header.dataType != typeExpected) {
                    socket.answerCodeText(&lastError);
                } else if (intoReceiveBuffer) {
                    if (answerSize) *answerSize = header.sizeWire;
                    record.received += header.sizeWire;
                    result = socket.GetFromSocket_data(nullptr, 0, true);
                    if (!result) lastError = socket.lastError();
                } else {
                    const bool callersBlock = answer && *answer;
                    const unsigned capacity = callersBlock && answerSize ? *answerSize : 0;
                    char* target = nullptr;
                    if (callersBlock && capacity >= header.sizeRaw)
                        target = *answer;
                    else if (answer && !callersBlock)
                        target = static_cast<char*>(std::malloc(header.sizeRaw));
                    if (!target) {
                        lastError = QStringLiteral("Data pointer NULL");
                    } else {
                        record.received += header.sizeWire;
                        result = socket.GetFromSocket_data(target, callersBlock ? capacity : header.sizeRaw, false);
                        if (!result) {
                            lastError = socket.lastError();
                            if (!callersBlock) std::free(target);
                        } else {
                            if (!callersBlock) *answer = target;
                            if (answerSize) *answerSize = header.sizeRaw;
                        }
                    }
                }
                record.readMs = step();
            }
        }
        socket.disconnect();
        record.disconnectMs = step();
    }
    record.success = result;
    record.totalMs = _KQN_ConnectionRecord::cappedMs(stopwatch.elapsed());
    record.memoryAfter = getMemUsage();
    record.memoryPeak =
        record.memoryAfter + unsigned(std::max(dataSize, 0)) + socket.currentHeader().sizeWire + headerPair;
    return result;
}

// The connection object: its parts, the one exchange every request goes through, and
// the memory estimate of its statistics.

#include "kqTcpClient.h"

#include "kqAnswerCode.h"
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

// The milliseconds of each step of an exchange, and of all of them.
class LapTimer {
public:
    uint16_t step() {
        const int now = stopwatch.elapsed();
        const int taken = now - lap;
        lap = now;
        return _KQN_ConnectionRecord::cappedMs(taken);
    }
    uint16_t total() const { return _KQN_ConnectionRecord::cappedMs(stopwatch.elapsed()); }

private:
    kqTimer stopwatch;
    int lap = 0;  // elapsed at the end of the last step
};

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

bool _KQN_TcpClient::answerRefused() {
    ring.newest().success = false;
    return false;
}

bool _KQN_TcpClient::sendAndReceive(uint8_t typeSent, const void* data, int dataSize, int typeExpected, char** answer,
                                    unsigned* answerSize, bool scramble, bool intoReceiveBuffer,
                                    uint32_t answerSizeLimit) {
    LapTimer lap;
    _KQN_ConnectionRecord& record = ring.startRecord();
    record.time.setCurrentTime(-1);
    record.functionText = _kqString<50>(dataTypeName(typeSent));
    answerSizeRaw = 0;

    _KQN_TcpSocket socket(kqWire::ownSenderKind, user, machine, false, noLogLevels, &receiveBuffer, timeoutSeconds);
    socket.setScrambled(scramble && password.hasData());
    socket.setLogin(user, password, &passHash);
    socket.setAnswerSizeRawLimit(answerSizeLimit);

    // Write, read the header, read the answer; each step's time goes into the record.
    const auto talk = [&]() -> bool {
        record.sent = uint32_t(std::max(dataSize, 0));
        const bool written = socket.writeData(static_cast<const char*>(data), dataSize, typeSent);
        record.writeMs = lap.step();
        if (!written) {
            lastError = QStringLiteral("Unable to send data to kqServer: ") + socket.lastError();
            return false;
        }
        const int64_t headerResult = socket.GetFromSocket_Header();
        peerVersionText = socket.headerSummary().versionText();
        answerSizeRaw = headerResult > 0 ? uint32_t(headerResult) : 0;
        record.headerMs = lap.step();
        if (headerResult <= 0) {
            lastError = QStringLiteral("No answer received. ") + socket.lastError();
            return false;
        }
        record.received = sizeof(_KQN_TCP_HeaderData);
        const bool read = readAnswer(socket, {typeExpected, answer, answerSize, intoReceiveBuffer}, record);
        record.readMs = lap.step();
        return read;
    };

    bool result = false;
    socket.connectToHost(address, uint16_t(port));
    record.connectMs = lap.step();
    if (socket.isConnected()) {
        result = talk();
        socket.disconnect();
        record.disconnectMs = lap.step();
    } else {
        lastError = QStringLiteral("Unable to connect to kqServer!\n") + socket.lastError();
    }
    record.success = result;
    record.totalMs = lap.total();
    record.memoryAfter = getMemUsage();
    record.memoryPeak =
        record.memoryAfter + unsigned(std::max(dataSize, 0)) + socket.currentHeader().sizeWire + headerPair;
    return result;
}

bool _KQN_TcpClient::readAnswer(_KQN_TcpSocket& socket, const AnswerTarget& target, _KQN_ConnectionRecord& record) {
    const _KQN_TCP_HeaderData& header = socket.currentHeader();
    if (header.dataType == dtStatusID) {
        QString text;
        const bool success = socket.answerCodeText(&text);
        if (!success) lastError = text.isEmpty() ? socket.lastError() : text;
        if (success || !text.isEmpty()) record.received += header.sizeWire;
        // A request that expects data got none: its reader must not take the block it
        // sent, or an older answer, for the answer.
        if (target.size) *target.size = 0;
        if (target.intoReceiveBuffer) receiveBuffer.dataSize = 0;
        // A success code in place of the data a request asked for answers nothing.
        if (success && target.typeExpected != dtStatusID) {
            lastError = wrongAnswerTypeMessage(header.dataType);
            return false;
        }
        return success;
    }
    if (header.dataType != target.typeExpected) {
        socket.answerCodeText(&lastError);
        return false;
    }
    if (target.intoReceiveBuffer) {
        if (target.size) *target.size = header.sizeWire;
        record.received += header.sizeWire;
        if (socket.GetFromSocket_data(nullptr, 0, true)) return true;
        lastError = socket.lastError();
        return false;
    }

    // The caller's block when it is big enough, else a new block of the answer's size.
    const bool callersBlock = target.block && *target.block;
    const unsigned capacity = callersBlock && target.size ? *target.size : header.sizeRaw;
    char* block = nullptr;
    if (callersBlock && capacity >= header.sizeRaw)
        block = *target.block;
    else if (target.block && !callersBlock)
        block = static_cast<char*>(std::malloc(header.sizeRaw));
    if (!block) {
        lastError = QStringLiteral("Data pointer NULL");
        return false;
    }
    record.received += header.sizeWire;
    if (!socket.GetFromSocket_data(block, capacity, false)) {
        lastError = socket.lastError();
        if (!callersBlock) std::free(block);
        return false;
    }
    *target.block = block;
    if (target.size) *target.size = header.sizeRaw;
    return true;
}

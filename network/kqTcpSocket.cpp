// The socket's connection, raw reads and writes, error texts and log.

#include "kqTcpSocket.h"

#include "kqOSError.h"
#include "kqStringQt.h"
#include "kqText.h"

#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <string.h>
#include <vector>

namespace {

// Bytes received before receiveInto switches from timeoutMs to its longer limit, and the least
// step by which the work buffer grows.
constexpr int oneMiB = 0x100000;
// Steps of the work buffer while an answer arrives.
constexpr int workBufferStep = oneMiB;
// Largest scratch chunk readAway allocates; longer answers are discarded by reading into the same
// chunk over and over.
constexpr int readAwayChunk = 0x10000;

// EINTR counts as "try again" too, so a signal during a send or receive leads to a wait and a
// retry, not a failure.
bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Zero, negative and NaN give 0 ms. The cap keeps timeoutMs * 5 within int, which receiveInto
// needs for its 2.5-fold limit: 10 s gives 10000 ms and a hard limit of 25000 ms.
int secondsToMs(float seconds) {
    if (!(seconds > 0)) return 0;
    return int(std::min(double(seconds) * 1000.0, double(INT32_MAX / 5)));
}

}  // namespace

// Only the characters and the three dots are checked, not each part's value. Any name passing this
// skips the lookup in resolveHost.
bool kqIsDottedAddress(const QString& name) {
    const auto dotOrDigit = [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); };
    return name.count(u'.') == 3 && std::all_of(name.begin(), name.end(), dotOrDigit);
}

QString kqDottedAddress(uint32_t address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

_KQN_TcpSocket::_KQN_TcpSocket(int senderKind, const _kqString8_allSize<100>& user,
                               const _kqString8_allSize<50>& machine, bool showInUI,
                               const bool (&levelFlags)[kqSocketLogLevels], _KQ_DataBuffer* workBuffer,
                               float timeoutSeconds)
    : QObject(nullptr) {
    this->senderKind = senderKind;
    this->user = user;
    this->user.clampLength();
    this->machine = machine;
    this->machine.clampLength();
    this->showInUI = showInUI;
    // The flags are copied, so the caller's array need not outlive the socket.
    std::copy(std::begin(levelFlags), std::end(levelFlags), std::begin(levelEnabled));
    this->workBuffer = workBuffer;
    // The timeout is converted once here; every connect, send and receive of this socket uses
    // timeoutMs.
    timeoutMs = secondsToMs(timeoutSeconds);
}

_KQN_TcpSocket::~_KQN_TcpSocket() {
    closeSocket();
    // explicit_bzero is not removed as a dead store, so the password bytes are really cleared
    // after the socket closes.
    explicit_bzero(&password, sizeof password);
}

void _KQN_TcpSocket::setLogin(const _kqString8_allSize<100>& user, const _kqString8_allSize<50>& password,
                              const _passHash* hash) {
    this->user = user;
    this->user.clampLength();
    this->password = password;
    this->password.clampLength();
    // A given digest is taken as is; without one it is computed from the password after clamping.
    passHash = hash ? *hash : computePassHash(this->password);
}

void _KQN_TcpSocket::setAnswerSizeRawLimit(uint32_t limit) { answerSizeRawLimit = limit; }

// ---- Errors and log

void _KQN_TcpSocket::storeError(const QString& text, bool logOnly) {
    // With logOnly a non-empty text only goes to the log and the stored error stays. An empty text
    // is always stored, which clears the error.
    if (!(logOnly && !text.isEmpty())) {
        QMutexLocker lock(&errorMutex);
        lastErrorText = text;
    }
    if (!text.isEmpty()) log(12, 0, QStringLiteral("TCP ") + text);
}

void _KQN_TcpSocket::setError(const QString& text, int osError, bool logOnly) {
    // With no code given, the one saved by the failing call is used. That call must set
    // lastSocketError before calling this.
    if (osError == 0) osError = lastSocketError;
    const QString detail = text.isEmpty() ? QString() : QStringLiteral("; ") + text;
    switch (osError) {
    // Unreachable network, time-out and refusal close the socket. A reset or broken pipe and the
    // default case leave it open.
    case ENETUNREACH:
        storeError(server + QStringLiteral(" is in an unreachable network."), logOnly);
        closeSocket();
        break;
    case ECONNRESET:
    case EPIPE:
        storeError(QStringLiteral("Connection was closed by other side of connection") + detail, logOnly);
        break;
    case ETIMEDOUT:
        storeError(server + QStringLiteral(" was not found in this network."), logOnly);
        closeSocket();
        break;
    case ECONNREFUSED:
        storeError(server + QStringLiteral(" found, but ") + peerLabel +
                       QStringLiteral(" not running or firewall active (port %1)").arg(port),
                   logOnly);
        closeSocket();
        break;
    default:
        storeError(QString::number(osError) + QStringLiteral(": ") + kqLastOSError(osError).toQString() + detail,
                   logOnly);
    }
}

// Without levelFilter every message goes out on signalLog whatever its level. With it, a level
// outside the array or not enabled is dropped.
void _KQN_TcpSocket::log(int level, int kind, const QString& text) {
    if (!levelFilter) {
        emit signalLog(level, kind, text);
        return;
    }
    if (level < 0 || level >= kqSocketLogLevels || !levelEnabled[level]) return;
    if (showInUI) emit signalLogUI(level, kind, text);
    emit signalLogFile(level, kind, text);
}

QString _KQN_TcpSocket::lastError() {
    QMutexLocker lock(&errorMutex);
    // "not connected" only appears while no error text is stored and no socket is open.
    if (lastErrorText.isEmpty() && handle == kqPlatform::invalidSocket) return QStringLiteral("not connected");
    return lastErrorText;
}

bool _KQN_TcpSocket::isValid() {
    if (handle != kqPlatform::invalidSocket) return true;
    storeError(QStringLiteral("INVALID_SOCKET, not ready to read/write"));
    return false;
}

// ---- Connection

QString _KQN_TcpSocket::resolveHost(const QString& name) {
    // An empty name comes back empty, and connectToHost then reports it as unresolvable.
    if (name.isEmpty()) return name;
    if (kqIsDottedAddress(name)) return name;
    // No host name holds a control character, and a NUL would end this one early.
    if (kqHasControlCharacter(name)) return QString();
    uint32_t address = 0;
    bool found = false;
    // A lookup error is logged only, and the name itself is returned. The same happens below when
    // nothing was found, so the connect goes on with the unresolved text.
    const int result = kqPlatform::resolveIPv4(name.toLatin1().constData(), address, found);
    if (result != 0) {
        storeError(QStringLiteral("%1: %2; while resolving host name")
                       .arg(result)
                       .arg(QString::fromLocal8Bit(kqPlatform::resolveErrorText(result))),
                   true);
        return name;
    }
    if (!found) return name;
    return kqDottedAddress(address);
}

void _KQN_TcpSocket::connectToHost(const QString& serverName, uint16_t port) {
    log(12, 0, QStringLiteral("connectToHost  %1:%2").arg(kqShownControls(serverName)).arg(port));
    server = serverName;
    this->port = port;
    // This text is replaced at once by the "Unable to resolve" text below, since an empty name
    // also resolves to nothing. Both reach the log.
    if (server.isEmpty()) storeError(QStringLiteral("Server name is empty!"));

    server = resolveHost(serverName);
    if (server.isEmpty()) {
        storeError(QStringLiteral("Unable to resolve server name '") + kqShownControls(serverName) +
                   QStringLiteral("' into IP!"));
        closeSocket();
        return;
    }
    // The state of any earlier connection is reset before the new socket is made.
    keepNonBlocking = false;
    logPrefix.clear();
    timeoutFlag = false;
    lastSocketError = 0;

    int error = 0;
    handle = kqPlatform::createStreamSocket(error);
    if (handle == kqPlatform::invalidSocket) {
        setError(QStringLiteral(" while trying to create socket!"), error);
        return;
    }
    const uint32_t address = kqPlatform::ipv4FromText(server.toLatin1().constData());
    // Zero and all-ones are refused as addresses, so this socket never connects to either.
    if (address == 0 || address == 0xFFFFFFFFu) {
        setError(QStringLiteral(" while trying to get address from ") + server + QStringLiteral(" => ") +
                 QString::number(address) + QStringLiteral("!"));
        closeSocket();
        return;
    }
    // Non-blocking, so that an unreachable host costs the time-out and not minutes.
    error = kqPlatform::connectIPv4(handle, address, port, timeoutMs);
    if (error == 0) return;
    lastSocketError = error;
    setError(QStringLiteral(" while trying to connect to ") + server + QStringLiteral(":") + QString::number(port) +
                 QStringLiteral("!"),
             error);
    closeSocket();
}

bool _KQN_TcpSocket::closeSocket() {
    // False both when nothing was open and when the close failed. In the second case setError
    // below reports lastSocketError.
    if (handle == kqPlatform::invalidSocket) return false;
    const int error = kqPlatform::shutdownAndClose(handle);
    // A failed close still releases the descriptor on Linux: it must not be closed twice.
    handle = kqPlatform::invalidSocket;
    if (error == 0) return true;
    lastSocketError = error;
    setError(QStringLiteral(" while trying to disconnect!"));
    return false;
}

bool _KQN_TcpSocket::disconnect() {
    if (handle == kqPlatform::invalidSocket) return true;
    // The socket goes back to blocking mode before closing unless keepNonBlocking asks otherwise.
    if (!keepNonBlocking) kqPlatform::setNonBlocking(handle, false);
    if (closeSocket()) return true;
    // A failed close already stored its own text; this call replaces it with the "while
    // disconnecting" text.
    setError(QStringLiteral(" while disconnecting."));
    return false;
}

// ---- Raw reads and writes

int _KQN_TcpSocket::sendRaw(const char* data, int n) {
    timeoutFlag = false;
    const kqTimer timer;
    int sent = 0;
    // Partial sends loop until all n bytes are out. The result is n, or -1 with lastSocketError
    // set.
    while (sent < n) {
        int error = 0;
        const int64_t taken = kqPlatform::sendSome(handle, data + sent, size_t(n - sent), error);
        if (taken > 0) {
            sent += int(taken);
            continue;
        }
        if (!wouldBlock(error)) {
            lastSocketError = error;
            return -1;
        }
        const int elapsed = timer.elapsed();
        // The time-out counts from the start of the whole call, not from each wait. Waiting one
        // millisecond past the rest lets the next pass see the deadline passed.
        if (elapsed > timeoutMs) {
            timeoutFlag = true;
            lastSocketError = EAGAIN;
            return -1;
        }
        kqPlatform::waitWritable(handle, timeoutMs - elapsed + 1);
    }
    return sent;
}

int _KQN_TcpSocket::receiveInto(int n, const ReadPlace& place) {
    timeoutFlag = false;
    // Once 1 MiB has arrived, a slow answer may take 2.5 times the time-out. At 10 s the limit
    // goes from 10000 ms to 25000 ms.
    const int hardLimit = timeoutMs * 5 / 2;
    const kqTimer timer;
    int received = 0, passes = 0;
    while (received < n) {
        // place returns the room for the bytes after the first received ones. Empty room, such as
        // a failed allocation, ends the read with what came so far.
        const std::span<char> room = place(received);
        if (room.empty()) break;
        int error = 0;
        const int64_t got = kqPlatform::receiveSome(handle, room.data(), room.size(), error);
        if (got > 0) {
            received += int(got);
            continue;
        }
        if (got == 0) {  // the peer closed
            // A peer that closed early leaves a short count and no OS error; callers compare the
            // count with n.
            lastSocketError = 0;
            break;
        }
        if (!wouldBlock(error)) {
            lastSocketError = error;
            break;
        }
        const int limit = received < oneMiB ? timeoutMs : hardLimit;
        const int elapsed = timer.elapsed();
        if (elapsed > limit) {
            timeoutFlag = true;
            break;
        }
        kqPlatform::waitReadable(handle, limit - elapsed + 1);
        ++passes;
    }
    if (timeoutFlag)
        log(12, 0,
            QStringLiteral("\t") + logPrefix + QStringLiteral("Read looped %1 times. TIMEOUT Reached.").arg(passes));
    return received;
}

int _KQN_TcpSocket::receiveRaw(char* data, int n) {
    // The caller's block must hold n bytes; each pass fills it further on.
    return receiveInto(n, [data, n](int received) { return std::span<char>(data + received, size_t(n - received)); });
}

int _KQN_TcpSocket::receiveIntoWorkBuffer(int n, bool& noMemory) {
    noMemory = false;
    return receiveInto(n, [this, n, &noMemory](int received) -> std::span<char> {
        // When the received bytes reach the buffer's capacity, the buffer is resized to min(n,
        // max(received + 1 MiB, 2 × capacity)). With capacity 0 and n = 3 MiB it goes 1, 2, then 3
        // MiB. A buffer already holding n bytes is reused as it is.
        if (received >= std::min(n, workBuffer->capacity())) {
            const int64_t wanted = std::min<int64_t>(n, std::max<int64_t>(int64_t(received) + workBufferStep,
                                                                          2 * int64_t(workBuffer->capacity())));
            // What came so far is kept; a fresh read needs no old content.
            const bool room = received == 0 ? workBuffer->allocate(int(wanted)) : workBuffer->grow(int(wanted));
            if (!room) {
                noMemory = true;
                return {};
            }
        }
        return {workBuffer->data() + received, size_t(std::min(n, workBuffer->capacity()) - received)};
    });
}

// Discards n bytes from the socket and returns how many were read.
int _KQN_TcpSocket::readAway(int n) {
    std::vector<char> chunk(size_t(std::min(n, readAwayChunk)));
    return receiveInto(n, [&chunk, n](int received) {
        return std::span<char>(chunk.data(), std::min(chunk.size(), size_t(n - received)));
    });
}

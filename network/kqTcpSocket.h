#pragma once
// _KQN_TcpSocket: one TCP connection to the farm server for exactly one request:
// connect, write one message (header + data), read one answer header, read its data,
// close. Large data is compressed, data is scrambled with the login password when the
// creator asks for it, answers are checked by their CRC, and every failure leaves a
// text in lastError(). Nothing is thrown and nothing is retried.
//
// Every socket call is non-blocking and bounded by the time-out given to the
// constructor: the connect, each write, and each of the three reads of an answer (75
// header bytes, the other 139, the data) with its own clock. A read gives up after the
// time-out while less than 1 MiB has come, and after 2.5 times the time-out in any case.

#include "kqDataBuffer.h"
#include "kqPassHash.h"
#include "kqPlatformSocket.h"
#include "kqString.h"
#include "kqTime.h"
#include "kqWireHeader.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

// Exactly three dots and digits otherwise: a name taken as an address without a look-up.
bool kqIsDottedAddress(const QString& name);

// An IPv4 address in host byte order as "a.b.c.d".
QString kqDottedAddress(uint32_t address);

// The time-out every request's socket gets, in seconds.
constexpr float kqRequestTimeoutSeconds = 10.0f;

// Levels run from 0 to 25: 0 critical, 1 error, 2 warning, 12 debug.
constexpr int kqSocketLogLevels = 26;

// What the last header written or read said, kept for the connection's records.
struct _KQN_TCP_Summary {
    uint32_t sizeWire = 0;
    uint32_t sizeRaw = 0;
    uint8_t compressed = 0;
    uint8_t scrambled = 0;
    uint8_t dataType = 0;
    uint16_t count = 0;
    int32_t reservedWord = 0;
    uint32_t crc = 0;
    uint8_t senderKind = 0;
    _kqString8_allSize<50> machine;
    _kqTime taken;  // when the summary was made
    uint8_t verMajor = 0;
    uint8_t verMinor = 0;
    char verBuild[4] = {};

    // The sender's version text "major.minor.build".
    QString versionText() const { return headerVersionText(verMajor, verMinor, verBuild); }
};

// The data and the operations every socket of the farm's programs has; this program's
// socket implements them in _KQN_TcpSocket.
class _KQN_TcpSocket_baseClass {
public:
    virtual ~_KQN_TcpSocket_baseClass() = default;

    // Records the text of a failed socket call. osError 0 stands for the error of the
    // socket's last failed call.
    virtual void setError(const QString& text, int osError = 0, bool logOnly = false) = 0;
    virtual void log(int level, int kind, const QString& text) = 0;
    virtual bool isValid() = 0;
    virtual bool canReadHeader() = 0;
    virtual bool canReadData() = 0;
    // Sends all n bytes within the time-out: n, or -1 on failure or time-out.
    virtual int sendRaw(const char* data, int n) = 0;
    // Reads up to n bytes within the time-outs; fewer when the peer closed, failed or
    // took too long (then timedOut() is set).
    virtual int receiveRaw(char* data, int n) = 0;
    virtual bool closeSocket() = 0;
    virtual bool disconnect() = 0;

protected:
    int timeoutMs = 0;
    _KQ_DataBuffer* workBuffer = nullptr;  // owned by the creator
    int bytesSent = 0;
    bool scrambledFlag = false;
    QString peerLabel = QStringLiteral("kqServer");
    QString logPrefix;
    _kqString8_allSize<50> password;
    _KQN_TCP_Summary summary;
    _KQN_TCP_HeaderData header;
    QString server;
    uint16_t port = 0;
    QMutex errorMutex;
    QString lastErrorText;
    bool headerRead = false;
    bool timeoutFlag = false;
    _kqString8_allSize<100> user;
    _passHash passHash{};
    int senderKind = kqWire::ownSenderKind;
    _kqString8_allSize<50> machine;
    bool keepNonBlocking = false;
    bool showInUI = false;
    bool levelEnabled[kqSocketLogLevels] = {};
    bool levelFilter = true;
    kqPlatform::SocketHandle handle = kqPlatform::invalidSocket;
    // Beyond the farm's socket: the errno of the last failed socket call (0 when the peer
    // simply closed), and the largest sizeRaw an answer may announce.
    int lastSocketError = 0;
    uint32_t answerSizeRawLimit = kqWire::sizeWireLimit;
};

class _KQN_TcpSocket : public QObject, public _KQN_TcpSocket_baseClass {
    Q_OBJECT

public:
    _KQN_TcpSocket(int senderKind, const _kqString8_allSize<100>& user, const _kqString8_allSize<50>& machine,
                   bool showInUI, const bool (&levelFlags)[kqSocketLogLevels], _KQ_DataBuffer* workBuffer,
                   float timeoutSeconds);
    // Closes the socket and wipes the copy of the password.
    ~_KQN_TcpSocket() override;

    // Copies user and password; the digest is copied when given, else computed.
    void setLogin(const _kqString8_allSize<100>& user, const _kqString8_allSize<50>& password,
                  const _passHash* hash = nullptr);

    // Scramble the data of the message written; takes effect only with a password.
    void setScrambled(bool scrambled) { scrambledFlag = scrambled; }

    // The largest sizeRaw the request can take in its answer; an answer header that
    // announces more is refused before anything is allocated. kqWire::sizeWireLimit
    // until set; an answer kept compressed in the work buffer (the job list) may
    // announce more, as its sizeRaw is never allocated.
    void setAnswerSizeRawLimit(uint32_t limit);

    // The header layout writeData uses (a version of kqWireHeader.h); 0x0D06 from the start.
    void setHeaderLayout(uint16_t version) { header.version = version; }

    // Connects within the time-out; success shows as isConnected().
    void connectToHost(const QString& serverName, uint16_t port);
    bool isConnected() const { return handle != kqPlatform::invalidSocket; }

    // Writes one message: header and the n data bytes (compressed above 40 bytes,
    // scrambled when asked and a password is set). The caller's data is not changed.
    bool writeData(const char* data, int n, uint8_t dataType);

    // Reads and checks the answer header: its sizeRaw (0 to 2^32-1), or -1.
    int64_t GetFromSocket_Header();

    // Reads the answer's data after an accepted header. Into the target (room for
    // targetSize bytes) inflated when it came compressed; with intoWorkBuffer, the bytes
    // as they came (unscrambled) into the work buffer, whose dataSize becomes sizeWire.
    // Data without room is read away; a null target with size 0 just reads it away.
    bool GetFromSocket_data(char* target, unsigned targetSize, bool intoWorkBuffer);

    // Reads a StatusID answer: true for a success code; otherwise the code's message
    // goes to errorText (or to the log without one). When the record itself cannot be
    // read, errorText stays as it was and lastError() says why.
    bool answerCodeText(QString* errorText);

    QString lastError();
    // A dotted address as it is; a name as the dotted address of its look-up, else itself;
    // empty for a name holding a control character.
    QString resolveHost(const QString& name);

    // The answer header (after GetFromSocket_Header), or the header last written.
    const _KQN_TCP_HeaderData& currentHeader() const { return header; }
    const _KQN_TCP_Summary& headerSummary() const { return summary; }
    int sentWireSize() const { return bytesSent; }
    bool timedOut() const { return timeoutFlag; }

    void setError(const QString& text, int osError = 0, bool logOnly = false) override;
    void log(int level, int kind, const QString& text) override;
    bool isValid() override;
    bool canReadHeader() override { return true; }
    bool canReadData() override { return true; }
    int sendRaw(const char* data, int n) override;
    int receiveRaw(char* data, int n) override;
    bool closeSocket() override;
    bool disconnect() override;

signals:
    void signalLogUI(int kqLog_level, int error_ID, QString error_msg);
    void signalLogFile(int kqLog_level, int error_ID, QString error_msg);
    void signalLog(int kqLog_level, int error_ID, QString error_msg);

private:
    // Where the next bytes of a read go, given how many came so far; empty to stop.
    using ReadPlace = std::function<std::span<char>(int received)>;

    int receiveInto(int n, const ReadPlace& place);
    // The n bytes of the answer's data into the work buffer, grown as they arrive, so
    // that what a header merely claims is never allocated at once.
    int receiveIntoWorkBuffer(int n, bool& noMemory);
    // Reads n bytes and drops them.
    int readAway(int n);

    void storeError(const QString& text, bool logOnly = false);
    void refreshSummary();
    void logProgress(const QString& text) { log(12, 4, QStringLiteral("TCP \t") + logPrefix + text); }

    int64_t acceptHeader(const char* buffer);
    void headerCutShort(const char* buffer, int received, bool secondRead);
    // The data of an answer came short: by a time-out, or as the peer closed or failed.
    void dataCutShort(int received, int shouldBe);
};

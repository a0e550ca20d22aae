#pragma once
// _kqFtpSession: the mirror's one connection to the FTP server, over libcurl. It owns
// the easy and multi handles, the error text and what a listing receives, and offers
// the operations the mirror needs: list a folder, upload a file, send a command, create
// a folder. Each operation sets every transfer option it uses, so that nothing stays
// set from one operation to the next; only the options of the connection itself
// (login, proxy, time-outs, callbacks) are set once, when it opens.
//
// Paths are server paths as remotePath builds them ("/site/job1/index.htm"). Used by
// one thread at a time; only the end request (a function it is given) is read from
// another: every operation stops within about a second of it.

#include "kqFtpSettings.h"
#include "kqLogLevels.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

typedef void CURL;
typedef void CURLM;

class _kqFtpListingReader;

// A C file to upload from, closed when it goes.
struct _kqFtpFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using _kqFtpUploadFile = std::unique_ptr<FILE, _kqFtpFileCloser>;

class _kqFtpSession {
public:
    using LogFunction = std::function<void(int level, int flags, const QString& text)>;
    // Whether the run is to end now (an abort, a close, a signal); read from any thread.
    using EndRequest = std::function<bool()>;

    // A listing fails when it passes this many bytes or seconds.
    static constexpr qint64 maxListingBytes = qint64(64) << 20;
    static constexpr long listingTimeLimit = 120;

    // Every message (protocol trace, received blocks) goes to `log`. While `endRequested`
    // says so, an operation in progress stops (whatever libcurl is waiting for: the
    // server's reply, the connection, the data connection taking what is sent) and no
    // new one starts; each fails with CURLE_ABORTED_BY_CALLBACK.
    explicit _kqFtpSession(LogFunction log, EndRequest endRequested = {});
    ~_kqFtpSession();
    _kqFtpSession(const _kqFtpSession&) = delete;
    _kqFtpSession& operator=(const _kqFtpSession&) = delete;

    // Makes the handles for `settings.fServer` (a URL without folder) with the login,
    // proxy and port of the settings; the connection itself is made by the first
    // operation. False when libcurl cannot make them.
    bool open(const _kqFtpSettings& settings);
    bool isOpen() const { return easy != nullptr; }
    // Ends the connection (QUIT, traced when `trace` is set) and frees the handles.
    void close();

    bool trace = false;        // libcurl's protocol trace for the operations that follow
    bool logReceived = false;  // every received block is logged as well

    // Lists a folder ("/site/job1/") with `command` ("LIST -a"; null for libcurl's own
    // LIST), after the quote command `quote` when given. The listing goes block by
    // block to `reader`, or is only counted when there is none. It fails when it passes
    // maxListingBytes or listingTimeLimit, or when the reader's list is full.
    int list(const QString& folder, const char* command, _kqFtpListingReader* reader, const char* quote = nullptr);
    // Stores the open file at `path`.
    int upload(const QString& path, FILE* file);
    // Sends one command ("DELE /site/old.htm") on the control connection, without a
    // transfer; fails on a reply code of 400 or more.
    int command(const QString& line);
    int createFolder(const QString& path) { return command(QStringLiteral("MKD ") + path); }
    // Renames `from` to `to` (RNFR, RNTO in one go: nothing may come between them). With
    // `evenWhenEnding`, an end request does not stop it: for the renames that put back
    // what an interrupted replacement would leave misnamed.
    int rename(const QString& from, const QString& to, bool evenWhenEnding = false);

    // The error text of the last operation: why a listing was stopped, or libcurl's.
    QString errorText() const;
    // Whether the last operation failed because the network is unreachable.
    bool networkUnreachable() const { return isNetworkUnreachable(easy, result); }
    // How many operations in a row, up to the last one, timed out (the server did not
    // answer, or a transfer made no progress); 0 after one that did not.
    int timeoutsInARow() const { return timeouts; }
    // How many operations of the connection timed out, in a row or not.
    int timeoutsInAll() const { return allTimeouts; }

    // True when a transfer failed because the network is unreachable (no route to the
    // server's network), told by libcurl's result and the system's error code.
    static bool isNetworkUnreachable(CURL* handle, int curlResult);
    // libcurl's read callback: reads from the C file given as read data. A read error
    // aborts the transfer, so that a file cut short never passes for a complete upload.
    static size_t readCallback(char* data, size_t size, size_t count, void* file);

private:
    struct Transfer;
    int perform(const Transfer& transfer);
    // The commands alone, one after the other, on the control connection.
    int commands(const QStringList& lines, bool evenWhenEnding);
    bool stopsNow() const;
    static int progressCallback(void* session, int64_t, int64_t, int64_t, int64_t);
    static size_t writeCallback(char* data, size_t size, size_t count, void* session);
    static int debugCallback(CURL* handle, int type, char* data, size_t size, void* session);
    // Logs bytes sent or received (a line of the protocol trace, a received block) after
    // `prefix`.
    void logBytes(QLatin1StringView prefix, const char* data, size_t size);

    LogFunction log;
    EndRequest endRequested;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    char errorBuffer[256] = {};
    int result = 0;
    int timeouts = 0;
    int allTimeouts = 0;

    QByteArray server;          // the server URL, without a trailing "/"
    QByteArray url;             // the URL of the operation in progress, kept for libcurl
    _kqFtpListingReader* reader = nullptr;  // where the listing in progress goes
    bool bounded = false;       // the transfer in progress is a listing
    qint64 received = 0;        // bytes of the listing in progress
    bool stoppable = true;      // the operation in progress stops on an end request
    enum class Stop { no, tooLong, listFull, endRequested };
    Stop stopped = Stop::no;    // why the operation in progress was stopped
};

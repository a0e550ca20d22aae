#pragma once
// _kqFtpSession: the mirror's one connection to the FTP server, over libcurl. It owns
// the easy and multi handles, the error text and what a listing receives, and offers
// the operations the mirror needs: list a folder, upload a file, send a command, create
// a folder. Each operation sets every transfer option it uses, so that nothing stays
// set from one operation to the next; only the options of the connection itself
// (login, proxy, time-outs, callbacks) are set once, when it opens.
//
// Paths are absolute server paths as remotePath builds them below the target folder
// ("/home/farm/site/job1/index.htm"), all below the login folder the server reported
// (setLoginFolder). Commands and uploads name them whole, so they mean the same from
// whatever folder the connection is in and need no change of folder; a listing changes
// to its folder (one CWD, none when the connection is there already). A server that
// refuses whole paths gets every command and upload of the rest of the connection in
// its folder instead (see sendInFoldersFromNow). A refused command is an answer, and the
// connection stays: one connection and one login serve the run while the server keeps
// them. Used by one thread at a time; only the end request (a function it is given) is
// read from another: every operation stops within about a second of it, those that put
// a page back under its name within graceAfterEnd. Each reply is awaited as
// _kqFtpControlConnection says (the one that ends an upload while its bytes drain), and
// an operation that leaves a reply owed (none came in time, or another is announced)
// costs the connection: the next operation logs in on a new one. A store counts only where
// its data connection says the server took it whole (takeUploadEnd). A connection that
// breaks (kqFtpBreaks.h: a reset, the peer's end, nothing in time where the server decided
// nothing) fails its operation, said so (connectionBroke), and goes; a new connection that
// the server does not take once the run has logged in is tried again after a wait. A new
// connection that the server refuses securely after an earlier one was encrypted, a data
// connection that cannot be encrypted after PROT P, a server that takes no new connection
// for about a minute, and more broken connections than a run logs in again for end what the
// session sends (sendsNothingMore).
// Lines the server sends after a reply's last line and before the next command put the
// exchange out of step (kqFtpStrayLines.h): the connection goes, as after a late reply.

#include "kqFtpBreaks.h"
#include "kqFtpControlConnection.h"
#include "kqFtpReplies.h"
#include "kqFtpSettings.h"
#include "kqFtpStrayLines.h"
#include "kqFtpTls.h"
#include "kqLogLevels.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QElapsedTimer>
#include <QSet>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef void CURL;
typedef void CURLM;
struct curl_slist;

class _kqFtpListingReader;

// One command of a sequence (see kqFtpReplies.h): its verb ("DELE", "SITE CHMOD 644"),
// the path it names (none for "TYPE I"), and whether the sequence goes on when the
// server does not confirm it.
struct _kqFtpCommand {
    const char* verb;
    QString path;
    bool mayFail = false;
};

// What an upload reads from (libcurl's read data): a C file, and whether libcurl read it
// to its end, which it does once it handed every byte before it over; then its data
// connection, when under TLS (`tls`), ends with TLS's close (kqFtpUploadDataWhole).
struct _kqFtpUploadSource {
    FILE* file = nullptr;
    bool ended = false;
    _kqFtpTlsWatch* tls = nullptr;
};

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
    // How long the operations that put a page back under its name go on after an end
    // request (those that go on evenWhenEnding): what they leave undone then, the next
    // run mends.
    static constexpr qint64 graceAfterEnd = 4000;  // ms

    // Every message (protocol trace, received blocks) goes to `log`. While `endRequested`
    // says so, an operation in progress stops (whatever libcurl is waiting for: the
    // server's reply, the connection, the data connection taking what is sent) and no
    // new one starts; each fails with CURLE_ABORTED_BY_CALLBACK.
    explicit _kqFtpSession(LogFunction log, EndRequest endRequested = {});
    ~_kqFtpSession();
    _kqFtpSession(const _kqFtpSession&) = delete;
    _kqFtpSession& operator=(const _kqFtpSession&) = delete;

    // The environment variable that names a file of certificates (PEM) trusted besides
    // the system's certificate store.
    static constexpr const char* caFileVariable = kqFtpCaFileVariable;

    // Makes the handles for `settings.fServer` (a URL without folder) with the login,
    // proxy and port of the settings; the connection itself is made by the first
    // operation. Only ftp:// and ftps:// reach a server. An ftps:// connection is
    // encrypted (TLS) from its start. An ftp:// one asks the server for TLS (AUTH TLS)
    // unless `askForTls` is false, and then goes on only encrypted: a server that refuses
    // it fails the operation before the login (CURLE_USE_SSL_FAILED, no handshake begun),
    // and so does one that refuses encrypted data connections (PROT P), after it. The
    // server's certificate and name are verified (the system's certificate store, and
    // the file caFileVariable names) on every connection; one that fails ends the
    // operation before the login, tls() tells what the certificate was, and errorText
    // why and what to do. TLS 1.2 and 1.3 are spoken; see goOnOverANewConnection for
    // servers that refuse libcurl's data connections under 1.3.
    // False when libcurl cannot make the handles.
    bool open(const _kqFtpSettings& settings, bool askForTls = true);
    bool isOpen() const { return easy != nullptr; }
    // Ends the connection (QUIT, traced when `trace` is set) and frees the handles. Once
    // an end is requested the connection is dropped without QUIT, whose answer a server
    // could hold back for the whole reply time-out.
    void close();

    // The folder the server reported for the login (its answer to libcurl's PWD after
    // the first operation's login), the bytes as it wrote them; nothing when it reported
    // none.
    std::optional<QByteArray> reportedLoginFolder() const;
    // From now on every path given lies below `folder` (an absolute path ending with
    // "/"); until then paths are read below the login folder, wherever it is.
    void setLoginFolder(const QString& folder) { loginFolder = folder; }

    bool trace = false;        // libcurl's protocol trace for the operations that follow
    bool logReceived = false;  // every received block is logged as well

    // Lists a folder ("/site/job1/") with `command` ("LIST -a"; null for libcurl's own
    // LIST), after the quote command `quote` when given. The listing goes block by
    // block to `reader`, or is only counted when there is none. It fails when it passes
    // maxListingBytes or listingTimeLimit, or when the reader's list is full; and as one whose
    // connection broke (connectionBroke) where it was cut and the server did not say so: its
    // last line cut, or, under TLS, its data connection ended without TLS's close where an
    // earlier listing of the session ended with it (libcurl takes either for its end).
    int list(const QString& folder, const char* command, _kqFtpListingReader* reader, const char* quote = nullptr);
    // Why a folder of the tree could not be listed whole: the command it stopped at
    // ("CWD /site/job1", "LIST -a"; none where the connection failed before either), the
    // server's words on it (libcurl's where the server said none), and whether another
    // try may do better: the server refused it for the moment (a 4xx reply), did not
    // answer in time, or cut the listing (not where it says why: it could not read the
    // folder, or stopped at its limit), or its connection broke.
    struct ListingFailure {
        QString command;
        QString words;
        bool forTheMoment = false;
    };
    // Lists a folder of the tree ("/site/job1/") with "LIST -a" into `reader`, each command
    // in an operation of its own, so that what failed is known: a new connection logs in
    // first, then the connection changes to the folder (CWD, none where it is there), then
    // it lists. A listing that does not come whole fails (CURLE_OK only for one that did),
    // also one libcurl would take for an empty folder (LIST answered without a transfer:
    // libcurl reads a 450 so), one whose last line is cut, and one the server confirms in
    // words that say it is not whole (lineSayingAListingIsNotWhole). `failure` tells why.
    int listFolder(const QString& folder, _kqFtpListingReader& reader, ListingFailure& failure);
    // Ends the connection (QUIT): the next operation logs in on a new one.
    void connectAgain();
    // Stores the file (read from where it stands) at `path`; a file read in part by a
    // store the server refused is read again from its start. When it is stored, the
    // sequence `then` follows in the same operation, which spares libcurl the turns of
    // one of its own: `thenResult` gets its result (as sequence gives it), and
    // lastSequence, errorText and replyCode tell about it.
    int upload(const QString& path, FILE* file, const std::vector<_kqFtpCommand>& then = {},
               int* thenResult = nullptr);
    // Stores the file at `path` as upload does, where a file may stand that the server
    // will not store over (the probe of the run before): its refusal is not yet taken for
    // one of the whole path, which the next upload of the path tells.
    int uploadWhereAFileMayStand(const QString& path, FILE* file);
    // Whether the last upload was refused for the name it gave: a 5xx answer other than
    // 552 (the server's space used up; a code above 599 is no answer a command expects)
    // before its transfer began. One after it (the server could not write the file) is no
    // refusal of the name.
    bool refusedTheName() const;
    // Whether the server began the data transfer of the last operation (a preliminary
    // reply came): a store it refused before that made no file.
    bool transferBegan() const { return afterPreliminary || transferEnded; }
    // Sends the commands on the control connection, without a transfer, in order and
    // each only when the server confirmed every one before it that may not fail
    // (kqFtpReplies.h). CURLE_OK when it confirmed every command that may not fail;
    // CURLE_QUOTE_ERROR when it refused one (replyCode tells how); another code when an
    // answer was unclear or did not come. A refusal is an answer: the connection stays.
    // After an unclear answer, or none in time, it is dropped (a preliminary reply
    // announces another, which the next command would read as its own, as it would a late
    // one): the next operation makes a new one.
    // `evenWhenEnding`: an end request stops them only after graceAfterEnd, for the
    // commands that put a page back under its name.
    int sequence(const std::vector<_kqFtpCommand>& commands, bool evenWhenEnding = false);
    // The replies to the last sequence (of sequence, or of upload).
    const _kqFtpReplySequence& lastSequence() const { return last; }
    // One command that names a path ("DELE", "/site/old.htm").
    int command(const char* verb, const QString& path, bool evenWhenEnding = false);
    int createFolder(const QString& path) { return command("MKD", path); }
    // Renames `from` to `to`: RNFR, and RNTO only when the server took the RNFR.
    int rename(const QString& from, const QString& to, bool evenWhenEnding = false);
    // Whether a file stands at `path`, asked of the server (SIZE, in binary mode, which
    // some servers require): nothing when its answer does not tell, or when SIZE is known
    // not to tell (setSizeTells): then its refusal would not say that the file is gone.
    std::optional<bool> fileExists(const QString& path, bool evenWhenEnding = false);
    // The folder the server reports being in (PWD) once changed to `folder` (a path ending
    // with "/"), as UTF-8; nothing when it could not change there or reported no folder
    // in UTF-8. A server that reports the folder it is in by its real path (vsftpd,
    // pure-ftpd, proftpd) names where a link at `folder` leads, not `folder`.
    std::optional<QString> folderReportedAt(const QString& folder);
    // Whether SIZE told of a file the server holds (the clock probe's): until the
    // connection opens again, fileExists asks nothing when it did not.
    void setSizeTells(bool tells) { sizeTellsExistence = tells; }
    bool sizeTells() const { return sizeTellsExistence; }
    // The server's reply code to the last operation (also a refusal libcurl left unread,
    // see failureAnswered), or to the command of its sequence that stopped it; 0 when none
    // came.
    long replyCode() const;
    // A reply of the server: its code and its lines as they came (an MLST reply holds the
    // file's facts on a line before its last), as many as maxReplyBytes; code 0 when none
    // came.
    struct Reply {
        int code = 0;
        QByteArray lines;
    };
    static constexpr qsizetype maxReplyBytes = 4096;
    // Sends one command that names a path ("MDTM", "/site/ftptimer") and gives the
    // server's reply to it, a refusal too: what the server tells of a file. `binary`:
    // in binary mode, which some servers require for SIZE.
    Reply ask(const char* verb, const QString& path, bool binary = false);
    // The server's reply to a store that its space cannot take.
    static constexpr long replyStorageExceeded = 552;

    // Whether the control connection is encrypted: a TLS handshake was completed since the
    // connection opened (ftps://, or AUTH TLS taken, whatever the code of its reply);
    // once one was, every connection that follows is encrypted or fails.
    bool isEncrypted() const { return tlsWatch.encrypted(); }
    // What the TLS handshakes of the connection showed (the certificate of the last one).
    const _kqFtpTlsWatch& tls() const { return tlsWatch; }
    // Whether the server said anything during the last operation (on a new connection,
    // its greeting).
    bool serverSpoke() const { return replyCount > 0; }
    // Whether the last operation began: false when an end request stopped it before it
    // sent anything.
    bool began() const { return begun; }
    // Whether the session sends nothing more in this run, having said why in one line: a new
    // connection refused the encryption an earlier one of the run spoke (see
    // refusedTheTlsItSpoke), a data connection could not be encrypted after PROT P
    // (kqFtpDataConnection.h), the server took no new connection for about a minute, or it
    // broke more connections than the run logs in again for (kqFtpBreaks.h). From then on
    // every operation fails at once, without a connection, until the session opens again.
    bool sendsNothingMore() const { return stopResult != 0; }
    // Whether the last operation failed because a connection broke, once the run had logged
    // in: its data connection (kqFtpDataConnection.h: broken), or the control connection,
    // which its peer reset or ended, or on which a send or receive failed. The server decided
    // nothing: what the operation was to do may go through on a new connection, and the
    // server's answer says why where one came. The error text says that the connection broke
    // where the server said nothing.
    bool connectionBroke() const { return broke; }
    // The connections that broke in the run (since the session opened).
    const _kqFtpBreaks& breaksSoFar() const { return breaks; }
    // Whether another try of the last operation, after the others and on a new connection
    // where this one went, may do better: its connection broke, the server refused it for
    // the moment (a 4xx reply), or answered it late or unclearly.
    bool mayDoBetterLater() const;
    // Whether the last operation began on a new connection because lines had come on the
    // one before after its last answer (kqFtpStrayLines.h): that answer may not have been
    // whole. Lines that come during an operation after a final reply fail it: its answers
    // are unclear, and its connection goes.
    bool droppedOutOfStep() const { return strayLines.foundBefore(); }
    // How many bytes of the last upload the server acknowledged on its data connection.
    std::optional<uint64_t> uploadBytesAcknowledged() const { return control.uploadAcknowledged(); }

    // The error text of the last operation: why a listing was stopped, what the server
    // answered to the command its sequence stopped at ("RNFR refused: 550 Permission
    // denied"), or libcurl's (its description of the result where it wrote none); for a
    // certificate that could not be verified, on whichever connection, what it was and
    // what to do (kqFtpCertificateFailure). After libcurl's, the server's own words follow where it
    // refused the operation or a command of it ("Failed FTP upload: 552; the server says
    // 552 Quota exceeded"; of a reply of several lines, those that give its reason,
    // replyReason), also when it said them just before it dropped the connection,
    // but never its answer to PASS, which may echo the password.
    QString errorText() const;
    // Whether the server answered the failure of the last operation: it refused the
    // operation or a command of it, or answered the command its sequence stopped at. A
    // reply read after the operation was given up for its time (a server's 426 to the
    // reset of an upload's data connection) answers nothing.
    bool failureAnswered() const;
    // The server's words in its answer to command `index` of the last sequence ("550
    // Permission denied"), or "no answer".
    QString answerWords(int index) const;
    // The server's words in the last reply of the last operation ("226 Transfer done (but
    // failed to open directory)"; of a reply of several lines, the one that says a listing
    // is not whole, else those that give its reason, replyReason), or "no answer": what it said where an operation that
    // did not fail gave less than it asked for. Never its answer to PASS.
    QString lastReplyWords() const;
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
    // libcurl's read callback: reads from the _kqFtpUploadSource given as read data. A read
    // error aborts the transfer, so that a file cut short never passes for a complete
    // upload.
    static size_t readCallback(char* data, size_t size, size_t count, void* source);

private:
    // Everything an operation sets on the easy handle.
    struct Transfer {
        QString path;
        bool changesFolder = false;       // to the path's folder first (CWD), or names the path whole
        bool upload = false;
        const char* request = nullptr;    // CURLOPT_CUSTOMREQUEST
        bool noBody = false;              // no data connection
        curl_slist* quote = nullptr;      // commands before the change of folder
        curl_slist* afterCwd = nullptr;   // commands after it (CURLOPT_PREQUOTE)
        curl_slist* afterTransfer = nullptr;  // commands after a transfer that succeeded (CURLOPT_POSTQUOTE)
        FILE* input = nullptr;            // the file to upload
        long timeLimit = 0;               // seconds, 0 for none
        _kqFtpListingReader* reader = nullptr;
        bool stoppable = true;            // an end request stops it
    };
    int perform(const Transfer& transfer);
    // One try of the operation perform set up: once more where the server took no new
    // connection (waitsForTheServer).
    void attempt(const Transfer& transfer);
    // Whether the try just made broke a connection (connectionBroke).
    bool brokeAConnection() const;
    // Whether the try just made failed because a new control connection's handshake broke:
    // its peer reset or ended it before it completed, or it stalled. Once it completed, the
    // connection's end says nothing: the server may end it after a refusal (534 to PROT P).
    bool controlHandshakeBroke() const;
    // Whether the try just made needed a new connection, the run having logged in before, and
    // the server took none: it refused it, ended or reset it before the login (also in its
    // handshake, without an alert), or greeted with no 220 (a 421).
    bool tookNoConnection() const;
    // Where the server took no new connection, waits before the operation is tried again
    // (kqFtpBreaks.h, each wait said; an end request ends it) and gives true; once the server
    // is given up, says so in one line and stops what the session sends.
    bool waitsForTheServer();
    // The server broke more connections than the run logs in again for: said in one line, and
    // nothing more is sent.
    void noteTooManyBreaks();
    // Nothing more is sent to the server in this run: every operation fails at once, with
    // `why` as its error text.
    void stopWith(const QString& why);
    // Stores the file at `path`, and sends `then` after it when it is stored. Returns
    // the store's result.
    int store(const QString& path, FILE* file, const std::vector<_kqFtpCommand>& then);
    // A new sequence of these commands, none answered.
    void startSequence(const std::vector<_kqFtpCommand>& list);
    // Sends what the sequence has not answered (sendRest), the rest again in its folder
    // when the server refused a whole path, and gives the sequence's result.
    int finishSequence(const std::vector<_kqFtpCommand>& list, bool stoppable);
    // Sends the commands the sequence has not answered, until it stops: one operation for
    // each command that may not fail, with those before it that may.
    void sendRest(const std::vector<_kqFtpCommand>& list, bool stoppable);
    // Whether the sequence stopped at a whole path the server refused with a verb (a reply
    // of 500 or more) before it took one with it.
    bool wholePathRefused(const std::vector<_kqFtpCommand>& list) const;
    // Commands from..to-1 of the list alone, in one operation; their replies go to the
    // sequence.
    void sendCommands(const std::vector<_kqFtpCommand>& list, int from, int to, bool stoppable);
    // The lines of commands from..to-1 for libcurl, as the session sends paths now
    // (whole, or in the folder `folder`, to which the operation changes first).
    curl_slist* commandLines(const std::vector<_kqFtpCommand>& list, int from, int to, const QString& folder) const;
    // The server took `line` in its folder after it refused it with a whole path
    // (`refusal`): every command and upload of the connection goes so from now on
    // (logged once).
    void sendInFoldersFromNow(const QString& line, const QString& refusal);
    // Whether the operation in progress stops now: an end is requested, and it is not
    // one that goes on evenWhenEnding, or its grace has passed.
    bool stopsNow();
    // A data connection whose TLS the server refused under TLS 1.3 (kqFtpDataConnection.h:
    // vsftpd's 522, proftpd's 425, where it did not resume the session offered) is met here.
    // Does the operation again over a new connection (the old one goes with QUIT, so that
    // a server that takes few connections from one client takes the new one), said
    // once: the first time with TLS 1.2 at most; where the server does not speak TLS 1.2,
    // with TLS 1.3 again, whose new connection brings fresh sessions. Its certificate is
    // verified as the first connection's was. At most once for each operation.
    int goOnOverANewConnection(const Transfer& transfer);
    // Whether the open connection's TLS session, which each data connection offers, can no
    // longer be resumed (kqFtpTlsSessions.h): a data connection goes over a new connection
    // then, whose handshake makes a new one.
    bool sessionExpired() const;
    // Whether the operation just performed, after an earlier connection of the run was
    // encrypted, was refused securely at the start of a new connection: AUTH TLS or PROT P
    // refused, or a handshake that failed before the login (a certificate that fails or
    // is another, whatever answers with no TLS). Not the TLS 1.2 a connection made again
    // tries first (see goOnOverANewConnection).
    bool refusedTheTlsItSpoke() const;
    // Logs the refusal once, in one line (another certificate with both fingerprints):
    // nothing more is sent in the run.
    void noteTlsRefusal();
    // Whether the last operation's handshake failed on a certificate other than the one the
    // run's first connection verified.
    bool showsAnotherCertificate() const;
    // The last operation failed because its data connection could not be encrypted, after
    // the server took PROT P (kqFtpDataConnection.h: notEncrypted; a certificate that fails,
    // where another one that verifies for the server's name is taken, as a site behind
    // several servers shows several): logs that refusal once, in one line, with why (a
    // certificate's names the first connection's fingerprint where it is another): nothing
    // more is sent in the run, as after noteTlsRefusal.
    void noteDataTlsRefusal();
    void newConnection(bool tls12AtMost);
    // The last reply of the operation as the answer to the one command of the sequence
    // (libcurl's own: CWD, LIST), where it came as such; none otherwise.
    void takeAsAnswer(bool answered);
    // Fills `failure` for the last operation, which stopped at `command`; gives its result.
    int listingFailed(QString command, ListingFailure& failure) const;
    // Whether the operation just performed may leave a reply to come on its connection:
    // one is owed (see _kqFtpControlConnection), or libcurl found a reply that does not
    // fit its command.
    bool leavesAReplyToCome() const;
    static int progressCallback(void* session, int64_t, int64_t, int64_t, int64_t);
    static size_t writeCallback(char* data, size_t size, size_t count, void* session);
    // Every line the server answers on the control connection: the last replies of the
    // operation in progress are kept, and after a store they go to the sequence that
    // follows it.
    static size_t replyCallback(char* data, size_t size, size_t count, void* session);
    // Takes one line of a reply (ending with "\r\n", or cut); false when libcurl is to stop
    // before it sends another command.
    bool takeReplyLine(QByteArrayView line);
    // The reply that ends a store came: false when the store's data connection says that the
    // server did not take it whole, whatever `code` says (see
    // _kqFtpControlConnection::uploadEndAnswered; one the server ended while libcurl still
    // sent, kqFtpWatchUploadWrites); libcurl is then stopped before it sends the commands that
    // follow the store, the operation fails (CURLE_PARTIAL_FILE, errorText says why) and its
    // connection goes.
    bool takeUploadEnd(int code, const Reply& reply);
    // The last reply of the operation in progress (or of the last one); none before one came.
    const Reply* lastReply() const;
    // The last reply of the operation in progress when it refused something and its words
    // are kept (not the answer to PASS); none otherwise.
    const Reply* lastRefusal() const;
    // libcurl closes a socket. The control connection that a failing store drops
    // (libcurl stops reading it when the server ends the data connection in the middle,
    // as at a quota) is read first for the reply that says why, unless it is encrypted
    // (readEncryptedLastWords read it then); no reply read so confirms a store libcurl gave
    // up. The data connection of a store
    // libcurl handed over whole is kept, shut for writing, until the reply that ends the
    // store comes (_kqFtpControlConnection::closeUploadData): libcurl closes it as soon as
    // the system took its last bytes, and a closed socket that receives anything is reset
    // by the system, and what it still held is lost. Under TLS 1.3 the server sends its
    // session tickets after libcurl's side of the handshake ended, and may send them after
    // a fast upload was closed (vsftpd then ends the store with "426 Failure reading
    // network stream"). That of a store libcurl gave up is reset: the server never takes
    // what it got for the whole file.
    static int closeSocketCallback(void* session, int socket);
    bool isControlSocket(int socket) const;
    // Reads the lines the server sent on the control connection on `socket` (by `readSome`:
    // the bytes it gave, 0 for none yet, -1 at the end) until a final reply, for
    // lastWordsWait at most: the reply that says why a transfer failed.
    void readLastWords(int socket, const std::function<long(char*, int)>& readSome);
    // libcurl failed a transfer whose data connection began under TLS (its error text is
    // written, from its progress callback as it ends the operation) with the transfer's reply
    // owed, and closes the encrypted control connection unread once the callback returns: the
    // reply that says why is read first, through the control connection's TLS (a full disk's
    // 451 or 452, a 426, a server's refusal of the data connection's TLS), once an operation;
    // not where the store's data connection takes what is left (kqFtpWatchUploadWrites):
    // libcurl goes on then, and reads that reply itself.
    void readEncryptedLastWords();
    // Counts every command libcurl sends (_kqFtpControlConnection::commandSent); logs the
    // trace where `trace` says so.
    static int debugCallback(CURL* handle, int type, char* data, size_t size, void* session);
    // libcurl opened a socket: the last one is a data connection's once its handshake begins.
    static int socketOpened(void* session, int socket, int purpose);
    // Logs bytes sent or received (a line of the protocol trace, a received block) after
    // `prefix`.
    void logBytes(QLatin1StringView prefix, const char* data, size_t size);

    LogFunction log;
    EndRequest endRequested;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    _kqFtpControlConnection control;  // what it owes, how long each reply is awaited, its socket
    _kqFtpStrayLines strayLines;      // lines after a reply's last one, before the next command
    char errorBuffer[256] = {};
    int result = 0;
    int timeouts = 0;
    int allTimeouts = 0;

    QByteArray server;          // the server URL, without a trailing "/"
    QString loginFolder;        // see setLoginFolder
    QElapsedTimer endSeen;      // since the end request was first seen
    QByteArray url;             // the URL of the operation in progress, kept for libcurl
    _kqFtpListingReader* reader = nullptr;  // where the listing in progress goes
    _kqFtpUploadSource source;  // what the upload in progress reads
    qint64 received = 0;        // bytes of the listing in progress
    bool stoppable = true;      // the operation in progress stops on an end request
    enum class Stop {
        no, tooLong, listFull, endRequested, outsideLogin, answered, lineCut, tlsCut, saidNotWhole, sendsNothing, late,
        cut, outOfStep
    };
    Stop stopped = Stop::no;    // why the operation in progress was stopped
    QString uploadCut;          // why the server did not take the last upload whole, and what it answered
    // The last replies of the operation in progress, as many as one operation sends
    // commands at most, and how many came in all.
    std::array<Reply, 4> replies = {};
    uint64_t replyCount = 0;
    int transferReply = 0;      // the reply that ended the data transfer (226), 0 before
    int transferAnswer = 0;     // the final answer to the command that moves data (STOR, LIST), 0 before
    bool transferEnded = false; // it came: what follows answers the commands after the transfer
    bool afterPreliminary = false;  // a preliminary reply (150) came: the next ends the transfer
    QByteArray replyLines;      // the lines so far of the reply in progress (none of the answer to PASS)
    bool sizeTellsExistence = true;  // see setSizeTells
    _kqFtpTlsWatch tlsWatch;    // see tls
    bool listingsCloseWithTls = false;  // a listing's data connection of the session ended with TLS's close
    // See goOnOverANewConnection.
    enum class Tls13Refusals { none, cappedAtTls12, newConnectionEachTime };
    Tls13Refusals tls13Refusals = Tls13Refusals::none;
    bool connectingAgain = false;  // the operation goes again over a new connection
    int stopResult = 0;         // libcurl's result where the session stopped sending (sendsNothingMore)
    _kqFtpDataConnection::Failure dataFailure = {};  // what the last operation's data connection failed by
    bool lastWordsRead = false; // readEncryptedLastWords read the control connection in this operation
    QString stopWhy;            // the error text of every operation after it: the stop's cause, in short
    _kqFtpBreaks breaks;        // the connections that broke in the run
    bool connectionMade = false; // the try in progress, or the last one, made a new connection
    bool broke = false;         // see connectionBroke
    bool greeted = false;       // the operation in progress began with a new connection's greeting (220)
    bool loginAnswered = false; // it logged in (230)
    bool judging = false;       // the replies after the transfer go to `last` as they come
    _kqFtpReplySequence last;   // the sequence in progress, or the last one
    bool begun = false;         // see began
    bool storing = false;       // a store is in progress: see closeSocketCallback
    // Commands and uploads go to the server as a change to their folder and the name
    // alone: the server refused a path sent whole and took it so.
    bool inFolders = false;
    QSet<QByteArray> wholePathsSettled;  // verbs whose whole paths the server took, or refused in their folders too
};

#include "kqFtpSession.h"

#include "kqFtpListing.h"
#include "kqFtpNames.h"
#include "kqFtpText.h"

#include <QUtf8StringView>
#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <type_traits>
#include <unistd.h>
#include <utility>

static_assert(std::is_same_v<curl_off_t, int64_t>, "the progress callback's byte counts");
static_assert(std::is_same_v<curl_socket_t, int>, "the close callback's socket");

namespace {

// The commands whose answers say whether data moved (the data connection's).
const QSet<QByteArray> transferCommands{"STOR", "APPE", "LIST", "NLST", "RETR", "MLSD"};

// How long one wait for the connection's sockets lasts at most: an end request is seen
// between two waits.
constexpr long pollInterval = 250;  // ms
// How long a dropped control connection is read for the reply that says why a store
// failed.
constexpr qint64 lastWordsWait = 500;  // ms
// A new connection's greeting, and the reply that ends a login.
constexpr int replyGreeting = 220;
constexpr int replyLoggedIn = 230;

// One transfer of the easy handle on the multi handle: curl_easy_perform's loop, with
// a second curl_multi_perform after each. When the server's reply to PASV or EPSV has
// arrived before libcurl first looks for it, libcurl (7.88) reads it in the call that
// sent the command, sets the data connection up without opening it and returns with no
// socket to wait on: the poll then sleeps its whole wait before the next call opens the
// connection. The second call opens it at once.
// `ending` is asked before the transfer and between two waits: once it says so, the
// transfer is taken off the multi handle (libcurl closes its connection without a word
// to the server) and fails with CURLE_ABORTED_BY_CALLBACK. A wait inside libcurl's own
// calls (the reply that follows an upload) ends by the progress callback.
// `connection` gets the socket of the control connection the transfer leaves open,
// CURL_SOCKET_BAD when it left none: libcurl tells it only while the transfer is on the
// multi handle.
CURLcode transfer(CURLM* multi, CURL* handle, const std::function<bool()>& ending, curl_socket_t& connection) {
    if (ending()) return CURLE_ABORTED_BY_CALLBACK;
    CURLMcode state = curl_multi_add_handle(multi, handle);
    int running = 1;
    bool ended = false;
    while (state == CURLM_OK) {
        state = curl_multi_perform(multi, &running);
        if (state == CURLM_OK && running) state = curl_multi_perform(multi, &running);
        if (state != CURLM_OK || !running) break;
        if ((ended = ending())) break;
        state = curl_multi_poll(multi, nullptr, 0, pollInterval, nullptr);
    }
    // A failure of the multi interface itself, unless the transfer's own result follows.
    CURLcode result = state == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
    if (ended) result = CURLE_ABORTED_BY_CALLBACK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle) result = message->data.result;
    // Before the handle goes: a removal that closes the connection resets it (the close
    // callback).
    connection = CURL_SOCKET_BAD;
    curl_easy_getinfo(handle, CURLINFO_ACTIVESOCKET, &connection);
    curl_multi_remove_handle(multi, handle);
    return result;
}

// A line of a reply without its line end.
QByteArrayView trimmedLine(QByteArrayView line) {
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return line;
}

// The last line of a reply's lines, without its line end.
QByteArrayView finalLine(QByteArrayView lines) {
    lines = trimmedLine(lines);
    return lines.sliced(lines.lastIndexOf('\n') + 1);
}

// The server's own words in the lines of its reply that give its reason (replyReason), as
// a log line shows them: code and text, without the full stop the log line puts after them.
QString serverWords(QByteArrayView lines) {
    const QByteArray reason = replyReason(lines);
    QByteArrayView words = QByteArrayView(reason).trimmed();
    while (words.endsWith('.')) words.chop(1);
    return shownBytes(words);
}

// The folder of a server path, ending with "/".
QString folderOf(const QString& path) { return path.first(path.lastIndexOf(u'/') + 1); }

// Sets a text option from a copy that is wiped at once: libcurl keeps its own copy.
void setSecret(CURL* handle, CURLoption option, const QString& text) {
    QByteArray value = text.toLatin1();
    curl_easy_setopt(handle, option, value.constData());
    wipe(value);
}

}  // namespace

_kqFtpSession::_kqFtpSession(LogFunction logFunction, EndRequest endRequest)
    : log(std::move(logFunction)), endRequested(std::move(endRequest)) {}

_kqFtpSession::~_kqFtpSession() { close(); }

bool _kqFtpSession::open(const _kqFtpSettings& settings, bool askForTls) {
    close();
    easy = curl_easy_init();
    multi = curl_multi_init();
    if (!easy || !multi) {
        close();
        return false;
    }
    server = settings.fServer.text().toUtf8();
    loginFolder.clear();
    inFolders = false;
    wholePathsSettled.clear();
    last = _kqFtpReplySequence();
    endSeen.invalidate();
    timeouts = allTimeouts = 0;
    stopResult = CURLE_OK;
    breaks.reset();
    sizeTellsExistence = true;
    tlsWatch = {};
    listingsCloseWithTls = false;
    tls13Refusals = Tls13Refusals::none;
    std::memset(errorBuffer, 0, sizeof(errorBuffer));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &_kqFtpSession::writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &_kqFtpSession::readCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &_kqFtpSession::replyCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &_kqFtpSession::debugCallback);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &_kqFtpSession::closeSocketCallback);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    // libcurl asks this at least once a second while it waits inside one of its calls.
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &_kqFtpSession::progressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // No other protocol: a mistyped scheme must not send the login elsewhere.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "ftp,ftps");
    // Once asked for, TLS or nothing: no login and no data in clear after a server took
    // AUTH TLS, whatever fails after it.
    curl_easy_setopt(easy, CURLOPT_USE_SSL, askForTls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
    curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_DEFAULT));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &kqFtpWatchTls);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &tlsWatch);
    // The TLS sessions each data connection takes up are the watch's (kqFtpTlsSessions.h).
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &_kqFtpSession::socketOpened);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);
    // Besides the system's store (libcurl's certificate folder).
    if (const QByteArray caFile = qgetenv(caFileVariable); !caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
    // A server written without a port is reached on the configured one, or its scheme's.
    if (serverPort(settings.fServer) < 0)
        curl_easy_setopt(easy, CURLOPT_PORT, long(serverPortFor(settings.fServer, settings.fServerPort)));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 10L);
    control.attach(easy);
    // A transfer may take as long as it needs while it moves: it fails after 10 seconds
    // without progress.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 10L);
    // Passive mode by PASV. libcurl takes the data connection's address from the
    // control connection (not from the reply), and still uses EPSV for servers reached
    // over IPv6.
    curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 0L);

    if (!settings.fUser.isEmpty()) setSecret(easy, CURLOPT_USERNAME, settings.fUser);
    if (!settings.fPass.isEmpty()) setSecret(easy, CURLOPT_PASSWORD, settings.fPass);
    if (settings.fProxyType != 0 && !settings.fProxyServer.isEmpty()) {
        setSecret(easy, CURLOPT_PROXY, settings.fProxyServer);
        curl_easy_setopt(easy, CURLOPT_PROXYPORT, long(settings.fProxyPort));
        if (settings.fProxyHttp) curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (settings.fProxyType != 1) {
            if (!settings.fProxyUser.isEmpty()) setSecret(easy, CURLOPT_PROXYUSERNAME, settings.fProxyUser);
            if (!settings.fProxyPass.isEmpty()) setSecret(easy, CURLOPT_PROXYPASSWORD, settings.fProxyPass);
            const long methods[] = {CURLAUTH_BASIC, CURLAUTH_DIGEST, CURLAUTH_NTLM};
            if (settings.fProxyType >= 2 && settings.fProxyType <= 4)
                curl_easy_setopt(easy, CURLOPT_PROXYAUTH, methods[settings.fProxyType - 2]);
        }
    }
    return true;
}

void _kqFtpSession::close() {
    if (easy) curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    if (easy && multi && endRequested && endRequested()) control.drop();
    // The multi handle holds the open connection and closes it (QUIT).
    if (multi) curl_multi_cleanup(multi);
    if (easy) curl_easy_cleanup(easy);
    multi = nullptr;
    easy = nullptr;
    control.forget();
    wipe(server);  // it may carry a login
    wipe(url);
    for (Reply& reply : replies) wipe(reply.lines);  // a server may echo anything
    wipe(replyLines);
    wipe(uploadCut);
    strayLines.forget();
}

std::optional<QByteArray> _kqFtpSession::reportedLoginFolder() const {
    const char* folder = nullptr;
    if (!easy || curl_easy_getinfo(easy, CURLINFO_FTP_ENTRY_PATH, &folder) != CURLE_OK || !folder) return std::nullopt;
    return QByteArray(folder);
}

long _kqFtpSession::replyCode() const {
    if (stopped == Stop::answered) return last.answer(last.stoppedAt()).code;
    if (stopped == Stop::sendsNothing) return 0;  // what the server said was no command's answer
    // A refusal read after libcurl gave the operation up (its last words) is newer than
    // libcurl's last reply.
    if (const Reply* refusal = result != CURLE_OK ? lastRefusal() : nullptr) return refusal->code;
    long code = 0;
    if (easy) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

int _kqFtpSession::perform(const Transfer& transfer) {
    stopped = Stop::no;
    broke = false;
    if (stopResult != CURLE_OK) {
        // Nothing more goes to a server the session gave up on.
        begun = false;
        replyCount = 0;
        stopped = Stop::sendsNothing;
        return result = stopResult;
    }
    QByteArray next;
    long method = CURLFTPMETHOD_MULTICWD;
    if (loginFolder.isEmpty()) {
        // Until the login folder is known (the first listing of the connection): the path
        // below it, one CWD per folder from there, as every server takes it.
        next = server + ftpUrlPath(transfer.path);
    } else {
        if (!transfer.path.startsWith(loginFolder)) {
            stopped = Stop::outsideLogin;
            return result = CURLE_URL_MALFORMAT;
        }
        // "%2F": the path whole, from the server's root. libcurl sends it in the command
        // itself (NOCWD), or changes to its folder in one CWD (SINGLECWD), none when the
        // transfer before left the connection there; it never returns to the login
        // folder.
        next = server + "/%2F" + ftpUrlPath(transfer.path).sliced(1);
        method = transfer.changesFolder ? CURLFTPMETHOD_SINGLECWD : CURLFTPMETHOD_NOCWD;
    }
    wipe(url);  // it may carry a login, as the server URL does
    url = std::move(next);
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, method);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, transfer.upload ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, transfer.request);
    curl_easy_setopt(easy, CURLOPT_NOBODY, transfer.noBody ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_QUOTE, transfer.quote);
    curl_easy_setopt(easy, CURLOPT_PREQUOTE, transfer.afterCwd);
    curl_easy_setopt(easy, CURLOPT_POSTQUOTE, transfer.afterTransfer);
    curl_easy_setopt(easy, CURLOPT_READDATA, &source);
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, transfer.timeLimit);
    // Always: the commands libcurl sends are counted, and a listing's bytes are read as the
    // server sent them (debugCallback); the trace is logged only where `trace` says so.
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    stoppable = transfer.stoppable;
    // A server away for the moment (restarted): the same operation once it takes a
    // connection again, nothing of it having gone.
    const bool encryptedBefore = tlsWatch.encrypted();
    do {
        if (transfer.input) std::rewind(transfer.input);
        attempt(transfer);
    } while (waitsForTheServer());
    // Nothing of this operation's stays set for the next: its lists and its reader go.
    curl_easy_setopt(easy, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_PREQUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    reader = nullptr;
    if (stopResult != CURLE_OK) return result;
    if (encryptedBefore && refusedTheTlsItSpoke()) {
        noteTlsRefusal();
        return result;
    }
    using Failure = _kqFtpDataConnection::Failure;
    if (dataFailure == Failure::refused && !connectingAgain && tlsWatch.version == kqFtpTls13)
        return goOnOverANewConnection(transfer);
    if (dataFailure == Failure::notEncrypted || (dataFailure == Failure::refused && !tlsWatch.data.completed()))
        noteDataTlsRefusal();
    return result;
}

void _kqFtpSession::attempt(const Transfer& transfer) {
    stopped = Stop::no;
    replyCount = 0;
    transferReply = 0;
    transferEnded = false;
    afterPreliminary = false;
    greeted = loginAnswered = false;
    wipe(replyLines);  // what an operation before left of a reply
    source = {transfer.input, false, &tlsWatch};
    reader = transfer.reader;
    received = 0;
    errorBuffer[0] = 0;
    // Lines that came since the last answer would be read as this operation's: their
    // connection goes first (kqFtpStrayLines.h).
    if (strayLines.operationStarts(control.isOpen(), tlsWatch)) {
        log(kqLogFtpDetail, kqlfNone, strayLines.before() + QStringLiteral(": the connection goes!"));
        control.drop();
    }
    // A dropped connection goes first, on its own: closed by libcurl inside the operation,
    // its failed QUIT would be the operation's error text (libcurl keeps a transfer's
    // first).
    if (control.holdsDropped() || (!transfer.noBody && sessionExpired())) connectAgain();
    connectionMade = !control.isOpen();
    if (connectionMade && !breaks.mayConnectAgain()) {
        noteTooManyBreaks();
        return;
    }
    begun = !stopsNow();
    control.operationStarts(transfer.upload);
    tlsWatch.operationStarts();
    lastWordsRead = false;
    transferAnswer = 0;
    curl_socket_t leftOpen = CURL_SOCKET_BAD;
    result = begun ? ::transfer(multi, easy, [this] { return stopsNow(); }, leftOpen) : CURLE_ABORTED_BY_CALLBACK;
    // Ended by the reply clock of an upload, as libcurl's own would end it.
    if (stopped == Stop::late) result = CURLE_OPERATION_TIMEDOUT;
    if (stopped == Stop::cut) result = CURLE_PARTIAL_FILE;
    // A data connection whose certificate libcurl refused after the server announced the
    // transfer: libcurl takes it for a failed passive connection, sends PASV again and fails
    // on the announcement ("Bad PASV/EPSV response: 125"). The certificate failed.
    if (const QString problem = tlsWatch.data.certificateProblem();
        !problem.isEmpty() && result != CURLE_OK && result != CURLE_PEER_FAILED_VERIFICATION) {
        result = CURLE_PEER_FAILED_VERIFICATION;
        qstrncpy(errorBuffer, problem.toLatin1().constData(), sizeof(errorBuffer));
    }
    control.operationEnded(leftOpen, result);
    // Nothing is owed after the last reply: what came then puts the exchange out of step.
    if (!leavesAReplyToCome() && stopped != Stop::cut) strayLines.lookAfter(leftOpen, tlsWatch);
    if (strayLines.outOfStep() && stopped == Stop::no) {
        stopped = Stop::outOfStep;
        result = CURLE_WEIRD_SERVER_REPLY;
    }
    // After a cut upload too: the page goes again on a new connection.
    if (leavesAReplyToCome() || stopped == Stop::cut) control.drop();
    dataFailure = tlsWatch.data.failure(result, transferAnswer);
    tlsWatch.operationEnded(result);
    if (result == CURLE_ABORTED_BY_CALLBACK && stopsNow()) stopped = Stop::endRequested;
    timeouts = result == CURLE_OPERATION_TIMEDOUT ? timeouts + 1 : 0;
    allTimeouts += timeouts > 0;
    if (loginAnswered) breaks.loggedIn();
    broke = brokeAConnection();
    if (broke) breaks.broke(errorText(), !control.isOpen());
}

bool _kqFtpSession::sessionExpired() const { return control.isOpen() && tlsWatch.sessions.expired(); }

bool _kqFtpSession::leavesAReplyToCome() const {
    // libcurl judges the replies to its own commands (PASV, TYPE, CWD, STOR, LIST): one
    // that does not fit its command may be an earlier command's.
    return control.owesAReply() || stopped == Stop::outOfStep || result == CURLE_FTP_WEIRD_PASV_REPLY ||
           result == CURLE_FTP_WEIRD_227_FORMAT || result == CURLE_WEIRD_SERVER_REPLY;
}

void _kqFtpSession::connectAgain() {
    // The multi handle holds the connection, and closes it when it goes.
    curl_multi_cleanup(multi);
    multi = curl_multi_init();
}

int _kqFtpSession::list(const QString& folder, const char* command, _kqFtpListingReader* listingReader,
                        const char* quote) {
    curl_slist* commands = quote ? curl_slist_append(nullptr, quote) : nullptr;
    Transfer listing;
    listing.path = folder;
    listing.changesFolder = true;  // "LIST -a <path>" is not read alike by every server
    listing.request = command;
    listing.quote = commands;
    listing.timeLimit = listingTimeLimit;
    listing.reader = listingReader;
    perform(listing);
    curl_slist_free_all(commands);
    if (result != CURLE_OK || !listingReader) return result;
    listingReader->finish();
    // Cut where the server did not say why (lineSayingAListingIsNotWhole): in the middle of a
    // line, or, under TLS, without TLS's close where the server closed its listings with it
    // before (libcurl takes such an end for the data's end): its data connection ended early,
    // as one that breaks does.
    Stop cut = listingReader->lastLineCut() ? Stop::lineCut : Stop::no;
    if (tlsWatch.data.completed()) {
        if (tlsWatch.data.closedWithTls()) listingsCloseWithTls = true;
        else if (listingsCloseWithTls && cut == Stop::no) cut = Stop::tlsCut;
    }
    if (cut == Stop::no || (lastReply() && lineSayingAListingIsNotWhole(lastReply()->lines))) return result;
    stopped = cut;
    result = CURLE_PARTIAL_FILE;
    broke = true;
    breaks.broke(errorText(), false);
    return result;
}

int _kqFtpSession::listFolder(const QString& folder, _kqFtpListingReader& listingReader, ListingFailure& failure) {
    Transfer alone;
    alone.path = folder;
    alone.noBody = true;
    if (!control.isOpen()) {
        // The login alone: no change of folder, nothing after it.
        startSequence({});
        perform(alone);
        if (result != CURLE_OK) return listingFailed({}, failure);
    }
    startSequence({{"CWD", folder}});
    alone.changesFolder = true;
    perform(alone);
    // libcurl's words for a CWD it was refused; the server's reply tells more.
    takeAsAnswer(result == CURLE_REMOTE_ACCESS_DENIED);
    if (result != CURLE_OK)
        return listingFailed(QStringLiteral("CWD ") + (folder.size() > 1 ? folder.chopped(1) : folder), failure);

    startSequence({{"LIST -a", {}}});
    list(folder, "LIST -a", &listingReader);
    const bool transferRefused = transferEnded && (transferReply < 200 || transferReply >= 300);
    // The reply to LIST: one without a transfer (libcurl takes a 450 for an empty
    // folder, another refusal for "RETR response"), or the one that ended it.
    const bool noTransfer = result == CURLE_OK && !transferEnded;
    takeAsAnswer(noTransfer || result == CURLE_FTP_COULDNT_RETR_FILE || transferRefused);
    if (noTransfer) result = CURLE_FTP_COULDNT_RETR_FILE;
    // Confirmed, in words that say it is not whole (the reply that ended it is the last).
    if (result == CURLE_OK && lastReply() && lineSayingAListingIsNotWhole(lastReply()->lines)) {
        stopped = Stop::saidNotWhole;
        result = CURLE_PARTIAL_FILE;
    }
    if (result == CURLE_OK) return result;
    // The listing's own commands: PASV (and the data connection it gives), TYPE, LIST.
    QString command = QStringLiteral("LIST -a");
    if (result == CURLE_FTP_WEIRD_PASV_REPLY || result == CURLE_FTP_WEIRD_227_FORMAT ||
        result == CURLE_FTP_CANT_GET_HOST || result == CURLE_COULDNT_CONNECT ||
        (result == CURLE_OPERATION_TIMEDOUT && replyCount == 0))
        command = QStringLiteral("PASV");
    else if (result == CURLE_FTP_COULDNT_SET_TYPE)
        command = QStringLiteral("TYPE A");
    return listingFailed(command, failure);
}

void _kqFtpSession::takeAsAnswer(bool answered) {
    const Reply* reply = answered ? lastReply() : nullptr;
    if (!reply) {
        if (result != CURLE_OK) last.endWithoutReply();
        return;
    }
    last.take(reply->code, replyReason(reply->lines));
    if (last.stoppedAt() >= 0 && last.answer(last.stoppedAt()).code > 0) stopped = Stop::answered;
}

int _kqFtpSession::listingFailed(QString command, ListingFailure& failure) const {
    const bool answered = stopped == Stop::answered;
    failure.command = std::move(command);
    failure.words = answered ? answerWords(last.stoppedAt()) : errorText();
    const Reply* refusal = answered ? nullptr : lastRefusal();
    const int code = answered ? last.answer(last.stoppedAt()).code : refusal ? refusal->code : 0;
    // A listing that ran into its time limit would take as long again.
    curl_off_t took = 0;
    curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &took);
    const bool late = result == CURLE_OPERATION_TIMEDOUT && took < curl_off_t(listingTimeLimit) * 1000000;
    failure.forTheMoment = (code >= 400 && code < 500) || late || stopped == Stop::lineCut ||
                           stopped == Stop::outOfStep || broke;
    return result;
}

int _kqFtpSession::upload(const QString& path, FILE* file, const std::vector<_kqFtpCommand>& then, int* thenResult) {
    const QByteArray verb("STOR");
    int stored = store(path, file, then);
    if (!inFolders && !wholePathsSettled.contains(verb)) {
        if (stored == CURLE_OK) {
            wholePathsSettled.insert(verb);
        } else if (refusedTheName()) {
            // Refused before the server took a whole path: the same in its folder tells
            // whether the path was the reason.
            const QString refusal = errorText();
            std::rewind(file);
            inFolders = true;
            stored = store(path, file, then);
            inFolders = false;
            if (stored == CURLE_OK)
                sendInFoldersFromNow(QStringLiteral("STOR ") + path, refusal);
            else if (refusedTheName())
                wholePathsSettled.insert(verb);
        }
    }
    if (stored == CURLE_OK && !then.empty()) {
        // What the operation left unanswered, and what a refused whole path kept from
        // being sent, goes now.
        const int outcome = finishSequence(then, true);
        if (thenResult) *thenResult = outcome;
    }
    return stored;
}

int _kqFtpSession::uploadWhereAFileMayStand(const QString& path, FILE* file) {
    const int stored = store(path, file, {});
    if (stored == CURLE_OK && !inFolders) wholePathsSettled.insert(QByteArrayLiteral("STOR"));
    return stored;
}

int _kqFtpSession::store(const QString& path, FILE* file, const std::vector<_kqFtpCommand>& then) {
    startSequence(then);
    Transfer store;
    store.path = path;
    store.changesFolder = inFolders;
    store.upload = true;
    store.input = file;
    store.afterTransfer = commandLines(then, 0, int(then.size()), folderOf(path));
    if (!then.empty() && !store.afterTransfer) return result = CURLE_OUT_OF_MEMORY;
    // libcurl sends the commands only after a store the server confirmed; their replies
    // are judged as they come, and the first that stops the sequence stops libcurl.
    judging = !then.empty();
    storing = true;
    perform(store);
    storing = false;
    judging = false;
    curl_slist_free_all(store.afterTransfer);
    // A store refused while its data connection's handshake was under way: the server resets
    // that connection, and libcurl takes it for a failed passive connection, sends PASV
    // again and reads the refusal as its answer. It is the store's; the connection, which
    // still owes the PASV's answer, went with the operation.
    if (result != CURLE_OK && result != CURLE_UPLOAD_FAILED && transferAnswer >= 400 && !transferBegan()) {
        result = CURLE_UPLOAD_FAILED;
        std::snprintf(errorBuffer, sizeof(errorBuffer), "Failed FTP upload: %d", transferAnswer);
    }
    // Only a store libcurl handed over whole, and the server took whole: none it gave up is
    // confirmed by a reply read after it, nor one whose data connection the server cut.
    const bool stored = source.ended && !tlsWatch.data.sentNowhere() && transferReply >= 200 && transferReply < 300 &&
                        stopped != Stop::cut && stopped != Stop::outOfStep;
    if (!stored) return result;
    // Not answered (a time-out, an end request): unclear.
    last.endWithoutReply();
    return CURLE_OK;
}

bool _kqFtpSession::refusedTheName() const {
    // A refusal once the transfer began is one of the write, not of the name.
    const long reply = replyCode();
    return result == CURLE_UPLOAD_FAILED && !transferBegan() && reply >= 500 && reply < 600 &&
           reply != replyStorageExceeded;
}

int _kqFtpSession::command(const char* verb, const QString& path, bool evenWhenEnding) {
    return sequence({{verb, path}}, evenWhenEnding);
}

int _kqFtpSession::rename(const QString& from, const QString& to, bool evenWhenEnding) {
    return sequence({{"RNFR", from}, {"RNTO", to}}, evenWhenEnding);
}

_kqFtpSession::Reply _kqFtpSession::ask(const char* verb, const QString& path, bool binary) {
    if (binary)
        sequence({{"TYPE I", {}, true}, {verb, path}});
    else
        sequence({{verb, path}});
    // Its reply is the last of the operation, when it came.
    if (last.answeredCount() < last.size() || last.answer(last.size() - 1).code == 0 || replyCount == 0) return {};
    return replies[(replyCount - 1) % replies.size()];
}

std::optional<bool> _kqFtpSession::fileExists(const QString& path, bool evenWhenEnding) {
    if (!sizeTellsExistence) return std::nullopt;
    const int asked = sequence({{"TYPE I", {}, true}, {"SIZE", path}}, evenWhenEnding);
    if (asked == CURLE_OK) return true;
    if (asked == CURLE_QUOTE_ERROR && replyCode() == 550) return false;
    return std::nullopt;
}

std::optional<QString> _kqFtpSession::folderReportedAt(const QString& folder) {
    // libcurl's own change of folder, which it remembers (a quote command's it would not),
    // then "PWD", marked to go on when refused, as every command is (see commandLines).
    startSequence({{"PWD", {}}});
    curl_slist* pwd = curl_slist_append(nullptr, "*PWD");
    if (!pwd) return std::nullopt;
    Transfer into;
    into.path = folder;
    into.changesFolder = true;
    into.noBody = true;
    into.afterCwd = pwd;
    perform(into);
    curl_slist_free_all(pwd);
    if (result != CURLE_OK || replyCount == 0) {
        last.endWithoutReply();
        return std::nullopt;
    }
    const Reply& reply = replies[(replyCount - 1) % replies.size()];
    last.take(reply.code, replyReason(reply.lines));
    const std::optional<QByteArray> reported = reportedFolder(finalLine(reply.lines));
    if (!reported || !QUtf8StringView(*reported).isValidUtf8()) return std::nullopt;
    return QString::fromUtf8(*reported);
}

int _kqFtpSession::sequence(const std::vector<_kqFtpCommand>& list, bool evenWhenEnding) {
    startSequence(list);
    return finishSequence(list, !evenWhenEnding);
}

void _kqFtpSession::startSequence(const std::vector<_kqFtpCommand>& list) {
    std::vector<_kqFtpReplySequence::Step> steps;
    steps.reserve(list.size());
    for (const _kqFtpCommand& command : list) steps.push_back({QByteArray(command.verb), command.mayFail});
    last = _kqFtpReplySequence(std::move(steps));
}

int _kqFtpSession::finishSequence(const std::vector<_kqFtpCommand>& list, bool stoppable) {
    sendRest(list, stoppable);
    if (wholePathRefused(list)) {
        // Refused before the server took a whole path with this verb: the same in its
        // folder tells whether the path was the reason.
        const int at = last.stoppedAt();
        const QString refusal = errorText();
        last.reopenAt(at);
        inFolders = true;
        sendRest(list, stoppable);
        inFolders = false;
        const int there = last.answeredCount() > at ? last.answer(at).code : 0;
        if (there > 0 && there < 400)
            sendInFoldersFromNow(QString::fromLatin1(list[size_t(at)].verb) + u' ' + list[size_t(at)].path, refusal);
        else if (there >= 400)
            wholePathsSettled.insert(QByteArray(list[size_t(at)].verb));
    }
    if (last.confirmed()) return result = CURLE_OK;
    const _kqFtpReplySequence::Answer& stop = last.answer(last.stoppedAt());
    if (stop.verdict == _kqFtpVerdict::refused) return result = CURLE_QUOTE_ERROR;
    // An unclear answer, or none where the operation itself did not fail: a reply still
    // to come (a preliminary one announces another) would be read as the next command's.
    // The connection goes, and the next operation makes a new one. One that did not come
    // in time went with its operation.
    if (stop.code == 0 && result != CURLE_OK) return result;
    control.drop();
    return result = CURLE_WEIRD_SERVER_REPLY;
}

void _kqFtpSession::sendRest(const std::vector<_kqFtpCommand>& list, bool stoppable) {
    // One operation for each command that may not fail, with those before it that may:
    // libcurl sends every command of an operation, whatever the replies before.
    while (last.goesOn()) {
        const int from = last.answeredCount();
        int to = from;
        while (to + 1 < int(list.size()) && list[size_t(to)].mayFail) ++to;
        sendCommands(list, from, to + 1, stoppable);
    }
    // The server's words tell why the sequence stopped (errorText, replyCode).
    if (last.stoppedAt() >= 0 && last.answer(last.stoppedAt()).code > 0) stopped = Stop::answered;
    // Whole paths the server took with a verb: every answer below 400 to one tells.
    if (inFolders) return;
    for (int i = 0; i < last.answeredCount(); ++i)
        if (!list[size_t(i)].path.isEmpty() && last.answer(i).code > 0 && last.answer(i).code < 400)
            wholePathsSettled.insert(QByteArray(list[size_t(i)].verb));
}

void _kqFtpSession::sendCommands(const std::vector<_kqFtpCommand>& list, int from, int to, bool stoppable) {
    // In folders: a change to the folder of the first path, then the names alone.
    QString folder = loginFolder.isEmpty() ? QStringLiteral("/") : loginFolder;
    if (inFolders)
        for (int i = from; i < to; ++i)
            if (!list[size_t(i)].path.isEmpty()) {
                folder = folderOf(list[size_t(i)].path);
                break;
            }
    curl_slist* lines = commandLines(list, from, to, folder);
    if (!lines) {
        result = CURLE_OUT_OF_MEMORY;
        last.endWithoutReply();
        return;
    }
    // The commands alone, without a transfer: a folder or file URL would make libcurl
    // list or download it after them.
    Transfer alone;
    alone.path = folder;
    alone.changesFolder = inFolders;
    alone.noBody = true;
    alone.afterCwd = lines;
    alone.stoppable = stoppable;
    perform(alone);
    curl_slist_free_all(lines);
    // Their replies are the last of the operation.
    const int count = to - from;
    if (result == CURLE_OK && replyCount >= uint64_t(count) && size_t(count) <= replies.size())
        for (int back = count - 1; back >= 0; --back) {
            const Reply& reply = replies[(replyCount - 1 - uint64_t(back)) % replies.size()];
            if (!last.take(reply.code, replyReason(reply.lines))) break;
        }
    if (last.answeredCount() < to) last.endWithoutReply();
}

QString _kqFtpSession::errorText() const {
    if (stopped == Stop::tooLong) return QStringLiteral("the listing passed %1 bytes").arg(maxListingBytes);
    if (stopped == Stop::listFull)
        return QStringLiteral("the listing holds more entries than the list takes (%1)").arg(_kqFtpEntryList::maxEntries);
    if (stopped == Stop::endRequested) return QStringLiteral("stopped: the run was told to end");
    if (stopped == Stop::outsideLogin) return QStringLiteral("the path lies outside the login folder");
    if (stopped == Stop::lineCut)
        return QStringLiteral("the listing ends in the middle of a line (the server says %1)").arg(lastReplyWords());
    if (stopped == Stop::tlsCut)
        return QStringLiteral("the listing's data connection ended without TLS's close (the server says %1)")
            .arg(lastReplyWords());
    if (stopped == Stop::saidNotWhole) return lastReplyWords();
    if (stopped == Stop::sendsNothing) return stopWhy;
    if (stopped == Stop::late) return control.lateReply();
    if (stopped == Stop::cut) return uploadCut;
    if (stopped == Stop::outOfStep) return strayLines.why();
    if (stopped == Stop::answered) {
        // The server's own words: why it refused, or what it said that does not tell.
        const int at = last.stoppedAt();
        const QString verb = QString::fromLatin1(last.step(at).verb).section(u' ', 0, 0);
        return QStringLiteral("%1 %2: %3")
            .arg(verb, last.answer(at).verdict == _kqFtpVerdict::refused ? QStringLiteral("refused")
                                                                          : QStringLiteral("answered unclearly"),
                 answerWords(at));
    }
    // libcurl writes no words of its own for a refused AUTH TLS or PROT P: what its buffer
    // holds then is of the connection it closed before (a QUIT that failed).
    QString text = result == CURLE_USE_SSL_FAILED
                       ? QString()
                       : QString::fromLatin1(errorBuffer, qstrnlen(errorBuffer, sizeof(errorBuffer) - 6));
    if (text.isEmpty() && result != CURLE_OK) text = QString::fromLatin1(curl_easy_strerror(CURLcode(result)));
    // libcurl's words for a reply that did not come in time, as the time-out it was.
    if (text == u"server response timeout" || text == u"FTP response timeout")
        text = QStringLiteral("no answer within %1 s").arg(_kqFtpControlConnection::replyTimeout);
    if (result == CURLE_PEER_FAILED_VERIFICATION) return kqFtpCertificateFailure(tlsWatch, text);
    const Reply* refusal = lastRefusal();
    if (!refusal && broke) {
        // The data connection says how it broke, where libcurl may misread it ("Bad PASV/EPSV
        // response: 150": it took a data connection reset in its handshake for a failed one).
        const QString how = dataFailure == _kqFtpDataConnection::Failure::broken ? tlsWatch.data.howItBroke(result)
                                                                                 : QString();
        return QStringLiteral("the connection broke: ") + (how.isEmpty() ? text : how);
    }
    if (!refusal) return text;
    const QString words = QStringLiteral("the server says ") + serverWords(refusal->lines);
    return text.isEmpty() ? words : text + QStringLiteral("; ") + words;
}

bool _kqFtpSession::failureAnswered() const {
    if (stopped == Stop::answered) return true;
    if (stopped == Stop::sendsNothing || stopped == Stop::cut || stopped == Stop::outOfStep ||
        result == CURLE_OPERATION_TIMEDOUT)
        return false;
    return lastRefusal() != nullptr;
}

QString _kqFtpSession::answerWords(int index) const {
    if (index < 0 || index >= last.answeredCount() || last.answer(index).code == 0) return QStringLiteral("no answer");
    return serverWords(last.answer(index).line);
}

QString _kqFtpSession::lastReplyWords() const {
    const Reply* reply = lastReply();
    if (!reply || reply->lines.isEmpty()) return QStringLiteral("no answer");
    const std::optional<QByteArrayView> notWhole = lineSayingAListingIsNotWhole(reply->lines);
    return serverWords(notWhole ? *notWhole : QByteArrayView(reply->lines));
}

const _kqFtpSession::Reply* _kqFtpSession::lastReply() const {
    return replyCount == 0 ? nullptr : &replies[(replyCount - 1) % replies.size()];
}

const _kqFtpSession::Reply* _kqFtpSession::lastRefusal() const {
    // The last reply only: a refusal before it (of AUTH TLS, say) is not why the operation
    // failed.
    const Reply* reply = lastReply();
    return reply && reply->code >= 400 && !reply->lines.isEmpty() ? reply : nullptr;
}

bool _kqFtpSession::stopsNow() {
    if (!endRequested || !endRequested()) return false;
    if (!endSeen.isValid()) endSeen.start();
    return stoppable || endSeen.hasExpired(graceAfterEnd);
}

int _kqFtpSession::progressCallback(void* pointer, int64_t, int64_t, int64_t, int64_t) {
    auto* session = static_cast<_kqFtpSession*>(pointer);
    if (session->stopsNow()) return 1;
    session->readEncryptedLastWords();
    if (!session->control.replyIsLate()) return 0;
    session->stopped = Stop::late;
    return 1;
}

size_t _kqFtpSession::writeCallback(char* data, size_t size, size_t count, void* pointer) {
    auto* session = static_cast<_kqFtpSession*>(pointer);
    const size_t bytes = size * count;
    // Nothing but a listing receives data; a listing that never ends stops here.
    session->received += qint64(bytes);
    if (session->received > maxListingBytes) {
        session->stopped = Stop::tooLong;
        return 0;
    }
    if (session->reader && !session->reader->read(QByteArrayView(data, qsizetype(bytes)))) {
        session->stopped = Stop::listFull;
        return 0;
    }
    if (session->logReceived) {
        const QByteArray head = QByteArrayLiteral("size:") + QByteArray::number(qulonglong(size)) + 'x' +
                                QByteArray::number(qulonglong(count)) + " \n ";
        session->logBytes(QLatin1StringView(head), data, bytes);
    }
    return bytes;
}

size_t _kqFtpSession::replyCallback(char* data, size_t size, size_t count, void* pointer) {
    auto* session = static_cast<_kqFtpSession*>(pointer);
    const QByteArrayView line(data, qsizetype(size * count));
    const QByteArray verb = session->control.answering();
    const bool goesOn = session->takeReplyLine(line);
    long read = 0;
    curl_easy_getinfo(session->easy, CURLINFO_HEADER_SIZE, &read);
    // libcurl stops before it reads what it kept after a final reply as the next answer.
    if (session->strayLines.lineTaken(line, verb, read)) return 0;
    return goesOn ? size_t(line.size()) : 0;
}

bool _kqFtpSession::takeReplyLine(QByteArrayView line) {
    // The answer to PASS is not kept: it may echo what it was sent.
    const bool answersPassword = replyCount > 0 && replies[(replyCount - 1) % replies.size()].code == 331;
    if (!answersPassword && replyLines.size() + line.size() <= maxReplyBytes) replyLines += line;
    const std::optional<int> code = finalReplyCode(trimmedLine(line));
    if (!code) return true;  // a line of a reply that goes on
    // The answer to the command that moves data, whatever libcurl took it for.
    if (*code >= 200 && transferCommands.contains(control.answering())) transferAnswer = *code;
    Reply& kept = replies[replyCount % replies.size()];
    wipe(kept.lines);  // a server may echo anything
    kept = {*code, std::exchange(replyLines, {})};
    if (replyCount == 0) greeted = *code == replyGreeting;
    ++replyCount;
    loginAnswered = loginAnswered || *code == replyLoggedIn;
    control.replied(*code);
    // The handshake that follows the answer to PASV (or EPSV) is the data connection's.
    if (*code == 227 || *code == 229) {
        kqFtpDataConnectionComes(tlsWatch);
        if (storing) kqFtpUploadDataComes(tlsWatch);
    }
    if (transferEnded) {
        // The replies to the commands that follow a store, as they come: where one stops
        // their sequence, libcurl is stopped before it sends the next.
        return !judging || last.take(*code, replyReason(kept.lines)) || last.stoppedAt() < 0 ||
               last.answeredCount() >= last.size();
    }
    // A preliminary reply (150) opens a data transfer; the next reply ends it.
    if (afterPreliminary) {
        transferReply = *code;
        transferEnded = true;
        if (storing && !takeUploadEnd(*code, kept)) return false;
    }
    afterPreliminary = *code < 200;
    if (afterPreliminary && storing) control.uploadTransferBegins();
    return true;
}

bool _kqFtpSession::takeUploadEnd(int code, const Reply& reply) {
    const bool positive = code >= 200 && code < 300;
    std::optional<QString> cut = control.uploadEndAnswered(positive, [this] { return stopsNow(); });
    if (!cut && positive && tlsWatch.data.sentNowhere())
        cut = QStringLiteral("the server ended the data connection before it had every byte");
    if (!cut) return true;
    stopped = Stop::cut;
    uploadCut = *cut + QStringLiteral("; it answered ") + serverWords(finalLine(reply.lines));
    return false;
}

int _kqFtpSession::closeSocketCallback(void* pointer, int socket) {
    auto* session = static_cast<_kqFtpSession*>(pointer);
    session->tlsWatch.socketCloses(socket);
    // A dropped connection holds nothing this session reads: what it holds came late.
    if (session->control.closesDropped(socket)) return ::close(socket);
    const bool control = session->control.closesControl(socket);
    if (!session->storing) return ::close(socket);
    if (control || session->isControlSocket(socket)) {
        // Under TLS the socket holds records that only libcurl's TLS layer read, before it
        // closed it (readEncryptedLastWords).
        if (!session->isEncrypted())
            session->readLastWords(socket, [socket](char* buffer, int size) -> long {
                const ssize_t got = recv(socket, buffer, size_t(size), MSG_DONTWAIT);
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
                return got > 0 ? got : -1;
            });
        return ::close(socket);
    }
    // The store's data connection.
    return session->control.closeUploadData(socket, session->source.ended && !session->tlsWatch.data.sentNowhere());
}

void _kqFtpSession::readEncryptedLastWords() {
    // libcurl failed the transfer (its error text is written) with the reply to the
    // transfer's command owed, and sent nothing after it (where its data connection fails
    // before the transfer, libcurl may send PASV again): it closes the control connection
    // unread once this returns.
    if (!isEncrypted() || errorBuffer[0] == 0 || lastWordsRead || !tlsWatch.data.began() || !tlsWatch.control.ssl ||
        control.unansweredCommands() != 1 || !transferCommands.contains(control.answering()))
        return;
    // A store whose data connection takes what is left: libcurl goes on, and reads the reply.
    if (tlsWatch.data.sentNowhere()) return;
    lastWordsRead = true;
    readLastWords(tlsWatch.control.socket,
                  [this](char* buffer, int size) { return kqFtpReadControlConnection(tlsWatch, buffer, size); });
}

bool _kqFtpSession::isControlSocket(int socket) const {
    // libcurl keeps the local port of the connection's first socket (the control
    // connection), not of its data connections.
    long controlPort = 0;
    if (curl_easy_getinfo(easy, CURLINFO_LOCAL_PORT, &controlPort) != CURLE_OK || controlPort <= 0) return false;
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
    const in_port_t port = address.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                           : address.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in&>(address).sin_port
                                                          : 0;
    return ntohs(port) == controlPort;
}

void _kqFtpSession::readLastWords(int socket, const std::function<long(char*, int)>& readSome) {
    // What the server sent, line by line, until a last line (waiting a little for it), the
    // end of the connection, the bound, or an end request.
    QElapsedTimer waited;
    waited.start();
    QByteArray pending;
    qsizetype read = 0;
    char buffer[512];
    while (read < maxReplyBytes && !stopsNow()) {
        const long got = readSome(buffer, int(sizeof(buffer)));
        if (got < 0) return;
        if (got == 0) {
            pollfd ready{socket, POLLIN, 0};
            const qint64 left = lastWordsWait - waited.elapsed();
            if (left <= 0 || poll(&ready, 1, int(left)) <= 0) return;
            continue;
        }
        read += got;
        pending += QByteArrayView(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const uint64_t before = replyCount;
            takeReplyLine(QByteArrayView(pending).first(end + 1));
            pending.remove(0, end + 1);
            if (replyCount != before) return;
        }
    }
}

size_t _kqFtpSession::readCallback(char* data, size_t size, size_t count, void* pointer) {
    auto* source = static_cast<_kqFtpUploadSource*>(pointer);
    const size_t read = std::fread(data, 1, size * count, source->file);
    if (read == 0 && std::ferror(source->file)) return CURL_READFUNC_ABORT;
    source->ended = read == 0;
    if (source->ended && source->tls) kqFtpUploadDataWhole(*source->tls);
    return read;
}

int _kqFtpSession::debugCallback(CURL*, int type, char* data, size_t size, void* pointer) {
    auto* session = static_cast<_kqFtpSession*>(pointer);
    if (type == CURLINFO_DATA_IN && session->reader) session->reader->readSent(QByteArrayView(data, qsizetype(size)));
    if (type == CURLINFO_HEADER_OUT) {
        const QByteArrayView command(data, qsizetype(size));
        session->control.commandSent(command);
        if (command.startsWith("PASV")) session->tlsWatch.data.passiveAgain();
    }
    if (!session->trace) return 0;
    switch (type) {
    case CURLINFO_TEXT: session->logBytes({}, data, size); break;
    case CURLINFO_HEADER_IN: session->logBytes(QLatin1StringView("IN: "), data, size); break;
    case CURLINFO_HEADER_OUT: session->logBytes(QLatin1StringView("OUT: "), data, size); break;
    default: break;
    }
    return 0;
}

int _kqFtpSession::socketOpened(void* pointer, int socket, int) {
    static_cast<_kqFtpSession*>(pointer)->tlsWatch.lastSocket = socket;
    return CURL_SOCKOPT_OK;
}

void _kqFtpSession::logBytes(QLatin1StringView prefix, const char* data, size_t size) {
    // The password of PASS and the value of authorization headers never reach the text;
    // what else a server sent (it may echo a password) is masked by the mirror's log
    // and wiped here.
    QString line = shownTrace(prefix, QByteArrayView(data, qsizetype(size)));
    log(kqLogFtpDetail, kqlfNoLineBreak, line);
    wipe(line);
}

bool _kqFtpSession::isNetworkUnreachable(CURL* handle, int curlResult) {
    if (curlResult != CURLE_COULDNT_CONNECT || !handle) return false;
    long osError = 0;
    curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError);
    return osError == ENETUNREACH;
}

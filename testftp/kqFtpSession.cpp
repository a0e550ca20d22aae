#include "kqFtpSession.h"

#include "kqFtpListing.h"
#include "kqFtpNames.h"
#include "kqFtpText.h"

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

// How long one wait for the connection's sockets lasts at most: an end request is seen
// between two waits.
constexpr long pollInterval = 250;  // ms
// How long a dropped control connection is read for the reply that says why a store
// failed, and how much of it is kept.
constexpr qint64 lastWordsWait = 500;  // ms
constexpr qsizetype maxReplyBytes = 4096;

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
CURLcode transfer(CURLM* multi, CURL* handle, const std::function<bool()>& ending) {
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
    curl_multi_remove_handle(multi, handle);
    return result;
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

// Everything an operation sets on the easy handle.
struct _kqFtpSession::Transfer {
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

_kqFtpSession::_kqFtpSession(LogFunction logFunction, EndRequest endRequest)
    : log(std::move(logFunction)), endRequested(std::move(endRequest)) {}

_kqFtpSession::~_kqFtpSession() { close(); }

bool _kqFtpSession::open(const _kqFtpSettings& settings) {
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
    endSeen.invalidate();
    timeouts = allTimeouts = 0;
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
    // A server written without a port is reached on the configured one.
    if (serverPort(settings.fServer) < 0) curl_easy_setopt(easy, CURLOPT_PORT, long(settings.fServerPort));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(easy, CURLOPT_FTP_RESPONSE_TIMEOUT, 7L);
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
    if (easy) curl_easy_setopt(easy, CURLOPT_VERBOSE, trace ? 1L : 0L);
    if (easy && multi && endRequested && endRequested()) dropConnection();
    // The multi handle holds the open connection and closes it (QUIT).
    if (multi) curl_multi_cleanup(multi);
    if (easy) curl_easy_cleanup(easy);
    multi = nullptr;
    easy = nullptr;
    wipe(server);  // it may carry a login
    wipe(url);
}

void _kqFtpSession::dropConnection() {
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_PREQUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return;
    // Only a connection that is still open is taken up (and dropped): no new one starts.
    curl_socket_t open = CURL_SOCKET_BAD;
    curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &open);
    int running = 0;
    if (open != CURL_SOCKET_BAD) curl_multi_perform(multi, &running);
    curl_multi_remove_handle(multi, easy);
}

std::optional<QByteArray> _kqFtpSession::reportedLoginFolder() const {
    const char* folder = nullptr;
    if (!easy || curl_easy_getinfo(easy, CURLINFO_FTP_ENTRY_PATH, &folder) != CURLE_OK || !folder) return std::nullopt;
    return QByteArray(folder);
}

long _kqFtpSession::replyCode() const {
    if (stopped == Stop::refused) return refusedReply;
    long code = 0;
    if (easy) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

int _kqFtpSession::perform(const Transfer& transfer) {
    stopped = Stop::no;
    replyCount = 0;
    transferReply = 0;
    afterPreliminary = false;
    replyLines.clear();
    lastReply = {};
    refusal.clear();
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
    curl_easy_setopt(easy, CURLOPT_READDATA, transfer.input);
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, transfer.timeLimit);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, trace ? 1L : 0L);
    reader = transfer.reader;
    stoppable = transfer.stoppable;
    received = 0;
    errorBuffer[0] = 0;
    begun = !stopsNow();
    result = begun ? ::transfer(multi, easy, [this] { return stopsNow(); }) : CURLE_ABORTED_BY_CALLBACK;
    if (result == CURLE_ABORTED_BY_CALLBACK && stopsNow()) stopped = Stop::endRequested;
    timeouts = result == CURLE_OPERATION_TIMEDOUT ? timeouts + 1 : 0;
    allTimeouts += timeouts > 0;
    // Nothing of this operation's stays set for the next: its lists and its reader go.
    curl_easy_setopt(easy, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_PREQUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    reader = nullptr;
    return result;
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
    if (result == CURLE_OK && listingReader) listingReader->finish();
    return result;
}

int _kqFtpSession::upload(const QString& path, FILE* file, const QString& renameTo, int* renamed) {
    std::vector<Command> rename;
    if (!renameTo.isEmpty()) rename = {{"RNFR", path}, {"RNTO", renameTo}};
    const QByteArray verb("STOR");
    int stored = store(path, file, rename);
    if (!inFolders && !wholePathsSettled.contains(verb)) {
        if (stored == CURLE_OK) {
            wholePathsSettled.insert(verb);
        } else if (refusedTheName()) {
            // Refused before the server took a whole path: the same in its folder tells
            // whether the path was the reason.
            const QString refusal = errorText();
            std::rewind(file);
            inFolders = true;
            stored = store(path, file, rename);
            inFolders = false;
            if (stored == CURLE_OK)
                sendInFoldersFromNow(QStringLiteral("STOR ") + path, refusal);
            else if (refusedTheName())
                wholePathsSettled.insert(verb);
        }
    }
    if (stored == CURLE_OK && !rename.empty()) {
        const int outcome = checkWholePaths(rename, true);
        if (renamed) *renamed = outcome;
    }
    return stored;
}

int _kqFtpSession::store(const QString& path, FILE* file, const std::vector<Command>& then) {
    Transfer store;
    store.path = path;
    store.changesFolder = inFolders;
    store.upload = true;
    store.input = file;
    store.afterTransfer = commandLines(then, folderOf(path));
    if (!then.empty() && !store.afterTransfer) return result = CURLE_OUT_OF_MEMORY;
    readsLastWords = true;
    perform(store);
    readsLastWords = false;
    curl_slist_free_all(store.afterTransfer);
    const bool stored = transferReply >= 200 && transferReply < 300;
    if (then.empty() || !stored) return result;
    // libcurl sends the commands only after a store the server confirmed, the last of
    // the operation; one not answered (a time-out, an end request) fails it.
    if (result == CURLE_OK) commandsAnswered(int(then.size()));
    return CURLE_OK;
}

bool _kqFtpSession::refusedTheName() const {
    const long reply = replyCode();
    return result == CURLE_UPLOAD_FAILED && reply >= 500 && reply != replyStorageExceeded;
}

int _kqFtpSession::command(const char* verb, const QString& path, bool evenWhenEnding) {
    return commands({{verb, path}}, evenWhenEnding);
}

int _kqFtpSession::rename(const QString& from, const QString& to, bool evenWhenEnding) {
    return commands({{"RNFR", from}, {"RNTO", to}}, evenWhenEnding);
}

_kqFtpSession::Reply _kqFtpSession::ask(const char* verb, const QString& path, bool binary) {
    if (binary)
        commands({{"TYPE I", {}}, {verb, path}}, false);
    else
        commands({{verb, path}}, false);
    return lastReply;
}

std::optional<bool> _kqFtpSession::fileExists(const QString& path, bool evenWhenEnding) {
    const int asked = commands({{"TYPE I", {}}, {"SIZE", path}}, evenWhenEnding);
    if (asked == CURLE_OK) return true;
    if (asked == CURLE_QUOTE_ERROR && replyCode() == 550) return false;
    return std::nullopt;
}

int _kqFtpSession::commands(const std::vector<Command>& list, bool evenWhenEnding) {
    sendCommands(list, !evenWhenEnding);
    return checkWholePaths(list, !evenWhenEnding);
}

int _kqFtpSession::checkWholePaths(const std::vector<Command>& list, bool stoppable) {
    if (inFolders || (result != CURLE_OK && stopped != Stop::refused)) return result;
    // The first command that names a path tells whether the server takes whole paths
    // with its verb.
    const int count = int(list.size());
    const int first =
        int(std::find_if(list.begin(), list.end(), [](const Command& c) { return !c.path.isEmpty(); }) - list.begin());
    if (first == count) return result;
    const QByteArray verb(list[first].verb);
    const int code = reply(count - 1 - first);
    if (wholePathsSettled.contains(verb) || code < 400) {
        wholePathsSettled.insert(verb);
        return result;
    }
    if (code < 500) return result;  // refused for now
    // Refused before the server took a whole path with this verb: the same in its folder
    // tells whether the path was the reason.
    const QString refusal = errorText();
    inFolders = true;
    sendCommands(list, stoppable);
    inFolders = false;
    const int there = result == CURLE_OK || stopped == Stop::refused ? reply(count - 1 - first) : 0;
    if (there > 0 && there < 400)
        sendInFoldersFromNow(QString::fromLatin1(list[first].verb) + u' ' + list[first].path, refusal);
    else if (there >= 400)
        wholePathsSettled.insert(verb);
    return result;
}

int _kqFtpSession::sendCommands(const std::vector<Command>& list, bool stoppable) {
    // In folders: a change to the folder of the first path, then the names alone.
    QString folder = loginFolder.isEmpty() ? QStringLiteral("/") : loginFolder;
    if (inFolders)
        for (const Command& command : list)
            if (!command.path.isEmpty()) {
                folder = folderOf(command.path);
                break;
            }
    curl_slist* lines = commandLines(list, folder);
    if (!lines) return result = CURLE_OUT_OF_MEMORY;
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
    if (result != CURLE_OK) return result;
    // The commands are the last of the operation.
    return commandsAnswered(int(list.size()));
}

curl_slist* _kqFtpSession::commandLines(const std::vector<Command>& list, const QString& folder) const {
    // "*": libcurl goes on after a refused command and keeps the connection (without it,
    // a refusal fails the operation and libcurl drops the connection). The replies tell
    // which was refused.
    curl_slist* lines = nullptr;
    for (const Command& command : list) {
        QString argument = command.path;
        if (inFolders && argument.startsWith(folder) && !QStringView(argument).sliced(folder.size()).contains(u'/'))
            argument = argument.sliced(folder.size());
        QByteArray line = QByteArray("*") + command.verb;
        if (!command.path.isEmpty()) line += ' ' + argument.toUtf8();
        curl_slist* longer = curl_slist_append(lines, line.constData());
        if (!longer) {
            curl_slist_free_all(lines);
            return nullptr;
        }
        lines = longer;
    }
    return lines;
}

int _kqFtpSession::commandsAnswered(int count) {
    // Their replies are the last of the operation.
    if (replyCount < uint64_t(count)) return result = CURLE_WEIRD_SERVER_REPLY;
    for (int i = 0; i < count; ++i)
        if (const int code = reply(count - 1 - i); code >= 400) {
            refusedReply = code;
            stopped = Stop::refused;
            return result = CURLE_QUOTE_ERROR;
        }
    return result = CURLE_OK;
}

void _kqFtpSession::sendInFoldersFromNow(const QString& line, const QString& refusal) {
    inFolders = true;
    log(kqLogWarning, kqlfNone,
        QStringLiteral("The FTP server refuses whole paths; %1; %2: the rest of the run changes to each folder "
                       "and names the files alone!")
            .arg(line, refusal));
}

QString _kqFtpSession::errorText() const {
    if (stopped == Stop::tooLong) return QStringLiteral("the listing passed %1 bytes").arg(maxListingBytes);
    if (stopped == Stop::listFull)
        return QStringLiteral("the listing holds more entries than the list takes (%1)").arg(_kqFtpEntryList::maxEntries);
    if (stopped == Stop::endRequested) return QStringLiteral("stopped: the run was told to end");
    if (stopped == Stop::outsideLogin) return QStringLiteral("the path lies outside the login folder");
    if (stopped == Stop::refused) return QStringLiteral("QUOT command failed with %1").arg(refusedReply, 3, 10, QChar(u'0'));
    return QString::fromLatin1(errorBuffer, qstrnlen(errorBuffer, sizeof(errorBuffer) - 6));
}

QString _kqFtpSession::failureText() const {
    const QString error = errorText();
    if (refusal.isEmpty()) return error;
    return error + QStringLiteral("; the server says ") + listedName(refusal);
}

bool _kqFtpSession::stopsNow() {
    if (!endRequested || !endRequested()) return false;
    if (!endSeen.isValid()) endSeen.start();
    return stoppable || endSeen.hasExpired(graceAfterEnd);
}

int _kqFtpSession::progressCallback(void* session, int64_t, int64_t, int64_t, int64_t) {
    return static_cast<_kqFtpSession*>(session)->stopsNow() ? 1 : 0;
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
    const size_t bytes = size * count;
    static_cast<_kqFtpSession*>(pointer)->takeReplyLine(QByteArrayView(data, qsizetype(bytes)));
    return bytes;
}

void _kqFtpSession::takeReplyLine(QByteArrayView line) {
    if (replyLines.size() + line.size() <= maxReplyBytes) replyLines += line;
    const auto digit = [&](qsizetype i) { return line[i] >= '0' && line[i] <= '9'; };
    // The last line of a reply, as libcurl tells it: three digits and a blank.
    if (line.size() <= 3 || !digit(0) || !digit(1) || !digit(2) || line[3] != ' ') return;
    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    replies[replyCount % replies.size()] = code;
    ++replyCount;
    // A preliminary reply (150) opens a data transfer; the next reply ends it.
    if (afterPreliminary) transferReply = code;
    afterPreliminary = code < 200;
    lastReply = {code, std::exchange(replyLines, {})};
    if (code >= 400) refusal = line.first(std::min(line.size(), maxReplyBytes)).trimmed().toByteArray();
}

int _kqFtpSession::closeSocketCallback(void* pointer, int socket) {
    auto* session = static_cast<_kqFtpSession*>(pointer);
    if (session->readsLastWords && session->isControlSocket(socket)) session->readLastWords(socket);
    return ::close(socket);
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

void _kqFtpSession::readLastWords(int socket) {
    // What the server sent, line by line, until a last line (waiting a little for it), the
    // end of the connection, the bound, or an end request.
    QElapsedTimer waited;
    waited.start();
    QByteArray pending;
    qsizetype read = 0;
    char buffer[512];
    while (read < maxReplyBytes && !stopsNow()) {
        pollfd ready{socket, POLLIN, 0};
        const qint64 left = lastWordsWait - waited.elapsed();
        if (left <= 0 || poll(&ready, 1, int(left)) <= 0) return;
        const ssize_t got = recv(socket, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got <= 0) return;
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

int _kqFtpSession::reply(int back) const {
    if (back < 0 || uint64_t(back) >= replyCount || size_t(back) >= replies.size()) return 0;
    return replies[(replyCount - 1 - uint64_t(back)) % replies.size()];
}

size_t _kqFtpSession::readCallback(char* data, size_t size, size_t count, void* file) {
    auto* input = static_cast<FILE*>(file);
    const size_t read = std::fread(data, 1, size * count, input);
    if (read == 0 && std::ferror(input)) return CURL_READFUNC_ABORT;
    return read;
}

int _kqFtpSession::debugCallback(CURL*, int type, char* data, size_t size, void* pointer) {
    auto* session = static_cast<_kqFtpSession*>(pointer);
    switch (type) {
    case CURLINFO_TEXT: session->logBytes({}, data, size); break;
    case CURLINFO_HEADER_IN: session->logBytes(QLatin1StringView("IN: "), data, size); break;
    case CURLINFO_HEADER_OUT: session->logBytes(QLatin1StringView("OUT: "), data, size); break;
    default: break;
    }
    return 0;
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

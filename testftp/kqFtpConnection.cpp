// Step 2 (connection and clock offset) and the transfers on the open connection.

#include "kqFtpListing.h"
#include "kqFtpSync.h"
#include "kqFtpText.h"
#include "kqFileHelpers.h"
#include "kqOSError.h"
#include "kqRegularFile.h"
#include "kqStringQt.h"

#include <QFile>
#include <QUrl>
#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// "\r\n" becomes "\n".
QByteArray unixLines(const char* data, size_t size) {
    QByteArray text(data, qsizetype(size));
    text.replace("\r\n", "\n");
    return text;
}

QString traceText(const char* data, size_t size) {
    QByteArray text = unixLines(data, size);
    if (text.endsWith('\n')) text.chop(1);
    return QString::fromLatin1(text);
}

// One transfer of the easy handle on the multi handle: curl_easy_perform's loop, with
// a second curl_multi_perform after each. When the server's reply to PASV or EPSV has
// arrived before libcurl first looks for it, libcurl (7.88) reads it in the call that
// sent the command, sets the data connection up without opening it and returns with no
// socket to wait on: the poll then sleeps its whole second before the next call opens
// the connection. The second call opens it at once.
CURLcode transfer(CURLM* multi, CURL* handle) {
    CURLMcode state = curl_multi_add_handle(multi, handle);
    int running = 1;
    while (state == CURLM_OK) {
        state = curl_multi_perform(multi, &running);
        if (state == CURLM_OK && running) state = curl_multi_perform(multi, &running);
        if (state != CURLM_OK || !running) break;
        state = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // A failure of the multi interface itself, unless the transfer's own result follows.
    CURLcode result = state == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle) result = message->data.result;
    curl_multi_remove_handle(multi, handle);
    return result;
}

}  // namespace

size_t _kqFTPSync::writeCallback(char* data, size_t size, size_t count, void* mirrorPointer) {
    auto* mirror = static_cast<_kqFTPSync*>(mirrorPointer);
    const size_t bytes = size * count;
    const QByteArray block = unixLines(data, bytes);
    mirror->received += block;
    if (mirror->logReceived) {
        QByteArray shown = block;
        if (shown.endsWith('\n')) shown.chop(1);
        mirror->logLine(24, 4, QStringLiteral("size:%1x%2 \n %3").arg(size).arg(count).arg(QString::fromLatin1(shown)));
    }
    return bytes;
}

size_t _kqFTPSync::readCallback(char* data, size_t size, size_t count, void* file) {
    auto* input = static_cast<FILE*>(file);
    const size_t read = std::fread(data, 1, size * count, input);
    if (read == 0 && std::ferror(input)) return CURL_READFUNC_ABORT;
    return read;
}

int _kqFTPSync::debugCallback(CURL*, int type, char* data, size_t size, void* mirrorPointer) {
    auto* mirror = static_cast<_kqFTPSync*>(mirrorPointer);
    const QString text = traceText(data, size);
    switch (type) {
    case CURLINFO_TEXT: mirror->logLine(24, 4, text); break;
    case CURLINFO_HEADER_IN: mirror->logLine(24, 4, QStringLiteral("IN: ") + text); break;
    case CURLINFO_HEADER_OUT:
        // logLine masks the password of PASS and the value of authorization headers.
        mirror->logLine(24, 4, QStringLiteral("OUT: ") + text);
        break;
    default: break;
    }
    return 0;
}

bool _kqFTPSync::isNetworkUnreachable(CURL* handle, int curlResult) {
    if (curlResult != CURLE_COULDNT_CONNECT || !handle) return false;
    long osError = 0;
    curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError);
    return osError == ENETUNREACH;
}

bool _kqFTPSync::abortIfNetworkUnreachable() {
    if (!isNetworkUnreachable(curlHandle, lastResult)) return false;
    requestAbort();
    return true;
}

QString _kqFTPSync::errorText() const {
    return QString::fromLatin1(errorBuffer, qstrnlen(errorBuffer, sizeof(errorBuffer) - 6));
}

QString _kqFTPSync::serverForLog() const {
    return maskSecrets(current.fServer);
}

void _kqFTPSync::closeLocalFile() {
    if (!localFile) return;
    std::fclose(localFile);
    localFile = nullptr;
}

void _kqFTPSync::setUrl(const QString& serverPath) {
    currentUrl = current.fServer.toUtf8() + ftpUrlPath(serverPath);
    curl_easy_setopt(curlHandle, CURLOPT_URL, currentUrl.constData());
}

int _kqFTPSync::perform() {
    received.clear();
    errorBuffer[0] = 0;
    lastResult = transfer(curlMulti, curlHandle);
    return lastResult;
}

int _kqFTPSync::sendCommand(const QString& command) {
    // The command alone, on the server root and without a transfer: a folder or file
    // URL would make libcurl list or download it after the command.
    const QByteArray line = command.toUtf8();
    curl_slist* commands = curl_slist_append(nullptr, line.constData());
    setUrl(QStringLiteral("/"));
    curl_easy_setopt(curlHandle, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curlHandle, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    curl_easy_setopt(curlHandle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curlHandle, CURLOPT_QUOTE, commands);
    // libcurl fails a quote command whose reply code is 400 or above.
    const int result = perform();
    curl_easy_setopt(curlHandle, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(curlHandle, CURLOPT_NOBODY, 0L);
    curl_slist_free_all(commands);
    return result;
}

bool _kqFTPSync::connectFtp() {
    if (abortRequested) return false;
    closeConnection(true);
    logLine(23, 0, QStringLiteral("Connecting to FTP %1:%2 ...").arg(serverForLog()).arg(current.fServerPort));
    curlHandle = curl_easy_init();
    curlMulti = curl_multi_init();
    if (!curlHandle || !curlMulti) {
        logLine(1, 4, QStringLiteral("Unable to initialise FTP!"));
        return false;
    }
    std::memset(errorBuffer, 0, sizeof(errorBuffer));
    curl_easy_setopt(curlHandle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curlHandle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curlHandle, CURLOPT_WRITEFUNCTION, &_kqFTPSync::writeCallback);
    curl_easy_setopt(curlHandle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curlHandle, CURLOPT_READFUNCTION, &_kqFTPSync::readCallback);
    setUrl(current.fPath);
    // A server written without a port is reached on the configured one.
    if (QUrl(current.fServer).port() < 0) curl_easy_setopt(curlHandle, CURLOPT_PORT, long(current.fServerPort));
    curl_easy_setopt(curlHandle, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curlHandle, CURLOPT_FTP_RESPONSE_TIMEOUT, 7L);
    // A transfer may take as long as it needs while it moves: it fails after 10 seconds
    // without progress.
    curl_easy_setopt(curlHandle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curlHandle, CURLOPT_LOW_SPEED_TIME, 10L);
    // Passive mode by PASV. libcurl takes the data connection's address from the
    // control connection (not from the reply), and still uses EPSV for servers reached
    // over IPv6.
    curl_easy_setopt(curlHandle, CURLOPT_FTP_USE_EPSV, 0L);
    curl_easy_setopt(curlHandle, CURLOPT_DEBUGFUNCTION, &_kqFTPSync::debugCallback);
    curl_easy_setopt(curlHandle, CURLOPT_DEBUGDATA, this);
    if (verbose) curl_easy_setopt(curlHandle, CURLOPT_VERBOSE, 1L);
    logReceived = true;

    const QByteArray user = current.fUser.toLatin1(), password = current.fPass.toLatin1();
    if (!user.isEmpty()) curl_easy_setopt(curlHandle, CURLOPT_USERNAME, user.constData());
    if (!password.isEmpty()) curl_easy_setopt(curlHandle, CURLOPT_PASSWORD, password.constData());
    const QByteArray proxy = current.fProxyServer.toLatin1(), proxyUser = current.fProxyUser.toLatin1(),
                     proxyPassword = current.fProxyPass.toLatin1();
    if (current.fProxyType != 0 && !proxy.isEmpty()) {
        curl_easy_setopt(curlHandle, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(curlHandle, CURLOPT_PROXYPORT, long(current.fProxyPort));
        if (current.fProxyHttp) curl_easy_setopt(curlHandle, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (current.fProxyType != 1) {
            if (!proxyUser.isEmpty()) curl_easy_setopt(curlHandle, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            if (!proxyPassword.isEmpty()) curl_easy_setopt(curlHandle, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
            const long methods[] = {CURLAUTH_BASIC, CURLAUTH_DIGEST, CURLAUTH_NTLM};
            if (current.fProxyType >= 2 && current.fProxyType <= 4)
                curl_easy_setopt(curlHandle, CURLOPT_PROXYAUTH, methods[current.fProxyType - 2]);
        }
    }

    // Login, "SYST" and the listing of the target folder.
    curl_slist* greeting = curl_slist_append(nullptr, "SYST");
    curl_easy_setopt(curlHandle, CURLOPT_QUOTE, greeting);
    const int result = perform();
    curl_easy_setopt(curlHandle, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(greeting);
    if (result != CURLE_OK) {
        logLine(1, 4,
                QStringLiteral("Unable to connect to FTP or ftp directory not right %1:%2;   %3!")
                    .arg(serverForLog())
                    .arg(current.fServerPort)
                    .arg(errorText()));
        return false;
    }
    return measureClockOffset();
}

// Uploads the probe file and reads its time back from the listing: the difference of
// the two clocks, plus 90 seconds, is taken off every remote time.
bool _kqFTPSync::measureClockOffset() {
    const QString probePath = current.localFolder + QLatin1StringView(kqFtpProbeName);
    {
        QFile probe;
        if (!kqOpenRegularFileForWrite(QFile::encodeName(probePath), probe)) {
            logLine(1, 4,
                    QStringLiteral("Unable to create ftpTimer file '%1': %2!")
                        .arg(probePath, QString::fromLatin1(kqLastOSError8().c_str())));
            return false;
        }
        _kqTime written(true);
        probe.write(written.asString().left(25).toLatin1() + '\n');
    }
    _kqTime localTime;
    kqFileExists(probePath, &localTime, nullptr);

    logLine(23, 0, QStringLiteral("Uploading  ftptimer ..."));
    closeLocalFile();
    localFile = kqOpenRegularFileStream(QFile::encodeName(probePath));
    if (!localFile) {
        logLine(2, 0, QStringLiteral("Unable to read local ftpTimer file!"));
        return false;
    }
    curl_easy_setopt(curlHandle, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curlHandle, CURLOPT_UPLOAD, 1L);
    setUrl(current.fPath + QLatin1StringView(kqFtpProbeName));
    curl_easy_setopt(curlHandle, CURLOPT_READDATA, localFile);
    int result = perform();
    closeLocalFile();
    if (result != CURLE_OK) {
        logLine(1, 4, QStringLiteral("Unable to upload ftpTimer file to ftp; %1! Error #%2").arg(errorText()).arg(result));
        return false;
    }

    logLine(23, 0, QStringLiteral("Changedir..."));
    curl_easy_setopt(curlHandle, CURLOPT_UPLOAD, 0L);
    setUrl(current.fPath);
    logLine(23, 0, QStringLiteral("Downloading ftptimer ..."));
    curl_easy_setopt(curlHandle, CURLOPT_CUSTOMREQUEST, "LIST");
    result = perform();
    if (result != CURLE_OK) {
        logLine(1, 4, QStringLiteral("Unable to check ftpTimer file on ftp; %1! Error #%2").arg(errorText()).arg(result));
        return false;
    }

    ftpList.clear();
    parseFtpListing(received, {currentYear, startTime}, ftpList);
    int64_t serverTime = 0;
    for (int i = 0; i < ftpList.count(); ++i)
        if (std::strcmp(ftpList[i].name.c_str(), kqFtpProbeName) == 0) serverTime = ftpList[i].time;
    ftpList.clear();
    if (serverTime == 0) {
        logLine(1, 4, QStringLiteral("Unable to get ftpTimer time from ftp!"));
        return false;
    }

    clockOffsetSeconds = serverTime - localTime.seconds;
    _kqTime server;
    server.seconds = serverTime;
    logLine(23, 0,
            QStringLiteral("Connected; Time Diff %1 h:m,s ; Local Time %2 ; FTP Server Time %3")
                .arg(clockOffsetText(clockOffsetSeconds), localTime.asString(), server.asString()));
    clockOffsetSeconds += 90;
    return true;
}

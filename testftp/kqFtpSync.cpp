#include "kqFtpSync.h"

#include "kqFtpText.h"

#include <curl/curl.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

int64_t now() { return int64_t(std::time(nullptr)); }

}  // namespace

_kqFTPSync::_kqFTPSync() : QObject(nullptr) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

_kqFTPSync::~_kqFTPSync() {
    abortAndClose();
    closeLocalFile();
    freeCurlHandles();
    curl_global_cleanup();
}

void _kqFTPSync::logLine(int level, int flags, const QString& text) {
    emit signalLog(level, flags, maskSecrets(text));
}

int _kqFTPSync::currentStep() const {
    const int current = step;
    if (running || abortRequested || current == 8) return current;
    return current - 1;
}

void _kqFTPSync::requestAbort() {
    logLine(23, 0, QStringLiteral("- Received abort command"));
    abortRequested = true;
}

void _kqFTPSync::abortAndClose() {
    // The upload file stays open here: the mirror's own thread closes it when the
    // transfer in progress returns.
    requestAbort();
}

void _kqFTPSync::abortAndWait() {
    requestAbort();
    while (running) std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

void _kqFTPSync::runSyncSteps() {
    if (running) return;
    // A run paused by a single-step request goes on where it stopped; any other
    // request starts a new run. A single-step request runs one step.
    if (!paused) step = 0;
    paused = false;
    abortRequested = false;
    stepRan = false;

    for (;;) {
        if (singleStep && stepRan) {
            paused = step <= 8;
            running = false;
            logLine(23, 0, QStringLiteral("- Single Execution done"));
            emit executionDone();
            return;
        }
        if (abortRequested) {
            endExecution();
            logLine(23, 0, QStringLiteral("- Aborted"));
            return;
        }
        stepRan = true;
        const int current = step;
        emit executionStepStarting(current);
        if (current >= 8) {
            step = 9;
            running = false;
            emit executionDone();
            return;
        }
        if (!runStep(current)) {
            endExecution();
            return;
        }
        step = current + 1;
    }
}

bool _kqFTPSync::runStep(int number) {
    switch (number) {
    case 0: return ftpStart();
    case 1: return searchLocalFiles();
    case 2: return connectFtp();
    case 3: return searchFtpFiles();
    case 4: return compareFiles();
    case 5: return deleteOldFiles();
    case 6: return copyNewFiles();
    default: return closeConnection(false);
    }
}

bool _kqFTPSync::ftpStart() {
    running = true;
    abortRequested = false;
    closeConnection(true);
    logLine(23, 0, QStringLiteral("   ftp start"));
    startTime = now();
    localList.clear();
    ftpList.clear();
    failures = 0;

    current = settings;
    QString& local = current.localFolder;
    local.replace(u'\\', u'/');
    if (!local.endsWith(u'/')) local += u'/';
    logReceived = true;

    QString& server = current.fServer;
    if (server.isEmpty()) {
        logLine(2, 0, QStringLiteral("No FTP Server set with kqConfig!"));
        return false;
    }
    if (!server.contains(QLatin1StringView("://"))) server.prepend(QLatin1StringView("ftp://"));
    if (server.endsWith(u'/')) server.chop(1);

    QString& path = current.fPath;
    if (path.isEmpty()) {
        path = QStringLiteral("/");
    } else {
        if (!path.startsWith(u'/')) path.prepend(u'/');
        if (!path.endsWith(u'/')) path += u'/';
        path.replace(QLatin1StringView("//"), QLatin1StringView("/"));
    }

    std::tm local_tm{};
    const std::time_t started = std::time_t(startTime);
    localtime_r(&started, &local_tm);
    currentYear = local_tm.tm_year;
    return true;
}

void _kqFTPSync::endExecution() {
    closeConnection(false);
    running = false;
    emit executionDone();
}

bool _kqFTPSync::closeConnection(bool quiet) {
    if (curlHandle) {
        logReceived = true;
        curl_easy_setopt(curlHandle, CURLOPT_VERBOSE, 1L);
        logLine(23, 0, QStringLiteral("Disconnecting from FTP..."));
        freeCurlHandles();
    }
    if (!quiet) logSummary();
    return true;
}

void _kqFTPSync::freeCurlHandles() {
    // The multi handle holds the open connection and closes it (QUIT).
    if (curlMulti) curl_multi_cleanup(curlMulti);
    if (curlHandle) curl_easy_cleanup(curlHandle);
    curlMulti = nullptr;
    curlHandle = nullptr;
}

QString _kqFTPSync::elapsedText() const {
    const int64_t took = now() - startTime;
    return durationText(took == 0 ? 1 : took);
}

void _kqFTPSync::logSummary() {
    logLine(3, 0,
            QStringLiteral("   ftp took %1m.s.  %2 files deleted (%3 kB ); %4 files copied (%5 kB ); %6 failed")
                .arg(elapsedText())
                .arg(ftpList.count())
                .arg(ftpList.totalSize() / 1024)
                .arg(localList.count())
                .arg(localList.totalSize() / 1024)
                .arg(failures.load()));
}

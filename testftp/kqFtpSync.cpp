#include "kqFtpSync.h"

#include "kqFtpNames.h"
#include "kqFtpText.h"
#include "kqText.h"

#include <QMetaMethod>
#include <curl/curl.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

int64_t now() { return int64_t(std::time(nullptr)); }

}  // namespace

_kqFTPSync::_kqFTPSync()
    : QObject(nullptr), session([this](int level, int flags, const QString& text) { logLine(level, flags, text); }) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

_kqFTPSync::~_kqFTPSync() {
    abortAndClose();
    closeLocalFile();
    session.close();
    wipeSecrets();
    curl_global_cleanup();
}

void _kqFTPSync::logLine(int level, int flags, const QString& text) {
    QStringList values;
    {
        const QMutexLocker lock(&secretsLock);
        values = secrets;
    }
    emit signalLog(level, flags, maskSecrets(text, values));
}

void _kqFTPSync::takeSettings(_kqFtpSettings settings) {
    wipeSecrets();
    current = std::move(settings);
    const QMutexLocker lock(&secretsLock);
    secrets = {current.fPass, current.fProxyPass, urlPassword(current.fServer), urlPassword(current.fProxyServer)};
}

void _kqFTPSync::wipeSecrets() {
    QStringList values;
    {
        const QMutexLocker lock(&secretsLock);
        values.swap(secrets);
    }
    for (QString& value : values) wipe(value);
    // The list shared them with these: wiped only now that they hold the last copy.
    current.fPass.wipe();
    current.fProxyPass.wipe();
    current.fServer.wipe();
    current.fProxyServer.wipe();
}

int _kqFTPSync::failedCount() const {
    int notTried = 0;
    if (!dontDelete) notTried += ftpList.count() - deletionsTried;
    if (!dontCopy) notTried += localList.count() - copiesTried;
    return failures + notTried;
}

int _kqFTPSync::currentStep() const {
    const int current = step;
    if (running || abortRequested || current == 8) return current;
    return current - 1;
}

void _kqFTPSync::requestAbort() {
    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("- Received abort command"));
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

void _kqFTPSync::runSyncSteps(_kqFtpSettings settings) {
    if (running) return;
    // A run paused by a single-step request goes on where it stopped (unless the request
    // set its step back to 0); any other request starts a new run. A single-step request
    // runs one step. A run that starts takes the settings.
    if (!paused) step = 0;
    paused = false;
    if (step == 0) takeSettings(std::move(settings));
    abortRequested = false;
    stepRan = false;

    for (;;) {
        if (singleStep && stepRan) {
            paused = step <= 8;
            running = false;
            logLine(kqLogFtpStep, kqlfNone, QStringLiteral("- Single Execution done"));
            if (!paused) {
                wipeSecrets();
                emit executionResult({-1, false, failedCount()});
            }
            emit executionDone();
            return;
        }
        if (abortRequested) {
            endExecution(step);
            logLine(kqLogFtpStep, kqlfNone, QStringLiteral("- Aborted"));
            return;
        }
        stepRan = true;
        const int current = step;
        if (current == 5 && isSignalConnected(QMetaMethod::fromSignal(&_kqFTPSync::executionListsReady)))
            emit executionListsReady(_kqFtpEntries(localList.entries(), localList.entries() + localList.count()),
                                     _kqFtpEntries(ftpList.entries(), ftpList.entries() + ftpList.count()));
        emit executionStepStarting(current);
        if (current >= 8) {
            step = 9;
            running = false;
            wipeSecrets();
            emit executionResult({-1, false, failedCount()});
            emit executionDone();
            return;
        }
        if (!runStep(current)) {
            endExecution(current);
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
    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("   ftp start"));
    startTime = now();
    localList.clear();
    ftpList.clear();
    unreadLocalFolders.clear();
    failures = 0;
    deletionsTried = 0;
    copiesTried = 0;

    QString& local = current.localFolder;
    local.replace(u'\\', u'/');
    if (!local.endsWith(u'/')) local += u'/';
    session.logReceived = true;

    // Changed in a copy and given back whole: the URL may carry a login (_kqSecretText).
    QString server = current.fServer;
    if (server.isEmpty()) {
        logLine(kqLogWarning, kqlfNone, QStringLiteral("No FTP Server set with kqConfig!"));
        return false;
    }
    if (!server.contains(QLatin1StringView("://"))) server.prepend(QLatin1StringView("ftp://"));
    if (server.endsWith(u'/')) server.chop(1);
    current.fServer = std::move(server);

    // No host name holds a control character, and a NUL would end it early in libcurl.
    const auto refuseHost = [this](const char* kind, const QString& name) {
        logLine(kqLogWarning, kqlfNone,
                QStringLiteral("Unable to resolve FTP %1 name '%2'!").arg(QLatin1String(kind), kqShownControls(name)));
        return false;
    };
    if (kqHasControlCharacter(current.fServer.text())) return refuseHost("server", current.fServer);
    if (current.fProxyType != 0 && kqHasControlCharacter(current.fProxyServer.text()))
        return refuseHost("proxy", current.fProxyServer);

    // The mirror deletes everything below fPath that the job data folder lacks: a
    // folder that is no plain path could be the account's parent, or another's.
    if (const char* reason = targetFolderRefusal(current.fPath)) {
        refuse(QStringLiteral("fPath refused"), shownName(current.fPath), QLatin1StringView(reason));
        return false;
    }
    current.fPath = targetFolder(current.fPath);

    std::tm local_tm{};
    const std::time_t started = std::time_t(startTime);
    localtime_r(&started, &local_tm);
    currentYear = local_tm.tm_year;
    return true;
}

void _kqFTPSync::endExecution(int atStep) {
    closeConnection(false);
    running = false;
    wipeSecrets();
    emit executionResult({atStep, abortRequested, failedCount()});
    emit executionDone();
}

bool _kqFTPSync::closeConnection(bool quiet) {
    if (session.isOpen()) {
        session.logReceived = true;
        session.trace = true;
        logLine(kqLogFtpStep, kqlfNone, QStringLiteral("Disconnecting from FTP..."));
        session.close();
    }
    if (!quiet) logSummary();
    return true;
}

QString _kqFTPSync::elapsedText() const {
    const int64_t took = now() - startTime;
    return durationText(took == 0 ? 1 : took);
}

void _kqFTPSync::logSummary() {
    logLine(kqLogInfo, kqlfNone,
            QStringLiteral("   ftp took %1m.s.  %2 files deleted (%3 kB ); %4 files copied (%5 kB ); %6 failed")
                .arg(elapsedText())
                .arg(ftpList.count())
                .arg(ftpList.totalSize() / 1024)
                .arg(localList.count())
                .arg(localList.totalSize() / 1024)
                .arg(failedCount()));
}

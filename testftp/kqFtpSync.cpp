#include "kqFtpSync.h"

#include "kqFtpCurlMemory.h"
#include "kqFtpText.h"
#include "kqText.h"

#include <QMetaMethod>
#include <curl/curl.h>

#include <chrono>
#include <ctime>
#include <thread>

_kqFTPSync::_kqFTPSync()
    : QObject(nullptr),
      context([this](int level, int flags, const QString& text) { logLine(level, flags, text); }),
      session([this](int level, int flags, const QString& text) { logLine(level, flags, text); },
              [this] { return context.abortRequested(); }) {
    kqFtpCurlGlobalInit();
}

_kqFTPSync::~_kqFTPSync() {
    abortAndClose();
    session.close();
    wipeSecrets();
    curl_global_cleanup();
}

void _kqFTPSync::logLine(int level, int flags, const QString& text) {
    QString masked;
    {
        // Masked under the lock: a copy of the list would share the passwords, and a
        // shared text is not wiped by wipeSecrets.
        const QMutexLocker lock(&secretsLock);
        masked = maskSecrets(text, secrets);
    }
    // A server's answers and listings, and the names of both sides, may hold anything: no
    // control or format character reaches a log line as it is, but the line feeds between
    // its lines.
    emit signalLog(level, flags, kqShownText(masked, true));
}

void _kqFTPSync::takeSettings(_kqFtpSettings settings) {
    wipeSecrets();
    current = std::move(settings);
    const QMutexLocker lock(&secretsLock);
    secrets = {current.fPass, current.fProxyPass, urlPassword(current.fServer), urlPassword(current.fProxyServer)};
}

void _kqFTPSync::wipeSecrets() {
    {
        const QMutexLocker lock(&secretsLock);
        for (QString& value : secrets) wipe(value);
        secrets.clear();
    }
    // The list shared them with these: wiped only now that they hold the last copy.
    current.fPass.wipe();
    current.fProxyPass.wipe();
    current.fServer.wipe();
    current.fProxyServer.wipe();
}

int _kqFTPSync::failedCount() const {
    // A step that was not reached dealt with nothing, emulated or not.
    const int notTried = ftpList.count() - deletions.tried + localList.count() - copies.tried;
    return context.failureCount() + notTried;
}

int _kqFTPSync::currentStep() const {
    const int current = step;
    // A completed run (step 9) shows its last step, also when an end is asked for later.
    if (current >= 8) return 8;
    if (running || context.abortRequested()) return current;
    return current - 1;
}

void _kqFTPSync::requestAbort() { context.requestAbort(); }

void _kqFTPSync::abortAndClose() {
    // The connection stays open here: the transfer in progress stops within a second of
    // the request, and the mirror's own thread ends the connection then.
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
    context.clearAbortRequest();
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
        if (context.abortRequested()) {
            endExecution(step);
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
    case 0: return startRun();
    case 1: {
        std::optional<std::vector<QString>> kept = scanLocalFolder(current, context, localList);
        if (kept) keptLocalPaths = std::move(*kept);
        return kept.has_value();
    }
    case 2: {
        std::optional<_kqFtpConnected> connected = connectToServer(current, verbose, listingClock, session, context, ftpList);
        if (!connected) return false;
        server = std::move(*connected);
        return true;
    }
    case 3:
        // An emulation changes nothing on the server but the clock probe.
        return scanServerFolder(server, listingClock, localList, keptLocalPaths, !(dontDelete && dontCopy), session,
                                context, ftpList, leftovers, cautions, unlistedFolders);
    case 4:
        return compareLists(current, server, keptLocalPaths, unlistedFolders, startTime, session, context, localList,
                            ftpList, foldersInOtherCase);
    case 5:
        deletions = deleteOnServer(server.serverFolder, dontDelete, ftpList, leftovers, session, context, cautions);
        return deletions.finished;
    case 6:
        copies = uploadToServer(current, server, dontCopy, localList, cautions, foldersInOtherCase, session, context);
        return copies.finished;
    default: return closeConnection();
    }
}

bool _kqFTPSync::startRun() {
    running = true;
    context.clearAbortRequest();
    disconnectFromServer(session, context);
    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("   ftp start"));
    startTime = int64_t(std::time(nullptr));
    localList.clear();
    ftpList.clear();
    keptLocalPaths.clear();
    unlistedFolders.clear();
    leftovers = {};
    cautions = {};
    server = {};
    foldersInOtherCase.clear();
    context.clearFailures();
    deletions = {};
    copies = {};
    session.logReceived = true;

    std::optional<_kqFtpSettings> settings = settingsForRun(current, context);
    if (!settings) return false;
    current = std::move(*settings);
    listingClock = listingClockAt(startTime);
    return true;
}

void _kqFTPSync::endExecution(int atStep) {
    closeConnection();
    // An abort stops the transfer in progress, so a step it ends fails by it.
    const bool aborted = context.abortRequested();
    if (aborted) logLine(kqLogFtpStep, kqlfNone, QStringLiteral("- Aborted"));
    running = false;
    wipeSecrets();
    emit executionResult({atStep, aborted, failedCount()});
    emit executionDone();
}

bool _kqFTPSync::closeConnection() {
    disconnectFromServer(session, context);
    logSummary();
    return true;
}

void _kqFTPSync::logSummary() {
    logLine(kqLogInfo, kqlfNone,
            QStringLiteral("   ftp took %1m.s.  %2 files deleted (%3 kB ); %4 files copied (%5 kB ); %6 failed")
                .arg(elapsedText(startTime))
                .arg(ftpList.count())
                .arg(ftpList.totalSize() / 1024)
                .arg(localList.count())
                .arg(localList.totalSize() / 1024)
                .arg(failedCount()));
}

#include "kqFtpSync.h"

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

void _kqFTPSync::takeSecrets() {
    wipeSecrets();
    current = settings;
    // The run's own copies; the request's go.
    for (auto field : {&_kqFtpSettings::fServer, &_kqFtpSettings::fPass, &_kqFtpSettings::fProxyServer,
                       &_kqFtpSettings::fProxyPass}) {
        const QString& given = settings.*field;
        current.*field = QString(given.unicode(), given.size());
        wipe(settings.*field);
    }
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
    wipe(current.fPass);
    wipe(current.fProxyPass);
    wipe(current.fServer);
    wipe(current.fProxyServer);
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
            if (!paused) wipeSecrets();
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
        if (current == 5 && isSignalConnected(QMetaMethod::fromSignal(&_kqFTPSync::executionListsReady)))
            emit executionListsReady(_kqFtpEntries(localList.entries(), localList.entries() + localList.count()),
                                     _kqFtpEntries(ftpList.entries(), ftpList.entries() + ftpList.count()));
        emit executionStepStarting(current);
        if (current >= 8) {
            step = 9;
            running = false;
            wipeSecrets();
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
    takeSecrets();
    logLine(23, 0, QStringLiteral("   ftp start"));
    startTime = now();
    localList.clear();
    ftpList.clear();
    failures = 0;
    deletionsTried = 0;
    copiesTried = 0;

    QString& local = current.localFolder;
    local.replace(u'\\', u'/');
    if (!local.endsWith(u'/')) local += u'/';
    session.logReceived = true;

    QString& server = current.fServer;
    if (server.isEmpty()) {
        logLine(2, 0, QStringLiteral("No FTP Server set with kqConfig!"));
        return false;
    }
    if (!server.contains(QLatin1StringView("://"))) server.prepend(QLatin1StringView("ftp://"));
    if (server.endsWith(u'/')) server.chop(1);
    // No host name holds a control character, and a NUL would end it early in libcurl.
    const auto refuse = [this](const char* kind, const QString& name) {
        logLine(2, 0, QStringLiteral("Unable to resolve FTP %1 name '%2'!").arg(QLatin1String(kind), kqShownControls(name)));
        return false;
    };
    if (kqHasControlCharacter(server)) return refuse("server", server);
    if (current.fProxyType != 0 && kqHasControlCharacter(current.fProxyServer))
        return refuse("proxy", current.fProxyServer);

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
    wipeSecrets();
    emit executionDone();
}

bool _kqFTPSync::closeConnection(bool quiet) {
    if (session.isOpen()) {
        session.logReceived = true;
        session.trace = true;
        logLine(23, 0, QStringLiteral("Disconnecting from FTP..."));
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
    logLine(3, 0,
            QStringLiteral("   ftp took %1m.s.  %2 files deleted (%3 kB ); %4 files copied (%5 kB ); %6 failed")
                .arg(elapsedText())
                .arg(ftpList.count())
                .arg(ftpList.totalSize() / 1024)
                .arg(localList.count())
                .arg(localList.totalSize() / 1024)
                .arg(failedCount()));
}

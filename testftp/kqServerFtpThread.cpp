/*
 * Runs the mirror on the worker's own thread. run() creates it once, connects its signals to this
 * object, then waits up to a second at a time for settings that executeFtp hands over under
 * requestLock, and runs the steps of each request it takes. Each log line gets the mirror's
 * current step on the writing thread and is then queued to writeStepLog. requestStop and
 * stopAndWait abort the mirror before the base class stops the thread, and the mirror is deleted
 * only after the thread has ended.
 */
#include "kqServerFtpThread.h"

#include "kqThreadNames.h"

_kqServerFtpThread::_kqServerFtpThread(QObject* logReceiver) : _kqThreadBase(logReceiver, ftpThreadName) {}

_kqServerFtpThread::~_kqServerFtpThread() {
    // The mirror is aborted and the thread joined before the mirror is deleted, because run() may
    // still be inside runSyncSteps on it.
    _kqServerFtpThread::requestStop();
    _kqServerFtpThread::stopAndWait();
    delete mirror.exchange(nullptr);
}

void _kqServerFtpThread::run() {
    // Created on the worker's thread, so it belongs to that thread; a later run() keeps the mirror
    // that already exists.
    if (!mirror) {
        auto* created = new _kqFTPSync;
        // Each line carries the step it was written in: read here, on the writer's thread,
        // not when the line arrives (queued, when the mirror may have gone on).
        connect(
            created, &_kqFTPSync::signalLog, this,
            [this, created](int level, int flags, const QString& text) {
                const int step = created->currentStep();
                // The step travels with the line. When this object belongs to another thread, the
                // call is queued, so reading the step there would be too late.
                QMetaObject::invokeMethod(this,
                                          [this, step, level, flags, text] { writeStepLog(step, level, flags, text); });
            },
            Qt::DirectConnection);
        connect(created, &_kqFTPSync::executionDone, this, &_kqServerFtpThread::INexecutionDone);
        connect(created, &_kqFTPSync::executionResult, this, &_kqServerFtpThread::INexecutionResult);
        connect(created, &_kqFTPSync::executionStepStarting, this, &_kqServerFtpThread::INexecutionStepStarting);
        connect(created, &_kqFTPSync::executionListsReady, this, &_kqServerFtpThread::INexecutionListsReady);
        // The mirror is published only after it is fully connected, so executeFtp and requestStop,
        // which skip a null mirror, never see one half wired.
        mirror = created;
    }
    writeLog(kqLogThreads, kqlfNone,
             QStringLiteral("_kqFTPSync running in thread %2")
                 .arg(quintptr(QThread::currentThreadId()), 0, 16));
    while (!isStopRequested()) {
        // A release from executeFtp or requestStop ends the wait at once; without one, the stop
        // flag is still checked each second.
        wakeUp.tryAcquire(1, 1000);
        if (isStopRequested()) break;
        // Only the latest request is kept: a second executeFtp before the loop takes the first
        // replaces it.
        std::optional<_kqFtpSettings> settings = takeRequest();
        if (settings) mirror.load()->runSyncSteps(std::move(*settings));
    }
}

std::optional<_kqFtpSettings> _kqServerFtpThread::takeRequest() {
    const QMutexLocker lock(&requestLock);
    // Leaves requested empty, so each request runs once.
    return std::exchange(requested, std::nullopt);
}

void _kqServerFtpThread::executeFtp(_kqFtpSettings settings, bool StartNew, bool singleStatus, bool dontDeleteFiles,
                                    bool dontCopyFiles, bool OverrideConfigConnect) {
    _kqFTPSync* sync = mirror;
    if (!sync) return;
    // A request made while a run is going is refused, not queued.
    if (sync->isRunning()) {
        writeLog(kqLogWarning, kqlfNone, QStringLiteral("FTP is already executing!"));
        return;
    }
    writeLog(kqLogFtpStep, kqlfNone, QStringLiteral(" - execute FTP -"));
    // Returns after the log line and leaves any earlier pending request untouched.
    if (!OverrideConfigConnect && !settings.fFtpUpload) return;
    // These mirror fields are set on the caller's thread before the request is handed over; the
    // release below wakes the loop that then runs with them.
    if (StartNew) sync->step = 0;
    sync->singleStep = singleStatus;
    sync->dontDelete = dontDeleteFiles;
    sync->dontCopy = dontCopyFiles;
    {
        const QMutexLocker lock(&requestLock);
        requested = std::move(settings);
    }
    wakeUp.release();
}

void _kqServerFtpThread::writeLog(int kqLog_level, int error_ID, QString error_msg) {
    const _kqFTPSync* sync = mirror;
    // Lines written before the mirror exists carry step -1.
    writeStepLog(sync ? sync->currentStep() : -1, kqLog_level, error_ID, error_msg);
}

void _kqServerFtpThread::writeStepLog(int step, int kqLog_level, int error_ID, const QString& error_msg) {
    if (kqLog_level == kqLogFtpStep)
        _kqThreadBase::writeLog(kqLogFtpDetail, error_ID,
                                QStringLiteral("FTP %1.:------------- %2 -------------").arg(step).arg(error_msg));
    else
        _kqThreadBase::writeLog(kqLog_level, error_ID, QStringLiteral("FTP %1.: %2").arg(step).arg(error_msg));
}

void _kqServerFtpThread::INexecutionDone() { emit executionDone(); }

void _kqServerFtpThread::INexecutionResult(_kqFtpRunResult result) { emit executionResult(result); }

void _kqServerFtpThread::INexecutionStepStarting(int status) { emit executionStepStarting(status); }

void _kqServerFtpThread::INexecutionListsReady(_kqFtpEntries toCopy, _kqFtpEntries toDelete) {
    emit executionListsReady(std::move(toCopy), std::move(toDelete));
}

void _kqServerFtpThread::requestStop() {
    // The mirror is aborted first so that a run in progress ends and the loop can return to check
    // the stop flag; the release then wakes it from its wait.
    if (_kqFTPSync* sync = mirror) sync->abortAndClose();
    _kqThreadBase::requestStop();
    wakeUp.release();
}

void _kqServerFtpThread::stopAndWait() {
    if (_kqFTPSync* sync = mirror) sync->abortAndWait();
    _kqThreadBase::stopAndWait();
}

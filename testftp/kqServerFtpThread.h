#pragma once
// _kqServerFtpThread: the FTP worker. It creates and owns the mirror on its own thread,
// takes run requests from the window, each with the settings of its run, and passes the
// mirror's signals on, each log line with the step it belongs to.

#include "kqFtpSync.h"
#include "kqThreadBase.h"

#include <QMutex>
#include <QSemaphore>
#include <atomic>
#include <optional>

class _kqServerFtpThread : public _kqThreadBase {
    Q_OBJECT

public:
    explicit _kqServerFtpThread(QObject* logReceiver);
    ~_kqServerFtpThread() override;

    // The mirror, or null until the thread has created it.
    _kqFTPSync* ftpSync() const { return mirror; }

    void requestStop() override;
    void stopAndWait() override;

signals:
    void executionDone();
    void executionResult(_kqFtpRunResult result);
    void executionStepStarting(int status);
    // Just before step 5: copies of what is to be uploaded and deleted.
    void executionListsReady(_kqFtpEntries toCopy, _kqFtpEntries toDelete);

public slots:
    // Requests a run with these settings (built by the caller, on its thread: the worker
    // never reads the configuration). Unless OverrideConfigConnect, the run goes ahead
    // only when settings.fFtpUpload is set. Settings that no run takes are wiped.
    void executeFtp(_kqFtpSettings settings, bool StartNew, bool singleStatus, bool dontDeleteFiles,
                    bool dontCopyFiles, bool OverrideConfigConnect);
    void writeLog(int kqLog_level, int error_ID, QString error_msg);
    void INexecutionDone();
    void INexecutionResult(_kqFtpRunResult result);
    void INexecutionStepStarting(int status);
    void INexecutionListsReady(_kqFtpEntries toCopy, _kqFtpEntries toDelete);

protected:
    void run() override;

private:
    // A line of the step `step`, passed on with its prefix: "FTP <step>.: text", or
    // "FTP <step>.:------------- text -------------" at kqLogFtpDetail for a step line.
    void writeStepLog(int step, int kqLog_level, int error_ID, const QString& error_msg);
    // The settings of the requested run, handed from the caller's thread to the run loop.
    std::optional<_kqFtpSettings> takeRequest();

    std::atomic<_kqFTPSync*> mirror{nullptr};
    QMutex requestLock;
    std::optional<_kqFtpSettings> requested;  // under requestLock
    QSemaphore wakeUp;  // lets the run loop notice a request or a stop before its second is over
};

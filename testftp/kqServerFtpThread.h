#pragma once
// _kqServerFtpThread: the FTP worker. It creates and owns the mirror on its own thread,
// takes run requests from the window, fetches the FTP settings before each run and
// passes the mirror's signals on, each log line with the step it belongs to.

#include "kqFtpSync.h"
#include "kqThreadBase.h"

#include <QSemaphore>
#include <atomic>
#include <functional>

class _kqServerFtpThread : public _kqThreadBase {
    Q_OBJECT

public:
    // Gives the current FTP settings (from the global configuration); called on the
    // worker thread before each run and by executeFtp for fFtpUpload.
    using SettingsSource = std::function<_kqFtpSettings()>;

    _kqServerFtpThread(QObject* logReceiver, SettingsSource settingsSource);
    ~_kqServerFtpThread() override;

    // The mirror, or null until the thread has created it.
    _kqFTPSync* ftpSync() const { return mirror; }

    void requestStop() override;
    void stopAndWait() override;

signals:
    void executionDone();
    void executionStepStarting(int status);
    // Just before step 5: copies of what is to be uploaded and deleted.
    void executionListsReady(_kqFtpEntries toCopy, _kqFtpEntries toDelete);

public slots:
    void executeFtp(bool StartNew, bool singleStatus, bool dontDeleteFiles, bool dontCopyFiles,
                    bool OverrideConfigConnect);
    void writeLog(int kqLog_level, int error_ID, QString error_msg);
    void INexecutionDone();
    void INexecutionStepStarting(int status);
    void INexecutionListsReady(_kqFtpEntries toCopy, _kqFtpEntries toDelete);

protected:
    void run() override;

private:
    void loadFtpSettings();

    SettingsSource settingsSource;
    std::atomic<_kqFTPSync*> mirror{nullptr};
    std::atomic<bool> startRequested{false};
    QSemaphore wakeUp;  // lets the run loop notice a request or a stop before its second is over
};

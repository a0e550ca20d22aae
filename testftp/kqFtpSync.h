#pragma once
// _kqFTPSync mirrors the local job data folder to an FTP server in a fixed sequence of
// steps: start (0), local scan (1), connect and clock offset (2), remote listing (3),
// compare (4), delete (5), upload (6), disconnect with the summary (7), end (8).
// A run can be emulated: nothing deleted, nothing copied.
//
// The run executes on the caller's thread (the worker thread); abort requests, the run
// request and the step come from other threads through atomic values.

#include "kqFtpEntry.h"
#include "kqFtpSession.h"
#include "kqFtpSettings.h"
#include "kqLogLevels.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

class _kqFtpLocalRoot;

// A copy of an entry list, for another thread.
using _kqFtpEntries = QList<_FtpFileEntry>;

// How a run ended: the step that failed or was aborted (-1 when the run completed), and
// what its summary counts as failed.
struct _kqFtpRunResult {
    int endedAtStep = -1;
    bool aborted = false;
    int failed = 0;
};

class _kqFTPSync : public QObject {
    Q_OBJECT

public:
    _kqFTPSync();
    ~_kqFTPSync() override;

    // The run request.
    std::atomic<bool> dontDelete{false};  // step 5 only reports
    std::atomic<bool> dontCopy{false};    // step 6 only reports
    std::atomic<bool> singleStep{false};  // run one step per request
    std::atomic<bool> verbose{false};     // libcurl's protocol trace for the connection

    // Performs one run request with these settings and returns when the run has ended
    // (or, for a single step, when that step has). A request while a run is in progress
    // does nothing; a run paused after a single step goes on with the settings it began
    // with, unless its step was set back to 0.
    void runSyncSteps(_kqFtpSettings settings);

    // The step to show: the step in progress while running or aborting, 8 when done,
    // else the last completed step (-1 before the first run).
    int currentStep() const;
    // The step in progress or next to run; set to 0 by a request for a new run.
    std::atomic<int> step{0};
    bool isRunning() const { return running; }

    void requestAbort();
    virtual void abortAndClose();
    // Aborts and waits while a run is in progress.
    virtual void abortAndWait();

    // Both lists, for the mirror's own thread (other threads get copies through
    // executionListsReady).
    const _kqFtpEntryList& localEntries() const { return localList; }
    const _kqFtpEntryList& ftpEntries() const { return ftpList; }

    // The settings of the current or last run, as its start normalised them; the
    // passwords and the server and proxy URLs (which may carry a login) are wiped when
    // the run ends.
    const _kqFtpSettings& runSettings() const { return current; }

    // After this many transfers in a row have timed out, the run stops its transfers: the
    // server has stopped answering, and each further one would wait out its time-out.
    static constexpr int maxTimeoutsInARow = 3;

    // Server clock minus local clock (plus a safety margin), measured at step 2.
    int64_t clockOffset() const { return clockOffsetSeconds; }
    // What the summary counts as failed: failed listings, deletions, folder creations
    // and uploads, local folders and files that could not be read, refused names and
    // links, and the deletions and uploads of the plan that were not tried because the
    // run ended early (unless emulated).
    int failedCount() const;

signals:
    void signalLog(int kqLog_level, int error_ID, QString error_msg);
    void executionDone();
    // Just before executionDone, when a run has ended.
    void executionResult(_kqFtpRunResult result);
    void executionStepStarting(int status);
    // Just before step 5 starts: copies of what is to be uploaded and deleted.
    void executionListsReady(_kqFtpEntries toCopy, _kqFtpEntries toDelete);

private:
    void logLine(int level, int flags, const QString& text);
    // Ends a run that failed or was aborted at the step: summary, result, done.
    void endExecution(int atStep);
    bool closeConnection(bool quiet);
    void logSummary();
    // The time since the run started, as durationText gives it; a run under a second
    // counts one.
    QString elapsedText() const;
    // The settings of a new run; its passwords are masked in every log line from then on,
    // and wiped with every other copy the mirror holds when the run ends.
    void takeSettings(_kqFtpSettings settings);
    void wipeSecrets();

    bool runStep(int number);
    bool ftpStart();
    bool searchLocalFiles();
    // Lists the taken entries of the job data folder's tree into the local list; gives
    // the folders it could not read whole (folder texts, empty for the job data folder).
    std::vector<QString> searchLocalTree();
    bool connectFtp();
    bool measureClockOffset();
    bool searchFtpFiles();
    // Lists one folder into ftpList; false when it could not be listed whole.
    bool listFtpFolder(const QString& folder);
    bool compareFiles();
    // Logs the step's heading, and the skip line when it is emulated.
    bool skipsStep(const QString& heading, bool emulated);
    bool deleteOldFiles();
    bool copyNewFiles();
    void createFolder(const _FtpFileEntry& entry);
    void uploadFile(const _kqFtpLocalRoot& root, const _FtpFileEntry& entry);

    // A refused name, link or folder, or a local folder not read: logged at level 2 and
    // counted as failed.
    void refuse(const QString& what, const QString& path, const QString& reason);
    // The server path of an entry or folder; a path outside the target folder is
    // refused and gives nothing.
    std::optional<QString> checkedRemotePath(const QString& folder, const QString& name = {});
    // After a failed transfer: an unreachable network raises the abort request, and the
    // time-out that makes maxTimeoutsInARow is logged.
    void afterFailedTransfer();
    // Whether the steps stop their transfers: an abort is requested, or the server has
    // stopped answering.
    bool transfersStopped() const;
    void closeLocalFile();
    QString serverForLog() const;

    // The settings of the run in progress, as step 0 normalised them.
    _kqFtpSettings current;
    mutable QMutex secretsLock;  // the log masks from any thread
    QStringList secrets;

    // Run state.
    std::atomic<bool> running{false};
    std::atomic<bool> abortRequested{false};
    std::atomic<bool> stepRan{false};
    bool paused = false;  // a single-step request stopped the run between steps
    int64_t startTime = 0;
    int64_t clockOffsetSeconds = 0;
    int currentYear = 0;
    std::atomic<int> failures{0};
    int deletionsTried = 0;  // of ftpList, by step 5
    int copiesTried = 0;     // of localList, by step 6

    // The connection, and the file of the upload in progress (worker thread only).
    _kqFtpSession session;
    FILE* localFile = nullptr;

    _kqFtpEntryList localList;
    _kqFtpEntryList ftpList;
    // Found by step 1: the local folders it could not read whole. Step 4 keeps what the
    // server holds below them.
    std::vector<QString> unreadLocalFolders;
};

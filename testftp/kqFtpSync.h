#pragma once
// _kqFTPSync mirrors the local job data folder to an FTP server in a fixed sequence of
// steps: start (0), local scan (1), connect and clock offset (2), remote listing (3),
// compare (4), delete (5), upload (6), disconnect with the summary (7), end (8).
// A run can be emulated: nothing deleted, nothing copied. Each step is a function of
// its inputs (kqFtpSteps.h); this is the step machine that runs them one after the
// other or one per request, keeps what they give, and reports the run.
//
// The run executes on the caller's thread (the worker thread); abort requests, the run
// request and the step come from other threads through atomic values.

#include "kqFtpEntry.h"
#include "kqFtpSession.h"
#include "kqFtpSettings.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqLogLevels.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <vector>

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

    // From any thread: the operation in progress on the server stops within about a
    // second, and the run ends with its summary.
    void requestAbort();
    virtual void abortAndClose();
    // Aborts and waits while a run is in progress.
    virtual void abortAndWait();

    // The local list, for the mirror's own thread (other threads get copies of both
    // lists through executionListsReady).
    const _kqFtpEntryList& localEntries() const { return localList; }

    // The settings of the current or last run, as its start normalised them; the
    // passwords and the server and proxy URLs (which may carry a login) are wiped when
    // the run ends.
    const _kqFtpSettings& runSettings() const { return current; }

    // Server clock minus local clock (plus a safety margin), measured at step 2.
    int64_t clockOffset() const { return server.clockOffset; }
    // What the summary counts as failed: failed listings, deletions, folder creations
    // and uploads, local folders and files that could not be read, refused names and
    // links, and the deletions and uploads of the plan that were not tried (or, emulated,
    // reported) because the run ended early.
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
    // Ends a run that failed or was aborted at the step: summary, "- Aborted" when it was,
    // result, done.
    void endExecution(int atStep);
    // Step 7, and the end of a run that failed: disconnect and summary.
    bool closeConnection();
    void logSummary();
    // The settings of a new run; its passwords are masked in every log line from then on,
    // and wiped with every other copy the mirror holds when the run ends.
    void takeSettings(_kqFtpSettings settings);
    void wipeSecrets();

    // Runs one step; false when it ended the run.
    bool runStep(int number);
    // Step 0: a new run's state, and its settings as settingsForRun gives them.
    bool startRun();

    // The settings of the run in progress, as step 0 normalised them.
    _kqFtpSettings current;
    mutable QMutex secretsLock;  // the log masks from any thread
    QStringList secrets;

    // The run's log, failures and abort request, handed to every step.
    _kqFtpStepContext context;
    std::atomic<bool> running{false};
    std::atomic<bool> stepRan{false};
    bool paused = false;  // a single-step request stopped the run between steps
    int64_t startTime = 0;
    _kqFtpListingClock listingClock;  // the local year of the run, for the listings

    // What the steps gave: the connection (worker thread only), both lists, what
    // interrupted replacements left on the server and what steps 5 and 6 heed there, the
    // local paths whose server copies step 1 keeps, the folders step 3 could not list,
    // the target folder as the server names it, the clock offset and the server's rules
    // of step 2, the folders step 4 found in another case, and how far steps 5 and 6 went
    // through their lists.
    _kqFtpSession session;
    _kqFtpEntryList localList;
    _kqFtpEntryList ftpList;
    _kqFtpLeftovers leftovers;
    _kqFtpCautions cautions;
    std::vector<QString> keptLocalPaths;
    std::vector<QString> unlistedFolders;
    _kqFtpConnected server;
    _kqFtpFoldersInOtherCase foldersInOtherCase;
    _kqFtpTransfers deletions;
    _kqFtpTransfers copies;
};

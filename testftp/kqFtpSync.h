#pragma once
// _kqFTPSync mirrors the local job data folder to an FTP server in a fixed sequence of
// steps: start (0), local scan (1), connect and clock offset (2), remote listing (3),
// compare (4), delete (5), upload (6), disconnect with the summary (7), end (8).
// A run can be emulated: nothing deleted, nothing copied.
//
// The run executes on the caller's thread (the worker thread); abort requests, the run
// request and the step come from other threads through atomic values.

#include "kqFtpEntry.h"
#include "kqFtpSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <cstdio>

typedef void CURL;
typedef void CURLM;

class _kqFTPSync : public QObject {
    Q_OBJECT

public:
    _kqFTPSync();
    ~_kqFTPSync() override;

    // Copied in before each run (by the worker); a run takes them at its start.
    _kqFtpSettings settings;

    // The run request.
    std::atomic<bool> dontDelete{false};  // step 5 only reports
    std::atomic<bool> dontCopy{false};    // step 6 only reports
    std::atomic<bool> singleStep{false};  // run one step per request
    std::atomic<bool> verbose{false};     // libcurl's protocol trace for the connection

    // Performs one run request and returns when the run has ended (or, for a single
    // step, when that step has). A request while a run is in progress does nothing.
    void runSyncSteps();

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

    // Both lists; other threads read them only while steps 5 to 7 run.
    const _kqFtpEntryList& localEntries() const { return localList; }
    const _kqFtpEntryList& ftpEntries() const { return ftpList; }

    // The settings of the current or last run, as its start normalised them.
    const _kqFtpSettings& runSettings() const { return current; }

    // Server clock minus local clock (plus a safety margin), measured at step 2.
    int64_t clockOffset() const { return clockOffsetSeconds; }
    // Failed deletions, folder creations and uploads of the current run.
    int failedCount() const { return failures; }

    // libcurl's read callback: reads from the C file given as read data. A read error
    // aborts the transfer, so that a file cut short never passes for a complete upload.
    static size_t readCallback(char* data, size_t size, size_t count, void* file);

    // True when a transfer failed because the network is unreachable (no route to the
    // server's network), told by libcurl's result and the system's error code.
    static bool isNetworkUnreachable(CURL* handle, int curlResult);

signals:
    void signalLog(int kqLog_level, int error_ID, QString error_msg);
    void executionDone();
    void executionStepStarting(int status);

private:
    void logLine(int level, int flags, const QString& text);
    void endExecution();
    bool closeConnection(bool quiet);
    // Frees the libcurl handles; the connection's cache goes with the multi handle.
    void freeCurlHandles();
    void logSummary();
    // The time since the run started, as durationText gives it; a run under a second
    // counts one.
    QString elapsedText() const;

    bool runStep(int number);
    bool ftpStart();
    bool searchLocalFiles();
    // Lists the taken entries of the job data folder's tree into the local list.
    void searchLocalTree();
    bool connectFtp();
    bool measureClockOffset();
    bool searchFtpFiles();
    void searchFtpDirectory(const QString& folder);
    bool compareFiles();
    // Logs the step's heading, and the skip line when it is emulated.
    bool skipsStep(const QString& heading, bool emulated);
    bool deleteOldFiles();
    bool copyNewFiles();
    void createFolder(const _FtpFileEntry& entry);
    void uploadFile(const _FtpFileEntry& entry);

    // Transfers on the open connection.
    void setUrl(const QString& serverPath);
    int perform();
    int lastResult = 0;
    int sendCommand(const QString& command);
    bool refuseLineBreak(const QString& path);
    bool abortIfNetworkUnreachable();
    void closeLocalFile();
    QString errorText() const;
    QString serverForLog() const;

    static size_t writeCallback(char* data, size_t size, size_t count, void* mirror);
    static int debugCallback(CURL* handle, int type, char* data, size_t size, void* mirror);

    // The settings of the run in progress, as step 0 normalised them.
    _kqFtpSettings current;

    // Run state.
    std::atomic<bool> running{false};
    std::atomic<bool> abortRequested{false};
    std::atomic<bool> stepRan{false};
    bool paused = false;  // a single-step request stopped the run between steps
    int64_t startTime = 0;
    int64_t clockOffsetSeconds = 0;
    int currentYear = 0;
    std::atomic<int> failures{0};
    bool logReceived = false;

    // Connection state (worker thread only). Every transfer of the easy handle runs on
    // the multi handle, which keeps the connection between transfers.
    CURL* curlHandle = nullptr;
    CURLM* curlMulti = nullptr;
    char errorBuffer[256] = {};
    FILE* localFile = nullptr;
    QByteArray received;
    QByteArray currentUrl;  // kept alive for libcurl until the next transfer

    _kqFtpEntryList localList;
    _kqFtpEntryList ftpList;
};

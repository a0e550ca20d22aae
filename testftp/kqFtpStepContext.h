#pragma once
// _kqFtpStepContext: what every step of a mirror run is handed besides its own inputs:
// the run's log, the count of what failed, and the abort request, which other threads
// may raise while a step runs. With them, the rules the steps on the server share: the
// checked server path of an entry, and when the transfers stop.

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class _kqFtpSession;

class _kqFtpStepContext {
public:
    using LogFunction = std::function<void(int level, int flags, const QString& text)>;

    // After this many transfers in a row have timed out, or this many in all, the run
    // stops its transfers: the server has stopped answering, or leaves so many unanswered
    // that the time-outs of the rest would take hours.
    static constexpr int maxTimeoutsInARow = 3;
    static constexpr int maxTimeoutsInAll = 10;

    // Every line goes to `log`, from the thread of the step or of an abort request.
    explicit _kqFtpStepContext(LogFunction log) : logFunction(std::move(log)) {}
    _kqFtpStepContext(const _kqFtpStepContext&) = delete;
    _kqFtpStepContext& operator=(const _kqFtpStepContext&) = delete;

    void log(int level, int flags, const QString& text) const { logFunction(level, flags, text); }

    // What the run's summary counts as failed.
    void countFailures(int count = 1) { failures += count; }
    int failureCount() const { return failures; }
    // A new run: nothing failed, nothing stopped.
    void clearFailures() {
        failures = 0;
        stopLogged = false;
    }
    // A refused name, link or folder, or a local folder not read: logged at level 2 and
    // counted as failed.
    void refuse(const QString& what, const QString& path, const QString& reason);

    // From any thread; logged once, however often it is asked for until it is cleared.
    void requestAbort();
    bool abortRequested() const { return abort; }
    void clearAbortRequest();

    // The server path of an entry or folder below the target folder `fPath`; a path that
    // would leave it is refused and gives nothing.
    std::optional<QString> checkedRemotePath(const QString& fPath, const QString& folder, const QString& name = {});
    // A failed transfer of the session: its line logged and counted as failed (an error
    // line at level 2 once the session sends nothing more, which it said in one error line);
    // then an unreachable network raises the abort request, and the server that stopped
    // answering is logged (once).
    void transferFailed(const _kqFtpSession& session, int level, int flags, const QString& line);
    // Whether the steps stop their transfers: an abort is requested, the server has
    // stopped answering (logged once), or the session sends nothing more (it said why: the
    // server refused the encryption it spoke earlier in the run, went away, or broke too
    // many connections).
    bool transfersStopped(const _kqFtpSession& session);
    // Whether the server has stopped answering: maxTimeoutsInARow or maxTimeoutsInAll
    // operations of the session timed out. Nothing more is asked of it, not even to put
    // a page back: that is left to the next run.
    static bool serverStoppedAnswering(const _kqFtpSession& session);

private:
    // Logs, once a run, that the server stopped answering; true when it did.
    bool stoppedAnswering(const _kqFtpSession& session);

    LogFunction logFunction;
    std::atomic<int> failures{0};
    std::atomic<bool> abort{false};
    std::atomic<bool> abortSaid{false};  // the request's line is logged
    bool stopLogged = false;  // the step's thread only
};

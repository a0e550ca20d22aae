/*
 * Logs and counts refusals and failed transfers, raises the abort request once from any thread,
 * checks remote paths against the target folder, and decides when transfers stop. transferFailed
 * and transfersStopped both call stoppedAnswering. Its stopLogged flag keeps the "stopped
 * answering" line to one per run until clearFailures resets it.
 */
#include "kqFtpStepContext.h"

#include "kqFtpNames.h"
#include "kqFtpSession.h"
#include "kqLogLevels.h"

#include <algorithm>

void _kqFtpStepContext::refuse(const QString& what, const QString& path, const QString& reason) {
    log(kqLogWarning, kqlfNone, QStringLiteral("%1; %2; %3!").arg(what, path, reason));
    countFailures();
}

void _kqFtpStepContext::requestAbort() {
    // One line for a request, however often it is made (Close makes it several times).
    if (abortSaid.exchange(true)) return;
    log(kqLogFtpStep, kqlfNone, QStringLiteral("- Received abort command"));
    abort = true;
}

void _kqFtpStepContext::clearAbortRequest() {
    abort = false;
    abortSaid = false;
}

std::optional<QString> _kqFtpStepContext::checkedRemotePath(const QString& fPath, const QString& folder,
                                                            const QString& name) {
    std::optional<QString> path = remotePath(fPath, folder, name);
    // An empty result from remotePath is logged and counted here, then handed back empty to the
    // caller.
    if (!path)
        refuse(QStringLiteral("Remote path refused"), shownName(folderPath(fPath, folder) + name),
               QStringLiteral("it leaves the target folder"));
    return path;
}

void _kqFtpStepContext::transferFailed(const _kqFtpSession& session, int level, int flags, const QString& line) {
    // Once the session said, in its one error line, why nothing more goes to the server,
    // what fails after it is no stop of its own.
    log(session.sendsNothingMore() ? std::max(level, int(kqLogWarning)) : level, flags, line);
    countFailures();
    if (session.networkUnreachable()) requestAbort();
    // Called only for its logging: it writes the stop line the first time the time-out limits are
    // reached.
    stoppedAnswering(session);
}

bool _kqFtpStepContext::transfersStopped(const _kqFtpSession& session) {
    return stoppedAnswering(session) || abort || session.sendsNothingMore();
}

bool _kqFtpStepContext::serverStoppedAnswering(const _kqFtpSession& session) {
    return session.timeoutsInARow() >= maxTimeoutsInARow || session.timeoutsInAll() >= maxTimeoutsInAll;
}

bool _kqFtpStepContext::stoppedAnswering(const _kqFtpSession& session) {
    if (!serverStoppedAnswering(session)) return false;
    if (stopLogged) return true;
    stopLogged = true;
    // When both limits are reached, the in-a-row count is named. For example, 3 in a row with 10
    // in all reads "3 time-outs in a row".
    const QString count = session.timeoutsInARow() >= maxTimeoutsInARow
                              ? QStringLiteral("%1 time-outs in a row").arg(maxTimeoutsInARow)
                              : QStringLiteral("%1 time-outs in all").arg(maxTimeoutsInAll);
    log(kqLogError, kqlfNoLineBreak,
        QStringLiteral("The FTP server stopped answering: %1; the run stops its transfers!").arg(count));
    return true;
}

/*
 * Counts a run's broken connections, limits the new logins they may cost, and spaces the tries to
 * reach a server that took no connection.
 */
#include "kqFtpBreaks.h"

#include <algorithm>

static_assert(_kqFtpBreaks::waits[0] >= 1, "never two tries within a second");

void _kqFtpBreaks::loggedIn() {
    everLoggedIn = true;
    tries = 0;
    firstFailed.invalidate();
}

void _kqFtpBreaks::broke(const QString& why, bool connectionWent) {
    ++broken;
    newLoginOwed = newLoginOwed || connectionWent;
    breakWhy = why;
}

bool _kqFtpBreaks::mayConnectAgain() {
    if (!newLoginOwed) return true;
    newLoginOwed = false;
    // Counted only while a login is owed, so the 21st such login returns false.
    return ++logins <= maxNewLogins;
}

std::optional<int> _kqFtpBreaks::waitBeforeTheNextTry(const QString& why) {
    if (!firstFailed.isValid()) {
        firstFailed.start();
        nextTry = 0;
    }
    lastTryWhy = why;
    // The schedule counts from the first failure. Tries 0 to 4 add 1, 2, 4, 8 and 15 s, and later
    // ones add 15 s each, giving 1, 3, 7, 15, 30, 45 and 60 s. The next would be 75 s, which
    // passes 60, so the server is given up.
    nextTry += waits[size_t(std::min<int>(tries++, int(waits.size()) - 1))] * 1000;
    if (nextTry > qint64(giveUpAfter) * 1000) return std::nullopt;
    // A try that took long (a connection's own time-out) does not bring the next within a second.
    return int(std::max<qint64>(nextTry - firstFailed.elapsed(), waits[0] * 1000));
}

QString _kqFtpBreaks::whyGivenUp() const {
    return QStringLiteral("%1 tries in %2 s; the last: %3")
        .arg(tries)
        .arg((firstFailed.isValid() ? firstFailed.elapsed() : 0) / 1000)
        .arg(lastTryWhy);
}

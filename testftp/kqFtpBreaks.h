#pragma once
// _kqFtpBreaks: the connections that broke in a run, and what they may cost it. A connection
// breaks when its peer resets or ends it, or nothing comes on it within its time limits
// (kqFtpDataConnection.h), where the server decided nothing (no refusal, no certificate that
// fails, no plain text where TLS was agreed, no TLS alert). A break is never final the first
// time: the operation under way goes once more after the others (each step keeps what it
// tries again), on a new connection where the one it broke on went, which costs a login. At
// most maxNewLogins of those serve a run: the break after them stops the run, said once.
//
// A server that goes away during a run (restarted, or gone for good: its connections refused,
// or ended before the login) takes no new connection for a while. Once the run has logged in,
// a new connection that does not come to its login so is tried again after a wait, the waits
// growing (1, 2, 4, 8 s, then 15 s: tries 0, 1, 3, 7, 15, 30, 45 and 60 s after the first
// that failed, where each is quick), so that no two tries come within a second, and the run
// goes on where it was once one logs in. The server is given up when the next try would come
// more than giveUpAfter seconds after the first one that failed: the run stops there, said
// once, with what failed.

#include <QElapsedTimer>
#include <QString>

#include <array>
#include <optional>

class _kqFtpBreaks {
public:
    static constexpr int maxNewLogins = 20;
    static constexpr int giveUpAfter = 60;  // s
    // The waits before each try after a new connection that did not come to its login, in
    // seconds; the last one is repeated.
    static constexpr std::array<int, 5> waits{1, 2, 4, 8, 15};

    // A new run: nothing broke, no login yet.
    void reset() { *this = {}; }

    // An operation logged in: the server was there, and takes connections again.
    void loggedIn();
    // Whether the run has logged in: only then is a connection that fails a break.
    bool loggedInBefore() const { return everLoggedIn; }
    // An operation's connection broke (`why`, as its error text says it); where it went (the
    // control connection), the next connection is a new login for it.
    void broke(const QString& why, bool connectionWent);
    // How many operations of the run broke a connection.
    int count() const { return broken; }
    // A new connection is to be made: whether it may, where it is a new login for a break
    // (false once maxNewLogins were made for breaks: the run stops).
    bool mayConnectAgain();
    // The new logins made for breaks so far.
    int newLogins() const { return logins; }
    // Why the last connection that broke did.
    const QString& lastBreak() const { return breakWhy; }

    // A new connection did not come to its login (`why`): the server took no connection. How
    // long to wait before the next try, in ms; nothing once the server is given up.
    std::optional<int> waitBeforeTheNextTry(const QString& why);
    // What the server is given up for: the tries since the first that failed, their time, and
    // why the last one failed ("8 tries in 60 s; the last: Failed to connect ...").
    QString whyGivenUp() const;

private:
    bool everLoggedIn = false;
    bool newLoginOwed = false;  // the last connection went by a break
    int broken = 0;
    int logins = 0;
    QString breakWhy;
    int tries = 0;              // new connections since the server last took one
    QElapsedTimer firstFailed;  // since the first of them failed
    qint64 nextTry = 0;         // when the next is due, in ms since then
    QString lastTryWhy;
};

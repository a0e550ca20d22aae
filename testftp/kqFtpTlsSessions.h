#pragma once
// _kqFtpTlsSessions: the TLS sessions a control connection and its data connections were
// given, and the one each data connection takes up. Servers want a data connection to take
// up the control connection's TLS session (proftpd's mod_tls by default, vsftpd's
// require_ssl_reuse). Under TLS 1.2 one session serves them all. Under TLS 1.3 the server
// hands out tickets instead, two at the login and one with each data connection, and a
// server may take each ticket once (proftpd): every data connection offers one not offered
// before, the newest first, and only where none is left the one offered last. proftpd hands
// none out with a store's data connection: once they are spent, the session makes its
// connection again, whose login brings new ones. The sessions
// stay in OpenSSL's objects, whose memory OpenSSL wipes when they go; nothing of them is
// ever logged.

#include <deque>
#include <memory>

struct ssl_st;          // OpenSSL's SSL
struct ssl_session_st;  // OpenSSL's SSL_SESSION

class _kqFtpTlsSessions {
public:
    // Tickets kept at most: a server that hands out more gets the newest taken up.
    static constexpr std::size_t maxUnused = 16;

    // A new control connection's handshake: what the sessions of another were for, this one
    // may not know.
    void controlConnectionStarts();
    // OpenSSL's new session of a connection (a TLS 1.3 ticket, or TLS 1.2's session): kept.
    void take(ssl_session_st* session);
    // The data connection `ssl`, whose handshake begins, takes up a session: a TLS 1.3
    // ticket not offered before where one is still valid, the one offered last otherwise.
    void offerTo(ssl_st* ssl);
    // Whether every TLS 1.3 ticket the connection was given has been offered: the next data
    // connection has none a server that takes each ticket once would take.
    bool ticketsSpent() const;

private:
    struct Free {
        void operator()(ssl_session_st* session) const;
    };
    using Session = std::unique_ptr<ssl_session_st, Free>;

    std::deque<Session> unused;  // TLS 1.3 tickets not offered yet, the newest last
    Session latest;              // the session offered last, or TLS 1.2's
};

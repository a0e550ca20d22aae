#pragma once
// _kqFtpTlsSessions: the TLS session the data connections of a control connection offer.
// Servers want a data connection to take up the control connection's TLS session (proftpd's
// mod_tls by default, vsftpd's require_ssl_reuse). Every data connection offers the control
// connection's own, as lftp does: under TLS 1.2 the session its handshake made, under TLS 1.3
// the last ticket the server handed out on it (two after its handshake). Debian's proftpd and
// vsftpd resume it on any number of data connections, under TLS 1.3 as under 1.2 (their logs
// show each data connection resumed); pure-ftpd resumes it under TLS 1.2 and takes data
// connections without one. The tickets a data connection brings are not needed, nor kept. The
// session stays in OpenSSL's object, whose memory OpenSSL wipes when it goes; nothing of it is
// ever logged.

#include <memory>

struct ssl_st;          // OpenSSL's SSL
struct ssl_session_st;  // OpenSSL's SSL_SESSION

class _kqFtpTlsSessions {
public:
    // A new control connection's handshake begins: the session of another is not its own.
    void controlConnectionStarts();
    // OpenSSL's new session of the control connection (TLS 1.2's, or a TLS 1.3 ticket): kept,
    // in place of the one before.
    void take(ssl_session_st* session);
    // The data connection `ssl`, whose handshake begins, offers a copy of the control
    // connection's session: OpenSSL marks a TLS 1.3 session that a connection resumed as one
    // to offer no more ("use TLSv1.3 tickets once"), and one whose connection failed, while
    // these servers take it again and again.
    void offerTo(ssl_st* ssl) const;
    // Whether the control connection's session can no longer be resumed (its lifetime, as the
    // server gave it, is over): a data connection would not resume it.
    bool expired() const;

private:
    struct Free {
        void operator()(ssl_session_st* session) const;
    };
    std::unique_ptr<ssl_session_st, Free> control;
};

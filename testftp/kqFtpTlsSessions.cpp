#include "kqFtpTlsSessions.h"

#include <openssl/ssl.h>

#include <ctime>

void _kqFtpTlsSessions::Free::operator()(SSL_SESSION* session) const { SSL_SESSION_free(session); }

void _kqFtpTlsSessions::controlConnectionStarts() { control.reset(); }

void _kqFtpTlsSessions::take(SSL_SESSION* session) { control.reset(session); }

void _kqFtpTlsSessions::offerTo(SSL* ssl) const {
    // A copy: OpenSSL marks a TLS 1.3 session it resumed as one not to offer again, and one
    // whose connection failed.
    const std::unique_ptr<SSL_SESSION, Free> copy(control ? SSL_SESSION_dup(control.get()) : nullptr);
    if (copy) SSL_set_session(ssl, copy.get());
}

bool _kqFtpTlsSessions::expired() const {
    return control && (!SSL_SESSION_is_resumable(control.get()) ||
                       std::time(nullptr) >= SSL_SESSION_get_time(control.get()) + SSL_SESSION_get_timeout(control.get()));
}

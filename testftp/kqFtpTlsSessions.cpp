#include "kqFtpTlsSessions.h"

#include <openssl/ssl.h>

#include <ctime>
#include <utility>

namespace {

// Whether the server may still take the session up: OpenSSL marks one it cannot resume, and
// every session has a lifetime the server gave it.
bool stillValid(SSL_SESSION* session) {
    return SSL_SESSION_is_resumable(session) &&
           std::time(nullptr) < SSL_SESSION_get_time(session) + SSL_SESSION_get_timeout(session);
}

}  // namespace

void _kqFtpTlsSessions::Free::operator()(SSL_SESSION* session) const { SSL_SESSION_free(session); }

void _kqFtpTlsSessions::controlConnectionStarts() {
    unused.clear();
    latest.reset();
}

void _kqFtpTlsSessions::take(SSL_SESSION* session) {
    Session kept(session);
    if (SSL_SESSION_get_protocol_version(session) != TLS1_3_VERSION) {
        latest = std::move(kept);
        return;
    }
    unused.push_back(std::move(kept));
    if (unused.size() > maxUnused) unused.pop_front();
}

void _kqFtpTlsSessions::offerTo(SSL* ssl) {
    while (!unused.empty()) {
        Session newest = std::move(unused.back());
        unused.pop_back();
        if (!stillValid(newest.get())) continue;
        latest = std::move(newest);
        break;
    }
    if (latest) SSL_set_session(ssl, latest.get());
}

bool _kqFtpTlsSessions::ticketsSpent() const {
    return unused.empty() && latest && SSL_SESSION_get_protocol_version(latest.get()) == TLS1_3_VERSION;
}

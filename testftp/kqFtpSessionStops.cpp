// What _kqFtpSession makes of an operation that failed at its connection: a connection that
// broke (kqFtpBreaks.h), a server that takes no new connection for the moment (the waits), or
// the server's refusal of the TLS it spoke, on a new control connection or a data connection
// (kqFtpDataConnection.h); and the stops that end what the session sends.

#include "kqFtpSession.h"

#include "kqFtpText.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// How long one sleep of a wait lasts at most: an end request is seen between two.
constexpr int waitStep = 250;  // ms
// The server's answers to a transfer whose data connection it could not open, or that closed.
constexpr int replyDataNotOpened = 425;
constexpr int replyDataClosed = 426;

// Whether libcurl's result says that a connection failed at its sockets: refused, reset or
// ended by its peer, or a send or receive on it failed.
bool failedAtItsSockets(int curlResult) {
    switch (curlResult) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: return true;
    default: return false;
    }
}

}  // namespace

bool _kqFtpSession::brokeAConnection() const {
    // Only a server the run reached breaks a connection, and a new connection that did not
    // come to its login broke none (see tookNoConnection); the session's own stops are none.
    if (result == CURLE_OK || stopped != Stop::no || !breaks.loggedInBefore() || (connectionMade && !loginAnswered))
        return false;
    using Failure = _kqFtpDataConnection::Failure;
    if (dataFailure != Failure::none) return dataFailure == Failure::broken;
    // The server says that the transfer's data connection could not be made, or closed.
    if (transferAnswer == replyDataNotOpened || transferAnswer == replyDataClosed) return true;
    return controlHandshakeBroke() || failedAtItsSockets(result);
}

bool _kqFtpSession::controlHandshakeBroke() const {
    return !tlsWatch.controlHandshake.completed() &&
           tlsWatch.controlHandshake.failure(result, 0) == _kqFtpDataConnection::Failure::broken;
}

bool _kqFtpSession::mayDoBetterLater() const {
    if (result == CURLE_OK || stopResult != CURLE_OK || stopped == Stop::endRequested) return false;
    if (broke || result == CURLE_OPERATION_TIMEDOUT || result == CURLE_WEIRD_SERVER_REPLY) return true;
    const long code = failureAnswered() ? replyCode() : 0;
    return code >= 400 && code < 500;
}

bool _kqFtpSession::tookNoConnection() const {
    if (!connectionMade || loginAnswered || result == CURLE_OK || stopped != Stop::no || !breaks.loggedInBefore())
        return false;
    // Refused, ended or reset before the login, a greeting that is not one (421: too many
    // connections, for the moment), or a handshake the peer broke off: no decision of the
    // server's.
    if (failedAtItsSockets(result) || result == CURLE_WEIRD_SERVER_REPLY) return true;
    return kqFtpIsHandshakeFailure(result) && controlHandshakeBroke();
}

bool _kqFtpSession::waitsForTheServer() {
    if (stopResult != CURLE_OK || !tookNoConnection()) return false;
    const std::optional<int> wait = breaks.waitBeforeTheNextTry(errorText());
    if (!wait) {
        log(kqLogError, kqlfNoLineBreak,
            QStringLiteral("The FTP server went away: it took no new connection (%1): nothing more is sent to it in "
                           "this run!")
                .arg(breaks.whyGivenUp()));
        stopWith(QStringLiteral("not sent: the server went away earlier in this run"));
        return false;
    }
    log(kqLogWarning, kqlfNone,
        QStringLiteral("The FTP server took no new connection; %1: it is tried again in %2 s!")
            .arg(errorText())
            .arg((*wait + 500) / 1000));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(*wait);
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
        if (stopsNow()) {
            stopped = Stop::endRequested;
            result = CURLE_ABORTED_BY_CALLBACK;
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now,
                                                                                   std::chrono::milliseconds(waitStep)));
    }
    return true;
}

void _kqFtpSession::noteTooManyBreaks() {
    begun = false;
    log(kqLogError, kqlfNoLineBreak,
        QStringLiteral("The FTP server broke %1 connections in this run, more than the %2 it is logged in again for "
                       "(the last: %3): nothing more is sent to it in this run!")
            .arg(breaks.newLogins())
            .arg(_kqFtpBreaks::maxNewLogins)
            .arg(breaks.lastBreak()));
    stopWith(QStringLiteral("not sent: the server broke too many connections earlier in this run"));
}

void _kqFtpSession::noteDataTlsRefusal() {
    log(kqLogError, kqlfNoLineBreak,
        QStringLiteral("The FTP server took encrypted data connections (PROT P), and one of them could not be "
                       "encrypted; %1: nothing more is sent to it in this run, and nothing of the data went in clear!")
            .arg(errorText()));
    stopWith(showsAnotherCertificate()
                 ? QStringLiteral("not sent: a data connection showed another certificate earlier in this run")
                 : QStringLiteral("not sent: a data connection could not be encrypted earlier in this run"));
}

void _kqFtpSession::stopWith(const QString& why) {
    stopResult = result != CURLE_OK ? result : CURLE_SEND_ERROR;
    result = stopResult;
    stopWhy = why;
    stopped = Stop::sendsNothing;
}

bool _kqFtpSession::showsAnotherCertificate() const {
    return result == CURLE_PEER_FAILED_VERIFICATION && !tlsWatch.noCertificate() && !tlsWatch.firstVerified.isEmpty() &&
           tlsWatch.firstVerified != tlsWatch.sha256;
}

bool _kqFtpSession::refusedTheTlsItSpoke() const {
    // AUTH TLS refused, or PROT P after it: only a connection's start asks for them.
    if (result == CURLE_USE_SSL_FAILED) return true;
    if (result != CURLE_PEER_FAILED_VERIFICATION && !kqFtpIsHandshakeFailure(result)) return false;
    // A handshake after the login, or on a connection that was there (no greeting), was a
    // data connection's (kqFtpDataConnection.h).
    if (loginAnswered || (replyCount > 0 && !greeted)) return false;
    // A handshake the peer broke off refuses nothing: the server is away for the moment.
    if (controlHandshakeBroke()) return false;
    // The TLS 1.2 that a connection made again tries, the server may not speak.
    return !(connectingAgain && tls13Refusals == Tls13Refusals::cappedAtTls12 && kqFtpIsHandshakeFailure(result));
}

void _kqFtpSession::noteTlsRefusal() {
    const bool anotherCertificate = showsAnotherCertificate();
    const QString what =
        anotherCertificate
            ? QStringLiteral("now shows another certificate; certificate %1; the run's first connection verified "
                             "SHA-256 %2: something else may answer for the server; nothing more is sent to it in "
                             "this run, and nothing of the login went to it")
                  .arg(kqFtpShownCertificate(tlsWatch), tlsWatch.firstVerified)
            : QStringLiteral("now refuses it; %1: nothing more is sent to it in this run, and nothing of the login "
                             "went in clear")
                  .arg(errorText());
    log(kqLogError, kqlfNoLineBreak, QStringLiteral("The FTP server spoke TLS earlier in this run and %1!").arg(what));
    stopWith(anotherCertificate
                 ? QStringLiteral("not sent: the server showed another certificate earlier in this run")
                 : QStringLiteral("not sent: the server refused the encryption it spoke earlier in this run"));
}

int _kqFtpSession::goOnOverANewConnection(const Transfer& transfer) {
    const auto again = [&](bool tls12AtMost) {
        newConnection(tls12AtMost);
        connectingAgain = true;
        perform(transfer);
        connectingAgain = false;
    };
    if (tls13Refusals == Tls13Refusals::none) {
        log(kqLogWarning, kqlfNone,
            QStringLiteral("The FTP server refused a data connection under TLS 1.3 (%1): the run goes on over a new "
                           "connection with TLS 1.2!")
                .arg(errorText()));
        tls13Refusals = Tls13Refusals::cappedAtTls12;
        again(true);
        if (sendsNothingMore() || !kqFtpIsHandshakeFailure(result)) return result;
        log(kqLogWarning, kqlfNone,
            QStringLiteral("The FTP server does not speak TLS 1.2 (%1): each data connection it refuses under TLS 1.3 "
                           "goes again over a new connection!")
                .arg(errorText()));
        tls13Refusals = Tls13Refusals::newConnectionEachTime;
    }
    again(false);
    return result;
}

void _kqFtpSession::newConnection(bool tls12AtMost) {
    curl_easy_setopt(easy, CURLOPT_SSLVERSION,
                     long(CURL_SSLVERSION_DEFAULT) | (tls12AtMost ? long(CURL_SSLVERSION_MAX_TLSv1_2) : 0L));
    connectAgain();
}

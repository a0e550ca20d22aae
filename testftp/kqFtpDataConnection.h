#pragma once
// _kqFtpDataConnection: the data connection of an operation under TLS, from its handshake to
// its end, and what its failure means for the run. OpenSSL's callbacks on its context
// (kqFtpTls.cpp) tell what its handshake showed, libcurl's close of its socket how it ended
// (_kqFtpSession::closeSocketCallback); once the operation failed, the session asks it what
// the failure was (failure). What the server decided keeps its rules; a connection that broke
// is never final the first time:
//   - refused: the server refused the TLS of the data connection in its own words: it
//     answered the transfer's command with 522 (vsftpd, where a data connection takes up no
//     session; also where the handshake failed on its side) or with 425 (proftpd, "Operation
//     not permitted", once the handshake completed), and the connection did not resume the
//     session it offered, its handshake having completed or the server having refused it with
//     an alert. A connection that ended in the middle of its handshake with neither broke,
//     whatever the answer: the server's own handshake failed with it, and its 425 or 522
//     may come before libcurl's failure or after it. Under TLS 1.3 the operation goes again
//     once over a new connection with TLS 1.2 (_kqFtpSession::goOnOverANewConnection); a
//     refused handshake that did not complete otherwise stops the run, as notEncrypted does.
//   - notEncrypted: the server's decision, or what speaks for it: its certificate failed
//     verification, OpenSSL's of its chain or libcurl's of its names after the handshake,
//     whatever libcurl made of it (where the server already announced the transfer, libcurl
//     takes the refused connection for a failed passive one, sends PASV again and fails on the
//     announcement); or its handshake did not complete while the connection stood: the peer
//     spoke no TLS (plain text, or nothing at all to the client's hello for the handshake's
//     time: a peer that takes the hello for a file's first bytes), refused it with an alert,
//     or the handshake failed otherwise. Nothing more goes to that server in the run
//     (_kqFtpSession::sendsNothingMore).
//   - broken: the connection broke: the peer reset or ended it (having spoken TLS or nothing;
//     TLS's own close is an end, not a refusal) during its handshake or after it, or its
//     handshake stalled after the server's hello (nothing more within the handshake's time),
//     or libcurl's sends or receives on it failed. The transfer failed, and no encryption was
//     refused. The server's answer to the transfer's command says why where one came (the
//     session reads it where libcurl does not); what the transfer was to do goes again on a
//     new connection, as after any failure without a refusal.
//   - none: the operation failed for another reason, or it had no data connection under TLS.
// A new control connection's handshake is judged alike (_kqFtpTlsWatch::controlHandshake): one
// that broke is a server gone for the moment, not one that refuses the TLS it spoke.

#include <QString>

#include <cstddef>

struct ssl_st;  // OpenSSL's SSL

class _kqFtpDataConnection {
public:
    enum class Failure { none, refused, notEncrypted, broken };

    // The handshake of the data connection on `socket` begins; what another showed goes.
    void begins(ssl_st* ssl, int socket);
    // Whether `ssl` is the data connection's.
    bool is(const ssl_st* ssl) const { return ssl && ssl == connection; }
    bool began() const { return connection != nullptr; }
    // The peer sent it a record (OpenSSL's message callback: TLS's content type, or its
    // record header; an alert's two bytes): a handshake message or an alert shows that it
    // speaks TLS, and an alert but TLS's close that it refuses.
    void received(int contentType, const unsigned char* message, size_t size);
    // Its handshake completed.
    void handshakeDone();
    // OpenSSL refused the chain of its certificate (X509_V_ERR_*).
    void certificateRefused(int chainError);
    // libcurl sent PASV again: it gave the connection up as a failed passive one. Once its
    // handshake completed, that was libcurl's check of the certificate's names.
    void passiveAgain();
    // libcurl closes `socket`: where it is the data connection's, whether the peer had ended
    // it (a reset, or its end) is noted.
    void closes(int socket);
    // libcurl writes to it: whether what it writes goes nowhere, its handshake done and its
    // peer having reset it (in the middle of a store: kqFtpWatchUploadWrites; a peer that only
    // ended its side may still read); so from then on.
    bool dropsWrites();
    // Whether what libcurl wrote went nowhere from some point on: the peer never had it whole.
    bool sentNowhere() const { return dropping; }
    // Whether the peer ended it with TLS's close (close_notify), as a server that sends a
    // listing whole does: libcurl takes an end without it for the end of the data.
    bool closedWithTls() const { return tlsClosed; }

    // The failure of an operation that ended with libcurl's `curlResult`, where the server
    // answered its transfer's command with `answer` (0 for none).
    Failure failure(int curlResult, int answer) const;
    // Whether its handshake completed.
    bool completed() const { return done; }
    // Why its certificate was refused, as libcurl says it ("SSL certificate problem:
    // self-signed certificate"); empty where it was not.
    QString certificateProblem() const;
    // How it broke, where that failure (libcurl's `curlResult`) was its breaking: "the data
    // connection was reset during its handshake" (or "ended", "after"), "the data connection's
    // handshake stalled after the server's hello"; empty where it did not break so.
    QString howItBroke(int curlResult) const;

private:
    ssl_st* connection = nullptr;
    int socket = -1;
    bool heard = false;     // the peer sent it bytes (of TLS, or whatever it sent)
    bool spokeTls = false;  // a handshake message or an alert came
    bool alerted = false;   // an alert came that refuses (not TLS's close)
    bool tlsClosed = false; // TLS's close came
    bool done = false;      // its handshake completed
    bool resumed = false;   // the server resumed the session it offered
    bool ended = false;     // the peer had ended it when libcurl closed it
    bool reset = false;     // by a reset
    bool dropping = false;  // what libcurl writes goes nowhere
    int chainError = 0;     // why OpenSSL refused its certificate, 0 where it did not
    bool namesRefused = false;  // libcurl refused the certificate's names after the handshake
};

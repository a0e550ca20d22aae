// Secure connections end to end. Against pyftpdlib's TLS handler and Debian's vsftpd
// (TLS 1.2 only or 1.3 only; TLS offered, required or implicit on ftps://; a certificate
// the test trusts, one signed by itself, one for another name, one that has expired), a
// server without TLS and a machine in the middle that takes AUTH TLS and then speaks plain
// text or closes: where the password went (a relay on the loopback records what the
// client sends, and the servers' own logs what reached them), how the run ended and what
// it said, and the server's tree. A server that refuses data connections under TLS 1.3, a
// scheme that does not fit the port, and the schemes that reach no server at all.

#include "debianFtpServer.h"
#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "kqFtpCurlMemory.h"
#include "kqLogLevels.h"
#include "kqFtpSession.h"
#include "mirrorRun.h"
#include "processMemory.h"
#include "testCertificates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What the client sends to a server, recorded on its way (loopbackCapture.py): a run
// goes to the relay's port.
class CapturedServer {
public:
    // `options`: the relay's (loopbackCapture.py), besides the server's port.
    CapturedServer(const QString& captureFile, int serverPort, const QStringList& options = {})
        : file(captureFile),
          relay(captureFile, QStringList{QStringLiteral("--to"), QString::number(serverPort)} + options,
                "loopbackCapture.py") {}
    const FtpTestServer& server() const { return relay; }
    QByteArray sent() const {
        QFile capture(file);
        return capture.open(QIODevice::ReadOnly) ? capture.readAll() : QByteArray();
    }

private:
    QString file;
    FtpTestServer relay;
};

// A listening socket of the test that no client is expected to reach.
class Listener {
public:
    Listener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::listen(socket, 4) == 0 && ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
    }
    ~Listener() {
        if (socket >= 0) ::close(socket);
    }
    // Whether a client has connected since the last call.
    bool reached() {
        pollfd waiting{socket, POLLIN, 0};
        if (::poll(&waiting, 1, 0) <= 0) return false;
        const int client = ::accept(socket, nullptr, nullptr);
        if (client >= 0) ::close(client);
        return client >= 0;
    }

    int port = 0;

private:
    int socket = -1;
};

// An environment variable set for the life of the guard.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const QString& value) : name(name) { qputenv(name, value.toLocal8Bit()); }
    ~EnvironmentGuard() { qunsetenv(name); }

private:
    const char* name;
};

const QByteArray password(FtpTestServer::password);

// Nothing of the login went in clear through the relay: no password, no USER.
void expectLoginEncrypted(const CapturedServer& relay) {
    const QByteArray sent = relay.sent();
    EXPECT_FALSE(sent.contains(password));
    EXPECT_FALSE(sent.contains("USER ")) << sent.left(40).toStdString();
}

// One of the server certificates of TestCertificates.
using Certificate = const TestCertificates::Server TestCertificates::*;

class FtpSecure : public ::testing::Test, public MirrorFolders {
public:
    void SetUp() override {
        ASSERT_TRUE(temporary.isValid());
        ASSERT_TRUE(certificates.error.isEmpty()) << certificates.error.toStdString();
    }

    // A site to mirror: new pages, a changed one and a stale one on the server.
    void writeSite(int jobs) {
        ASSERT_TRUE(clearFolders());
        writeTreeFile(local, QStringLiteral("index.htm"), "top page");
        for (int job = 1; job <= jobs; ++job) {
            const QString folder = QStringLiteral("job%1/").arg(job);
            writeTreeFile(local, folder + QStringLiteral("index.htm"), "job page " + QByteArray::number(job));
            writeTreeFile(local, folder + QStringLiteral("p0001_t.jpg"), "thumb " + QByteArray::number(job));
            writeTreeFile(local, folder + QStringLiteral("stat.png"), "stat " + QByteArray::number(job));
        }
        writeTreeFile(site, QStringLiteral("index.htm"), "old top page");
        writeTreeFile(site, QStringLiteral("stale.htm"), "to delete");
    }
    // The settings of a run through the relay, to a server URL of the scheme ("ftps://")
    // without a port: fServerPort names the relay's.
    _kqFtpSettings settingsThrough(const CapturedServer& relay, const char* scheme) const {
        _kqFtpSettings settings = mirrorSettings(relay.server(), local);
        settings.fServer = QLatin1StringView(scheme) + QStringLiteral("127.0.0.1");
        return settings;
    }

    // A run with `settings` that lands every page in its run, never saying `neverSaid`, nor
    // that the login went unencrypted.
    void landsEveryPage(const _kqFtpSettings& settings, const QString& neverSaid) const {
        MirrorRun run;
        run.run(settings, false);
        ASSERT_EQ(run.results.size(), 1);
        EXPECT_EQ(run.results.first().endedAtStep, -1) << run.allText().toStdString();
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(readTreeWithoutProbe(site), readTreeWithoutProbe(local)) << run.allText().toStdString();
        EXPECT_FALSE(run.logged(neverSaid)) << run.allText().toStdString();
        EXPECT_FALSE(run.logged(QStringLiteral("unencrypted")));
    }

    const TestCertificates certificates{temporary.filePath(QStringLiteral("tls"))};
    const EnvironmentGuard authorityTrusted{_kqFtpSession::caFileVariable, certificates.authority};
    const QString captureFile = temporary.filePath(QStringLiteral("capture"));
    const QString commandLog = temporary.filePath(QStringLiteral("commands.log"));
};

QStringList passwordCommands(const QString& commandLog) {
    QStringList received;
    for (const ServerCommand& command : readCommandLog(commandLog))
        if (command.command == u"PASS") received << command.line();
    return received;
}

// How a server offers TLS.
enum class Tls { offered, required, implicit };

// The certificates a server shows, and how a run that fails on one says why and what to
// do (null for the one the test trusts).
struct CertificateCase {
    const char* name;
    Certificate certificate;
    const char* problem;  // libcurl's words
    const char* names;    // the certificate's subject alternative names
    const char* advice;   // %1: the fingerprint `authority` names
    const QString TestCertificates::* authority = nullptr;
};
const CertificateCase certificateCases[] = {
    {"certificate trusted", &TestCertificates::trusted, nullptr, nullptr, nullptr},
    {"certificate signed by itself", &TestCertificates::selfSigned, "SSL certificate problem: self-signed certificate",
     "IP:127.0.0.1", "trust it in the system's certificate store or in the file SSL_CERT_FILE names"},
    {"certificate for another name", &TestCertificates::otherName,
     "SSL: no alternative certificate subject name matches target host name '127.0.0.1'", "DNS:elsewhere.invalid",
     "write the name it is for in fServer: elsewhere.invalid"},
    {"certificate expired", &TestCertificates::expired, "SSL certificate problem: certificate has expired",
     "IP:127.0.0.1", "the server needs a certificate that is valid now (or the clocks are wrong)"},
    // The server's chain is incomplete: trusting the server's certificate is not the remedy.
    {"certificate sent without its intermediate authority", &TestCertificates::withoutIntermediate,
     "SSL certificate problem: unable to get local issuer certificate", "IP:127.0.0.1",
     "it came without the certificate of the authority that signed it (CN=kqtestFtp test intermediate): the server "
     "must send its whole chain"},
    // What a user would trust is the authority, by its own fingerprint.
    {"certificate of an authority nobody trusts", &TestCertificates::untrustedChain,
     "SSL certificate problem: self-signed certificate in certificate chain", "IP:127.0.0.1",
     "trust its authority CN=kqtestFtp untrusted authority, SHA-256 %1, in the system's certificate store or in the "
     "file SSL_CERT_FILE names",
     &TestCertificates::untrustedAuthoritySha256},
};

// One server of the matrix, as a test starts it, and whether the password reached it.
class MatrixServer {
public:
    virtual ~MatrixServer() = default;
    virtual bool isListening() const = 0;
    virtual int port() const = 0;
    virtual bool passwordReached() const = 0;
};

// Every kind of server of `start` (TLS offered, required, implicit; TLS 1.2 or 1.3 alone)
// with every certificate: the password travels encrypted to a server whose certificate
// was verified, or not at all. A run against a verified server mirrors the site (and the
// run after it finds nothing to do); every other run ends at step 2, before the login,
// with why, the certificate's subject, names and SHA-256 fingerprint, and what to do.
template <typename Start>
void passwordGoesEncryptedToAVerifiedServerOrNowhere(FtpSecure& test, Start start, const QString& user) {
    for (const Tls tls : {Tls::offered, Tls::required, Tls::implicit})
        for (const char* version : {"1.2", "1.3"})
            for (const CertificateCase& c : certificateCases) {
                const char* mode = tls == Tls::offered ? "TLS offered" : tls == Tls::required ? "TLS required" : "implicit TLS";
                SCOPED_TRACE(std::string(mode) + ", TLS " + version + " only, " + c.name);
                const TestCertificates::Server& certificate = test.certificates.*c.certificate;
                test.writeSite(2);
                QFile::remove(test.captureFile);
                const QMap<QString, QByteArray> before = readTree(test.site);
                const std::unique_ptr<MatrixServer> server = start(certificate, tls, QString::fromLatin1(version));
                if (!server) return;  // skipped
                ASSERT_TRUE(server->isListening());
                const CapturedServer relay(test.captureFile, server->port());
                ASSERT_TRUE(relay.server().isListening());
                _kqFtpSettings settings = test.settingsThrough(relay, tls == Tls::implicit ? "ftps://" : "");
                settings.fUser = user;

                MirrorRun run;
                run.run(settings, false);
                ASSERT_EQ(run.results.size(), 1);
                // Where the password went: never in clear, and to the server only when its
                // certificate was verified.
                const QByteArray sent = relay.sent();
                EXPECT_FALSE(sent.contains(password));
                EXPECT_FALSE(sent.contains("USER ")) << sent.left(40).toStdString();
                if (tls != Tls::implicit) {
                    EXPECT_TRUE(sent.startsWith("AUTH TLS\r\n")) << sent.left(40).toStdString();
                }
                EXPECT_EQ(server->passwordReached(), !c.problem) << run.allText().toStdString();
                EXPECT_FALSE(run.logged(QStringLiteral("unencrypted")));
                if (!c.problem) {
                    EXPECT_EQ(run.results.first().endedAtStep, -1) << run.allText().toStdString();
                    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
                    EXPECT_EQ(readTreeWithoutProbe(test.site), readTreeWithoutProbe(test.local)) << run.allText().toStdString();
                    run.run(settings, false);
                    EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 0 files to copy (0 kB )")))
                        << run.allText().toStdString();
                    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
                    continue;
                }
                EXPECT_EQ(run.results.first().endedAtStep, 2);
                EXPECT_EQ(readTree(test.site), before);
                QString advice = QString::fromLatin1(c.advice);
                if (c.authority) advice = advice.arg(test.certificates.*c.authority);
                const QString said =
                    QStringLiteral("Unable to connect to FTP or ftp directory not right ") +
                    QLatin1StringView(tls == Tls::implicit ? "ftps://" : "ftp://") +
                    QStringLiteral("127.0.0.1:%1;   the server's certificate could not be verified: %2; certificate "
                                   "CN=kqtestFtp test server, %3, SHA-256 %4; %5!")
                        .arg(QString::number(relay.server().serverPort()), QLatin1StringView(c.problem),
                             QLatin1StringView(c.names), certificate.sha256, advice);
                EXPECT_EQ(run.linesStartingWith(said), 1) << said.toStdString() << "\n" << run.allText().toStdString();
            }
}

// A server that takes the tests' user, and logs each command (ftpTestServer.py).
class PyftpdlibServer : public MatrixServer {
public:
    PyftpdlibServer(const QString& root, const QString& commandLog, const QStringList& flavour)
        : commands(commandLog), server(root, QStringList{QStringLiteral("--log"), commandLog} + flavour) {}
    bool isListening() const override { return server.isListening(); }
    int port() const override { return server.serverPort(); }
    bool passwordReached() const override { return !passwordCommands(commands).isEmpty(); }

    QString commands;
    FtpTestServer server;
};

TEST_F(FtpSecure, PyftpdlibGetsThePasswordEncryptedAndVerifiedOrNotAtAll) {
    const auto start = [&](const TestCertificates::Server& certificate, Tls tls, const QString& version) {
        QFile::remove(commandLog);
        QStringList flavour{QStringLiteral("--tls"), certificate.both, QStringLiteral("--tls-only"), version};
        if (tls == Tls::required) flavour << QStringLiteral("--tls-required");
        if (tls == Tls::implicit) flavour << QStringLiteral("--implicit-tls");
        return std::make_unique<PyftpdlibServer>(remote, commandLog, flavour);
    };
    passwordGoesEncryptedToAVerifiedServerOrNowhere(*this, start, QString::fromLatin1(FtpTestServer::user));
}

// vsftpd, anonymous, offering TLS as `tls` says with `certificate`, speaking TLS `version`
// alone: it logs each login with its password.
class VsftpdServer : public MatrixServer {
public:
    VsftpdServer(const QString& root, const QString& writable, const QString& logFile,
                 const TestCertificates::Server& certificate, Tls tls, const QString& version)
        : server(root, DebianFtpServer::Anonymous{writable, logFile, version}, settings(certificate, tls)) {}
    bool isListening() const override { return server.isListening(); }
    int port() const override { return server.serverPort(); }
    bool passwordReached() const override { return server.log().contains(QStringLiteral("OK LOGIN")); }
    DebianFtpServer server;

private:
    static QStringList settings(const TestCertificates::Server& certificate, Tls tls) {
        QStringList lines{QStringLiteral("ssl_enable=YES"), QStringLiteral("allow_anon_ssl=YES"),
                          QStringLiteral("rsa_cert_file=") + certificate.certificate,
                          QStringLiteral("rsa_private_key_file=") + certificate.key};
        if (tls == Tls::required)
            lines << QStringLiteral("force_anon_logins_ssl=YES") << QStringLiteral("force_anon_data_ssl=YES");
        if (tls == Tls::implicit) lines << QStringLiteral("implicit_ssl=YES");
        return lines;
    }
};

// vsftpd refuses libcurl's data connections under TLS 1.3 now and then ("522 SSL connection
// failed: session reuse required"): here every run over a trusted certificate must land
// every upload too, and the next find nothing to do.
TEST_F(FtpSecure, VsftpdGetsThePasswordEncryptedAndVerifiedOrNotAtAll) {
    int started = 0;
    QString skipped;
    const auto start = [&](const TestCertificates::Server& certificate, Tls tls,
                           const QString& version) -> std::unique_ptr<MatrixServer> {
        const QString logFile = temporary.filePath(QStringLiteral("vsftpd-%1.log").arg(++started));
        auto server = std::make_unique<VsftpdServer>(remote, site, logFile, certificate, tls, version);
        if (server->server.cannotRunHere()) {
            skipped = server->server.whyNotListening();
            return nullptr;
        }
        EXPECT_TRUE(server->isListening()) << server->server.whyNotListening().toStdString();
        return server;
    };
    passwordGoesEncryptedToAVerifiedServerOrNowhere(*this, start, QString::fromLatin1(DebianFtpServer::anonymousUser));
    if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
}

// vsftpd speaking TLS 1.3 alone refuses libcurl's data connections now and then, also after
// the first bytes of an upload went (a page of 2 MB): run after run with changes, over
// ftp:// (its answer to AUTH TLS as it is, or made 334 by a relay) and ftps://, every
// upload lands in its run, and nothing of the login goes in clear.
TEST_F(FtpSecure, ATls13OnlyVsftpdTakesEveryUploadInItsRun) {
    const struct {
        const char* name;
        Tls tls;
        const char* authReply;  // the relay's, null for none
    } cases[] = {
        {"ftp://", Tls::offered, nullptr},
        {"ftp://, AUTH TLS answered 334", Tls::offered, "334"},
        {"ftps://", Tls::implicit, nullptr},
    };
    constexpr int runs = 6;
    constexpr int bigPage = 2 << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSite(2);
        QFile::remove(captureFile);
        const VsftpdServer server(remote, site, temporary.filePath(QStringLiteral("vsftpd.log")), certificates.trusted,
                                  c.tls, QStringLiteral("1.3"));
        if (server.server.cannotRunHere()) GTEST_SKIP() << server.server.whyNotListening().toStdString();
        ASSERT_TRUE(server.isListening()) << server.server.whyNotListening().toStdString();
        QStringList relayOptions;
        if (c.authReply) relayOptions << QStringLiteral("--auth-reply") << QLatin1StringView(c.authReply);
        const CapturedServer relay(captureFile, server.port(), relayOptions);
        ASSERT_TRUE(relay.server().isListening());
        _kqFtpSettings settings = settingsThrough(relay, c.tls == Tls::implicit ? "ftps://" : "");
        settings.fUser = QString::fromLatin1(DebianFtpServer::anonymousUser);
        for (int round = 1; round <= runs; ++round) {
            SCOPED_TRACE(round);
            // A size of its own each round: a change of the same size within the clock
            // margin would not be seen.
            const QByteArray mark = "round " + QByteArray::number(round) + QByteArray(round, '.');
            writeTreeFile(local, QStringLiteral("job1/big.htm"), QByteArray(bigPage + round, 'a' + char(round)));
            writeTreeFile(local, QStringLiteral("index.htm"), "top page, " + mark);
            writeTreeFile(local, QStringLiteral("job2/index.htm"), "job page 2, " + mark);
            writeTreeFile(local, QStringLiteral("job2/new%1.htm").arg(round), mark);
            landsEveryPage(settings, QStringLiteral("space"));
        }
        expectLoginEncrypted(relay);
        EXPECT_TRUE(server.passwordReached());
    }
}

// A server that refuses AUTH TLS gets the login in clear, said once; a machine in the
// middle that takes AUTH TLS and then speaks plain text, or closes, gets nothing of the
// login, nor does a server that asks for a client certificate: the run ends at step 2 with
// why.
TEST_F(FtpSecure, OnlyAServerThatRefusesTlsGetsALoginInClear) {
    const struct {
        const char* name;
        QStringList serverFlavour;
        const char* answerAuthTls;  // the relay's, null for a plain relay
        bool passwordInClear;
        const char* said;  // %1 the port
        QStringList thenOneOf;  // what may follow it, when libcurl's words depend on timing
    } cases[] = {
        {"no TLS", {}, nullptr, true, "ftp://127.0.0.1:%1; the server offers no encryption; the login goes unencrypted!", {}},
        {"AUTH TLS taken, then plain text", {}, "plain", false,
         "Unable to connect to FTP or ftp directory not right ftp://127.0.0.1:%1;   the encrypted connection could "
         "not be made: ", {}},
        {"AUTH TLS taken, then the connection closed", {}, "close", false,
         "Unable to connect to FTP or ftp directory not right ftp://127.0.0.1:%1;   the encrypted connection could "
         "not be made: ", {}},
        {"a client certificate asked for under TLS 1.2",
         {QStringLiteral("--tls"), certificates.trusted.both, QStringLiteral("--tls-only"), QStringLiteral("1.2"),
          QStringLiteral("--require-client-certificate")},
         nullptr, false,
         "Unable to connect to FTP or ftp directory not right ftp://127.0.0.1:%1;   the encrypted connection could "
         "not be made: ", {}},
        // The handshake ends on the client's side first: the server's refusal comes as the
        // answer to the encrypted USER, as its alert or, when the alert was lost in the
        // server's close, as the end of the connection.
        {"a client certificate asked for under TLS 1.3",
         {QStringLiteral("--tls"), certificates.trusted.both, QStringLiteral("--tls-only"), QStringLiteral("1.3"),
          QStringLiteral("--require-client-certificate")},
         nullptr, false, "Unable to connect to FTP or ftp directory not right ftp://127.0.0.1:%1;   ",
         {QStringLiteral("OpenSSL SSL_read: "), QStringLiteral("response reading failed")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSite(1);
        QFile::remove(captureFile);
        QFile::remove(commandLog);
        const QMap<QString, QByteArray> before = readTree(site);
        const FtpTestServer server(remote, QStringList{QStringLiteral("--log"), commandLog} + c.serverFlavour);
        ASSERT_TRUE(server.isListening());
        QStringList relayFlavour{QStringLiteral("--to"), QString::number(server.serverPort())};
        if (c.answerAuthTls) relayFlavour << QStringLiteral("--answer-auth-tls") << QLatin1StringView(c.answerAuthTls);
        const FtpTestServer relay(captureFile, relayFlavour, "loopbackCapture.py");
        ASSERT_TRUE(relay.isListening());
        _kqFtpSettings settings = mirrorSettings(server, local);
        settings.fServerPort = relay.serverPort();

        MirrorRun run;
        run.run(settings, false);
        ASSERT_EQ(run.results.size(), 1);
        QFile capture(captureFile);
        ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
        const QByteArray sent = capture.readAll();
        EXPECT_TRUE(sent.startsWith("AUTH TLS\r\n")) << sent.left(40).toStdString();
        EXPECT_EQ(sent.contains(password), c.passwordInClear);
        EXPECT_EQ(sent.contains("USER "), c.passwordInClear);
        EXPECT_EQ(passwordCommands(commandLog).size(), c.passwordInClear ? 1 : 0);
        const QString said = QString::fromLatin1(c.said).arg(relay.serverPort());
        EXPECT_EQ(run.linesStartingWith(said), 1) << run.allText().toStdString();
        if (!c.thenOneOf.isEmpty()) {
            const QString then = run.lineStarting(said).sliced(said.size());
            EXPECT_TRUE(std::ranges::any_of(c.thenOneOf, [&](const QString& start) { return then.startsWith(start); }))
                << then.toStdString();
        }
        if (c.passwordInClear) {
            EXPECT_EQ(run.results.first().endedAtStep, -1) << run.allText().toStdString();
            EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
            EXPECT_EQ(readTreeWithoutProbe(site), readTreeWithoutProbe(local));
        } else {
            EXPECT_EQ(run.results.first().endedAtStep, 2);
            EXPECT_EQ(readTree(site), before);
        }
    }
}

// A server that refuses data connections under TLS 1.3 (vsftpd's "522 ... session reuse
// required", proftpd's "425 Unable to build data connection") gets the rest of the run over a
// new connection with TLS 1.2, said once: every upload lands, and both logins went encrypted.
TEST_F(FtpSecure, ARefusedDataConnectionUnderTls13GoesOnWithTls12) {
    for (const char* refusal : {"522 SSL connection failed: session reuse required",
                                "425 Unable to build data connection: Operation not permitted"}) {
        SCOPED_TRACE(refusal);
        writeSite(2);
        QFile::remove(commandLog);
        const PyftpdlibServer server(remote, commandLog,
                                     {QStringLiteral("--tls"), certificates.trusted.both,
                                      QStringLiteral("--refuse-tls13-data"), QLatin1StringView(refusal)});
        ASSERT_TRUE(server.isListening());
        const CapturedServer relay(captureFile, server.port());
        ASSERT_TRUE(relay.server().isListening());
        MirrorRun run;
        run.run(settingsThrough(relay, ""), false);
        EXPECT_EQ(run.results.first().endedAtStep, -1) << run.allText().toStdString();
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(readTreeWithoutProbe(site), readTreeWithoutProbe(local)) << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("The FTP server refused a data connection under TLS 1.3")), 1)
            << run.allText().toStdString();
        // libcurl's own words depend on when the data connection closed ("server did not report
        // OK, got 522", "Send failure: Broken pipe; the server says 522 ...", and where it finds
        // the data connection closed before the reply comes, "Recv failure: Connection reset by
        // peer" alone).
        EXPECT_TRUE(run.logged(QStringLiteral("): the run goes on over a new connection with TLS 1.2!")))
            << run.allText().toStdString();
        EXPECT_EQ(passwordCommands(commandLog).size(), 2);
        EXPECT_FALSE(relay.sent().contains(password));
    }
}

// A server that took the login encrypted and then refuses encrypted data connections
// (PROT P) gets nothing in clear: the run ends at step 2 before any listing or upload. So
// does one whose answer to AUTH TLS is 334 (accepted, security data needed), which libcurl
// goes on with as with 234: the connection, not the code, tells that it is encrypted. A
// server that ends the connection after its refusal refused all the same: its end is no
// broken connection, and step 2 does not go again.
TEST_F(FtpSecure, NothingGoesInClearAfterAnEncryptedLogin) {
    struct Case {
        const char* authReply;
        bool endsAfterRefusal;
    };
    for (const Case& refusal : {Case{"234", false}, Case{"334", false}, Case{"234", true}}) {
        const char* authReply = refusal.authReply;
        SCOPED_TRACE(std::string(authReply) + (refusal.endsAfterRefusal ? ", ended after the refusal" : ""));
        writeSite(1);
        QFile::remove(captureFile);
        QFile::remove(commandLog);
        const QMap<QString, QByteArray> before = readTree(site);
        QStringList options{QStringLiteral("--tls"), certificates.trusted.both, QStringLiteral("--refuse-commands"),
                            QStringLiteral("PROT"), QStringLiteral("--command-refusal"),
                            QStringLiteral("534 Data protection refused.")};
        if (refusal.endsAfterRefusal) options << QStringLiteral("--close-after-refusal");
        const PyftpdlibServer server(remote, commandLog, options);
        ASSERT_TRUE(server.isListening());
        const CapturedServer relay(captureFile, server.port(),
                                   {QStringLiteral("--auth-reply"), QLatin1StringView(authReply)});
        ASSERT_TRUE(relay.server().isListening());
        MirrorRun run;
        run.run(settingsThrough(relay, ""), false);
        EXPECT_EQ(run.results.first().endedAtStep, 2);
        // libcurl writes no words of its own here: its description of the result stands
        // in their place.
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("Unable to connect to FTP or ftp directory not right "
                                                       "ftp://127.0.0.1:%1;   the server refuses encrypted data "
                                                       "connections (PROT P), and nothing goes in clear after an "
                                                       "encrypted login: Requested SSL level failed; the server says "
                                                       "534 Data protection refused!")
                                            .arg(relay.server().serverPort())),
                  1)
            << run.allText().toStdString();
        EXPECT_FALSE(run.logged(QStringLiteral("unencrypted")));
        // The password went encrypted to the verified server, once.
        const QByteArray sent = relay.sent();
        EXPECT_FALSE(sent.contains(password));
        EXPECT_FALSE(sent.contains("USER ")) << sent.left(40).toStdString();
        EXPECT_EQ(passwordCommands(commandLog).size(), 1);
        QStringList received;
        for (const ServerCommand& command : readCommandLog(commandLog)) received << command.command;
        EXPECT_TRUE(received.contains(QStringLiteral("PROT"))) << received.join(u' ').toStdString();
        for (const char* data : {"PASV", "EPSV", "PORT", "LIST", "STOR"})
            EXPECT_FALSE(received.contains(QLatin1StringView(data))) << received.join(u' ').toStdString();
        EXPECT_EQ(readTree(site), before);
    }
}

// A connection made again in the course of a run (a new one after an unclear answer, a
// TLS 1.2 one after a data connection refused under TLS 1.3) to a server that spoke TLS to
// the first and now refuses it: AUTH TLS refused, a "334" followed by plain text, or
// another certificate than the first connection verified (one signed by itself). The run
// stops there, as at step 2, with one line that says so, its only error line (another
// certificate with both fingerprints), instead of a connection and a certificate's text for each entry left;
// nothing of the login goes in clear, nor to the other server. Every page holds its old
// or its new bytes, and the next run mends what is left.
TEST_F(FtpSecure, ALaterConnectionThatRefusesTheTlsTheServerSpokeStopsTheRun) {
    const QString refused = QStringLiteral("The FTP server spoke TLS earlier in this run and now refuses it; ");
    const QString otherCertificate =
        QStringLiteral("The FTP server spoke TLS earlier in this run and now shows another certificate; certificate "
                       "CN=kqtestFtp test server, IP:127.0.0.1, SHA-256 %1; the run's first connection verified "
                       "SHA-256 %2: something else may answer for the server; nothing more is sent to it in this "
                       "run, and nothing of the login went to it!")
            .arg(certificates.selfSigned.sha256, certificates.trusted.sha256);
    const QStringList unclearRename{QStringLiteral("--answer-rnto"), QStringLiteral("150 Opening.")};
    const struct {
        const char* name;
        QStringList firstServer;  // its flavour: how it makes the run connect again
        QStringList relay;        // the relay's flavour; --then-to: to a server with another certificate
        QString said;             // the line
        QString saidEnd;          // what it ends with
        int endedAt;              // the step
    } cases[] = {
        {"AUTH TLS refused after an unclear answer", unclearRename,
         {QStringLiteral("--from-connection"), QStringLiteral("2"), QStringLiteral("--answer-auth-tls"),
          QStringLiteral("refuse")},
         refused + QStringLiteral("Requested SSL level failed; the server says 500 This security scheme is not "
                                  "implemented: nothing more is sent to it in this run, and nothing of the login went "
                                  "in clear!"),
         {}, 6},
        {"a 334 and then plain text after an unclear answer", unclearRename,
         {QStringLiteral("--from-connection"), QStringLiteral("2"), QStringLiteral("--answer-auth-tls"),
          QStringLiteral("plain"), QStringLiteral("--auth-reply"), QStringLiteral("334")},
         refused, QStringLiteral("wrong version number: nothing more is sent to it in this run, and nothing of the "
                                 "login went in clear!"),
         6},
        {"another certificate after an unclear answer", unclearRename, {QStringLiteral("--then-to")}, otherCertificate,
         {}, 6},
        {"another certificate for TLS 1.2 after a data connection refused under TLS 1.3",
         {QStringLiteral("--refuse-tls13-data")}, {QStringLiteral("--then-to")}, otherCertificate, {}, 2},
    };
    const QString secondCommands = temporary.filePath(QStringLiteral("second.log"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSite(2);
        writeTreeFile(site, QStringLiteral("job1/index.htm"), "old job page");
        QFile::remove(captureFile);
        QFile::remove(commandLog);
        QFile::remove(secondCommands);
        const QMap<QString, QByteArray> before = readTreeWithoutProbe(site), wanted = readTreeWithoutProbe(local);
        const PyftpdlibServer first(remote, commandLog,
                                    QStringList{QStringLiteral("--tls"), certificates.trusted.both} + c.firstServer);
        const PyftpdlibServer second(remote, secondCommands, {QStringLiteral("--tls"), certificates.selfSigned.both});
        ASSERT_TRUE(first.isListening());
        ASSERT_TRUE(second.isListening());
        QStringList relayFlavour = c.relay;
        if (relayFlavour == QStringList{QStringLiteral("--then-to")}) relayFlavour << QString::number(second.port());
        const CapturedServer relay(captureFile, first.port(), relayFlavour);
        ASSERT_TRUE(relay.server().isListening());
        MirrorRun run;
        run.run(settingsThrough(relay, ""), false);
        EXPECT_EQ(run.results.first().endedAtStep, c.endedAt) << run.allText().toStdString();
        const QString line = run.lineStarting(c.said);
        EXPECT_TRUE(line.endsWith(c.saidEnd.isEmpty() ? c.said : c.saidEnd)) << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("The FTP server spoke TLS earlier in this run")), 1)
            << run.allText().toStdString();
        // The stop's only error line: what failed after it is no stop of its own.
        EXPECT_EQ(std::count_if(run.lines.cbegin(), run.lines.cend(),
                                [](const LogLine& logged) { return logged.level == kqLogError; }),
                  1)
            << run.allText().toStdString();
        EXPECT_FALSE(run.logged(QStringLiteral("could not be verified"))) << run.allText().toStdString();
        EXPECT_GT(run.mirror.failedCount(), 0);
        // One connection made again, and nothing after it; the first server had the login,
        // encrypted, the second none.
        const QByteArray sent = relay.sent();
        EXPECT_EQ(sent.count("AUTH TLS"), 2) << run.allText().toStdString();
        EXPECT_FALSE(sent.contains(password));
        EXPECT_FALSE(sent.contains("USER ")) << sent.left(40).toStdString();
        EXPECT_EQ(passwordCommands(commandLog).size(), 1);
        for (const ServerCommand& command : readCommandLog(secondCommands))
            EXPECT_TRUE(command.command != u"USER" && command.command != u"PASS") << command.line().toStdString();
        // Every page whole, old or new; what a replacement left, the next run mends.
        const QMap<QString, QByteArray> after = readTreeWithoutProbe(site);
        for (auto page = after.begin(); page != after.end(); ++page)
            EXPECT_TRUE(page.value() == wanted.value(page.key()) || page.value() == before.value(page.key()) ||
                        page.key().contains(QStringLiteral("kqtestFtp-")))
                << page.key().toStdString();

        run.run(mirrorSettings(first.server, local), false);
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(readTreeWithoutProbe(site), wanted) << run.allText().toStdString();
    }
}

// A server that took PROT P and whose data connections then cannot be encrypted (a relay
// that speaks TLS on the control connection, tlsDataRelay.py): plain text on them (a
// listing's, at the login; an upload's, where the server takes the client's TLS hello for
// the file and answers nothing), or a certificate signed by itself. The run stops at the
// first, within seconds, with one error line (a certificate's names the fingerprint the
// first connection verified), on its one login (no TLS 1.2 tried first, whether libcurl read
// the server's "150" before the handshake failed or not), and nothing cut stands under a
// page's name; the next run mends what was left. What fails after the stop says what stopped
// it, never a refusal. A data connection whose certificate is another one that verifies for
// the server's name (a site behind several servers) is taken: that run lands whole.
TEST_F(FtpSecure, ADataConnectionThatCannotBeEncryptedStopsTheRunInOneLine) {
    const QString refusal = QStringLiteral("The FTP server took encrypted data connections (PROT P), and one of "
                                           "them could not be encrypted; ");
    // Another certificate that verifies: the one an intermediate authority signed, with it.
    const QString otherValid = temporary.filePath(QStringLiteral("other-valid.pem"));
    {
        QByteArray chain;
        for (const QString& part : {certificates.withoutIntermediate.certificate,
                                    temporary.filePath(QStringLiteral("tls/intermediate.pem")),
                                    certificates.withoutIntermediate.key}) {
            QFile file(part);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << part.toStdString();
            chain += file.readAll();
        }
        QFile file(otherValid);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(chain) == chain.size());
    }
    const struct {
        const char* name;
        QStringList data;  // the relay's --data, and what goes with it
        QString said;      // what the error line holds (a pattern)
        int endedAt;       // the step, -1 for a run that went through
        QString saidAfter = {};  // what a failure after the stop says of it
    } cases[] = {
        {"plain data connections", {QStringLiteral("plain")}, QStringLiteral("wrong version number"), 2},
        {"plain stores", {QStringLiteral("plain"), QStringLiteral("--stores-only")},
         QStringLiteral("SSL connection timeout"), 6,
         QStringLiteral("not sent: a data connection could not be encrypted earlier in this run")},
        {"a certificate signed by itself", {certificates.selfSigned.both},
         QStringLiteral("not the certificate the run's first connection verified \\(SHA-256 %1\\)")
             .arg(certificates.trusted.sha256),
         2},
        {"a certificate signed by itself on stores", {certificates.selfSigned.both, QStringLiteral("--stores-only")},
         QStringLiteral("not the certificate the run's first connection verified \\(SHA-256 %1\\)")
             .arg(certificates.trusted.sha256),
         6, QStringLiteral("not sent: a data connection showed another certificate earlier in this run")},
        {"a certificate for another name on stores", {certificates.otherName.both, QStringLiteral("--stores-only")},
         // libcurl's words where it reported the names itself, the run's where libcurl took the
         // refused connection for a failed passive one: which comes first is timing.
         QStringLiteral("SSL: no (name of the certificate matches the server's name|alternative certificate subject "
                        "name matches target host name '127\\.0\\.0\\.1'); certificate CN=kqtestFtp test server, "
                        "DNS:elsewhere\\.invalid"),
         6,
         QStringLiteral("not sent: a data connection showed another certificate earlier in this run")},
        {"another certificate that verifies", {otherValid}, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSite(2);
        writeTreeFile(site, QStringLiteral("job1/index.htm"), "old job page");
        QFile::remove(commandLog);
        const QMap<QString, QByteArray> before = readTreeWithoutProbe(site), wanted = readTreeWithoutProbe(local);
        const FtpTestServer server(remote, {QStringLiteral("--log"), commandLog});
        ASSERT_TRUE(server.isListening());
        const QStringList relayArguments{QStringLiteral("--to"), QString::number(server.serverPort())};
        {
            const FtpTestServer relay(certificates.trusted.both,
                                      relayArguments + QStringList{QStringLiteral("--data")} + c.data,
                                      "tlsDataRelay.py");
            ASSERT_TRUE(relay.isListening());
            MirrorRun run;
            QElapsedTimer took;
            took.start();
            run.run(mirrorSettings(relay, local), false);
            EXPECT_EQ(run.results.first().endedAtStep, c.endedAt) << run.allText().toStdString();
            const auto errorLines = std::count_if(run.lines.cbegin(), run.lines.cend(),
                                                  [](const LogLine& logged) { return logged.level == kqLogError; });
            if (c.endedAt < 0) {
                EXPECT_EQ(errorLines, 0) << run.allText().toStdString();
                EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
                EXPECT_EQ(readTreeWithoutProbe(site), wanted) << run.allText().toStdString();
                continue;
            }
            // The upload's waits out libcurl's handshake time (10 s) once; before, each entry
            // left did, over a new connection each.
            EXPECT_LT(took.elapsed(), 45000) << run.allText().toStdString();
            EXPECT_EQ(errorLines, 1) << run.allText().toStdString();
            const QString line = run.lineStarting(refusal);
            EXPECT_TRUE(line.contains(QRegularExpression(c.said))) << run.allText().toStdString();
            EXPECT_TRUE(line.endsWith(QStringLiteral(": nothing more is sent to it in this run, and nothing of the "
                                                     "data went in clear!")))
                << line.toStdString();
            EXPECT_FALSE(run.logged(QStringLiteral("refused the encryption"))) << run.allText().toStdString();
            if (!c.saidAfter.isEmpty()) {
                EXPECT_TRUE(run.logged(c.saidAfter)) << run.allText().toStdString();
            }
            EXPECT_GT(run.mirror.failedCount(), 0);
            // Found on the connection it came on, whichever reply libcurl read before its
            // handshake failed: no other connection, no TLS 1.2 tried first.
            int logins = 0;
            for (const ServerCommand& command : readCommandLog(commandLog)) logins += command.command == u"USER";
            EXPECT_EQ(logins, 1) << run.allText().toStdString();
            EXPECT_FALSE(run.logged(QStringLiteral("TLS 1.2"))) << run.allText().toStdString();
            // Every page whole, old or new; what a replacement left, the next run mends.
            const QMap<QString, QByteArray> after = readTreeWithoutProbe(site);
            for (auto page = after.begin(); page != after.end(); ++page)
                EXPECT_TRUE(page.value() == wanted.value(page.key()) || page.value() == before.value(page.key()) ||
                            page.key().contains(QStringLiteral("kqtestFtp-")))
                    << page.key().toStdString();
        }
        const FtpTestServer relay(certificates.trusted.both, relayArguments, "tlsDataRelay.py");
        MirrorRun run;
        run.run(mirrorSettings(relay, local), false);
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(readTreeWithoutProbe(site), wanted) << run.allText().toStdString();
    }
}

// A scheme that does not fit the port says which would: ftps:// to a port that greets in
// plain text, ftp:// to one that waits for TLS from the start (after the reply time-out).
// Nothing of the login is sent.
TEST_F(FtpSecure, ASchemeThatDoesNotFitThePortSaysWhichToUse) {
    const struct {
        const char* name;
        const char* scheme;
        bool implicitTls;
        const char* hint;
    } cases[] = {
        {"ftps:// to plain FTP", "ftps://", false,
         "; the port answers in plain text: it expects ftp:// (encrypted where the server offers TLS)!"},
        {"ftp:// to implicit TLS", "", true,
         "; the server sent no greeting: a port that waits for TLS from the start expects ftps://, or the server does "
         "not answer!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSite(1);
        QFile::remove(captureFile);
        QFile::remove(commandLog);
        QStringList flavour{QStringLiteral("--tls"), certificates.trusted.both};
        if (c.implicitTls) flavour << QStringLiteral("--implicit-tls");
        const PyftpdlibServer server(remote, commandLog, flavour);
        ASSERT_TRUE(server.isListening());
        const CapturedServer relay(captureFile, server.port());
        ASSERT_TRUE(relay.server().isListening());
        MirrorRun run;
        run.run(settingsThrough(relay, c.scheme), false);
        EXPECT_EQ(run.results.first().endedAtStep, 2);
        const QString line = run.lineStarting(QStringLiteral("Unable to connect to FTP"));
        EXPECT_TRUE(line.endsWith(QLatin1StringView(c.hint))) << run.allText().toStdString();
        EXPECT_FALSE(relay.sent().contains(password));
        EXPECT_FALSE(server.passwordReached());
    }
}

// A store that the server fails after it created the file (vsftpd does so when the data
// connection's TLS fails) is reported with the server's words and leaves no new copy:
// the page keeps its old copy, and nothing stands where none stood.
TEST_F(FtpSecure, AStoreTheServerFailsIsShownWithItsWordsAndLeavesNoNewCopy) {
    writeSite(1);
    const FtpTestServer server(remote, {QStringLiteral("--fail-stores-with"),
                                        QStringLiteral("522 SSL connection failed: session reuse required")});
    ASSERT_TRUE(server.isListening());
    MirrorRun run;
    _kqFtpSettings settings = mirrorSettings(server, local);
    run.run(settings, false);
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("Unable to upload file to ftp; /site/index.htm; server did not report "
                                                   "OK, got 522; the server says 522 SSL connection failed: session reuse "
                                                   "required!")),
              1)
        << run.allText().toStdString();
    EXPECT_EQ(run.mirror.failedCount(), 4);
    EXPECT_EQ(readTreeWithoutProbe(site), (QMap<QString, QByteArray>{{QStringLiteral("index.htm"), "old top page"},
                                                                      {QStringLiteral("job1"), "<dir>"}}))
        << run.allText().toStdString();
}

// An unclear answer drops the encrypted connection as it drops a plain one: a RNTO
// answered "150" and then "250" half a second later costs a login, and every page lands.
TEST_F(FtpSecure, AnUnclearAnswerDropsTheEncryptedConnectionToo) {
    writeSite(2);
    for (const char* page : {"job1/index.htm", "job2/index.htm"}) writeTreeFile(site, QLatin1StringView(page), "old");
    const FtpTestServer server(remote, {QStringLiteral("--log"), commandLog, QStringLiteral("--tls"), certificates.trusted.both,
                                        QStringLiteral("--tls-required"), QStringLiteral("--answer-rnto"),
                                        QStringLiteral("150 Opening."), QStringLiteral("--late-rnto-answer"),
                                        QStringLiteral("0.5")});
    ASSERT_TRUE(server.isListening());
    MirrorRun run;
    run.run(mirrorSettings(server, local), false);
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(readTreeWithoutProbe(site).value(QStringLiteral("job2/index.htm")), "job page 2");
    int logins = 0, renames = 0;
    for (const ServerCommand& command : readCommandLog(commandLog)) {
        logins += command.command == u"USER";
        renames += command.command == u"RNTO";
    }
    EXPECT_GT(renames, 2);
    EXPECT_EQ(logins, 1 + renames) << run.allText().toStdString();
}

// sftp://, and any other scheme than ftp:// and ftps://, is refused at step 0, before a
// connection: nothing reaches the server named. Neither does libcurl take any such URL
// from the session.
TEST_F(FtpSecure, OnlyFtpReachesAServer) {
    Listener listener;
    ASSERT_GT(listener.port, 0);
    const QString port = QString::number(listener.port);
    const QString sftp = QStringLiteral("SFTP is not supported, nothing was sent: the mirror speaks FTP, use ftp:// "
                                        "(encrypted where the server offers TLS) or ftps://!");
    const QString other =
        QStringLiteral("the scheme is not FTP, nothing was sent: use ftp:// (encrypted where the server offers TLS) "
                       "or ftps://!");
    const struct {
        QString server, shown, reason;
    } cases[] = {
        {QStringLiteral("sftp://127.0.0.1:") + port, QStringLiteral("sftp://127.0.0.1:") + port, sftp},
        {QStringLiteral("SFTP://farm:pw@127.0.0.1:") + port, QStringLiteral("SFTP://farm:********@127.0.0.1:") + port,
         sftp},
        {QStringLiteral("sftp://127.0.0.1"), QStringLiteral("sftp://127.0.0.1:22"), sftp},
        {QStringLiteral("http://127.0.0.1:") + port, QStringLiteral("http://127.0.0.1:") + port, other},
        {QStringLiteral("ftpes://127.0.0.1:") + port, QStringLiteral("ftpes://127.0.0.1:") + port, other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        MirrorRun run;
        _kqFtpSettings settings;
        settings.fServer = c.server;
        settings.fPass = QStringLiteral("pw");
        settings.localFolder = local;
        run.run(settings, false);
        EXPECT_EQ(run.steps, (QList<int>{0}));
        EXPECT_EQ(run.mirror.currentStep(), -1);
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("fServer refused; ") + c.shown + QStringLiteral("; ") + c.reason), 1)
            << run.allText().toStdString();
        EXPECT_FALSE(listener.reached());
    }

    // Below step 0: the session hands libcurl no other protocol. An ftp:// URL reaches the
    // listener (it is ended once it has), which shows that the others would have. libcurl
    // is set up as the mirror sets it up (the first to do so in a process decides).
    ASSERT_TRUE(kqFtpCurlGlobalInit());
    for (const char* scheme : {"sftp", "scp", "http", "ftp"}) {
        SCOPED_TRACE(scheme);
        bool reached = false;
        _kqFtpSession session([](int, int, const QString&) {},
                              [&] { return reached = reached || listener.reached(); });
        _kqFtpSettings settings;
        settings.fServer = QLatin1StringView(scheme) + QStringLiteral("://127.0.0.1:") + port;
        settings.fUser = QStringLiteral("farm");
        settings.fPass = QStringLiteral("pw");
        ASSERT_TRUE(session.open(settings));
        const int result = session.list(QStringLiteral("/"), nullptr, nullptr);
        const bool ftp = std::string_view(scheme) == "ftp";
        EXPECT_EQ(result, ftp ? CURLE_ABORTED_BY_CALLBACK : CURLE_UNSUPPORTED_PROTOCOL);
        EXPECT_EQ(reached || listener.reached(), ftp);
    }
    curl_global_cleanup();
}

// Over TLS the password passes through the TLS library on its way out: after the run no
// 8-bit copy of a password that the test holds as UTF-16 only is left in the process.
TEST_F(FtpSecure, LeavesNoEightBitCopyOfThePasswordAfterAnEncryptedLogin) {
    if (memorySearchSkipped) GTEST_SKIP() << memorySearchSkipped;
    writeSite(1);
    const FtpTestServer server(remote, {QStringLiteral("--tls"), certificates.trusted.both, QStringLiteral("--tls-required")});
    ASSERT_TRUE(server.isListening());
    const QString secret = QString::fromUtf16(u"Utf16-Only-Tls-Password-4711");
    {
        MirrorRun run;
        run.mirror.verbose = true;
        _kqFtpSettings settings = mirrorSettings(server, local);
        settings.fPass = QString();
        settings.fServer = QStringLiteral("ftp://an-account-of-the-farm:") + secret +
                           QStringLiteral("@127.0.0.1:%1").arg(server.serverPort());
        run.run(settings, true);
        EXPECT_TRUE(run.logged(QStringLiteral("SSL connection using TLSv1.3"))) << run.allText().toStdString();
        EXPECT_TRUE(run.logged(QStringLiteral("Access denied: 530"))) << run.allText().toStdString();
    }
    QByteArray latin1;
    latin1.reserve(secret.size());
    for (const QChar c : secret) latin1.append(char(c.unicode()));
    bool readable = false;
    const QStringList places = placesHolding(::getpid(), latin1, &readable);
    ASSERT_TRUE(readable);
    EXPECT_TRUE(places.isEmpty()) << places.join(u'\n').toStdString();
}

}  // namespace

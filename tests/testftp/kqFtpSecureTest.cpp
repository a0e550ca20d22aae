// Secure connections end to end. Against pyftpdlib's TLS handler (TLS offered or
// required, with a certificate the test trusts, one for another name, one signed by
// itself) and Debian's vsftpd (TLS required, implicit TLS on ftps://): where the password
// went (a relay on the loopback records what the client sends, and the servers' own logs
// what reached them), how the run ended and what it said, and the server's tree. And the
// schemes that reach no server at all.

#include "debianFtpServer.h"
#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "kqFtpCurlMemory.h"
#include "kqFtpSession.h"
#include "mirrorRun.h"
#include "processMemory.h"
#include "testCertificates.h"

#include <QDir>
#include <QFile>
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
    CapturedServer(const QString& captureFile, int serverPort)
        : file(captureFile),
          relay(captureFile, {QStringLiteral("--to"), QString::number(serverPort)}, "loopbackCapture.py") {}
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

// One of the server certificates of TestCertificates.
using Certificate = const TestCertificates::Server TestCertificates::*;

class FtpSecure : public ::testing::Test, protected MirrorFolders {
protected:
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

// ftp:// asks for TLS. A server that agrees with a certificate that is trusted and names
// it gets the login encrypted; one whose certificate cannot be verified gets no password
// over that connection: the login goes again in clear, said once, unless the server
// requires encryption, which ends the run at step 2 with what to do. A server that does
// not offer TLS is mirrored as it always was.
TEST_F(FtpSecure, AsksForTlsAndSendsThePasswordInClearOnlyWhereNothingElseCan) {
    const struct {
        const char* name;
        Certificate certificate;  // null: no TLS
        bool required;
        bool mirrors;
        bool passwordInClear;
        const char* said;  // the line that tells about TLS, when one does
    } cases[] = {
        {"TLS offered, certificate trusted", &TestCertificates::trusted, false, true, false, nullptr},
        {"TLS required, certificate trusted", &TestCertificates::trusted, true, true, false, nullptr},
        {"TLS offered, certificate signed by itself", &TestCertificates::selfSigned, false, true, true,
         "The server's certificate could not be verified: SSL certificate problem: self-signed certificate; the "
         "login went unencrypted!"},
        {"TLS offered, certificate for another name", &TestCertificates::otherName, false, true, true,
         "The server's certificate could not be verified: SSL: no alternative certificate subject name matches "
         "target host name '127.0.0.1'; the login went unencrypted!"},
        {"TLS required, certificate signed by itself", &TestCertificates::selfSigned, true, false, false,
         "Unable to connect to FTP or ftp directory not right ftp://127.0.0.1:%1;   the server requires encryption "
         "(Access denied: 550; the server says 550 SSL/TLS required on the control channel), and the server's certificate could not "
         "be verified: SSL certificate problem: self-signed certificate; the server's certificate must be trusted, "
         "in the system's certificate store or in the file SSL_CERT_FILE names!"},
        {"no TLS", nullptr, false, true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSite(2);
        QFile::remove(captureFile);
        QFile::remove(commandLog);
        const QMap<QString, QByteArray> before = readTree(site);
        QStringList flavour{QStringLiteral("--log"), commandLog};
        if (c.certificate) flavour << QStringLiteral("--tls") << (certificates.*c.certificate).both;
        if (c.required) flavour << QStringLiteral("--tls-required");
        const FtpTestServer server(remote, flavour);
        ASSERT_TRUE(server.isListening());
        const CapturedServer relay(captureFile, server.serverPort());
        ASSERT_TRUE(relay.server().isListening());

        MirrorRun run;
        run.run(settingsThrough(relay, ""), false);
        ASSERT_EQ(run.results.size(), 1);
        const QByteArray sent = relay.sent();
        EXPECT_TRUE(sent.startsWith("AUTH TLS\r\n")) << sent.left(40).toStdString();
        EXPECT_EQ(sent.contains(password), c.passwordInClear) << run.allText().toStdString();
        // The password reached the server (over TLS or not) only where the run logged in.
        EXPECT_EQ(passwordCommands(commandLog).size(), c.mirrors ? 1 : 0);
        if (c.mirrors) {
            EXPECT_EQ(run.results.first().endedAtStep, -1) << run.allText().toStdString();
            EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
            EXPECT_EQ(readTreeWithoutProbe(site), readTreeWithoutProbe(local)) << run.allText().toStdString();
        } else {
            EXPECT_EQ(run.results.first().endedAtStep, 2);
            EXPECT_EQ(readTree(site), before);
        }
        QString said = QString::fromLatin1(c.said);
        said.replace(QStringLiteral("%1"), QString::number(relay.server().serverPort()));
        EXPECT_EQ(run.linesStartingWith(said.isEmpty() ? QStringLiteral("The server's certificate") : said),
                  said.isEmpty() ? 0 : 1)
            << run.allText().toStdString();
        EXPECT_FALSE(run.logged(QStringLiteral("unencrypted")) && !c.passwordInClear);
    }
}

// vsftpd wants every data connection to take up the control connection's TLS session
// ("522 SSL connection failed: session reuse required"), which libcurl's data
// connections under TLS 1.3 do not always do: every upload of a run over TLS must land,
// on ftps:// (implicit TLS, with the port written in fServerPort) and on an ftp://
// server that requires TLS. A certificate that cannot be verified ends the run before the
// login: on ftps:// with what to do; on ftp:// the login in clear is refused, with the
// server's words.
TEST_F(FtpSecure, MirrorsToVsftpdOverTlsAndLogsInNowhereElse) {
    const struct {
        const char* name;
        const char* scheme;
        Certificate certificate;
        const char* tlsSettings;
        const char* failure;  // the line of a run that ends at step 2, %1 the port
    } cases[] = {
        {"implicit TLS, certificate trusted", "ftps://", &TestCertificates::trusted, "implicit_ssl=YES", nullptr},
        {"TLS required, certificate trusted", "", &TestCertificates::trusted,
         "force_anon_logins_ssl=YES\nforce_anon_data_ssl=YES", nullptr},
        {"TLS required, certificate signed by itself", "", &TestCertificates::selfSigned,
         "force_anon_logins_ssl=YES\nforce_anon_data_ssl=YES",
         "Unable to connect to FTP or ftp directory not right ftp://127.0.0.1:%1;   the server requires encryption "
         "(Access denied: 530; the server says 530 Anonymous sessions must use encryption), and the server's certificate could not "
         "be verified: SSL certificate problem: self-signed certificate; the server's certificate must be trusted, "
         "in the system's certificate store or in the file SSL_CERT_FILE names!"},
        {"implicit TLS, certificate signed by itself", "ftps://", &TestCertificates::selfSigned, "implicit_ssl=YES",
         "Unable to connect to FTP or ftp directory not right ftps://127.0.0.1:%1;   SSL certificate problem: "
         "self-signed certificate; the server's certificate must be trusted, in the system's certificate store or "
         "in the file SSL_CERT_FILE names!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSite(5);
        QFile::remove(captureFile);
        const QMap<QString, QByteArray> before = readTree(site);
        const QString logFile =
            temporary.filePath(QStringLiteral("vsftpd-") + QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".log"));
        const TestCertificates::Server& certificate = certificates.*c.certificate;
        const DebianFtpServer server(remote, DebianFtpServer::Anonymous{site, logFile},
                                     QStringList{QStringLiteral("ssl_enable=YES"), QStringLiteral("allow_anon_ssl=YES"),
                                              QStringLiteral("rsa_cert_file=") + certificate.certificate,
                                              QStringLiteral("rsa_private_key_file=") + certificate.key,
                                              QString::fromLatin1(c.tlsSettings)});
        if (server.cannotRunHere()) GTEST_SKIP() << server.whyNotListening().toStdString();
        ASSERT_TRUE(server.isListening()) << server.whyNotListening().toStdString();
        const CapturedServer relay(captureFile, server.serverPort());
        ASSERT_TRUE(relay.server().isListening());
        _kqFtpSettings settings = settingsThrough(relay, c.scheme);
        settings.fUser = QString::fromLatin1(DebianFtpServer::anonymousUser);

        MirrorRun run;
        run.run(settings, false);
        ASSERT_EQ(run.results.size(), 1);
        EXPECT_FALSE(relay.sent().contains(password));
        // vsftpd logs an anonymous login with its password (blanks as "_").
        const bool loggedIn = server.log().contains(QStringLiteral("OK LOGIN"));
        if (!c.failure) {
            EXPECT_TRUE(loggedIn) << server.log().toStdString();
            EXPECT_TRUE(server.log().contains(QStringLiteral("anon password \"s3cret_pass\"")));
            EXPECT_EQ(run.results.first().endedAtStep, -1) << run.allText().toStdString();
            EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
            EXPECT_EQ(readTreeWithoutProbe(site), readTreeWithoutProbe(local)) << run.allText().toStdString();
            run.run(settings, false);
            EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 0 files to copy (0 kB )")))
                << run.allText().toStdString();
            EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        } else {
            EXPECT_FALSE(loggedIn) << server.log().toStdString();
            EXPECT_EQ(run.results.first().endedAtStep, 2);
            EXPECT_EQ(run.linesStartingWith(QString::fromLatin1(c.failure).arg(relay.server().serverPort())), 1)
                << run.allText().toStdString();
            EXPECT_EQ(readTree(site), before);
        }
        EXPECT_FALSE(run.logged(QStringLiteral("unencrypted")));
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
        EXPECT_TRUE(run.logged(QStringLiteral("SSL connection using TLSv1.2"))) << run.allText().toStdString();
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

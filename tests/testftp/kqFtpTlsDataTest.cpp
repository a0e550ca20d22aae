// Data connections under TLS against Debian's own proftpd (mod_tls with its defaults: every
// data connection must resume the control connection's session), vsftpd (require_ssl_reuse)
// and pure-ftpd, each speaking TLS 1.3 or 1.2 alone: how many logins a run takes and which
// sessions the servers resumed (their own logs), connections broken by a relay in front of
// the server (plain too: a reset or a close at a data connection's handshake, after its
// first record, in its middle; a handshake that stalls), a server restarted during a run and
// one that breaks every data connection, and disks that fill. Where the servers cannot be had
// or started here, each case skips, saying why.

#include "debianFtpServer.h"
#include "ftpTestTree.h"
#include "kqFtpSession.h"
#include "kqLogLevels.h"
#include "mirrorRun.h"
#include "servedPageWatcher.h"
#include "testCertificates.h"
#include "tmpfsDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString modules = QStringLiteral(KQ_SOURCE_DIR "/build/debian-servers/usr/lib/proftpd");
// The address of the relay that breaks data connections (the server's is 127.0.0.1).
const QString relayAddress = QStringLiteral("127.0.0.2");

// A Debian server and the TLS it speaks.
struct TlsSetup {
    const char* name;
    const char* server;               // "proftpd", "vsftpd", "pure-ftpd"
    const char* version;              // the TLS version it speaks alone, or "plain" for none
    const char* overwrite = nullptr;  // proftpd's AllowOverwrite, its default (off) where none
};

// Whether `port` is free on `address` now.
bool portFree(const char* address, int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, address, &at.sin_addr);
    const bool free = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    if (probe >= 0) ::close(probe);
    return free;
}

// The first of `count` ports free on 127.0.0.1 and on the relay's address: the server's
// passive ports, and the relay's in front of them.
int freePassivePorts(int count) {
    std::mt19937 random(std::random_device{}());
    for (int tries = 0; tries < 50; ++tries) {
        const int first = std::uniform_int_distribution<int>(10000, 30000)(random);
        bool free = true;
        for (int port = first; free && port < first + count; ++port)
            free = portFree("127.0.0.1", port) && portFree("127.0.0.2", port);
        if (free) return first;
    }
    return 0;
}

class FtpTlsData : public ::testing::Test, protected MirrorFolders {
protected:
    static constexpr int passiveCount = 16;

    void SetUp() override {
        ASSERT_TRUE(temporary.isValid() && clearFolders());
        ASSERT_TRUE(certificates.error.isEmpty()) << certificates.error.toStdString();
        qputenv(_kqFtpSession::caFileVariable, certificates.authority.toLocal8Bit());
        if (!QFile::exists(modules + QStringLiteral("/mod_tls.so")))
            GTEST_SKIP() << "proftpd's mod_tls is missing: scripts/install.sh unpacks proftpd-mod-crypto into "
                         << modules.toStdString();
    }
    void TearDown() override { qunsetenv(_kqFtpSession::caFileVariable); }

    // The server of `setup` serving the test's folder over TLS with the trusted certificate
    // (or without TLS), its passive ports from `passive` on (0: the system's), its commands in
    // commandLog and its TLS sessions in tlsLog (proftpd's TLSLog; vsftpd's debug_ssl lines go
    // to commandLog), with the helper's options `helper` besides. Null where it cannot run here
    // (the test skips).
    std::unique_ptr<DebianFtpServer> start(const TlsSetup& setup, int passive = 0, const QStringList& helper = {}) {
        QFile::remove(commandLog);
        QFile::remove(tlsLog);
        const QString server = QLatin1StringView(setup.server);
        const bool tls = std::string_view(setup.version) != "plain";
        const TestCertificates::Server& certificate = certificates.trusted;
        QStringList settings;
        if (server == u"proftpd") {
            if (tls)
                settings = {QStringLiteral("ModulePath ") + modules, QStringLiteral("LoadModule mod_tls.c"),
                            QStringLiteral("TLSEngine on"),
                            QStringLiteral("TLSRSACertificateFile ") + certificate.certificate,
                            QStringLiteral("TLSRSACertificateKeyFile ") + certificate.key,
                            QStringLiteral("TLSLog ") + tlsLog};
            settings += DebianFtpServer::commandLogSettings(server, commandLog);
            if (setup.overwrite) settings << QStringLiteral("AllowOverwrite ") + QLatin1StringView(setup.overwrite);
            if (passive) settings << QStringLiteral("PassivePorts %1 %2").arg(passive).arg(passive + passiveCount - 1);
        } else if (server == u"vsftpd") {
            if (tls)
                settings = {QStringLiteral("ssl_enable=YES"), QStringLiteral("require_ssl_reuse=YES"),
                            QStringLiteral("debug_ssl=YES"), QStringLiteral("rsa_cert_file=") + certificate.certificate,
                            QStringLiteral("rsa_private_key_file=") + certificate.key};
            settings += DebianFtpServer::commandLogSettings(server, commandLog);
            if (passive)
                settings << QStringLiteral("pasv_min_port=%1").arg(passive)
                         << QStringLiteral("pasv_max_port=%1").arg(passive + passiveCount - 1);
        } else {
            if (tls)
                settings = {QStringLiteral("-Y"), QStringLiteral("1"), QStringLiteral("-2"),
                            certificate.certificate + u',' + certificate.key};
            if (passive) settings << QStringLiteral("-p") << QStringLiteral("%1:%2").arg(passive).arg(passive + passiveCount - 1);
        }
        auto started = std::make_unique<DebianFtpServer>(
            remote, server, settings,
            (tls ? QStringList{QStringLiteral("--tls-only"), QLatin1StringView(setup.version)} : QStringList()) + helper);
        if (started->cannotRunHere()) {
            skipped = started->whyNotListening();
            return nullptr;
        }
        EXPECT_TRUE(started->isListening()) << started->whyNotListening().toStdString();
        return started;
    }

    // The logins the server's command log shows (none for pure-ftpd, which keeps none).
    int loginsLogged() const {
        return DebianFtpServer::commandsInLog(commandLog).filter(QRegularExpression(QStringLiteral("^USER "))).size();
    }
    // The lines of the server's TLS log for its data connections, of a server that keeps one.
    QList<QByteArray> dataConnectionLines(const TlsSetup& setup) const {
        const bool proftpd = std::string_view(setup.server) == "proftpd";
        QFile file(proftpd ? tlsLog : commandLog);
        QList<QByteArray> lines;
        if (std::string_view(setup.server) == "pure-ftpd" || !file.open(QIODevice::ReadOnly)) return lines;
        // vsftpd's line for the control connection's handshake comes before the login.
        const QByteArray mark = proftpd ? "TLS session" : "[farm] DEBUG: Client \"127.0.0.1\", \"SSL version: TLSv";
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.contains(mark)) lines << line;
        return lines;
    }
    static bool resumed(const TlsSetup& setup, const QByteArray& line) {
        return line.contains(std::string_view(setup.server) == "proftpd"
                                 ? QByteArrayLiteral("client reused TLS session for data connection")
                                 : QByteArrayLiteral(", reused, "));
    }

    // A relay in front of `server` (dataConnectionBreaker.py: on relayAddress, before the
    // server's control port and its passive ports from `passive` on) that breaks the data
    // connections `options` name, its log in relayLog; and the settings that mirror through it.
    std::unique_ptr<FtpTestServer> breaker(const FtpTestServer& server, int passive, const QStringList& options) {
        QFile::remove(relayLog);
        auto relay = std::make_unique<FtpTestServer>(
            QString(),
            QStringList{QStringLiteral("--to"), QString::number(server.serverPort()), QStringLiteral("--passive"),
                        QString::number(passive), QString::number(passive + passiveCount - 1), QStringLiteral("--address"),
                        relayAddress, QStringLiteral("--log"), relayLog} +
                options,
            "dataConnectionBreaker.py");
        EXPECT_TRUE(relay->isListening());
        return relay;
    }
    _kqFtpSettings settingsThrough(const FtpTestServer& relay) const {
        _kqFtpSettings settings = mirrorSettings(relay, local);
        settings.fServer = relayAddress;
        return settings;
    }
    // The relay's log, and how many of its lines start with `what` ("control", "broken ").
    QByteArray relayText() const {
        QFile file(relayLog);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    int relayed(const char* what) const {
        int count = 0;
        for (const QByteArray& line : relayText().split('\n')) count += line.startsWith(what);
        return count;
    }
    // A site of 30 pages at its top and 30 in one folder, whose long names make every listing
    // of it hold more than 4 kB, two of each changed (the others as new on the server as the
    // local ones are old), and a folder of three new pages.
    void writeChangedSite() {
        for (const QString& folder : {QString(), QStringLiteral("many/")})
            for (int page = 0; page < 30; ++page) {
                const QString path = folder + QStringLiteral("page%1-%2.htm").arg(page).arg(QString(80, u'n'));
                QFile served(site + u'/' + path);
                ASSERT_TRUE(QDir().mkpath(QFileInfo(served).path()) && served.open(QIODevice::WriteOnly));
                served.write("page " + QByteArray::number(page));
                writeTreeFile(local, path, (page < 2 ? "changed page " : "page ") + QByteArray::number(page));
            }
        for (int page = 0; page < 3; ++page)
            writeTreeFile(local, QStringLiteral("more/page%1.htm").arg(page), "new page " + QByteArray::number(page));
    }
    // The lines of a run at `level` or more urgent, but those `besides` says may come.
    static int linesAtMost(const MirrorRun& run, int level, const QString& besides = {}) {
        return int(std::count_if(run.lines.cbegin(), run.lines.cend(), [&](const LogLine& line) {
            return line.level <= level && (besides.isEmpty() || !line.text.contains(besides));
        }));
    }

    const TestCertificates certificates{temporary.filePath(QStringLiteral("tls"))};
    const QString commandLog = temporary.filePath(QStringLiteral("commands.log"));
    const QString tlsLog = temporary.filePath(QStringLiteral("tls.log"));
    const QString relayLog = temporary.filePath(QStringLiteral("relay.log"));
    QString skipped;
};

const TlsSetup everySetup[] = {
    {"proftpd, TLS 1.3, AllowOverwrite off", "proftpd", "1.3"},
    {"proftpd, TLS 1.3, AllowOverwrite on", "proftpd", "1.3", "on"},
    {"proftpd, TLS 1.2, AllowOverwrite off", "proftpd", "1.2"},
    {"proftpd, TLS 1.2, AllowOverwrite on", "proftpd", "1.2", "on"},
    {"vsftpd, require_ssl_reuse, TLS 1.3", "vsftpd", "1.3"},
    {"vsftpd, require_ssl_reuse, TLS 1.2", "vsftpd", "1.2"},
    {"pure-ftpd, TLS 1.3", "pure-ftpd", "1.3"},
    {"pure-ftpd, TLS 1.2", "pure-ftpd", "1.2"},
};

// Every data connection offers the control connection's session, which these servers resume
// again and again: a run of 200 new pages in four folders, and one of 20 changed pages and a
// 2 MB one, each on one login (the server's log; pure-ftpd's through a relay that counts the
// connections), also where the server stores nothing over files: the second run deletes the
// clock probe of the first before it stores its own. Every page whole, every data connection
// resumed where the server logs it, nothing said of TLS 1.2, nothing of the login in clear.
TEST_F(FtpTlsData, EveryRunTakesOneLoginAndEveryDataConnectionResumes) {
    const QString capture = temporary.filePath(QStringLiteral("capture"));
    for (const TlsSetup& setup : everySetup) {
        SCOPED_TRACE(setup.name);
        ASSERT_TRUE(clearFolders());
        const std::unique_ptr<DebianFtpServer> server = start(setup);
        if (!server) GTEST_SKIP() << skipped.toStdString();
        ASSERT_TRUE(server->isListening());
        QFile::remove(capture);
        const FtpTestServer relay(capture, {QStringLiteral("--to"), QString::number(server->serverPort())},
                                  "loopbackCapture.py");
        ASSERT_TRUE(relay.isListening());
        _kqFtpSettings settings = mirrorSettings(relay, local);
        for (int page = 0; page < 200; ++page)
            writeTreeFile(local, QStringLiteral("job%1/page%2.htm").arg(page % 4).arg(page), "page " + QByteArray::number(page));
        const auto controlConnections = [&] {
            QFile file(capture);
            return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("AUTH TLS")) : -1;
        };
        int logins = 0;
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            ++logins;
            if (round == 2) {
                writeTreeFile(local, QStringLiteral("job0/big.htm"), QByteArray(2 << 20, 'b'));
                for (int page = 0; page < 200; page += 10)
                    writeTreeFile(local, QStringLiteral("job%1/page%2.htm").arg(page % 4).arg(page), "changed, longer page");
            }
            MirrorRun run;
            run.run(settings, false);
            EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
            EXPECT_EQ(readTreeWithoutProbe(site), readTreeWithoutProbe(local)) << run.allText().toStdString();
            EXPECT_FALSE(run.logged(QStringLiteral("TLS 1.2"))) << run.allText().toStdString();
            EXPECT_EQ(controlConnections(), logins) << run.allText().toStdString();
            if (std::string_view(setup.server) != "pure-ftpd") {
                EXPECT_EQ(loginsLogged(), logins);
            }
        }
        if (std::string_view(setup.server) != "pure-ftpd") {
            const QStringList probe = DebianFtpServer::commandsInLog(commandLog)
                                          .filter(QRegularExpression(QStringLiteral("^(STOR|DELE) /site/ftptimer$")));
            EXPECT_EQ(probe.join(u", ").toStdString(), "STOR /site/ftptimer, DELE /site/ftptimer, STOR /site/ftptimer");
        }
        QFile file(capture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray sent = file.readAll();
        EXPECT_FALSE(sent.contains(FtpTestServer::password));
        EXPECT_FALSE(sent.contains("USER "));
        const QList<QByteArray> dataConnections = dataConnectionLines(setup);
        for (const QByteArray& line : dataConnections) EXPECT_TRUE(resumed(setup, line)) << line.toStdString();
        // Each run lists and stores more than its pages.
        if (std::string_view(setup.server) != "pure-ftpd") {
            EXPECT_GT(dataConnections.size(), 220);
        }
    }
}

// A relay in front of the server (dataConnectionBreaker.py) breaks the data connection of a
// changed page's store under TLS 1.3: it resets or closes it after the client's hello, after
// the server's, or after the first record of the page. The run goes on: no signal ends it, no
// minute is waited for a connection that is over, no fall-back to TLS 1.2 is said, the page
// goes again after the others and lands, every other page too, and the rest of the run needs
// at most one login more (the relay counts the control connections).
TEST_F(FtpTlsData, ADataConnectionBrokenUnderTls13IsOneStoreThatGoesAgain) {
    const TlsSetup servers[] = {
        {"proftpd", "proftpd", "1.3"}, {"vsftpd", "vsftpd", "1.3"}, {"pure-ftpd", "pure-ftpd", "1.3"}};
    const QByteArray page(1 << 20, 'n');
    for (const TlsSetup& setup : servers)
        for (const char* at : {"client-hello", "server-hello", "first-record"})
            for (const char* how : {"reset", "close"}) {
                SCOPED_TRACE(std::string(setup.name) + ", " + at + ", " + how);
                ASSERT_TRUE(clearFolders());
                writeTreeFile(site, QStringLiteral("job1/big.htm"), "old page");
                writeTreeFile(local, QStringLiteral("job1/big.htm"), page);
                for (int small = 0; small < 10; ++small)
                    writeTreeFile(local, QStringLiteral("job1/page%1.htm").arg(small), "page " + QByteArray::number(small));
                const int passive = freePassivePorts(passiveCount);
                ASSERT_GT(passive, 0);
                const std::unique_ptr<DebianFtpServer> server = start(setup, passive);
                if (!server) GTEST_SKIP() << skipped.toStdString();
                ASSERT_TRUE(server->isListening());
                QFile::remove(relayLog);
                const FtpTestServer relay(site + QStringLiteral("/job1/kqtestFtp-new.big.htm"),
                                          {QStringLiteral("--to"), QString::number(server->serverPort()),
                                           QStringLiteral("--passive"), QString::number(passive),
                                           QString::number(passive + passiveCount - 1), QStringLiteral("--at"),
                                           QLatin1StringView(at), QStringLiteral("--how"), QLatin1StringView(how),
                                           QStringLiteral("--address"), relayAddress, QStringLiteral("--log"), relayLog},
                                          "dataConnectionBreaker.py");
                ASSERT_TRUE(relay.isListening());
                _kqFtpSettings settings = mirrorSettings(relay, local);
                settings.fServer = relayAddress;
                MirrorRun run;
                QElapsedTimer took;
                took.start();
                run.run(settings, false);
                // The longest wait a broken connection may cost is a reply's (7 s).
                EXPECT_LT(took.elapsed(), 40000) << run.allText().toStdString();
                QFile file(relayLog);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                const QByteArray relayed = file.readAll();
                EXPECT_EQ(relayed.count("broken "), 1) << run.allText().toStdString();
                EXPECT_LE(relayed.count("control"), 2) << run.allText().toStdString();
                EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
                EXPECT_EQ(readTreeWithoutProbe(site), readTreeWithoutProbe(local)) << run.allText().toStdString();
                EXPECT_FALSE(run.logged(QStringLiteral("TLS 1.2"))) << run.allText().toStdString();
                EXPECT_EQ(std::count_if(run.lines.cbegin(), run.lines.cend(),
                                        [](const LogLine& line) { return line.level <= kqLogWarning; }),
                          0)
                    << run.allText().toStdString();
            }
}

// The server's disk fills during a large page's copy (a tmpfs of 2 MB as its folder; the page
// of 9 MB, more than the sockets hold, its old copy of 300 kB), under TLS 1.3 and 1.2 on each server, and on proftpd with
// TLS 1.3 alone and AllowOverwrite off, its default: the run quotes the server's words once,
// says nothing of TLS 1.2, leaves no copy, and the page stands whole under its name
// throughout (a reader reads it as the run goes), with its old bytes; the small pages after
// it land.
TEST_F(FtpTlsData, AFullDiskIsSaidInTheServersWordsAndNoPageIsCut) {
    const TlsSetup setups[] = {
        {"proftpd, TLS 1.3, AllowOverwrite off", "proftpd", "1.3"},
        {"proftpd, TLS 1.3, AllowOverwrite on", "proftpd", "1.3", "on"},
        {"proftpd, TLS 1.2, AllowOverwrite on", "proftpd", "1.2", "on"},
        {"vsftpd, TLS 1.3", "vsftpd", "1.3"},
        {"vsftpd, TLS 1.2", "vsftpd", "1.2"},
        {"pure-ftpd, TLS 1.3", "pure-ftpd", "1.3"},
        {"pure-ftpd, TLS 1.2", "pure-ftpd", "1.2"},
    };
    QByteArray page(9 << 20, 'p');
    for (qsizetype i = 0; i < page.size(); i += 7) page[i] = char('a' + i % 26);
    const QByteArray oldPage(300 << 10, 'o');
    for (const TlsSetup& setup : setups) {
        SCOPED_TRACE(setup.name);
        ASSERT_TRUE(QDir(local).removeRecursively() && QDir().mkpath(local));
        ASSERT_TRUE(QDir(remote).removeRecursively() && QDir().mkpath(remote));
        const TmpfsDisk disk(remote, "2m");
        if (!disk.error.isEmpty()) GTEST_SKIP() << disk.error.toStdString();
        writeTreeFile(site, QStringLiteral("job1/big.htm"), oldPage);
        writeTreeFile(local, QStringLiteral("job1/big.htm"), page);
        for (int small = 0; small < 10; ++small)
            writeTreeFile(local, QStringLiteral("job1/page%1.htm").arg(small), "page " + QByteArray::number(small));
        QMap<QString, QByteArray> expected = readTree(local);
        expected.insert(QStringLiteral("job1/big.htm"), readTree(site).value(QStringLiteral("job1/big.htm")));
        const std::unique_ptr<DebianFtpServer> server = start(setup);
        if (!server) GTEST_SKIP() << skipped.toStdString();
        ASSERT_TRUE(server->isListening());
        MirrorRun run;
        ServedPageWatcher reader({{site + QStringLiteral("/job1/big.htm"), {oldPage, page}}});
        run.run(mirrorSettings(*server, local), false);
        reader.stop();
        EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
        const QString prefix = QStringLiteral("Unable to upload file to ftp; /site/job1/big.htm; ");
        EXPECT_EQ(run.linesStartingWith(prefix), 1) << run.allText().toStdString();
        static const QRegularExpression serverWords(QStringLiteral("; the server says (45[12]|552)[ -]"));
        EXPECT_TRUE(serverWords.match(run.lineStarting(prefix)).hasMatch()) << run.allText().toStdString();
        EXPECT_FALSE(run.logged(QStringLiteral("TLS 1.2"))) << run.allText().toStdString();
        EXPECT_EQ(readTreeWithoutProbe(site), expected) << run.allText().toStdString();
        EXPECT_EQ(reader.cut().join(u' ').toStdString(), "");
        EXPECT_EQ(reader.missing().join(u' ').toStdString(), "");
    }
}

// A relay in front of each server, with TLS 1.3, 1.2 or none, breaks two data connections of a
// run (dataConnectionBreaker.py, by their numbers): one of step 2 (the first listing, the clock
// probe's store or the listing that checks it: the 1st, 2nd or 3rd data connection), and the
// listing of a folder of 30 pages in step 3 (the 5th after step 2's, which goes again whole).
// Each breaks at its handshake, after its first record or in its middle (the listings hold more
// than the 4 kB after which the relay cuts them), the moments turning through the runs; the
// folder's listing once for each server with a handshake that stalls after the server's hello.
// The listings of step 2's second try and of step 3 break by a reset or by the connection's
// end, in turn; the first listing and the probe's store by a reset: a clean end after a first
// record that ends a line can pass for their whole (as it can for a listing without TLS, which
// ends so only in its middle), and no break the client cannot tell must shift the numbers.
// Every run lands whole, with at most one login more for each break, says nothing of a
// connection that could not be encrypted, and has no error or warning.
TEST_F(FtpTlsData, ABrokenConnectionGoesAgainOnANewConnection) {
    const char* const moments[] = {"client-hello", "first-record", "middle"};
    int setup = 0, turn = 0;
    for (const char* server : {"proftpd", "vsftpd", "pure-ftpd"})
        for (const char* version : {"1.3", "1.2", "plain"}) {
            const bool tls = std::string_view(version) != "plain";
            ++setup;
            for (int inStepTwo = 1; inStepTwo <= 3; ++inStepTwo, ++turn) {
                const char* stepTwoMoment = moments[(setup + inStepTwo) % 3];
                const char* listingMoment =
                    std::string_view(version) == "1.3" && inStepTwo == 1 ? "stall" : moments[(setup + inStepTwo + 1) % 3];
                const auto way = [&](const char* moment, bool listingAfterAnother) {
                    const bool mayEnd = listingAfterAnother && (tls || std::string_view(moment) == "middle");
                    return mayEnd && turn % 2 ? "close" : "reset";
                };
                const char* stepTwoWay = way(stepTwoMoment, inStepTwo == 3);
                const char* listingWay = way(listingMoment, true);
                const QString listing = QString::number(inStepTwo + 5);
                SCOPED_TRACE(QStringLiteral("%1, %2; data connection %3: %4, %5; %6: %7, %8")
                                 .arg(QLatin1StringView(server), QLatin1StringView(version))
                                 .arg(inStepTwo)
                                 .arg(QLatin1StringView(stepTwoMoment), QLatin1StringView(stepTwoWay), listing,
                                      QLatin1StringView(listingMoment), QLatin1StringView(listingWay))
                                 .toStdString());
                ASSERT_TRUE(clearFolders());
                writeChangedSite();
                const int passive = freePassivePorts(passiveCount);
                ASSERT_GT(passive, 0);
                const std::unique_ptr<DebianFtpServer> started = start({"", server, version}, passive);
                if (!started) GTEST_SKIP() << skipped.toStdString();
                ASSERT_TRUE(started->isListening());
                QStringList breaks{QStringLiteral("--break"), QString::number(inStepTwo), QLatin1StringView(stepTwoMoment),
                                   QLatin1StringView(stepTwoWay), QStringLiteral("--break"), listing,
                                   QLatin1StringView(listingMoment), QLatin1StringView(listingWay)};
                if (!tls) breaks << QStringLiteral("--plain");
                const std::unique_ptr<FtpTestServer> relay = breaker(*started, passive, breaks);
                MirrorRun run;
                run.run(settingsThrough(*relay), false);
                const std::string said = run.allText().toStdString() + "\nthe relay:\n" + relayText().toStdString();
                EXPECT_EQ(relayed("broken "), 2) << said;
                // A server without TLS takes a login of its own after AUTH TLS.
                EXPECT_LE(relayed("control"), (tls ? 1 : 2) + 2) << said;
                EXPECT_EQ(run.mirror.failedCount(), 0) << said;
                EXPECT_TRUE(readTreeWithoutProbe(site) == readTreeWithoutProbe(local)) << said;
                EXPECT_FALSE(run.logged(QStringLiteral("could not be encrypted"))) << said;
                EXPECT_EQ(linesAtMost(run, kqLogWarning, QStringLiteral("the server offers no encryption")), 0) << said;
            }
        }
}

// Each server over TLS 1.3 is restarted twice during a run: the helper ends it with every
// session as the clock probe is stored (step 2) and as a page lands in the middle of the
// uploads (step 6), and starts it again 1.5 seconds later. The run waits for it, each try said,
// logs in again and goes on where it was: every page lands, with at most one login more for
// each restart, and nothing is said of encryption.
TEST_F(FtpTlsData, AServerRestartedDuringARunIsLoggedInAgain) {
    for (const char* server : {"proftpd", "vsftpd", "pure-ftpd"}) {
        SCOPED_TRACE(server);
        ASSERT_TRUE(clearFolders());
        writeChangedSite();
        const std::unique_ptr<DebianFtpServer> started =
            start({"", server, "1.3"}, 0,
                  {QStringLiteral("--restart-at"), QStringLiteral("site/ftptimer"), QStringLiteral("--restart-at"),
                   QStringLiteral("site/more/page0.htm"), QStringLiteral("--down"), QStringLiteral("1.5")});
        if (!started) GTEST_SKIP() << skipped.toStdString();
        ASSERT_TRUE(started->isListening());
        MirrorRun run;
        run.run(mirrorSettings(*started, local), false);
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(readTreeWithoutProbe(site), readTreeWithoutProbe(local)) << run.allText().toStdString();
        EXPECT_GE(run.linesStartingWith(QStringLiteral("The FTP server took no new connection; ")), 2)
            << run.allText().toStdString();
        EXPECT_EQ(linesAtMost(run, kqLogWarning, QStringLiteral("The FTP server took no new connection; ")), 0)
            << run.allText().toStdString();
        EXPECT_FALSE(run.logged(QStringLiteral("encrypt"))) << run.allText().toStdString();
        if (std::string_view(server) != "pure-ftpd") {
            EXPECT_LE(loginsLogged(), 1 + 2) << run.allText().toStdString();
        }
    }
}

// A relay that breaks every data connection from the first store on, at its handshake: each
// page goes again after the others on a new login, until the run has logged in again as often
// as it does for broken connections; the next break stops the run in one line, nothing more
// goes to the server, and every page is counted.
TEST_F(FtpTlsData, AServerThatBreaksEveryConnectionCostsABoundedNumberOfLogins) {
    ASSERT_TRUE(clearFolders());
    for (int page = 0; page < 30; ++page)
        writeTreeFile(local, QStringLiteral("job1/page%1.htm").arg(page), "page " + QByteArray::number(page));
    const int passive = freePassivePorts(passiveCount);
    ASSERT_GT(passive, 0);
    const std::unique_ptr<DebianFtpServer> started = start({"", "vsftpd", "1.3"}, passive);
    if (!started) GTEST_SKIP() << skipped.toStdString();
    ASSERT_TRUE(started->isListening());
    // Step 2 takes three data connections, the listing of the site one.
    const std::unique_ptr<FtpTestServer> relay =
        breaker(*started, passive,
                {QStringLiteral("--break-from"), QStringLiteral("5"), QStringLiteral("client-hello"), QStringLiteral("reset")});
    MirrorRun run;
    run.run(settingsThrough(*relay), false);
    const QString stop = QStringLiteral("The FTP server broke %1 connections in this run, more than the %2 it is logged in "
                                        "again for (the last: the connection broke: ")
                             .arg(_kqFtpBreaks::maxNewLogins + 1)
                             .arg(_kqFtpBreaks::maxNewLogins);
    EXPECT_EQ(run.linesStartingWith(stop), 1) << run.allText().toStdString();
    EXPECT_EQ(linesAtMost(run, kqLogError), 1) << run.allText().toStdString();
    EXPECT_EQ(relayed("control"), 1 + _kqFtpBreaks::maxNewLogins) << run.allText().toStdString();
    EXPECT_EQ(relayed("broken "), _kqFtpBreaks::maxNewLogins + 1) << run.allText().toStdString();
    EXPECT_EQ(run.mirror.failedCount(), 30) << run.allText().toStdString();
    for (int page = 0; page < 30; ++page) EXPECT_FALSE(QFile::exists(site + QStringLiteral("/job1/page%1.htm").arg(page)));
}

// The disk fills (a tmpfs of 1 MB) while 300 pages of 100 kB go to proftpd over TLS 1.3 (and
// AllowOverwrite off, its default): each page that does not fit is refused by the server's
// answer, which libcurl reads on the control connection where it dropped that connection at
// the send that failed, before: the run keeps its one login. Every page that landed is whole,
// no copy is left, and the others are counted, each said with the server's words.
TEST_F(FtpTlsData, AFullDiskAmongManyPagesKeepsTheRunsLogin) {
    ASSERT_TRUE(QDir(local).removeRecursively() && QDir().mkpath(local));
    ASSERT_TRUE(QDir(remote).removeRecursively() && QDir().mkpath(remote));
    const TmpfsDisk disk(remote, "1m");
    if (!disk.error.isEmpty()) GTEST_SKIP() << disk.error.toStdString();
    ASSERT_TRUE(QDir().mkpath(site));
    for (int page = 0; page < 300; ++page)
        writeTreeFile(local, QStringLiteral("job%1/page%2.htm").arg(page % 3).arg(page), QByteArray(100000 + page, 'p'));
    const std::unique_ptr<DebianFtpServer> started = start({"", "proftpd", "1.3"});
    if (!started) GTEST_SKIP() << skipped.toStdString();
    ASSERT_TRUE(started->isListening());
    MirrorRun run;
    run.run(mirrorSettings(*started, local), false);
    EXPECT_EQ(loginsLogged(), 1) << run.allText().toStdString();
    const QMap<QString, QByteArray> wanted = readTree(local), stored = readTreeWithoutProbe(site);
    int landed = 0;
    for (auto page = stored.cbegin(); page != stored.cend(); ++page) {
        if (page.value() == "<dir>") continue;
        EXPECT_EQ(page.value(), wanted.value(page.key())) << page.key().toStdString();
        ++landed;
    }
    EXPECT_GT(landed, 0);
    EXPECT_EQ(run.mirror.failedCount(), 300 - landed) << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("Unable to upload file to ftp; ")), 300 - landed);
    static const QRegularExpression serverWords(QStringLiteral("; the server says 45[12] "));
    EXPECT_TRUE(serverWords.match(run.lineStarting(QStringLiteral("Unable to upload file to ftp; "))).hasMatch())
        << run.allText().toStdString();
}

}  // namespace

// Servers that take their time: one that takes uploads at its own rate gets a page larger
// than the sockets' buffers hold whole in one run (the reply that ends the upload is
// awaited while its last bytes drain), on the tests' server and on Debian's vsftpd,
// pure-ftpd and proftpd with their own rate limits; one that stops taking an upload in the
// middle is given up, and what it took of it is never stored as the page, on the tests'
// server and on proftpd; one that answers each upload late, or reads its end slowly out of
// its own buffers, gets every page; a reply that comes after the reply time-out costs its
// connection, so that no answer is read as a later command's; and a page moved aside whose
// answer and check both come late is not left missing.

#include "debianFtpServer.h"
#include "ftpTestTree.h"
#include "mirrorRun.h"
#include "servedPageWatcher.h"
#include "testCertificates.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// A page of `size` bytes whose content differs from every other page's (readTree tells
// pages apart by their MD5).
QByteArray pageOf(qsizetype size, char seed) {
    QByteArray page(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) page[i] = char(seed + i % 251);
    return page;
}

// One upload as the server took it (--upload-ends): its server path, the bytes it took and
// how its data connection ended ("end", "reset").
struct UploadEnd {
    QString path;
    qint64 bytes = 0;
    QString end;
};

class FtpSlowServers : public ::testing::Test, protected MirrorFolders {
protected:
    void SetUp() override { ASSERT_TRUE(temporary.isValid()); }

    // The uploads the server took, once `count` ended (waiting up to `ms` for them).
    QList<UploadEnd> uploadEnds(qsizetype count, int ms = 30000) const {
        QList<UploadEnd> ends;
        QElapsedTimer waited;
        waited.start();
        do {
            ends.clear();
            QFile file(endsLog);
            if (file.open(QIODevice::ReadOnly))
                for (const QByteArray& line : file.readAll().split('\n'))
                    if (const QList<QByteArray> fields = line.split('\t'); fields.size() == 3)
                        ends.append({QString::fromUtf8(fields[0]), fields[1].toLongLong(), QString::fromUtf8(fields[2])});
        } while (ends.size() < count && !waited.hasExpired(ms) && (QThread::msleep(100), true));
        return ends;
    }

    // A page and a small one beside it, changed, each with an older copy on the server.
    void writeChangedPages(qsizetype bigSize) {
        writeTreeFile(local, QStringLiteral("job1/big.htm"), pageOf(bigSize, 'n'));
        writeTreeFile(site, QStringLiteral("job1/big.htm"), "old big page");
        writeTreeFile(local, QStringLiteral("job1/small.htm"), "new small page");
        writeTreeFile(site, QStringLiteral("job1/small.htm"), "old");
    }
    // One run against `server` lands both pages.
    void expectBothLand(MirrorRun& run, const FtpTestServer& server) {
        ASSERT_TRUE(server.isListening());
        run.run(mirrorSettings(server, local), false);
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        const QMap<QString, QByteArray> landed{
            {QStringLiteral("job1"), "<dir>"},
            {QStringLiteral("job1/big.htm"), readTree(local).value(QStringLiteral("job1/big.htm"))},
            {QStringLiteral("job1/small.htm"), "new small page"}};
        EXPECT_EQ(readTreeWithoutProbe(site), landed) << run.allText().toStdString();
    }

    const QString commandLog = temporary.filePath(QStringLiteral("commands.log"));
    const QString endsLog = temporary.filePath(QStringLiteral("ends.log"));
};

// 6 MB to servers that read uploads at 300 kB/s, each told so by its own setting: libcurl
// hands the last byte while megabytes still wait in the sockets' buffers, which the server
// reads for longer than the reply time-out. The page lands whole in one run, no copy
// stays, and the page after it lands too.
TEST_F(FtpSlowServers, TakeALargePageWholeInOneRun) {
    const struct {
        const char* server;  // Debian's, or nothing for the tests' own
        QStringList settings;
    } cases[] = {
        {nullptr, {QStringLiteral("--slow-uploads"), QStringLiteral("300000")}},
        {"vsftpd", {QStringLiteral("local_max_rate=300000")}},
        {"pure-ftpd", {QStringLiteral("-T"), QStringLiteral("300")}},
        {"proftpd", {QStringLiteral("TransferRate STOR 300")}},
    };
    QString skipped;  // the Debian servers that cannot run here, and why
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server ? c.server : "the tests' server");
        ASSERT_TRUE(clearFolders());
        writeTreeFile(local, QStringLiteral("job1/big.htm"), pageOf(6 << 20, 'n'));
        writeTreeFile(site, QStringLiteral("job1/big.htm"), pageOf(1 << 20, 'o'));
        writeTreeFile(local, QStringLiteral("job1/small.htm"), "new small page");
        writeTreeFile(site, QStringLiteral("job1/small.htm"), "old");
        std::optional<DebianFtpServer> debian;
        std::optional<FtpTestServer> ours;
        if (c.server) {
            debian.emplace(remote, QLatin1StringView(c.server), c.settings);
            if (debian->cannotRunHere()) {
                skipped += debian->whyNotListening() + u'\n';
                continue;
            }
            ASSERT_TRUE(debian->isListening()) << debian->whyNotListening().toStdString();
        } else {
            ours.emplace(remote, c.settings);
            ASSERT_TRUE(ours->isListening());
        }
        MirrorRun run;
        expectBothLand(run, debian ? *debian : *ours);
    }
    if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
}

// A server that stops reading an upload in the middle (its bytes wait in the sockets'
// buffers, then move no more) is given up within seconds, not held for as long as it
// keeps the connection: that page goes again after the others, fails with a time-out, its
// old copy whole under its name, and the page after it lands over a new connection.
TEST_F(FtpSlowServers, AServerThatStopsTakingAnUploadIsGivenUp) {
    ASSERT_TRUE(clearFolders());
    writeTreeFile(local, QStringLiteral("job1/big.htm"), pageOf(3 << 20, 'n'));
    writeTreeFile(site, QStringLiteral("job1/big.htm"), "old big page");
    writeTreeFile(local, QStringLiteral("job1/small.htm"), "new small page");
    writeTreeFile(site, QStringLiteral("job1/small.htm"), "old");
    const FtpTestServer server(remote, {QStringLiteral("--slow-uploads"), QStringLiteral("300000"),
                                        QStringLiteral("--stop-reading-after"), QStringLiteral("1000000")});
    ASSERT_TRUE(server.isListening());
    MirrorRun run;
    QElapsedTimer took;
    took.start();
    run.run(mirrorSettings(server, local), false);
    // Twice (the page goes again after the others) ten seconds after the bytes last moved,
    // where a busy machine may take longer.
    EXPECT_LT(took.elapsed(), 75000) << run.allText().toStdString();
    EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
    const QString failure = run.lineStarting(QStringLiteral("Unable to upload file to ftp; /site/job1/big.htm; "));
    EXPECT_TRUE(failure.endsWith(QStringLiteral("! Error #28"))) << run.allText().toStdString();
    const QMap<QString, QByteArray> tree = readTreeWithoutProbe(site);
    EXPECT_EQ(tree.value(QStringLiteral("job1/big.htm")), "old big page");
    EXPECT_EQ(tree.value(QStringLiteral("job1/small.htm")), "new small page");
}

// A server stops reading a 9 MB upload at 3 MB for longer than libcurl waits for progress
// (a disk or scanner pause), then reads on and answers "226" to whatever end it finds, a
// reset too, or "426" to the reset, as proftpd does. libcurl gives the upload up: its data
// connection is reset, never ended cleanly (by the connection's end, or under TLS by TLS's
// close, which tells a server that the file is whole), no reply after the give-up counts,
// neither as the store's confirmation nor as its refusal, and no rename puts what the
// server took under the page's name. The page goes again after the others, over a new
// connection, and lands whole in the same run, its data connection ended cleanly.
TEST_F(FtpSlowServers, AnUploadGivenUpIsNeverStored) {
    const TestCertificates certificates{temporary.filePath(QStringLiteral("tls"))};
    ASSERT_TRUE(certificates.error.isEmpty()) << certificates.error.toStdString();
    qputenv(_kqFtpSession::caFileVariable, certificates.authority.toLocal8Bit());
    constexpr qint64 size = 9000000;
    const QString newCopy = QStringLiteral("/site/job1/kqtestFtp-new.big.htm");
    const struct {
        const char* what;
        bool tls;
        const char* resetAnswer;  // none: the "226" of any end
    } cases[] = {
        {"in clear", false, nullptr},
        {"under TLS", true, nullptr},
        {"in clear, the reset answered 426", false, "426 Transfer aborted. Data connection closed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool tls = c.tls;
        ASSERT_TRUE(clearFolders());
        QFile::remove(endsLog);
        QFile::remove(commandLog);
        writeChangedPages(size);
        // Until the client resets the data connection, and long after libcurl gives up.
        QStringList flavour{QStringLiteral("--pause-reading-at"), QStringLiteral("3000000"), QStringLiteral("30"),
                            QStringLiteral("--upload-ends"), endsLog, QStringLiteral("--log"), commandLog};
        if (tls) flavour << QStringLiteral("--tls") << certificates.trusted.both << QStringLiteral("--tls-required");
        if (c.resetAnswer) flavour << QStringLiteral("--answer-reset") << QString::fromLatin1(c.resetAnswer);
        const FtpTestServer server(remote, flavour);
        MirrorRun run;
        expectBothLand(run, server);

        QList<UploadEnd> ends = uploadEnds(4);  // the probe, both tries of the page, the small page
        ends.removeIf([&](const UploadEnd& end) { return end.path != newCopy; });
        ASSERT_EQ(ends.size(), 2) << run.allText().toStdString();
        EXPECT_EQ(ends[0].end, QStringLiteral("reset")) << run.allText().toStdString();
        EXPECT_LT(ends[0].bytes, size);
        EXPECT_EQ(ends[1].end, QStringLiteral("end"));
        EXPECT_EQ(ends[1].bytes, size);
        // Between the two stores of the page's new copy: no rename of it, and a new login.
        const QList<ServerCommand> sent = readCommandLog(commandLog);
        const auto isStore = [&](const ServerCommand& command) {
            return command.command == u"STOR" && command.path == newCopy;
        };
        const auto first = std::find_if(sent.cbegin(), sent.cend(), isStore);
        ASSERT_NE(first, sent.cend());
        const auto second = std::find_if(std::next(first), sent.cend(), isStore);
        ASSERT_NE(second, sent.cend());
        EXPECT_TRUE(std::none_of(first, second, [&](const ServerCommand& command) {
            return command.command == u"RNFR" && command.path == newCopy;
        }));
        EXPECT_TRUE(std::any_of(first, second, [](const ServerCommand& command) { return command.command == u"USER"; }));
    }
    qunsetenv(_kqFtpSession::caFileVariable);
}

// A server that reads half of a page's upload, ends its data connection with the rest
// unread (closed: its system resets it where our bytes wait, or ends it before they came;
// or reset) and answers "226" all the same: pages of 100 kB and 1 MB, which libcurl hands
// over whole before the end comes, and of 4 MB, which it is still sending; in clear and
// under TLS. No cut upload goes under the page's name or is counted copied: the page keeps
// its old bytes and mode, goes once more after the others, and fails with why (the bytes
// the server acknowledged, of how many, and its answer); no new copy of it stays and no
// rename or mode command names it. The small page beside it lands, and the next run against a
// sound server lands both.
TEST_F(FtpSlowServers, AnUploadTheServerCutIsNeverStoredWhateverItAnswers) {
    const TestCertificates certificates{temporary.filePath(QStringLiteral("tls"))};
    ASSERT_TRUE(certificates.error.isEmpty()) << certificates.error.toStdString();
    qputenv(_kqFtpSession::caFileVariable, certificates.authority.toLocal8Bit());
    const QString newCopy = QStringLiteral("/site/job1/kqtestFtp-new.big.htm");
    const struct {
        qint64 size;
        const char* how;  // --cut-uploads-at's
        bool tls;
    } cases[] = {
        {100000, "close", false}, {100000, "reset", false}, {1000000, "close", false},
        {1000000, "reset", false}, {4000000, "close", false}, {4000000, "reset", false},
        {100000, "close", true},  {1000000, "reset", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 bytes, %2%3").arg(c.size).arg(QLatin1StringView(c.how),
                                                                     c.tls ? QStringLiteral(", TLS") : QString())
                         .toStdString());
        ASSERT_TRUE(clearFolders());
        QFile::remove(endsLog);
        QFile::remove(commandLog);
        writeChangedPages(c.size);
        ASSERT_TRUE(QFile::setPermissions(site + QStringLiteral("/job1/big.htm"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QStringList flavour{QStringLiteral("--cut-uploads-at"), QString::number(c.size / 2), QLatin1StringView(c.how),
                            QStringLiteral("--upload-ends"), endsLog, QStringLiteral("--log"), commandLog};
        if (c.tls) flavour << QStringLiteral("--tls") << certificates.trusted.both << QStringLiteral("--tls-required");
        {
            const FtpTestServer server(remote, flavour);
            ASSERT_TRUE(server.isListening());
            MirrorRun run;
            run.run(mirrorSettings(server, local), false);
            EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
            EXPECT_EQ(run.linesStartingWith(QStringLiteral("Unable to upload file to ftp; /site/job1/big.htm; ")), 1)
                << run.allText().toStdString();
            // libcurl still sending when the end comes (a 4 MB page, a 1 MB one at times) says so
            // itself.
            if (c.size < 1000000) {
                EXPECT_TRUE(run.logged(QStringLiteral("bytes; it answered 226 Transfer complete! Error #18")))
                    << run.allText().toStdString();
            }
            const QMap<QString, QByteArray> tree = readTreeWithoutProbe(site);
            EXPECT_EQ(tree.value(QStringLiteral("job1/big.htm")), "old big page");
            EXPECT_EQ(modeOf(QStringLiteral("job1/big.htm")), 0604);
            EXPECT_EQ(tree.value(QStringLiteral("job1/small.htm")), "new small page");
            EXPECT_FALSE(tree.contains(QStringLiteral("job1/kqtestFtp-new.big.htm"))) << run.allText().toStdString();
            QList<UploadEnd> ends = uploadEnds(4);  // the probe, both tries of the page, the small page
            ends.removeIf([&](const UploadEnd& end) { return end.path != newCopy; });
            EXPECT_EQ(ends.size(), 2) << run.allText().toStdString();
            for (const UploadEnd& end : ends) EXPECT_LE(end.bytes, c.size / 2);
            int logins = 0;
            for (const ServerCommand& command : readCommandLog(commandLog)) {
                logins += command.command == u"USER";
                EXPECT_FALSE((command.command == u"RNFR" && command.path == newCopy) ||
                             (command.command == u"SITE" && command.argument.endsWith(newCopy)))
                    << command.line().toStdString();
            }
            EXPECT_GE(logins, 2);  // the second try on a new connection
        }
        const FtpTestServer sound(remote);
        MirrorRun run;
        expectBothLand(run, sound);
    }
    qunsetenv(_kqFtpSession::caFileVariable);
}

// Debian's proftpd stops, with every session of it, for 16 seconds as soon as the new copy
// of a 9 MB page is written to (a disk or scanner pause), then goes on. The upload libcurl
// gave up meanwhile ends with a reset: proftpd never takes what it got of it for a whole
// file (its only store of the copy that went well is the page's second, whole); the page
// goes again after the others and lands.
TEST_F(FtpSlowServers, AnUploadGivenUpIsNeverStoredOnProftpd) {
    ASSERT_TRUE(clearFolders());
    writeChangedPages(9000000);
    const QString log = temporary.filePath(QStringLiteral("proftpd.log"));
    // Read at 1 MB/s: the helper sees the copy begin.
    const DebianFtpServer server(remote, QStringLiteral("proftpd"),
                                 DebianFtpServer::commandLogSettings(QStringLiteral("proftpd"), log) +
                                     QStringList{QStringLiteral("TransferRate STOR 1000")},
                                 {QStringLiteral("--pause-at"), QStringLiteral("site/job1/kqtestFtp-new.big.htm"),
                                  QStringLiteral("1"), QStringLiteral("16")});
    if (server.cannotRunHere()) GTEST_SKIP() << server.whyNotListening().toStdString();
    MirrorRun run;
    expectBothLand(run, server);
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("no clear answer; STOR /site/job1/kqtestFtp-new.big.htm; ")), 1)
        << run.allText().toStdString();
    // proftpd's own words for each store of the copy: '… "STOR /site/job1/kqtestFtp-new.big.htm" 226 9000000'.
    QStringList stored;
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.contains("\"STOR /site/job1/kqtestFtp-new.big.htm\" "))
            stored << QString::fromUtf8(line.sliced(line.indexOf("\"STOR ")));
    ASSERT_EQ(stored.size(), 2) << stored.join(u'\n').toStdString() << '\n' << run.allText().toStdString();
    EXPECT_FALSE(stored[0].contains(QStringLiteral("\" 226 "))) << stored[0].toStdString();
    EXPECT_TRUE(stored[1].endsWith(QStringLiteral("\" 226 9000000"))) << stored[1].toStdString();
}

// A server that answers each upload, the clock probe's too, 12 seconds after its last byte
// (it scans the file first): every answer is awaited, and every page lands in one run.
TEST_F(FtpSlowServers, AnUploadAnsweredLateLands) {
    ASSERT_TRUE(clearFolders());
    writeChangedPages(100000);
    const FtpTestServer server(remote, {QStringLiteral("--answer-uploads-late"), QStringLiteral("12")});
    MirrorRun run;
    expectBothLand(run, server);
}

// A server that holds the last half megabyte of a 9 MB upload in its own buffers (every
// byte acknowledged) and reads it at 40 kB/s, answering about 12 seconds later: the page
// lands in one run.
TEST_F(FtpSlowServers, ASlowTailInTheServersBuffersLands) {
    ASSERT_TRUE(clearFolders());
    writeChangedPages(9000000);
    const FtpTestServer server(remote, {QStringLiteral("--slow-after"), QStringLiteral("8500000"),
                                        QStringLiteral("40000")});
    MirrorRun run;
    expectBothLand(run, server);
}

// The rename that puts one page in place is answered long after the reply time-out (the
// server reads nothing more of that session meanwhile): the connection goes with the
// time-out, the check of the rename (SIZE) goes on a new login, as the server's log
// shows, and finds it done. No answer is read one behind: no command of the run is taken
// for refused, the run concludes nothing about the server, and every page lands.
TEST_F(FtpSlowServers, AReplyAfterTheTimeOutCostsItsConnection) {
    ASSERT_TRUE(clearFolders());
    const QStringList pages{QStringLiteral("job1/a.htm"), QStringLiteral("job1/late.htm"),
                            QStringLiteral("job1/z.htm"), QStringLiteral("job2/b.htm")};
    for (const QString& page : pages) {
        writeTreeFile(local, page, "new " + page.toLatin1());
        writeTreeFile(site, page, "old " + page.toLatin1());
    }
    const FtpTestServer server(remote, {QStringLiteral("--log"), commandLog, QStringLiteral("--late-rnto-answer"),
                                        QStringLiteral("20"), QStringLiteral("--late-rnto-name"),
                                        QStringLiteral("^late\\.htm$")});
    ASSERT_TRUE(server.isListening());
    MirrorRun run;
    run.run(mirrorSettings(server, local), false);
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    QMap<QString, QByteArray> expected{{QStringLiteral("job1"), "<dir>"}, {QStringLiteral("job2"), "<dir>"}};
    for (const QString& page : pages) expected.insert(page, "new " + page.toLatin1());
    EXPECT_EQ(readTreeWithoutProbe(site), expected) << run.allText().toStdString();
    for (const char* oneBehind : {"Bad PASV", "refuses", "answered unclearly", "Unable to"})
        EXPECT_FALSE(run.logged(QLatin1StringView(oneBehind))) << oneBehind << '\n' << run.allText().toStdString();
    const QList<ServerCommand> sent = readCommandLog(commandLog);
    const auto late = std::find_if(sent.cbegin(), sent.cend(), [](const ServerCommand& command) {
        return command.command == u"RNTO" && command.path == u"/site/job1/late.htm";
    });
    ASSERT_NE(late, sent.cend());
    ASSERT_LT(std::next(late), sent.cend());
    EXPECT_EQ(std::next(late)->command, QStringLiteral("USER"));
    EXPECT_EQ(std::count_if(sent.cbegin(), sent.cend(), [](const ServerCommand& command) { return command.command == u"USER"; }),
              2);
}

// On a server that will not rename onto a file, the rename that moves one page aside is
// answered long after the reply time-out, and the check after it cannot tell: its answer
// comes late too, or SIZE tells nothing on that server. The page's new copy is renamed in
// (the server would refuse that while the page stood), so the page is not left missing
// until the next run: every page holds its new bytes, none is ever read cut, no copy is
// left, and the run after it has nothing to do.
TEST_F(FtpSlowServers, APageMovedAsideWhoseAnswerNoCheckTellsIsNotLeftMissing) {
    const struct {
        const char* check;
        QStringList flavour;
    } cases[] = {
        {"SIZE answered late", {QStringLiteral("--late-answer"), QStringLiteral("SIZE"), QStringLiteral("^late\\.htm$"),
                                QStringLiteral("12")}},
        {"SIZE tells nothing", {QStringLiteral("--refuse-commands"), QStringLiteral("SIZE"),
                                QStringLiteral("--command-refusal"), QStringLiteral("550 SIZE not allowed.")}},
    };
    const QStringList pages{QStringLiteral("job1/a.htm"), QStringLiteral("job1/late.htm"), QStringLiteral("job1/z.htm")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        ASSERT_TRUE(clearFolders());
        QFile::remove(commandLog);
        QMap<QString, ServedPageWatcher::Page> served;
        QMap<QString, QByteArray> expected{{QStringLiteral("job1"), "<dir>"}};
        for (const QString& page : pages) {
            writeTreeFile(local, page, "new " + page.toLatin1());
            writeTreeFile(site, page, "old " + page.toLatin1());
            served.insert(site + u'/' + page, {"old " + page.toLatin1(), "new " + page.toLatin1()});
            expected.insert(page, "new " + page.toLatin1());
        }
        const FtpTestServer server(remote, QStringList{QStringLiteral("--log"), commandLog,
                                                       QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing"),
                                                       QStringLiteral("--late-rnto-answer"), QStringLiteral("12"),
                                                       QStringLiteral("--late-rnto-name"),
                                                       QStringLiteral("^kqtestFtp-old\\.late\\.htm$")} +
                                               c.flavour);
        ASSERT_TRUE(server.isListening());
        MirrorRun run;
        ServedPageWatcher reader(served);
        run.run(mirrorSettings(server, local), false);
        reader.stop();
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(readTreeWithoutProbe(site), expected) << run.allText().toStdString();
        EXPECT_EQ(reader.cut().join(u' ').toStdString(), "");
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("nothing tells whether the page went aside; RNFR "
                                                       "/site/job1/late.htm RNTO /site/job1/kqtestFtp-old.late.htm; ")),
                  1)
            << run.allText().toStdString();
        EXPECT_FALSE(run.logged(QStringLiteral("Unable to"))) << run.allText().toStdString();
        // After the late rename aside: the check (where SIZE tells), then the new copy in.
        const QList<ServerCommand> sent = readCommandLog(commandLog);
        const auto late = std::find_if(sent.cbegin(), sent.cend(), [](const ServerCommand& command) {
            return command.command == u"RNTO" && command.path == u"/site/job1/kqtestFtp-old.late.htm";
        });
        ASSERT_NE(late, sent.cend());
        const auto in = std::find_if(late, sent.cend(), [](const ServerCommand& command) {
            return command.command == u"RNFR" && command.path == u"/site/job1/kqtestFtp-new.late.htm";
        });
        ASSERT_NE(in, sent.cend());
        ASSERT_LT(std::next(in), sent.cend());
        EXPECT_EQ(std::next(in)->line(), QStringLiteral("RNTO /site/job1/late.htm"));

        run.run(mirrorSettings(server, local), false);
        EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 0 files to copy (0 kB )")))
            << run.allText().toStdString();
    }
}

}  // namespace

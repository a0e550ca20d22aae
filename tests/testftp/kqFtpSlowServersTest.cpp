// Servers that take their time: one that takes uploads at its own rate gets a page larger
// than the sockets' buffers hold whole in one run (the reply that ends the upload is
// awaited while its last bytes drain), on the tests' server and on Debian's vsftpd,
// pure-ftpd and proftpd with their own rate limits; one that stops taking an upload in the
// middle is given up; a reply that comes after the reply time-out costs its connection,
// so that no answer is read as a later command's; and a page moved aside whose answer
// and check both come late is not left missing.

#include "debianFtpServer.h"
#include "ftpTestTree.h"
#include "mirrorRun.h"
#include "servedPageWatcher.h"

#include <QElapsedTimer>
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

class FtpSlowServers : public ::testing::Test, protected MirrorFolders {
protected:
    void SetUp() override { ASSERT_TRUE(temporary.isValid()); }

    const QString commandLog = temporary.filePath(QStringLiteral("commands.log"));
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
        run.run(mirrorSettings(debian ? *debian : *ours, local), false);
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        const QMap<QString, QByteArray> expected{
            {QStringLiteral("job1"), "<dir>"},
            {QStringLiteral("job1/big.htm"), readTree(local).value(QStringLiteral("job1/big.htm"))},
            {QStringLiteral("job1/small.htm"), "new small page"}};
        EXPECT_EQ(readTreeWithoutProbe(site), expected) << run.allText().toStdString();
    }
    if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
}

// A server that stops reading an upload in the middle (its bytes wait in the sockets'
// buffers, then move no more) is given up within seconds, not held for as long as it
// keeps the connection: that page fails with a time-out, its old copy whole under its
// name, and the page after it lands over a new connection.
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
    // Ten seconds after the bytes last moved, where a busy machine may take longer.
    EXPECT_LT(took.elapsed(), 60000) << run.allText().toStdString();
    EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
    const QString failure = run.lineStarting(QStringLiteral("Unable to upload file to ftp; /site/job1/big.htm; "));
    EXPECT_TRUE(failure.endsWith(QStringLiteral("! Error #28"))) << run.allText().toStdString();
    const QMap<QString, QByteArray> tree = readTreeWithoutProbe(site);
    EXPECT_EQ(tree.value(QStringLiteral("job1/big.htm")), "old big page");
    EXPECT_EQ(tree.value(QStringLiteral("job1/small.htm")), "new small page");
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

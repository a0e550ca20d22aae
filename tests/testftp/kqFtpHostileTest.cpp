// The mirror against a hostile server (hostileFtpServer.py): names that would leave the
// target folder, folders that loop, listings that never end, names the entry would
// hold cut, logins in the server URL, servers where nothing works and one that never
// greets. The server's command log shows what the mirror asked of it.

#include "fileModes.h"
#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "kqFileHelpers.h"
#include "kqFtpNames.h"
#include "kqFtpSession.h"
#include "kqFtpSync.h"
#include "kqText.h"
#include "mirrorRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Peak resident memory of this process (one test per process), in KiB.
qint64 peakMemoryKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The server's argument that adds a listing line of a file or folder, in the Unix
// form, to the listing of `folder`, with the name's bytes as they are (backslashes,
// control characters and bytes beyond ASCII escaped for the argument).
QString listedIn(const QString& folder, const QByteArray& name, bool isDir = false) {
    QString escaped;
    for (const char byte : name) {
        const uchar code = uchar(byte);
        if (byte == '\\')
            escaped += QStringLiteral("\\\\");
        else if (code < 0x20 || code >= 0x7F)
            escaped += QStringLiteral("\\x%1").arg(code, 2, 16, QChar(u'0'));
        else
            escaped += QChar(code);
    }
    return folder + (isDir ? QStringLiteral("=drwxr-xr-x   2 owner    group        4096")
                           : QStringLiteral("=-rw-r--r--   1 owner    group           4")) +
           QStringLiteral(" Jan 01  2020 ") + escaped;
}
// The same in "/site", the name in UTF-8.
QString listedInSite(const QString& name, bool isDir = false) {
    return listedIn(QStringLiteral("/site"), name.toUtf8(), isDir);
}

class FtpHostile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temporary.isValid());
        local = temporary.filePath(QStringLiteral("jobData"));
        root = temporary.filePath(QStringLiteral("server"));
        site = root + QStringLiteral("/site");
        commandLog = temporary.filePath(QStringLiteral("commands.log"));
        QDir().mkpath(local);
        QDir().mkpath(site);
    }

    void startServer(const QStringList& flavour) {
        server = std::make_unique<FtpTestServer>(root, QStringList{QStringLiteral("--log"), commandLog} + flavour,
                                                 "hostileFtpServer.py");
        ASSERT_TRUE(server->isListening()) << server->errors().toStdString();
    }
    _kqFtpSettings settings() const { return mirrorSettings(*server, local); }

    QList<ServerCommand> commands() const { return readCommandLog(commandLog); }
    QStringList pathsOf(const char* command) const {
        QStringList paths;
        for (const ServerCommand& received : commands())
            if (received.command == QLatin1StringView(command)) paths << received.path;
        return paths;
    }

    // Every command that names a path names one inside the target folder `target` (a
    // change to the login folder aside), in plain names.
    void expectCommandsInsideTheSite(const QString& target = QStringLiteral("/site"),
                                     const QString& login = QStringLiteral("/")) const {
        for (const ServerCommand& received : commands()) {
            if (received.path == u"-" || (received.command == u"CWD" && received.path == login)) continue;
            const bool inside = received.path == target || received.path.startsWith(target + u'/');
            EXPECT_TRUE(inside) << received.command.toStdString() << ' ' << received.argument.toStdString();
            EXPECT_FALSE(received.argument.contains(QStringLiteral("..")) || received.argument.contains(u'\\'))
                << received.command.toStdString() << ' ' << received.argument.toStdString();
        }
    }

    // A file on the server that is up to date: the local copy is a day older.
    void writeUpToDate(const QString& relativePath, const QByteArray& content) {
        writeTreeFile(local, relativePath, content);
        writeTreeFile(site, relativePath, content);
        const _kqTime now(true);
        setFileTime(site + u'/' + relativePath, &now);
    }

    // The server's tree without the clock probe.
    QMap<QString, QByteArray> serverTree() const {
        QMap<QString, QByteArray> tree = readTree(root);
        tree.remove(QStringLiteral("site/ftptimer"));
        return tree;
    }

    // A run with this fPath: refused at step 0 with `line`, one failure, nothing sent.
    QList<LogLine> runRefusingFPath(const QString& fPath, const QString& line) {
        _kqFtpSettings given = settings();
        given.fPath = fPath;
        MirrorRun run;
        run.run(given, false);
        EXPECT_EQ(run.steps, (QList<int>{0}));
        EXPECT_EQ(linesWith(run, 2, line), 1) << run.allText().toStdString();
        EXPECT_TRUE(run.lineStarting(QStringLiteral("ftp took")).endsWith(QStringLiteral("; 1 failed")))
            << run.allText().toStdString();
        EXPECT_TRUE(commands().isEmpty());
        return run.lines;
    }

    int linesWith(const MirrorRun& run, int level, const QString& text) const {
        int count = 0;
        for (const LogLine& line : run.lines) count += line.level == level && line.text == text;
        return count;
    }

    QTemporaryDir temporary;
    QString local, root, site, commandLog;
    std::unique_ptr<FtpTestServer> server;
};

TEST_F(FtpHostile, NamesFromTheServerNeverLeaveTheTargetFolder) {
    writeUpToDate(QStringLiteral("index.htm"), "top page");
    writeUpToDate(QStringLiteral("sub/inner.htm"), "inner");
    writeTreeFile(root, QStringLiteral("outside.txt"), "outside");
    writeTreeFile(root, QStringLiteral("x"), "x");
    const QMap<QString, QByteArray> before = serverTree();

    const struct {
        QString name;
        bool isDir;
        const char* shown;
        const char* reason;
    } refused[] = {
        {QStringLiteral("../outside.txt"), false, "../outside.txt", "holds a path separator"},
        {QStringLiteral("../../x"), false, "../../x", "holds a path separator"},
        {QStringLiteral("sub/inner.htm"), false, "sub/inner.htm", "holds a path separator"},
        {QStringLiteral("back\\..\\slash.txt"), false, "back\\..\\slash.txt", "holds a path separator"},
        {QStringLiteral("../site"), true, "../site", "holds a path separator"},
        {QString(QStringLiteral("index.htm")) + QChar(0) + QStringLiteral(".old"), false, "index.htm\\0.old",
         "holds a control character"},
        {QStringLiteral("tab\tname.htm"), false, "tab\\tname.htm", "holds a control character"},
    };
    QStringList flavour;
    for (const auto& name : refused) flavour << QStringLiteral("--inject") << listedInSite(name.name, name.isDir);
    startServer(flavour);

    MirrorRun run;
    run.run(settings(), false);
    EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
    EXPECT_EQ(serverTree(), before);
    for (const auto& name : refused)
        EXPECT_EQ(linesWith(run, 2,
                            QStringLiteral("Remote name refused; /site/%1; %2!")
                                .arg(QString::fromLatin1(name.shown), QString::fromLatin1(name.reason))),
                  1)
            << name.shown << '\n'
            << run.allText().toStdString();
    EXPECT_EQ(run.mirror.failedCount(), 7);
    EXPECT_TRUE(run.lineStarting(QStringLiteral("ftp took"))
                    .endsWith(QStringLiteral("0 files deleted (0 kB ); 0 files copied (0 kB ); 7 failed")))
        << run.allText().toStdString();
    EXPECT_TRUE(pathsOf("DELE").isEmpty() && pathsOf("RMD").isEmpty() && pathsOf("STOR") == QStringList{"/site/ftptimer"});
    expectCommandsInsideTheSite();
}

TEST_F(FtpHostile, FoldersThatLoopAreListedOnceAndNoDeeperThanTheBound) {
    // A folder that is its own parent, listed as a folder: "/site/d/d/d/..." never ends.
    ASSERT_EQ(::symlink(".", QFile::encodeName(site + QStringLiteral("/d")).constData()), 0);
    startServer({QStringLiteral("--follow-links"), QStringLiteral("--inject"),
                 listedInSite(QStringLiteral("../site"), true)});

    MirrorRun run;
    run.run(settings(), true);
    EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
    EXPECT_EQ(linesWith(run, 2, QStringLiteral("Remote name refused; /site/../site; holds a path separator!")), 1);

    // The connection, the probe and step 3 list the target folder; step 3 lists each
    // folder below it once, 32 levels deep, and stops at the 33rd.
    const QStringList listings = pathsOf("LIST");
    QString deepest = QStringLiteral("/site");
    QStringList expected = {deepest, deepest, deepest};
    for (int level = 1; level <= 32; ++level) expected << (deepest += QStringLiteral("/d"));
    EXPECT_EQ(listings, expected);
    EXPECT_EQ(linesWith(run, 2, QStringLiteral("Remote folder not listed; %1/d/; deeper than 32 levels!").arg(deepest)), 1)
        << run.allText().toStdString();
    EXPECT_TRUE(run.logged(QStringLiteral("   33 ftp files found")));
    EXPECT_EQ(run.mirror.failedCount(), 2);
    expectCommandsInsideTheSite();
}

// The listing stops at whichever of its bounds it meets first: on a machine busy enough,
// its time limit comes before the bound of its entries or bytes, and then no more than its
// bytes have come.
TEST_F(FtpHostile, AListingThatNeverEndsFailsAloneWithinItsBounds) {
    const struct {
        const char* kind;
        QString reason;
    } cases[] = {
        {"entries", QStringLiteral("the listing holds more entries than the list takes (199999)")},
        {"junk", QStringLiteral("the listing passed 67108864 bytes")},
    };
    writeTreeFile(site, QStringLiteral("index.htm"), "page");
    QDir().mkpath(site + QStringLiteral("/flood"));
    const QString failure = QStringLiteral("Unable to search ftp directory; /site/flood/; LIST -a; ");
    const QString unlisted = QStringLiteral(": nothing in it is stored, replaced or deleted until a run lists it whole! "
                                            "Error #");
    // Not listed again: it would take as long again.
    const QRegularExpression timeLimit(QStringLiteral("^Operation timed out after (\\d+) milliseconds with (\\d+) "
                                                      "bytes received") +
                                       QRegularExpression::escape(unlisted) + QStringLiteral("28$"));
    for (const auto& flood : cases) {
        SCOPED_TRACE(flood.kind);
        startServer({QStringLiteral("--endless"), QStringLiteral("/site/flood=") + QLatin1StringView(flood.kind)});
        MirrorRun run;
        run.run(settings(), true);
        EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(failure), 1) << run.allText().toStdString();
        const QString why = run.lineStarting(failure).sliced(failure.size());
        if (const QRegularExpressionMatch timedOut = timeLimit.match(why); timedOut.hasMatch()) {
            EXPECT_GE(timedOut.captured(1).toLongLong(), _kqFtpSession::listingTimeLimit * 1000);
            EXPECT_LE(timedOut.captured(2).toLongLong(), _kqFtpSession::maxListingBytes);
        } else {
            EXPECT_EQ(why, flood.reason + unlisted + QStringLiteral("23"));
        }
        // Nothing of the flood is kept; the rest of the site is listed.
        EXPECT_TRUE(run.logged(QStringLiteral("   2 ftp files found"))) << run.allText().toStdString();
        EXPECT_EQ(run.mirror.failedCount(), 1);
    }
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the memory bound: the address sanitizer keeps freed memory aside and pads every block";
#endif
    // Two entry lists of 39 MB and what a listing holds at once, far from the listing's size.
    EXPECT_LT(peakMemoryKiB(), 512 * 1024);
}

TEST_F(FtpHostile, ActsOnlyOnNamesTheEntryHoldsWhole) {
    // 100 characters fit the entry's name; cut at 100, the stale name would be the
    // up-to-date one's and have it deleted.
    const QString upToDate = QString(96, u'A') + QStringLiteral(".htm");
    const QString stale = upToDate + u'X';
    writeUpToDate(upToDate, "page");
    writeUpToDate(QStringLiteral("index.htm"), "index");
    writeTreeFile(site, stale, "stale");
    const QMap<QString, QByteArray> before = serverTree();
    // Listed twice: one of the two would be acted on for the other.
    startServer({QStringLiteral("--inject"), listedInSite(QStringLiteral("index.htm"))});

    MirrorRun run;
    run.run(settings(), false);
    EXPECT_EQ(serverTree(), before) << run.allText().toStdString();
    EXPECT_EQ(linesWith(run, 2, QStringLiteral("Remote name refused; /site/%1; longer than 100 characters!").arg(stale)), 1);
    EXPECT_EQ(linesWith(run, 2, QStringLiteral("Remote name refused; /site/index.htm; listed twice!")), 1);
    EXPECT_TRUE(pathsOf("DELE").isEmpty());
    // Which copy the server holds is unknown: the page is left alone, as the 100-character one is.
    EXPECT_EQ(pathsOf("STOR"), (QStringList{"/site/ftptimer"}));
    EXPECT_TRUE(pathsOf("RNTO").isEmpty());
    EXPECT_EQ(run.mirror.failedCount(), 2);
}

// A server without chroot puts the login in the account's home: every command of the
// run names a path below it, inside the target folder, and what lies at the same names
// from the server's root is never touched. A login folder that is no plain absolute path
// ends the run before anything is written.
TEST_F(FtpHostile, EveryCommandStaysInTheTargetFolderBelowTheLoginFolder) {
    const QString home = root + QStringLiteral("/home/farm");
    for (const QString& folder : {home + QStringLiteral("/site"), site}) {
        writeTreeFile(folder, QStringLiteral("stale.htm"), "to delete");
        writeTreeFile(folder, QStringLiteral("gone/x.htm"), "to delete");
        writeTreeFile(folder, QStringLiteral("job1/index.htm"), "old page");
    }
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
    writeTreeFile(local, QStringLiteral("job2/index.htm"), "added page");
    const QMap<QString, QByteArray> fromTheRoot = readTree(site);
    startServer({QStringLiteral("--login-folder"), QStringLiteral("/home/farm")});

    MirrorRun run;
    run.run(settings(), false);
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(readTree(site), fromTheRoot);
    QMap<QString, QByteArray> mirrored = readTree(home + QStringLiteral("/site"));
    mirrored.remove(QStringLiteral("ftptimer"));
    EXPECT_EQ(mirrored, (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                  {QStringLiteral("job1/index.htm"), "new page"},
                                                  {QStringLiteral("job2"), "<dir>"},
                                                  {QStringLiteral("job2/index.htm"), "added page"}}));
    EXPECT_EQ(pathsOf("RMD"), QStringList{QStringLiteral("/home/farm/site/gone")});
    expectCommandsInsideTheSite(QStringLiteral("/home/farm/site"), QStringLiteral("/home/farm"));

    const struct {
        const char* login;
        const char* site;  // where fPath lies below it
        const char* logged;
    } refused[] = {
        {"/home/farm/..", "home/site", "Unable to use the login folder of the FTP server; /home/farm/..; it holds a \".\" or \"..\" part!"},
        {"/home/\x1b[2Jfarm", "home/\x1b[2Jfarm/site",
         "Unable to use the login folder of the FTP server; /home/\\x1b[2Jfarm; it holds a control character!"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.logged);
        QFile::remove(commandLog);
        ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(c.site)));
        startServer({QStringLiteral("--login-folder"), QString::fromLatin1(c.login)});
        run.run(settings(), false);
        EXPECT_EQ(run.mirror.currentStep(), 1) << run.allText().toStdString();
        EXPECT_EQ(linesWith(run, 1, QString::fromLatin1(c.logged)), 1) << run.allText().toStdString();
        EXPECT_TRUE(pathsOf("STOR").isEmpty() && pathsOf("DELE").isEmpty() && pathsOf("RNFR").isEmpty());
    }
}

TEST_F(FtpHostile, LoginsNeverReachTheLog) {
    const struct {
        const char* password;  // the server's
        const char* server;    // %1: the port
        const char* pass;      // fPass
        const char* proxyPass;
    } cases[] = {
        {"Xy7 q9Zt", "ftp://farm:Xy7 q9Zt@127.0.0.1:%1", "", ""},
        {"p@ss w0rdQ", "ftp://farm:p@ss w0rdQ@127.0.0.1:%1/", "", ""},
        {"Zq@9k7Wm", "127.0.0.1:%1", "Zq@9k7Wm", "Pr0xyPw"},
    };
    for (const auto& login : cases) {
        SCOPED_TRACE(login.password);
        // The greeting echoes the passwords: a server may say anything.
        startServer({QStringLiteral("--password"), QString::fromLatin1(login.password), QStringLiteral("--banner"),
                     QStringLiteral("hello %1 %2").arg(QLatin1StringView(login.password), QLatin1StringView(login.proxyPass))});
        _kqFtpSettings given = settings();
        given.fServer = QString::fromLatin1(login.server).arg(server->serverPort());
        given.fPass = QString::fromLatin1(login.pass);
        given.fProxyPass = QString::fromLatin1(login.proxyPass);
        MirrorRun run;
        run.mirror.verbose = true;
        run.run(given, true);
        const QString log = run.allText();
        EXPECT_TRUE(log.contains(QStringLiteral("********"))) << log.toStdString();
        for (const QString& secret : {QString::fromLatin1(login.password), QString::fromLatin1(login.proxyPass)}) {
            if (secret.isEmpty()) continue;
            EXPECT_FALSE(log.contains(secret)) << log.toStdString();
            EXPECT_FALSE(log.contains(secret.right(4))) << log.toStdString();
        }
        // The run's copies are gone with the run.
        EXPECT_TRUE(run.mirror.runSettings().fPass.isEmpty() && run.mirror.runSettings().fServer.isEmpty());
    }
}

// A server may echo a refused password in its answer to PASS: the server's words follow
// every other refusal in the log, never that answer.
TEST_F(FtpHostile, TheAnswerToThePasswordNeverReachesTheLog) {
    const QString wrong = QStringLiteral("Wr0ng-Pq7x");
    startServer({QStringLiteral("--echo-refused-password")});
    _kqFtpSettings given = settings();
    given.fPass = wrong;
    MirrorRun run;
    run.run(given, false);
    EXPECT_TRUE(run.lineStarting(QStringLiteral("Unable to connect to FTP")).endsWith(QStringLiteral(";   Access denied: 530!")))
        << run.allText().toStdString();
    EXPECT_FALSE(run.allText().contains(wrong.right(4))) << run.allText().toStdString();
}

// A local folder or file that cannot be read is a failure, never an empty folder: the
// server keeps what lies below it, and what it would replace.
TEST_F(FtpHostile, WhatCannotBeReadLocallyIsNeitherDeletedNorReplaced) {
    const QStringList stale = {QStringLiteral("site/stale.htm")};
    const QStringList staleAndJob1 = {QStringLiteral("site/stale.htm"), QStringLiteral("site/job1/old.htm"),
                                      QStringLiteral("site/job1/sub"), QStringLiteral("site/job1/sub/x.htm")};
    const struct {
        const char* what;
        const char* changed;  // relative to the job data folder
        mode_t mode;
        const char* keptOutOf;  // what the mode keeps the mirror out of
        const char* logged;     // the start of the failure's line, after the job data folder
        QStringList deleted;    // of the server's tree
    } cases[] = {
        {"a job site that cannot be opened", "job1", 0000, "job1", "Local folder not readable; %1/job1/; Permission denied!",
         stale},
        {"a job site whose entries cannot be looked up", "job1", 0444, "job1/index.htm",
         "Local entry not readable; %1/job1/", stale},
        {"the job data folder that cannot be listed", "", 0333, "", "Local folder not readable; %1/; Permission denied!", {}},
        {"a page that cannot be read", "job1/index.htm", 0000, "job1/index.htm",
         "Unable to read local file; %1/job1/index.htm; Permission denied!", staleAndJob1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(local).removeRecursively();
        QDir(root).removeRecursively();
        QFile::remove(commandLog);
        writeUpToDate(QStringLiteral("index.htm"), "top page");
        writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
        writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
        writeTreeFile(site, QStringLiteral("job1/old.htm"), "only on the server");
        writeTreeFile(site, QStringLiteral("job1/sub/x.htm"), "only on the server");
        writeTreeFile(site, QStringLiteral("stale.htm"), "only on the server");
        QMap<QString, QByteArray> expected = serverTree();
        for (const QString& path : c.deleted) expected.remove(path);
        startServer({});

        const ModeChange unreadable(local + u'/' + QLatin1StringView(c.changed), c.mode);
        MirrorRun run;
        {
            const FileModesHold modes;
            if (!keptOut(local + u'/' + QLatin1StringView(c.keptOutOf)))
                GTEST_SKIP() << "file modes do not hold for this process: it cannot lower CAP_DAC_OVERRIDE";
            run.run(settings(), false);
        }
        EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(QString::fromLatin1(c.logged).arg(local)), 1) << run.allText().toStdString();
        EXPECT_TRUE(run.lineStarting(QStringLiteral("ftp took")).endsWith(QStringLiteral("; 1 failed")))
            << run.allText().toStdString();
        EXPECT_EQ(serverTree(), expected) << run.allText().toStdString();
        expectCommandsInsideTheSite();
    }
}

// A link is followed only to a file inside the job data folder, resolved through every
// link of a chain and every "..".
TEST_F(FtpHostile, LinksLeadingOutsideTheJobDataFolderAreNeverFollowed) {
    const QString outside = temporary.filePath(QStringLiteral("outside"));
    writeTreeFile(outside, QStringLiteral("secret.css"), "secret");
    writeTreeFile(local, QStringLiteral("index.htm"), "top page");
    writeTreeFile(local, QStringLiteral("_layout/style.css"), "style");
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "job page");
    const QString outsideReason = QStringLiteral("it leads outside the job data folder");
    const struct {
        const char* link;
        QString target;
        QString refusal;  // empty: followed, or not looked at
    } links[] = {
        {"_layout/shadow.css", outside + QStringLiteral("/secret.css"), outsideReason},
        {"_layout/up.css", QStringLiteral("../../outside/secret.css"), outsideReason},
        {"_layout/hop.css", QStringLiteral("../../outside/secret.css"), outsideReason},
        {"_layout/chain.css", QStringLiteral("hop.css"), outsideReason},
        {"_layout/roundabout.css", QStringLiteral("../_layout/../../outside/secret.css"), outsideReason},
        {"_layout/outdir", QStringLiteral("../../outside"), outsideReason},
        {"siteLink", outside, outsideReason},
        {"_layout/through.css", QStringLiteral("../siteLink/secret.css"), outsideReason},
        {"_layout/loop.css", QStringLiteral("loop.css"), QStringLiteral("it leads through more than 40 links")},
        {"_layout/inside.css", QStringLiteral("../index.htm"), {}},
        {"_layout/absolute.css", QFileInfo(local).canonicalFilePath() + QStringLiteral("/index.htm"), {}},
        {"_layout/back.css", QStringLiteral("../_layout/../index.htm"), {}},
        {"_layout/twice.css", QStringLiteral("inside.css"), {}},
        // Not uploaded whatever it leads to (a file or a folder "img" in a job site): not
        // looked at.
        {"job1/img", QStringLiteral("/etc"), {}},
    };
    int refused = 0;
    for (const auto& link : links) {
        ASSERT_EQ(::symlink(QFile::encodeName(link.target).constData(),
                            QFile::encodeName(local + u'/' + QLatin1StringView(link.link)).constData()),
                  0)
            << link.link;
        refused += !link.refusal.isEmpty();
    }
    startServer({});

    MirrorRun run;
    run.run(settings(), false);
    EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
    for (const auto& link : links) {
        const QString refusal = QStringLiteral("Local link refused; %1/%2;").arg(local, QLatin1StringView(link.link));
        EXPECT_EQ(run.linesStartingWith(refusal), link.refusal.isEmpty() ? 0 : 1) << link.link;
        EXPECT_EQ(linesWith(run, 2, refusal + QStringLiteral(" %1!").arg(link.refusal)), link.refusal.isEmpty() ? 0 : 1)
            << link.link;
    }
    EXPECT_TRUE(run.lineStarting(QStringLiteral("ftp took")).endsWith(QStringLiteral("; %1 failed").arg(refused)))
        << run.allText().toStdString();
    // A link to a file inside is that file.
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("site"), "<dir>"},
                                                      {QStringLiteral("site/index.htm"), "top page"},
                                                      {QStringLiteral("site/_layout"), "<dir>"},
                                                      {QStringLiteral("site/_layout/style.css"), "style"},
                                                      {QStringLiteral("site/_layout/inside.css"), "top page"},
                                                      {QStringLiteral("site/_layout/absolute.css"), "top page"},
                                                      {QStringLiteral("site/_layout/back.css"), "top page"},
                                                      {QStringLiteral("site/_layout/twice.css"), "top page"},
                                                      {QStringLiteral("site/job1"), "<dir>"},
                                                      {QStringLiteral("site/job1/index.htm"), "job page"}}));
    expectCommandsInsideTheSite();
}

// A job site moved to another disk and linked back (the common way to make room), or a
// link the mirror does not follow for another reason: counted as failed, and nothing of
// the site's server copy is deleted, while the rest of the run goes on.
TEST_F(FtpHostile, AJobSiteTheMirrorDoesNotFollowKeepsItsServerCopy) {
    const QString archive = temporary.filePath(QStringLiteral("archive"));
    const char* refused = "Local link refused; %1/job1; ";
    const char* outside = "Local link refused; %1/job1; it leads outside the job data folder!";
    const struct {
        const char* what;
        QString target;  // of the link job1
        QString logged;  // %1: the job data folder
    } cases[] = {
        {"moved to another disk", archive + QStringLiteral("/job1"), QLatin1StringView(outside)},
        {"moved away, linked by a relative path", QStringLiteral("../archive/job1"), QLatin1StringView(outside)},
        {"moved into another job site", QStringLiteral("job2/job1"),
         QLatin1StringView(refused) + QStringLiteral("it leads to a folder, and linked folders are not entered!")},
        {"moved where nothing is now", QStringLiteral("job2/gone"),
         QStringLiteral("Local link not readable; %1/job1; No such file or directory!")},
        {"linked to itself", QStringLiteral("job1"),
         QLatin1StringView(refused) + QStringLiteral("it leads through more than 40 links!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(local).removeRecursively();
        QDir(root).removeRecursively();
        QDir(archive).removeRecursively();
        QFile::remove(commandLog);
        writeUpToDate(QStringLiteral("index.htm"), "top page");
        writeUpToDate(QStringLiteral("job2/index.htm"), "other job");
        for (const QString& folder : {archive, local + QStringLiteral("/job2")}) {
            writeTreeFile(folder, QStringLiteral("job1/index.htm"), "job page");
            writeTreeFile(folder, QStringLiteral("job1/p0001.jpg"), "picture");
        }
        ASSERT_EQ(::symlink(QFile::encodeName(c.target).constData(), QFile::encodeName(local + QStringLiteral("/job1")).constData()),
                  0);
        writeTreeFile(site, QStringLiteral("job1/index.htm"), "job page");
        writeTreeFile(site, QStringLiteral("job1/p0001.jpg"), "picture");
        writeTreeFile(site, QStringLiteral("job1/sub/x.htm"), "older page");
        // Named like the copies of a replacement: what the job site holds is unknown, so
        // these are not mended either.
        writeTreeFile(site, QStringLiteral("job1/kqtestFtp-backup.index.htm"), "a backup?");
        writeTreeFile(site, QStringLiteral("job1/kqtestFtp-new.p0001.jpg"), "an upload?");
        writeTreeFile(site, QStringLiteral("stale.htm"), "only on the server");
        const QMap<QString, QByteArray> job1 = readTree(site + QStringLiteral("/job1"));
        startServer({});

        MirrorRun run;
        run.run(settings(), false);
        EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
        EXPECT_EQ(linesWith(run, 2, c.logged.arg(local)), 1) << run.allText().toStdString();
        EXPECT_TRUE(run.logged(QStringLiteral(
            "   7 files on FTP kept: the local entries they stand for were refused or could not be read")));
        EXPECT_TRUE(run.lineStarting(QStringLiteral("ftp took")).endsWith(QStringLiteral("; 1 failed")))
            << run.allText().toStdString();
        EXPECT_EQ(readTree(site + QStringLiteral("/job1")), job1);
        EXPECT_EQ(pathsOf("DELE"), QStringList{QStringLiteral("/site/stale.htm")});
        EXPECT_TRUE(pathsOf("RMD").isEmpty());
        expectCommandsInsideTheSite();
    }
}

// A local name the name rule refuses is counted, and its server copy stays. A name that
// is no UTF-8 is refused on both sides and shown by its bytes: every command would send
// it in UTF-8, as another name ("DELE /site/job1/caf\xc3\xa9.htm" for a listed
// "caf\xe9.htm"), and its Latin-1 reading would show it as that other name. A name
// reserved for the copies of a replacement (whatever the case of its letters) is the
// user's too: its server file is never mended nor removed.
TEST_F(FtpHostile, ARefusedLocalNameKeepsItsServerCopy) {
    writeUpToDate(QStringLiteral("job1/index.htm"), "job page");
    writeTreeFile(local, QStringLiteral("job1/bell\x07.htm"), "page");
    writeTreeFile(site, QStringLiteral("job1/bell\x07.htm"), "server copy");
    writeTreeFile(site, QStringLiteral("job1/stale.htm"), "only on the server");
    for (const char* reserved : {"job1/kqtestFtp-old.index.htm", "job1/KQTESTFTP-NEW.index.htm"}) {
        writeTreeFile(local, QLatin1StringView(reserved), "the user's file");
        writeTreeFile(site, QLatin1StringView(reserved), "the user's file on the server");
    }
    const QByteArray notUtf8 = "caf\xe9.htm";
    const int file = ::open((QFile::encodeName(local + QStringLiteral("/job1/")) + notUtf8).constData(),
                            O_CREAT | O_WRONLY | O_EXCL, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    QMap<QString, QByteArray> expected = serverTree();
    expected.remove(QStringLiteral("site/job1/stale.htm"));
    startServer({QStringLiteral("--inject"), listedIn(QStringLiteral("/site/job1"), notUtf8), QStringLiteral("--inject"),
                 listedIn(QStringLiteral("/site/job1"), "old\xe9.htm")});

    MirrorRun run;
    run.run(settings(), false);
    EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
    EXPECT_EQ(linesWith(run, 2, QStringLiteral("Local name refused; %1/job1/caf\\xe9.htm; not valid UTF-8!").arg(local)), 1)
        << run.allText().toStdString();
    EXPECT_EQ(linesWith(run, 2, QStringLiteral("Local name refused; %1/job1/bell\\x07.htm; holds a control character!").arg(local)),
              1);
    EXPECT_EQ(linesWith(run, 2, QStringLiteral("Remote name refused; /site/job1/bell\\x07.htm; holds a control character!")), 1);
    for (const char* listed : {"caf", "old"})
        EXPECT_EQ(linesWith(run, 2, QStringLiteral("Remote name refused; /site/job1/%1\\xe9.htm; not valid UTF-8!").arg(QLatin1StringView(listed))),
                  1)
            << run.allText().toStdString();
    for (const char* reserved : {"kqtestFtp-old.index.htm", "KQTESTFTP-NEW.index.htm"})
        EXPECT_EQ(linesWith(run, 2,
                            QStringLiteral("Local name refused; %1/job1/%2; its name is reserved for the copies of a "
                                           "replaced page!")
                                .arg(local, QLatin1StringView(reserved))),
                  1);
    EXPECT_TRUE(run.lineStarting(QStringLiteral("ftp took")).endsWith(QStringLiteral("; 7 failed")))
        << run.allText().toStdString();
    EXPECT_EQ(pathsOf("DELE"), QStringList{QStringLiteral("/site/job1/stale.htm")});
    EXPECT_TRUE(pathsOf("RNFR").isEmpty());
    EXPECT_EQ(serverTree(), expected);
    ::unlink((QFile::encodeName(local + QStringLiteral("/job1/")) + notUtf8).constData());
}

// One definition of a control character for fPath, the server's and the proxy's names
// and the names of both sides: C0, DEL, C1, the line and paragraph separators and the
// invisible characters that change the direction of text. Each is refused where it
// appears, before anything is sent, and every log line shows it escaped.
TEST_F(FtpHostile, ControlCharactersAreRefusedEverywhereAndShownEscaped) {
    const struct {
        char16_t character;
        const char* shown;
    } controls[] = {
        {0x001B, "\\x1b"},   {0x0085, "\\x85"},   {0x2028, "\\u2028"}, {0x2029, "\\u2029"},
        {0x061C, "\\u061c"}, {0x200F, "\\u200f"}, {0x202E, "\\u202e"}, {0x2066, "\\u2066"},
    };
    writeUpToDate(QStringLiteral("job1/index.htm"), "job page");
    QStringList flavour;
    for (const auto& control : controls) {
        writeTreeFile(local, QStringLiteral("job1/l%1.htm").arg(QChar(control.character)), "page");
        flavour << QStringLiteral("--inject") << listedInSite(QStringLiteral("r%1.htm").arg(QChar(control.character)));
    }
    startServer(flavour);
    const QMap<QString, QByteArray> before = serverTree();
    QList<LogLine> lines;

    for (const auto& control : controls) {
        SCOPED_TRACE(control.shown);
        const QChar character(control.character);
        const QString shown = QLatin1StringView(control.shown);
        const struct {
            const char* key;
            std::function<void(_kqFtpSettings&)> set;
            QString logged;
        } startRefusals[] = {
            {"fPath", [&](_kqFtpSettings& s) { s.fPath = QStringLiteral("site%1x").arg(character); },
             QStringLiteral("fPath refused; site%1x; it holds a control character!").arg(shown)},
            {"fServer", [&](_kqFtpSettings& s) { s.fServer = QStringLiteral("127.0.0.1%1").arg(character); },
             QStringLiteral("Unable to resolve FTP server name 'ftp://127.0.0.1%1'!").arg(shown)},
            {"fProxyServer",
             [&](_kqFtpSettings& s) {
                 s.fProxyType = 1;
                 s.fProxyServer = QStringLiteral("http://proxy%1:3128").arg(character);
             },
             QStringLiteral("Unable to resolve FTP proxy name 'http://proxy%1:3128'!").arg(shown)},
        };
        for (const auto& refusal : startRefusals) {
            SCOPED_TRACE(refusal.key);
            _kqFtpSettings given = settings();
            refusal.set(given);
            MirrorRun run;
            run.run(given, false);
            EXPECT_EQ(run.steps, (QList<int>{0}));
            EXPECT_EQ(linesWith(run, 2, refusal.logged), 1) << run.allText().toStdString();
            lines += run.lines;
        }
    }
    EXPECT_TRUE(commands().isEmpty());

    MirrorRun run;
    run.run(settings(), false);
    EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
    for (const auto& control : controls) {
        const QString shown = QLatin1StringView(control.shown);
        EXPECT_EQ(linesWith(run, 2,
                            QStringLiteral("Local name refused; %1/job1/l%2.htm; holds a control character!").arg(local, shown)),
                  1)
            << run.allText().toStdString();
        EXPECT_EQ(linesWith(run, 2, QStringLiteral("Remote name refused; /site/r%1.htm; holds a control character!").arg(shown)),
                  1)
            << run.allText().toStdString();
    }
    EXPECT_EQ(run.mirror.failedCount(), 2 * int(std::size(controls)));
    EXPECT_EQ(serverTree(), before);
    EXPECT_EQ(pathsOf("STOR"), QStringList{QStringLiteral("/site/ftptimer")});
    expectCommandsInsideTheSite();
    lines += run.lines;
    for (const LogLine& line : lines) {
        const QString text = QString(line.text).remove(u'\n');
        EXPECT_EQ(kqShownText(text), text) << "shown as it is: " << line.text.toStdString();
    }
}

// Every Unicode space separator and the soft hyphen are blanks of the dots-and-blanks
// rule on both sides and in fPath: "..<U+00A0>" is refused as ".." is, never listed,
// removed or created. Format characters are no reason to refuse a Latin-1 name, but every
// line shows them escaped: a soft hyphen inside index.htm, a direction mark, tag
// characters that spell a hidden text after a visible name.
TEST_F(FtpHostile, BlanksAndFormatCharactersInNamesAndFPath) {
    const QString nbsp(QChar(0x00A0)), shy(QChar(0x00AD)), ideographic(QChar(0x3000));
    const QString hiddenTags = QStringLiteral("\U000E0069\U000E0073");
    writeUpToDate(QStringLiteral("job1/index.htm"), "job page");
    writeTreeFile(local, QStringLiteral("job1/in") + shy + QStringLiteral("dex.htm"), "soft hyphen");
    const QStringList refusedLocally = {QStringLiteral("..") + nbsp, nbsp, QStringLiteral(".") + shy + u'.'};
    for (const QString& folder : refusedLocally) writeTreeFile(local, folder + QStringLiteral("/x.htm"), "x");
    const QStringList refusedFolders = {QStringLiteral("..") + nbsp, ideographic, QStringLiteral(".") + shy + u'.'};
    QStringList flavour;
    for (const QString& folder : refusedFolders) flavour << QStringLiteral("--inject") << listedInSite(folder, true);
    flavour << QStringLiteral("--inject") << listedInSite(QStringLiteral("index.htm") + hiddenTags);
    flavour << QStringLiteral("--inject") << listedInSite(QStringLiteral("a\u061cb.htm"));
    startServer(flavour);

    const struct {
        QString fPath;
        const char* shown;
        const char* reason;
    } fPaths[] = {
        {QStringLiteral("site/..") + nbsp, "site/..\u00a0", "a part is made only of dots and blanks"},
        {QStringLiteral("site/") + nbsp, "site/\u00a0", "a part is made only of dots and blanks"},
        {QStringLiteral("site/.") + shy + u'.', "site/.\\xad.", "a part is made only of dots and blanks"},
        {QStringLiteral("site/") + ideographic + u'x', "site/\u3000x", "a part begins or ends with a blank"},
    };
    QList<LogLine> lines;
    for (const auto& c : fPaths) {
        SCOPED_TRACE(c.shown);
        lines += runRefusingFPath(c.fPath, QStringLiteral("fPath refused; %1; %2!")
                                               .arg(QString::fromUtf8(c.shown), QLatin1StringView(c.reason)));
    }

    MirrorRun run;
    run.run(settings(), false);
    EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
    for (const QString& folder : refusedLocally)
        EXPECT_EQ(linesWith(run, 2, QStringLiteral("Local name refused; %1/%2; not a name!").arg(local, shownName(folder))), 1)
            << run.allText().toStdString();
    for (const QString& folder : refusedFolders)
        EXPECT_EQ(linesWith(run, 2, QStringLiteral("Remote name refused; /site/%1; not a name!").arg(shownName(folder))), 1)
            << run.allText().toStdString();
    EXPECT_EQ(linesWith(run, 2,
                        QStringLiteral("Remote name refused; /site/index.htm\\U000e0069\\U000e0073; holds a character outside "
                                       "Latin-1!")),
              1)
        << run.allText().toStdString();
    EXPECT_EQ(linesWith(run, 2, QStringLiteral("Remote name refused; /site/a\\u061cb.htm; holds a control character!")), 1);
    EXPECT_EQ(linesWith(run, 24, QStringLiteral("uploading file; /site/job1/in\\xaddex.htm!")), 1) << run.allText().toStdString();
    EXPECT_EQ(run.mirror.failedCount(), 3 + 5);

    // The page with the soft hyphen is the only upload; nothing of the refused names was
    // listed, removed or created.
    EXPECT_EQ(readTree(site + QStringLiteral("/job1")).value(QStringLiteral("in") + shy + QStringLiteral("dex.htm")), "soft hyphen");
    for (const ServerCommand& received : commands()) {
        for (const QString& folder : refusedLocally + refusedFolders)
            EXPECT_FALSE(received.argument.contains(folder)) << received.command.toStdString();
    }
    EXPECT_TRUE(pathsOf("RMD").isEmpty());
    expectCommandsInsideTheSite();
    lines += run.lines;
    for (const LogLine& line : lines) {
        const QString text = QString(line.text).remove(u'\n');
        EXPECT_EQ(kqShownText(text), text) << "shown as it is: " << line.text.toStdString();
    }
}

// The mirror deletes what the job data folder lacks below fPath: an fPath that could
// name another folder of the account, or above it, never reaches the server.
TEST_F(FtpHostile, AnFPathThatIsNoPlainPathIsRefusedBeforeConnecting) {
    writeTreeFile(local, QStringLiteral("index.htm"), "top page");
    writeTreeFile(root, QStringLiteral("other/keep.htm"), "another folder of the account");
    startServer({});
    const QMap<QString, QByteArray> before = serverTree();
    const QString dots = QStringLiteral("it holds a \".\" or \"..\" part");
    const QString dotsAndBlanks = QStringLiteral("a part is made only of dots and blanks");
    const struct {
        QString fPath;
        const char* shown;
        QString reason;
    } cases[] = {
        {QStringLiteral("../.."), "../..", dots},
        {QStringLiteral("/site/../.."), "/site/../..", dots},
        {QStringLiteral("site/.."), "site/..", dots},
        {QStringLiteral("./site"), "./site", dots},
        // Servers that drop trailing dots and blanks from a part read these as "..".
        {QStringLiteral(".. "), ".. ", dotsAndBlanks},
        {QStringLiteral(" .."), " ..", dotsAndBlanks},
        {QStringLiteral("..."), "...", dotsAndBlanks},
        {QStringLiteral("site/.. /x"), "site/.. /x", dotsAndBlanks},
        {QStringLiteral("site /x"), "site /x", QStringLiteral("a part begins or ends with a blank")},
        {QStringLiteral("..\\.."), "..\\..", QStringLiteral("it holds a backslash")},
        {QStringLiteral("~farm/site"), "~farm/site", QStringLiteral("a part starts with \"~\"")},
        {QStringLiteral("site\tx"), "site\\tx", QStringLiteral("it holds a control character")},
        {QStringLiteral("ftp://127.0.0.1/site"), "ftp://127.0.0.1/site", QStringLiteral("it is a URL, not a folder")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        runRefusingFPath(c.fPath, QStringLiteral("fPath refused; %1; %2!").arg(QLatin1StringView(c.shown), c.reason));
    }
    EXPECT_EQ(serverTree(), before);
}

TEST_F(FtpHostile, ARunThatCannotConnectCountsItsPlanAsFailed) {
    writeTreeFile(local, QStringLiteral("index.htm"), "top page");
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "job page");
    startServer({QStringLiteral("--refuse-all")});
    const struct {
        const char* what;
        int port;
    } cases[] = {{"a server that answers 550 to everything", server->serverPort()}, {"no server", 1}};
    for (const auto& failing : cases) {
        // An emulated run counts what it could not report as a real run counts what it
        // could not do.
        for (const bool emulate : {false, true}) {
            SCOPED_TRACE(std::string(failing.what) + (emulate ? ", emulated" : ""));
            _kqFtpSettings given = settings();
            given.fServerPort = failing.port;
            MirrorRun run;
            run.run(given, emulate);
            EXPECT_EQ(run.mirror.currentStep(), 1);
            EXPECT_TRUE(run.lineStarting(QStringLiteral("ftp took"))
                            .endsWith(QStringLiteral("0 files deleted (0 kB ); 3 files copied (0 kB ); 3 failed")))
                << run.allText().toStdString();
            ASSERT_EQ(run.results.size(), 1);
            EXPECT_EQ(run.results[0].failed, 3);
        }
    }
    expectCommandsInsideTheSite();
}

// A server that takes the connection and never greets (hung) looks like a port that waits
// for TLS from the start: after the reply time-out the run names both causes, and nothing
// of the login goes.
TEST_F(FtpHostile, AServerThatNeverGreetsIsNamedWithBothCauses) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The system takes the connection into the backlog; nothing ever reads or writes it.
    ASSERT_TRUE(::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(listener, 4) == 0 &&
                ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    _kqFtpSettings hung;
    hung.fServer = QStringLiteral("127.0.0.1");
    hung.fServerPort = ntohs(address.sin_port);
    hung.fUser = QString::fromLatin1(FtpTestServer::user);
    hung.fPass = QString::fromLatin1(FtpTestServer::password);
    hung.fPath = QStringLiteral("site");
    hung.localFolder = local;
    MirrorRun run;
    run.run(hung, false);
    ::close(listener);
    ASSERT_EQ(run.results.size(), 1);
    EXPECT_EQ(run.results[0].endedAtStep, 2);
    EXPECT_TRUE(run.lineStarting(QStringLiteral("Unable to connect to FTP"))
                    .endsWith(QStringLiteral("; the server sent no greeting: a port that waits for TLS from the start "
                                             "expects ftps://, or the server does not answer!")))
        << run.allText().toStdString();
}

}  // namespace

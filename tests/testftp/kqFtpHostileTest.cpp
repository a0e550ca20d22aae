// The mirror against a hostile server (hostileFtpServer.py): names that would leave the
// target folder, folders that loop, listings that never end, names the entry would
// hold cut, logins in the server URL and servers where nothing works. The server's
// command log shows what the mirror asked of it.

#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "kqFileHelpers.h"
#include "kqFtpSync.h"
#include "mirrorRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

struct ServerCommand {
    QString command, argument, path;  // path: the server path the command names, "-" for none
};

// Peak resident memory of this process (one test per process), in KiB.
qint64 peakMemoryKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The server's argument that adds a listing line of a file or folder, in the Unix
// form, to the listing of "/site" (backslashes and zero characters escaped).
QString listedInSite(const QString& name, bool isDir = false) {
    QString escaped = name;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(QChar(0), QStringLiteral("\\x00"));
    return (isDir ? QStringLiteral("/site=drwxr-xr-x   2 owner    group        4096")
                  : QStringLiteral("/site=-rw-r--r--   1 owner    group           4")) +
           QStringLiteral(" Jan 01  2020 ") + escaped;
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

    QList<ServerCommand> commands() const {
        QList<ServerCommand> received;
        QFile file(commandLog);
        if (!file.open(QIODevice::ReadOnly)) return received;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 3)
                received.append({QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2])});
        }
        return received;
    }
    QStringList pathsOf(const char* command) const {
        QStringList paths;
        for (const ServerCommand& received : commands())
            if (received.command == QLatin1StringView(command)) paths << received.path;
        return paths;
    }

    // Every command that names a path names one inside the target folder (a change to
    // the home folder aside), in plain names.
    void expectCommandsInsideTheSite() const {
        for (const ServerCommand& received : commands()) {
            if (received.path == u"-" || (received.command == u"CWD" && received.path == u"/")) continue;
            const bool inside = received.path == u"/site" || received.path.startsWith(QStringLiteral("/site/"));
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
         "holds a line break or a zero character"},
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
    EXPECT_EQ(run.mirror.failedCount(), 6);
    EXPECT_TRUE(run.lineStarting(QStringLiteral("ftp took"))
                    .endsWith(QStringLiteral("0 files deleted (0 kB ); 0 files copied (0 kB ); 6 failed")))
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
    for (const auto& flood : cases) {
        SCOPED_TRACE(flood.kind);
        startServer({QStringLiteral("--endless"), QStringLiteral("/site/flood=") + QLatin1StringView(flood.kind)});
        MirrorRun run;
        run.run(settings(), true);
        EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
        EXPECT_TRUE(run.logged(QStringLiteral("Unable to search ftp directory; /site/flood/; %1! Error #23").arg(flood.reason)))
            << run.allText().toStdString();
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
    EXPECT_EQ(linesWith(run, 2, QStringLiteral("Remote name refused; /site/index.htm; listed twice!")), 2);
    EXPECT_TRUE(pathsOf("DELE").isEmpty());
    // Its server copy unknown, the page is uploaded again; the 100-character one is not.
    EXPECT_EQ(pathsOf("STOR"), (QStringList{"/site/ftptimer", "/site/index.htm"}));
    EXPECT_EQ(run.mirror.failedCount(), 3);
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

TEST_F(FtpHostile, ARunThatCannotConnectCountsItsPlanAsFailed) {
    writeTreeFile(local, QStringLiteral("index.htm"), "top page");
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "job page");
    startServer({QStringLiteral("--refuse-all")});
    const struct {
        const char* what;
        int port;
    } cases[] = {{"a server that answers 550 to everything", server->serverPort()}, {"no server", 1}};
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.what);
        _kqFtpSettings given = settings();
        given.fServerPort = failing.port;
        MirrorRun run;
        run.run(given, false);
        EXPECT_EQ(run.mirror.currentStep(), 1);
        EXPECT_TRUE(run.lineStarting(QStringLiteral("ftp took"))
                        .endsWith(QStringLiteral("0 files deleted (0 kB ); 3 files copied (0 kB ); 3 failed")))
            << run.allText().toStdString();
    }
    expectCommandsInsideTheSite();
}

}  // namespace

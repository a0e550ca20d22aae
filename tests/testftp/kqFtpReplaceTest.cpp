// Replacing pages on the servers people run: what an interrupted replacement leaves is
// mended by the next run, answers that never come are checked with the server, servers
// that hide or refuse names of ours, or whose space does not hold two copies, and names
// the mirror keeps for its copies, on both sides.

#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "kqFtpCopyNames.h"
#include "mirrorRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class FtpReplace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temporary.isValid());
        local = temporary.filePath(QStringLiteral("jobData"));
        remote = temporary.filePath(QStringLiteral("server"));
        site = remote + QStringLiteral("/site");
    }

    // Empty job data and server folders.
    void clear() {
        ASSERT_TRUE(QDir(local).removeRecursively() && QDir(remote).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(local) && QDir().mkpath(site));
    }

    // Runs the mirror against a server of the flavour; false when the server did not start.
    bool runAgainst(MirrorRun& run, const QStringList& flavour, bool emulate = false) {
        const FtpTestServer server(remote, flavour);
        if (!server.isListening()) return false;
        run.run(mirrorSettings(server, local), emulate);
        return true;
    }

    // The server's tree below the folder, without the clock probe.
    QMap<QString, QByteArray> serverTree(const QString& folder = {}) const {
        QMap<QString, QByteArray> tree = readTree(folder.isEmpty() ? site : site + u'/' + folder);
        tree.remove(QStringLiteral("ftptimer"));
        return tree;
    }

    static int linesStartingWith(const MirrorRun& run, const QString& start) {
        return int(std::count_if(run.lines.begin(), run.lines.end(),
                                 [&](const LogLine& line) { return line.text.startsWith(start); }));
    }

    QTemporaryDir temporary;
    QString local, remote, site;
};

QString copyOf(_kqFtpCopyKind kind, const QString& page) { return copyName(kind, page); }

// Whatever point a replacement was interrupted at (the program killed, the machine off),
// the server holds the page whole under its name or under a copy name that says which
// page it holds. The next run puts it back before it deletes or uploads anything in that
// folder, also when its own uploads into that folder fail; the run after that replaces
// the page.
TEST_F(FtpReplace, AnInterruptedReplacementIsMendedByTheNextRun) {
    const QString page = QStringLiteral("index.htm");
    const QString longPage = QString(80, u'l') + QStringLiteral("_long.htm");  // too long to follow a prefix whole
    const QString goneLongPage = QString(80, u'g') + QStringLiteral("_gone.htm");
    using Kind = _kqFtpCopyKind;
    const struct {
        const char* point;
        QMap<QString, QByteArray> left;     // in job1 by the interrupted run
        QMap<QString, QByteArray> mended;   // in job1 after a run whose uploads there fail
        const char* logged;                 // by that run
    } cases[] = {
        {"after the upload",
         {{page, "old page"}, {copyOf(Kind::newCopy, page), "new page!"}},
         {{page, "old page"}},
         "Removing unfinished upload on ftp; DELE /site/job1/kqtestFtp-new.index.htm!"},
        {"after the old copy went aside",
         {{copyOf(Kind::oldCopy, page), "old page"}, {copyOf(Kind::newCopy, page), "new page!"}},
         {{page, "old page"}},
         "Old copy of a page left aside by an interrupted run; /site/job1/kqtestFtp-old.index.htm; putting it back!"},
        {"after the rename in",
         {{page, "new page!"}, {copyOf(Kind::oldCopy, page), "old page"}},
         {{page, "new page!"}},
         "Removing the old copy of a replaced page on ftp; DELE /site/job1/kqtestFtp-old.index.htm!"},
        {"during a store under the page's own name",
         {{page, "new"}, {copyOf(Kind::backupCopy, page), "old page"}},
         {{page, "old page"}},
         "Old copy of a page left aside by an interrupted run; /site/job1/kqtestFtp-backup.index.htm; putting it back!"},
        {"after the page went aside for a store under its own name",
         {{copyOf(Kind::backupCopy, page), "old page"}},
         {{page, "old page"}},
         "Old copy of a page left aside by an interrupted run; /site/job1/kqtestFtp-backup.index.htm; putting it back!"},
        {"a page whose name the copy holds by its end",
         {{page, "new page!"}, {copyOf(Kind::oldCopy, longPage), "old long page"}},
         {{page, "new page!"}, {longPage, "old long page"}},
         "Old copy of a page left aside by an interrupted run; /site/job1/kqtestFtp-old-"},
        {"a page that neither side has any more",
         {{page, "new page!"}, {copyOf(Kind::oldCopy, goneLongPage), "old gone page"}},
         {{page, "new page!"}},
         "Deleting file on ftp; DELE /site/job1/kqtestFtp-old-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        clear();
        writeTreeFile(local, QStringLiteral("job1/") + page, "new page!");
        writeTreeFile(local, QStringLiteral("job1/") + longPage, "new long page!");
        for (auto file = c.left.begin(); file != c.left.end(); ++file)
            writeTreeFile(site, QStringLiteral("job1/") + file.key(), file.value());

        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, {QStringLiteral("--refuse-stores-in"), QStringLiteral("/site/job1")}));
        EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
        EXPECT_EQ(serverTree(QStringLiteral("job1")), c.mended) << run.allText().toStdString();
        EXPECT_EQ(linesStartingWith(run, QLatin1StringView(c.logged)), 1) << run.allText().toStdString();

        ASSERT_TRUE(runAgainst(run, {}));
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                          {QStringLiteral("job1/") + page, "new page!"},
                                                          {QStringLiteral("job1/") + longPage, "new long page!"}}));
    }
}

// A rename that the server carries out but whose answer never comes: the run asks the
// server where the page is, and leaves it whole under its name.
TEST_F(FtpReplace, ARenameWhoseAnswerIsLostIsCheckedWithTheServer) {
    const struct {
        const char* lost;  // the answer of the Nth rename that is done: 1 the old copy aside, 2 the new copy in
        QByteArray page;
        int failed;
    } cases[] = {{"1", "old page", 1}, {"2", "new page!", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lost);
        clear();
        writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page!");
        writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, {QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing"),
                                     QStringLiteral("--lose-rename-answer"), QLatin1StringView(c.lost)}));
        EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
        EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                          {QStringLiteral("job1/index.htm"), c.page}}))
            << run.allText().toStdString();
        EXPECT_EQ(run.mirror.failedCount(), c.failed) << run.allText().toStdString();
    }
}

// Servers set to hide dot files from listings, or to refuse them, list and take the
// copies of a replacement (their names begin with no dot): every upload lands. A folder
// to delete that still holds what an earlier version left under a dot name, which such
// a server does not list, is cleared by name.
TEST_F(FtpReplace, ServersThatHideOrRefuseDotNamesGetEveryUpload) {
    for (const char* flavour : {"--hide-dot-files", "--refuse-dot-names"}) {
        SCOPED_TRACE(flavour);
        clear();
        writeTreeFile(local, QStringLiteral("index.htm"), "top page");
        writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page!");
        writeTreeFile(local, QStringLiteral("job1/added.htm"), "added page");
        writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
        writeTreeFile(site, QStringLiteral("gone/x.htm"), "to delete");
        writeTreeFile(site, QStringLiteral("gone/.kqtestFtp-upload.part"), "an earlier version's");
        writeTreeFile(site, QStringLiteral("gone/.kqtestFtp-replaced.part"), "an earlier version's");
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, {QLatin1StringView(flavour), QStringLiteral("--refuse-overwrites")}));
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("index.htm"), "top page"},
                                                          {QStringLiteral("job1"), "<dir>"},
                                                          {QStringLiteral("job1/index.htm"), "new page!"},
                                                          {QStringLiteral("job1/added.htm"), "added page"}}))
            << run.allText().toStdString();
    }
}

// A server that refuses the new copy's name but takes the page's own gets every page of
// the run under its own name, the old copy aside until the new one stands; this is
// chosen once and logged once. An upload that fails then still leaves the old copy.
TEST_F(FtpReplace, AServerThatRefusesTheNewCopysNameGetsThePagesUnderTheirOwnNames) {
    const QString refusal = QStringLiteral("The FTP server refuses the name of a new copy; /site/job1/kqtestFtp-new.added.htm;");
    const struct {
        const char* what;
        QStringList flavour;
        QByteArray job2;  // what job2/index.htm holds afterwards
        int failed;
    } cases[] = {
        {"every upload lands", {}, "new second page", 0},
        {"the uploads into job2 fail", {QStringLiteral("--refuse-stores-in"), QStringLiteral("/site/job2")},
         "old second page", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page!");
        writeTreeFile(local, QStringLiteral("job1/added.htm"), "added page");
        writeTreeFile(local, QStringLiteral("job2/index.htm"), "new second page");
        writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
        writeTreeFile(site, QStringLiteral("job2/index.htm"), "old second page");
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, QStringList{QStringLiteral("--refuse-names"), QStringLiteral("^kqtestFtp-new")} +
                                        c.flavour));
        EXPECT_EQ(run.mirror.failedCount(), c.failed) << run.allText().toStdString();
        EXPECT_EQ(linesStartingWith(run, refusal), 1) << run.allText().toStdString();
        EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                          {QStringLiteral("job1/index.htm"), "new page!"},
                                                          {QStringLiteral("job1/added.htm"), "added page"},
                                                          {QStringLiteral("job2"), "<dir>"},
                                                          {QStringLiteral("job2/index.htm"), c.job2}}))
            << run.allText().toStdString();
    }
}

// A quota that holds the page once but not twice: the new copy cannot be stored beside
// the old one. The run says so plainly and counts it; the old copy stays, and what the
// server took of the new one is removed, so that the next uploads have their room.
TEST_F(FtpReplace, AServerWhoseSpaceHoldsOneCopyButNotTwoKeepsTheOldOne) {
    clear();
    writeTreeFile(local, QStringLiteral("job1/big.htm"), QByteArray(3000, 'n'));
    writeTreeFile(local, QStringLiteral("job1/small.htm"), QByteArray(100, 's'));
    writeTreeFile(site, QStringLiteral("job1/big.htm"), QByteArray(3000, 'o'));
    MirrorRun run;
    ASSERT_TRUE(runAgainst(run, {QStringLiteral("--quota"), QStringLiteral("4600")}));
    EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
    EXPECT_EQ(linesStartingWith(run, QStringLiteral("Unable to upload file to ftp; /site/job1/big.htm; the server's space "
                                                    "does not hold both copies of the page (the old one stays): ")),
              1)
        << run.allText().toStdString();
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                      {QStringLiteral("job1/big.htm"), QByteArray(3000, 'o')},
                                                      {QStringLiteral("job1/small.htm"), QByteArray(100, 's')}}))
        << run.allText().toStdString();
}

// The names the mirror keeps for its copies: a local entry so named (a file, or a
// folder with files) is never uploaded, and is counted with its reason; a server folder
// so named is reported with its path and left alone, and a page whose new copy's name
// it takes is stored under its own name.
TEST_F(FtpReplace, ReservedNamesAreCountedWithTheirReasonOnBothSides) {
    clear();
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "page");
    writeTreeFile(local, QStringLiteral("job1/page.htm"), "new page!");
    writeTreeFile(local, QStringLiteral("job1/kqtestFtp-new.index.htm"), "a local file of that name");
    writeTreeFile(local, QStringLiteral("_layout/.kqtestFtp-upload.part/style.css"), "in a folder of that name");
    writeTreeFile(site, QStringLiteral("job1/kqtestFtp-new.page.htm/inside.htm"), "in a server folder of that name");
    writeTreeFile(site, QStringLiteral("job1/kqtestFtp-old.index.htm/inside.htm"), "in a server folder of that name");
    const QString reserved = QStringLiteral("its name is reserved for the copies of a replaced page!");
    MirrorRun run;
    ASSERT_TRUE(runAgainst(run, {}));
    EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
    for (const QString& line :
         {QStringLiteral("Local name refused; %1/job1/kqtestFtp-new.index.htm; ").arg(local) + reserved,
          QStringLiteral("Local name refused; %1/_layout/.kqtestFtp-upload.part; ").arg(local) + reserved,
          QStringLiteral("Remote folder refused; /site/job1/kqtestFtp-new.page.htm/; ") + reserved,
          QStringLiteral("Remote folder refused; /site/job1/kqtestFtp-old.index.htm/; ") + reserved})
        EXPECT_EQ(linesStartingWith(run, line), 1) << line.toStdString() << '\n' << run.allText().toStdString();
    EXPECT_EQ(run.mirror.failedCount(), 4);
    const QMap<QString, QByteArray> job1 = serverTree(QStringLiteral("job1"));
    EXPECT_EQ(job1.value(QStringLiteral("page.htm")), QByteArray("new page!"));
    EXPECT_EQ(job1.value(QStringLiteral("index.htm")), QByteArray("page"));
    EXPECT_FALSE(job1.contains(QStringLiteral("kqtestFtp-new.index.htm")));
    EXPECT_EQ(job1.value(QStringLiteral("kqtestFtp-new.page.htm/inside.htm")), QByteArray("in a server folder of that name"));
    EXPECT_FALSE(serverTree().contains(QStringLiteral("_layout/.kqtestFtp-upload.part")));
}

}  // namespace

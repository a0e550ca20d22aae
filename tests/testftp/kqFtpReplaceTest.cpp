// Replacing pages on the servers people run: what an interrupted replacement leaves is
// mended by the next run (and only listed by an emulation), answers that never come or do
// not confirm are checked with the server (and a check that cannot tell leads to nothing),
// servers that hide or refuse names of ours, refuse renames or SITE CHMOD (for every name,
// or for one page alone, which concerns that page alone), or whose space does not hold two
// copies, copies left hidden in the way, the copies of dot pages, the modes of replaced
// pages (told, hidden, or read from MLST in its forms), refusals for the moment or of one
// name, which switch nothing, the words a failure quotes, names the mirror keeps for its
// copies, on both sides (a user's file so named is never written), and links on the
// server, which nothing is written through.

#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "kqFtpCopyNames.h"
#include "mirrorRun.h"
#include "servedPageWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <sys/stat.h>

namespace {

class FtpReplace : public ::testing::Test, protected MirrorFolders {
protected:
    void SetUp() override { ASSERT_TRUE(temporary.isValid()); }

    // Empty job data and server folders, an empty command log.
    void clear() {
        ASSERT_TRUE(clearFolders());
        QFile::remove(commandLog);
    }

    // Runs the mirror against a server of the flavour; false when the server did not start.
    bool runAgainst(MirrorRun& run, const QStringList& flavour, bool emulate = false) {
        return runAgainst(run, flavour, emulate, emulate);
    }
    bool runAgainst(MirrorRun& run, const QStringList& flavour, bool dontDelete, bool dontCopy) {
        const FtpTestServer server(remote, QStringList{QStringLiteral("--log"), commandLog} + flavour);
        if (!server.isListening()) return false;
        run.run(mirrorSettings(server, local), dontDelete, dontCopy);
        return true;
    }

    // What the last runs asked of the server, since clear().
    QList<ServerCommand> commands() const { return readCommandLog(commandLog); }
    const QString commandLog = temporary.filePath(QStringLiteral("commands.log"));

    // The server's tree below the folder, without the clock probe.
    QMap<QString, QByteArray> serverTree(const QString& folder = {}) const {
        return readTreeWithoutProbe(folder.isEmpty() ? site : site + u'/' + folder);
    }

    // Two runs against a server of the flavour: the first ends whole, the second has nothing
    // to do and stores nothing but the clock probe; the pages keep their modes throughout.
    void expectWholeThenNothingToDo(const QStringList& flavour, const QMap<QString, int>& pageModes) {
        for (const char* sound : {"ends whole", "has nothing to do"}) {
            SCOPED_TRACE(sound);
            QFile::remove(commandLog);
            MirrorRun after;
            ASSERT_TRUE(runAgainst(after, flavour));
            EXPECT_EQ(after.mirror.failedCount(), 0) << after.allText().toStdString();
            EXPECT_EQ(serverTree(), readTreeWithoutProbe(local)) << after.allText().toStdString();
            for (auto mode = pageModes.begin(); mode != pageModes.end(); ++mode)
                EXPECT_EQ(modeOf(mode.key()), mode.value()) << mode.key().toStdString();
        }
        QStringList stores;
        for (const ServerCommand& command : commands())
            if (command.command == u"STOR") stores << command.line();
        EXPECT_EQ(stores, QStringList{QStringLiteral("STOR /site/ftptimer")});
    }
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
        EXPECT_EQ(run.linesStartingWith(QLatin1StringView(c.logged)), 1) << run.allText().toStdString();

        ASSERT_TRUE(runAgainst(run, {}));
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                          {QStringLiteral("job1/") + page, "new page!"},
                                                          {QStringLiteral("job1/") + longPage, "new long page!"}}));
    }
}

// A rename that the server carries out but whose answer never comes (the client waits out
// its time-out, or the server drops the connection): the run asks the server where the
// page is. Gone from its name, the rename was done and the replacement goes on; still
// there, the rename goes again. Every page lands, with no copy left.
TEST_F(FtpReplace, ARenameWhoseAnswerIsLostIsCheckedWithTheServer) {
    const QStringList ontoExisting{QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing")};
    const struct {
        const char* lost;
        QStringList flavour;
        int pages;
    } cases[] = {
        {"the answer to the old copy's rename aside", ontoExisting + QStringList{QStringLiteral("--lose-rename-answer"), QStringLiteral("1")}, 1},
        {"the answer to the new copy's rename in", ontoExisting + QStringList{QStringLiteral("--lose-rename-answer"), QStringLiteral("2")}, 1},
        // The rename aside of one page, the refused rename onto the next: two connections lost
        // for each page, as many in all as a run logs in again for broken connections at most.
        {"every second RNTO's answer, the connection dropped", ontoExisting + QStringList{QStringLiteral("--drop-after-rnto"), QStringLiteral("2")}, _kqFtpBreaks::maxNewLogins / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lost);
        clear();
        QMap<QString, QByteArray> expected{{QStringLiteral("job1"), "<dir>"}};
        for (int i = 0; i < c.pages; ++i) {
            const QString page = QStringLiteral("job1/page%1.htm").arg(i, 2, 10, QChar(u'0'));
            writeTreeFile(local, page, "new page!");
            writeTreeFile(site, page, "old page");
            expected.insert(page, "new page!");
        }
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, c.flavour));
        EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(serverTree(), expected) << run.allText().toStdString();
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

// A server that refuses the new copy's name but takes the page's own gets that page
// under its own name, the old copy aside until the new one stands, said with the
// server's words; the second such refusal (of an ordinary name, which the name cannot
// explain) sends every page of the rest of the run so, said once. An upload that fails
// then still leaves the old copy. Where SIZE tells nothing, the listing tells which page has
// a server copy to keep aside.
TEST_F(FtpReplace, AServerThatRefusesTheNewCopysNameGetsThePagesUnderTheirOwnNames) {
    const QString alone = QStringLiteral("Page stored under its own name; /site/job1/added.htm; STOR "
                                         "/site/job1/kqtestFtp-new.added.htm; Failed FTP upload: 553; the server says 553 "
                                         "File name not allowed: the server refuses its new copy's name");
    const QString refusal = QStringLiteral("The FTP server refuses the name of a new copy; STOR "
                                           "/site/job1/kqtestFtp-new.index.htm; Failed FTP upload: 553;");
    const struct {
        const char* what;
        QStringList flavour;
        QByteArray job2;  // what job2/index.htm holds afterwards
        int failed;
    } cases[] = {
        {"every upload lands", {}, "new second page", 0},
        // Whether a page has a server copy to put aside, the listing tells.
        {"SIZE tells nothing",
         {QStringLiteral("--refuse-commands"), QStringLiteral("SIZE"), QStringLiteral("--command-refusal"),
          QStringLiteral("550 SIZE not allowed.")},
         "new second page", 0},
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
        EXPECT_EQ(run.linesStartingWith(alone), 1) << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(refusal), 1) << run.allText().toStdString();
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
// server took of the new one is removed, so that the next uploads have their room. A copy
// the server discarded itself (pure-ftpd: "552 Quota exceeded: [...] won't be saved") is
// gone: its DELE, refused, is no failure to remove it, also where SIZE tells nothing.
TEST_F(FtpReplace, AServerWhoseSpaceHoldsOneCopyButNotTwoKeepsTheOldOne) {
    const QStringList quota{QStringLiteral("--quota"), QStringLiteral("4600")};
    const struct {
        const char* server;
        QStringList flavour;
    } cases[] = {
        {"keeps what it took", quota},
        {"discards what it took, and tells no size",
         quota + QStringList{QStringLiteral("--quota-discards"), QStringLiteral("--refuse-commands"),
                             QStringLiteral("SIZE"), QStringLiteral("--command-refusal"),
                             QStringLiteral("500 Unknown command.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        clear();
        writeTreeFile(local, QStringLiteral("job1/big.htm"), QByteArray(3000, 'n'));
        writeTreeFile(local, QStringLiteral("job1/small.htm"), QByteArray(100, 's'));
        writeTreeFile(site, QStringLiteral("job1/big.htm"), QByteArray(3000, 'o'));
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, c.flavour));
        EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("Unable to upload file to ftp; /site/job1/big.htm; the server's "
                                                        "space does not hold both copies of the page (the old one "
                                                        "stays): ")),
                  1)
            << run.allText().toStdString();
        EXPECT_FALSE(run.logged(QStringLiteral("Unable to remove copy"))) << run.allText().toStdString();
        EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                          {QStringLiteral("job1/big.htm"), QByteArray(3000, 'o')},
                                                          {QStringLiteral("job1/small.htm"), QByteArray(100, 's')}}))
            << run.allText().toStdString();
    }
}

// A page whose copy the server could not write (it made the file, said "150" and then "451
// Failure writing to local file.": a full disk) goes again after the others, and never under
// its own name in that run, also where the server turned out meanwhile to rename nothing (a
// 502 to the next page's RNFR sends the pages after it in place): it keeps its old bytes, said
// once, and the page the refusal concerned lands in place.
TEST_F(FtpReplace, APageWhoseCopyCouldNotBeWrittenNeverGoesInPlace) {
    clear();
    writeTreeFile(local, QStringLiteral("job1/a.htm"), "new a");
    writeTreeFile(local, QStringLiteral("job1/b.htm"), "new b");
    writeTreeFile(site, QStringLiteral("job1/a.htm"), "old a");
    writeTreeFile(site, QStringLiteral("job1/b.htm"), "old b");
    MirrorRun run;
    ASSERT_TRUE(runAgainst(run, {QStringLiteral("--fail-stores-with"), QStringLiteral("451 Failure writing to local file."),
                                 QStringLiteral("--fail-stores-of"), QStringLiteral("a\\.htm$"),
                                 QStringLiteral("--refuse-renames"), QStringLiteral("all"),
                                 QStringLiteral("--rename-refusal"), QStringLiteral("502 Command not implemented.")}));
    EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                      {QStringLiteral("job1/a.htm"), "old a"},
                                                      {QStringLiteral("job1/b.htm"), "new b"}}))
        << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("Unable to upload file to ftp; /site/job1/a.htm; the server could not "
                                                    "write its copy earlier in this run (STOR "
                                                    "/site/job1/kqtestFtp-new.a.htm; server did not report OK, got 451; "
                                                    "the server says 451 Failure writing to local file): it stays as it "
                                                    "was until the next run!")),
              1)
        << run.allText().toStdString();
    for (const ServerCommand& command : commands())
        EXPECT_NE(command.line(), QStringLiteral("STOR /site/job1/a.htm")) << run.allText().toStdString();
}

// A server that renames nothing gets its pages stored in place. One that keeps part of such a
// store (30,000 of 60,000 bytes, under the page's name) and then refuses it leaves the page
// cut there, which the run says with what the server acknowledged of it: refused for good
// (552), the page is counted; for the moment (451), it goes once more after the other pages,
// and lands, or is counted when refused so again. The page keeps its mode; the next run
// against a sound server lands it whole, and the run after that stores nothing but the
// clock probe.
TEST_F(FtpReplace, APageStoredInPlaceThatTheServerCutIsSaidCut) {
    const struct {
        const char* refused;
        const char* reply;
        const char* count;  // how many of its stores the server cuts (0: every one)
        int failed;
        const char* said;   // the page's line, the server's words and the bytes acknowledged aside
    } cases[] = {
        {"for good", "552 Quota exceeded.", "1", 1,
         R"(^Unable to upload file to ftp; /site/job1/p1\.htm; .*552 Quota exceeded; the page on the server may )"
         R"(now be cut: \d+ bytes acknowledged! Error #\d+$)"},
        {"for the moment, once", "451 Disk full for the moment.", "1", 0,
         R"(^refused for the moment; STOR /site/job1/p1\.htm; .*451 Disk full for the moment; the page on the server )"
         R"(may now be cut: \d+ bytes acknowledged: the page goes again after the others!$)"},
        {"for the moment, twice", "451 Disk full for the moment.", "0", 1,
         R"(^Unable to upload file to ftp; /site/job1/p1\.htm; STOR /site/job1/p1\.htm; .*451 Disk full for the )"
         R"(moment; the page on the server may now be cut: \d+ bytes acknowledged: refused for the moment again after )"
         R"(the other pages, it stands cut until the next run!$)"},
    };
    const QByteArray page(60000, 'n');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        clear();
        for (const char* name : {"job1/p0.htm", "job1/p1.htm", "job1/p2.htm"}) {
            writeTreeFile(site, QLatin1StringView(name), "old page");
            ASSERT_EQ(::chmod(QFile::encodeName(site + u'/' + QLatin1StringView(name)).constData(), 0640), 0);
            writeTreeFile(local, QLatin1StringView(name), page);
        }
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, {QStringLiteral("--refuse-renames"), QStringLiteral("all"),
                                     QStringLiteral("--rename-refusal"), QStringLiteral("502 Command not implemented."),
                                     QStringLiteral("--keep-part-of-stores"), QStringLiteral("^p1\\.htm$"),
                                     QStringLiteral("30000"), QLatin1StringView(c.reply), QLatin1StringView(c.count)}));
        EXPECT_EQ(run.mirror.failedCount(), c.failed) << run.allText().toStdString();
        const QRegularExpression said(QLatin1StringView(c.said));
        EXPECT_EQ(std::count_if(run.lines.cbegin(), run.lines.cend(),
                                [&](const LogLine& line) {
                                    return line.level == 2 && said.match(line.text).hasMatch();
                                }),
                  1)
            << run.allText().toStdString();
        const QMap<QString, QByteArray> tree = serverTree();
        EXPECT_EQ(tree.value(QStringLiteral("job1/p1.htm")), c.failed ? page.first(30000) : page)
            << run.allText().toStdString();
        for (const char* name : {"job1/p0.htm", "job1/p2.htm"}) EXPECT_EQ(tree.value(QLatin1StringView(name)), page);
        for (const char* name : {"job1/p0.htm", "job1/p1.htm", "job1/p2.htm"})
            EXPECT_EQ(modeOf(QLatin1StringView(name)), 0640) << name;

        expectWholeThenNothingToDo({}, {{QStringLiteral("job1/p1.htm"), 0640}});
    }
}

// A server that will not rename onto a file shows, by refusing the RNTO of a page's new copy,
// that a page stands there which no listing showed (the folder lists empty, its MLSD its own
// entry alone). Before that page goes aside its mode is asked, as for a dot page no listing
// shows, and kept: on a server that gives new files 0600, the pages keep 0640 and 0604
// where STAT tells them; where nothing tells them, the page gets the local file's mode, and
// the run says so.
TEST_F(FtpReplace, APageNoListingShowedKeepsItsModeBehindARefusedRename) {
    const QStringList hidesTheFolder{QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing"),
                                     QStringLiteral("--new-file-mode"), QStringLiteral("600"),
                                     QStringLiteral("--dot-entries"), QStringLiteral("none"),
                                     QStringLiteral("--empty-listing"), QStringLiteral("^job1$"),
                                     QStringLiteral("hidden")};
    const struct {
        const char* server;
        QStringList flavour;
        int modes[2];
        const char* said;  // the start of the line that says a page's mode, where nothing told it
    } cases[] = {
        {"tells modes by STAT", hidesTheFolder, {0640, 0604}, nullptr},
        {"tells no modes",
         hidesTheFolder + QStringList{QStringLiteral("--refuse-commands"), QStringLiteral("MLST,STAT")},
         {0644, 0644},
         "Page replaced in a mode the server did not tell; /site/job1/a.htm; no listing shows it, MLST and STAT tell "
         "no mode of it, and the server stores nothing over it: it now has 0644, the local file's!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        clear();
        const char* const pages[] = {"job1/a.htm", "job1/b.htm"};
        for (int i = 0; i < 2; ++i) {
            writeTreeFile(site, QLatin1StringView(pages[i]), "old page");
            ASSERT_EQ(::chmod(QFile::encodeName(site + u'/' + QLatin1StringView(pages[i])).constData(),
                              i == 0 ? 0640 : 0604),
                      0);
            writeTreeFile(local, QLatin1StringView(pages[i]), "the new page");
            ASSERT_EQ(::chmod(QFile::encodeName(local + u'/' + QLatin1StringView(pages[i])).constData(), 0644), 0);
        }
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, c.flavour));
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(serverTree(), readTreeWithoutProbe(local)) << run.allText().toStdString();
        for (int i = 0; i < 2; ++i) EXPECT_EQ(modeOf(QLatin1StringView(pages[i])), c.modes[i]) << pages[i];
        if (c.said) {
            EXPECT_EQ(run.linesStartingWith(QLatin1StringView(c.said)), 1) << run.allText().toStdString();
        }
        // Its mode is asked before the page goes aside.
        QStringList sent;
        for (const ServerCommand& command : commands()) sent << command.line();
        const qsizetype aside = sent.indexOf(QStringLiteral("RNFR /site/job1/a.htm"));
        ASSERT_GE(aside, 0) << sent.join(u'\n').toStdString();
        EXPECT_TRUE(sent.first(aside).contains(QStringLiteral("STAT /site/job1/a.htm")))
            << sent.join(u'\n').toStdString();

        expectWholeThenNothingToDo(
            {}, {{QStringLiteral("job1/a.htm"), c.modes[0]}, {QStringLiteral("job1/b.htm"), c.modes[1]}});
    }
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
        EXPECT_EQ(run.linesStartingWith(line), 1) << line.toStdString() << '\n' << run.allText().toStdString();
    EXPECT_EQ(run.mirror.failedCount(), 4);
    const QMap<QString, QByteArray> job1 = serverTree(QStringLiteral("job1"));
    EXPECT_EQ(job1.value(QStringLiteral("page.htm")), QByteArray("new page!"));
    EXPECT_EQ(job1.value(QStringLiteral("index.htm")), QByteArray("page"));
    EXPECT_FALSE(job1.contains(QStringLiteral("kqtestFtp-new.index.htm")));
    EXPECT_EQ(job1.value(QStringLiteral("kqtestFtp-new.page.htm/inside.htm")), QByteArray("in a server folder of that name"));
    EXPECT_FALSE(serverTree().contains(QStringLiteral("_layout/.kqtestFtp-upload.part")));
}

// What a dot page's name hides, its copies hide: every command that names a copy of
// ".htpasswd" or ".htaccess" names one that begins with ".ht". A server that refuses dot
// names and keeps a rename pending after it refused one (pure-ftpd with -x) gets no RNTO
// after a refused RNFR: the password file's bytes never stand under a name a web server
// serves, the old file stays, and what could not be placed is counted.
TEST_F(FtpReplace, TheCopiesOfADotPageHideAsItDoes) {
    const struct {
        const char* server;
        QStringList flavour;
        QByteArray htpasswd;  // afterwards
        int failed;
    } cases[] = {
        {"takes every name", {}, "new hashes", 0},
        {"refuses dot names, and keeps a refused rename pending",
         {QStringLiteral("--refuse-dot-names"), QStringLiteral("--keep-pending-rename")}, "old hashes", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        clear();
        writeTreeFile(local, QStringLiteral(".htpasswd"), "new hashes");
        writeTreeFile(local, QStringLiteral(".htaccess"), "new rules");
        writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
        writeTreeFile(site, QStringLiteral(".htpasswd"), "old hashes");
        writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, c.flavour));
        EXPECT_EQ(run.mirror.failedCount(), c.failed) << run.allText().toStdString();
        const QMap<QString, QByteArray> tree = serverTree();
        EXPECT_EQ(tree.value(QStringLiteral(".htpasswd")), c.htpasswd);
        EXPECT_EQ(tree.value(QStringLiteral("job1/index.htm")), QByteArray("new page"));
        for (auto file = tree.begin(); file != tree.end(); ++file)
            if (file.value().contains("hashes") || file.value().contains("rules")) {
                EXPECT_TRUE(file.key().startsWith(QStringLiteral(".ht"))) << file.key().toStdString();
            }
        const QList<ServerCommand> sent = commands();
        for (qsizetype i = 0; i < sent.size(); ++i) {
            const QString name = sent[i].argument.section(u'/', -1);
            if (name.contains(QStringLiteral("passwd")) || name.contains(QStringLiteral("access"))) {
                EXPECT_TRUE(name.startsWith(QStringLiteral(".ht"))) << sent[i].line().toStdString();
            }
            // This server refuses every RNFR of a dot name: none is followed by a RNTO.
            if (!c.flavour.isEmpty() && sent[i].command == u"RNTO") {
                EXPECT_FALSE(sent[i - 1].argument.section(u'/', -1).startsWith(u'.')) << sent[i - 1].line().toStdString();
            }
        }
    }
}

// What an earlier version left of a dot page under a name web servers serve
// ("kqtestFtp-old..htpasswd") is read and mended: put back where the server takes the
// page's name, removed where it does not, so that it stays there no longer.
TEST_F(FtpReplace, AnEarlierVersionsCopyOfADotPageStaysNoLongerUnderAServedName) {
    const QString earlier = QStringLiteral("kqtestFtp-old..htpasswd");
    const struct {
        const char* server;
        QStringList flavour;
        QMap<QString, QByteArray> left;
        int failed;
    } cases[] = {
        {"takes every name", {}, {{QStringLiteral(".htpasswd"), "new hashes"}}, 0},
        // Neither the put-back nor the upload can be made.
        {"refuses dot names", {QStringLiteral("--refuse-dot-names"), QStringLiteral("--keep-pending-rename")}, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        clear();
        ASSERT_EQ(earlierCopyName(_kqFtpCopyKind::oldCopy, QStringLiteral(".htpasswd")), earlier);
        writeTreeFile(local, QStringLiteral(".htpasswd"), "new hashes");
        writeTreeFile(site, earlier, "old hashes");
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, c.flavour));
        EXPECT_EQ(serverTree(), c.left) << run.allText().toStdString();
        EXPECT_EQ(run.mirror.failedCount(), c.failed) << run.allText().toStdString();
    }
}

// A replaced page keeps the mode of its server copy, whichever way it goes in, on a
// server that gives new files 0600 (as vsftpd with its umask): the new copy gets it by
// SITE CHMOD before it goes in. A new page gets the server's. Where SITE CHMOD does not
// give it (not taken at all, said once; refused or answered unclearly for one page, for
// that page only), the mode new copies get is asked, and a page whose mode it is not goes
// in by a plain store, which keeps its mode, said once with the pages. A dot page that no
// listing shows keeps the mode the server tells of it.
TEST_F(FtpReplace, AReplacedPageKeepsItsMode) {
    const QStringList newFiles{QStringLiteral("--new-file-mode"), QStringLiteral("600")};
    const struct {
        const char* server;
        QStringList flavour;
        int notTaken;  // lines that say SITE CHMOD is not taken
        int inPlace;   // pages stored in place to keep their modes
    } cases[] = {
        {"renames onto a page", {}, 0, 0},
        {"will not rename onto a file", {QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing")}, 0, 0},
        {"refuses the new copy's name", {QStringLiteral("--refuse-names"), QStringLiteral("^\\.?kqtestFtp-new")}, 0, 0},
        {"renames nothing", {QStringLiteral("--refuse-renames"), QStringLiteral("all")}, 0, 0},
        {"hides dot files", {QStringLiteral("--hide-dot-files")}, 0, 0},
        // own.htm has the mode new copies get: renamed in.
        {"refuses SITE CHMOD", {QStringLiteral("--refuse-site-chmod")}, 1, 4},
        {"refuses SITE CHMOD for one page",
         {QStringLiteral("--site-chmod-reply"), QStringLiteral("^kqtestFtp-new\\.a\\.htm$=550 Not your file.")}, 0, 1},
        {"answers SITE CHMOD unclearly for one page",
         {QStringLiteral("--site-chmod-reply"), QStringLiteral("^kqtestFtp-new\\.run\\.htm$=150 Changing.")}, 0, 1},
        {"answers SITE CHMOD with an intermediate reply for one page",
         {QStringLiteral("--site-chmod-reply"), QStringLiteral("^kqtestFtp-new\\.private\\.htm$=350 Waiting.")}, 0, 1},
    };
    const struct {
        const char* page;
        int mode;
    } pages[] = {{"job1/a.htm", 0644}, {"job1/run.htm", 0755}, {"job1/private.htm", 0640}, {"job1/own.htm", 0600},
                 {".htaccess", 0644}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        clear();
        for (const auto& page : pages) {
            writeTreeFile(local, QLatin1StringView(page.page), "new content");
            writeTreeFile(site, QLatin1StringView(page.page), "old");
            ASSERT_EQ(::chmod(QFile::encodeName(site + u'/' + QLatin1StringView(page.page)).constData(), mode_t(page.mode)), 0);
        }
        writeTreeFile(local, QStringLiteral("job1/b.htm"), "new page");
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, newFiles + c.flavour));
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        for (const auto& page : pages) {
            EXPECT_EQ(serverTree().value(QLatin1StringView(page.page)), QByteArray("new content")) << page.page;
            EXPECT_EQ(modeOf(QLatin1StringView(page.page)), page.mode) << page.page;
        }
        EXPECT_EQ(modeOf(QStringLiteral("job1/b.htm")), 0600);
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("The FTP server does not take SITE CHMOD; SITE CHMOD ")), c.notTaken)
            << run.allText().toStdString();
        const QString inPlace = QStringLiteral("%1 pages stored under their own names to keep their modes").arg(c.inPlace);
        EXPECT_EQ(run.linesStartingWith(inPlace), c.inPlace ? 1 : 0) << run.allText().toStdString();
        EXPECT_EQ(serverTree().size(), 7) << run.allText().toStdString();  // no copy left
    }
}

// Only a 2xx reply confirms a RNTO: a preliminary 150, an intermediate 350 or a code
// outside 100-599 is checked with the server. A rename it carried out stands; one it did
// not is counted, its new copy removed, and the page stays as it was.
TEST_F(FtpReplace, AnAnswerThatDoesNotConfirmIsCheckedWithTheServer) {
    for (const char* reply : {"150 Opening.", "350 Pending.", "600 Renamed, in a way."})
        for (const bool done : {true, false}) {
            SCOPED_TRACE(std::string(reply) + (done ? ", carried out" : ", not carried out"));
            clear();
            writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
            writeTreeFile(local, QStringLiteral("job1/added.htm"), "added page");
            writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
            QStringList flavour{QStringLiteral("--answer-rnto"), QLatin1StringView(reply)};
            if (!done) flavour << QStringLiteral("--rnto-undone");
            MirrorRun run;
            ASSERT_TRUE(runAgainst(run, flavour));
            QMap<QString, QByteArray> expected{{QStringLiteral("job1"), "<dir>"},
                                               {QStringLiteral("job1/index.htm"), done ? "new page" : "old page"}};
            if (done) expected.insert(QStringLiteral("job1/added.htm"), "added page");
            EXPECT_EQ(serverTree(), expected) << run.allText().toStdString();
            EXPECT_EQ(run.mirror.failedCount(), done ? 0 : 2) << run.allText().toStdString();
        }
}

// A server that answers a RNTO with a preliminary "150" and the real "250" half a second
// later, before it reads another command: the connection the late answer comes on is
// dropped, so that no reply is read as another command's. The check that follows goes on
// a new login (the server's own log shows one for each such answer), and the run says
// nothing about the whole server. Where the server will not rename onto a file, the old
// copy goes aside, its rename is unclear too, and the check shows it done: the new copy
// goes in (unclear, and shown done as well).
TEST_F(FtpReplace, ALateAnswerIsNeverReadAsAnotherCommands) {
    const QStringList pages{QStringLiteral("job1/index.htm"), QStringLiteral("job1/a.htm"), QStringLiteral("job1/b.htm"),
                            QStringLiteral("job2/c.htm")};
    const struct {
        QStringList flavour;
        const char* landed;  // what each page holds after the run
        int unclearPerPage;  // RNTOs answered "150"
        int failedPerPage;
    } cases[] = {
        {{}, "new ", 1, 0},
        // The old copy aside, the new one in: both unclear, both shown done.
        {{QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing")}, "new ", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flavour.join(u' ').toStdString());
        clear();
        for (const QString& page : pages) {
            writeTreeFile(local, page, "new " + page.toLatin1());
            writeTreeFile(site, page, "old " + page.toLatin1());
        }
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, c.flavour + QStringList{QStringLiteral("--answer-rnto"), QStringLiteral("150 Opening."),
                                                            QStringLiteral("--late-rnto-answer"), QStringLiteral("0.5")}));
        QMap<QString, QByteArray> expected{{QStringLiteral("job1"), "<dir>"}, {QStringLiteral("job2"), "<dir>"}};
        for (const QString& page : pages) expected.insert(page, c.landed + page.toLatin1());
        EXPECT_EQ(serverTree(), expected) << run.allText().toStdString();
        EXPECT_EQ(run.mirror.failedCount(), c.failedPerPage * pages.size()) << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("The FTP server refuses")), 0) << run.allText().toStdString();
        const QList<ServerCommand> sent = commands();
        const auto logins = std::count_if(sent.cbegin(), sent.cend(), [](const ServerCommand& command) {
            return command.command == u"USER";
        });
        EXPECT_EQ(logins, 1 + c.unclearPerPage * pages.size()) << run.allText().toStdString();
    }
}

// A server that stores dot names but refuses to rename them (550, which the name
// explains): each dot page goes in by a plain store alone, said with the command and the
// server's words; every other page is renamed in whole, never seen cut or missing by a
// reader while the run goes.
TEST_F(FtpReplace, ARefusedRenameOfADotPageConcernsThatPageAlone) {
    clear();
    const QStringList dotPages{QStringLiteral(".htaccess"), QStringLiteral(".user.ini"),
                               QStringLiteral("_layout/.htpasswd"), QStringLiteral("_layout/.htaccess")};
    QMap<QString, ServedPageWatcher::Page> pages;
    for (int i = 0; i < 16; ++i) {
        const QString page = QStringLiteral("job%1/page%2.htm").arg(1 + i % 2).arg(i, 2, 10, QChar(u'0'));
        pages.insert(site + u'/' + page, {"old page " + QByteArray::number(i), QByteArray(64 * 1024, char('a' + i))});
    }
    for (const QString& page : dotPages) writeTreeFile(local, page, "new dot page");
    for (auto page = pages.begin(); page != pages.end(); ++page) {
        writeTreeFile(site, page.key().sliced(site.size() + 1), page->before);
        writeTreeFile(local, page.key().sliced(site.size() + 1), page->after);
    }
    for (const QString& page : dotPages) writeTreeFile(site, page, "old");
    MirrorRun run;
    ServedPageWatcher reader(pages);
    ASSERT_TRUE(runAgainst(run, {QStringLiteral("--refuse-renames"), QStringLiteral("dot-names")}));
    reader.stop();
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(reader.cut().join(u' ').toStdString(), "");
    EXPECT_EQ(reader.missing().join(u' ').toStdString(), "");
    const QMap<QString, QByteArray> tree = serverTree();
    for (auto page = pages.begin(); page != pages.end(); ++page)
        EXPECT_EQ(tree.value(page.key().sliced(site.size() + 1)), page->after) << page.key().toStdString();
    for (const QString& page : dotPages) {
        EXPECT_EQ(tree.value(page), "new dot page") << page.toStdString();
        const QString folder = page.contains(u'/') ? page.section(u'/', 0, 0) + u'/' : QString();
        const QString said = QStringLiteral("Page stored under its own name; /site/%1; RNFR /site/%2%3; 550 Renaming "
                                            "refused: ")
                                 .arg(page, folder, copyName(_kqFtpCopyKind::newCopy, page.section(u'/', -1)));
        EXPECT_EQ(run.linesStartingWith(said), 1) << said.toStdString() << '\n' << run.allText().toStdString();
    }
    EXPECT_FALSE(run.logged(QStringLiteral("The FTP server refuses renames"))) << run.allText().toStdString();
    EXPECT_EQ(tree.size(), 16 + 4 + 3) << run.allText().toStdString();  // the pages and their folders, no copy
}

// A refusal for the moment (450, the file busy) or of one name concerns that moment or that
// name alone, also where it comes for two ordinary names of many: no conclusion about the
// server, no page stored over its old copy because of it, so a reader never finds a page
// cut. A page refused for the moment goes again after the others and lands; refused so
// again, it fails alone, its old copy whole, and the next run sends it. SITE CHMOD refused
// (550) for two names after the server took it for others concerns those two: new copies
// get the pages' mode here, so they are renamed in as ever. A store answered with a code no
// command expects (600) is no refusal either: that page goes again after the others too.
TEST_F(FtpReplace, ARefusalForTheMomentOrForOneNameSwitchesNothing) {
    const QString busy = QStringLiteral("450 File busy, try again.");
    const QString twoCopies = QStringLiteral("^kqtestFtp-new\\.page(07|33)\\.htm$");
    const QString twoPages = QStringLiteral("^page(07|33)\\.htm$");
    const struct {
        const char* refused;
        QStringList flavour;
        int failed;  // page07 and page33, where they fail
    } cases[] = {
        {"the store of two new copies, once", {QStringLiteral("STOR"), twoCopies, busy, QStringLiteral("1")}, 0},
        {"SITE CHMOD of two new copies, once", {QStringLiteral("SITE CHMOD"), twoCopies, busy, QStringLiteral("1")}, 0},
        {"the rename of two new copies, once", {QStringLiteral("RNFR"), twoCopies, busy, QStringLiteral("1")}, 0},
        {"the rename onto two pages, once", {QStringLiteral("RNTO"), twoPages, busy, QStringLiteral("1")}, 0},
        {"the store of two new copies, every time", {QStringLiteral("STOR"), twoCopies, busy, QStringLiteral("0")}, 2},
        {"the store of two new copies, unclearly once",
         {QStringLiteral("STOR"), twoCopies, QStringLiteral("600 What?"), QStringLiteral("1")}, 0},
        {"SITE CHMOD of two new copies, for their names",
         {QStringLiteral("SITE CHMOD"), twoCopies, QStringLiteral("550 Not allowed."), QStringLiteral("0")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        clear();
        QMap<QString, ServedPageWatcher::Page> pages;
        for (int i = 0; i < 40; ++i) {
            const QString page = QStringLiteral("job%1/page%2.htm").arg(1 + i / 20).arg(i, 2, 10, QChar(u'0'));
            pages.insert(site + u'/' + page, {"old page " + QByteArray::number(i), QByteArray(64 * 1024, char('a' + i % 26))});
            writeTreeFile(site, page, pages.last().before);
            writeTreeFile(local, page, pages.last().after);
            ASSERT_EQ(::chmod(QFile::encodeName(site + u'/' + page).constData(), 0644), 0);
        }
        MirrorRun run;
        ServedPageWatcher reader(pages);
        ASSERT_TRUE(runAgainst(run, QStringList{QStringLiteral("--answer")} + c.flavour));
        reader.stop();
        EXPECT_EQ(run.mirror.failedCount(), c.failed) << run.allText().toStdString();
        EXPECT_EQ(reader.cut().join(u' ').toStdString(), "");
        EXPECT_EQ(reader.missing().join(u' ').toStdString(), "");
        for (const char* never : {"The FTP server", "Page stored under its own name", "pages stored under their own names"})
            EXPECT_FALSE(run.logged(QLatin1StringView(never))) << never << '\n' << run.allText().toStdString();
        const QMap<QString, QByteArray> tree = serverTree();
        for (auto page = pages.begin(); page != pages.end(); ++page) {
            const bool failed = c.failed && (page.key().endsWith(u"page07.htm") || page.key().endsWith(u"page33.htm"));
            EXPECT_EQ(tree.value(page.key().sliced(site.size() + 1)), failed ? page->before : page->after)
                << page.key().toStdString();
        }
        EXPECT_EQ(tree.size(), 42) << run.allText().toStdString();  // the pages and their folders, no copy
        if (c.failed) {
            EXPECT_EQ(run.linesStartingWith(QStringLiteral("Unable to upload file to ftp; /site/job1/page07.htm; STOR "
                                                           "/site/job1/kqtestFtp-new.page07.htm; Failed FTP upload: 450; "
                                                           "the server says 450 File busy, try again: refused for the "
                                                           "moment again after the other pages")),
                      1)
                << run.allText().toStdString();
            ASSERT_TRUE(runAgainst(run, {}));
            EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
            EXPECT_EQ(serverTree().value(QStringLiteral("job2/page33.htm")),
                      pages.value(site + QStringLiteral("/job2/page33.htm")).after);
        }
    }
}

// A folder whose listing does not come whole (its CWD or its LIST refused, answered late,
// or the listing cut) is never compared as if it were empty: nothing in it or below it is
// stored, replaced, created or deleted, so on a server that gives new files 0600 its pages
// keep their bytes and their modes, and a reader never finds one changed or missing while
// the run goes. Refused for the moment or answered late, it is listed once more after the
// other folders, on a new connection, and then mirrored as any other; not listed then
// either, or refused for good, the run names it with the command and the server's words
// and counts its local files as failed, and the next run mends it.
TEST_F(FtpReplace, AFolderNotListedWholeIsNeverComparedAsEmpty) {
    const QString failure = QStringLiteral("Unable to search ftp directory; /site/job1/; ");
    const QString secondTry = QStringLiteral("not listed on a second try either (after the other folders, on a new "
                                             "connection), so nothing in it is stored, replaced or deleted until a run "
                                             "lists it whole! Error #");
    const auto answer = [](const char* verb, const char* reply, int count) {
        return QStringList{QStringLiteral("--answer"), QLatin1StringView(verb), QStringLiteral("^job1$"),
                           QLatin1StringView(reply), QString::number(count)};
    };
    const struct {
        const char* listing;
        QStringList flavour;
        QString said;  // the start of the line that names the folder; empty where the second try lists it
        QString saidLast;  // its end
        int logins;    // -1: as the time-outs make them
    } cases[] = {
        {"CWD refused for the moment twice", answer("CWD", "450 Folder busy.", 2),
         failure + QStringLiteral("CWD /site/job1; 450 Folder busy: "), secondTry + u'9', 2},
        {"LIST refused for the moment twice", answer("LIST", "450 No files.", 2),
         failure + QStringLiteral("LIST -a; 450 No files: "), secondTry + QStringLiteral("19"), 2},
        {"CWD refused for good", answer("CWD", "550 Permission denied.", 0),
         failure + QStringLiteral("CWD /site/job1; 550 Permission denied: "),
         QStringLiteral("nothing in it is stored, replaced or deleted until a run lists it whole! Error #9"), 1},
        {"the listing cut twice", {QStringLiteral("--cut-listing"), QStringLiteral("^job1$"), QStringLiteral("2")},
         failure + QStringLiteral("LIST -a; the listing ends in the middle of a line (the server says 226 Transfer "
                                  "complete): "),
         secondTry + QStringLiteral("18"), 2},
        {"the listing cut in its last name after a bare LF twice",
         {QStringLiteral("--cut-listing"), QStringLiteral("^job1$"), QStringLiteral("2"), QStringLiteral("--cut-after-lf")},
         failure + QStringLiteral("LIST -a; the listing ends in the middle of a line (the server says 226 Transfer "
                                  "complete): "),
         secondTry + QStringLiteral("18"), 2},
        {"LIST answered late twice", answer("LIST", "", 2), failure + QStringLiteral("LIST -a; "),
         secondTry + QStringLiteral("28"), -1},
        {"CWD refused for the moment once", answer("CWD", "450 Folder busy.", 1), {}, {}, 2},
        {"CWD answered late once", answer("CWD", "", 1), {}, {}, -1},
    };
    const QList<int> modes{0644, 0640, 0755};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        clear();
        QMap<QString, ServedPageWatcher::Page> pages;
        QMap<QString, int> pageModes;
        for (int i = 0; i < 6; ++i) {
            const QString page = QStringLiteral("job1/page%1.htm").arg(i);
            pages.insert(site + u'/' + page,
                         {"old page " + QByteArray::number(i), "the new page " + QByteArray::number(i)});
            pageModes.insert(page, modes[i % modes.size()]);
        }
        pages.insert(site + QStringLiteral("/job1/sub/page.htm"), {"old sub page", "the new sub page"});
        pageModes.insert(QStringLiteral("job1/sub/page.htm"), 0644);
        for (auto page = pages.begin(); page != pages.end(); ++page) {
            const QString path = page.key().sliced(site.size() + 1);
            writeTreeFile(site, path, page->before);
            writeTreeFile(local, path, page->after);
            ASSERT_EQ(::chmod(QFile::encodeName(page.key()).constData(), mode_t(pageModes.value(path))), 0);
        }
        writeTreeFile(site, QStringLiteral("job1/gone.htm"), "only on the server");
        writeTreeFile(site, QStringLiteral("job1/gone/x.htm"), "only on the server");
        writeTreeFile(local, QStringLiteral("job1/added.htm"), "added page");
        writeTreeFile(local, QStringLiteral("job1/added/x.htm"), "added page");
        writeTreeFile(site, QStringLiteral("job2/index.htm"), "old job2 page");
        writeTreeFile(local, QStringLiteral("job2/index.htm"), "the new job2 page");
        const QMap<QString, QByteArray> job1Before = serverTree(QStringLiteral("job1"));
        const QStringList flavour = QStringList{QStringLiteral("--new-file-mode"), QStringLiteral("600")} + c.flavour;

        MirrorRun run;
        const bool listedLater = c.said.isEmpty();
        // Until job1 is listed whole, a reader finds each page as it was.
        QMap<QString, ServedPageWatcher::Page> watched = pages;
        if (!listedLater)
            for (ServedPageWatcher::Page& page : watched) page.after = page.before;
        ServedPageWatcher reader(watched);
        ASSERT_TRUE(runAgainst(run, flavour));
        reader.stop();
        EXPECT_EQ(reader.cut().join(u' ').toStdString(), "");
        EXPECT_EQ(reader.missing().join(u' ').toStdString(), "");
        EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
        EXPECT_EQ(serverTree().value(QStringLiteral("job2/index.htm")), "the new job2 page");
        const QList<ServerCommand> sent = commands();
        if (c.logins >= 0) {
            EXPECT_EQ(std::count_if(sent.cbegin(), sent.cend(),
                                    [](const ServerCommand& command) { return command.command == u"USER"; }),
                      c.logins)
                << run.allText().toStdString();
        }

        const auto expectMended = [&] {
            QMap<QString, QByteArray> job1;
            for (auto page = pages.begin(); page != pages.end(); ++page)
                job1.insert(page.key().sliced(site.size() + 6), page->after);
            job1.insert(QStringLiteral("sub"), "<dir>");
            job1.insert(QStringLiteral("added"), "<dir>");
            job1.insert(QStringLiteral("added.htm"), "added page");
            job1.insert(QStringLiteral("added/x.htm"), "added page");
            EXPECT_EQ(serverTree(QStringLiteral("job1")), job1) << run.allText().toStdString();
            for (auto mode = pageModes.begin(); mode != pageModes.end(); ++mode)
                EXPECT_EQ(modeOf(mode.key()), mode.value()) << mode.key().toStdString();
        };
        if (listedLater) {
            EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
            EXPECT_EQ(run.linesStartingWith(QStringLiteral("Folder listed again later; /site/job1/; ")), 1)
                << run.allText().toStdString();
            expectMended();
            continue;
        }
        // The listing's failure, and the nine local files below job1, which nothing was compared with.
        EXPECT_EQ(run.mirror.failedCount(), 1 + 9) << run.allText().toStdString();
        EXPECT_TRUE(
            run.logged(QStringLiteral("   9 local files not compared: their folders on FTP could not be listed")))
            << run.allText().toStdString();
        EXPECT_EQ(run.linesAt(1, c.said, c.saidLast), 1) << run.allText().toStdString();
        EXPECT_EQ(serverTree(QStringLiteral("job1")), job1Before) << run.allText().toStdString();
        for (auto mode = pageModes.begin(); mode != pageModes.end(); ++mode)
            EXPECT_EQ(modeOf(mode.key()), mode.value()) << mode.key().toStdString();
        for (const ServerCommand& command : sent)
            EXPECT_FALSE(command.command != u"CWD" && command.command != u"LIST" &&
                         command.argument.contains(QStringLiteral("/site/job1")))
                << command.line().toStdString();

        ASSERT_TRUE(runAgainst(run, {QStringLiteral("--new-file-mode"), QStringLiteral("600")}));
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        expectMended();
    }
}

// A server that lists "." and ".." only in the folders that hold something, or only in some
// folders: a listing that holds nothing is asked once more, by MLSD (the folder's own
// "type=cdir" line) or, where the server does not offer MLSD, by STAT (its "." line), and an
// empty folder that shows itself so is mirrored like any other. Three runs with changes are
// whole (pages into folders that stood empty, a folder only the server has removed, a new
// folder), the run after has nothing to do, and each run asks again of its empty folders
// alone, once each: no command for a listing that holds entries.
TEST_F(FtpReplace, AnEmptyFolderThatShowsItselfWhenAskedIsMirrored) {
    const struct {
        const char* server;
        QStringList flavour;
        const char* asks;  // the command each empty folder is asked by
    } cases[] = {
        {"\".\" only in folders that hold something", {QStringLiteral("--dot-entries"), QStringLiteral("entries")},
         "MLSD"},
        {"\".\" in no listing", {QStringLiteral("--dot-entries"), QStringLiteral("none")}, "MLSD"},
        {"\".\" only in some folders, no MLSD",
         {QStringLiteral("--dot-entries"), QStringLiteral("^(site|job1)$"), QStringLiteral("--refuse-commands"),
          QStringLiteral("MLSD")},
         "STAT"},
    };
    // The folders below the site that hold nothing, as server paths.
    const auto emptyFolders = [this] {
        QStringList folders;
        const QMap<QString, QByteArray> tree = serverTree();
        for (auto entry = tree.begin(); entry != tree.end(); ++entry)
            if (entry.value() == "<dir>" && QDir(site + u'/' + entry.key()).isEmpty())
                folders << QStringLiteral("/site/") + entry.key();
        return folders;
    };
    const auto removeLocal = [this](const char* path) { QFile::remove(local + u'/' + QLatin1StringView(path)); };
    const std::function<void()> changes[] = {
        [&] {
            writeTreeFile(local, QStringLiteral("job1/index.htm"), "new job page");
            writeTreeFile(local, QStringLiteral("job2/new.htm"), "a page into a folder the server has empty");
            ASSERT_TRUE(QDir().mkpath(local + QStringLiteral("/keep")));
            writeTreeFile(site, QStringLiteral("job1/index.htm"), "old");
            ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/job2")) && QDir().mkpath(site + QStringLiteral("/keep")) &&
                        QDir().mkpath(site + QStringLiteral("/stale")));
        },
        [&] {
            writeTreeFile(local, QStringLiteral("job1/index.htm"), "the job page changed");
            ASSERT_TRUE(QDir().mkpath(local + QStringLiteral("/job3")));
        },
        [&] {
            writeTreeFile(local, QStringLiteral("job3/page.htm"), "a page into the folder made empty");
            removeLocal("job2/new.htm");
        },
        [] {},  // nothing to do
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        clear();
        for (const std::function<void()>& change : changes) {
            change();
            if (HasFatalFailure()) return;
            const bool last = &change == std::end(changes) - 1;
            const QStringList empty = emptyFolders();
            QFile::remove(commandLog);
            MirrorRun run;
            ASSERT_TRUE(runAgainst(run, c.flavour));
            EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
            EXPECT_EQ(serverTree(), readTreeWithoutProbe(local)) << run.allText().toStdString();
            QStringList asked;
            for (const ServerCommand& command : commands())
                if (command.command == QLatin1StringView(c.asks))
                    asked << (command.command == u"STAT" ? command.argument : command.path);
            asked.sort();
            EXPECT_EQ(asked, empty) << run.allText().toStdString();
            if (last) {
                EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 0 files to copy (0 kB )")))
                    << run.allText().toStdString();
            }
        }
    }
}

// A listing of nothing at all, not even the folder's own ".", is taken as empty only where the
// server shows the folder so, on every server, whether or not its listings show "." (MLSD's
// own entry of the folder, else STAT's "."), or where it shows no folder's own entry at all
// (pyftpdlib's MLSD and STAT) and no listing of the run held ".". A folder whose MLSD the
// server refuses (proftpd's for a folder it may not read), whose MLSD lists what the listing
// did not, or of which nothing shows its own entry where other listings show theirs, is not
// listed whole: on a server that gives new files 0600, its pages keep their bytes and modes,
// nothing in it is created or deleted, the run names it and counts its local files. MLSD or
// STAT answered for the moment, late, or out of step (a STAT reply that ends at an inner line
// "213 x", its other lines after it) decides nothing: the folder is listed again after the
// others, on a new connection, and then mirrored or named. A run against a sound server then
// ends whole, and the run after it stores nothing but the clock probe.
TEST_F(FtpReplace, AnEmptyListingIsTakenAsEmptyOnlyWhereTheServerShowsIt) {
    const auto flavour = [](std::initializer_list<const char*> arguments) {
        QStringList list{QStringLiteral("--new-file-mode"), QStringLiteral("600")};
        for (const char* argument : arguments) list << QLatin1StringView(argument);
        return list;
    };
    const QString notListed = QStringLiteral("Unable to search ftp directory; /site/");
    const QString holdsNothing = QStringLiteral("LIST -a; the listing holds nothing (the server says 226 Transfer "
                                                "complete), and ");
    const QString notWhole = QStringLiteral("nothing in it is stored, replaced or deleted until a run lists it whole! "
                                            "Error #");
    const QString secondTry = QStringLiteral("not listed on a second try either (after the other folders, on a new "
                                             "connection), so ") +
                              notWhole;
    const struct {
        const char* server;
        QStringList flavour;
        const char* folder;  // what the case is about: job1 holds pages, job2 is empty
        QString again = {};  // the start of its line "Folder listed again later", where it is
        QString said = {};   // the start of the line that names it, where it is not listed
        QString saidEnd = {};
    } cases[] = {
        {"no \".\" in any listing, MLSD shows the empty folder", flavour({"--dot-entries", "none"}), "job2"},
        {"no \".\" in any listing, MLSD refused for a folder it may not read",
         flavour({"--dot-entries", "none", "--empty-listing", "^job1$", "unreadable"}), "job1", {},
         notListed + QStringLiteral("job1/; ") + holdsNothing +
             QStringLiteral("no entry of the folder itself shows in MLSD (550 /site/job1: Permission denied): "),
         notWhole + QStringLiteral("18")},
        {"MLSD lists what the listing did not",
         flavour({"--dot-entries", "none", "--empty-listing", "^job1$", "list-only"}), "job1", {},
         notListed + QStringLiteral("job1/; ") + holdsNothing +
             QStringLiteral("MLSD (226 Transfer complete) lists entries the listing did not show: "),
         notWhole + QStringLiteral("18")},
        {"\".\" in some listings, neither MLSD nor STAT",
         flavour({"--dot-entries", "^site$", "--refuse-commands", "MLSD,STAT"}), "job2", {},
         notListed + QStringLiteral("job2/; LIST -a; the listing holds nothing, not even the \".\" and \"..\" of other "
                                    "listings (the server says 226 Transfer complete), and no entry of the folder "
                                    "itself shows in MLSD or STAT, which the server does not offer: "),
         notWhole + QStringLiteral("18")},
        {"no folder's own entry anywhere", flavour({}), "job2"},
        {"MLSD answered for the moment once",
         flavour({"--dot-entries", "none", "--answer", "MLSD", "^job2$", "450 Busy.", "1"}), "job2", QStringLiteral("Folder listed again later; /site/job2/; MLSD; 450 Busy: it is listed again")},
        {"MLSD answered for the moment twice",
         flavour({"--dot-entries", "none", "--answer", "MLSD", "^job2$", "450 Busy.", "2"}), "job2",
         QStringLiteral("Folder listed again later; /site/job2/; MLSD; 450 Busy: it is listed again"),
         notListed + QStringLiteral("job2/; MLSD; 450 Busy: "), secondTry + QStringLiteral("19")},
        {"MLSD unanswered once", flavour({"--dot-entries", "none", "--answer", "MLSD", "^job2$", "", "1"}), "job2",
         QStringLiteral("Folder listed again later; /site/job2/; MLSD; no answer within 7 s: it is listed again")},
        {"STAT ending at an inner line",
         flavour({"--dot-entries", "none", "--refuse-commands", "MLSD", "--empty-listing", "^job1$", "list-only",
                  "--stat-inner-reply", "^job1$"}),
         "job1", QStringLiteral("Folder listed again later; /site/job1/; STAT /site/job1; the server sent "),
         notListed + QStringLiteral("job1/; STAT /site/job1; the server sent "), secondTry + QStringLiteral("8")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        clear();
        writeTreeFile(site, QStringLiteral("job1/p0.htm"), "old p0");
        writeTreeFile(site, QStringLiteral("job1/p1.htm"), "old p1");
        writeTreeFile(site, QStringLiteral("job1/gone.htm"), "only on the server");
        ASSERT_EQ(::chmod(QFile::encodeName(site + QStringLiteral("/job1/p0.htm")).constData(), 0640), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(site + QStringLiteral("/job1/p1.htm")).constData(), 0604), 0);
        writeTreeFile(local, QStringLiteral("job1/p0.htm"), "new p0");
        writeTreeFile(local, QStringLiteral("job1/p1.htm"), "new p1");
        writeTreeFile(local, QStringLiteral("job1/added.htm"), "added");
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/job2")));
        writeTreeFile(local, QStringLiteral("job2/new.htm"), "into a folder the server has empty");
        writeTreeFile(site, QStringLiteral("job3/index.htm"), "old index");
        writeTreeFile(local, QStringLiteral("job3/index.htm"), "new index");
        const QString folder = QLatin1StringView(c.folder);
        const QMap<QString, QByteArray> folderBefore = serverTree(folder);
        const bool listed = c.said.isEmpty();

        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, c.flavour));
        EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(c.again.isEmpty() ? QStringLiteral("Folder listed again later") : c.again),
                  c.again.isEmpty() ? 0 : 1)
            << run.allText().toStdString();
        EXPECT_EQ(serverTree(QStringLiteral("job3")), readTreeWithoutProbe(local + QStringLiteral("/job3")));
        if (listed) {
            EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
            EXPECT_EQ(serverTree(), readTreeWithoutProbe(local)) << run.allText().toStdString();
        } else {
            // The listing's failure, and the local files below the folder.
            EXPECT_EQ(run.mirror.failedCount(), 1 + readTreeWithoutProbe(local + u'/' + folder).size())
                << run.allText().toStdString();
            EXPECT_EQ(run.linesAt(1, c.said, c.saidEnd), 1) << run.allText().toStdString();
            EXPECT_EQ(serverTree(folder), folderBefore) << run.allText().toStdString();
            const QStringList listings{QStringLiteral("CWD"), QStringLiteral("LIST"), QStringLiteral("MLSD"),
                                       QStringLiteral("STAT")};
            for (const ServerCommand& command : commands())
                EXPECT_FALSE(command.path.startsWith(QStringLiteral("/site/") + folder) &&
                             !listings.contains(command.command))
                    << command.line().toStdString();
        }
        EXPECT_EQ(modeOf(QStringLiteral("job1/p0.htm")), 0640);
        EXPECT_EQ(modeOf(QStringLiteral("job1/p1.htm")), 0604);

        expectWholeThenNothingToDo(flavour({}),
                                   {{QStringLiteral("job1/p0.htm"), 0640}, {QStringLiteral("job1/p1.htm"), 0604}});
    }
}

// A name the listing shows twice (a page, a folder) is named once and counted, and nothing
// of it is touched in the run: no store, rename, mode change or deletion there, nothing
// below the folder; the other pages of its folder are replaced in their modes. On a server
// that gives new files 0600, every page keeps its bytes and its mode.
TEST_F(FtpReplace, ANameListedTwiceIsLeftAlone) {
    clear();
    const struct {
        const char* page;
        int mode;
    } pages[] = {{"job2/p001.htm", 0640}, {"job2/p002.htm", 0604}, {"job2/sub/p003.htm", 0644}};
    for (const auto& page : pages) {
        writeTreeFile(site, QLatin1StringView(page.page), "old page");
        writeTreeFile(local, QLatin1StringView(page.page), "the new page");
        ASSERT_EQ(::chmod(QFile::encodeName(site + u'/' + QLatin1StringView(page.page)).constData(), mode_t(page.mode)),
                  0);
    }
    writeTreeFile(site, QStringLiteral("job2/sub/gone.htm"), "only on the server");
    MirrorRun run;
    ASSERT_TRUE(runAgainst(run, {QStringLiteral("--new-file-mode"), QStringLiteral("600"), QStringLiteral("--list-twice"),
                                 QStringLiteral("^(p001\\.htm|sub)$")}));
    // The two names, and the local file below sub.
    EXPECT_EQ(run.mirror.failedCount(), 3) << run.allText().toStdString();
    for (const char* name : {"p001.htm", "sub"})
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("Remote name refused; /site/job2/%1; listed twice!")
                                            .arg(QLatin1StringView(name))),
                  1)
            << run.allText().toStdString();
    EXPECT_EQ(serverTree(QStringLiteral("job2")),
              (QMap<QString, QByteArray>{{QStringLiteral("p001.htm"), "old page"},
                                         {QStringLiteral("p002.htm"), "the new page"},
                                         {QStringLiteral("sub"), "<dir>"},
                                         {QStringLiteral("sub/p003.htm"), "old page"},
                                         {QStringLiteral("sub/gone.htm"), "only on the server"}}))
        << run.allText().toStdString();
    for (const auto& page : pages) EXPECT_EQ(modeOf(QLatin1StringView(page.page)), page.mode) << page.page;
    for (const ServerCommand& command : commands())
        EXPECT_FALSE(command.argument.contains(QStringLiteral("p001.htm")) || command.argument.contains(QStringLiteral("/sub")))
            << command.line().toStdString();
}

// A page whose mode the server does not tell, though its listings show modes (it hides the
// page: MLST and STAT tell nothing of it), keeps its mode (0600, the local file's 0644)
// where the server stores over files: it goes over its old copy, said once with the pages.
// Where the server stores nothing over files, it gets the local file's mode, said with
// the page. MLST's unix.mode is read in every form servers write it (the listing shows no
// mode here), and the page keeps the mode it tells.
TEST_F(FtpReplace, APageKeepsTheModeTheServerTellsOrHidesOrSaysWhichItGot) {
    const struct {
        const char* server;
        QStringList flavour;
        int mode;          // .htpasswd's afterwards
        const char* said;  // after its path
    } cases[] = {
        {"hides it, stores over files", {QStringLiteral("--hide-dot-files")}, 0600,
         " (the server tells no mode of it: no listing shows it, and MLST and STAT tell none)"},
        {"hides it, stores nothing over files", {QStringLiteral("--hide-dot-files"), QStringLiteral("--refuse-overwrites")},
         0644,
         "; no listing shows it, MLST and STAT tell no mode of it, and the server stores nothing over it: it now has "
         "0644, the local file's!"},
        {"tells it by MLST as 644", {QStringLiteral("--dos"), QStringLiteral("--mlst-mode-form=644")}, 0600, nullptr},
        {"tells it by MLST as 0644", {QStringLiteral("--dos"), QStringLiteral("--mlst-mode-form=0644")}, 0600, nullptr},
        {"tells it by MLST as 00644", {QStringLiteral("--dos"), QStringLiteral("--mlst-mode-form=00644")}, 0600, nullptr},
        {"tells it by MLST as 100644", {QStringLiteral("--dos"), QStringLiteral("--mlst-mode-form=100644")}, 0600, nullptr},
        {"tells it by MLST as -rw-r--r--", {QStringLiteral("--dos"), QStringLiteral("--mlst-mode-form=-rw-r--r--")}, 0600, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        clear();
        writeTreeFile(local, QStringLiteral(".htpasswd"), "new hashes");
        writeTreeFile(site, QStringLiteral(".htpasswd"), "old hashes");
        ASSERT_EQ(::chmod(QFile::encodeName(local + QStringLiteral("/.htpasswd")).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(site + QStringLiteral("/.htpasswd")).constData(), 0600), 0);
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, c.flavour));
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral(".htpasswd"), "new hashes"}}))
            << run.allText().toStdString();
        EXPECT_EQ(modeOf(QStringLiteral(".htpasswd")), c.mode) << run.allText().toStdString();
        if (c.said) {
            EXPECT_TRUE(run.logged(QStringLiteral("/site/.htpasswd") + QLatin1StringView(c.said))) << run.allText().toStdString();
        }
    }
}

// A page's failure says the command and the answer that stopped it, not an earlier
// refusal: here the rename onto the page is refused (the server will not rename onto a
// file), and the rename of the page aside is answered "150", twice. The page stays as it
// was, and no copy is left. A copy the listing showed in the way (the run deletes
// nothing, so it stays) is said as one the listing showed.
TEST_F(FtpReplace, AFailureQuotesTheCommandAndTheAnswerThatStoppedIt) {
    clear();
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
    writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
    MirrorRun run;
    ASSERT_TRUE(runAgainst(run, {QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing"), QStringLiteral("--answer"),
                                 QStringLiteral("RNFR"), QStringLiteral("^index\\.htm$"), QStringLiteral("150 Opening."),
                                 QStringLiteral("0")}));
    EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
    const QString failure = QStringLiteral("Unable to rename upload on ftp; RNFR /site/job1/index.htm RNTO "
                                           "/site/job1/kqtestFtp-old.index.htm; RNFR answered unclearly: 150 Opening! "
                                           "Error #");
    EXPECT_EQ(run.linesStartingWith(failure), 1) << run.allText().toStdString();
    EXPECT_FALSE(run.logged(QStringLiteral("RNTO refused"))) << run.allText().toStdString();
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                      {QStringLiteral("job1/index.htm"), "old page"}}))
        << run.allText().toStdString();

    clear();
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
    writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
    writeTreeFile(site, QStringLiteral("job1/kqtestFtp-old.index.htm"), "older page");
    ASSERT_TRUE(runAgainst(run, {QStringLiteral("--refuse-overwrites")}, true, false));
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("an old copy an interrupted run left, which the listing showed, was "
                                                   "in the way; DELE /site/job1/kqtestFtp-old.index.htm!")),
              1)
        << run.allText().toStdString();
    EXPECT_FALSE(run.logged(QStringLiteral("no listing showed"))) << run.allText().toStdString();
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                      {QStringLiteral("job1/index.htm"), "new page"}}))
        << run.allText().toStdString();
}

// A server whose SIZE tells nothing (it refuses it for every file, as the clock probe
// found) and that will not rename onto a file answers the rename of a page aside
// unclearly: no check tells where the page is. Its new copy is renamed in, which the
// server refuses while the page stands: done, the page holds its new bytes (the old copy
// stays for the next run, which removes it); refused, the page never went aside, and the
// rename aside goes once more. No DELE follows an answer that does not tell, and no page
// is left missing.
TEST_F(FtpReplace, AnAsideNoCheckTellsIsToldByTheRenameOfTheNewCopy) {
    const QString aside = QStringLiteral("RNFR /site/job1/index.htm RNTO /site/job1/kqtestFtp-old.index.htm");
    const struct {
        const char* server;
        QStringList flavour;
        QMap<QString, QByteArray> left;  // in job1
        const char* failure;
        int asides;                      // RNTOs that moved or would move the page aside
    } cases[] = {
        {"does the renames it answers unclearly", {},
         {{QStringLiteral("index.htm"), "new page"}, {QStringLiteral("kqtestFtp-old.index.htm"), "old page"}},
         "Unable to tell whether a rename was done on ftp; RNFR /site/job1/kqtestFtp-new.index.htm RNTO "
         "/site/job1/index.htm; RNTO answered unclearly: 150 Renaming: every copy stays",
         1},
        {"does none of them", {QStringLiteral("--rnto-undone")},
         {{QStringLiteral("index.htm"), "old page"}},
         "Unable to rename upload on ftp; RNFR /site/job1/index.htm RNTO /site/job1/kqtestFtp-old.index.htm; RNTO "
         "answered unclearly: 150 Renaming! Error #8",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        clear();
        writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
        writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, QStringList{QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing"),
                                                QStringLiteral("--answer-rnto"), QStringLiteral("150 Renaming."),
                                                QStringLiteral("--refuse-commands"), QStringLiteral("SIZE"),
                                                QStringLiteral("--command-refusal"),
                                                QStringLiteral("550 SIZE not allowed.")} +
                                        c.flavour));
        EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(QLatin1StringView(c.failure)), 1) << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("nothing tells whether the page went aside; ") + aside),
                  c.asides)
            << run.allText().toStdString();
        QMap<QString, QByteArray> left{{QStringLiteral("job1"), "<dir>"}};
        for (auto file = c.left.begin(); file != c.left.end(); ++file)
            left.insert(QStringLiteral("job1/") + file.key(), file.value());
        EXPECT_EQ(serverTree(), left) << run.allText().toStdString();
        const QList<ServerCommand> sent = commands();
        const auto firstAside = std::find_if(sent.begin(), sent.end(), [](const ServerCommand& command) {
            return command.command == u"RNTO" && command.argument.endsWith(QStringLiteral("kqtestFtp-old.index.htm"));
        });
        ASSERT_NE(firstAside, sent.end());
        // The only renames: the new copy's in, and the page's aside again; the only DELE: the
        // new copy's, once the server showed the page standing.
        for (auto after = firstAside + 1; after != sent.end(); ++after) {
            if (after->command != u"RNFR" && after->command != u"DELE") continue;
            EXPECT_TRUE(after->argument == u"/site/job1/kqtestFtp-new.index.htm" ||
                        (after->command == u"RNFR" && after->argument == u"/site/job1/index.htm"))
                << after->line().toStdString();
        }
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                                [](const ServerCommand& command) {
                                    return command.command == u"RNTO" &&
                                           command.argument.endsWith(QStringLiteral("kqtestFtp-old.index.htm"));
                                }),
                  c.asides);

        ASSERT_TRUE(runAgainst(run, {}));
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                          {QStringLiteral("job1/index.htm"), "new page"}}));
    }
}

// A server whose SIZE tells nothing answers the rename of the new copy onto the page after
// the reply time-out: nothing tells whether the page holds its new bytes, so nothing more is
// sent for it, no DELE and no rename. Every copy stays, the page is counted as failed with
// what kept the answer, and the next run mends it.
TEST_F(FtpReplace, ARenameInAnsweredLateThatNoCheckTellsLeavesEveryCopy) {
    const QString rename = QStringLiteral("RNFR /site/job1/kqtestFtp-new.index.htm RNTO /site/job1/index.htm");
    clear();
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
    writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
    MirrorRun run;
    ASSERT_TRUE(runAgainst(run, {QStringLiteral("--late-rnto-answer"), QStringLiteral("9"),
                                 QStringLiteral("--refuse-commands"), QStringLiteral("SIZE")}));
    EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("Unable to tell whether a rename was done on ftp; %1; no answer "
                                                   "within 7 s: every copy stays, and the next run puts the page "
                                                   "back whole!")
                                        .arg(rename)),
              1)
        << run.allText().toStdString();
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                      {QStringLiteral("job1/index.htm"), "new page"}}))
        << run.allText().toStdString();
    const QList<ServerCommand> sent = commands();
    const auto renameIn = std::find_if(sent.begin(), sent.end(), [](const ServerCommand& command) {
        return command.command == u"RNTO" && command.argument == u"/site/job1/index.htm";
    });
    ASSERT_NE(renameIn, sent.end());
    for (auto after = renameIn + 1; after != sent.end(); ++after)
        EXPECT_TRUE(after->command != u"DELE" && after->command != u"RNFR") << after->line().toStdString();

    ASSERT_TRUE(runAgainst(run, {}));
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                      {QStringLiteral("job1/index.htm"), "new page"}}));
}

// A copy that an interrupted run left where no listing shows it (a dot page's, on a server
// that hides dot files) on a server that refuses to overwrite: the name is in the way. It
// is removed and the command sent once more, so the page is replaced whole as ever, and
// the run concludes nothing about the server. The run after it has nothing to copy.
TEST_F(FtpReplace, AHiddenCopyInTheWayIsRemoved) {
    clear();
    writeTreeFile(local, QStringLiteral(".user.ini"), "new settings");
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
    writeTreeFile(site, QStringLiteral(".user.ini"), "old settings");
    writeTreeFile(site, QStringLiteral(".kqtestFtp-new.user.ini"), "cut");
    writeTreeFile(site, QStringLiteral(".kqtestFtp-old.user.ini"), "older settings");
    writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
    const QStringList flavour{QStringLiteral("--refuse-overwrites"), QStringLiteral("--hide-dot-files")};
    MirrorRun run;
    ASSERT_TRUE(runAgainst(run, flavour));
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral(".user.ini"), "new settings"},
                                                      {QStringLiteral("job1"), "<dir>"},
                                                      {QStringLiteral("job1/index.htm"), "new page"}}))
        << run.allText().toStdString();
    EXPECT_FALSE(run.logged(QStringLiteral("The FTP server refuses"))) << run.allText().toStdString();
    EXPECT_FALSE(run.logged(QStringLiteral("Page stored under its own name"))) << run.allText().toStdString();

    ASSERT_TRUE(runAgainst(run, flavour));
    EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 0 files to copy (0 kB )"))) << run.allText().toStdString();
}

// A user's own file named like a copy, on both sides (its local namesake is refused and
// keeps it): when its page changes, no copy of the page lands on it, in any case the
// server takes for its name. The page goes in by a plain store, said once, and the user's
// file stays as it was.
TEST_F(FtpReplace, ACopyNeverLandsOnAUsersFile) {
    const struct {
        const char* server;
        QStringList flavour;
        const char* page;
        const char* usersFile;  // on both sides
        const char* copy;       // the copy name of the page it would take
    } cases[] = {
        {"tells names apart by their case", {}, "job1/x.htm", "job1/kqtestFtp-new.x.htm", "job1/kqtestFtp-new.x.htm"},
        {"will not rename onto a file", {QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing")},
         "job1/x.htm", "job1/kqtestFtp-old.x.htm", "job1/kqtestFtp-old.x.htm"},
        {"a dot page", {}, "_layout/.htpasswd", "_layout/.htkqtestFtp-new.passwd", "_layout/.htkqtestFtp-new.passwd"},
        {"finds names whatever their case", {QStringLiteral("--windows-rules")}, "job1/x.htm",
         "job1/KqtestFtp-new.x.htm", "job1/kqtestFtp-new.x.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        clear();
        writeTreeFile(local, QLatin1StringView(c.page), "new page");
        writeTreeFile(site, QLatin1StringView(c.page), "old page");
        writeTreeFile(local, QLatin1StringView(c.usersFile), "the user's own");
        writeTreeFile(site, QLatin1StringView(c.usersFile), "the user's own, on the server");
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, c.flavour));
        EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();  // the local name refused
        const QMap<QString, QByteArray> tree = serverTree();
        EXPECT_EQ(tree.value(QLatin1StringView(c.page)), "new page") << run.allText().toStdString();
        EXPECT_EQ(tree.value(QLatin1StringView(c.usersFile)), "the user's own, on the server") << run.allText().toStdString();
        EXPECT_EQ(tree.size(), 3) << run.allText().toStdString();
        const QString said = QStringLiteral("Page stored under its own name; /site/%1; its copy would take /site/%2, which "
                                            "the run keeps")
                                 .arg(QLatin1StringView(c.page), QLatin1StringView(c.copy));
        EXPECT_EQ(run.linesStartingWith(said), 1) << said.toStdString() << '\n' << run.allText().toStdString();
    }
}

// A user's file named like a copy that stands on the local side alone (refused there): the
// server holds nothing of that name, so the page is replaced through its copies as ever,
// and nothing is left under the copy's name.
TEST_F(FtpReplace, ACopyNameOnTheLocalSideAloneTakesNothingAway) {
    clear();
    writeTreeFile(local, QStringLiteral("job1/x.htm"), "new page");
    writeTreeFile(site, QStringLiteral("job1/x.htm"), "old page");
    writeTreeFile(local, QStringLiteral("job1/kqtestFtp-new.x.htm"), "the user's own");
    MirrorRun run;
    ASSERT_TRUE(runAgainst(run, {}));
    EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();  // the local name refused
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                      {QStringLiteral("job1/x.htm"), "new page"}}))
        << run.allText().toStdString();
    EXPECT_FALSE(run.logged(QStringLiteral("Page stored under its own name"))) << run.allText().toStdString();
    const QList<ServerCommand> sent = commands();
    EXPECT_TRUE(std::any_of(sent.cbegin(), sent.cend(), [](const ServerCommand& command) {
        return command.command == u"RNTO" && command.argument.endsWith(QStringLiteral("job1/x.htm"));
    })) << run.allText().toStdString();
}

// An emulation changes nothing on the server but the clock probe: it lists what a real
// run would mend (an old copy to put back, a backup to put back over its page, an
// unfinished upload to remove), and the real run after it mends it.
TEST_F(FtpReplace, AnEmulationChangesNothingButTheProbe) {
    clear();
    writeTreeFile(local, QStringLiteral("job1/x.htm"), "new x");
    writeTreeFile(local, QStringLiteral("job1/y.htm"), "page y");
    writeTreeFile(local, QStringLiteral("job1/z.htm"), "page z");
    writeTreeFile(site, QStringLiteral("job1/y.htm"), "cut y");
    writeTreeFile(site, QStringLiteral("job1/kqtestFtp-backup.y.htm"), "page y");
    writeTreeFile(site, QStringLiteral("job1/kqtestFtp-old.z.htm"), "page z");
    writeTreeFile(site, QStringLiteral("job1/kqtestFtp-new.x.htm"), "cut");
    writeTreeFile(site, QStringLiteral("job1/x.htm"), "old x");
    writeTreeFile(site, QStringLiteral("job1/kqtestFtp-old.x.htm"), "older x");
    const auto expectOnlyTheProbeWritten = [&] {
        for (const ServerCommand& sent : commands()) {
            EXPECT_TRUE(sent.command != u"STOR" || sent.argument.endsWith(QStringLiteral("/ftptimer")))
                << sent.line().toStdString();
            for (const char* changes : {"DELE", "RNFR", "RNTO", "MKD", "RMD", "SITE", "APPE"})
                EXPECT_NE(sent.command, QLatin1StringView(changes)) << sent.line().toStdString();
        }
    };
    const QMap<QString, QByteArray> before = serverTree();
    MirrorRun run;
    ASSERT_TRUE(runAgainst(run, {}, true));
    EXPECT_EQ(serverTree(), before) << run.allText().toStdString();
    expectOnlyTheProbeWritten();
    for (const char* listed :
         {"Old copy of a page left aside by an interrupted run; /site/job1/kqtestFtp-backup.y.htm; a run that is no "
          "emulation puts it back!",
          "Old copy of a page left aside by an interrupted run; /site/job1/kqtestFtp-old.z.htm; a run that is no "
          "emulation puts it back!",
          "Removing unfinished upload on ftp; DELE /site/job1/kqtestFtp-new.x.htm! -- SKIPPED",
          "Removing the old copy of a replaced page on ftp; DELE /site/job1/kqtestFtp-old.x.htm! -- SKIPPED"})
        EXPECT_EQ(run.linesStartingWith(QLatin1StringView(listed)), 1) << listed << '\n' << run.allText().toStdString();

    ASSERT_TRUE(runAgainst(run, {}));
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                      {QStringLiteral("job1/x.htm"), "new x"},
                                                      {QStringLiteral("job1/y.htm"), "page y"},
                                                      {QStringLiteral("job1/z.htm"), "page z"}}));

    // On a server that finds names whatever their case, a folder and a page renamed in
    // case are what a real run would rename and replace: an emulation only asks the
    // server about names and times.
    clear();
    writeTreeFile(local, QStringLiteral("Shot010/Index.htm"), "renamed in case");
    writeTreeFile(site, QStringLiteral("shot010/index.htm"), "old page");
    const QMap<QString, QByteArray> inOtherCase = serverTree();
    ASSERT_TRUE(runAgainst(run, {QStringLiteral("--windows-rules")}, true));
    EXPECT_TRUE(run.logged(QStringLiteral("names found whatever their case"))) << run.allText().toStdString();
    EXPECT_EQ(serverTree(), inOtherCase) << run.allText().toStdString();
    expectOnlyTheProbeWritten();
}

// A link the server lists is never written through, listed into nor removed but by
// itself. A run that deletes removes the link (DELE) and creates the folder, or stores
// the page, in its place; one that does not delete counts the pages it cannot place,
// with the reason, and the folder the link leads to stays as it was.
TEST_F(FtpReplace, NothingIsWrittenThroughALinkOnTheServer) {
    const QString elsewhere = remote + QStringLiteral("/elsewhere");
    const struct {
        const char* run;
        bool dontDelete;
        QStringList flavour;
        int failed;
        const char* said;
    } cases[] = {
        {"deletes", false, {}, 0, nullptr},
        // job1 stays a link: its MKD fails, and its page is not uploaded (2); page.htm is
        // replaced by a rename, which replaces the link itself.
        {"does not delete", true, {}, 2,
         "1 uploads into /site/job1/ not tried: the folder could not be created, and the server holds a link there"},
        // Pages go in by plain stores, which would write through page.htm (3).
        {"does not delete, on a server that renames nothing", true,
         {QStringLiteral("--refuse-renames"), QStringLiteral("all")}, 3,
         "Unable to upload file to ftp; /site/page.htm; the server holds a link at /site/page.htm, and a store would "
         "write through it!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        clear();
        QDir(elsewhere).removeRecursively();
        writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
        writeTreeFile(local, QStringLiteral("page.htm"), "new top page");
        writeTreeFile(local, QStringLiteral("a.htm"), "first page");  // the first upload, before page.htm
        writeTreeFile(elsewhere, QStringLiteral("index.htm"), "another site's page");
        writeTreeFile(elsewhere, QStringLiteral("other.htm"), "another site's other page");
        ASSERT_TRUE(QFile::link(QStringLiteral("../elsewhere"), site + QStringLiteral("/job1")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../elsewhere/other.htm"), site + QStringLiteral("/page.htm")));
        const QMap<QString, QByteArray> other = readTree(elsewhere);
        MirrorRun run;
        ASSERT_TRUE(runAgainst(run, c.flavour, c.dontDelete, false));
        EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
        EXPECT_EQ(readTree(elsewhere), other) << run.allText().toStdString();
        EXPECT_EQ(run.mirror.failedCount(), c.failed) << run.allText().toStdString();
        if (c.said) {
            EXPECT_EQ(run.linesStartingWith(QLatin1StringView(c.said)), 1) << run.allText().toStdString();
        }
        EXPECT_EQ(QFileInfo(site + QStringLiteral("/job1")).isSymLink(), c.dontDelete);
        if (!c.dontDelete) {
            EXPECT_EQ(serverTree().value(QStringLiteral("job1/index.htm")), QByteArray("new page"));
        }
        for (const ServerCommand& sent : commands()) {
            // Never listed into, nor removed as a folder.
            EXPECT_FALSE(sent.command == u"RMD" || (sent.command == u"CWD" && sent.path == u"/site/job1"))
                << sent.line().toStdString();
            EXPECT_FALSE(sent.command == u"STOR" && sent.path.startsWith(QStringLiteral("/site/job1/")) && c.dontDelete)
                << sent.line().toStdString();
        }
    }
}

}  // namespace

// The cases of dot pages, modes and servers that refuse renames against Debian's own
// vsftpd, pure-ftpd and proftpd (debianFtpServer.h), with the settings hosting providers
// use: pure-ftpd refusing dot files (-x), vsftpd with its umask 077 and without RNFR and
// RNTO, or SITE, in cmds_allowed, proftpd refusing overwrites and hiding dot files. Where
// they cannot be had or started here, each case skips, saying why.

#include "debianFtpServer.h"
#include "ftpTestTree.h"
#include "kqFtpListing.h"
#include "kqFtpSession.h"
#include "mirrorRun.h"
#include "servedPageWatcher.h"
#include "tmpfsDisk.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>

namespace {

class FtpDebianServers : public ::testing::Test, protected MirrorFolders {
protected:
    void SetUp() override { ASSERT_TRUE(temporary.isValid() && clearFolders()); }

    // A run against the server, which serves the folders as they are now.
    void runAgainst(MirrorRun& run, const QString& server, const QStringList& settings) {
        DebianFtpServer started(remote, server, settings);
        if (started.cannotRunHere()) GTEST_SKIP() << started.whyNotListening().toStdString();
        ASSERT_TRUE(started.isListening()) << started.whyNotListening().toStdString();
        run.run(mirrorSettings(started, local), false);
    }
};

// pure-ftpd with -x refuses dot names and keeps a rename pending after it refused one: a
// run must not send a RNTO after the refused RNFR, so the password file never stands
// under a name a web server serves; vsftpd takes dot names, and gets the page replaced.
TEST_F(FtpDebianServers, ADotPageNeverStandsUnderAServedName) {
    const struct {
        const char* server;
        QStringList settings;
        QByteArray htpasswd;
        int failed;
    } cases[] = {
        {"pure-ftpd", {QStringLiteral("-x")}, "old hashes", 1},
        {"vsftpd", {}, "new hashes", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        ASSERT_TRUE(clearFolders());
        writeTreeFile(local, QStringLiteral(".htpasswd"), "new hashes");
        writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
        writeTreeFile(site, QStringLiteral(".htpasswd"), "old hashes");
        writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
        MirrorRun run;
        runAgainst(run, QLatin1StringView(c.server), c.settings);
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_EQ(run.mirror.failedCount(), c.failed) << run.allText().toStdString();
        const QMap<QString, QByteArray> tree = readTreeWithoutProbe(site);
        EXPECT_EQ(tree.value(QStringLiteral(".htpasswd")), c.htpasswd);
        EXPECT_EQ(tree.value(QStringLiteral("job1/index.htm")), QByteArray("new page"));
        for (auto file = tree.begin(); file != tree.end(); ++file)
            if (file.value().contains("hashes")) {
                EXPECT_TRUE(file.key().startsWith(QStringLiteral(".ht"))) << file.key().toStdString();
            }
    }
}

// Both give new files 0600 here (vsftpd by Debian's default umask 077, pure-ftpd by
// -U 177:077): a replaced page keeps the mode the listing showed; a new page gets 0600.
TEST_F(FtpDebianServers, AReplacedPageKeepsItsMode) {
    const struct {
        const char* server;
        QStringList settings;
    } cases[] = {{"vsftpd", {}}, {"pure-ftpd", {QStringLiteral("-U"), QStringLiteral("177:077")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        ASSERT_TRUE(clearFolders());
        for (const char* page : {"job1/a.htm", "job1/run.htm"}) {
            writeTreeFile(local, QLatin1StringView(page), "new content");
            writeTreeFile(site, QLatin1StringView(page), "old");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(site + QStringLiteral("/job1/a.htm")).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(site + QStringLiteral("/job1/run.htm")).constData(), 0755), 0);
        writeTreeFile(local, QStringLiteral("job1/b.htm"), "new page");
        MirrorRun run;
        runAgainst(run, QLatin1StringView(c.server), c.settings);
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(readTreeWithoutProbe(site).value(QStringLiteral("job1/a.htm")), QByteArray("new content"));
        EXPECT_EQ(modeOf(QStringLiteral("job1/a.htm")), 0644);
        EXPECT_EQ(modeOf(QStringLiteral("job1/run.htm")), 0755);
        EXPECT_EQ(modeOf(QStringLiteral("job1/b.htm")), 0600);
    }
}

// vsftpd without RNFR and RNTO in cmds_allowed renames nothing, and says so with a 550,
// which a name could explain: the first page whose new copy it does not rename goes in by
// a plain store alone, from the second refusal on every page, each said once with its
// words, and every page lands. A plain store writes over the server copy, which keeps its
// mode.
TEST_F(FtpDebianServers, AServerThatRenamesNothingGetsItsPages) {
    QMap<QString, QByteArray> expected{{QStringLiteral("job1"), "<dir>"}};
    QStringList replaced;
    for (int i = 0; i < 12; ++i) {
        const QString page = QStringLiteral("job1/page%1.htm").arg(i, 2, 10, QChar(u'0'));
        writeTreeFile(local, page, "new page");
        if (i % 2) {
            writeTreeFile(site, page, "old");
            ASSERT_EQ(::chmod(QFile::encodeName(site + u'/' + page).constData(), 0644), 0);
            replaced << page;
        }
        expected.insert(page, "new page");
    }
    MirrorRun run;
    runAgainst(run, QStringLiteral("vsftpd"),
               {QStringLiteral("cmds_allowed=USER,PASS,SYST,FEAT,OPTS,PWD,CWD,CDUP,TYPE,PASV,EPSV,PORT,EPRT,LIST,NLST,"
                               "RETR,STOR,DELE,MKD,RMD,SIZE,MDTM,SITE,NOOP,QUIT,ABOR,REST")});
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(readTreeWithoutProbe(site), expected) << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("Page stored under its own name; /site/job1/page00.htm; RNFR "
                                                    "/site/job1/kqtestFtp-new.page00.htm; 550 Permission denied: ")),
              1)
        << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("The FTP server refuses renames; RNFR /site/job1/kqtestFtp-new.page01.htm; "
                                                    "550 Permission denied: the pages of this run")),
              1)
        << run.allText().toStdString();
    for (const QString& page : replaced) EXPECT_EQ(modeOf(page), 0644) << page.toStdString();
}

// vsftpd answers the listing of a folder it cannot open as one that went well: the probe
// stored there is not listed, and the run ends at step 2, before anything is deleted or
// uploaded, with the server's words; the probe is removed, and the server left as it was.
TEST_F(FtpDebianServers, AFolderVsftpdCannotOpenEndsTheRunWithItsWords) {
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
    writeTreeFile(site, QStringLiteral("job1/index.htm"), "old page");
    ASSERT_EQ(::chmod(QFile::encodeName(site).constData(), 0333), 0);  // passed and written, not read
    MirrorRun run;
    runAgainst(run, QStringLiteral("vsftpd"), {});
    ::chmod(QFile::encodeName(site).constData(), 0755);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(run.results.size(), 1);
    EXPECT_EQ(run.results[0].endedAtStep, 2) << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("Unable to get ftpTimer time from ftp; /site/ftptimer is not in the "
                                                   "listing of /site/; the server says 226 Transfer done (but failed to "
                                                   "open directory)!")),
              1)
        << run.allText().toStdString();
    EXPECT_EQ(readTree(site), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                        {QStringLiteral("job1/index.htm"), "old page"}}));
}

// A folder the login may enter and write but not read (0311), and one of more entries than
// pure-ftpd lists (-L 10:5): vsftpd (also hiding dot names) and pure-ftpd confirm such a
// listing (226) in words that say it is not whole; proftpd lists the unreadable folder as an
// empty one, without the "." and ".." it lists in every folder it reads (also with ListOptions
// "-a" strict; with "-l" strict it lists them in none, and with HideFiles ^\. its MLSD shows no
// folder's own entry, its STAT does), and refuses its MLSD, which the run asks for an empty
// listing. The run never compares the folder as empty: on these servers, which give new files
// 0600, its pages keep their bytes and modes, the run names the folder with the server's words
// and counts its local files, and the other folders are mirrored, an empty one too. Once the
// folder's mode is mended, the next run mirrors it, each page in its mode, and the run after
// has nothing to copy.
TEST_F(FtpDebianServers, AListingTheServerSaysIsNotWholeLeavesItsFolderAlone) {
    const struct {
        const char* server;
        QStringList settings;
        mode_t folderMode;
        const char* said;  // after the command
    } cases[] = {
        {"vsftpd", {}, 0311, "226 Transfer done (but failed to open directory): "},
        {"vsftpd", {QStringLiteral("hide_file={.*}")}, 0311, "226 Transfer done (but failed to open directory): "},
        {"pure-ftpd", {QStringLiteral("-U"), QStringLiteral("177:077")}, 0311, "226-Sorry, we were unable to read [.]: "},
        {"pure-ftpd", {QStringLiteral("-U"), QStringLiteral("177:077"), QStringLiteral("-L"), QStringLiteral("10:5")},
         0755, "226 Output truncated to 10 matches: "},
        {"proftpd", {QStringLiteral("Umask 077")}, 0311,
         "the listing holds nothing, not even the \".\" and \"..\" of other listings (the server says 226 Transfer "
         "complete), and no entry of the folder itself shows in MLSD (550 /site/job1: Permission denied): "},
        {"proftpd", {QStringLiteral("Umask 077"), QStringLiteral("ListOptions \"-a\" strict")}, 0311,
         "the listing holds nothing, not even the \".\" and \"..\" of other listings (the server says 226 Transfer "
         "complete), and no entry of the folder itself shows in MLSD (550 /site/job1: Permission denied): "},
        {"proftpd", {QStringLiteral("Umask 077"), QStringLiteral("ListOptions \"-l\" strict")}, 0311,
         "the listing holds nothing (the server says 226 Transfer complete), and no entry of the folder itself shows "
         "in MLSD (550 /site/job1: Permission denied): "},
        {"proftpd",
         {QStringLiteral("Umask 077"), QStringLiteral("ListOptions \"-l\" strict"),
          QStringLiteral("<Directory />\nHideFiles ^\\.\n</Directory>")},
         0311,
         "the listing holds nothing (the server says 226 Transfer complete), and no entry of the folder itself shows "
         "in MLSD (550 /site/job1: Permission denied): "},
    };
    const int modes[] = {0604, 0640, 0755};
    for (const auto& c : cases) {
        SCOPED_TRACE((QLatin1StringView(c.server) + u' ' + c.settings.join(u' ')).toStdString());
        ASSERT_TRUE(clearFolders());
        QMap<QString, int> pageModes;
        for (int i = 0; i < 12; ++i) {
            const QString page = QStringLiteral("job1/page%1.htm").arg(i, 2, 10, QChar(u'0'));
            writeTreeFile(site, page, "old");
            writeTreeFile(local, page, "the new page");
            pageModes.insert(page, modes[i % 3]);
            ASSERT_EQ(::chmod(QFile::encodeName(site + u'/' + page).constData(), mode_t(modes[i % 3])), 0);
        }
        writeTreeFile(site, QStringLiteral("job1/sub/index.htm"), "old");
        writeTreeFile(local, QStringLiteral("job1/sub/index.htm"), "the new page");
        writeTreeFile(site, QStringLiteral("job2/index.htm"), "old");
        writeTreeFile(local, QStringLiteral("job2/index.htm"), "the new page");
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/job3")));
        writeTreeFile(local, QStringLiteral("job3/new.htm"), "into a folder the server has empty");
        QMap<QString, QByteArray> expected = readTree(site);
        expected.insert(QStringLiteral("job2/index.htm"), "the new page");
        expected.insert(QStringLiteral("job3/new.htm"), "into a folder the server has empty");
        const QByteArray job1 = QFile::encodeName(site + QStringLiteral("/job1"));
        ASSERT_EQ(::chmod(job1.constData(), c.folderMode), 0);
        MirrorRun run;
        runAgainst(run, QLatin1StringView(c.server), c.settings);
        ::chmod(job1.constData(), 0755);
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_EQ(readTreeWithoutProbe(site), expected) << run.allText().toStdString();
        for (auto mode = pageModes.begin(); mode != pageModes.end(); ++mode)
            EXPECT_EQ(modeOf(mode.key()), mode.value()) << mode.key().toStdString();
        EXPECT_EQ(run.mirror.failedCount(), 1 + 13) << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("Unable to search ftp directory; /site/job1/; LIST -a; ") +
                                        QLatin1StringView(c.said) +
                                        QStringLiteral("nothing in it is stored, replaced or deleted until a run lists "
                                                       "it whole! Error #18")),
                  1)
            << run.allText().toStdString();
        if (c.folderMode == 0755) continue;  // pure-ftpd's limit of entries stays

        for (const char* planned : {"0 files to delete (0 kB ); 13 files to copy (0 kB )",
                                    "0 files to delete (0 kB ); 0 files to copy (0 kB )"}) {
            SCOPED_TRACE(planned);
            MirrorRun mended;
            runAgainst(mended, QLatin1StringView(c.server), c.settings);
            if (IsSkipped() || HasFatalFailure()) return;
            EXPECT_EQ(mended.mirror.failedCount(), 0) << mended.allText().toStdString();
            EXPECT_TRUE(mended.logged(QLatin1StringView(planned))) << mended.allText().toStdString();
            for (const char* folder : {"/job1", "/job2", "/job3"})
                EXPECT_EQ(readTree(site + QLatin1StringView(folder)), readTree(local + QLatin1StringView(folder)))
                    << mended.allText().toStdString();
            for (auto mode = pageModes.begin(); mode != pageModes.end(); ++mode)
                EXPECT_EQ(modeOf(mode.key()), mode.value()) << mode.key().toStdString();
        }
    }
}

// vsftpd and proftpd write the names of a folder's STAT reply as they are: a file named
// "a\r\n213 x" ends that reply at its inner line "213 x" for every client, and its other lines
// come after it, before the next command. The session finds them there: the STAT is answered
// unclearly, its answers out of step, its connection goes, and NOOP is answered as its own on a
// new one.
TEST_F(FtpDebianServers, AStatReplyEndedByANameIsOutOfStep) {
    writeTreeFile(site, QStringLiteral("job4/d.htm"), "d");
    writeTreeFile(site, QStringLiteral("job4/a\r\n213 x"), "");
    for (const char* server : {"vsftpd", "proftpd"}) {
        SCOPED_TRACE(server);
        DebianFtpServer started(remote, QLatin1StringView(server));
        if (started.cannotRunHere()) GTEST_SKIP() << started.whyNotListening().toStdString();
        ASSERT_TRUE(started.isListening()) << started.whyNotListening().toStdString();
        _kqFtpSettings settings = mirrorSettings(started, local);
        settings.fServer = QStringLiteral("ftp://127.0.0.1");
        QStringList said;
        _kqFtpSession session([&](int, int, const QString& text) { said << text; });
        ASSERT_TRUE(session.open(settings, false));
        _kqFtpEntryList listed;
        _kqFtpListingReader reader(listingClockAt(std::time(nullptr)), listed);
        ASSERT_EQ(session.list(QStringLiteral("/site/"), "LIST -a", &reader), CURLE_OK)
            << session.errorText().toStdString();
        session.setLoginFolder(QStringLiteral("/"));
        EXPECT_EQ(session.ask("STAT", QStringLiteral("/site/job4")).code, 0);
        EXPECT_TRUE(session.errorText().endsWith(QStringLiteral("after its answer to STAT (213 x), before the next "
                                                                "command: its answers are out of step")))
            << session.errorText().toStdString();
        EXPECT_EQ(session.ask("NOOP", QString()).code, 200) << said.join(u'\n').toStdString();
        session.close();
    }
}

// vsftpd hiding dot names from its listings (hide_file): a dot folder it holds is found by
// its name (vsftpd, changed into it, names it) and mirrored like any folder, run after run.
TEST_F(FtpDebianServers, AHiddenDotFolderIsMirroredRunAfterRun) {
    writeTreeFile(local, QStringLiteral("_layout/.well-known/token.css"), "new token");
    writeTreeFile(site, QStringLiteral("_layout/.well-known/token.css"), "old token");
    for (const char* planned : {"0 files to delete (0 kB ); 1 files to copy (0 kB )",
                                "0 files to delete (0 kB ); 0 files to copy (0 kB )"}) {
        SCOPED_TRACE(planned);
        MirrorRun run;
        runAgainst(run, QStringLiteral("vsftpd"), {QStringLiteral("hide_file={.*}")});
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_TRUE(run.logged(QStringLiteral("   1 dot folders found on FTP by their names (CWD, PWD): no listing shows them")))
            << run.allText().toStdString();
        EXPECT_TRUE(run.logged(QLatin1StringView(planned))) << run.allText().toStdString();
        EXPECT_EQ(readTreeWithoutProbe(site).value(QStringLiteral("_layout/.well-known/token.css")), "new token");
    }
}

// proftpd as hosting providers set it (AllowOverwrite off, HideFiles ^\., Umask 077) after
// a run was killed between the store of a dot page's new copy and its rename: the copy is
// hidden, and no store may overwrite it. The next run finds the name in the way, removes
// it and replaces every page whole, in its mode; a reader finds no page cut (only missing
// for the instant between the two renames this server needs); nothing is said of the
// server. A dot page, whose mode the server hides and which it stores nothing over, gets
// the local file's mode, said with the page. The run after it has nothing to copy, and
// its clock probe costs STOR, DELE and STOR (the server's own log).
TEST_F(FtpDebianServers, ProftpdRemovesAHiddenCopyInTheWayAndKeepsEveryPage) {
    const QString log = temporary.filePath(QStringLiteral("proftpd.log"));
    const QStringList settings =
        QStringList{QStringLiteral("Umask 077"),
                    QStringLiteral("<Directory />\nAllowOverwrite off\nHideFiles ^\\.\n</Directory>")} +
        DebianFtpServer::commandLogSettings(QStringLiteral("proftpd"), log);
    const struct {
        const char* page;
        int mode;
        QByteArray before, after;
    } pages[] = {
        {".user.ini", 0644, "old settings", "new settings"},
        {"_layout/.htpasswd", 0640, "old hashes", "new hashes"},
        {"job1/index.htm", 0644, "old page", QByteArray(512 * 1024, 'n')},
        {"job1/run.htm", 0755, "old script", "new script"},
    };
    QMap<QString, ServedPageWatcher::Page> watched;
    QMap<QString, QByteArray> expected{{QStringLiteral("_layout"), "<dir>"}, {QStringLiteral("job1"), "<dir>"}};
    for (const auto& page : pages) {
        const QString path = QLatin1StringView(page.page);
        writeTreeFile(local, path, page.after);
        writeTreeFile(site, path, page.before);
        ASSERT_EQ(::chmod(QFile::encodeName(local + u'/' + path).constData(), mode_t(page.mode)), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(site + u'/' + path).constData(), mode_t(page.mode)), 0);
        watched.insert(site + u'/' + path, {page.before, page.after});
        expected.insert(path, page.after.size() > 65536 ? readTree(local).value(path) : page.after);
    }
    writeTreeFile(site, QStringLiteral(".kqtestFtp-new.user.ini"), "cut");
    MirrorRun run;
    ServedPageWatcher reader(watched);
    runAgainst(run, QStringLiteral("proftpd"), settings);
    reader.stop();
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(readTreeWithoutProbe(site), expected) << run.allText().toStdString();
    for (const auto& page : pages) EXPECT_EQ(modeOf(QLatin1StringView(page.page)), page.mode) << page.page;
    EXPECT_EQ(reader.cut().join(u' ').toStdString(), "");
    EXPECT_FALSE(run.logged(QStringLiteral("The FTP server refuses"))) << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("Page stored under its own name")), 0) << run.allText().toStdString();
    for (const char* said : {"/site/.user.ini; no listing shows it, MLST and STAT tell no mode of it, and the server "
                             "stores nothing over it: it now has 0644, the local file's!",
                             "/site/_layout/.htpasswd; no listing shows it, MLST and STAT tell no mode of it, and the "
                             "server stores nothing over it: it now has 0640, the local file's!"})
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("Page replaced in a mode the server did not tell; ") +
                                        QLatin1StringView(said)),
                  1)
            << said << '\n' << run.allText().toStdString();

    QFile::remove(log);
    runAgainst(run, QStringLiteral("proftpd"), settings);
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 0 files to copy (0 kB )"))) << run.allText().toStdString();
    const QStringList written =
        DebianFtpServer::commandsInLog(log).filter(QRegularExpression(QStringLiteral("^(STOR|DELE) ")));
    EXPECT_EQ(written, (QStringList{QStringLiteral("STOR /site/ftptimer"), QStringLiteral("DELE /site/ftptimer"),
                                    QStringLiteral("STOR /site/ftptimer")}));
}

// proftpd hiding dot files (HideFiles ^\.) answers MLST and STAT of one with nothing: its
// mode is not told. Where the server stores over files, such a page goes over its old
// copy, which keeps its mode (0600 here, 0644 the local file's), said once with the pages;
// where it does not (AllowOverwrite off, proftpd's default), it gets the local file's mode,
// said with the page.
TEST_F(FtpDebianServers, ProftpdNeverChangesTheModeOfAHiddenPageUnsaid) {
    const struct {
        const char* server;
        const char* directory;  // proftpd's lines for the server's folders
        int mode;               // each page's afterwards
        const char* said;       // after each page's path
    } cases[] = {
        {"stores over files", "AllowOverwrite on\nHideFiles ^\\.", 0600,
         " (the server tells no mode of it: no listing shows it, and MLST and STAT tell none)"},
        {"stores nothing over files", "AllowOverwrite off\nHideFiles ^\\.", 0644,
         "; no listing shows it, MLST and STAT tell no mode of it, and the server stores nothing over it: it now has "
         "0644, the local file's!"},
    };
    const QStringList pages{QStringLiteral(".htpasswd"), QStringLiteral("_layout/.user.ini")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        ASSERT_TRUE(clearFolders());
        for (const QString& page : pages) {
            writeTreeFile(local, page, "new secrets");
            writeTreeFile(site, page, "old");
            ASSERT_EQ(::chmod(QFile::encodeName(local + u'/' + page).constData(), 0644), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(site + u'/' + page).constData(), 0600), 0);
        }
        MirrorRun run;
        runAgainst(run, QStringLiteral("proftpd"),
                   {QStringLiteral("<Directory />\n%1\n</Directory>").arg(QLatin1StringView(c.directory))});
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        for (const QString& page : pages) {
            EXPECT_EQ(readTreeWithoutProbe(site).value(page), "new secrets") << page.toStdString();
            EXPECT_EQ(modeOf(page), c.mode) << page.toStdString();
            EXPECT_TRUE(run.logged(QStringLiteral("/site/") + page + QLatin1StringView(c.said)))
                << page.toStdString() << '\n' << run.allText().toStdString();
        }
    }
}

// proftpd hiding pages by a rule of its own on names without a leading dot (HideFiles
// ^secret) and storing nothing over files (AllowOverwrite off): no listing shows the page,
// so each run stores its new copy as a new page's, and the server refuses to rename it onto
// the page. A page that SIZE and MDTM then show up to date stays as it is: never aside under
// an old copy's name, its mode kept, its new copy gone (the server's own log). A changed one
// is replaced whole, its mode asked before it goes aside (MLST and STAT tell nothing of a
// page proftpd hides), and the mode it got said.
TEST_F(FtpDebianServers, ProftpdLeavesAPageItHidesAloneWhileItIsUpToDate) {
    const QString log = temporary.filePath(QStringLiteral("proftpd.log"));
    const QStringList settings =
        QStringList{QStringLiteral("<Directory />\nAllowOverwrite off\nHideFiles ^secret\n</Directory>")} +
        DebianFtpServer::commandLogSettings(QStringLiteral("proftpd"), log);
    const QString page = QStringLiteral("job1/secret.htm");
    writeTreeFile(local, page, "the secret page");
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "index");
    writeTreeFile(site, page, "old");
    for (const char* run : {"changed", "up to date", "up to date again"}) {
        SCOPED_TRACE(run);
        QFile::remove(log);
        MirrorRun mirror;
        runAgainst(mirror, QStringLiteral("proftpd"), settings);
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_EQ(mirror.mirror.failedCount(), 0) << mirror.allText().toStdString();
        EXPECT_EQ(readTreeWithoutProbe(site), readTreeWithoutProbe(local)) << mirror.allText().toStdString();
        const QStringList asides =
            DebianFtpServer::commandsInLog(log).filter(QRegularExpression(QStringLiteral("^RNTO .*kqtestFtp-old")));
        if (QLatin1StringView(run) == u"changed") {
            EXPECT_EQ(asides, QStringList{QStringLiteral("RNTO /site/job1/kqtestFtp-old.secret.htm")});
            const QStringList sent = DebianFtpServer::commandsInLog(log);
            const qsizetype aside = sent.indexOf(QStringLiteral("RNFR /site/job1/secret.htm"));
            EXPECT_TRUE(aside > 0 && sent.first(aside).contains(QStringLiteral("MLST /site/job1/secret.htm")) &&
                        sent.first(aside).contains(QStringLiteral("STAT /site/job1/secret.htm")))
                << sent.join(u'\n').toStdString();
            EXPECT_EQ(mirror.linesStartingWith(QStringLiteral("Page replaced in a mode the server did not tell; "
                                                              "/site/job1/secret.htm; ")),
                      1)
                << mirror.allText().toStdString();
            ASSERT_EQ(::chmod(QFile::encodeName(site + u'/' + page).constData(), 0640), 0);
            continue;
        }
        EXPECT_EQ(asides, QStringList()) << mirror.allText().toStdString();
        EXPECT_EQ(modeOf(page), 0640);
        EXPECT_EQ(mirror.linesStartingWith(QStringLiteral("page up to date on ftp; /site/job1/secret.htm; no listing "
                                                          "shows it, and SIZE and MDTM tell its size and time: it "
                                                          "stays as it is!")),
                  1)
            << mirror.allText().toStdString();
    }
}

// vsftpd with Debian's umask 077 and without SITE in cmds_allowed gives every new copy
// 0600 and refuses SITE CHMOD (550, which a name could explain: from the second refusal of
// an ordinary name on it speaks for the server). Where STAT tells what new copies get, a
// page of another mode goes in by a plain store, which keeps its mode, said once with the
// pages, and one of mode 0600 is renamed in as ever; where nothing tells it, every page
// goes so. MLST and STAT refused for an ordinary name are not asked again, and a page that
// would need them goes in place at once: no folder's first page is stored twice (the
// server's own log).
TEST_F(FtpDebianServers, VsftpdWithoutSiteKeepsTheModesOfThePages) {
    const QString allowed = QStringLiteral("cmds_allowed=USER,PASS,SYST,FEAT,OPTS,PWD,CWD,CDUP,TYPE,PASV,EPSV,PORT,EPRT,"
                                           "LIST,NLST,RETR,STOR,DELE,MKD,RMD,SIZE,MDTM,RNFR,RNTO,NOOP,QUIT,ABOR,REST");
    const struct {
        const char* server;
        QString setting;
        int inPlace;
        int mlst, stat;  // sent: MLST for the dot page and job1's first; STAT once per folder until refused
        int newCopies;   // stored: own.htm and job2/d.htm get one too where STAT tells what they get
    } cases[] = {{"with STAT", allowed + QStringLiteral(",STAT"), 6, 2, 3, 5}, {"without STAT", allowed, 7, 2, 2, 3}};
    const struct {
        const char* page;
        int mode;
    } pages[] = {{"job1/a.htm", 0644}, {"job1/b.htm", 0644}, {"job1/c.htm", 0755}, {"job1/own.htm", 0600},
                 {".htaccess", 0644},  {"job2/d.htm", 0644}, {"job2/e.htm", 0644}};
    const QString log = temporary.filePath(QStringLiteral("vsftpd.log"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        ASSERT_TRUE(clearFolders());
        QFile::remove(log);
        for (const auto& page : pages) {
            writeTreeFile(local, QLatin1StringView(page.page), "new content");
            writeTreeFile(site, QLatin1StringView(page.page), "old");
            ASSERT_EQ(::chmod(QFile::encodeName(site + u'/' + QLatin1StringView(page.page)).constData(), mode_t(page.mode)),
                      0);
        }
        MirrorRun run;
        runAgainst(run, QStringLiteral("vsftpd"),
                   QStringList{c.setting} + DebianFtpServer::commandLogSettings(QStringLiteral("vsftpd"), log));
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        for (const auto& page : pages) {
            EXPECT_EQ(readTreeWithoutProbe(site).value(QLatin1StringView(page.page)), "new content") << page.page;
            EXPECT_EQ(modeOf(QLatin1StringView(page.page)), page.mode) << page.page;
        }
        EXPECT_EQ(readTreeWithoutProbe(site).size(), 9) << run.allText().toStdString();  // no copy left
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("The FTP server does not take SITE CHMOD; SITE CHMOD ")), 1)
            << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("%1 pages stored under their own names to keep their modes")
                                            .arg(c.inPlace)),
                  1)
            << run.allText().toStdString();
        const QStringList sent = DebianFtpServer::commandsInLog(log);
        const auto count = [&](const char* pattern) {
            return sent.filter(QRegularExpression(QLatin1StringView(pattern))).size();
        };
        // The first refusal of each also goes once by the name alone (the server might take
        // no folders in paths).
        EXPECT_EQ(count("^MLST /"), c.mlst) << sent.join(u'\n').toStdString();
        EXPECT_EQ(count("^STAT /"), c.stat) << sent.join(u'\n').toStdString();
        EXPECT_EQ(count("^STOR .*kqtestFtp-new\\."), c.newCopies) << sent.join(u'\n').toStdString();
    }
}

// pure-ftpd tells times to the second (MDTM) and names apart by their case: a page
// written half a minute before a run is not sent again by the next.
TEST_F(FtpDebianServers, PureFtpdTellsTimesToTheSecond) {
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "written half a minute ago");
    writeTreeFile(local, QStringLiteral("_layout/.htaccess"), "rules");
    _kqTime written(true);
    written.seconds -= 30;
    ASSERT_TRUE(setFileTime(local + QStringLiteral("/job1/index.htm"), &written));
    MirrorRun run;
    runAgainst(run, QStringLiteral("pure-ftpd"), {});
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("FTP server rules; names told apart by their case, trailing dots and "
                                                   "blanks kept, times to the second (MDTM)")),
              1)
        << run.allText().toStdString();
    EXPECT_EQ(readTreeWithoutProbe(site).value(QStringLiteral("job1/index.htm")), "written half a minute ago");

    runAgainst(run, QStringLiteral("pure-ftpd"), {});
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 0 files to copy (0 kB )"))) << run.allText().toStdString();
}

// At its quota pure-ftpd ends the data connection of the store in the middle and says why
// on the control connection: the message gives its words, every line of them, in one line
// for each page (a changed page's says that its old copy stays, whole), whether libcurl read
// them itself (#70) or found the data connection reset first and dropped them unread (#55),
// as the server's two ends race. The copy the server says it will not save is gone: the DELE
// that finds nothing is no failure to remove it.
TEST_F(FtpDebianServers, PureFtpdSaysWhyAPageDoesNotFitItsQuota) {
    QByteArray page(3 << 20, 'p');
    for (qsizetype i = 0; i < page.size(); i += 7) page[i] = char('a' + i % 26);
    writeTreeFile(local, QStringLiteral("job1/big.htm"), page);
    writeTreeFile(local, QStringLiteral("job1/changed.htm"), page);
    writeTreeFile(site, QStringLiteral("job1/changed.htm"), "old page");
    MirrorRun run;
    runAgainst(run, QStringLiteral("pure-ftpd"), {QStringLiteral("-n"), QStringLiteral("1000:1")});
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(run.mirror.failedCount(), 2) << run.allText().toStdString();
    for (const char* name : {"big", "changed"}) {
        const QString prefix = QStringLiteral("Unable to upload file to ftp; /site/job1/%1.htm; ").arg(QLatin1StringView(name));
        EXPECT_EQ(run.linesStartingWith(prefix), 1) << run.allText().toStdString();
        const QRegularExpression said(
            QStringLiteral("; the server says 552-Transfer aborted \\(quota\\) / 552-.* / 552 Quota exceeded: "
                           "\\[/site/job1/kqtestFtp-new\\.%1\\.htm\\] won't be saved! Error #(55|70)$")
                .arg(QLatin1StringView(name)));
        EXPECT_TRUE(said.match(run.lineStarting(prefix)).hasMatch()) << run.allText().toStdString();
    }
    EXPECT_TRUE(run.lineStarting(QStringLiteral("Unable to upload file to ftp; /site/job1/changed.htm; the server's "
                                                "space does not hold both copies of the page (the old one stays): "))
                    .size())
        << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("Unable to remove copy")), 0) << run.allText().toStdString();
    EXPECT_EQ(readTreeWithoutProbe(site), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                                    {QStringLiteral("job1/changed.htm"), "old page"}}));
}

// On a full disk pure-ftpd fails the store in three lines ("451-Error during write to file",
// "451-Transfer aborted", "451 0.006 seconds (measured here), ..."): the message quotes them
// all, and no part of the page is left. The disk is a tmpfs of 512 kB mounted over the
// server's folder for the test (it skips where none can be mounted).
TEST_F(FtpDebianServers, PureFtpdOnAFullDiskIsQuotedByEveryLine) {
    const TmpfsDisk disk(remote, "512k");
    if (!disk.error.isEmpty()) GTEST_SKIP() << disk.error.toStdString();
    ASSERT_TRUE(QDir().mkpath(site));
    QByteArray page(1 << 20, 'p');
    for (qsizetype i = 0; i < page.size(); i += 7) page[i] = char('a' + i % 26);
    writeTreeFile(local, QStringLiteral("job1/big.htm"), page);
    MirrorRun run;
    runAgainst(run, QStringLiteral("pure-ftpd"), {});
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
    const QString prefix = QStringLiteral("Unable to upload file to ftp; /site/job1/big.htm; ");
    EXPECT_EQ(run.linesStartingWith(prefix), 1) << run.allText().toStdString();
    EXPECT_TRUE(run.lineStarting(prefix).contains(
        QStringLiteral("the server says 451-Error during write to file / 451-Transfer aborted / 451 ")))
        << run.allText().toStdString();
    EXPECT_EQ(readTreeWithoutProbe(site), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"}}));
}

}  // namespace

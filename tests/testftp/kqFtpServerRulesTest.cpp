// Servers with rules of their own for names and times, learnt at the clock probe: a
// server with Windows rules (names found whatever their case, trailing dots and blanks
// dropped, no rename onto another file), one that hides dot files from its listings, the
// messages that say what a server refused, with its own words, and Debian's pure-ftpd.

#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "mirrorRun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>


namespace {

const QStringList windowsRules{QStringLiteral("--windows-rules")};

class FtpServerRules : public ::testing::Test, protected MirrorFolders {
protected:
    void SetUp() override { ASSERT_TRUE(clearFolders()); }

    // Runs the mirror against the test server of the flavour, which logs every command.
    void runAgainst(MirrorRun& run, const QStringList& flavour, const QString& fPath = QStringLiteral("site")) {
        const FtpTestServer server(remote, QStringList{QStringLiteral("--log"), commandLog} + flavour);
        ASSERT_TRUE(server.isListening());
        _kqFtpSettings settings = mirrorSettings(server, local);
        settings.fPath = fPath;
        run.run(settings, false);
    }

    // The command lines the server received, each as "VERB argument".
    QStringList commandLines() const {
        QStringList lines;
        for (const ServerCommand& received : readCommandLog(commandLog)) lines << received.line();
        return lines;
    }

    QMap<QString, QByteArray> serverTree() const { return readTreeWithoutProbe(site); }

    const QString commandLog = temporary.filePath(QStringLiteral("commands.log"));
};

// A server with Windows rules says so once. A page renamed in case is replaced like a
// changed page: never deleted, it is missing only between the rename of its old copy
// aside and that of the new one in. A job folder renamed in case is renamed on the server,
// its pages never missing. The run after finds nothing to do.
TEST_F(FtpServerRules, APageOrAFolderRenamedInCaseIsNeverDeleted) {
    writeTreeFile(local, QStringLiteral("job1/Index.htm"), "the page");
    writeTreeFile(local, QStringLiteral("shot010/index.htm"), "a shot's page");
    writeTreeFile(site, QStringLiteral("job1/index.htm"), "the page");
    writeTreeFile(site, QStringLiteral("Shot010/index.htm"), "a shot's page");
    ASSERT_TRUE(dateTreeBack(local));
    for (const QString& file : {QStringLiteral("/job1/index.htm"), QStringLiteral("/Shot010/index.htm")}) {
        const _kqTime now(true);
        ASSERT_TRUE(setFileTime(site + file, &now));
    }

    MirrorRun run;
    runAgainst(run, windowsRules);
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("FTP server rules; names found whatever their case, trailing dots "
                                                   "and blanks dropped, times to the second (MDTM)")),
              1)
        << run.allText().toStdString();
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                      {QStringLiteral("job1/Index.htm"), "the page"},
                                                      {QStringLiteral("shot010"), "<dir>"},
                                                      {QStringLiteral("shot010/index.htm"), "a shot's page"}}));
    const QStringList lines = commandLines();
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith(u"DELE /site/job1/") && !line.contains(u"kqtestFtp-")) << line.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("RMD /site/Shot010")));
    EXPECT_FALSE(lines.contains(QStringLiteral("STOR /site/shot010/kqtestFtp-new.index.htm")));
    const qsizetype aside = lines.indexOf(QStringLiteral("RNTO /site/job1/kqtestFtp-old.Index.htm"));
    ASSERT_GT(aside, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.sliced(aside - 1, 4),
              (QStringList{QStringLiteral("RNFR /site/job1/Index.htm"), QStringLiteral("RNTO /site/job1/kqtestFtp-old.Index.htm"),
                           QStringLiteral("RNFR /site/job1/kqtestFtp-new.Index.htm"), QStringLiteral("RNTO /site/job1/Index.htm")}));
    const qsizetype renamed = lines.indexOf(QStringLiteral("RNFR /site/Shot010"));
    ASSERT_GE(renamed, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.value(renamed + 1), QStringLiteral("RNTO /site/shot010"));

    runAgainst(run, windowsRules);
    EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 0 files to copy (0 kB )"))) << run.allText().toStdString();
}

// Of two local names the server cannot tell apart (files, or folders with what they
// hold) the second is refused and counted, run after run; the first is uploaded and
// never overwritten by the second.
TEST_F(FtpServerRules, OfTwoLocalNamesTheServerCannotTellApartTheSecondIsRefused) {
    writeTreeFile(local, QStringLiteral("job1/A.htm"), "upper");
    writeTreeFile(local, QStringLiteral("job1/a.htm"), "lower");
    writeTreeFile(local, QStringLiteral("job1/\u00c9t\u00e9.htm"), "accents upper");
    writeTreeFile(local, QStringLiteral("job1/\u00e9t\u00e9.htm"), "accents lower");
    writeTreeFile(local, QStringLiteral("Job2/x.htm"), "in Job2");
    writeTreeFile(local, QStringLiteral("job2/y.htm"), "in job2");
    const QString refused = QStringLiteral("Local name refused; %1/").arg(local);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        MirrorRun run;
        runAgainst(run, windowsRules);
        EXPECT_EQ(run.mirror.failedCount(), 3) << run.allText().toStdString();
        for (const QString& line :
             {refused + QStringLiteral("job1/a.htm; the FTP server cannot tell it from job1/A.htm (it finds names "
                                       "whatever their case)!"),
              refused + QStringLiteral("job1/\u00e9t\u00e9.htm; the FTP server cannot tell it from job1/\u00c9t\u00e9.htm (it "
                                       "finds names whatever their case)!"),
              refused + QStringLiteral("job2; the FTP server cannot tell it from Job2 (it finds names whatever their case)!")})
            EXPECT_EQ(run.linesStartingWith(line), 1) << line.toStdString() << '\n' << run.allText().toStdString();
        EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                          {QStringLiteral("job1/A.htm"), "upper"},
                                                          {QStringLiteral("job1/\u00c9t\u00e9.htm"), "accents upper"},
                                                          {QStringLiteral("Job2"), "<dir>"},
                                                          {QStringLiteral("Job2/x.htm"), "in Job2"}}));
    }
}

// Names that end in a dot or a blank are one with the name without them on such a
// server: a local one is refused and counted, never uploaded over the other; a listed one
// is reported and counted, never deleted (which would delete the other) or replaced.
TEST_F(FtpServerRules, NamesEndingInADotOrABlankAreRefusedOnBothSides) {
    writeTreeFile(local, QStringLiteral("_layout/lead.htm"), "lead");
    writeTreeFile(local, QStringLiteral("_layout/lead.htm."), "with a dot");
    writeTreeFile(local, QStringLiteral("_layout/lead.htm "), "with a blank");
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "page");
    writeTreeFile(site, QStringLiteral("job1/index.htm"), "page");
    writeTreeFile(site, QStringLiteral("job1/index.htm."), "listed with a dot");
    const _kqTime now(true);
    ASSERT_TRUE(setFileTime(site + QStringLiteral("/job1/index.htm"), &now));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        MirrorRun run;
        runAgainst(run, windowsRules);
        EXPECT_EQ(run.mirror.failedCount(), 3) << run.allText().toStdString();
        for (const QString& line : {QStringLiteral("Local name refused; %1/_layout/lead.htm.; ends with a dot or a blank!").arg(local),
                                    QStringLiteral("Local name refused; %1/_layout/lead.htm ; ends with a dot or a blank!").arg(local),
                                    QStringLiteral("Remote name refused; /site/job1/index.htm.; ends with a dot or a blank!")})
            EXPECT_EQ(run.linesStartingWith(line), 1) << line.toStdString() << '\n' << run.allText().toStdString();
        EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("_layout"), "<dir>"},
                                                          {QStringLiteral("_layout/lead.htm"), "lead"},
                                                          {QStringLiteral("job1"), "<dir>"},
                                                          {QStringLiteral("job1/index.htm"), "page"},
                                                          {QStringLiteral("job1/index.htm."), "listed with a dot"}}));
        for (const QString& line : commandLines()) EXPECT_FALSE(line.startsWith(u"DELE ")) << line.toStdString();
    }
}

// Names that hold a character Windows forbids (:*?"<>|) cannot be made on a server with
// Windows rules: once its rules are learnt such a local name is refused and counted once,
// a folder with what it holds, and nothing naming it is sent, run after run. A server with
// other rules takes them.
TEST_F(FtpServerRules, NamesWindowsForbidsAreRefusedBeforeAnythingIsSent) {
    const QStringList forbidden{QStringLiteral("job1/a:b.htm"), QStringLiteral("job1/what?.htm"),
                                QStringLiteral("x|y/p.htm")};
    for (const QString& path : forbidden) writeTreeFile(local, path, "forbidden");
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "page");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        QFile::remove(commandLog);
        MirrorRun run;
        runAgainst(run, windowsRules);
        EXPECT_EQ(run.mirror.failedCount(), 3) << run.allText().toStdString();
        for (const auto& [name, character] : {std::pair{"job1/a:b.htm", ':'}, {"job1/what?.htm", '?'}, {"x|y", '|'}})
            EXPECT_EQ(run.linesStartingWith(QStringLiteral("Local name refused; %1/%2; the FTP server's names cannot hold "
                                                           "\"%3\" (it follows Windows rules)!")
                                                .arg(local, QLatin1StringView(name), QChar(character))),
                      1)
                << name << '\n' << run.allText().toStdString();
        for (const QString& line : commandLines())
            EXPECT_TRUE(line.startsWith(u"PASS ") || !line.contains(QRegularExpression(QStringLiteral("[:*?\"<>|]"))))
                << line.toStdString();
        EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                          {QStringLiteral("job1/index.htm"), "page"}}));
    }

    MirrorRun other;
    runAgainst(other, {});
    EXPECT_EQ(other.mirror.failedCount(), 0) << other.allText().toStdString();
    for (const QString& path : forbidden) EXPECT_EQ(serverTree().value(path), "forbidden") << path.toStdString();
}

// A local page named like a copy of a replacement in another case would be that copy on
// such a server, and the next replacement of its page would take it: it is refused as a
// name reserved for the copies.
TEST_F(FtpServerRules, CopyNamesInAnotherCaseAreReservedToo) {
    writeTreeFile(local, QStringLiteral("job1/x.htm"), "new page!");
    writeTreeFile(local, QStringLiteral("job1/KqtestFtp-new.x.htm"), "a page of its own");
    writeTreeFile(site, QStringLiteral("job1/x.htm"), "old page");
    MirrorRun run;
    runAgainst(run, windowsRules);
    EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("Local name refused; %1/job1/KqtestFtp-new.x.htm; its name is reserved "
                                                   "for the copies of a replaced page!")
                                        .arg(local)),
              1)
        << run.allText().toStdString();
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                      {QStringLiteral("job1/x.htm"), "new page!"}}));
}

// A server that hides dot files from every listing: a local dot file that its folder's
// listing does not show is asked for (SIZE, MDTM), a local dot folder is found by its name
// (the server changes into it and names it) and listed, and the second run copies nothing.
TEST_F(FtpServerRules, ADotFileThatTheServerHidesIsAskedForNotSentAgain) {
    writeTreeFile(local, QStringLiteral(".htaccess"), "top rules");
    writeTreeFile(local, QStringLiteral("_layout/.htaccess"), "layout rules");
    writeTreeFile(local, QStringLiteral("_layout/style.css"), "style");
    writeTreeFile(local, QStringLiteral("_layout/.well-known/token.css"), "token");
    MirrorRun run;
    runAgainst(run, {QStringLiteral("--hide-dot-files")});
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(serverTree().value(QStringLiteral("_layout/.htaccess")), "layout rules");
    EXPECT_EQ(serverTree().value(QStringLiteral("_layout/.well-known/token.css")), "token");

    runAgainst(run, {QStringLiteral("--hide-dot-files")});
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_TRUE(run.logged(QStringLiteral("   2 local dot files asked for on FTP (SIZE, MDTM): no listing shows them")))
        << run.allText().toStdString();
    EXPECT_TRUE(run.logged(QStringLiteral("   1 dot folders found on FTP by their names (CWD, PWD): no listing shows them")))
        << run.allText().toStdString();
    EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 0 files to copy (0 kB )"))) << run.allText().toStdString();
}

// A dot name the listing does not show may be a link: a server that names the folder it is
// in by its real path names where the link leads, and nothing goes through it, run after
// run (its creation and its uploads counted, as for any folder whose creation failed).
TEST_F(FtpServerRules, AHiddenDotNameThatIsALinkIsNotWrittenThrough) {
    writeTreeFile(local, QStringLiteral("_layout/.config/x.css"), "config");
    writeTreeFile(remote, QStringLiteral("elsewhere/kept.css"), "kept");
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/_layout")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../elsewhere"), site + QStringLiteral("/_layout/.config")));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        MirrorRun run;
        runAgainst(run, {QStringLiteral("--hide-dot-files"), QStringLiteral("--real-pwd")});
        EXPECT_EQ(run.mirror.failedCount(), 2) << run.allText().toStdString();  // MKD, and the upload
        EXPECT_FALSE(run.logged(QStringLiteral("dot folders found on FTP"))) << run.allText().toStdString();
        EXPECT_EQ(run.linesStartingWith(QStringLiteral("1 uploads into /site/_layout/.config/ not tried: the folder could "
                                                       "not be created")),
                  1)
            << run.allText().toStdString();
        EXPECT_EQ(readTree(remote + QStringLiteral("/elsewhere")),
                  (QMap<QString, QByteArray>{{QStringLiteral("kept.css"), "kept"}}));
    }
}

// Each message says what happened, to which file or folder, with the server's own words.
TEST_F(FtpServerRules, MessagesNameTheFileOrFolderAndTheServersWords) {
    // A new page refused by a quota.
    writeTreeFile(local, QStringLiteral("job1/new.htm"), QByteArray(3000, 'n'));
    MirrorRun quota;
    runAgainst(quota, {QStringLiteral("--quota"), QStringLiteral("1000")});
    EXPECT_EQ(quota.mirror.failedCount(), 1) << quota.allText().toStdString();
    EXPECT_EQ(quota.linesStartingWith(QStringLiteral("Unable to upload file to ftp; /site/job1/new.htm; ")), 1)
        << quota.allText().toStdString();
    EXPECT_TRUE(quota.lineStarting(QStringLiteral("Unable to upload file to ftp; /site/job1/new.htm; "))
                    .contains(QStringLiteral("; the server says 552 Exceeded storage allocation! Error #")))
        << quota.allText().toStdString();

    // A missing fPath on a server without chroot: the folder tried is fPath below the
    // login folder.
    MirrorRun missing;
    runAgainst(missing, {QStringLiteral("--login-folder"), QStringLiteral("/home/farm")}, QStringLiteral("no/such"));
    const QString connectLine = missing.lineStarting(QStringLiteral("Unable to connect to FTP or ftp directory not right "));
    EXPECT_TRUE(connectLine.contains(QStringLiteral(";   /home/farm/no/such/; "))) << missing.allText().toStdString();
    EXPECT_TRUE(connectLine.contains(QStringLiteral("; the server says 550 "))) << missing.allText().toStdString();

    // A put-back whose answer is lost when the run is told to end: the old copy may be
    // back (it is), and the run does not say that it stays aside.
    ASSERT_TRUE(clearFolders());
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page!");
    writeTreeFile(site, QStringLiteral("job1/kqtestFtp-old.index.htm"), "old page");
    MirrorRun putBack;
    QObject::connect(&putBack.mirror, &_kqFTPSync::signalLog, [&](int, int, const QString& text) {
        if (text.startsWith(u"putting the old copy back; ")) putBack.mirror.requestAbort();
    });
    runAgainst(putBack, {QStringLiteral("--lose-rename-answer"), QStringLiteral("1")});
    EXPECT_EQ(putBack.linesStartingWith(QStringLiteral("Unable to put the old copy back")), 0) << putBack.allText().toStdString();
    EXPECT_EQ(putBack.linesStartingWith(QStringLiteral("Unable to tell whether the old copy went back on ftp; "
                                                       "/site/job1/index.htm or /site/job1/kqtestFtp-old.index.htm; ")),
              1)
        << putBack.allText().toStdString();
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("job1"), "<dir>"},
                                                      {QStringLiteral("job1/index.htm"), "old page"}}));
}

}  // namespace

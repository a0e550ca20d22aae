// What the mirror asks of the server, command by command, as the test server's command
// log shows it: the commands of an upload, a replacement, a deletion and a folder
// creation; servers that take no folders in the paths of their commands; refused
// commands, which are answers and cost no new login; what restrictive servers cost.

#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "kqFileHelpers.h"
#include "mirrorRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A file of a tree: its path below the tree's root and its content.
struct TreeFile {
    const char* path;
    const char* content;
};

class FtpCommands : public ::testing::Test, protected MirrorFolders {
protected:
    void SetUp() override { ASSERT_TRUE(temporary.isValid()); }

    // Empty job data and server folders, an empty command log.
    void clear() {
        ASSERT_TRUE(clearFolders());
        QFile::remove(commandLog);
    }

    // Local files dated a day back; server files dated now: a file on both sides with the
    // same content is up to date, one of another size is replaced.
    void writeTrees(const std::vector<TreeFile>& localFiles, const std::vector<TreeFile>& serverFiles) {
        for (const TreeFile& file : localFiles) writeTreeFile(local, QString::fromUtf8(file.path), file.content);
        const _kqTime now(true);
        for (const TreeFile& file : serverFiles) {
            writeTreeFile(site, QString::fromUtf8(file.path), file.content);
            setFileTime(site + u'/' + QString::fromUtf8(file.path), &now);
        }
    }

    // Runs the mirror against the test server of the flavour, which logs every command.
    void runAgainst(MirrorRun& run, const QStringList& flavour) {
        const FtpTestServer server(remote, QStringList{QStringLiteral("--log"), commandLog} + flavour);
        ASSERT_TRUE(server.isListening());
        run.run(mirrorSettings(server, local), false);
    }

    QList<ServerCommand> commands() const { return readCommandLog(commandLog); }
    int count(const char* command) const {
        const QList<ServerCommand> received = commands();
        return int(std::count_if(received.begin(), received.end(),
                                 [&](const ServerCommand& c) { return c.command == QLatin1StringView(command); }));
    }
    // The command lines of steps 5 and 6: what follows the last listing, QUIT aside.
    QStringList linesAfterTheListings() const {
        QStringList lines;
        for (const ServerCommand& received : commands()) {
            if (received.command == u"LIST")
                lines.clear();
            else if (received.command != u"QUIT")
                lines << received.line();
        }
        return lines;
    }

    QMap<QString, QByteArray> serverTree() const { return readTreeWithoutProbe(site); }

    const QString commandLog = temporary.filePath(QStringLiteral("commands.log"));
};

// Each operation sends the commands it needs and no more: no walk of the path and no
// return to the login folder around a transfer, the transfer type set once, the
// replacement's steps one after the other. A server that refuses whole paths gets the
// names in their folders, one CWD for each folder.
TEST_F(FtpCommands, EachOperationSendsOnlyTheCommandsItNeeds) {
    const struct {
        const char* operation;
        QStringList flavour;
        std::vector<TreeFile> localFiles, serverFiles;
        QStringList lines;  // of steps 5 and 6
    } cases[] = {
        {"uploads into two folders the server has",
         {},
         {{"job1/a.htm", "page a"}, {"job2/b.htm", "page b"}, {"job1/keep.htm", "kept"}, {"job2/keep.htm", "kept"}},
         {{"job1/keep.htm", "kept"}, {"job2/keep.htm", "kept"}},
         {"PASV", "TYPE I", "STOR /site/job1/kqtestFtp-new.a.htm", "RNFR /site/job1/kqtestFtp-new.a.htm",
          "RNTO /site/job1/a.htm", "PASV", "STOR /site/job2/kqtestFtp-new.b.htm", "RNFR /site/job2/kqtestFtp-new.b.htm",
          "RNTO /site/job2/b.htm"}},
        {"a replacement on a server that will not rename onto a file",
         {QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing")},
         {{"job1/index.htm", "new page"}},
         {{"job1/index.htm", "old"}},
         {"PASV", "TYPE I", "STOR /site/job1/kqtestFtp-new.index.htm",
          "SITE CHMOD 644 /site/job1/kqtestFtp-new.index.htm", "RNFR /site/job1/kqtestFtp-new.index.htm",
          "RNTO /site/job1/index.htm", "RNFR /site/job1/index.htm", "RNTO /site/job1/kqtestFtp-old.index.htm",
          "RNFR /site/job1/kqtestFtp-new.index.htm", "RNTO /site/job1/index.htm",
          "DELE /site/job1/kqtestFtp-old.index.htm"}},
        {"deletions of a file and of a folder with its file",
         {},
         {},
         {{"stale.htm", "stale"}, {"gone/x.htm", "gone"}},
         {"DELE /site/gone/x.htm", "DELE /site/stale.htm", "RMD /site/gone"}},
        {"a folder creation",
         {},
         {{"job3/index.htm", "new site"}},
         {},
         {"MKD /site/job3", "PASV", "TYPE I", "STOR /site/job3/kqtestFtp-new.index.htm",
          "RNFR /site/job3/kqtestFtp-new.index.htm", "RNTO /site/job3/index.htm"}},
        {"uploads to a server that takes no folders in STOR (from the clock probe on)",
         {QStringLiteral("--refuse-folder-paths"), QStringLiteral("STOR")},
         {{"job1/a.htm", "page a"}, {"job2/b.htm", "page b"}, {"job1/keep.htm", "kept"}, {"job2/keep.htm", "kept"}},
         {{"job1/keep.htm", "kept"}, {"job2/keep.htm", "kept"}},
         {"CWD /site/job1", "PASV", "TYPE I", "STOR kqtestFtp-new.a.htm", "RNFR kqtestFtp-new.a.htm", "RNTO a.htm",
          "CWD /site/job2", "PASV", "STOR kqtestFtp-new.b.htm", "RNFR kqtestFtp-new.b.htm", "RNTO b.htm"}},
        {"uploads to a server that takes no folders in RNFR",
         {QStringLiteral("--refuse-folder-paths"), QStringLiteral("RNFR")},
         {{"job1/a.htm", "page a"}, {"job2/b.htm", "page b"}, {"job1/keep.htm", "kept"}, {"job2/keep.htm", "kept"}},
         {{"job1/keep.htm", "kept"}, {"job2/keep.htm", "kept"}},
         {"PASV", "TYPE I", "STOR /site/job1/kqtestFtp-new.a.htm", "RNFR /site/job1/kqtestFtp-new.a.htm",
          "CWD /site/job1", "RNFR kqtestFtp-new.a.htm", "RNTO a.htm", "CWD /site/job2", "PASV",
          "STOR kqtestFtp-new.b.htm", "RNFR kqtestFtp-new.b.htm", "RNTO b.htm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        clear();
        writeTrees({{"index.htm", "top page"}}, {{"index.htm", "top page"}});
        writeTrees(c.localFiles, c.serverFiles);
        MirrorRun run;
        runAgainst(run, c.flavour);
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(linesAfterTheListings().join(u'\n').toStdString(), c.lines.join(u'\n').toStdString())
            << run.allText().toStdString();
        EXPECT_EQ(count("USER"), 1);
        QMap<QString, QByteArray> expected{{QStringLiteral("index.htm"), "top page"}};
        for (const TreeFile& file : c.localFiles) {
            const QString path = QString::fromUtf8(file.path);
            expected.insert(path, file.content);
            expected.insert(path.section(u'/', 0, 0), "<dir>");
        }
        EXPECT_EQ(serverTree(), expected);
    }
}

// A server that takes names in the current folder only, in every command that names a
// file, gets every path of the run so from the clock probe on, said once: the mirror
// deletes, replaces and creates as with any other server.
TEST_F(FtpCommands, AServerThatTakesNoFoldersInPathsGetsNamesInTheirFolders) {
    clear();
    writeTrees({{"index.htm", "top page, new"},
                {"job1/index.htm", "new job page"},
                {"job1/p0001_t.jpg", "thumb"},
                {"job2/index.htm", "new site"},
                {"job2/sub/page.htm", "sub page"}},
               {{"index.htm", "top"}, {"job1/index.htm", "old"}, {"job1/old.htm", "stale"}, {"gone/x.htm", "gone"}});
    MirrorRun run;
    runAgainst(run, {QStringLiteral("--refuse-folder-paths"), QStringLiteral("STOR,RNFR,RNTO,DELE,MKD,RMD,SIZE"),
                     QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing")});
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("index.htm"), "top page, new"},
                                                       {QStringLiteral("job1"), "<dir>"},
                                                       {QStringLiteral("job1/index.htm"), "new job page"},
                                                       {QStringLiteral("job1/p0001_t.jpg"), "thumb"},
                                                       {QStringLiteral("job2"), "<dir>"},
                                                       {QStringLiteral("job2/index.htm"), "new site"},
                                                       {QStringLiteral("job2/sub"), "<dir>"},
                                                       {QStringLiteral("job2/sub/page.htm"), "sub page"}}))
        << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("The FTP server refuses whole paths; STOR /site/ftptimer; Failed "
                                                    "FTP upload: 550; the server says 550 Paths refused: a name in "
                                                    "the current folder, please: the rest of the run changes to each folder")),
              1)
        << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("The FTP server refuses whole paths")), 1);
    // Once the probe went by its name alone (after STOR, DELE and STOR of its whole path),
    // nothing but a CWD names a folder.
    const QList<ServerCommand> received = commands();
    const auto probe = std::find_if(received.begin(), received.end(), [](const ServerCommand& c) {
        return c.command == u"STOR" && c.argument == u"ftptimer";
    });
    ASSERT_NE(probe, received.end());
    for (auto command = probe + 1; command < received.end(); ++command)
        EXPECT_TRUE(command->command == u"CWD" || !command->argument.contains(u'/')) << command->line().toStdString();
    EXPECT_EQ(count("USER"), 1);
}

// What restrictive servers cost: a store the server refuses before it begins (552, its
// space full) made no copy, and nothing is sent to remove one; the clock probe on a server
// that will not overwrite a file costs STOR, DELE and STOR (the probe of the run before
// goes), never a store by the name alone.
TEST_F(FtpCommands, ARestrictiveServerCostsNoCommandInVain) {
    clear();
    writeTrees({{"job1/index.htm", "new page"}, {"job1/added.htm", "added page"}}, {{"job1/index.htm", "old"}});
    MirrorRun run;
    runAgainst(run, {QStringLiteral("--refuse-uploads")});
    EXPECT_EQ(run.mirror.failedCount(), 2) << run.allText().toStdString();
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("Unable to upload file to ftp; /site/job1/index.htm; the server's "
                                                   "space does not hold both copies of the page (the old one stays): ")),
              1)
        << run.allText().toStdString();
    EXPECT_EQ(count("DELE"), 0) << linesAfterTheListings().join(u'\n').toStdString();

    clear();
    writeTrees({{"index.htm", "page"}}, {{"index.htm", "page"}, {"ftptimer", "the run before's"}});
    runAgainst(run, {QStringLiteral("--refuse-overwrites")});
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    QStringList probe;
    for (const ServerCommand& received : commands())
        if (received.command == u"STOR" || received.command == u"DELE") probe << received.line();
    EXPECT_EQ(probe, (QStringList{QStringLiteral("STOR /site/ftptimer"), QStringLiteral("DELE /site/ftptimer"),
                                  QStringLiteral("STOR /site/ftptimer")}));
}

// A refused command is an answer: the connection stays, and a run against a server that
// refuses every rename, or the name of every new copy, logs in once. A server that says
// it has no rename (502) gets its pages by plain stores from that refusal on, said once
// with its words; no RNTO follows the refused RNFR. One that refuses new copies' names
// (553, which a name could explain) gets the first page alone under its own name, and
// from the second refusal on every page.
TEST_F(FtpCommands, ARefusedCommandCostsNoNewLogin) {
    const struct {
        const char* server;
        QStringList flavour;
        int stores;  // the clock probe's among them
        int renames; // RNFR sent
        const char* saidOnce;
    } cases[] = {
        // The first page's new copy, then every page under its own name; a command the
        // server says it does not have is not sent again in its folder.
        {"refuses every rename",
         {QStringLiteral("--refuse-renames"), QStringLiteral("all"), QStringLiteral("--rename-refusal"),
          QStringLiteral("502 Command not implemented.")},
         52, 1,
         "The FTP server refuses renames; RNFR /site/job1/kqtestFtp-new.page00.htm; 502 Command not implemented: the "
         "pages of this run are stored under their own names"},
        // The first two pages' new copies are refused (the name in the way is cleared:
        // nothing is); from then on each page is stored under its own name, after a SIZE
        // that says it is not there.
        {"refuses the names of new copies", {QStringLiteral("--refuse-names"), QStringLiteral("^kqtestFtp-new\\.")}, 53, 0,
         "The FTP server refuses the name of a new copy; STOR /site/job1/kqtestFtp-new.page01.htm;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        clear();
        QStringList pages;
        for (int i = 0; i < 50; ++i) {
            const QString page = QStringLiteral("job1/page%1.htm").arg(i, 2, 10, QChar(u'0'));
            writeTreeFile(local, page, "new page");
            pages << page;
        }
        MirrorRun run;
        runAgainst(run, c.flavour);
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(count("USER"), 1) << run.allText().toStdString();
        EXPECT_EQ(count("STOR"), c.stores);
        EXPECT_EQ(count("RNFR"), c.renames);
        EXPECT_EQ(count("RNTO"), 0);
        EXPECT_EQ(run.linesStartingWith(QLatin1StringView(c.saidOnce)), 1) << run.allText().toStdString();
        const QMap<QString, QByteArray> tree = serverTree();
        for (const QString& page : pages) EXPECT_EQ(tree.value(page), "new page") << page.toStdString();
        EXPECT_EQ(tree.size(), 51);  // job1 and its pages
    }
}

}  // namespace

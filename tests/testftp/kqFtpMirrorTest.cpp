// The mirror end to end against a local FTP server: emulation, a real run, a second
// run with nothing to do, DOS listings, a skewed server clock, names with spaces and
// '#', refused names, secrets in the trace and in memory, and a server that goes away
// during a run.

#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "mirrorRun.h"
#include "processMemory.h"
#include "kqFtpLocalFilter.h"
#include "kqFileHelpers.h"
#include "kqFtpSync.h"
#include "kqLogLevels.h"
#include "kqStringQt.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FtpMirror : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temporary.isValid());
        local = temporary.filePath(QStringLiteral("jobData"));
        remote = temporary.filePath(QStringLiteral("server"));
        QDir().mkpath(local);
        QDir().mkpath(remote + QStringLiteral("/site"));
    }

    _kqFtpSettings settingsFor(const FtpTestServer& server) const { return mirrorSettings(server, local); }

    // The job data folder with an entry for every rule of the local scan, and a server
    // site with something to keep, to replace and to delete.
    void writeWebsite() {
        writeTreeFile(local, QStringLiteral("index.htm"), "top page");
        writeSparseFile(local, QStringLiteral("exact.bin"), kqFtpMaxFileSize);
        writeSparseFile(local, QStringLiteral("over.bin"), kqFtpMaxFileSize + 1);
        writeTreeFile(local, QStringLiteral("ftptimer"), "not the probe");
        writeTreeFile(local, QStringLiteral("__global/table.htm"), "global table");
        writeTreeFile(local, QStringLiteral("_layout/style.css"), "local style");
        writeTreeFile(local, QStringLiteral("_u_anna/user.htm"), "user table");
        writeTreeFile(local, QStringLiteral("_p_film/project.htm"), "project table");
        writeTreeFile(local, QStringLiteral("job1/stat.png"), "stat");
        writeTreeFile(local, QStringLiteral("job1/Stat.png"), "wrong case");
        writeTreeFile(local, QStringLiteral("job1/framebar.png"), "framebar");
        writeTreeFile(local, QStringLiteral("job1/p0001_t.jpg"), "thumb");
        writeTreeFile(local, QStringLiteral("job1/p0001_a.jpg"), "alpha");
        writeTreeFile(local, QStringLiteral("job1/p0001.jpg"), "full size");
        writeTreeFile(local, QStringLiteral("job1/pinfo.txt"), "p file");
        writeTreeFile(local, QStringLiteral("job1/index.htm"), "job page");
        writeTreeFile(local, QStringLiteral("job1/index.html"), "not a page");
        writeTreeFile(local, QStringLiteral("job1/movie.mov"), "movie");
        writeTreeFile(local, QStringLiteral("job1/notes.txt"), "notes");
        writeTreeFile(local, QStringLiteral("job1/a b#c.htm"), "spaces and hash");
        writeTreeFile(local, QStringLiteral("job1/img/p0002_t.jpg"), "in img");
        writeTreeFile(local, QStringLiteral("job1/log/run.htm"), "in log");
        writeTreeFile(local, QStringLiteral("job1/sub dir/page.htm"), "sub page");
        writeTreeFile(local, QStringLiteral("job1/sub dir/ftptimer"), "not the probe");
        writeTreeFile(local, QStringLiteral("img/index.htm"), "job site named img");

        writeTreeFile(remote, QStringLiteral("site/old.htm"), "to delete");
        // Above the upload limit, the local file is skipped, not gone: this stays.
        writeTreeFile(remote, QStringLiteral("site/over.bin"), "old copy of a large file");
        writeTreeFile(remote, QStringLiteral("site/.htaccess"), "kept");
        writeTreeFile(remote, QStringLiteral("site/job1/index.htm"), "older job page");
        writeTreeFile(remote, QStringLiteral("site/gone/x.htm"), "to delete");
        writeTreeFile(remote, QStringLiteral("site/gone/deeper/y.htm"), "to delete");
        // Same size as the local file and newer: up to date, so it stays as it is.
        writeTreeFile(remote, QStringLiteral("site/_layout/style.css"), "newer style");
        const _kqTime now(true);
        setFileTime(remote + QStringLiteral("/site/_layout/style.css"), &now);
    }

    QMap<QString, QByteArray> expectedAfterRealRun() const {
        QMap<QString, QByteArray> tree = {
            {QStringLiteral("site"), "<dir>"},
            {QStringLiteral("site/ftptimer"), "?"},
            {QStringLiteral("site/.htaccess"), "kept"},
            {QStringLiteral("site/over.bin"), "old copy of a large file"},
            {QStringLiteral("site/index.htm"), "top page"},
            {QStringLiteral("site/__global"), "<dir>"},
            {QStringLiteral("site/__global/table.htm"), "global table"},
            {QStringLiteral("site/_layout"), "<dir>"},
            {QStringLiteral("site/_layout/style.css"), "newer style"},
            {QStringLiteral("site/_u_anna"), "<dir>"},
            {QStringLiteral("site/_u_anna/user.htm"), "user table"},
            {QStringLiteral("site/job1"), "<dir>"},
            {QStringLiteral("site/job1/stat.png"), "stat"},
            {QStringLiteral("site/job1/framebar.png"), "framebar"},
            {QStringLiteral("site/job1/p0001_t.jpg"), "thumb"},
            {QStringLiteral("site/job1/p0001_a.jpg"), "alpha"},
            {QStringLiteral("site/job1/pinfo.txt"), "p file"},
            {QStringLiteral("site/job1/index.htm"), "job page"},
            {QStringLiteral("site/job1/a b#c.htm"), "spaces and hash"},
            {QStringLiteral("site/job1/sub dir"), "<dir>"},
            {QStringLiteral("site/job1/sub dir/page.htm"), "sub page"},
            {QStringLiteral("site/img"), "<dir>"},
            {QStringLiteral("site/img/index.htm"), "job site named img"},
        };
        tree.insert(QStringLiteral("site/exact.bin"), readTree(local).value(QStringLiteral("exact.bin")));
        return tree;
    }

    // Runs again after a run that mirrored: nothing is left to delete or to copy, and
    // nothing fails but what is `failed` each run.
    static void expectNothingLeftToDo(MirrorRun& run, const _kqFtpSettings& settings, int failed = 0) {
        run.run(settings, false);
        EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 0 files to copy (0 kB )")))
            << run.allText().toStdString();
        EXPECT_EQ(run.mirror.failedCount(), failed);
    }

    // The server's tree with the probe's content (a time) replaced by "?".
    QMap<QString, QByteArray> serverTree() const {
        QMap<QString, QByteArray> tree = readTree(remote);
        if (tree.contains(QStringLiteral("site/ftptimer"))) tree[QStringLiteral("site/ftptimer")] = "?";
        return tree;
    }

    QTemporaryDir temporary;
    QString local, remote;
};

TEST_F(FtpMirror, EmulatesThenMirrorsThenFindsNothingToDo) {
    writeWebsite();
    FtpTestServer server(remote);
    ASSERT_TRUE(server.isListening()) << server.errors().toStdString();
    const QMap<QString, QByteArray> before = serverTree();

    MirrorRun run;
    run.run(settingsFor(server), true);
    EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
    EXPECT_TRUE(run.logged(QStringLiteral("Connecting to FTP ftp://127.0.0.1:%1 ...").arg(server.serverPort())));
    EXPECT_EQ(run.doneCount, 1);
    EXPECT_EQ(run.mirror.currentStep(), 8);
    QMap<QString, QByteArray> expected = before;
    expected.insert(QStringLiteral("site/ftptimer"), "?");
    EXPECT_EQ(serverTree(), expected);
    // 20 local entries, 11 remote ones (the server lists its folders with 4 kB; the probe
    // is not listed). Up to date: the folders job1 and _layout and _layout/style.css;
    // kept: .htaccess (fNoHtDelete) and over.bin, whose local file is above the upload
    // limit: said once, and counted, in every run.
    EXPECT_TRUE(run.logged(QStringLiteral("   20 local files found"))) << run.allText().toStdString();
    EXPECT_TRUE(run.logged(QStringLiteral("   11 ftp files found"))) << run.allText().toStdString();
    const QString overLimit = QStringLiteral("Local file not uploaded; %1/over.bin; it holds 10485761 bytes, more than "
                                             "the upload limit of 10485760!")
                                  .arg(local);
    const auto saidOnce = [&] {
        return std::count_if(run.lines.begin(), run.lines.end(), [&](const LogLine& line) {
                   return line.level <= kqLogWarning && line.text.contains(QStringLiteral("over.bin"));
               }) == 1 &&
               std::count_if(run.lines.begin(), run.lines.end(), [&](const LogLine& line) {
                   return line.level == 2 && line.text == overLimit;
               }) == 1;
    };
    EXPECT_TRUE(saidOnce()) << run.allText().toStdString();
    EXPECT_TRUE(run.logged(QStringLiteral("   1 files on FTP kept: the local entries they stand for were refused or "
                                          "could not be read")))
        << run.allText().toStdString();
    EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                            [](const LogLine& line) { return line.text == u"  -- SKIPPED -- SKIPPED -- SKIPPED --"; }),
              2);
    const QString summary = run.lineStarting(QStringLiteral("ftp took"));
    // The changed job page is replaced by its upload, not deleted first.
    EXPECT_TRUE(summary.contains(QStringLiteral("5 files deleted (8 kB ); 17 files copied (10240 kB ); 1 failed")))
        << summary.toStdString();

    run.run(settingsFor(server), false);
    EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(run.mirror.failedCount(), 1) << run.allText().toStdString();
    EXPECT_TRUE(saidOnce()) << run.allText().toStdString();
    EXPECT_EQ(serverTree(), expectedAfterRealRun());
    EXPECT_TRUE(run.logged(QStringLiteral("Deleting file on ftp; RMD /site/gone/deeper!")));
    EXPECT_FALSE(run.logged(QStringLiteral("DELE /site/job1/index.htm")));
    EXPECT_TRUE(run.logged(QStringLiteral("create folder; /site/job1/sub dir!")));

    expectNothingLeftToDo(run, settingsFor(server), 1);
    EXPECT_EQ(serverTree(), expectedAfterRealRun());
}

// As Debian's FTP servers are set up by default (no chroot), the login lands in the
// account's home, not at "/": fPath is a folder below it. Every command of the run, the
// deletions and renames too, addresses that folder; a folder of the same names at the
// absolute path is another one, and stays as it is.
TEST_F(FtpMirror, MirrorsBelowTheLoginFolderOfAServerWithoutChroot) {
    writeTreeFile(local, QStringLiteral("index.htm"), "top page");
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "new job page");
    for (const QString& folder : {QStringLiteral("home/farm/srv/www"), QStringLiteral("srv/www")}) {
        writeTreeFile(remote, folder + QStringLiteral("/old.htm"), "to delete");
        writeTreeFile(remote, folder + QStringLiteral("/oldjob/x.htm"), "to delete");
        writeTreeFile(remote, folder + QStringLiteral("/job1/index.htm"), "old page");
    }
    const QMap<QString, QByteArray> absolute = readTree(remote + QStringLiteral("/srv"));
    // Renames onto an existing page are refused too: the old copy goes aside and comes back by path.
    FtpTestServer server(remote, {QStringLiteral("--login-folder"), QStringLiteral("/home/farm"),
                                  QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing")});
    ASSERT_TRUE(server.isListening());
    _kqFtpSettings settings = settingsFor(server);
    settings.fPath = QStringLiteral("srv/www");

    MirrorRun run;
    run.run(settings, false);
    EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_TRUE(run.logged(QStringLiteral("Deleting file on ftp; DELE /home/farm/srv/www/old.htm!")));
    EXPECT_TRUE(run.logged(QStringLiteral("old copy moved aside; /home/farm/srv/www/job1/kqtestFtp-old.index.htm!")));
    EXPECT_EQ(readTree(remote + QStringLiteral("/srv")), absolute);
    QMap<QString, QByteArray> mirrored = readTree(remote + QStringLiteral("/home/farm/srv/www"));
    mirrored.remove(QStringLiteral("ftptimer"));
    EXPECT_EQ(mirrored, (QMap<QString, QByteArray>{{QStringLiteral("index.htm"), "top page"},
                                                  {QStringLiteral("job1"), "<dir>"},
                                                  {QStringLiteral("job1/index.htm"), "new job page"}}));

    run.run(settings, false);
    EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 0 files to copy (0 kB )"))) << run.allText().toStdString();
}

// A server URL that names a folder would send the transfers there and the commands to
// fPath below the login folder: the folder belongs in fPath, and the run ends at its start.
TEST_F(FtpMirror, RefusesAServerUrlThatNamesAFolder) {
    writeTreeFile(local, QStringLiteral("index.htm"), "top page");
    FtpTestServer server(remote);
    ASSERT_TRUE(server.isListening());
    _kqFtpSettings settings = settingsFor(server);
    settings.fServer = QStringLiteral("ftp://farm:s3cret pass@127.0.0.1:%1/site").arg(server.serverPort());
    MirrorRun run;
    run.run(settings, false);
    EXPECT_EQ(run.steps, (QList<int>{0}));
    EXPECT_TRUE(run.logged(
        QStringLiteral("fServer refused; ftp://farm:********@127.0.0.1:%1/site; it names a folder, which belongs in fPath!")
            .arg(server.serverPort())))
        << run.allText().toStdString();
    EXPECT_EQ(run.mirror.failedCount(), 1);
}

TEST_F(FtpMirror, MirrorsToAServerThatListsInDosForm) {
    writeTreeFile(local, QStringLiteral("index.htm"), "top page");
    writeTreeFile(local, QStringLiteral("job 2/index.htm"), "job page");
    writeTreeFile(local, QStringLiteral("job 2/p0001_t.jpg"), "thumb");
    writeTreeFile(remote, QStringLiteral("site/stale/old.htm"), "to delete");
    FtpTestServer server(remote, {QStringLiteral("--dos")});
    ASSERT_TRUE(server.isListening());

    MirrorRun run;
    _kqFtpSettings settings = settingsFor(server);
    settings.fServer = QStringLiteral("ftp://127.0.0.1:%1/").arg(server.serverPort());  // the port in the URL
    settings.fServerPort = 21;
    run.run(settings, false);
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    // The server once, with the port it names.
    EXPECT_TRUE(run.logged(QStringLiteral("Connecting to FTP ftp://127.0.0.1:%1 ...").arg(server.serverPort())));
    EXPECT_EQ(serverTree(), (QMap<QString, QByteArray>{{QStringLiteral("site"), "<dir>"},
                                                       {QStringLiteral("site/ftptimer"), "?"},
                                                       {QStringLiteral("site/index.htm"), "top page"},
                                                       {QStringLiteral("site/job 2"), "<dir>"},
                                                       {QStringLiteral("site/job 2/index.htm"), "job page"},
                                                       {QStringLiteral("site/job 2/p0001_t.jpg"), "thumb"}}));
    expectNothingLeftToDo(run, settings);
}

// Names that begin with blanks are listed back with them, in the Unix form and the DOS
// one: uploaded once, then up to date, never deleted.
TEST_F(FtpMirror, KeepsTheBlanksANameBeginsWith) {
    for (const QStringList& flavour : {QStringList(), QStringList{QStringLiteral("--dos")}}) {
        SCOPED_TRACE(flavour.join(u' ').toStdString());
        QDir(remote + QStringLiteral("/site")).removeRecursively();
        QDir().mkpath(remote + QStringLiteral("/site"));
        writeTreeFile(local, QStringLiteral("job1/ lead.htm"), "one blank");
        writeTreeFile(local, QStringLiteral("job1/  two.htm"), "two blanks");
        writeTreeFile(local, QStringLiteral("job1/ sub/page.htm"), "in a folder with a blank");
        FtpTestServer server(remote, flavour);
        ASSERT_TRUE(server.isListening());

        MirrorRun run;
        run.run(settingsFor(server), false);
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(readTree(remote + QStringLiteral("/site/job1")),
                  (QMap<QString, QByteArray>{{QStringLiteral(" lead.htm"), "one blank"},
                                             {QStringLiteral("  two.htm"), "two blanks"},
                                             {QStringLiteral(" sub"), "<dir>"},
                                             {QStringLiteral(" sub/page.htm"), "in a folder with a blank"}}));
        expectNothingLeftToDo(run, settingsFor(server));
    }
}

// A server copy older than about six months is listed with its year, not its time
// ("Dec 01  2024"): a local file of the same day is not newer than it, one of a later day
// is.
TEST_F(FtpMirror, ComparesAYearOnlyDateByItsDay) {
    const QDate day = QDate::currentDate().addDays(-400);
    const auto dated = [](const QString& path, const QDate& date, int hour) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(date, QTime(hour, 0)), QFileDevice::FileModificationTime));
    };
    for (const QString& page : {QStringLiteral("sameday.htm"), QStringLiteral("nextday.htm")}) {
        writeTreeFile(local, QStringLiteral("job1/") + page, "local copy");
        writeTreeFile(remote, QStringLiteral("site/job1/") + page, "older copy");
        dated(remote + QStringLiteral("/site/job1/") + page, day, 15);
    }
    dated(local + QStringLiteral("/job1/sameday.htm"), day, 14);
    dated(local + QStringLiteral("/job1/nextday.htm"), day.addDays(1), 10);
    FtpTestServer server(remote);
    ASSERT_TRUE(server.isListening());

    MirrorRun run;
    run.run(settingsFor(server), false);
    EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 1 files to copy (0 kB )"))) << run.allText().toStdString();
    EXPECT_EQ(readTree(remote + QStringLiteral("/site/job1")),
              (QMap<QString, QByteArray>{{QStringLiteral("sameday.htm"), "older copy"},
                                         {QStringLiteral("nextday.htm"), "local copy"}}));
}

// fNoHtDelete: the local ".ht" files are compared with the server's copies, which are
// listed; no ".ht" name is deleted, nor what lies in such a folder. Without it they are
// mirrored like any other file.
TEST_F(FtpMirror, WithFNoHtDeleteHtFilesAreComparedAndNeverDeleted) {
    for (const bool noHtDelete : {true, false}) {
        SCOPED_TRACE(noHtDelete);
        QDir(remote + QStringLiteral("/site")).removeRecursively();
        writeTreeFile(local, QStringLiteral("_layout/.htaccess"), "local rules");
        writeTreeFile(remote, QStringLiteral("site/.htpasswd"), "server only");
        writeTreeFile(remote, QStringLiteral("site/.htdocs/x.htm"), "server only");
        FtpTestServer server(remote);
        ASSERT_TRUE(server.isListening());
        _kqFtpSettings settings = settingsFor(server);
        settings.fNoHtDelete = noHtDelete;

        MirrorRun run;
        run.run(settings, false);
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_EQ(readTree(remote + QStringLiteral("/site/_layout")).value(QStringLiteral(".htaccess")), "local rules");
        EXPECT_EQ(QFile::exists(remote + QStringLiteral("/site/.htpasswd")), noHtDelete);
        EXPECT_EQ(QFile::exists(remote + QStringLiteral("/site/.htdocs/x.htm")), noHtDelete);
        // Nothing to do the second time: the uploaded .htaccess is up to date.
        expectNothingLeftToDo(run, settings);
        EXPECT_EQ(run.logged(QStringLiteral("   3 files on FTP kept: their names start with \".ht\" (fNoHtDelete)")), noHtDelete)
            << run.allText().toStdString();
    }
}

// A server folder outside Latin-1 (globalconfig.ini writes it with "\x" escapes): its
// path goes to the server as UTF-8.
TEST_F(FtpMirror, MirrorsIntoAFolderOutsideLatin1) {
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "job page");
    const QString folder = QStringLiteral("site/\u4e2d\uff0e");
    QDir().mkpath(remote + u'/' + folder);
    FtpTestServer server(remote);
    ASSERT_TRUE(server.isListening());
    _kqFtpSettings settings = settingsFor(server);
    settings.fPath = folder;

    MirrorRun run;
    run.run(settings, false);
    EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
    EXPECT_EQ(readTree(remote + u'/' + folder).value(QStringLiteral("job1/index.htm")), "job page");
    expectNothingLeftToDo(run, settings);
}

// The probe's time is read to the second where the server tells it (MDTM, else MLST) and
// to the minute of its listing otherwise, and the margin fits: 10 seconds, or 90 (the
// difference may be up to a minute low). Where the time is told to the second, a file
// written half a minute before a run is not sent again by the next run, also when its
// listing gives the minute only.
TEST_F(FtpMirror, ReadsTheServerClockAsPreciselyAsTheServerTellsIt) {
    const struct {
        const char* refused;  // the commands the server does not answer
        const char* told;     // what told the probe's time
        int64_t margin;
    } cases[] = {{"", "MDTM", 10}, {"MDTM", "MLST", 10}, {"MDTM,MLST", "LIST", 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        QDir(remote + QStringLiteral("/site")).removeRecursively();
        QDir(local).removeRecursively();
        QDir().mkpath(remote + QStringLiteral("/site"));
        writeTreeFile(local, QStringLiteral("job1/recent.htm"), "written half a minute ago");
        _kqTime written(true);
        written.seconds -= 30;
        ASSERT_TRUE(setFileTime(local + QStringLiteral("/job1/recent.htm"), &written));
        FtpTestServer server(remote, {QStringLiteral("--skew"), QStringLiteral("-185"), QStringLiteral("--refuse-commands"),
                                      QLatin1StringView(c.refused)});
        ASSERT_TRUE(server.isListening());

        MirrorRun run;
        const int64_t started = int64_t(std::time(nullptr));
        run.run(settingsFor(server), false);
        const int64_t took = int64_t(std::time(nullptr)) - started;
        EXPECT_EQ(run.mirror.failedCount(), 0) << run.allText().toStdString();
        EXPECT_TRUE(run.lineStarting(QStringLiteral("FTP server rules; "))
                        .endsWith(QStringLiteral("(%1)").arg(QLatin1StringView(c.told))))
            << run.allText().toStdString();
        // The probe is dated on the server after it was written here: the difference is
        // never below the skew, and above it by the time the run took at most (a listing's
        // minute may take up to 60 seconds off).
        const int64_t offset = run.mirror.clockOffset() - c.margin;
        EXPECT_GE(offset, c.margin == 10 ? -185 : -185 - 60) << run.allText().toStdString();
        EXPECT_LE(offset, -185 + took + 1) << run.allText().toStdString();
        const QString line = run.lineStarting(QStringLiteral("Connected; Time Diff "));
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral(R"(Time Diff 0:0[234],\d\d h:m,s)")))) << line.toStdString();

        if (c.margin == 10) {
            run.run(settingsFor(server), false);
            EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 0 files to copy (0 kB )")))
                << run.allText().toStdString();
        }
    }
}

TEST_F(FtpMirror, RefusesNamesWithControlCharacters) {
    const struct {
        const char* name;
        const char* shown;
    } refused[] = {
        {"evil\rDELE index.htm", "evil\\rDELE index.htm"},
        {"tab\there.htm", "tab\\there.htm"},
        {"bell\x07.htm", "bell\\x07.htm"},
        {"del\x7f.htm", "del\\x7f.htm"},
    };
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "page");
    for (const auto& name : refused) writeTreeFile(local, QStringLiteral("job1/") + QLatin1StringView(name.name), "x");
    FtpTestServer server(remote);
    ASSERT_TRUE(server.isListening());
    MirrorRun run;
    run.run(settingsFor(server), false);
    for (const auto& name : refused) {
        const QString line = QStringLiteral("Local name refused; %1/job1/%2; holds a control character!")
                                 .arg(local, QLatin1StringView(name.shown));
        EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(), [&](const LogLine& l) { return l.text == line; }), 1)
            << line.toStdString() << '\n'
            << run.allText().toStdString();
    }
    EXPECT_TRUE(run.lineStarting(QStringLiteral("ftp took")).endsWith(QStringLiteral("; 4 failed")));
    EXPECT_EQ(readTree(remote + QStringLiteral("/site/job1")), (QMap<QString, QByteArray>{{QStringLiteral("index.htm"), "page"}}));
}

TEST_F(FtpMirror, KeepsSecretsOutOfTheTrace) {
    FtpTestServer server(remote);
    ASSERT_TRUE(server.isListening());
    MirrorRun run;
    run.mirror.verbose = true;
    _kqFtpSettings settings = settingsFor(server);
    settings.fPass = QStringLiteral("wrong secret");
    settings.fServer = QStringLiteral("ftp://farm:url%20secret@127.0.0.1:%1").arg(server.serverPort());
    run.run(settings, true);
    EXPECT_EQ(run.mirror.currentStep(), 1);  // the connection failed
    EXPECT_TRUE(run.logged(QStringLiteral("OUT: PASS ********"))) << run.allText().toStdString();
    EXPECT_TRUE(run.logged(QStringLiteral("Unable to connect to FTP or ftp directory not right ftp://farm:********@127.0.0.1")));
    EXPECT_FALSE(run.logged(QStringLiteral("secret"))) << run.allText().toStdString();
}

// A password in the server URL goes to libcurl in the URL of every operation and in the
// login. This test holds it as UTF-16 only: after the run no 8-bit copy of it is left in
// the process, in libcurl's freed memory neither.
TEST_F(FtpMirror, LeavesNoEightBitCopyOfAUrlPassword) {
    if (memorySearchSkipped) GTEST_SKIP() << memorySearchSkipped;
    FtpTestServer server(remote);
    ASSERT_TRUE(server.isListening());
    const QString password = QString::fromUtf16(u"Utf16-Only-Url-Password-4711");
    {
        MirrorRun run;
        run.mirror.verbose = true;
        _kqFtpSettings settings = settingsFor(server);
        settings.fPass = QString();
        // An account long enough that a freed copy of the URL would still hold the password
        // whole: the allocator reuses the first bytes of a freed block.
        settings.fServer = QStringLiteral("ftp://an-account-of-the-farm:") + password +
                           QStringLiteral("@127.0.0.1:%1").arg(server.serverPort());
        run.run(settings, true);
        EXPECT_TRUE(run.logged(QStringLiteral("Access denied: 530"))) << run.allText().toStdString();
    }
    QByteArray latin1;
    latin1.reserve(password.size());  // made whole at once: a grown array would leave pieces
    for (const QChar c : password) latin1.append(char(c.unicode()));
    bool readable = false;
    const QStringList places = placesHolding(::getpid(), latin1, &readable);
    ASSERT_TRUE(readable);
    EXPECT_TRUE(places.isEmpty()) << places.join(u'\n').toStdString();
}

TEST_F(FtpMirror, RunsStepByStepOnSingleStepRequests) {
    writeTreeFile(local, QStringLiteral("index.htm"), "top page");
    FtpTestServer server(remote);
    ASSERT_TRUE(server.isListening());
    MirrorRun run;
    run.mirror.singleStep = true;
    run.run(settingsFor(server), false);
    EXPECT_EQ(run.steps, (QList<int>{0}));
    EXPECT_EQ(run.doneCount, 1);
    EXPECT_TRUE(run.logged(QStringLiteral("- Single Execution done")));
    EXPECT_EQ(run.mirror.currentStep(), 0);
    run.run(settingsFor(server), false);
    EXPECT_EQ(run.steps, (QList<int>{1}));
    EXPECT_EQ(run.mirror.currentStep(), 1);

    run.mirror.singleStep = false;  // the rest of the run
    run.run(settingsFor(server), false);
    EXPECT_EQ(run.steps, (QList<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(readTree(remote + QStringLiteral("/site")).value(QStringLiteral("index.htm")), QByteArray("top page"));

    run.mirror.step = 0;  // a new run, as the worker asks for one
    run.mirror.singleStep = true;
    run.run(settingsFor(server), false);
    EXPECT_EQ(run.steps, (QList<int>{0}));
}

TEST_F(FtpMirror, TheLocalScanListsFilesAndFoldersOnly) {
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "page");
    writeTreeFile(local, QStringLiteral("outside/other.htm"), "not in the site");
    ASSERT_EQ(symlink("index.htm", QFile::encodeName(local + QStringLiteral("/job1/linked.htm")).constData()), 0);
    ASSERT_EQ(symlink("../outside", QFile::encodeName(local + QStringLiteral("/job1/linkedFolder")).constData()), 0);
    ASSERT_EQ(symlink("nowhere.htm", QFile::encodeName(local + QStringLiteral("/job1/broken.htm")).constData()), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(local + QStringLiteral("/job1/pipe.htm")).constData(), 0600), 0);

    MirrorRun run;
    run.mirror.singleStep = true;
    _kqFtpSettings settings;
    settings.fServer = QStringLiteral("127.0.0.1");  // steps 0 and 1 do not connect
    settings.localFolder = local;
    settings.fUploadJobSites = true;
    run.run(settings, true);
    run.run(settings, true);
    ASSERT_EQ(run.steps, (QList<int>{1}));

    // A link to a file is the file; links to folders or to nothing and pipes are not listed.
    QStringList listed;
    const _kqFtpEntryList& entries = run.mirror.localEntries();
    for (int i = 0; i < entries.count(); ++i)
        listed << entries[i].folder.toQString() + u'|' + entries[i].name.toQString() +
                      (entries[i].isDir ? QStringLiteral("/") : QString());
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("job1|index.htm"), QStringLiteral("job1|linked.htm"),
                                   QStringLiteral("outside|other.htm"), QStringLiteral("|job1/"),
                                   QStringLiteral("|outside/")}));
    const _FtpFileEntry* linked = std::find_if(&entries[0], &entries[0] + entries.count(),
                                               [](const _FtpFileEntry& e) { return e.name.toQString() == u"linked.htm"; });
    EXPECT_EQ(linked->size, 4u);  // the size of the file it leads to
}

TEST_F(FtpMirror, NormalisesServerAndFoldersAtTheStart) {
    const struct {
        const char *server, *path, *local, *runServer, *runPath, *runLocal;
    } cases[] = {
        {"host", "", "C:\\kq\\jobData", "ftp://host", "/", "C:/kq/jobData/"},
        {"ftp://host/", "a/b", "/kq/jobData/", "ftp://host", "/a/b/", "/kq/jobData/"},
        {"FTPS://host/", "//x//", "/kq", "FTPS://host", "/x/", "/kq/"},
        {"ftp://host:2121", "/site/", "/kq", "ftp://host:2121", "/site/", "/kq/"},
    };
    MirrorRun run;
    run.mirror.singleStep = true;  // step 0 only
    for (const auto& c : cases) {
        _kqFtpSettings settings;
        settings.fServer = QString::fromLatin1(c.server);
        settings.fPath = QString::fromLatin1(c.path);
        settings.localFolder = QString::fromLatin1(c.local);
        run.mirror.step = 0;
        run.run(settings, true);
        EXPECT_EQ(run.steps, (QList<int>{0}));
        EXPECT_EQ(run.mirror.runSettings().fServer.text().toStdString(), c.runServer);
        EXPECT_EQ(run.mirror.runSettings().fPath.toStdString(), c.runPath);
        EXPECT_EQ(run.mirror.runSettings().localFolder.toStdString(), c.runLocal);
    }
}

TEST_F(FtpMirror, EndsARunWithoutServer) {
    MirrorRun run;
    _kqFtpSettings settings;
    settings.localFolder = local;
    run.run(settings, true);
    EXPECT_EQ(run.steps, (QList<int>{0}));
    EXPECT_EQ(run.doneCount, 1);
    EXPECT_EQ(run.mirror.currentStep(), -1);
    ASSERT_EQ(run.results.size(), 1);
    EXPECT_EQ(run.results[0].endedAtStep, 0);  // failed at step 0, with nothing planned
    EXPECT_FALSE(run.results[0].aborted);
    EXPECT_EQ(run.results[0].failed, 0);
    EXPECT_TRUE(run.logged(QStringLiteral("No FTP Server set with kqConfig!")));
    EXPECT_TRUE(run.lineStarting(QStringLiteral("ftp took")).startsWith(QStringLiteral("   ftp took 0.01m.s.  0 files deleted")));
}

// A NUL would end the server's or the proxy's name early in libcurl ("localhost"), and no
// host name holds a control character: the run ends at its start and the server sees nobody. The line
// shows each control character as "\\x" and its code, and hides the URL's password.
TEST_F(FtpMirror, EndsARunWhoseServerNameHoldsAControlCharacter) {
    writeTreeFile(local, QStringLiteral("index.htm"), "top page");
    FtpTestServer server(remote);
    ASSERT_TRUE(server.isListening()) << server.errors().toStdString();
    const QMap<QString, QByteArray> before = serverTree();
    const QString nul(QChar(0));
    const struct {
        QString server;
        QString proxy;
        const char* refusal;
    } cases[] = {
        {QStringLiteral("localhost") + nul + QStringLiteral(".farm.example"), {},
         "Unable to resolve FTP server name 'ftp://localhost\\x00.farm.example'!"},
        {QStringLiteral("ftp://farm:s3cret pass@localhost") + nul, {},
         "Unable to resolve FTP server name 'ftp://farm:********@localhost\\x00'!"},
        {QStringLiteral("local\nhost"), {}, "Unable to resolve FTP server name 'ftp://local\\x0ahost'!"},
        {QStringLiteral("127.0.0.1"), QStringLiteral("http://localhost") + nul + QStringLiteral(".proxy:3128"),
         "Unable to resolve FTP proxy name 'http://localhost\\x00.proxy:3128'!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        MirrorRun run;
        _kqFtpSettings settings = settingsFor(server);
        settings.fServer = c.server;
        settings.fProxyServer = c.proxy;
        settings.fProxyType = c.proxy.isEmpty() ? 0 : 1;
        run.run(settings, false);
        EXPECT_EQ(run.steps, (QList<int>{0}));
        EXPECT_TRUE(run.logged(QLatin1String(c.refusal))) << run.allText().toStdString();
        EXPECT_FALSE(run.logged(QStringLiteral("s3cret")));
        EXPECT_EQ(serverTree(), before);
    }
}

// An upload is stored under a copy name of its own and renamed onto the page once whole.
// A server that will not rename onto an existing file gets the old copy moved aside
// first; one that renames nothing keeps the old copy, and the upload is counted as
// failed and removed. One that will not overwrite a file at all still gets the clock
// probe of every run, and the page replaced. What an interrupted run left under a copy
// name is no entry: an emulated run neither deletes nor plans it, a run that deletes
// removes it.
TEST_F(FtpMirror, AFileIsReplacedOnlyByItsWholeUpload) {
    const struct {
        const char* flavour;   // of the server, or null
        const char* how;       // the line that says how pages went in, or null
    } cases[] = {
        {nullptr, nullptr},
        {"--refuse-renames=onto-existing", "old copy moved aside; /site/job1/kqtestFtp-old.index.htm!"},
        {"--refuse-overwrites", "old copy moved aside; /site/job1/kqtestFtp-old.index.htm!"},
        // A 550 could be for the name: the first refused rename of a new copy sends that
        // page alone in by a plain store, the second (of an ordinary name too) the rest.
        {"--refuse-renames=all", "The FTP server refuses renames; RNFR /site/job1/kqtestFtp-new.index.htm; 550 "
                                 "Renaming refused: the pages of this run are stored under their own names"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flavour ? c.flavour : "renames everything");
        ASSERT_TRUE(QDir(local).removeRecursively() && QDir(remote).removeRecursively());
        writeTreeFile(local, QStringLiteral("job1/index.htm"), "new page");
        writeTreeFile(local, QStringLiteral("job1/added.htm"), "added page");
        writeTreeFile(remote, QStringLiteral("site/job1/index.htm"), "old page!");
        writeTreeFile(remote, QStringLiteral("site/job1/kqtestFtp-new.index.htm"), "cut");
        FtpTestServer server(remote, c.flavour ? QString::fromLatin1(c.flavour).split(u'=') : QStringList());
        ASSERT_TRUE(server.isListening()) << server.errors().toStdString();

        MirrorRun run;
        const QMap<QString, QByteArray> before = serverTree();
        run.run(settingsFor(server), true);
        EXPECT_TRUE(run.logged(QStringLiteral("   1 unfinished uploads found on FTP"))) << run.allText().toStdString();
        EXPECT_TRUE(run.logged(QStringLiteral("   0 files to delete (0 kB ); 2 files to copy (0 kB )")));
        QMap<QString, QByteArray> expected = before;
        expected.insert(QStringLiteral("site/ftptimer"), "?");
        EXPECT_EQ(serverTree(), expected);

        // The probe of the emulated run is on the server: it is replaced all the same.
        run.run(settingsFor(server), false);
        EXPECT_EQ(run.steps, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << run.allText().toStdString();
        expected = {{QStringLiteral("site"), "<dir>"},
                    {QStringLiteral("site/ftptimer"), "?"},
                    {QStringLiteral("site/job1"), "<dir>"},
                    {QStringLiteral("site/job1/index.htm"), "new page"},
                    {QStringLiteral("site/job1/added.htm"), "added page"}};
        EXPECT_EQ(serverTree(), expected) << run.allText().toStdString();
        EXPECT_EQ(run.mirror.failedCount(), 0);
        EXPECT_TRUE(run.logged(QStringLiteral("Removing unfinished upload on ftp; DELE /site/job1/kqtestFtp-new.index.htm!")));
        if (c.how) {
            EXPECT_EQ(run.linesStartingWith(QLatin1StringView(c.how)), 1) << run.allText().toStdString();
        }
    }
}

// A server that goes away for good in the middle of a run (it ends after its third store,
// and a front takes each new connection and closes it at once, as one whose server is down
// does): the run tries a new connection 1, 2, 4, 8 and then 15 s after the one before, never
// two within a second, and ends within about a minute, at step 6, in one line that says what
// failed; every page it could not place is counted once, and nothing goes on after it.
TEST_F(FtpMirror, AServerGoneForGoodEndsTheRunWithinAMinute) {
    for (int i = 0; i < 8; ++i) writeTreeFile(local, QStringLiteral("job1/page%1.htm").arg(i), "page");
    // The probe is the first upload; the server ends after the third.
    FtpTestServer server(remote, {QStringLiteral("--stop-after-stores"), QStringLiteral("3")});
    ASSERT_TRUE(server.isListening());
    const QString connections = temporary.filePath(QStringLiteral("connections.log"));
    const FtpTestServer front(temporary.filePath(QStringLiteral("capture")),
                              {QStringLiteral("--to"), QString::number(server.serverPort()), QStringLiteral("--log"),
                               connections},
                              "loopbackCapture.py");
    ASSERT_TRUE(front.isListening());
    MirrorRun run;
    QElapsedTimer clock;
    QList<qint64> tries;  // when the run said each wait for a new connection
    QObject::connect(&run.mirror, &_kqFTPSync::signalLog, [&](int, int, const QString& text) {
        if (text.contains(QStringLiteral("The FTP server took no new connection;"))) tries << clock.elapsed();
    });
    clock.start();
    run.run(settingsFor(front), false);
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(server.waitForExit(5000));
    ASSERT_EQ(run.results.size(), 1);
    EXPECT_EQ(run.results[0].endedAtStep, 6) << run.allText().toStdString();
    EXPECT_EQ(run.doneCount, 1);
    // One line says why the run stops, and no other is an error.
    EXPECT_EQ(run.linesStartingWith(QStringLiteral("The FTP server went away: it took no new connection (8 tries in 60 "
                                                   "s; the last: ")),
              1)
        << run.allText().toStdString();
    EXPECT_EQ(std::count_if(run.lines.cbegin(), run.lines.cend(), [](const LogLine& line) { return line.level <= kqLogError; }),
              1)
        << run.allText().toStdString();
    // Seven waits, each a second at least, and the run's end within about a minute of the first.
    ASSERT_EQ(tries.size(), 7) << run.allText().toStdString();
    for (qsizetype i = 1; i < tries.size(); ++i) EXPECT_GE(tries[i] - tries[i - 1], 900);
    EXPECT_LT(took - tries.first(), 65000);
    // The run's logins (the first without TLS, which the server does not offer), and the eight
    // tries that the front closed.
    QFile log(connections);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("connection"), 2 + 8);
    // Every page that is not whole on the server is counted once.
    int landed = 0;
    for (int i = 0; i < 8; ++i) landed += readTree(remote).value(QStringLiteral("site/job1/page%1.htm").arg(i)) == "page";
    EXPECT_EQ(run.mirror.failedCount(), 8 - landed) << run.allText().toStdString();
    const QString summary = run.lineStarting(QStringLiteral("ftp took"));
    EXPECT_TRUE(summary.contains(QStringLiteral("9 files copied (0 kB ); %1 failed").arg(run.mirror.failedCount())))
        << summary.toStdString();
}

// Each upload a server leaves unanswered costs a time-out of several seconds: the run
// stops its transfers after the third in a row (a server that stopped answering) or the
// tenth in all (one that leaves every second upload unanswered, and never three in a
// row), long before the plan is through.
TEST_F(FtpMirror, StopsTheTransfersAfterTooManyTimeOuts) {
    const auto page = [](int number) { return QStringLiteral("page%1.htm").arg(number, 2, 10, QChar(u'0')); };
    const auto oddPagesBelow = [&](int end) {
        QMap<QString, QByteArray> pages;
        for (int number = 1; number < end; number += 2) pages.insert(page(number), "page");
        return pages;
    };
    const struct {
        const char* what;
        QStringList flavour;  // the probe is the first upload, page00 the second
        int pages;
        int uploadsTimedOut;  // said failed; the other time-outs, if any, were renames (each sent again once), or
                              // uploads that were to go again after the others
        const char* stopped;
        int failed;           // the uploads that timed out or were not renamed, and those not tried
        QMap<QString, QByteArray> tree;  // what the server's job1 holds after the run
        qint64 withinMs;      // from the start of the run, so from its first time-out as well
    } cases[] = {
        // page00 is taken whole under the scratch name, then nothing is answered, not even
        // the rename that would put it in place (sent twice): it stays for the next run to
        // remove.
        {"a server that stops answering after page00", {QStringLiteral("--stall-after-stores"), QStringLiteral("2")}, 30,
         _kqFtpStepContext::maxTimeoutsInARow - 2, "3 time-outs in a row", 1 + 1 + 28,
         {{QStringLiteral("kqtestFtp-new.page00.htm"), "page"}}, 100 * 1000},
        // The first nine pages left unanswered were to go again after the others, which the
        // stop leaves untried; the tenth fails at once.
        {"a server that leaves every second upload unanswered", {QStringLiteral("--leave-every-second-store")}, 40, 1,
         "10 time-outs in all", 10 + 21, oddPagesBelow(19), 120 * 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(local).removeRecursively();
        QDir(remote + QStringLiteral("/site")).removeRecursively();
        QDir().mkpath(remote + QStringLiteral("/site"));
        for (int i = 0; i < c.pages; ++i) writeTreeFile(local, QStringLiteral("job1/") + page(i), "page");
        FtpTestServer server(remote, c.flavour);
        ASSERT_TRUE(server.isListening());
        MirrorRun run;
        QElapsedTimer took;
        took.start();
        run.run(settingsFor(server), false);
        EXPECT_LT(took.elapsed(), c.withinMs);

        EXPECT_EQ(run.doneCount, 1);
        EXPECT_EQ(run.mirror.currentStep(), 5) << run.allText().toStdString();
        EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                                [](const LogLine& line) { return line.text.startsWith(u"Unable to upload file to ftp; "); }),
                  c.uploadsTimedOut)
            << run.allText().toStdString();
        EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                                [](const LogLine& line) { return line.text.startsWith(u"The FTP server stopped answering"); }),
                  1);
        EXPECT_TRUE(run.logged(QStringLiteral("The FTP server stopped answering: %1; the run stops its transfers!")
                                   .arg(QLatin1StringView(c.stopped))));
        EXPECT_FALSE(run.logged(QStringLiteral("- Aborted")));
        const QString summary = run.lineStarting(QStringLiteral("ftp took"));
        EXPECT_TRUE(summary.endsWith(QStringLiteral("%1 files copied (0 kB ); %2 failed").arg(c.pages + 1).arg(c.failed)))
            << summary.toStdString();
        EXPECT_EQ(readTree(remote + QStringLiteral("/site/job1")), c.tree);
    }
}

}  // namespace

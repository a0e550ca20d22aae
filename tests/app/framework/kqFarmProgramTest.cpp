// The start-up of a small farm program in a temporary installation, under the offscreen
// platform: root, folders and rights, log files named after the host, the configuration
// and the command line, a second instance refused, a program outside any installation.
#include "kqHostName.h"
#include "kqLogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Each test copies the built farm program into a fresh temporary installation, farm/, with a
// global configuration and a version file under farm/sub. It then runs the copy as a child process
// under the offscreen platform, so no display is needed.
class FarmProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        // root keeps its trailing '/', and every expected path below is built by appending to it,
        // as in root + "sub/log/".
        root = temp.filePath("farm/");
        write("farm/sub/cfg_global/globalconfig.ini",
              "[Misc]\nUIcolor=2\n\n[NetWork]\nnServerName=fileserver\n\n[Interaction]\nLogLevel10=true\n");
        write("farm/sub/version.info", "8.3.03 build 42\n");
        // A name of its own, so that tests running side by side do not see each other.
        program = temp.filePath("farm/bin/win64/kqFarm_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
        // KQ_FARM_PROGRAM is the path of the built program; the copy lands two folders below root,
        // in bin/win64.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KQ_FARM_PROGRAM), program));
        environment = QProcessEnvironment::systemEnvironment();
        // Any inherited KQ_ROOT or KQ_ROOT_INSTALLER is dropped, so the program must find its root
        // from its own location; the last test sets KQ_ROOT on purpose.
        environment.remove(QStringLiteral("KQ_ROOT"));
        environment.remove(QStringLiteral("KQ_ROOT_INSTALLER"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    void write(const QString& name, const QByteArray& content) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(temp.filePath(name)).path()));
        QFile file(temp.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QString read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    // The environment is applied when the process starts, so changes made to it after SetUp affect
    // only later runs.
    void start(QProcess& process, const QString& path, const QStringList& arguments) {
        process.setProcessEnvironment(environment);
        process.start(path, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Runs the program to its end: its exit code and what it printed.
    std::pair<int, QString> run(const QStringList& arguments, const QString& path = {}) {
        QProcess process;
        start(process, path.isEmpty() ? program : path, arguments);
        // A run that does not finish within 30 seconds fails the test, but its exit code and
        // output are still returned.
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput())};
    }

    QTemporaryDir temp;
    QString root, program;
    QProcessEnvironment environment;
};

TEST_F(FarmProgram, StartsUpAndShutsDownInOrder) {
    // -useLogfile: the first pass over the command line, with its echo, reaches the files.
    const auto [code, printed] = run({"-useLogfile", "-OSN", "override", "-user", "studio/ann/kqRWtKI3dr7wx9BSOQBgVX"});
    ASSERT_EQ(code, 0) << printed.toStdString();

    // Root found two levels above the program; the configuration loaded, the command line winning.
    const QString host = lookupHostName();
    // No -OMN is given here, so the printed host must equal the name lookupHostName computes.
    EXPECT_TRUE(printed.contains("root=" + root + "\n")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("host=" + host + "\n"));
    // nServerName, given as 'override' after -OSN, comes back upper-cased; dark=1 means the
    // lightness of the palette's window colour is below 128.
    EXPECT_TRUE(printed.contains("loaded=1\nUIcolor=1\nnServerName=OVERRIDE\ndark=1\n")) << printed.toStdString();

    // Folders: created, the shared ones open to every account and sticky, so that no
    // account can replace another's files there.
    for (const char* folder : {"sub/cfg_user", "sub/log", "sub/log_user"}) {
        const QFileInfo info(root + folder);
        EXPECT_TRUE(info.isDir()) << folder;
        // permission() with two flags is true only when both are set.
        EXPECT_TRUE(info.permission(QFileDevice::WriteOther | QFileDevice::ReadOther)) << folder;
        struct stat status;
        ASSERT_EQ(::stat(QFile::encodeName(root + folder).constData(), &status), 0);
        // S_ISVTX is the sticky bit, read through stat because QFileInfo permissions do not report
        // it.
        EXPECT_TRUE(status.st_mode & S_ISVTX) << folder;
    }
    EXPECT_TRUE(QFileInfo(root + "sub/cfg_global").isDir());

    // The logs, named after the host.
    const QString log = root + "sub/log/";
    const QString main = read(log + "TEST_" + host + ".txt");
    EXPECT_FALSE(QFile::exists(log + "TEST_" + host + "_details.txt")) << "the details log is never written";
    const QStringList expectedInOrder = {
        "     params: '-user' ",
        "     params: '********' ",
        "----- ----- ----- ----- ----- ----- ----- init cfg",
        "    kqFarmProgram  8.3.03    kqVer8.3.03 build 42        64bit",
        "    shared KQ root is " + root,
        "globalconfig.ini   loaded",
        "Using kqServer OVERRIDE",
        "Time Zone ",
        "----- ----- ----- ----- ----- ----- ----- init done",
        "window shown",
        "Closing KQ",
        "Application Down",
        "##################SHUTDOWN",
    };
    // Each expected line is searched for from where the previous one was found, which enforces the
    // order; a miss leaves the position unchanged, so the remaining lines are still checked.
    qsizetype at = 0;
    for (const QString& expected : expectedInOrder) {
        const qsizetype found = main.indexOf(expected, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << expected.toStdString() << "\n" << main.toStdString();
        if (found >= 0) at = found;
    }
    // Exactly one occurrence, written by the program's explicit shutdown() call.
    EXPECT_EQ(main.count("Closing KQ"), 1) << "the destructor's shutdown writes nothing";

    // No credential anywhere, in the clear or scrambled.
    for (const QString& file : QDir(log).entryList(QDir::Files)) {
        const QString text = read(log + file);
        EXPECT_FALSE(text.contains("kqRWtKI3dr7wx9BSOQBgVX") || text.contains("secret")) << file.toStdString();
    }
}

TEST_F(FarmProgram, NewFoldersGetRightsAndExistingOnesKeepTheirs) {
    // An installation known by its server program alone, without a configuration.
    ASSERT_TRUE(QFile::remove(root + "sub/cfg_global/globalconfig.ini"));
    ASSERT_TRUE(QDir(root + "sub").removeRecursively());
    write("farm/bin/win/kqServerconsole.exe", "");
    ASSERT_TRUE(QDir().mkpath(root + "sub"));
    // version.info becomes a FIFO with no writer; a blocking open would hang the child until the
    // 30-second wait gave up, so a finished run shows it is read without waiting.
    ASSERT_EQ(mkfifo((root + "sub/version.info").toLocal8Bit().constData(), 0644), 0) << "read without waiting";
    ASSERT_TRUE(QDir().mkpath(root + "sub/cfg_user"));
    // cfg_user exists beforehand with owner-only rights, to show that an existing folder keeps
    // them.
    ASSERT_TRUE(QFile::setPermissions(root + "sub/cfg_user",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    const auto [code, printed] = run({"-OMN", "node2"});
    ASSERT_EQ(code, 0) << printed.toStdString();
    EXPECT_TRUE(printed.contains("loaded=0\nUIcolor=0\n")) << "the defaults, without a file";

    const QFileInfo global(root + "sub/cfg_global");
    // cfg_global, created afresh, gets read and enter rights for others but not write.
    EXPECT_TRUE(global.permission(QFileDevice::ReadOther | QFileDevice::ExeOther));
    EXPECT_FALSE(global.permission(QFileDevice::WriteOther)) << "read access for all only";
    EXPECT_EQ(QFileInfo(root + "sub/cfg_user").permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    for (const char* folder : {"sub/log", "sub/log_user"})
        EXPECT_TRUE(QFileInfo(root + folder).permission(QFileDevice::WriteOther | QFileDevice::ExeOther)) << folder;

    // The host given as node2 by -OMN takes the farm form Node2, which names the main log.
    const QString main = read(root + "sub/log/TEST_Node2.txt");
    // The FIFO supplies no version text, so the build field shows --.
    EXPECT_TRUE(main.contains("kqFarmProgram  8.3.03    kqVer--      "));
    EXPECT_TRUE(main.contains("Setting read access all for folder '" + root + "sub/cfg_global/' ..."));
    // No rights message appears for cfg_user, since that folder already existed.
    EXPECT_FALSE(main.contains("for folder '" + root + "sub/cfg_user/'"));
    EXPECT_TRUE(main.contains("Setting read/write all for folder '" + root + "sub/log_user/' ..."));
    EXPECT_TRUE(main.contains("| WRN " + root + "sub/cfg_global/globalconfig.ini not found!"));
    EXPECT_FALSE(QFile::exists(root + "sub/cfg_global/globalconfig.ini")) << "this program type never writes it";
}

// The same program, started with -appType 1, which sets appInfo.appType before SetupCfg runs.
TEST_F(FarmProgram, AProgramOfType1WritesTheConfigurationItCouldNotLoad) {
    const QString file = root + "sub/cfg_global/globalconfig.ini";
    const QString found = read(file);
    const auto [kept, keptPrinted] = run({"-appType", "1"});
    ASSERT_EQ(kept, 0) << keptPrinted.toStdString();
    // The comparison is byte for byte, so even rewriting the same values would fail it.
    EXPECT_EQ(read(file), found) << "a configuration that loads is left as it is";

    ASSERT_TRUE(QFile::remove(file));
    const auto [code, printed] = run({"-appType", "1", "-OMN", "node3"});
    ASSERT_EQ(code, 0) << printed.toStdString();
    const QString written = read(file);
    EXPECT_TRUE(written.contains("[NetWork]")) << written.toStdString();
    EXPECT_TRUE(written.contains("nKQServerPort=7773")) << "the defaults";
    EXPECT_TRUE(QFile::exists(root + "sub/cfg_global/OSConversion.ini"));

    // The save history names the computer, the program and the user.
    const qsizetype userAt = printed.indexOf("user=") + 5;
    const QString user = printed.mid(userAt, printed.indexOf(u'\n', userAt) - userAt);
    ASSERT_FALSE(user.isEmpty());
    // The history must show a blank, the program name, one or more blanks, the user (escaped, so
    // regex characters in it count literally), two blanks, and Node3 ending at a word boundary.
    const QRegularExpression history(QStringLiteral(" kqFarmProgram +") + QRegularExpression::escape(user) +
                                     QStringLiteral("  Node3\\b"));
    EXPECT_TRUE(history.match(written).hasMatch()) << written.toStdString();
}

TEST_F(FarmProgram, AFolderThatCannotBeMadeStopsTheStart) {
    // A plain file where sub/log belongs makes that folder impossible to create.
    write("farm/sub/log", "a file where the log folder belongs");
    const auto [code, printed] = run({});
    // main returns -1 when SetupCfg fails, and the system reports that as exit code 255.
    EXPECT_EQ(code, 255);
    // The system's reason on a continuation line.
    EXPECT_TRUE(printed.contains("CRF (CRITICAL FAILURE) - Unable to create directory  '" + root + "sub/log/'\n" +
                                 QString(22, u' ') + "Error 20: Not a directory."))
        << printed.toStdString();
}

// A configuration file that is a FIFO, or that nests a key path 100,000 groups deep,
// neither stops nor crashes the start: the FIFO is refused at once, the deep line
// skipped with a warning and the rest of the file read.
TEST_F(FarmProgram, AHostileConfigurationIsReadAroundItsDamage) {
    const QString config = root + "sub/cfg_global/globalconfig.ini";
    write("farm/sub/cfg_global/globalconfig.ini", "[Misc]\n" + QByteArray("a\\").repeated(100000) + "=1\nUIcolor=1\n");
    const auto [deepCode, deepPrinted] = run({"-OMN", "deep"});
    ASSERT_EQ(deepCode, 0) << deepPrinted.toStdString();
    EXPECT_TRUE(deepPrinted.contains("loaded=1\nUIcolor=1\n")) << deepPrinted.toStdString();
    EXPECT_TRUE(read(root + "sub/log/TEST_Deep.txt").contains("1 key line(s) of '" + config + "' skipped, the first in line 2"));

    ASSERT_TRUE(QFile::remove(config));
    // The file is replaced by a FIFO that nothing writes to, and the run must still finish with
    // exit code 0.
    ASSERT_EQ(mkfifo(QFile::encodeName(config).constData(), 0666), 0);
    const auto [fifoCode, fifoPrinted] = run({"-OMN", "fifo"});
    ASSERT_EQ(fifoCode, 0) << fifoPrinted.toStdString();
    EXPECT_TRUE(fifoPrinted.contains("loaded=0\n")) << fifoPrinted.toStdString();
    EXPECT_TRUE(read(root + "sub/log/_ERROR.txt").contains("Unable to open file: No such device or address: '" + config))
        << read(root + "sub/log/_ERROR.txt").toStdString();
}

TEST_F(FarmProgram, ASecondInstanceStepsAside) {
    const QString quit = temp.filePath("quit");
    QProcess first;
    // -quitWhen keeps the first instance in its event loop until the quit file exists.
    start(first, program, {"-quitWhen", quit, "-OMN", "node7"});
    QString firstPrinted;
    // Output is gathered until 'dark=' appears, the last field printed after SetupCfg; 30 seconds
    // of silence ends the loop, and the next assertion then fails.
    while (!firstPrinted.contains("dark=") && first.waitForReadyRead(30000))
        firstPrinted += QString::fromLocal8Bit(first.readAllStandardOutput());
    ASSERT_TRUE(firstPrinted.contains("dark=")) << "the first instance has started";
    const QString mainLog = root + "sub/log/TEST_Node7.txt";

    // The log still holding a single 'init cfg' shows that the second instance stopped before
    // SetupCfg.
    const auto [code, printed] = run({"-OMN", "node7"});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(printed, QStringLiteral("already running\n"));
    EXPECT_EQ(read(mainLog).count("init cfg"), 1);

    // Creating the file lets the first instance's 20 ms check close its window and leave the event
    // loop.
    write("quit", "");
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(read(mainLog).contains("##################SHUTDOWN"));
}

TEST_F(FarmProgram, OutsideAnInstallationItReportsWhereItLooked) {
    // mid(7) drops 'kqFarm_' and keeps the unique suffix, so the copy in elsewhere/a/b has a name
    // no other running test shares.
    const QString stray = temp.filePath("elsewhere/a/b/stray_") + QFileInfo(program).fileName().mid(7);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(stray).path()));
    ASSERT_TRUE(QFile::copy(program, stray));

    const auto [code, printed] = run({}, stray);
    // 255 again, because SetupCfg fails without a root.
    EXPECT_EQ(code, 255);
    // The message box was answered by the program's timer, which printed its text after 'box: '.
    EXPECT_TRUE(printed.contains("box: ")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Unable to get KQ Root path")) << printed.toStdString();
    // The folder two levels above the program, elsewhere/, is the one reported as invalid.
    EXPECT_TRUE(printed.contains("[appPath: " + temp.filePath("elsewhere/") + ": invalid]")) << printed.toStdString();
    EXPECT_FALSE(QDir(temp.filePath("elsewhere/sub")).exists()) << "nothing is created without a root";

    // KQ_ROOT names the installation for it.
    environment.insert(QStringLiteral("KQ_ROOT"), root);
    const auto [found, foundPrinted] = run({"-OMN", "stray"}, stray);
    EXPECT_EQ(found, 0) << foundPrinted.toStdString();
    EXPECT_TRUE(foundPrinted.contains("root=" + root + "\n"));
    EXPECT_TRUE(QFile::exists(root + "sub/log/TEST_Stray.txt"));
}

}  // namespace

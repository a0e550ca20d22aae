// The program kqtestFtp as it is started, under the offscreen platform, worked by the
// test driver (kqtestFtpDriver, a Qt input plug-in) in a farm installation: an
// emulation and a real run against the local FTP server, what its memory holds after a
// run, the signals that end it (also during a large upload to a slow server, and while
// a page stands aside), a replacement killed at each of its points, a second instance,
// a start outside any installation and one without a display.
//
// The tests run in a process space of their own (ownProcessSpace.h): the program steps
// aside for any other kqtestFtp it sees, and there it sees only the ones the tests start.

#include "ftpInstallation.h"
#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "kqProcessCheck.h"
#include "ownProcessSpace.h"
#include "processMemory.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

class TestFtpProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temporary.isValid());
        root = temporary.filePath(QStringLiteral("farm"));
        site = temporary.filePath(QStringLiteral("server/site"));
        ASSERT_TRUE(QDir().mkpath(site));
        server = std::make_unique<FtpTestServer>(temporary.filePath(QStringLiteral("server")));
        ASSERT_TRUE(server->isListening());
        ASSERT_TRUE(writeFarmInstallation(root, server->serverPort(), true));

        environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("KQ_ROOT"));
        environment.remove(QStringLiteral("KQ_ROOT_INSTALLER"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(KQ_BINARY_DIR "/tests/testftp/driver"));

        // The program steps aside for any other kqtestFtp it sees: none in the tests' own
        // process space, the others of the machine where there is none.
        const QDeadlineTimer others(60000);
        while (ourProcessAlreadyExists(QStringLiteral("kqtestFtp")) && !others.hasExpired()) QThread::msleep(200);
    }

    // Starts the program; driverMode empty: without the driver.
    void start(QProcess& process, const QString& driverMode, const QStringList& arguments) {
        QProcessEnvironment started = environment;
        if (!driverMode.isEmpty())
            started.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("kqtestftpdriver:") + driverMode);
        process.setProcessEnvironment(started);
        process.start(QStringLiteral(KQ_TESTFTP_PROGRAM), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Starts the program with the driver's mode `driverMode` ("emulate-stay"); true once
    // the run has ended, with what the driver printed.
    bool runAndStay(QProcess& process, const QString& driverMode, QByteArray& printed) {
        start(process, driverMode, inRoot());
        while (!printed.contains("run ended\n") && process.waitForReadyRead(30000)) printed += process.readAllStandardOutput();
        return printed.contains("run ended\n");
    }

    // Runs the program to its end: its exit code and what the driver printed.
    std::pair<int, QString> run(const QString& driverMode, const QStringList& arguments) {
        QProcess process;
        start(process, driverMode, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput())};
    }

    QStringList inRoot() const { return {QStringLiteral("-kqRoot"), root}; }

    // Starts the program in the installation, held open by the driver until the file
    // release exists; true once its window is shown.
    bool startHeld(QProcess& process, const QString& release) {
        start(process, QStringLiteral("hold:") + release, inRoot());
        QByteArray shown;
        while (!shown.contains("window shown\n") && process.waitForReadyRead(30000)) shown += process.readAllStandardOutput();
        EXPECT_TRUE(shown.contains("window shown\n")) << shown.toStdString();
        return shown.contains("window shown\n");
    }

    // Sends the signal: the program ends as Close ends it, with 0, within ten seconds.
    static void expectEndsWithinTenSecondsOf(QProcess& program, int signalNumber) {
        QElapsedTimer ending;
        ending.start();
        ASSERT_EQ(::kill(pid_t(program.processId()), signalNumber), 0);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_LT(ending.elapsed(), 10000);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    // The main log of the installation (TEST_<host>.txt).
    QString mainLog() const {
        const QDir logs(root + QStringLiteral("/sub/log"));
        for (const QString& name : logs.entryList({QStringLiteral("TEST_*.txt")}, QDir::Files))
            if (!name.endsWith(QLatin1String("_details.txt"))) {
                QFile file(logs.filePath(name));
                if (file.open(QIODevice::ReadOnly)) return QString::fromLatin1(file.readAll());
            }
        return {};
    }

    QTemporaryDir temporary;
    QString root;
    QString site;
    std::unique_ptr<FtpTestServer> server;
    QProcessEnvironment environment;
};

TEST_F(TestFtpProgram, EmulatesThenMirrorsTheWebsite) {
    const auto [emulated, emulation] = run(QStringLiteral("emulate"), inRoot());
    ASSERT_EQ(emulated, 0) << emulation.toStdString();
    EXPECT_TRUE(emulation.contains(QStringLiteral("window shown\n")));
    EXPECT_TRUE(emulation.contains(QStringLiteral("  step 0. Loading KQ Config...\n")));
    EXPECT_TRUE(emulation.contains(QStringLiteral("  step 8. Done\n"))) << emulation.toStdString();
    EXPECT_TRUE(emulation.contains(QStringLiteral("files to copy: 26\n")));
    // Each line of the run reaches the pane once, whichever way it is logged.
    EXPECT_EQ(emulation.count(QStringLiteral("summary: ")), 1) << emulation.toStdString();
    EXPECT_TRUE(emulation.contains(QStringLiteral("26 files copied (4 kB ); 0 failed\n")));
    EXPECT_EQ(treePaths(readTree(site)), std::vector<std::string>{"ftptimer"});

    const auto [copied, copy] = run(QStringLiteral("copy"), inRoot());
    ASSERT_EQ(copied, 0) << copy.toStdString();
    EXPECT_TRUE(copy.contains(QStringLiteral("  step 8. Done\n"))) << copy.toStdString();
    const QMap<QString, QByteArray> mirrored = readTree(site);
    const QMap<QString, QByteArray> website = readTree(root + QStringLiteral("/kqJobdata"));
    EXPECT_EQ(treePaths(mirrored), treePaths(website));
    EXPECT_TRUE(mirrored == website);

    // The log files got every line of both runs once, the password never.
    const QString log = mainLog();
    EXPECT_EQ(log.count(QStringLiteral("ftp took")), 2) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("PASS ********")));
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret")));
}

// After a run the program holds the FTP password nowhere, in none of its forms: not in
// the settings' copies, the log lines and their masking, libcurl's freed memory or the
// stack of a thread. The configuration holds it scrambled only.
TEST_F(TestFtpProgram, NoCopyOfThePasswordStaysInMemoryAfterARun) {
    if (memorySearchSkipped) GTEST_SKIP() << memorySearchSkipped;
    const QString password = QStringLiteral("Qz7-Memory-Pw!");
    server = std::make_unique<FtpTestServer>(temporary.filePath(QStringLiteral("server")),
                                             QStringList{QStringLiteral("--password"), password});
    ASSERT_TRUE(server->isListening());
    ASSERT_TRUE(writeFarmInstallation(root, server->serverPort(), true, password));

    QProcess program;
    QByteArray printed;
    ASSERT_TRUE(runAndStay(program, QStringLiteral("emulate-stay"), printed)) << printed.toStdString();
    // Logged in and listed: the password went every way a run takes it.
    ASSERT_TRUE(printed.contains("  step 8. Done\n") && printed.contains("; 0 failed\n")) << printed.toStdString();

    const pid_t pid = pid_t(program.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);  // its memory holds still while it is read
    const QByteArray latin1 = password.toLatin1();  // as UTF-8 too: the password is ASCII
    const QByteArray utf16(reinterpret_cast<const char*>(password.utf16()), password.size() * qsizetype(sizeof(char16_t)));
    bool readable = false;
    const QStringList eightBit = placesHolding(pid, latin1, &readable);
    const QStringList wide = placesHolding(pid, utf16);
    // The search finds what is there: the driver's name in the program's environment.
    const QStringList driverNamed = placesHolding(pid, QByteArray("kqtestftpdriver:emulate-stay"));
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(readable) << "the program's memory could not be read";
    EXPECT_FALSE(driverNamed.isEmpty());
    EXPECT_TRUE(eightBit.isEmpty()) << "in Latin-1 and UTF-8 at\n" << eightBit.join(u'\n').toStdString();
    EXPECT_TRUE(wide.isEmpty()) << "in UTF-16 at\n" << wide.join(u'\n').toStdString();

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
}

// What a logout, a service manager, Ctrl+C or a closed terminal sends ends the program as
// Close does: exit code 0, the run's lines in the log. They are there before the signal
// comes: the logs are written at the end of every step and run.
TEST_F(TestFtpProgram, ASignalEndsItAsCloseDoesAndTheRunIsInTheLog) {
    int runs = 0;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        const QString name = QString::fromLatin1(sigabbrev_np(signalNumber));
        SCOPED_TRACE(name.toStdString());
        QProcess program;
        QByteArray printed;
        ASSERT_TRUE(runAndStay(program, QStringLiteral("emulate-stay"), printed)) << printed.toStdString();
        ++runs;

        const QString whileRunning = mainLog();
        EXPECT_EQ(whileRunning.count(QStringLiteral("ftp took")), runs) << whileRunning.toStdString();
        EXPECT_TRUE(whileRunning.contains(QStringLiteral(":------------- Search local files... -------------")));

        ASSERT_EQ(::kill(pid_t(program.processId()), signalNumber), 0);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const QString log = mainLog();
        EXPECT_EQ(log.count(QStringLiteral("ftp took")), runs);
        EXPECT_TRUE(log.contains(QStringLiteral("SIG") + name + QStringLiteral(" received: closing"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Telling thread FtpThread to end execution.")));
        EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("SHUTDOWN#########################################################")))
            << log.right(500).toStdString();
    }
}

// A signal during a large upload to a server that reads 40 kB a second (the page would
// take four minutes) ends the program within ten seconds, as Close does: the server keeps
// the old copy, the cut upload stands under the scratch name only, and the next run
// removes it and puts the whole page in place.
TEST_F(TestFtpProgram, ASignalDuringALargeUploadEndsItWithinSecondsAndCutsNoPage) {
    const QString serverRoot = temporary.filePath(QStringLiteral("server"));
    server = std::make_unique<FtpTestServer>(serverRoot, QStringList{QStringLiteral("--slow-uploads"), QStringLiteral("40000")});
    ASSERT_TRUE(server->isListening());
    ASSERT_TRUE(writeFarmInstallation(root, server->serverPort(), true));
    const QString page = QStringLiteral("Teaser_shot010_light/big.htm");
    const QString scratch = site + QStringLiteral("/Teaser_shot010_light/kqtestFtp-new.big.htm");
    writeSparseFile(root + QStringLiteral("/kqJobdata"), page, 9 << 20);

    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        const QString name = QString::fromLatin1(sigabbrev_np(signalNumber));
        SCOPED_TRACE(name.toStdString());
        writeTreeFile(site, page, "old page");
        QFile::remove(scratch);  // what the run before left: the upload of this one is awaited
        QProcess program;
        start(program, QStringLiteral("copy"), inRoot());
        const QDeadlineTimer uploading(60000);
        while (QFileInfo(scratch).size() < 65536 && !uploading.hasExpired() && program.state() == QProcess::Running)
            program.waitForReadyRead(50);
        ASSERT_GE(QFileInfo(scratch).size(), 65536) << program.readAllStandardOutput().toStdString();

        expectEndsWithinTenSecondsOf(program, signalNumber);
        EXPECT_EQ(readTree(site).value(page), QByteArray("old page"));
        EXPECT_LT(QFileInfo(scratch).size(), 9 << 20);
        EXPECT_TRUE(mainLog().contains(QStringLiteral("SIG") + name + QStringLiteral(" received: closing")));
    }

    server = std::make_unique<FtpTestServer>(serverRoot);
    ASSERT_TRUE(server->isListening());
    ASSERT_TRUE(writeFarmInstallation(root, server->serverPort(), false));
    const auto [code, printed] = run(QStringLiteral("copy"), inRoot());
    ASSERT_EQ(code, 0) << printed.toStdString();
    EXPECT_EQ(readTree(site).value(page), readTree(root + QStringLiteral("/kqJobdata")).value(page));
    EXPECT_FALSE(QFile::exists(scratch));
}

// A page of the website mirrored to the server, then changed locally: the next run
// replaces it. The fixture's helpers for the runs that interrupt that replacement.
class TestFtpProgramReplacing : public TestFtpProgram {
protected:
    void SetUp() override {
        TestFtpProgram::SetUp();
        // A day old: once mirrored, the website is up to date on the server.
        ASSERT_TRUE(dateTreeBack(root + QStringLiteral("/kqJobdata")));
        const auto [code, printed] = run(QStringLiteral("copy"), inRoot());
        ASSERT_EQ(code, 0) << printed.toStdString();
        oldPage = readTree(job()).value(QStringLiteral("index.htm"));
        ASSERT_FALSE(oldPage.isEmpty());
        writeTreeFile(root + QStringLiteral("/kqJobdata/Teaser_shot010_light"), QStringLiteral("index.htm"), newPage);
    }

    QString job() const { return site + QStringLiteral("/Teaser_shot010_light"); }

    // The server's job site as the mirror left it, and it alone.
    void serve(const QStringList& flavour) {
        server = std::make_unique<FtpTestServer>(temporary.filePath(QStringLiteral("server")), flavour);
        ASSERT_TRUE(server->isListening());
        ASSERT_TRUE(writeFarmInstallation(root, server->serverPort(), false));
    }

    // Puts the old page back on the server, and no copy beside it.
    void restoreOldPage() {
        for (const QString& name : QDir(job()).entryList({QStringLiteral("kqtestFtp-*")}, QDir::Files))
            QFile::remove(job() + u'/' + name);
        writeTreeFile(job(), QStringLiteral("index.htm"), oldPage);
    }

    // Starts a run that copies and deletes, and waits until the server shows `reached`.
    bool startUntil(QProcess& program, const std::function<bool()>& reached) {
        start(program, QStringLiteral("copy"), inRoot());
        const QDeadlineTimer waiting(30000);
        while (!reached() && !waiting.hasExpired() && program.state() == QProcess::Running) program.waitForReadyRead(20);
        return reached();
    }

    // The page's old copy on the server, under the page's name or the old copy's.
    bool oldPageWhole() const {
        const QMap<QString, QByteArray> tree = readTree(job());
        return tree.value(QStringLiteral("index.htm")) == oldPage || tree.value(QStringLiteral("kqtestFtp-old.index.htm")) == oldPage;
    }
    // The page whole under its name, new or old, and no copy beside it.
    void expectPageWholeAlone(const QByteArray& page) const {
        const QMap<QString, QByteArray> tree = readTree(job());
        EXPECT_EQ(tree.value(QStringLiteral("index.htm")), page);
        for (auto entry = tree.begin(); entry != tree.end(); ++entry) EXPECT_FALSE(entry.key().startsWith(u"kqtestFtp-")) << entry.key().toStdString();
    }

    const QByteArray newPage = "<html><body>The changed page, of another size.</body></html>\n";
    QByteArray oldPage;
};

// Whatever point a replacement is killed at (SIGKILL: the program has no word in it),
// the server holds the page's old copy whole, under the page's name or under a name that
// says which page it holds, or the new one whole under the page's name. The next run,
// whose uploads into that folder fail, leaves the page whole under its name; the run
// after that puts the new page in place.
TEST_F(TestFtpProgramReplacing, AReplacementKilledAtAnyPointLosesNoPage) {
    const struct {
        const char* point;
        QStringList flavour;  // a server that stops answering there: the program waits
        std::function<bool()> reached;
        bool newStands;  // the new page under its name once killed
    } points[] = {
        {"after the upload", {QStringLiteral("--stall-after-stores"), QStringLiteral("2")},
         [&] { return readTree(job()).value(QStringLiteral("kqtestFtp-new.index.htm")) == newPage; }, false},
        {"after the old copy went aside",
         {QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing"), QStringLiteral("--stall-after-renames"),
          QStringLiteral("1")},
         [&] { return QFile::exists(job() + QStringLiteral("/kqtestFtp-old.index.htm")); }, false},
        {"after the new copy went in",
         {QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing"), QStringLiteral("--stall-after-renames"),
          QStringLiteral("2")},
         [&] { return readTree(job()).value(QStringLiteral("index.htm")) == newPage; }, true},
    };
    for (const auto& point : points) {
        SCOPED_TRACE(point.point);
        restoreOldPage();
        serve(point.flavour);
        QProcess program;
        ASSERT_TRUE(startUntil(program, point.reached)) << program.readAllStandardOutput().toStdString();
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGKILL), 0);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_TRUE(point.newStands ? readTree(job()).value(QStringLiteral("index.htm")) == newPage : oldPageWhole());

        serve({QStringLiteral("--refuse-stores-in"), QStringLiteral("/site/Teaser_shot010_light")});
        const auto [code, printed] = run(QStringLiteral("copy"), inRoot());
        ASSERT_EQ(code, 0) << printed.toStdString();
        expectPageWholeAlone(point.newStands ? newPage : oldPage);
    }

    serve({});
    const auto [code, printed] = run(QStringLiteral("copy"), inRoot());
    ASSERT_EQ(code, 0) << printed.toStdString();
    expectPageWholeAlone(newPage);
}

// SIGTERM, SIGINT or SIGHUP while the server answers nothing more once the old copy of a
// page went aside: the rename of the new copy waits a few seconds at most (its RNFR got no
// answer: nothing was renamed), the put-back that follows finds the time after the end
// request gone and sends nothing, the connection is dropped without QUIT, and the program
// ends within ten seconds. The next run puts the old copy back, then the new page in
// place.
TEST_F(TestFtpProgramReplacing, ASignalWhileAPageStandsAsideEndsItWithinTenSeconds) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(signalNumber));
        restoreOldPage();
        serve({QStringLiteral("--refuse-renames"), QStringLiteral("onto-existing"), QStringLiteral("--stall-after-renames"),
               QStringLiteral("1")});
        QProcess program;
        ASSERT_TRUE(startUntil(program, [&] { return QFile::exists(job() + QStringLiteral("/kqtestFtp-old.index.htm")); }))
            << program.readAllStandardOutput().toStdString();

        expectEndsWithinTenSecondsOf(program, signalNumber);
        EXPECT_TRUE(oldPageWhole());
        EXPECT_TRUE(mainLog().contains(QStringLiteral("Unable to put the old copy back on ftp; "
                                                      "/site/Teaser_shot010_light/index.htm stays "
                                                      "/site/Teaser_shot010_light/kqtestFtp-old.index.htm; stopped: the "
                                                      "run was told to end; the next run puts it back!")))
            << mainLog().right(3000).toStdString();
    }

    serve({});
    const auto [code, printed] = run(QStringLiteral("copy"), inRoot());
    ASSERT_EQ(code, 0) << printed.toStdString();
    expectPageWholeAlone(newPage);
}

TEST_F(TestFtpProgram, ASecondInstanceExitsAtOnceWithZero) {
    const QString release = temporary.filePath(QStringLiteral("release"));
    QProcess first;
    ASSERT_TRUE(startHeld(first, release));

    const auto [code, printed] = run(QString(), inRoot());
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
}

// A configuration line that nests a key path 100,000 groups deep is skipped with a
// warning; the program starts on the rest of the file and ends as usual.
TEST_F(TestFtpProgram, ADeeplyNestedConfigurationLineIsSkipped) {
    QFile config(root + QStringLiteral("/sub/cfg_global/globalconfig.ini"));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("\r\n[Misc]\r\n" + QByteArray("a\\").repeated(100000) + "=1\r\n");
    config.close();

    const QString release = temporary.filePath(QStringLiteral("release"));
    QProcess program;
    EXPECT_TRUE(startHeld(program, release)) << "started on the rest of the file";
    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(mainLog().contains(QStringLiteral("1 key line(s) of '"))) << mainLog().toStdString();
}

TEST_F(TestFtpProgram, OutsideAnInstallationItSaysSoAndEndsWithMinusOne) {
    // The program's folder is no installation, and nothing names one.
    const auto [code, printed] = run(QStringLiteral("emulate"), {});
    EXPECT_EQ(code, 255);
    EXPECT_TRUE(printed.contains(QStringLiteral("message box answered: ")) &&
                printed.contains(QStringLiteral("Unable to get KQ Root path")))
        << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("window shown")));
}

// Without a display, and without a platform named, Qt cannot make its platform: the
// program says so on standard error (Qt's messages come before the log files are open)
// and ends with a non-zero exit code, not with Qt's abort and a core.
TEST_F(TestFtpProgram, WithoutADisplayItSaysWhyAndEnds) {
    QProcessEnvironment bare = environment;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        bare.remove(QLatin1StringView(name));
    QProcess program;
    program.setProcessEnvironment(bare);
    program.start(QStringLiteral(KQ_TESTFTP_PROGRAM), inRoot());
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(errors.contains(QStringLiteral("could not connect to display"))) << errors.toStdString();
    const QString reason = errors.trimmed().section(u'\n', -1);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("kqtestFtp: fatal: ")) && reason.contains(QStringLiteral("platform plugin")))
        << errors.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::string why = enterOwnProcessSpace(); !why.empty())
        std::fprintf(stderr, "The tests run beside the machine's processes (%s): they wait for every other kqtestFtp.\n",
                     why.c_str());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

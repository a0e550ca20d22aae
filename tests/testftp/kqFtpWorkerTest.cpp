// The worker thread driven as the window drives it: run requests with their settings, the
// signals it passes on with the step of each log line and how each run ended, abort, a
// second request during a run, the configuration switch, stopping during a run, and
// abort and stop during a large upload to a slow server.

#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "kqFtpSync.h"
#include "kqServerFtpThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// The application object's side of the log: a writeLog slot.
class LogReceiver : public QObject {
    Q_OBJECT

public:
    struct Line {
        int level;
        int flags;
        QString text;
    };
    QList<Line> lines;

    int count(const QString& text) const {
        int found = 0;
        for (const Line& line : lines) found += line.text == text;
        return found;
    }
    // Lines that follow a signal may still be on their way.
    bool waitFor(const QString& text) {
        for (int i = 0; i < 100 && count(text) == 0; ++i) QTest::qWait(20);
        return count(text) > 0;
    }
    bool waitForLineStarting(const QString& start) {
        const auto seen = [&] {
            return std::any_of(lines.begin(), lines.end(), [&](const Line& line) { return line.text.startsWith(start); });
        };
        for (int i = 0; i < 100 && !seen(); ++i) QTest::qWait(20);
        return seen();
    }
    const Line* find(const QString& text) const {
        for (const Line& line : lines)
            if (line.text == text) return &line;
        return nullptr;
    }
    QString allText() const {
        QStringList texts;
        for (const Line& line : lines) texts << QString::number(line.level) + u' ' + line.text;
        return texts.join(u'\n');
    }

public slots:
    void writeLog(int level, int flags, QString text) { lines.append({level, flags, text}); }
};

namespace {

// A started worker whose mirror exists, with spies on its run signals.
struct StartedWorker {
    explicit StartedWorker(LogReceiver& receiver)
        : thread(&receiver),
          steps(&thread, &_kqServerFtpThread::executionStepStarting),
          done(&thread, &_kqServerFtpThread::executionDone) {
        thread.start();
        for (int i = 0; i < 100 && !thread.ftpSync(); ++i) QTest::qWait(20);
    }

    bool waitForSteps(int count) {
        while (steps.size() < count)
            if (!steps.wait(5000)) return false;
        return true;
    }

    _kqServerFtpThread thread;
    QSignalSpy steps;
    QSignalSpy done;
};

class FtpWorker : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temporary.isValid());
        settings.fServer = QStringLiteral("127.0.0.1");
        settings.fUser = QString::fromLatin1(FtpTestServer::user);
        settings.fPass = QString::fromLatin1(FtpTestServer::password);
        settings.localFolder = temporary.path();
    }

    // Starts the FTP server (flavour as for FtpTestServer) and a worker that uses it.
    std::unique_ptr<StartedWorker> startWithServer(const QStringList& flavour = {}) {
        server = std::make_unique<FtpTestServer>(temporary.path(), flavour);
        settings.fServerPort = server->serverPort();
        return startWorker();
    }

    std::unique_ptr<StartedWorker> startWorker() {
        return std::make_unique<StartedWorker>(receiver);
    }

    QTemporaryDir temporary;
    _kqFtpSettings settings;
    LogReceiver receiver;
    std::unique_ptr<FtpTestServer> server;
};

TEST_F(FtpWorker, RunsARequestAndPassesTheStepsOn) {
    auto worker = startWithServer();
    ASSERT_TRUE(server->isListening() && worker->thread.ftpSync());

    worker->thread.executeFtp(settings, true, false, true, true, true);
    ASSERT_TRUE(worker->done.wait(10000)) << receiver.allText().toStdString();
    QList<int> started;
    for (const QList<QVariant>& arguments : worker->steps) started << arguments.at(0).toInt();
    EXPECT_EQ(started, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(worker->thread.ftpSync()->currentStep(), 8);

    const LogReceiver::Line* execute = receiver.find(QStringLiteral("FTP -1.:-------------  - execute FTP - -------------"));
    ASSERT_TRUE(execute) << receiver.allText().toStdString();
    EXPECT_EQ(execute->level, 24);
    const LogReceiver::Line* running = nullptr;
    for (const auto& line : receiver.lines)
        if (line.text.startsWith(u"FTP -1.: _kqFTPSync running in thread ")) running = &line;
    ASSERT_TRUE(running);
    EXPECT_EQ(running->level, 15);
    // Lines arrive queued: each carries the step it was written in.
    const QRegularExpression summaryLine(QStringLiteral(R"(^FTP 7\.:    ftp took 0\.0\dm\.s\.  0 files deleted)"));
    const LogReceiver::Line* summary = nullptr;
    for (const auto& line : receiver.lines)
        if (line.text.contains(summaryLine)) summary = &line;
    ASSERT_TRUE(summary) << receiver.allText().toStdString();
    EXPECT_EQ(summary->level, 3);

    // Step lines become details framed by dashes; other lines keep their level.
    receiver.lines.clear();
    worker->thread.writeLog(23, 0, QStringLiteral("Search local files..."));
    worker->thread.writeLog(2, 0, QStringLiteral("No FTP Server set with kqConfig!"));
    ASSERT_EQ(receiver.lines.size(), 2);
    EXPECT_EQ(receiver.lines[0].text, QStringLiteral("FTP 8.:------------- Search local files... -------------"));
    EXPECT_EQ(receiver.lines[0].level, 24);
    EXPECT_EQ(receiver.lines[1].text, QStringLiteral("FTP 8.: No FTP Server set with kqConfig!"));
    EXPECT_EQ(receiver.lines[1].level, 2);
}

TEST_F(FtpWorker, RefusesASecondRequestAndAbortsDuringARun) {
    auto worker = startWithServer({QStringLiteral("--login-delay"), QStringLiteral("1.5")});
    ASSERT_TRUE(server->isListening() && worker->thread.ftpSync());
    _kqFTPSync& mirror = *worker->thread.ftpSync();

    // An abort before the run begins has no effect on it.
    mirror.requestAbort();
    worker->thread.executeFtp(settings, true, false, true, true, true);
    ASSERT_TRUE(worker->waitForSteps(3));
    ASSERT_EQ(worker->steps.at(2).at(0).toInt(), 2);  // connecting: the server holds the login back
    // The abort must land while the connect waits for the login: one requested before the
    // step begins ends the run inside the step instead.
    ASSERT_TRUE(receiver.waitForLineStarting(QStringLiteral("FTP 2.:------------- Connecting to FTP")));

    worker->thread.executeFtp(settings, true, false, true, true, true);
    EXPECT_EQ(receiver.count(QStringLiteral("FTP 2.: FTP is already executing!")), 1) << receiver.allText().toStdString();
    mirror.requestAbort();
    ASSERT_TRUE(worker->done.wait(10000));
    EXPECT_EQ(worker->steps.size(), 3);
    EXPECT_EQ(worker->done.size(), 1);
    // The abort stops the login in progress: the run ends at the step it was in.
    EXPECT_EQ(mirror.currentStep(), 2);
    EXPECT_TRUE(receiver.waitForLineStarting(QStringLiteral("FTP 2.: Unable to connect to FTP or ftp directory not right ")));
    EXPECT_TRUE(std::any_of(receiver.lines.begin(), receiver.lines.end(), [](const LogReceiver::Line& line) {
        return line.text.endsWith(u";   stopped: the run was told to end!");
    })) << receiver.allText().toStdString();
    EXPECT_TRUE(receiver.waitFor(QStringLiteral("FTP 2.:------------- - Aborted -------------")))
        << receiver.allText().toStdString();

    // The next run starts without the old abort request.
    worker->thread.executeFtp(settings, true, false, true, true, true);
    ASSERT_TRUE(worker->done.wait(10000));
    EXPECT_EQ(mirror.currentStep(), 8) << receiver.allText().toStdString();
}

// Each line carries the step it was written in, however late it is passed on: the local
// scan's lines step 1, a refused login's and the summary of its run step 2. Close after
// a finished run asks the mirror to end several times and says so once.
TEST_F(FtpWorker, EachLineCarriesTheStepItWasWrittenIn) {
    auto worker = startWithServer();
    ASSERT_TRUE(server->isListening() && worker->thread.ftpSync());
    const _kqFtpSettings rightPassword = settings;
    settings.fPass = QStringLiteral("wrong");
    worker->thread.executeFtp(settings, true, false, true, true, true);
    ASSERT_TRUE(worker->done.wait(10000)) << receiver.allText().toStdString();
    ASSERT_TRUE(receiver.waitForLineStarting(QStringLiteral("FTP 2.:    ftp took "))) << receiver.allText().toStdString();

    QStringList scanLines, loginLines;
    bool scanning = false;
    for (const LogReceiver::Line& line : receiver.lines) {
        scanning = scanning || line.text.contains(u"Search local files...");
        if (scanning) scanLines << line.text;
        scanning = scanning && !line.text.contains(u" local files found");
        if (line.text.contains(u"Unable to connect to FTP") || line.text.contains(u"ftp took")) loginLines << line.text;
    }
    ASSERT_GE(scanLines.size(), 4) << receiver.allText().toStdString();
    for (const QString& line : scanLines) EXPECT_TRUE(line.startsWith(u"FTP 1.:")) << line.toStdString();
    ASSERT_EQ(loginLines.size(), 2) << receiver.allText().toStdString();
    for (const QString& line : loginLines) EXPECT_TRUE(line.startsWith(u"FTP 2.:")) << line.toStdString();

    worker->thread.executeFtp(rightPassword, true, false, true, true, true);
    ASSERT_TRUE(worker->done.wait(10000));
    receiver.lines.clear();
    worker->thread.requestStop();
    worker->thread.stopAndWait();
    worker.reset();
    EXPECT_EQ(receiver.count(QStringLiteral("FTP 8.:------------- - Received abort command -------------")), 1)
        << receiver.allText().toStdString();
}

TEST_F(FtpWorker, FollowsTheUploadSwitchUnlessOverridden) {
    auto worker = startWorker();
    ASSERT_TRUE(worker->thread.ftpSync());
    settings.fFtpUpload = false;
    worker->thread.executeFtp(settings, true, false, true, true, false);
    EXPECT_FALSE(worker->steps.wait(1500));
    EXPECT_EQ(receiver.count(QStringLiteral("FTP -1.:-------------  - execute FTP - -------------")), 1);

    settings.fFtpUpload = true;  // with no server the run ends at step 0
    settings.fServer = QString();
    worker->thread.executeFtp(settings, true, false, true, true, false);
    ASSERT_TRUE(worker->done.wait(5000));
    EXPECT_EQ(worker->thread.ftpSync()->currentStep(), -1);
    // Passed on queued, with the step it was written in.
    const QRegularExpression noServer(QStringLiteral(R"(^FTP 0\.: No FTP Server set with kqConfig!$)"));
    EXPECT_EQ(std::count_if(receiver.lines.begin(), receiver.lines.end(),
                            [&](const LogReceiver::Line& line) { return line.text.contains(noServer); }),
              1)
        << receiver.allText().toStdString();
}

TEST_F(FtpWorker, RunsWithTheSettingsOfItsRequestAndSaysHowTheRunEnded) {
    auto worker = startWithServer();
    ASSERT_TRUE(server->isListening() && worker->thread.ftpSync());
    QSignalSpy results(&worker->thread, &_kqServerFtpThread::executionResult);

    // The request carries the settings: what the caller changes afterwards is not the run's.
    worker->thread.executeFtp(settings, true, false, true, true, true);
    settings.fServer = QString();
    ASSERT_TRUE(worker->done.wait(10000)) << receiver.allText().toStdString();
    EXPECT_EQ(worker->thread.ftpSync()->currentStep(), 8) << receiver.allText().toStdString();
    ASSERT_EQ(results.size(), 1);
    const auto completed = results.at(0).at(0).value<_kqFtpRunResult>();
    EXPECT_EQ(completed.endedAtStep, -1);
    EXPECT_FALSE(completed.aborted);
    EXPECT_EQ(completed.failed, 0);

    // Now without a server: the run fails at step 0.
    worker->thread.executeFtp(settings, true, false, true, true, true);
    ASSERT_TRUE(worker->done.wait(10000));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results.at(1).at(0).value<_kqFtpRunResult>().endedAtStep, 0);
}

TEST_F(FtpWorker, StopsDuringARunAndSaysSoOnce) {
    auto worker = startWithServer({QStringLiteral("--login-delay"), QStringLiteral("1")});
    ASSERT_TRUE(server->isListening() && worker->thread.ftpSync());
    worker->thread.executeFtp(settings, true, false, true, true, true);
    ASSERT_TRUE(worker->waitForSteps(3));

    // As the window closes: stop, wait, then the destructor (which asks again).
    worker->thread.requestStop();
    worker->thread.stopAndWait();
    EXPECT_TRUE(worker->thread.isFinished());
    EXPECT_FALSE(worker->thread.ftpSync()->isRunning());
    worker.reset();
    const LogReceiver::Line* stop = receiver.find(QStringLiteral("Telling thread FtpThread to end execution. "));
    ASSERT_TRUE(stop) << receiver.allText().toStdString();
    EXPECT_EQ(stop->level, 4);
    EXPECT_EQ(stop->flags, 0x28);
    EXPECT_EQ(receiver.count(stop->text), 1);
}

// Abort, and Close as the window does it (stop, then wait for the run and the thread),
// during a large upload to a server that reads 40 kB a second (the page would take four
// minutes): the run ends within seconds, the server keeps the old copy (the cut upload
// stands under the scratch name only), and the next run removes that and puts the whole
// page in place.
TEST_F(FtpWorker, AnEndRequestStopsALargeUploadAndTheNextRunClearsUp) {
    const QString local = temporary.filePath(QStringLiteral("jobData"));
    const QString root = temporary.filePath(QStringLiteral("server"));
    const QString scratch = root + QStringLiteral("/site/job1/kqtestFtp-new.index.htm");
    settings.localFolder = local;
    settings.fPath = QStringLiteral("site");
    settings.fUploadJobSites = true;
    writeSparseFile(local, QStringLiteral("job1/index.htm"), 9 << 20);
    const QByteArray wholePage = readTree(local).value(QStringLiteral("job1/index.htm"));

    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "Close" : "Abort");
        receiver.lines.clear();
        QFile::remove(scratch);  // what the run before left: the upload of this one is awaited
        writeTreeFile(root, QStringLiteral("site/job1/index.htm"), "old page");
        server = std::make_unique<FtpTestServer>(root, QStringList{QStringLiteral("--slow-uploads"), QStringLiteral("40000")});
        settings.fServerPort = server->serverPort();
        auto worker = startWorker();
        ASSERT_TRUE(server->isListening() && worker->thread.ftpSync());
        worker->thread.executeFtp(settings, true, false, false, false, true);
        const QDeadlineTimer uploading(60000);
        while (QFileInfo(scratch).size() < 65536 && !uploading.hasExpired()) QTest::qWait(50);
        ASSERT_GE(QFileInfo(scratch).size(), 65536) << receiver.allText().toStdString();

        QElapsedTimer ending;
        ending.start();
        if (close) {
            worker->thread.requestStop();
            worker->thread.stopAndWait();
        } else {
            worker->thread.ftpSync()->requestAbort();
            ASSERT_TRUE(worker->done.wait(10000));
        }
        EXPECT_LT(ending.elapsed(), 10000);
        EXPECT_FALSE(worker->thread.ftpSync()->isRunning());
        EXPECT_TRUE(receiver.waitForLineStarting(QStringLiteral("FTP 6.: Unable to upload file to ftp; /site/job1/index.htm; "
                                                                "stopped: the run was told to end!")))
            << receiver.allText().toStdString();
        worker.reset();
        const QMap<QString, QByteArray> stopped = readTree(root + QStringLiteral("/site/job1"));
        EXPECT_EQ(stopped.value(QStringLiteral("index.htm")), QByteArray("old page"));
        EXPECT_LT(QFileInfo(scratch).size(), 9 << 20);
    }

    server = std::make_unique<FtpTestServer>(root);
    settings.fServerPort = server->serverPort();
    auto worker = startWorker();
    worker->thread.executeFtp(settings, true, false, false, false, true);
    ASSERT_TRUE(worker->done.wait(60000));
    EXPECT_EQ(readTree(root + QStringLiteral("/site/job1")), (QMap<QString, QByteArray>{{QStringLiteral("index.htm"), wholePage}}));
}

}  // namespace

#include "kqFtpWorkerTest.moc"

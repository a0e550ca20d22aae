// The worker thread driven as the window drives it: run requests, the signals it
// passes on with the step of each log line, abort, a second request during a run,
// the configuration switch and stopping during a run.

#include "ftpTestServer.h"
#include "kqFtpSync.h"
#include "kqServerFtpThread.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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

class FtpWorker : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temporary.isValid());
        settings.fServer = QStringLiteral("127.0.0.1");
        settings.fUser = QString::fromLatin1(FtpTestServer::user);
        settings.fPass = QString::fromLatin1(FtpTestServer::password);
        settings.localFolder = temporary.path();
    }

    // A started worker whose mirror exists.
    std::unique_ptr<_kqServerFtpThread> startWorker() {
        auto worker = std::make_unique<_kqServerFtpThread>(&receiver, [this] { return settings; });
        worker->start();
        for (int i = 0; i < 100 && !worker->ftpSync(); ++i) QTest::qWait(20);
        return worker;
    }

    QTemporaryDir temporary;
    _kqFtpSettings settings;
    LogReceiver receiver;
};

TEST_F(FtpWorker, RunsARequestAndPassesTheStepsOn) {
    FtpTestServer server(temporary.path());
    ASSERT_TRUE(server.isListening());
    settings.fServerPort = server.serverPort();
    auto worker = startWorker();
    ASSERT_TRUE(worker->ftpSync());
    QSignalSpy steps(worker.get(), &_kqServerFtpThread::executionStepStarting);
    QSignalSpy done(worker.get(), &_kqServerFtpThread::executionDone);

    worker->executeFtp(true, false, true, true, true);
    ASSERT_TRUE(done.wait(10000)) << receiver.allText().toStdString();
    QList<int> started;
    for (const QList<QVariant>& arguments : steps) started << arguments.at(0).toInt();
    EXPECT_EQ(started, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(worker->ftpSync()->currentStep(), 8);

    const LogReceiver::Line* execute = receiver.find(QStringLiteral("FTP -1.:-------------  - execute FTP - -------------"));
    ASSERT_TRUE(execute) << receiver.allText().toStdString();
    EXPECT_EQ(execute->level, 24);
    const LogReceiver::Line* running = nullptr;
    for (const auto& line : receiver.lines)
        if (line.text.startsWith(u"FTP -1.: _kqFTPSync running in thread ")) running = &line;
    ASSERT_TRUE(running);
    EXPECT_EQ(running->level, 15);
    // Lines arrive queued: each carries the step of the moment it is passed on.
    const QRegularExpression summaryLine(QStringLiteral(R"(^FTP [78]\.:    ftp took 0\.0\dm\.s\.  0 files deleted)"));
    const LogReceiver::Line* summary = nullptr;
    for (const auto& line : receiver.lines)
        if (line.text.contains(summaryLine)) summary = &line;
    ASSERT_TRUE(summary) << receiver.allText().toStdString();
    EXPECT_EQ(summary->level, 3);

    // Step lines become details framed by dashes; other lines keep their level.
    receiver.lines.clear();
    worker->writeLog(23, 0, QStringLiteral("Search local files..."));
    worker->writeLog(2, 0, QStringLiteral("No FTP Server set with kqConfig!"));
    ASSERT_EQ(receiver.lines.size(), 2);
    EXPECT_EQ(receiver.lines[0].text, QStringLiteral("FTP 8.:------------- Search local files... -------------"));
    EXPECT_EQ(receiver.lines[0].level, 24);
    EXPECT_EQ(receiver.lines[1].text, QStringLiteral("FTP 8.: No FTP Server set with kqConfig!"));
    EXPECT_EQ(receiver.lines[1].level, 2);
}

TEST_F(FtpWorker, RefusesASecondRequestAndAbortsDuringARun) {
    FtpTestServer server(temporary.path(), {QStringLiteral("--login-delay"), QStringLiteral("1.5")});
    ASSERT_TRUE(server.isListening());
    settings.fServerPort = server.serverPort();
    auto worker = startWorker();
    ASSERT_TRUE(worker->ftpSync());
    QSignalSpy steps(worker.get(), &_kqServerFtpThread::executionStepStarting);
    QSignalSpy done(worker.get(), &_kqServerFtpThread::executionDone);

    // An abort before the run begins has no effect on it.
    worker->ftpSync()->requestAbort();
    worker->executeFtp(true, false, true, true, true);
    while (steps.size() < 3) ASSERT_TRUE(steps.wait(5000));
    ASSERT_EQ(steps.at(2).at(0).toInt(), 2);  // connecting: the server holds the login back

    worker->executeFtp(true, false, true, true, true);
    EXPECT_EQ(receiver.count(QStringLiteral("FTP 2.: FTP is already executing!")), 1) << receiver.allText().toStdString();
    worker->ftpSync()->requestAbort();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(steps.size(), 3);
    EXPECT_EQ(done.size(), 1);
    EXPECT_EQ(worker->ftpSync()->currentStep(), 3);
    EXPECT_EQ(receiver.count(QStringLiteral("FTP 3.:------------- - Aborted -------------")), 1)
        << receiver.allText().toStdString();

    // The next run starts without the old abort request.
    worker->executeFtp(true, false, true, true, true);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(worker->ftpSync()->currentStep(), 8) << receiver.allText().toStdString();
}

TEST_F(FtpWorker, FollowsTheUploadSwitchUnlessOverridden) {
    auto worker = startWorker();
    ASSERT_TRUE(worker->ftpSync());
    QSignalSpy steps(worker.get(), &_kqServerFtpThread::executionStepStarting);
    settings.fFtpUpload = false;
    worker->executeFtp(true, false, true, true, false);
    EXPECT_FALSE(steps.wait(1500));
    EXPECT_EQ(receiver.count(QStringLiteral("FTP -1.:-------------  - execute FTP - -------------")), 1);

    settings.fFtpUpload = true;  // with no server the run ends at step 0
    settings.fServer.clear();
    QSignalSpy done(worker.get(), &_kqServerFtpThread::executionDone);
    worker->executeFtp(true, false, true, true, false);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(worker->ftpSync()->currentStep(), -1);
    EXPECT_EQ(receiver.count(QStringLiteral("FTP -1.: No FTP Server set with kqConfig!")), 1) << receiver.allText().toStdString();
}

TEST_F(FtpWorker, StopsDuringARunAndSaysSoOnce) {
    FtpTestServer server(temporary.path(), {QStringLiteral("--login-delay"), QStringLiteral("1")});
    ASSERT_TRUE(server.isListening());
    settings.fServerPort = server.serverPort();
    auto worker = startWorker();
    ASSERT_TRUE(worker->ftpSync());
    QSignalSpy steps(worker.get(), &_kqServerFtpThread::executionStepStarting);
    worker->executeFtp(true, false, true, true, true);
    while (steps.size() < 3) ASSERT_TRUE(steps.wait(5000));

    // As the window closes: stop, wait, then the destructor (which asks again).
    worker->requestStop();
    worker->stopAndWait();
    EXPECT_TRUE(worker->isFinished());
    EXPECT_FALSE(worker->ftpSync()->isRunning());
    worker.reset();
    const LogReceiver::Line* stop = receiver.find(QStringLiteral("Telling thread FtpThread to end execution. "));
    ASSERT_TRUE(stop) << receiver.allText().toStdString();
    EXPECT_EQ(stop->level, 4);
    EXPECT_EQ(stop->flags, 0x28);
    EXPECT_EQ(receiver.count(stop->text), 1);
}

}  // namespace

#include "kqFtpWorkerTest.moc"

// The log call of the application object: levels, the file hold, the three log files,
// the UI signal and its message boxes, the Qt message handler (before the log files are
// named too), the shutdown.
#include "kqAppTesting.h"
#include "kqLogLine.h"
#include "kqMessageBox.h"
#include "kqPlatformEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Error and critical lines end in '\n', then this 22-space continuation, then CRLF.
const QString indent = QString(22, u' ');
// Pattern for the time prefix of every formatted line.
const QString time = QStringLiteral("\\d\\d:\\d\\d\\.\\d\\d");

bool matches(const QString& text, const QString& pattern) {
    // The pattern must match the whole text, not just a part of it.
    return QRegularExpression(QStringLiteral("^") + pattern + u'$').match(text).hasMatch();
}

// The text and font of the modal box that the call under test opens; answered with
// its first button.
struct SeenBox {
    QString message;
    QString button;
    QString fontFamily;
};

// Call this before the call that opens the box. The zero-delay timer fires inside the box's own
// modal event loop, reads the second label (the first holds the icon) and clicks the first button,
// which lets the call return. seen must outlive that call.
void answerNextBox(SeenBox& seen) {
    QTimer::singleShot(0, [&seen] {
        QWidget* box = QApplication::activeModalWidget();
        // A failed ASSERT here returns only from the lambda. The box is then left open.
        ASSERT_NE(box, nullptr);
        const QList<QLabel*> labels = box->findChildren<QLabel*>();
        seen.message = labels.value(1)->text();  // after the icon
        seen.fontFamily = labels.value(1)->font().family();
        QPushButton* first = box->findChild<QPushButton*>();
        seen.button = first->text();
        first->click();
    });
}

class AppLog : public AppObjectTest {
protected:
    // Without this connection signalLogUI reaches nothing, so no message box ever opens.
    void connectUI() { QObject::connect(app.get(), &__KQlog::signalLogUI, app.get(), &__KQlog::slotLogUI); }
};

TEST_F(AppLog, ALevelThatIsOffProducesNothing) {
    make();
    nameLogs();
    QSignalSpy signal(app.get(), &__KQlog::signalLogUI);
    app->log(5, 0, QStringLiteral("off"));
    // Levels outside the table are ignored, just like levels that are switched off.
    app->log(26, 0, QStringLiteral("no such level"));
    app->log(-1, 0, QStringLiteral("no such level"));
    app->logToFiles(7, 0, QStringLiteral("off"));
    EXPECT_EQ(signal.count(), 0);
    EXPECT_TRUE(mainLog().isEmpty());

    app->log(4, 0, QStringLiteral("on"));
    ASSERT_EQ(signal.count(), 1);
    // The signal carries level, flags and text.
    EXPECT_EQ(signal.at(0), QVariantList({4, 0, QStringLiteral("on")}));
    EXPECT_TRUE(matches(mainLog(), time + "\\|     on\r\n"));
    // kqlfFilesOnly writes to the files but emits no UI signal.
    app->log(4, kqlfFilesOnly, QStringLiteral("files only"));
    EXPECT_EQ(signal.count(), 1);
    EXPECT_TRUE(mainLog().endsWith("|     files only\r\n"));
}

TEST_F(AppLog, TheFileHoldUntilTheLogsAreNamedOrACrash) {
    make();
    QSignalSpy signal(app.get(), &__KQlog::signalLogUI);
    // Until the logs are named, lines are dropped from the file buffer, but the UI signal is still
    // sent.
    app->log(3, kqlfNoMessageBox, QStringLiteral("dropped"));
    EXPECT_EQ(signal.count(), 1) << "the UI still hears of it";
    EXPECT_TRUE(app->logMain->bufferedText().isEmpty());

    // A level-0 line sets criticalSeen and lifts the hold. From then on every line is written at
    // once and also kept in the buffer.
    app->log(0, kqlfNoMessageBox, QStringLiteral("fatal"));
    EXPECT_EQ(app->criticalSeen, 1);
    EXPECT_TRUE(app->logMain->writesEveryLine());
    app->log(3, kqlfNoMessageBox, QStringLiteral("kept from now on"));
    EXPECT_TRUE(matches(app->logMain->bufferedText(), time + "\\| CRF \\(CRITICAL FAILURE\\) - fatal\n" + indent +
                                                          "\r\n" + time + "\\|     kept from now on\r\n"));

    nameLogs();
    EXPECT_TRUE(mainLog().endsWith("|     kept from now on\r\n"));
    EXPECT_FALSE(mainLog().contains("dropped"));
    // The entry was made before the host was known.
    EXPECT_TRUE(matches(errorLog(), "\\[NoHostNameSet\\]   8\\.3\\.03\r\n" + time +
                                        "\\| CRF \\(CRITICAL FAILURE\\) - fatal\n" + indent + "\r\n"));

    // The same for a crash text at any level.
    make();
    // A crash text lifts the hold even at warning level.
    app->log(2, kqlfNoMessageBox, QStringLiteral("Access violation at 0x0"));
    EXPECT_TRUE(app->logMain->bufferedText().contains("WRN Access violation at 0x0"));
}

TEST_F(AppLog, ErrorsGetALineBreakAndGoToTheSharedErrorLog) {
    make();
    nameLogs();
    QSignalSpy signal(app.get(), &__KQlog::signalLogUI);
    app->log(1, 0, QStringLiteral("disk full"));
    app->log(1, kqlfNoLineBreak, QStringLiteral("as it stands"));
    app->log(2, 0, QStringLiteral("a warning"));
    // Level 1 text gets a '\n' appended unless kqlfNoLineBreak is passed.
    EXPECT_EQ(signal.at(0).at(2).toString(), QStringLiteral("disk full\n"));
    EXPECT_EQ(signal.at(1).at(2).toString(), QStringLiteral("as it stands"));

    // Every error log entry starts with this host-and-version header line.
    const QString header = QStringLiteral("\\[Testhost\\]   8\\.3\\.03\r\n");
    EXPECT_TRUE(matches(errorLog(), header + time + "\\| ERR disk full\n" + indent + "\r\n" + header + time +
                                        "\\| ERR as it stands\r\n"))
        << errorLog().toStdString();
    EXPECT_TRUE(mainLog().contains("| ERR disk full\n" + indent + "\r\n"));
    EXPECT_TRUE(mainLog().endsWith("| WRN a warning\r\n"));

    // An entry of more than 2,500,000 characters is cut to 500.
    const QString before = errorLog();
    // At 2,500,001 characters the entry is replaced by the marker plus its first 500 characters.
    // Exactly 2,500,000 are kept whole.
    app->writeErrorLog(1, QString(2500001, u'x'));
    EXPECT_EQ(errorLog().mid(before.size()), QStringLiteral("[Testhost]   8.3.03\r\n!!!MESSAGE TRUNCATED!!!! ") +
                                                 QString(500, u'x') + QStringLiteral("\r\n"));
    app->writeErrorLog(1, QString(2500000, u'y'));
    EXPECT_TRUE(errorLog().endsWith(QString(2500000, u'y') + "\r\n"));
    // writeErrorLog ignores levels other than errors.
    app->writeErrorLog(2, QStringLiteral("not an error"));
    EXPECT_FALSE(errorLog().contains("not an error"));
}

TEST_F(AppLog, DetailsLevel) {
    make();
    nameLogs();
    fileLevels()[7] = true;
    app->detailsLevel = 5;
    // With detailsLevel 5, this level-7 line goes to the details log only, while the level-3 line
    // below goes to both logs.
    app->log(7, 0, QStringLiteral("detail"));
    app->log(3, 0, QStringLiteral("step"));
    EXPECT_TRUE(matches(detailsLog(), time + "\\|     detail\r\n" + time + "\\|     step\r\n"));
    EXPECT_TRUE(matches(mainLog(), time + "\\|     step\r\n"));
}

TEST_F(AppLog, ShutdownWritesItsLinesOnce) {
    make({"-debugMain"});
    app->parseCommandLine(false);
    nameLogs();
    app->shutdown();
    app->log(3, 0, QStringLiteral("after the end"));
    // After shutdown the configuration is gone, and a log call writes nothing.
    EXPECT_EQ(app->globalConfig, nullptr);
    // The second shutdown must not repeat the four closing lines checked below.
    app.reset();  // the destructor shuts down again

    QFile file(temp.filePath("TEST_Testhost.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(matches(
        log, time + "\\|     Closing KQ\r\n" + time + "\\|     Application Down\r\n" + time +
                 "\\|     KQ app closed\r\n" + time +
                 "\\|     ##################SHUTDOWN#########################################################\r\n"))
        << log.toStdString();
}

TEST_F(AppLog, AMainLogWithoutANameEndsInTheTemporaryFolder) {
    const QString tempFolder = temp.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(tempFolder));
    // TEMP is cleared so that TMPDIR decides the fallback folder.
    qputenv("TMPDIR", tempFolder.toLocal8Bit());
    qunsetenv("TEMP");
    make({"-useLogfile"});
    app->parseCommandLine(false);
    app->log(3, 0, QStringLiteral("nowhere to go"));
    app.reset();
    qunsetenv("TMPDIR");

    // One name per account: another account's file of that name is not this one's.
    QFile fallback(tempFolder + "/korvaq_" + QString::fromStdString(kqPlatform::userName()) + ".txt");
    ASSERT_TRUE(fallback.open(QIODevice::ReadOnly));
    const QString log = QString::fromLatin1(fallback.readAll());
    EXPECT_TRUE(log.contains("|     nowhere to go\r\n"));
    EXPECT_TRUE(log.contains("SHUTDOWN"));
}

TEST_F(AppLog, MessageBoxesForLevelsBelowTen) {
    make();
    connectUI();
    app->appInfo.guiAvailable = 1;

    SeenBox seen;
    answerNextBox(seen);
    // "; " becomes a line break, the trailing "()" is dropped, and a '\n' is appended.
    app->log(2, 0, QStringLiteral("Disk low; free some space (now)()"));
    EXPECT_TRUE(matches(seen.message, time + "\\| WRN Disk low\nfree some space \\(now\\)\n"));
    EXPECT_EQ(seen.button, QStringLiteral("Ok  (90)"));

    seen = {};
    answerNextBox(seen);
    // kqlfBoxFixedFont shows the box in Courier.
    app->log(0, kqlfBoxFixedFont, QStringLiteral("Gone"));
    EXPECT_TRUE(matches(seen.message, time + "\\| CRF \\(CRITICAL FAILURE\\) - Gone\n" + indent + "\n"));
    EXPECT_EQ(seen.fontFamily, QStringLiteral("Courier"));

    // No box: flag 0x8, level 10 and above, files only, service mode, no GUI yet.
    fileLevels()[10] = true;
    app->log(2, kqlfNoMessageBox, QStringLiteral("quiet"));
    app->log(10, 0, QStringLiteral("debug"));
    app->log(1, kqlfFilesOnly, QStringLiteral("files"));
    app->appInfo.serviceMode = 1;
    app->log(1, 0, QStringLiteral("service"));
    app->appInfo.serviceMode = 0;
    app->appInfo.guiAvailable = 0;
    app->log(1, 0, QStringLiteral("no gui"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // No top-level widget at all means no box was built, not just that none is modal.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(AppLog, AWorkersMessageReachesTheGuiThreadAndItsOwnBoxIsRefused) {
    make();
    nameLogs();
    connectUI();
    app->appInfo.guiAvailable = 1;
    bool shown = true;
    QThread* worker = QThread::create([&] {
        app->log(2, 0, QStringLiteral("from the worker"));
        // A box asked for from a worker thread is refused. The call returns false and logs a
        // warning instead.
        shown = messageBoxWarning(QStringLiteral("asked for directly"), QStringLiteral("Ok"), 10);
    });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_FALSE(shown);
    EXPECT_TRUE(
        mainLog().contains("| WRN Message box not shown (asked for outside the GUI thread): asked for directly"))
        << mainLog().toStdString();

    // The worker's line arrives as a queued call and opens its box here.
    SeenBox seen;
    answerNextBox(seen);
    // The worker's log call reached the GUI thread as a queued slot call; processing events here
    // delivers it and opens its box.
    QTest::qWait(0);
    EXPECT_TRUE(seen.message.contains("WRN from the worker"));
}

TEST_F(AppLog, QtMessages) {
    make({"-useLogfile"});
    nameLogs();
    // The handler is global to the process, so it is removed at the end of the test.
    qInstallMessageHandler(__KQ::qtMessageHandler);
    QPlainTextEdit pane;
    app->setLogWidget(&pane);

    // qDebug maps to level 19, which is off.
    qDebug("not logged: level 19 is off");
    qWarning("careful");
    // These two known warnings are filtered out.
    qWarning("iCCP: known incorrect sRGB profile");
    qWarning("This plugin does not support propagateSizeHints()");
    // A critical message also logs a "Last OS errror" line, spelled as the code writes it. It goes
    // to both the main log and the error log.
    qCritical("broken");
    EXPECT_FALSE(mainLog().contains("level 19"));
    EXPECT_FALSE(mainLog().contains("sRGB"));
    EXPECT_FALSE(mainLog().contains("propagateSizeHints"));
    EXPECT_TRUE(mainLog().contains("| WRN Qt: careful\r\n"));
    EXPECT_TRUE(mainLog().contains("| ERR Qt: broken\r\n"));
    EXPECT_TRUE(mainLog().contains("| ERR Last OS errror: "));
    EXPECT_TRUE(errorLog().contains("| ERR Qt: broken\r\n"));
    // The pane shows each message once: a critical one as its OS-error line.
    const QStringList shown = pane.toPlainText().split(u'\n');
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.at(0).endsWith("| WRN Qt: careful"));
    EXPECT_TRUE(shown.at(1).contains("| ERR Last OS errror: "));

    // Without a pane a warning opens a box.
    app->setLogWidget(nullptr);
    SeenBox seen;
    answerNextBox(seen);
    qWarning("in a box; next line");
    // In a box, "; " becomes ".\n ".
    EXPECT_TRUE(seen.message.contains("WRN Qt: in a box.\n next line"));
    EXPECT_EQ(seen.button, QStringLiteral("Ok  (45)"));
    qInstallMessageHandler(nullptr);
}

// Before the start-up names the log files Qt's messages go to standard error, one line
// each, and open no box (the platform that would show it may be what is missing).
TEST_F(AppLog, QtMessagesBeforeTheLogsAreNamedGoToStandardError) {
    make();
    QTemporaryFile errors;
    ASSERT_TRUE(errors.open());
    // Flush before redirecting so that earlier output does not land in the capture file.
    std::fflush(stderr);
    // Save the real standard error, then point descriptor 2 at the temporary file.
    const int savedError = ::dup(STDERR_FILENO);
    ASSERT_GE(savedError, 0);
    ASSERT_GE(::dup2(errors.handle(), STDERR_FILENO), 0);
    bool boxShown = false;
    // Watches for any modal box and closes it if one appears.
    QTimer::singleShot(0, [&boxShown] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            boxShown = true;
            box->close();
        }
    });
    qInstallMessageHandler(__KQ::qtMessageHandler);
    qWarning("early; before\nthe logs");
    qInstallMessageHandler(nullptr);
    // Runs the timer above before standard error is restored.
    QTest::qWait(0);
    std::fflush(stderr);
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);

    EXPECT_FALSE(boxShown);
    errors.seek(0);
    // One line with the program name. The embedded newline becomes a space; the ';' is kept.
    EXPECT_EQ(errors.readAll(), QByteArray("kqTest: early; before the logs\n"));
}

TEST_F(AppLog, BufferedLinesGoToTheLogWidget) {
    make();
    nameLogs();
    // The first line is written to the file at once; the next waits in the buffer.
    app->log(3, 0, QStringLiteral("first"));   // written at once
    app->log(3, 0, QStringLiteral("second"));  // waits in the buffer
    QPlainTextEdit pane;
    app->appendBufferedLogToWidget();
    // With no widget set the call does nothing. The buffered line is kept for the later call.
    EXPECT_TRUE(pane.toPlainText().isEmpty()) << "no widget set";
    app->setLogWidget(&pane);
    app->appendBufferedLogToWidget();
    EXPECT_TRUE(pane.toPlainText().contains("|     second"));
    EXPECT_FALSE(pane.toPlainText().contains("first"));
}

}  // namespace

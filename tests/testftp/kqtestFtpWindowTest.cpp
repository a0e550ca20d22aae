// The main window under the offscreen platform, worked with QTest against the local FTP
// server: emulation and a real run with their step labels, copy and delete panes and log
// panes; runs that fail or have failures, marked in every colour mode, and the lists a
// failed run leaves on screen (none); abort, close during a run, a configuration that
// cannot be read again, the log levels of the panes, texts that fit at every font size
// and mode, the place on a low screen and the about window.
//
// The program's start-up runs once, in a farm installation with a sample website.

#include "ftpInstallation.h"
#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "kqApplication.h"
#include "kqFtpConfigSettings.h"
#include "kqGlobalConfig.h"
#include "kqLogFile.h"
#include "kqStringQt.h"
#include "kqStyle.h"
#include "kqWindowAbout.h"
#include "kqtestFtp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The Qt application and the application object, started up as the program does.
class FarmProgram : public ::testing::Environment {
public:
    static inline __KQ* kq = nullptr;
    static inline QString jobData;
    static inline QString configFile;

    void SetUp() override {
        ASSERT_TRUE(installation.isValid());
        // A screen lower than the window, without window frames.
        const QString screens = installation.filePath(QStringLiteral("screens.json"));
        QFile screensFile(screens);
        ASSERT_TRUE(screensFile.open(QIODevice::WriteOnly));
        screensFile.write(R"({"windowFrameMargins": false, "screens": [{"name": "low", "x": 0, "y": 0,
                              "width": 1280, "height": 700, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screensFile.close();
        platformArgument = QStringLiteral("offscreen:configfile=%1").arg(screens).toLocal8Bit();
        qtArgv[2] = platformArgument.data();
        application = std::make_unique<QApplication>(qtArgc, qtArgv);

        const QString root = installation.filePath(QStringLiteral("farm"));
        ASSERT_TRUE(writeFarmInstallation(root, 21, true));
        rootArgument = root.toLocal8Bit();
        setupArgv[2] = rootArgument.data();
        object = std::make_unique<__KQ>(_kqString<50>("kqtestFtp"));
        ASSERT_TRUE(object->SetupCfg(setupArgc, setupArgv, false));
        object->closeSplashScreen();
        kq = object.get();
        jobData = root + QStringLiteral("/kqJobdata");
        configFile = root + QStringLiteral("/sub/cfg_global/globalconfig.ini");
    }

    void TearDown() override {
        if (object) object->shutdown();
        kq = nullptr;
        object.reset();
        application.reset();
    }

private:
    int qtArgc = 3;
    char qtName[20] = "kqtestFtpWindowTest";
    char platformSwitch[10] = "-platform";
    char* qtArgv[4] = {qtName, platformSwitch, nullptr, nullptr};
    QByteArray platformArgument;
    int setupArgc = 3;
    char kqRootSwitch[8] = "-kqRoot";
    char* setupArgv[4] = {qtName, kqRootSwitch, nullptr, nullptr};
    QByteArray rootArgument;
    QTemporaryDir installation;
    std::unique_ptr<QApplication> application;
    std::unique_ptr<__KQ> object;
};

[[maybe_unused]] ::testing::Environment* const farmProgram = ::testing::AddGlobalTestEnvironment(new FarmProgram);

constexpr int runTimeoutMs = 20000;

struct StyleModeCase {
    const char* name;
    bool dark, easter, viola;
};
constexpr StyleModeCase styleModes[] = {{"default", false, false, false}, {"dark", true, false, false},
                                        {"easter", false, true, false}, {"viola", false, false, true}};

// The window's style and font for a test; the program's own when it goes.
class StyleAndFont {
public:
    StyleAndFont(const StyleModeCase& mode, int fontSize) : savedFontSize(kqStyle::fontSizeDefault()) {
        kqStyle::install(mode.dark, mode.easter, mode.viola);
        kqStyle::setFontSizeDefault(fontSize);
    }
    ~StyleAndFont() {
        kqStyle::setFontSizeDefault(savedFontSize);
        kqStyle::install(false, false, false);
    }

private:
    int savedFontSize;
};

class TestFtpWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FarmProgram::kq);
        ASSERT_TRUE(temporary.isValid());
        serverRoot = temporary.filePath(QStringLiteral("server"));
        site = serverRoot + QStringLiteral("/site");
        ASSERT_TRUE(QDir().mkpath(site));
    }

    void TearDown() override { closeWindow(); }

    __KQ& kq() { return *FarmProgram::kq; }
    _globalConfig& config() { return *kq().globalConfig; }

    // The server (flavour as for FtpTestServer), named in the configuration.
    void startServer(const QStringList& flavour = {}) {
        server = std::make_unique<FtpTestServer>(serverRoot, flavour);
        ASSERT_TRUE(server->isListening()) << server->errors().toStdString();
        config().setString("fServer", _kqString<200>(QStringLiteral("127.0.0.1:%1").arg(server->serverPort())));
    }

    // As main does: while the window exists, the application object's lines go to it.
    void openWindow() {
        window = std::make_unique<kqtestFtp>(kq());
        QObject::connect(&kq(), &__KQlog::signalLogUI, window.get(), &kqtestFtp::slotLogUI);
        QObject::disconnect(&kq(), &__KQlog::signalLogUI, &kq(), &__KQlog::slotLogUI);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void closeWindow() {
        if (!window) return;
        QObject::connect(&kq(), &__KQlog::signalLogUI, &kq(), &__KQlog::slotLogUI);
        window.reset();
    }

    template <typename T>
    T* part(const QString& name) {
        T* found = window->findChild<T*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QPushButton* button(const char* name) { return part<QPushButton>(QLatin1String(name)); }
    QString pane(const char* name) { return part<QPlainTextEdit>(QLatin1String(name))->toPlainText(); }
    QStringList paneLines(const char* name) {
        const QString text = pane(name);
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    void click(const char* name) { QTest::mouseClick(part<QAbstractButton>(QLatin1String(name)), Qt::LeftButton); }

    // How many status labels are bold; they must be bold from the first on.
    int boldLabels() {
        int bold = 0;
        for (int i = 1; i <= 9; ++i) {
            const bool isBold = part<QLabel>(QStringLiteral("labelStatus_%1").arg(i))->font().bold();
            if (isBold && bold != i - 1) ADD_FAILURE() << "label " << i << " is bold after a normal one";
            bold += isBold;
        }
        return bold;
    }

    // The run was stopped before it copied anything: the server holds no more than the
    // clock probe of step 2.
    bool holdsAtMostTheProbe() {
        QMap<QString, QByteArray> tree = readTree(site);
        tree.remove(QStringLiteral("ftptimer"));
        return tree.isEmpty();
    }

    bool waitForRunEnd() {
        return QTest::qWaitFor([this] { return button("buttonStartTest")->isEnabled(); }, runTimeoutMs);
    }
    // Starts a run with a password the server refuses (the configuration's is kept);
    // true when the run has ended.
    bool runWithARefusedPassword() {
        const _kqString<200> password = config().getString("fPass");
        config().setString("fPass", _kqString<200>("not the password"));
        click("buttonStartTest");
        const bool ended = waitForRunEnd();
        config().setString("fPass", password);
        return ended;
    }
    bool waitForBoldLabels(int count) {
        return QTest::qWaitFor([this, count] { return boldLabels() >= count; }, runTimeoutMs);
    }

    // The main log file as it is once every line waiting in memory is written.
    QString mainLog() {
        kq().flushLogs();
        QFile file(kq().logMain->logFileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    QTemporaryDir temporary;
    QString serverRoot;
    QString site;
    std::unique_ptr<FtpTestServer> server;
    std::unique_ptr<kqtestFtp> window;
};

TEST_F(TestFtpWindow, EmulatesThenMirrorsShowingStepsPanesAndLog) {
    writeTreeFile(site, QStringLiteral("old_job/index.htm"), "a job that is gone");
    writeTreeFile(site, QStringLiteral(".htaccess"), "kept by fNoHtDelete");
    const QMap<QString, QByteArray> before = readTree(site);
    startServer();
    openWindow();
    EXPECT_EQ(boldLabels(), 0);
    EXPECT_TRUE(part<QCheckBox>(QStringLiteral("checkDontCopy"))->isChecked());
    EXPECT_TRUE(part<QCheckBox>(QStringLiteral("checkDontDelete"))->isChecked());

    // Pressed: disabled until done; label 0 bold for the configuration reload.
    click("buttonStartTest");
    EXPECT_FALSE(button("buttonStartTest")->isEnabled());
    EXPECT_GE(boldLabels(), 1);
    ASSERT_TRUE(waitForRunEnd()) << pane("editLog").toStdString();
    EXPECT_EQ(boldLabels(), 9);

    // At step 5 the panes show what the comparison left: all of the website to copy,
    // the job that is gone to delete (.htaccess is kept: fNoHtDelete).
    const QStringList copy = paneLines("logEdit_copy");
    ASSERT_EQ(copy.size(), 26) << copy.join(u'\n').toStdString();
    EXPECT_EQ(copy[0], QStringLiteral("   0: /_layout <d>"));
    EXPECT_TRUE(copy.contains(QStringLiteral("   7: __global/jobs.htm"))) << copy.join(u'\n').toStdString();
    EXPECT_TRUE(copy.contains(QStringLiteral("  14: Teaser_shot010_light/frame info/frames.htm")));
    EXPECT_EQ(paneLines("logEdit_delete"), (QStringList{"   0: /old_job <d>", "   1: old_job/index.htm"}));

    // Emulated: the server keeps everything, and only gains the clock probe.
    QMap<QString, QByteArray> after = readTree(site);
    EXPECT_TRUE(after.remove(QStringLiteral("ftptimer")));
    EXPECT_EQ(treePaths(after), treePaths(before));
    EXPECT_TRUE(after == before);

    // The summary once in the normal pane; step lines and the protocol in the verbose
    // one, the password nowhere.
    const QString log = pane("editLog");
    EXPECT_EQ(log.count(QStringLiteral("ftp took")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("2 files deleted"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("26 files copied"))) << log.toStdString();
    const QString verbose = pane("editLogVerbose");
    EXPECT_TRUE(verbose.contains(QStringLiteral("| FTP -1.:-------------  - execute FTP - -------------")))
        << verbose.toStdString();
    EXPECT_TRUE(verbose.contains(QStringLiteral(":------------- Search local files... -------------")));
    EXPECT_TRUE(verbose.contains(QStringLiteral("USER farm")));
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret")) || verbose.contains(QStringLiteral("s3cret")));

    // Both boxes cleared: the next run deletes and copies.
    click("checkDontCopy");
    click("checkDontDelete");
    click("buttonStartTest");
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(boldLabels(), 9);
    // The server now holds the website (the probe is written on both sides).
    QMap<QString, QByteArray> mirrored = readTree(site);
    EXPECT_EQ(mirrored.take(QStringLiteral(".htaccess")), QByteArray("kept by fNoHtDelete"));
    QMap<QString, QByteArray> website = readTree(FarmProgram::jobData);
    EXPECT_EQ(treePaths(mirrored), treePaths(website));
    EXPECT_TRUE(mirrored == website);
    EXPECT_EQ(pane("editLog").count(QStringLiteral("; 0 failed")), 2) << pane("editLog").toStdString();
}

TEST_F(TestFtpWindow, LoginsNeverReachThePanesOrTheLogFiles) {
    startServer();
    // A login in the server URL, with a blank and an "@" in its password.
    const QString secret = QStringLiteral("Wr0ng@pa55 w0rdZ");
    config().setString("fServer",
                       _kqString<200>(QStringLiteral("ftp://farm:%1@127.0.0.1:%2").arg(secret).arg(server->serverPort())));
    openWindow();
    click("buttonStartTest");
    ASSERT_TRUE(waitForRunEnd());

    QString everything = pane("editLog") + pane("editLogVerbose");
    for (_kqLogfile* file : {kq().logMain.get(), kq().logError.get(), kq().logDetails.get()})
        if (file) file->flush();
    const QDir logFolder(kq().paths.log.toQString());
    for (const QString& name : logFolder.entryList(QDir::Files)) {
        QFile file(logFolder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) everything += QString::fromLatin1(file.readAll());
    }
    EXPECT_TRUE(everything.contains(QStringLiteral("ftp://farm:********@127.0.0.1:%1").arg(server->serverPort())))
        << everything.toStdString();
    // Nor the configured password, nor the last four characters of either.
    for (const QString& hidden : {secret, QStringLiteral("s3cret pass")}) {
        EXPECT_FALSE(everything.contains(hidden));
        EXPECT_FALSE(everything.contains(hidden.right(4))) << hidden.toStdString();
    }
}

TEST_F(TestFtpWindow, AbortsARunAndTheNextRunStartsAfresh) {
    startServer({QStringLiteral("--login-delay"), QStringLiteral("1.5")});
    openWindow();

    // Without a run, Abort only says so.
    click("buttonAbort");
    EXPECT_TRUE(pane("editLogVerbose").endsWith(QStringLiteral("------------- - Received abort command -------------")))
        << pane("editLogVerbose").toStdString();

    click("buttonStartTest");
    ASSERT_TRUE(waitForBoldLabels(3));  // connecting: the server holds the login back
    click("buttonAbort");
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_GE(boldLabels(), 3);
    EXPECT_LT(boldLabels(), 9);
    EXPECT_TRUE(pane("editLogVerbose").contains(QStringLiteral("------------- - Aborted -------------")));
    EXPECT_TRUE(holdsAtMostTheProbe());

    click("buttonStartTest");
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(boldLabels(), 9);
    EXPECT_TRUE(readTree(site).contains(QStringLiteral("ftptimer")));
}

TEST_F(TestFtpWindow, ClosingDuringARunStopsTheWorker) {
    startServer({QStringLiteral("--login-delay"), QStringLiteral("2")});
    openWindow();
    click("buttonStartTest");
    ASSERT_TRUE(waitForBoldLabels(3));
    const QString aborted = QStringLiteral("------------- - Aborted -------------");
    const qsizetype abortedBefore = mainLog().count(aborted);

    click("buttonClose");
    EXPECT_FALSE(window->isVisible());
    QElapsedTimer closing;
    closing.start();
    closeWindow();  // the destructor waits for the run and the thread
    EXPECT_LT(closing.elapsed(), 10000);
    EXPECT_TRUE(holdsAtMostTheProbe());
    // The aborted run's last lines, on their way to the window as it closed, reach the log.
    EXPECT_EQ(mainLog().count(aborted), abortedBefore + 1);
}

TEST_F(TestFtpWindow, AConfigurationThatCannotBeReadStartsNoRun) {
    startServer();
    const QString aside = FarmProgram::configFile + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(FarmProgram::configFile, aside));
    openWindow();
    click("buttonStartTest");
    const bool enabled = button("buttonStartTest")->isEnabled();
    const QString verbose = pane("editLogVerbose");
    ASSERT_TRUE(QFile::rename(aside, FarmProgram::configFile));

    EXPECT_TRUE(enabled);
    EXPECT_EQ(boldLabels(), 1);
    EXPECT_FALSE(verbose.contains(QStringLiteral("execute FTP"))) << verbose.toStdString();
    EXPECT_TRUE(pane("editLog").contains(QStringLiteral("globalconfig.ini not found!"))) << pane("editLog").toStdString();

    // Put back, it is read and the run goes ahead.
    click("buttonStartTest");
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(boldLabels(), 9);
}

TEST_F(TestFtpWindow, PanesShowTheLevelsSwitchedOnForTheFiles) {
    openWindow();
    // Level 24 goes to the verbose pane, enabled levels to the normal one, others nowhere.
    struct Case {
        int level;
        const char* pane;  // null: shown nowhere
    };
    for (const Case& line : {Case{3, "editLog"}, Case{2, "editLog"}, Case{24, "editLogVerbose"}, Case{23, "editLog"},
                             Case{5, nullptr}, Case{-1, nullptr}, Case{26, nullptr}}) {
        const QString text = QStringLiteral("line of level %1").arg(line.level);
        window->slotLogUI(line.level, 8, text);
        for (const char* name : {"editLog", "editLogVerbose"}) {
            const QStringList lines = paneLines(name);
            const bool shown = !lines.isEmpty() && lines.last().endsWith(text);
            EXPECT_EQ(shown, line.pane && qstrcmp(line.pane, name) == 0) << line.level << ' ' << name;
            // Formatted as a log-file line: the time, then what follows it there.
            if (shown) {
                EXPECT_EQ(lines.last().mid(8), kq().formatLogLine(line.level, 8, text).mid(8));
            }
        }
    }
}

// The labels drawn in the style's error colour, as "<label text>: <colour>".
QStringList errorMarkedLabels(QWidget* window) {
    QStringList marked;
    const QColor error = kqStyle::errorColorFor(window);
    for (int i = 1; i <= 9; ++i) {
        const auto* label = window->findChild<QLabel*>(QStringLiteral("labelStatus_%1").arg(i));
        if (label->palette().color(label->foregroundRole()) == error) {
            marked << label->text();
            if (!label->font().bold()) ADD_FAILURE() << label->text().toStdString() << " is not bold";
        }
    }
    return marked;
}

// The first line of the pane holding the text is shown whole: the pane wraps (it cannot
// scroll sideways) and both ends of the line lie in its view.
bool showsLineWhole(QPlainTextEdit* pane, const QString& text) {
    if (pane->horizontalScrollBar()->maximum() != 0) return false;
    const QTextBlock block = pane->document()->find(text).block();
    if (!block.isValid()) return false;
    QTextCursor end(block);
    end.movePosition(QTextCursor::EndOfBlock);
    const QRect view = pane->viewport()->rect();
    return view.contains(pane->cursorRect(QTextCursor(block))) && view.contains(pane->cursorRect(end));
}

TEST_F(TestFtpWindow, AFailedRunSaysSoWhereTheEyeLandsInEveryMode) {
    startServer({QStringLiteral("--refuse-uploads")});
    for (const StyleModeCase& mode : styleModes) {
        SCOPED_TRACE(mode.name);
        const StyleAndFont styled(mode, kqStyle::fontSizeDefault());
        openWindow();
        // An emulation copies nothing, so nothing fails: the labels look as always.
        click("buttonStartTest");
        ASSERT_TRUE(waitForRunEnd());
        EXPECT_EQ(boldLabels(), 9);
        EXPECT_EQ(errorMarkedLabels(window.get()), QStringList());
        EXPECT_EQ(part<QLabel>(QStringLiteral("labelStatus_9"))->text(), QStringLiteral("8. Done"));

        // Every upload and folder refused: "Done" says how many failed, and so does the
        // summary, whole in its pane.
        click("checkDontCopy");
        click("checkDontDelete");
        click("buttonStartTest");
        ASSERT_TRUE(waitForRunEnd());
        EXPECT_EQ(boldLabels(), 9);
        EXPECT_EQ(errorMarkedLabels(window.get()), QStringList{"8. Done (26 failed)"});
        EXPECT_NE(kqStyle::errorColorFor(window.get()), window->palette().color(QPalette::WindowText));
        EXPECT_TRUE(showsLineWhole(part<QPlainTextEdit>(QStringLiteral("editLog")), QStringLiteral("; 26 failed")))
            << pane("editLog").toStdString();
        closeWindow();
    }
}

TEST_F(TestFtpWindow, ARefusedLoginMarksItsStepAndTheNextRunClearsTheMark) {
    startServer();
    openWindow();
    click("checkDontCopy");
    ASSERT_TRUE(runWithARefusedPassword());
    // Step 2 failed: labels 0 and 1 bold, label 2 marked with what was not done.
    EXPECT_EQ(boldLabels(), 3);
    EXPECT_EQ(errorMarkedLabels(window.get()), QStringList{"2. Connecting to Ftp server... (26 failed)"});
    // Why, whole in the pane: the server's answer ends the line.
    QPlainTextEdit* log = part<QPlainTextEdit>(QStringLiteral("editLog"));
    EXPECT_TRUE(showsLineWhole(log, QStringLiteral("Unable to connect to FTP"))) << pane("editLog").toStdString();
    EXPECT_TRUE(log->document()->find(QStringLiteral("Unable to connect to FTP")).block().text().contains(u"530"))
        << pane("editLog").toStdString();

    click("buttonStartTest");
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(boldLabels(), 9);
    EXPECT_EQ(errorMarkedLabels(window.get()), QStringList());
    EXPECT_EQ(part<QLabel>(QStringLiteral("labelStatus_3"))->text(), QStringLiteral("2. Connecting to Ftp server..."));
}

// The copy and delete panes show the lists of the run on screen: a run that ends before
// it reaches them shows none, not those of the run before.
TEST_F(TestFtpWindow, ARunThatFailsEarlyShowsNoListsOfTheRunBefore) {
    writeTreeFile(site, QStringLiteral("old_job/index.htm"), "a job that is gone");
    startServer();
    openWindow();
    click("buttonStartTest");
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(paneLines("logEdit_copy").size(), 26);
    ASSERT_EQ(paneLines("logEdit_delete").size(), 2);

    ASSERT_TRUE(runWithARefusedPassword());
    // Step 2 failed (the emulation's failed count aside).
    const QStringList marked = errorMarkedLabels(window.get());
    EXPECT_TRUE(marked.size() == 1 && marked[0].startsWith(u"2. Connecting to Ftp server... ("))
        << marked.join(u'|').toStdString();
    EXPECT_EQ(pane("logEdit_copy"), QString());
    EXPECT_EQ(pane("logEdit_delete"), QString());
}

// Every text of the window has the room it needs at the window's font, measured against
// the text's own width: a label's contents, a button's label area, a check box's text
// area, a group box's title, the menu bar's item; all inside the window.
std::string cutTexts(QWidget* window) {
    QStringList cut;
    const QRect windowRect = window->rect();
    // A group box's title is laid out by its ink (Qt's own group boxes do so), the rest by
    // the text's advance.
    const auto check = [&](const QWidget* widget, const QString& text, const QRect& room, bool byInk = false) {
        const QFontMetrics metrics = widget->fontMetrics();
        const QSize needed(byInk ? metrics.boundingRect(text).width() : metrics.horizontalAdvance(text),
                           metrics.height());
        if (room.width() < needed.width() || room.height() < needed.height() ||
            !windowRect.contains(QRect(widget->mapTo(window, room.topLeft()), room.size())))
            cut << QStringLiteral("%1 \"%2\": %3x%4 for %5x%6")
                       .arg(widget->objectName(), text)
                       .arg(room.width())
                       .arg(room.height())
                       .arg(needed.width())
                       .arg(needed.height());
    };
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible()) check(label, label->text(), label->contentsRect());
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        check(button, button->text(), button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button));
    }
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        check(box, box->text(), box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box));
    }
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        check(box, box->title(), box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box),
              true);
    }
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (QAction* action : bar->actions()) check(bar, action->text().remove(u'&'), bar->actionGeometry(action));
    return cut.join(u'\n').toStdString();
}

// Whether a menu draws its items' texts whole: drawn at its own width, the area left of
// its right edge looks as when the menu has 200 pixels more (an elided text ends in "...").
bool menuTextsAreWhole(QMenu* menu) {
    menu->popup(QPoint(0, 0));
    const QImage natural = menu->grab().toImage();
    menu->setMinimumWidth(menu->width() + 200);
    menu->adjustSize();
    const QImage wide = menu->grab().toImage();
    menu->setMinimumWidth(0);
    menu->close();
    const QRect compared(0, 0, natural.width() - 4, natural.height());
    return natural.height() == wide.height() && natural.copy(compared) == wide.copy(compared);
}

TEST_F(TestFtpWindow, NoTextIsCutAtAnyFontSizeInAnyMode) {
    // 8 points is the default; the command line allows any size, 4 the least.
    for (const StyleModeCase& mode : styleModes) {
        for (const int fontSize : {4, 8, 12, 24}) {
            SCOPED_TRACE(std::string(mode.name) + " at " + std::to_string(fontSize) + " points");
            const StyleAndFont styled(mode, fontSize);
            openWindow();
            EXPECT_EQ(cutTexts(window.get()), "");
            EXPECT_TRUE(menuTextsAreWhole(part<QMenu>(QStringLiteral("menuHelp"))));
            // At the end of a run every step label is bold, and one may carry a mark.
            window->setStatusLabels(false, 8);
            window->ftpExecutionResult({2, true, 199999});
            window->ftpExecutionDone();
            QApplication::processEvents();
            EXPECT_TRUE(part<QLabel>(QStringLiteral("labelStatus_3"))->text().endsWith(u"(aborted, 199999 failed)"));
            EXPECT_EQ(cutTexts(window.get()), "");
            closeWindow();
        }
    }
}

TEST_F(TestFtpWindow, ShrinksToTheScreenAndSitsInItsMiddle) {
    openWindow();
    const QRect available = window->screen()->availableGeometry();
    ASSERT_EQ(available.height(), 700);
    EXPECT_EQ(window->frameGeometry(), QRect((1280 - 1011) / 2, (700 - 650 - 40) / 2, 1011, 650));
}

// The lists of files to copy and to delete show a name's format characters escaped, as
// the log lines do: index.htm with a soft hyphen inside is not index.htm.
TEST_F(TestFtpWindow, TheFileListsShowFormatCharactersEscaped) {
    const QString page = QStringLiteral("Teaser_shot010_light/in\u00addex.htm");
    writeTreeFile(FarmProgram::jobData, page, "soft hyphen");
    writeTreeFile(site, QStringLiteral("old\u00ad.htm"), "to delete");
    const auto removePage = qScopeGuard([&] { QFile::remove(FarmProgram::jobData + u'/' + page); });
    startServer();
    openWindow();
    click("buttonStartTest");
    ASSERT_TRUE(waitForRunEnd()) << pane("editLog").toStdString();
    EXPECT_TRUE(paneLines("logEdit_copy").contains(QStringLiteral("  11: Teaser_shot010_light/in\\xaddex.htm")))
        << pane("logEdit_copy").toStdString();
    EXPECT_EQ(paneLines("logEdit_delete"), QStringList{QStringLiteral("   0: /old\\xad.htm")});
}

// globalconfig.ini holds Latin-1 bytes and the store's escapes: a server folder outside
// Latin-1 is written with "\x" escapes, as the farm's programs write it. The "<UTF8...>"
// form of 8-bit records is no escape of this file, and UTF-8 bytes are Latin-1
// characters in it.
TEST_F(TestFtpWindow, TheRunTakesFPathAsTheConfigurationFileHoldsIt) {
    const struct {
        QByteArray line;
        QString fPath;
    } cases[] = {
        {"fPath=site/\\x4e2d\\xff0e", QStringLiteral("site/\u4e2d\uff0e")},
        {"fPath=site/caf\xe9", QStringLiteral("site/caf\u00e9")},
        {"fPath=<UTF8site/\xe4\xb8\xad>", QStringLiteral("<UTF8site/\u00e4\u00b8\u00ad>")},
        {"fPath=site/\xe4\xb8\xad", QStringLiteral("site/\u00e4\u00b8\u00ad")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.constData());
        const QString file = temporary.filePath(QStringLiteral("globalconfig.ini"));
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write("[FTP]\r\n" + c.line + "\r\n");
        written.close();
        _globalConfig read;
        read.defineGlobalConfigKeys(&kq());
        ASSERT_TRUE(read.loadFromFile(file));
        EXPECT_EQ(kqFtpSettingsFromConfig(read, FarmProgram::jobData).fPath, c.fPath);
    }
}

TEST_F(TestFtpWindow, HelpAboutShowsTheAboutWindow) {
    openWindow();
    bool aboutShown = false;
    QWidget* parent = nullptr;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown) return;
        closer.stop();
        aboutShown = qobject_cast<kqWindowAbout*>(shown) != nullptr;
        parent = shown->parentWidget();
        shown->close();
    });
    closer.start(10);
    part<QAction>(QStringLiteral("actionAbout_2"))->trigger();
    EXPECT_TRUE(aboutShown);
    EXPECT_EQ(parent, window.get());
}

}  // namespace

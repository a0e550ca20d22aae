// Message boxes and the about window under the offscreen platform, driven with QTest.
#include "kqMessageBox.h"
#include "kqWindowAbout.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// QList::value returns nullptr for an index past the end, so asking for a button the box does not
// have gives null rather than an out-of-range read; the index follows findChildren order, in which
// index 0 has been the first button and index 1 the second in every box here.
QPushButton* button(QWidget* box, int index) { return box->findChildren<QPushButton*>().value(index); }

// Shows a non-modal box and makes it the active window, so that its shortcuts work.
void showActive(QWidget* box) {
    box->show();
    box->activateWindow();
    // A fatal assertion inside a helper only returns from the helper, so the calling test goes on
    // even when the box never became active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
}

// Runs action on the modal box that the call under test opens.
void onModalBox(const std::function<void(QWidget*)>& action) {
    // A zero-delay timer only fires once the event loop runs, which happens inside the modal box's
    // own loop; onModalBox must therefore be called before the call that opens the box.
    QTimer::singleShot(0, [action] {
        // Null here means no modal box was open when the timer fired; the ASSERT then returns from
        // this lambda only.
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        box->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        action(box);
    });
}

TEST(MessageBox, ShortcutKeys) {
    // The letter after an ampersand, or else the first letter, comes back in lower case: "&Yes"
    // gives "y", "Ok" gives "o". A lone "&" comes back unchanged and an empty text gives an empty
    // key.
    EXPECT_EQ(kqMessageBox::shortcutKey(QStringLiteral("&Yes")), QStringLiteral("y"));
    EXPECT_EQ(kqMessageBox::shortcutKey(QStringLiteral("Ok")), QStringLiteral("o"));
    EXPECT_EQ(kqMessageBox::shortcutKey(QStringLiteral("&")), QStringLiteral("&"));
    EXPECT_EQ(kqMessageBox::shortcutKey(QString()), QString());

    // A non-modal box returns from show at once, so the test can send keys to it without a timer.
    const bool modal = false;
    // Y matches the first button "&Yes" and accepts; N matches the second button "&No" and
    // rejects, so the result tells which button the key pressed.
    for (const auto& [key, accepted] : {std::pair{Qt::Key_Y, true}, std::pair{Qt::Key_N, false}}) {
        kqMessageBox box(kqmQuestion, QStringLiteral("Go on?"), QStringLiteral("&Yes"), 0, QStringLiteral("&No"), modal,
                         true, false);
        showActive(&box);
        QTest::keyClick(&box, key);
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.result(), accepted ? QDialog::Accepted : QDialog::Rejected);
    }

    // "Ok" and "Open" both start with o: neither gets the key.
    kqMessageBox box(kqmWarning, QStringLiteral("x"), QStringLiteral("Ok"), 0, QStringLiteral("Open"), modal, true,
                     false);
    showActive(&box);
    // With two buttons sharing the initial o, neither gets the key, so the box stays open and has
    // to be closed by a click.
    QTest::keyClick(&box, Qt::Key_O);
    EXPECT_TRUE(box.isVisible());
    button(&box, 1)->click();
    // The second button rejects, whatever its text.
    EXPECT_EQ(box.result(), QDialog::Rejected);
}

TEST(MessageBox, CountdownPressesTheFirstButton) {
    const bool modal = false;
    // A countdown of 2 with an empty second text gives one button whose text carries the remaining
    // count.
    kqMessageBox box(kqmWarning, QStringLiteral("Going"), QStringLiteral("Ok"), 2, QString(), modal, true, false);
    QSignalSpy accepted(&box, &QDialog::accepted);
    showActive(&box);
    EXPECT_EQ(button(&box, 0)->text(), QStringLiteral("Ok  (2)"));
    EXPECT_EQ(box.findChildren<QPushButton*>().size(), 1) << "no second button without its text";

    // The count goes from 2 to 1 while the box is still shown; 1500 ms bounds each step of the
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button(&box, 0)->text() == QStringLiteral("Ok  (1)"); }, 1500));
    EXPECT_TRUE(box.isVisible());
    // When the count reaches 0 the first button is pressed, which emits accepted and closes the
    // box.
    ASSERT_TRUE(accepted.wait(1500));
    EXPECT_EQ(button(&box, 0)->text(), QStringLiteral("Ok  (0)"));
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

TEST(MessageBox, CtrlCCopiesTheMessage) {
    const bool modal = false;
    kqMessageBox box(kqmCritical, QStringLiteral("Disk full\nat /farm"), QStringLiteral("Ok"), 0, QString(), modal,
                     false, true);
    showActive(&box);
    // The clipboard is cleared first, so the expected text cannot be left over from an earlier
    // copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    // The copied text is the message with one newline added, and the box stays open.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Disk full\nat /farm\n"));
    EXPECT_TRUE(box.isVisible());
    const QList<QLabel*> labels = box.findChildren<QLabel*>();
    const auto message =
        std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text().startsWith("Disk"); });
    ASSERT_NE(message, labels.end());
    // With these constructor arguments the message label uses the Courier family.
    EXPECT_EQ((*message)->font().family(), QStringLiteral("Courier"));
}

TEST(MessageBox, IconsOfTheKinds) {
    // Kinds 1 to 4 have icons; 0 and 5, either side of that range, give a null pixmap.
    for (int kind = 1; kind <= 4; ++kind) EXPECT_FALSE(standardIconPixmap(kind).isNull()) << kind;
    EXPECT_TRUE(standardIconPixmap(0).isNull());
    EXPECT_TRUE(standardIconPixmap(5).isNull());

    const bool modal = false;
    // Kind 9 has no icon, yet the box still builds its icon label and leaves it empty.
    kqMessageBox box(9, QStringLiteral("plain"), QStringLiteral("Ok"), 0, QString(), modal, true, false);
    const QList<QLabel*> labels = box.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);  // icon, message, hint
    // The icon label is the only one without text, which is how it is told apart from the message
    // and the hint.
    const auto icon = std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text().isEmpty(); });
    ASSERT_NE(icon, labels.end());
    EXPECT_TRUE((*icon)->pixmap().isNull());
}

TEST(MessageBox, ModalWrappersOnTheGuiThread) {
    // Y presses "&Yes", so the wrapper returns true.
    onModalBox([](QWidget* box) { QTest::keyClick(box, Qt::Key_Y); });
    EXPECT_TRUE(messageBoxCritical(QStringLiteral("Really?"), QStringLiteral("&Yes"), QStringLiteral("&No")));

    // Clicking the second button makes the wrapper return false.
    onModalBox([](QWidget* box) { button(box, 1)->click(); });
    EXPECT_FALSE(messageBoxWarning(QStringLiteral("Really?"), QStringLiteral("&Yes"), 0, QStringLiteral("&No")));

    onModalBox([](QWidget* box) {
        // messageBoxCritical given only a button text starts a countdown of 90 on the first
        // button.
        EXPECT_EQ(button(box, 0)->text(), QStringLiteral("Ok  (90)"));
        button(box, 0)->click();
    });
    EXPECT_TRUE(messageBoxCritical(QStringLiteral("Critical"), QStringLiteral("Ok")));

    // No onModalBox is queued here: a countdown of 1 presses the first button by itself, so the
    // wrapper returns true with no input.
    EXPECT_TRUE(messageBoxWarning(QStringLiteral("Times out"), QStringLiteral("Ok"), 1)) << "the countdown accepts";
}

// A free function can be passed as the refusal log, so the collected messages live in this
// file-level list.
QStringList refusals;
void recordRefusal(const QString& why) { refusals.append(why); }

// Off the GUI thread both wrappers return false without building a widget, and each logs its
// refusal with only the first line of its message.
TEST(MessageBox, AWorkerThreadGetsFalseAndNoWidget) {
    setMessageBoxRefusalLog(recordRefusal);
    bool critical = true, warning = true;
    // The lambda captures the results by reference; this holds because the test waits for the
    // thread to finish before reading them or leaving scope.
    QThread* worker = QThread::create([&] {
        critical = messageBoxCritical(QStringLiteral("From the worker\nsecond line"), QStringLiteral("Ok"));
        warning = messageBoxWarning(QStringLiteral("Also"), QStringLiteral("Ok"), 45);
    });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    // The log is reset so that later tests do not append to refusals.
    setMessageBoxRefusalLog(nullptr);

    EXPECT_FALSE(critical);
    EXPECT_FALSE(warning);
    // No top-level widget exists afterwards, so neither call created a box.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    EXPECT_EQ(refusals, QStringList({"Message box not shown (asked for outside the GUI thread): From the worker",
                                     "Message box not shown (asked for outside the GUI thread): Also"}));
}

TEST(AboutWindow, PictureNoticesAndClose) {
    QTemporaryDir temp;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(temp.filePath("SplashScreen.png")));

    // The directory is passed with a trailing slash, and SplashScreen.png in it is shown at its
    // own 40 × 20 size in the first label.
    kqWindowAbout about(temp.path() + u'/', nullptr);
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.width(), 470);
    // Equal minimum and maximum heights mean the window cannot be resized vertically.
    EXPECT_EQ(about.minimumHeight(), about.maximumHeight());
    const QList<QLabel*> labels = about.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 7);
    EXPECT_EQ(labels.front()->pixmap().size(), QSize(40, 20));
    for (QLabel* notice : labels.mid(1)) EXPECT_TRUE(notice->wordWrap());
    EXPECT_EQ(labels.back()->text(), QStringLiteral("_"));

    QPushButton* close = about.findChild<QPushButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("close"));
    close->click();
    EXPECT_FALSE(about.isVisible());

    // A directory that does not exist leaves the picture label empty but keeps all seven labels.
    kqWindowAbout withoutPicture(temp.filePath("missing/"), nullptr);
    EXPECT_TRUE(withoutPicture.findChildren<QLabel*>().front()->pixmap().isNull());
    EXPECT_EQ(withoutPicture.findChildren<QLabel*>().size(), 7);
}

}  // namespace

// A test driver for the kqtestFtp program: a Qt input plug-in that the program loads
// when started with
//   QT_PLUGIN_PATH=<folder holding generic/> QT_QPA_GENERIC_PLUGINS=kqtestftpdriver:<mode>
// It works the window as a user would (QTest clicks on the widgets, found by their
// object names) and prints what the window shows on standard output.
//
// Modes:
//   emulate       one run with both emulation boxes checked, then Close
//   emulate-stay  the same run, then "run ended", and the window stays (until a signal ends it)
//   copy          one run with both boxes cleared (copies and deletes), then Close
//   hold:<file>   shows nothing but "window shown"; presses Close once <file> exists
//   screenshot:<file>  an emulation run that saves a picture of the window to <file> (PNG)
//                 as the label of step 6 turns bold, in the middle of the run
//   ended:<file>  a run that copies and deletes, and a picture of the window at its end
// Every mode prints "window shown" when the window is up. A run prints each status
// label as it turns bold, the copy and delete panes at the end, and every line of the
// normal log pane that carries the summary ("ftp took"). A message box is answered with
// its first button and its message printed. After 120 s without an end the program is made to
// exit with 3.

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

void print(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class WindowDriver : public QObject {
public:
    explicit WindowDriver(const QString& setting) {
        const qsizetype colon = setting.indexOf(u':');
        mode = setting.left(colon);
        if (colon >= 0) modeFile = setting.mid(colon + 1);
        connect(&poll, &QTimer::timeout, this, [this] { step(); });
        poll.start(20);
        QTimer::singleShot(120000, this, [] {
            print(QStringLiteral("driver: no end after 120 s"));
            QCoreApplication::exit(3);
        });
    }

private:
    template <typename T>
    T* part(const char* name) const {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (!found) print(QStringLiteral("driver: the window has no %1").arg(QLatin1String(name)));
        return found;
    }

    QMainWindow* findWindow() const {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == u"kqtestFtpClass" && widget->isVisible()) return qobject_cast<QMainWindow*>(widget);
        return nullptr;
    }

    void answerMessageBox() {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        // The message is the first label with a text (an icon may come before it).
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;
            print(QStringLiteral("message box answered: ") + label->text().trimmed());
            break;
        }
        if (QPushButton* first = box->findChild<QPushButton*>()) first->click();
    }

    void step() {
        answerMessageBox();
        if (!window) {
            window = findWindow();
            if (!window) return;
            print(QStringLiteral("window shown"));
            if (mode == u"screenshot") grabAtStepSix();
            if (mode == u"emulate" || mode == u"emulate-stay" || mode == u"screenshot") startRun(true);
            if (mode == u"copy" || mode == u"ended") startRun(false);
            return;
        }
        if (mode == u"hold") {
            if (QFile::exists(modeFile)) pressClose();
            return;
        }
        if (running) watchRun();
    }

    void startRun(bool emulate) {
        auto* start = part<QPushButton>("buttonStartTest");
        auto* dontCopy = part<QCheckBox>("checkDontCopy");
        auto* dontDelete = part<QCheckBox>("checkDontDelete");
        if (!start || !dontCopy || !dontDelete) return QCoreApplication::exit(3);
        for (QCheckBox* box : {dontCopy, dontDelete})
            if (box->isChecked() != emulate) QTest::mouseClick(box, Qt::LeftButton);
        print(emulate ? QStringLiteral("run: emulation (nothing copied, nothing deleted)")
                      : QStringLiteral("run: copy new files and delete old ones"));
        QTest::mouseClick(start, Qt::LeftButton);
        running = true;
    }

    // The label's font change comes inside the window's slot, while the worker goes on with
    // step 6: the picture is taken there and then, as the label turns bold (later, the
    // queued lines of a quick run would already show its end).
    void grabAtStepSix() {
        auto* label = part<QLabel>("labelStatus_7");
        if (!label) return QCoreApplication::exit(3);
        label->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* label = qobject_cast<QLabel*>(watched);
        if (event->type() != QEvent::FontChange || !label || !label->font().bold()) return false;
        watched->removeEventFilter(this);
        savePicture();
        return false;
    }

    void savePicture() {
        const bool saved = window->grab().save(modeFile, "PNG");
        print((saved ? QStringLiteral("screenshot saved: ") : QStringLiteral("screenshot NOT saved: ")) + modeFile);
    }

    void watchRun() {
        for (int i = shownLabels; i < 9; ++i) {
            const auto* label = part<QLabel>(qPrintable(QStringLiteral("labelStatus_%1").arg(i + 1)));
            if (!label || label->font().weight() < QFont::Bold) break;
            print(QStringLiteral("  step ") + label->text());
            shownLabels = i + 1;
        }
        auto* start = part<QPushButton>("buttonStartTest");
        if (!start || !start->isEnabled()) return;
        running = false;
        printPane("files to copy", part<QPlainTextEdit>("logEdit_copy"));
        printPane("files to delete", part<QPlainTextEdit>("logEdit_delete"));
        if (const auto* log = part<QPlainTextEdit>("editLog"))
            for (const QString& line : log->toPlainText().split(u'\n'))
                if (line.contains(u"ftp took")) print(QStringLiteral("summary: ") + line);
        if (mode == u"ended") savePicture();
        if (mode == u"emulate-stay") {
            poll.stop();
            print(QStringLiteral("run ended"));
            return;
        }
        pressClose();
    }

    static void printPane(const char* title, const QPlainTextEdit* pane) {
        if (!pane) return;
        const QString text = pane->toPlainText();
        const QStringList lines = text.isEmpty() ? QStringList() : text.split(u'\n');
        print(QStringLiteral("%1: %2").arg(QLatin1String(title)).arg(lines.size()));
        for (const QString& line : lines) print(QStringLiteral("  ") + line);
    }

    void pressClose() {
        poll.stop();
        if (auto* close = part<QPushButton>("buttonClose")) QTest::mouseClick(close, Qt::LeftButton);
    }

    QString mode;
    QString modeFile;  // the file of hold and screenshot
    QTimer poll;
    QMainWindow* window = nullptr;
    bool running = false;
    int shownLabels = 0;
};

}  // namespace

class kqtestFtpDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "kqtestFtpDriver.json")

public:
    QObject* create(const QString&, const QString& setting) override { return new WindowDriver(setting); }
};

#include "kqtestFtpDriver.moc"

// A small farm program for the start-up tests: it starts as every farm program does
// (message handler, application, single-instance check, SetupCfg, a window, the event
// loop, shutdown) and prints what the tests check.
//
// Test switches of its own (the farm parser ignores them):
//   -quitWhen <file>   leave the event loop once the file exists (else at once)
//   -appType <n>       start as a program of that application type
// Message boxes are answered with their first button after their text is printed.
#include "kqApplication.h"
#include "kqGlobalConfig.h"
#include "kqProcessCheck.h"
#include "kqStringQt.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

// As in every farm program: the application object exists before main.
__KQ KQ(_kqString<50>("kqFarmProgram"));

namespace {

void answerMessageBoxes() {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    for (const QLabel* label : box->findChildren<QLabel*>())
        if (!label->text().isEmpty()) std::printf("box: %s\n", qPrintable(label->text()));
    std::fflush(stdout);
    if (QPushButton* first = box->findChild<QPushButton*>()) first->click();
}

QString valueAfter(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], name) == 0) return QString::fromLocal8Bit(argv[i + 1]);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(__KQ::qtMessageHandler);
    QApplication application(argc, argv);
    if (ourProcessAlreadyExists(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName())) {
        std::printf("already running\n");
        return 0;
    }

    QTimer boxAnswers;
    QObject::connect(&boxAnswers, &QTimer::timeout, answerMessageBoxes);
    boxAnswers.start(20);

    if (const QString type = valueAfter(argc, argv, "-appType"); !type.isEmpty()) KQ.appInfo.appType = type.toInt();
    if (!KQ.SetupCfg(argc, argv, false)) return -1;

    std::printf("root=%s\nhost=%s\nuser=%s\nloaded=%d\nUIcolor=%d\nnServerName=%s\ndark=%d\n",
                qPrintable(KQ.paths.root.toQString()), qPrintable(KQ.appInfo.hostName.toQString()),
                qPrintable(KQ.appInfo.userName.toQString()), int(KQ.globalConfig->isLoaded()),
                KQ.globalConfig->getInt("UIcolor"), qPrintable(KQ.globalConfig->getString("nServerName").toQString()),
                int(QApplication::palette().color(QPalette::Window).lightness() < 128));
    std::fflush(stdout);

    auto* window = new QMainWindow;
    window->show();
    QObject::disconnect(&KQ, &__KQlog::signalLogUI, &KQ, &__KQlog::slotLogUI);
    KQ.appendBufferedLogToWidget();
    KQ.closeSplashScreen();
    KQ.log(3, 0x8, QStringLiteral("window shown"));

    const QString quitFile = valueAfter(argc, argv, "-quitWhen");
    QTimer quitCheck;
    QObject::connect(&quitCheck, &QTimer::timeout, [&] {
        if (quitFile.isEmpty() || QFile::exists(quitFile)) window->close();
    });
    quitCheck.start(20);
    const int result = application.exec();

    QObject::connect(&KQ, &__KQlog::signalLogUI, &KQ, &__KQlog::slotLogUI, Qt::UniqueConnection);
    delete window;
    KQ.shutdown();
    return result;
}

// kqtestFtp: tests the farm's website upload. It starts as every farm program does, steps
// aside when another copy runs, and shows its window until the user closes it.

#include "kqApplication.h"
#include "kqProcessCheck.h"
#include "kqtestFtp.h"

#include <QApplication>

// The application object exists before main, as in every farm program.
__KQ KQ(_kqString<50>("kqtestFtp"));

int main(int argc, char** argv) {
    qInstallMessageHandler(__KQ::qtMessageHandler);
    QApplication application(argc, argv);
    if (ourProcessAlreadyExists(QStringLiteral("kqtestFtp"))) return 0;
    if (!KQ.SetupCfg(argc, argv, false)) return -1;

    auto* window = new kqtestFtp(KQ);
    window->show();
    // While the window exists, the application object's lines go to its panes.
    QObject::connect(&KQ, &__KQlog::signalLogUI, window, &kqtestFtp::slotLogUI);
    QObject::disconnect(&KQ, &__KQlog::signalLogUI, &KQ, &__KQlog::slotLogUI);
    KQ.appendBufferedLogToWidget();
    KQ.closeSplashScreen();

    const int result = application.exec();

    QObject::connect(&KQ, &__KQlog::signalLogUI, &KQ, &__KQlog::slotLogUI);
    QObject::disconnect(&KQ, &__KQlog::signalLogUI, window, &kqtestFtp::slotLogUI);
    delete window;
    KQ.shutdown();
    return result;
}

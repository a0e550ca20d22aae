// kqtestFtp: tests the farm's website upload. It starts as every farm program does, steps
// aside when another copy runs, and shows its window until the user closes it, or until
// SIGTERM, SIGINT or SIGHUP close it the same way.

#include "kqApplication.h"
#include "kqLogLevels.h"
#include "kqProcessCheck.h"
#include "kqTerminationSignals.h"
#include "kqtestFtp.h"

#include <QApplication>

// The application object exists before main, as in every farm program.
__KQ KQ(_kqString<50>("kqtestFtp"));

int main(int argc, char** argv) {
    qInstallMessageHandler(__KQ::qtMessageHandler);
    QApplication application(argc, argv);
    if (ourProcessAlreadyExists(QStringLiteral("kqtestFtp"))) return 0;

    kqtestFtp* window = nullptr;
    kqTerminationSignals termination;
    QObject::connect(&termination, &kqTerminationSignals::terminationRequested, [&window](int signalNumber) {
        KQ.log(kqLogInfo, kqlfNoMessageBox,
               QStringLiteral("%1 received: closing").arg(QLatin1String(kqTerminationSignals::signalName(signalNumber))));
        // As the Close button does; and whatever box is open (the about window, a message
        // box, one of the start-up's before the window exists) ends too.
        if (window) window->on_buttonClose_clicked();
        QCoreApplication::exit(0);
    });

    if (!KQ.SetupCfg(argc, argv, false)) return -1;
    if (kqTerminationSignals::received()) {
        KQ.shutdown();
        return 0;
    }

    window = new kqtestFtp(KQ);
    window->show();
    // While the window exists, the application object's lines go to its panes.
    QObject::connect(&KQ, &__KQlog::signalLogUI, window, &kqtestFtp::slotLogUI);
    QObject::disconnect(&KQ, &__KQlog::signalLogUI, &KQ, &__KQlog::slotLogUI);
    KQ.appendBufferedLogToWidget();
    KQ.closeSplashScreen();

    const int result = application.exec();

    QObject::connect(&KQ, &__KQlog::signalLogUI, &KQ, &__KQlog::slotLogUI);
    QObject::disconnect(&KQ, &__KQlog::signalLogUI, window, &kqtestFtp::slotLogUI);
    delete std::exchange(window, nullptr);
    KQ.shutdown();
    return result;
}

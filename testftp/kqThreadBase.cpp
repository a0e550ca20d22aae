/*
 * Keeps the stop flags a worker polls: requestStop logs once and stopAndWait joins the thread,
 * each acting only on its first call.
 */
#include "kqThreadBase.h"

#include "kqStringQt.h"

_kqThreadBase::_kqThreadBase(QObject* logReceiver, const _kqString8_allSize<50>& threadName)
    : QThread(nullptr), name(threadName) {
    if (logReceiver) connect(this, SIGNAL(signalLog(int, int, QString)), logReceiver, SLOT(writeLog(int, int, QString)));
}

_kqThreadBase::~_kqThreadBase() {
    _kqThreadBase::requestStop();
    _kqThreadBase::stopAndWait();
}

void _kqThreadBase::writeLog(int kqLog_level, int error_ID, QString error_msg) {
    emit signalLog(kqLog_level, error_ID, error_msg);
}

void _kqThreadBase::requestStop() {
    // The exchange lets only the first caller log, even when several threads ask.
    if (stopRequested.exchange(true)) return;
    _kqThreadBase::writeLog(kqLogDetail, kqlfNoMessageBox | kqlfFilesOnly,
                            QStringLiteral("Telling thread %1 to end execution. ").arg(name.toQString()));
}

void _kqThreadBase::stopAndWait() {
    // A second call, such as the destructor's after an explicit one, returns without waiting
    // again.
    if (stopped.exchange(true)) return;
    stopRequested = true;
    wait();
}

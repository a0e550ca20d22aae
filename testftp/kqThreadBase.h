#pragma once
// _kqThreadBase: a named worker thread that passes its log lines on (to the application
// object's writeLog slot when one is given) and can be asked to stop.

#include "kqString.h"
#include "kqLogLevels.h"

#include <QThread>
#include <atomic>

class _kqThreadBase : public QThread {
    Q_OBJECT

public:
    // logReceiver: an object with a slot writeLog(int, int, QString) (the application
    // object), or null when the caller connects signalLog itself. threadName: one of
    // kqThreadNames.h.
    _kqThreadBase(QObject* logReceiver, const _kqString8_allSize<50>& threadName);
    ~_kqThreadBase() override;

    const _kqString8_allSize<50>& threadName() const { return name; }

    // Asks the thread to end; logged once.
    virtual void requestStop();
    // Asks the thread to end and waits for it.
    virtual void stopAndWait();

signals:
    void signalLog(int kqLog_level, int error_ID, QString error_msg);

public slots:
    void writeLog(int kqLog_level, int error_ID, QString error_msg);

protected:
    bool isStopRequested() const { return stopRequested; }

private:
    _kqString8_allSize<50> name;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> stopped{false};
};

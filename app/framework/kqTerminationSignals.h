#pragma once
// kqTerminationSignals: SIGTERM, SIGINT and SIGHUP (what a logout, a service manager,
// Ctrl+C and a closed terminal send) as a Qt signal in the event loop, so that a program
// ends the way its user would end it: its workers stopped, its logs written, exit code 0.
// The handler does the only safe thing, writing the signal's number to a socket; a socket
// notifier reads it in the event loop of the thread that made the object.

#include <QObject>

class QSocketNotifier;

class kqTerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers of the three signals; one object per process. Signals that
    // come before the event loop runs wait in the socket.
    explicit kqTerminationSignals(QObject* parent = nullptr);
    // Gives the three signals their default actions back.
    ~kqTerminationSignals() override;
    kqTerminationSignals(const kqTerminationSignals&) = delete;
    kqTerminationSignals& operator=(const kqTerminationSignals&) = delete;

    // Whether one of the signals has come, read or not.
    static bool received();
    // "SIGTERM", "SIGINT", "SIGHUP".
    static const char* signalName(int signalNumber);

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignals();

    QSocketNotifier* notifier = nullptr;
};

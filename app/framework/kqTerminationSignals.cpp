/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal. The handler writes each signal's number as
 * one byte into one end of a socket pair. A QSocketNotifier on the other end runs readSignals in
 * the event loop, which emits terminationRequested once per byte. The sockets and the flag live at
 * file scope, shared by the handler and the object.
 */
#include "kqTerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int terminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the notifier; -1 while no object is alive.
std::atomic<int> handlerSocket{-1};
int readerSocket = -1;
volatile std::sig_atomic_t signalSeen = 0;

// Saving and restoring errno keeps the handler's write from changing errno for the code it
// interrupted.
extern "C" void onTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    signalSeen = 1;
    const int socket = handlerSocket.load(std::memory_order_relaxed);
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    if (socket >= 0 && ::write(socket, &number, 1) < 0) {
        // The socket is full (it does not block): the signals waiting in it say enough.
    }
    errno = savedErrno;
}

void setAction(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : terminationSignals) sigaction(number, &action, nullptr);
}

}  // namespace

kqTerminationSignals::kqTerminationSignals(QObject* parent) : QObject(parent) {
    int sockets[2];
    // On failure nothing is installed and notifier stays null, so the destructor does nothing and
    // the signals keep their default actions.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets) != 0) return;
    readerSocket = sockets[0];
    handlerSocket = sockets[1];
    notifier = new QSocketNotifier(readerSocket, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &kqTerminationSignals::readSignals);
    setAction(onTerminationSignal);
}

kqTerminationSignals::~kqTerminationSignals() {
    if (!notifier) return;
    // Default actions come back before the sockets close, so the handler can no longer run against
    // a closed descriptor.
    setAction(SIG_DFL);
    delete notifier;
    ::close(handlerSocket.exchange(-1));
    ::close(readerSocket);
    readerSocket = -1;
}

bool kqTerminationSignals::received() { return signalSeen != 0; }

const char* kqTerminationSignals::signalName(int signalNumber) {
    switch (signalNumber) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

void kqTerminationSignals::readSignals() {
    unsigned char numbers[16];
    for (;;) {
        // The socket does not block, so the loop takes up to 16 bytes at a time until read returns
        // 0 or -1, which leaves the socket drained.
        const ssize_t count = ::read(readerSocket, numbers, sizeof numbers);
        if (count <= 0) return;
        for (ssize_t i = 0; i < count; ++i) emit terminationRequested(numbers[i]);
    }
}

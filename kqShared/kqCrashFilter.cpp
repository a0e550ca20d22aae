/*
 * Reports a fatal signal as one log line and then lets the signal end the program. install sets
 * one handler for the five crash signals, running on a per-thread alternate stack. setReport
 * stores the descriptors, the error-log header and the local-time offset in plain globals, because
 * the handler may read only these. kqCrashScope keeps a per-thread chain of place names, and the
 * handler appends the innermost one.
 */
#include "kqCrashFilter.h"

#include "kqPlatformFiles.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Gives the handler its own stack, so a stack overflow can still be reported.
constexpr size_t alternateStackBytes = 64 * 1024;

// Initial-exec: reading it in the handler must not allocate.
thread_local const char* currentPlace __attribute__((tls_model("initial-exec"))) = nullptr;

std::atomic<int> mainLogFd{-1};
std::atomic<int> errorLogFd{-1};
std::atomic<long> localOffsetSeconds{0};
std::atomic<bool> crashing{false};
char errorEntryHeader[256];
// Set to 0 by setReport while the header bytes change, so a crash during the copy writes no header
// instead of half of one.
std::atomic<size_t> errorEntryHeaderLength{0};

// Builds text in a fixed buffer without allocating; what does not fit is cut.
struct LineBuffer {
    char text[1024];
    size_t length = 0;

    void add(const char* part, size_t count) {
        // Clamps to the space left, so text past 1024 bytes is cut off rather than overflowing.
        if (count > sizeof text - length) count = sizeof text - length;
        std::memcpy(text + length, part, count);
        length += count;
    }
    void add(const char* part) { add(part, std::strlen(part)); }
    // Digits are collected lowest first and then added in reverse. With value 7 and minDigits 2,
    // the collected digits are "7","0", which gives "07".
    void addDecimal(unsigned long value, int minDigits = 1) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 || n < minDigits);
        while (n > 0) add(&digits[--n], 1);
    }
    void addHex(uintptr_t value) {
        // Two hex digits per byte is enough for any uintptr_t.
        char digits[2 * sizeof value];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value > 0);
        add("0x");
        while (n > 0) add(&digits[--n], 1);
    }
};

const char* signalText(int signalNumber) {
    switch (signalNumber) {
    case SIGSEGV: return "Access violation";
    case SIGBUS: return "Bus error";
    case SIGFPE: return "Arithmetic error";
    case SIGILL: return "Illegal instruction";
    case SIGABRT: return "Abort";
    default: return "Signal";
    }
}

void describeInto(LineBuffer& line, int signalNumber, const void* address) {
    line.add(signalText(signalNumber));
    line.add(" (signal ");
    line.addDecimal(unsigned(signalNumber));
    // SIGABRT is raised by the program, not by a faulting access, so it carries no address.
    if (signalNumber != SIGABRT) {
        line.add(", address ");
        line.addHex(reinterpret_cast<uintptr_t>(address));
    }
    line.add(") ");
}

void onCrash(int signalNumber, siginfo_t* info, void*) {
    // Only the first crash writes a line. A second crashing thread skips the writing and goes
    // straight to raise.
    if (!crashing.exchange(true)) {
        LineBuffer line;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // The clock time is shifted by the stored offset, and the double modulo keeps it in
        // 0..86399 even when the sum is negative. For example, 90061 gives 3661, which prints
        // "01:01.01".
        const long ofDay = ((now.tv_sec + localOffsetSeconds.load()) % 86400 + 86400) % 86400;
        line.addDecimal(unsigned(ofDay / 3600), 2);
        line.add(":");
        line.addDecimal(unsigned(ofDay / 60 % 60), 2);
        line.add(".");
        line.addDecimal(unsigned(ofDay % 60), 2);
        line.add("| ERR ");
        describeInto(line, signalNumber, info ? info->si_addr : nullptr);
        if (currentPlace) {
            line.add("Exception at ");
            line.add(currentPlace);
        }
        line.add("\r\n");

        kqPlatform::writeAll(STDERR_FILENO, line.text, line.length);
        if (const int fd = mainLogFd.load(); fd >= 0) kqPlatform::writeAll(fd, line.text, line.length);
        if (const int fd = errorLogFd.load(); fd >= 0) {
            // One write, so that the entry stays whole in the shared file.
            LineBuffer entry;
            entry.add(errorEntryHeader, errorEntryHeaderLength.load());
            entry.add(line.text, line.length);
            entry.add("\r\n");
            kqPlatform::writeAll(fd, entry.text, entry.length);
        }
    }
    // The handler was reset on entry: the signal now does what it would have done.
    raise(signalNumber);
}

struct AlternateStack {
    std::unique_ptr<char[]> memory;
    // Disables the alternate stack at thread exit, before unique_ptr frees the memory behind it.
    ~AlternateStack() {
        if (!memory) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
};

thread_local AlternateStack threadStack;

}  // namespace

namespace kqCrashFilter {

void install() {
    static std::atomic<bool> installed{false};
    // Only the first call installs the handler; later calls return at once.
    if (installed.exchange(true)) return;
    prepareThread();
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    // SA_SIGINFO supplies si_addr, and SA_ONSTACK uses the alternate stack. SA_RESETHAND restores
    // the default action, so the raise in onCrash ends the program.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // The other crash signals are blocked while the handler runs, so they cannot interrupt the
    // writing.
    for (const int signalNumber : crashSignals) sigaddset(&action.sa_mask, signalNumber);
    for (const int signalNumber : crashSignals) sigaction(signalNumber, &action, nullptr);
}

void prepareThread() {
    if (threadStack.memory) return;
    threadStack.memory = std::make_unique<char[]>(alternateStackBytes);
    stack_t stack{};
    stack.ss_sp = threadStack.memory.get();
    stack.ss_size = alternateStackBytes;
    // If sigaltstack fails, the memory is freed, so a later call may try again.
    if (sigaltstack(&stack, nullptr) != 0) threadStack.memory.reset();
}

void setReport(int mainFd, int errorFd, const QString& header) {
    std::tm fields{};
    const time_t now = time(nullptr);
    localtime_r(&now, &fields);
    // localtime_r may not be called in the handler, so the offset is taken here once. Clock
    // changes after this call are not followed.
    localOffsetSeconds = fields.tm_gmtoff;

    // The header is cut to the 256-byte buffer.
    const QByteArray bytes = header.toLatin1().left(int(sizeof errorEntryHeader));
    errorEntryHeaderLength = 0;
    std::memcpy(errorEntryHeader, bytes.constData(), size_t(bytes.size()));
    errorEntryHeaderLength = size_t(bytes.size());
    mainLogFd = mainFd;
    errorLogFd = errorFd;
}

QString describe(int signalNumber, const void* address) {
    LineBuffer line;
    describeInto(line, signalNumber, address);
    return QString::fromLatin1(line.text, qsizetype(line.length));
}

}  // namespace kqCrashFilter

// Each scope saves the enclosing place and puts it back on destruction, so nested scopes unwind in
// order.
kqCrashScope::kqCrashScope(const char* place) : outer(currentPlace) { currentPlace = place; }

kqCrashScope::~kqCrashScope() { currentPlace = outer; }

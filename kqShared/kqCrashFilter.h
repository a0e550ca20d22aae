#pragma once
// The crash filter: when the program faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) or aborts
// (SIGABRT), a handler on an alternate stack writes one line that describes the crash
// into the log files, then raises the signal again so that the program ends as it
// would have without the filter (core file, exit status).
//
// The handler calls only async-signal-safe functions: the texts it needs (the error
// log's entry header, the local-time offset) are prepared beforehand by setReport.
//
// The line has the form of a log line of level 1:
//   "hh:mm.ss| ERR Access violation (signal 11, address 0x10) Exception at ftpExecute"
// "Exception at <place>" names the innermost kqCrashScope of the crashing thread.

#include <QString>

namespace kqCrashFilter {

// Installs the handler for the five signals, and an alternate stack for the calling
// thread. Further calls change nothing.
void install();

// An alternate stack for the calling thread, so that a stack overflow there is
// reported too. Threads other than the one that called install call this first.
void prepareThread();

// Where a crash is written: the main log and the error log (descriptors that stay valid
// for the program's life, or -1), and the header line put before the error-log entry.
// The crash line also goes to standard error.
void setReport(int mainLogFd, int errorLogFd, const QString& errorEntryHeader);

// The description of a signal as the handler writes it, e.g. "Access violation
// (signal 11, address 0x10) ". Also the form for tests.
QString describe(int signalNumber, const void* address);

}  // namespace kqCrashFilter

// Names the work a thread is doing, for the crash line; scopes nest.
class kqCrashScope {
public:
    explicit kqCrashScope(const char* place);  // a text that lives as long as the scope
    ~kqCrashScope();
    kqCrashScope(const kqCrashScope&) = delete;
    kqCrashScope& operator=(const kqCrashScope&) = delete;

private:
    const char* outer;
};

// A helper process for the log-file and crash-filter tests.
//   kqSharedProbe append <file> <tag> <count>   appends <count> error-log entries
//   kqSharedProbe crash <kind> <mainLog> <errorLog>   crashes: fault, abort, divide, overflow
#include "kqCrashFilter.h"
#include "kqLogFile.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int appendEntries(const char* file, const char* tag, int count) {
    _kqLogfile log(0, _kqLogfile::Writing::EveryLine);
    log.setLogFileName(QString::fromLocal8Bit(file));
    // An entry of several lines, long enough that a torn write would show.
    const QString body = QString(300, QLatin1Char(tag[0]));
    for (int i = 0; i < count; ++i)
        log.addLog(QStringLiteral("[%1]   8.3.03\r\n%1 %2 begin\n%3\n%1 %2 end\r\n").arg(tag).arg(i).arg(body));
    return 0;
}

// Deep enough to run off any thread stack; the array keeps the frames from being merged.
volatile int depthLimit = 1 << 30;

int recurse(int depth) {
    if (depth > depthLimit) return 0;
    volatile char frame[1024];
    frame[0] = char(depth);
    return recurse(depth + 1) + frame[0];
}

// A real division trap, also in the sanitizer build (which would catch it first).
__attribute__((no_sanitize("integer-divide-by-zero"))) int divide(int numerator, int denominator) {
    return numerator / denominator;
}

int crash(const char* kind, const char* mainLog, const char* errorLog) {
    kqCrashFilter::install();
    const int mainFd = ::open(mainLog, O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int errorFd = ::open(errorLog, O_WRONLY | O_CREAT | O_APPEND, 0644);
    kqCrashFilter::setReport(mainFd, errorFd, QStringLiteral("[ProbeHost]   8.3.03\r\n"));
    kqCrashScope outer("probeOuter");
    kqCrashScope inner("probeWork");

    if (std::strcmp(kind, "fault") == 0) {
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
    } else if (std::strcmp(kind, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(kind, "divide") == 0) {
        volatile int zero = 0;
        std::printf("%d\n", divide(7, zero));
    } else if (std::strcmp(kind, "overflow") == 0) {
        std::printf("%d\n", recurse(0));
    }
    return 3;  // not reached
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "append") == 0) return appendEntries(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 5 && std::strcmp(argv[1], "crash") == 0) return crash(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: kqSharedProbe append <file> <tag> <count> | crash <kind> <mainLog> <errorLog>\n");
    return 2;
}

// The crash filter in a helper process: the line it writes into both logs, and the end
// of the process by the signal that crashed it.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

namespace {

// Runs the probe and gives the signal that ended it (0 when it exited).
int crashProbe(const char* kind, const QString& mainLog, const QString& errorLog) {
    const QByteArray main = mainLog.toLocal8Bit(), error = errorLog.toLocal8Bit();
    std::string program = KQ_SHARED_PROBE, crash = "crash", what = kind;
    char* argv[] = {program.data(), crash.data(), what.data(), const_cast<char*>(main.constData()),
                    const_cast<char*>(error.constData()), nullptr};
    // Keep core files of the expected crashes out of the way.
    char noCore[] = "ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0:disable_coredump=1";
    char* env[] = {noCore, nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, KQ_SHARED_PROBE, nullptr, nullptr, argv, env) != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

QString contents(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromLatin1(in.readAll()) : QString();
}

struct CrashCase {
    const char* kind;
    int signalNumber;
    const char* description;  // a pattern
};

TEST(CrashFilter, WritesTheCrashLineAndEndsByTheSignal) {
    const CrashCase cases[] = {
        {"fault", SIGSEGV, "Access violation \\(signal 11, address 0x[0-9a-f]+\\) "},
        {"overflow", SIGSEGV, "Access violation \\(signal 11, address 0x[0-9a-f]+\\) "},
        {"abort", SIGABRT, "Abort \\(signal 6\\) "},
        {"divide", SIGFPE, "Arithmetic error \\(signal 8, address 0x[0-9a-f]+\\) "},
    };
    for (const CrashCase& crash : cases) {
        SCOPED_TRACE(crash.kind);
        QTemporaryDir temp;
        const QString mainLog = temp.filePath("TEST_Probe.txt"), errorLog = temp.filePath("_ERROR.txt");
        EXPECT_EQ(crashProbe(crash.kind, mainLog, errorLog), crash.signalNumber);

        const QString line = QStringLiteral("\\d\\d:\\d\\d\\.\\d\\d\\| ERR ") + QLatin1String(crash.description) +
                             QStringLiteral("Exception at probeWork\r\n");
        const QString main = contents(mainLog);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + line + u'$').match(main).hasMatch()) << main.toStdString();
        const QString entry = contents(errorLog);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\[ProbeHost\\]   8\\.3\\.03\r\n") + line + QStringLiteral("\r\n$"))
                .match(entry)
                .hasMatch())
            << entry.toStdString();
    }
}

}  // namespace

/*
 * Helpers the storage tests share: whole-file reads and writes checked with gtest, reproducible
 * pseudo-random bytes, external programs run to their exit code, and work run in a forked child so
 * that resource limits and dropped rights never reach the test process.
 */
#include "kqStorageTestSupport.h"

#include "kqStringQt.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // An ASSERT here only leaves this helper, so the calling test goes on after a failed write.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray patternBytes(int count, int seed) {
    QByteArray bytes(count, Qt::Uninitialized);
    // The same seed always gives the same bytes; XOR with the seed gives each seed its own stream.
    uint32_t state = 0x9E3779B9u ^ uint32_t(seed);
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top 8 bits of each linear congruential step are used, because its low bits repeat
        // with short periods; modulo 64 keeps each byte in 0..63.
        bytes[i] = char((state >> 24) % 64);  // 64 symbols: some redundancy for the compressor
    }
    return bytes;
}

_kqString8_allSize<500> path8(const QString& path) { return _kqString8_allSize<500>(path); }

int exitCodeOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A start failure, a run past 60 seconds and a crash all give -1000, which no real exit code
    // can equal.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return -1000;
    return process.exitCode();
}

int resultInChild(const std::function<int()>& work) {
    const pid_t child = fork();
    // _exit leaves the parent's atexit handlers and copied stdio buffers unrun in the child.
    if (child == 0) _exit(work());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1000;
    // Only the low 8 bits of work's result survive, so a work result of 256 reads as 0.
    return WEXITSTATUS(status);
}

int resultInChildWithFileSizeLimit(rlim_t fileSizeBytes, const std::function<int()>& work) {
    return resultInChild([&] {
        // The limit lives in the child's scope around work alone.
        const FileSizeLimit limit(fileSizeBytes);
        return work();
    });
}

int resultInUnprivilegedChild(const std::function<int()>& work) {
    return resultInChild([&] {
        constexpr uid_t nobody = 65534;
        // Groups and group go first, because once the user id is no longer root, setgroups and
        // setgid are refused; 250 marks a child that could not drop its rights.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) return 250;
        return work();
    });
}

// Benchmarks of the FTP mirror (timing and BENCH lines by kqBenchTiming.h):
// - compare of 200,000 entries per side against copying the same two lists (the floor
//   of any pass over them), and 400,000 against twice 200,000 (1.0 is linear);
// - a mirror of 2,000 small files to a local FTP server (the tests' pyftpdlib server)
//   against `lftp mirror -R` of the same tree to the same server, lftp's start-up taken out.

#include "ftpTestServer.h"
#include "kqBenchTiming.h"
#include "kqFtpCompare.h"
#include "kqFtpSync.h"
#include "kqStringQt.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "kqFtpBench: %s\n", what);
    std::exit(1);
}

// A site of `count` entries: job folders of 100 pictures and pages each. The remote
// side has the same names, with a third of the files changed and some extra ones.
struct SiteLists {
    explicit SiteLists(int count) {
        for (int i = 0; i < count; ++i) {
            _FtpFileEntry entry{};
            const int job = i / 100;
            entry.folder = QStringLiteral("job%1").arg(job, 6, 10, QLatin1Char('0'));
            entry.name = QStringLiteral("p%1_t.jpg").arg(i % 100, 4, 10, QLatin1Char('0'));
            entry.size = 1000 + i % 7;
            entry.time = 1000;
            local.push_back(entry);
            entry.time = 2000;
            if (i % 3 == 0) entry.size += 1;
            if (i % 50 == 0) entry.name = QStringLiteral("old%1.htm").arg(i);
            remote.push_back(entry);
        }
        sortEntries(local.data(), 0, count - 1);
        sortEntries(remote.data(), 0, count - 1);
    }
    int count() const { return int(local.size()); }

    std::vector<_FtpFileEntry> local, remote;
};

// The compare of fresh copies of both lists; the copying is not timed.
double compareSeconds(const SiteLists& lists) {
    std::vector<_FtpFileEntry> local = lists.local, remote = lists.remote;
    int localCount = lists.count(), remoteCount = lists.count();
    const double seconds =
        secondsOf([&] { dropUpToDate(local.data(), localCount, remote.data(), remoteCount); });
    if (localCount == lists.count()) fail("the compare kept every entry");
    return seconds;
}

void benchCompare() {
    const int runs = 7;
    const SiteLists lists200(200000), lists400(400000);

    std::vector<_FtpFileEntry> local(lists200.count()), remote(lists200.count());
    Comparison againstCopy;
    for (int run = 0; run < runs; ++run) {
        againstCopy.ours.add(compareSeconds(lists200));
        againstCopy.reference.add(secondsOf([&] {
            std::copy(lists200.local.begin(), lists200.local.end(), local.begin());
            std::copy(lists200.remote.begin(), lists200.remote.end(), remote.begin());
        }));
    }
    printBench("compare 200000 entries", againstCopy, "copying both lists");

    Comparison linear;
    for (int run = 0; run < runs; ++run) {
        linear.ours.add(compareSeconds(lists400));
        linear.reference.add(2 * compareSeconds(lists200));
    }
    printBench("compare 400000 entries", linear, "twice 200000");
}

bool runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void benchMirror() {
    QTemporaryDir work;
    const QString local = work.filePath(QStringLiteral("jobData")), root = work.filePath(QStringLiteral("server"));
    for (int i = 0; i < 2000; ++i) {
        const QString folder = local + QStringLiteral("/job%1").arg(i / 100, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/index%1.htm").arg(i % 100));
        if (!file.open(QIODevice::WriteOnly)) fail("cannot write the local tree");
        file.write(QByteArray(200 + i % 300, 'x'));
    }
    QDir().mkpath(root);
    FtpTestServer server(root);
    if (!server.isListening()) fail("the FTP server did not start");

    _kqFtpSettings settings;
    settings.fServer = QStringLiteral("127.0.0.1");
    settings.fServerPort = server.serverPort();
    settings.fUser = QString::fromLatin1(FtpTestServer::user);
    settings.fPass = QString::fromLatin1(FtpTestServer::password);
    settings.fPath = QStringLiteral("ours");
    settings.localFolder = local;
    settings.fUploadGlobalTables = settings.fUploadJobSites = true;
    _kqFTPSync mirror;

    const QString lftpLogin = QStringLiteral("%1,%2").arg(FtpTestServer::user, FtpTestServer::password);
    const QStringList lftpStart = {QStringLiteral("-c"), QStringLiteral("set cmd:interactive no; quit")};
    const QStringList lftpMirror = {
        QStringLiteral("-u"), lftpLogin, QStringLiteral("-p"), QString::number(server.serverPort()), QStringLiteral("-e"),
        QStringLiteral("set net:max-retries 1; mirror -R --no-perms '%1' /lftp; quit").arg(local),
        QStringLiteral("127.0.0.1")};

    const int runs = 5;
    Comparison times;
    for (int run = 0; run < runs; ++run) {
        QDir(root + QStringLiteral("/ours")).removeRecursively();
        QDir(root).mkpath(QStringLiteral("ours"));
        QDir(root + QStringLiteral("/lftp")).removeRecursively();

        const double ours = secondsOf([&] {
            mirror.settings = settings;
            mirror.runSyncSteps();
        });
        times.ours.add(ours);
        if (mirror.failedCount() != 0 || mirror.localEntries().count() != 2020) {
            std::fprintf(stderr, "%d failed, %d copied\n", mirror.failedCount(), mirror.localEntries().count());
            fail("the mirror did not copy the tree");
        }

        const double startup = secondsOf([&] { runProgram(QStringLiteral("lftp"), lftpStart); });
        const double whole = secondsOf([&] {
            if (!runProgram(QStringLiteral("lftp"), lftpMirror)) fail("lftp mirror failed");
        });
        times.reference.add(whole - startup);
        std::fprintf(stderr, "mirror run %d: ours %.3f s, lftp %.3f s\n", run + 1, ours, whole - startup);
    }
    if (QDir(root + QStringLiteral("/lftp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 20)
        fail("lftp did not copy the tree");
    printBench("mirror 2000 small files to loopback FTP", times, "lftp mirror -R");
}

}  // namespace

int main() {
    benchCompare();
    benchMirror();
    return 0;
}

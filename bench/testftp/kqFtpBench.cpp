// Benchmarks of the FTP mirror, printed as
//   BENCH <work>\t<ours in s>\t<reference in s>\t<ratio>\t<runs>
// (medians of alternated runs).
// - compare of 200,000 entries per side against copying the same two lists (the floor
//   of any pass over them), and 400,000 against twice 200,000 (1.0 is linear);
// - a mirror of 2,000 small files to a local FTP server (pyftpdlib) against
//   `lftp mirror -R` of the same tree to the same server, lftp's start-up taken out.

#include "kqFtpCompare.h"
#include "kqFtpSync.h"
#include "kqStringQt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "kqFtpBench: %s\n", what);
    std::exit(1);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printBench(const char* work, double ours, double reference, int runs) {
    std::printf("BENCH %s\t%.6f\t%.6f\t%.3f\t%d\n", work, ours, reference, ours / reference, runs);
    std::fflush(stdout);
}

// A site of `count` entries: job folders of 100 pictures and pages each. The remote
// side has the same names, with a third of the files changed and some extra ones.
void makeLists(int count, std::vector<_FtpFileEntry>& local, std::vector<_FtpFileEntry>& remote) {
    local.clear();
    remote.clear();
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

double compareSeconds(int count, int runs) {
    std::vector<_FtpFileEntry> local, remote;
    makeLists(count, local, remote);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        std::vector<_FtpFileEntry> localCopy = local, remoteCopy = remote;
        int localCount = count, remoteCount = count;
        times.push_back(seconds([&] { dropUpToDate(localCopy.data(), localCount, remoteCopy.data(), remoteCount); }));
        if (localCount == count) fail("the compare kept every entry");
    }
    return median(times);
}

double copySeconds(int count, int runs) {
    std::vector<_FtpFileEntry> local, remote;
    makeLists(count, local, remote);
    std::vector<_FtpFileEntry> localCopy(count), remoteCopy(count);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(seconds([&] {
            std::copy(local.begin(), local.end(), localCopy.begin());
            std::copy(remote.begin(), remote.end(), remoteCopy.begin());
        }));
    return median(times);
}

void benchCompare() {
    const int runs = 7;
    const double ours200 = compareSeconds(200000, runs);
    printBench("compare 200000 entries (reference: copying both lists)", ours200, copySeconds(200000, runs), runs);
    printBench("compare 400000 entries (reference: twice 200000)", compareSeconds(400000, runs), 2 * ours200, runs);
}

class FtpServer {
public:
    explicit FtpServer(const QString& root) {
        process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(KQ_SOURCE_DIR "/tests/testftp/ftpTestServer.py"), root});
        while (process.waitForStarted(5000) && !process.canReadLine())
            if (!process.waitForReadyRead(10000)) break;
        const QByteArray line = process.readLine().trimmed();
        if (line.startsWith("PORT ")) port = line.mid(5).toInt();
    }
    ~FtpServer() {
        process.kill();
        process.waitForFinished(5000);
    }
    QProcess process;
    int port = 0;
};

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
    const QString empty = work.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    FtpServer server(root);
    if (server.port == 0) fail("the FTP server did not start");

    _kqFtpSettings settings;
    settings.fServer = QStringLiteral("127.0.0.1");
    settings.fServerPort = server.port;
    settings.fUser = QStringLiteral("farm");
    settings.fPass = QStringLiteral("s3cret pass");
    settings.fPath = QStringLiteral("ours");
    settings.localFolder = local;
    settings.fUploadGlobalTables = settings.fUploadJobSites = true;
    _kqFTPSync mirror;

    const QString lftpLogin = QStringLiteral("farm,s3cret pass");
    const QStringList lftpStart = {QStringLiteral("-c"), QStringLiteral("set cmd:interactive no; quit")};
    auto lftpMirror = [&](const QString& from) {
        return QStringList{QStringLiteral("-u"), lftpLogin, QStringLiteral("-p"), QString::number(server.port),
                           QStringLiteral("-e"),
                           QStringLiteral("set net:max-retries 1; mirror -R --no-perms '%1' /lftp; quit").arg(from),
                           QStringLiteral("127.0.0.1")};
    };

    const int runs = 5;
    std::vector<double> ours, lftp;
    for (int run = 0; run < runs; ++run) {
        QDir(root + QStringLiteral("/ours")).removeRecursively();
        QDir(root).mkpath(QStringLiteral("ours"));
        QDir(root + QStringLiteral("/lftp")).removeRecursively();

        ours.push_back(seconds([&] {
            mirror.settings = settings;
            mirror.runSyncSteps();
        }));
        if (mirror.failedCount() != 0 || mirror.localEntries().count() != 2020) {
            std::fprintf(stderr, "%d failed, %d copied\n", mirror.failedCount(), mirror.localEntries().count());
            fail("the mirror did not copy the tree");
        }

        const double startup = seconds([&] { runProgram(QStringLiteral("lftp"), lftpStart); });
        const double whole = seconds([&] {
            if (!runProgram(QStringLiteral("lftp"), lftpMirror(local))) fail("lftp mirror failed");
        });
        lftp.push_back(whole - startup);
        std::fprintf(stderr, "mirror run %d: ours %.3f s, lftp %.3f s\n", run + 1, ours.back(), lftp.back());
    }
    if (QDir(root + QStringLiteral("/lftp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 20)
        fail("lftp did not copy the tree");
    printBench("mirror 2000 small files to loopback FTP (reference: lftp mirror -R)", median(ours), median(lftp), runs);
}

}  // namespace

int main() {
    benchCompare();
    benchMirror();
    return 0;
}

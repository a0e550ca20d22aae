// Benchmarks of the FTP mirror (timing and BENCH lines by kqBenchTiming.h):
// - the compare of 100,000 and of 199,999 entries a side (the most a list holds) against
//   reading every byte of the same two lists, and 199,999 against 100,000 scaled (1.0 is
//   linear); both on fresh copies of the lists, the copying not timed;
// - the local scan of a job data folder of 80,800 entries against `find <folder> | sort`
//   of the same tree, both timed as CPU time (ours: the scanning thread; the reference:
//   the shell, find and sort together), the reference's start-up (the same pipeline over
//   an empty folder) taken out; and against `find -printf` of each entry's name, size and
//   time, which looks every entry up as the scan does (plain find does not);
// - a mirror of 2,000 small files to a local FTP server (the tests' pyftpdlib server)
//   against `lftp mirror -R` of the same tree to the same server, timed by the clock:
//   plain lftp, which stores each file under its name, and lftp with temporary files
//   (`xfer:use-temp-file`: a temporary name, then a rename, the same safety as the
//   mirror's); then a second run of each, with nothing to upload. lftp does what the
//   mirror does (no FEAT, no MFMT or SITE UTIME after each upload), its start-up is taken
//   out, and the runs alternate;
// - the same 2,000 files to Debian's proftpd with mod_tls and its defaults (every data
//   connection resumes the control connection's session) over TLS 1.3 alone, against `lftp
//   mirror -R` with ftp:ssl-force to the same server and against the same mirror to a proftpd
//   speaking TLS 1.2 alone, by the clock, ours, lftp and ours over TLS 1.2 in turn; each of our
//   runs takes one login (the server's command log);
// - a changed page of 9 MB to a server that reads uploads at 300 kB/s (the tests' pyftpdlib
//   server), replaced whole by the mirror, against `lftp put` and `curl -T` of the same
//   file to the same server, by the clock: the reply that ends the upload comes only once
//   the server has read the megabytes still in the sockets' buffers, which each client
//   waits for;
// - ten new pages to a server that answers each upload 10 seconds after its last byte (it
//   scans the file first; the tests' pyftpdlib server, which answers the clock probe so
//   too), by the mirror against `lftp mirror -R` and `curl -T` of the same pages to the same
//   server, by the clock: each client waits for each answer.

#include "debianFtpServer.h"
#include "ftpTestServer.h"
#include "ftpTestTree.h"
#include "kqBenchTiming.h"
#include "kqFtpCompare.h"
#include "kqFtpSync.h"
#include "kqFtpTls.h"
#include "kqStringQt.h"
#include "testCertificates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

// Fresh copies of both lists (not timed), then the work on them.
struct ListCopies {
    explicit ListCopies(const SiteLists& lists) : local(lists.local), remote(lists.remote) {}
    std::vector<_FtpFileEntry> local, remote;
};

double compareSeconds(const SiteLists& lists) {
    ListCopies copies(lists);
    int localCount = lists.count(), remoteCount = lists.count();
    const double seconds = cpuSecondsOf(
        [&] { planTransfers(copies.local.data(), localCount, copies.remote.data(), remoteCount); });
    if (localCount == lists.count()) fail("the compare kept every entry");
    return seconds;
}

// Every byte of both lists read once, 8 at a time.
double readingSeconds(const SiteLists& lists) {
    ListCopies copies(lists);
    uint64_t sum = 0;
    const double seconds = cpuSecondsOf([&] {
        for (const std::vector<_FtpFileEntry>* list : {&copies.local, &copies.remote}) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(list->data());
            const size_t size = list->size() * sizeof(_FtpFileEntry);
            for (size_t i = 0; i + 8 <= size; i += 8) {
                uint64_t word;
                std::memcpy(&word, bytes + i, sizeof word);
                sum += word;
            }
        }
    });
    asm volatile("" : : "r"(sum));
    return seconds;
}

void benchCompare() {
    const int runs = 7;
    const SiteLists lists100(100000), listsFull(_kqFtpEntryList::maxEntries);
    for (const SiteLists* lists : {&lists100, &listsFull}) {
        Comparison againstReading;
        for (int run = 0; run < runs; ++run) {
            againstReading.ours.add(compareSeconds(*lists));
            againstReading.reference.add(readingSeconds(*lists));
        }
        printBench("compare " + std::to_string(lists->count()) + " entries a side", againstReading,
                   "reading every byte of both lists");
    }

    Comparison linear;
    const double scale = double(listsFull.count()) / lists100.count();
    for (int run = 0; run < runs; ++run) {
        linear.ours.add(compareSeconds(listsFull));
        linear.reference.add(scale * compareSeconds(lists100));
    }
    printBench("compare " + std::to_string(listsFull.count()) + " entries a side", linear,
               "100000 entries, scaled");
}

// The settings of a mirror of `local` that takes every entry of a job site.
_kqFtpSettings siteSettings(const QString& local) {
    _kqFtpSettings settings;
    settings.fServer = QStringLiteral("127.0.0.1");
    settings.localFolder = local;
    settings.fUploadGlobalTables = settings.fUploadJobSites = true;
    settings.fUploadImgRGBsmall = settings.fUploadImgRGB = settings.fUploadImgAlpha = true;
    return settings;
}

void writeFile(const QString& path, qsizetype size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) fail("cannot write the local tree");
    file.write(QByteArray(size, 'x'));
}

// 800 job sites of 100 pictures and pages each: 80,800 entries.
void writeJobSites(const QString& local) {
    static const char* const kinds[] = {"p%1_t.jpg", "p%1.jpg", "p%1_a.jpg", "page%1.htm"};
    for (int job = 0; job < 800; ++job) {
        const QString folder = local + QStringLiteral("/job%1").arg(job, 4, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int i = 0; i < 100; ++i)
            writeFile(folder + u'/' + QString::fromLatin1(kinds[i % 4]).arg(i, 4, 10, QLatin1Char('0')), 100 + i);
    }
}

// The CPU time of a shell command line and of everything it starts, from the rusage of
// the shell as wait4 reports it (its waited-for children included).
double commandCpuSeconds(const std::string& command) {
    const char* const arguments[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0)
        fail("cannot start /bin/sh");
    int status;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the reference command failed");
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void benchLocalScan() {
    QTemporaryDir work;
    const QString local = work.filePath(QStringLiteral("jobData")), empty = work.filePath(QStringLiteral("empty"));
    writeJobSites(local);
    QDir().mkpath(empty);

    _kqFTPSync mirror;
    mirror.singleStep = true;
    // Step 0 (not timed) starts a run and takes the settings (wiping the request's server
    // and passwords), step 1 is the scan.
    const auto scan = [&] {
        mirror.step = 0;
        mirror.runSyncSteps(siteSettings(local));
        const double seconds = cpuSecondsOf([&] { mirror.runSyncSteps({}); });
        if (mirror.localEntries().count() != 80800) fail("the scan did not list the tree");
        return seconds;
    };
    // find lists names only (it learns folders from the folder entries' types); with
    // -printf it also looks up each entry's size and time, as the scan does.
    const auto findAndSort = [](const QString& folder, const char* printf) {
        return commandCpuSeconds("find '" + folder.toStdString() + "'" + printf + " | LC_ALL=C sort >/dev/null");
    };
    const char* const namesOnly = "";
    const char* const sizesAndTimes = " -printf '%P\\t%s\\t%T@\\n'";

    const int runs = 7;
    Comparison againstNames, againstSizes;
    for (int run = 0; run < runs; ++run) {
        const double ours = scan();
        againstNames.ours.add(ours);
        againstNames.reference.add(findAndSort(local, namesOnly) - findAndSort(empty, namesOnly));
        againstSizes.ours.add(ours);
        againstSizes.reference.add(findAndSort(local, sizesAndTimes) - findAndSort(empty, sizesAndTimes));
    }
    printBench("local scan of 80,800 entries (goal <= 1.5)", againstNames, "find | sort of the same tree");
    printBench("local scan of 80,800 entries", againstSizes, "find -printf name, size, time | sort");
}

// The settings of a mirror of `local` to the folder "ours" of `server`.
_kqFtpSettings serverSettings(const QString& local, const FtpTestServer& server) {
    _kqFtpSettings settings = siteSettings(local);
    settings.fServerPort = server.serverPort();
    settings.fUser = QString::fromLatin1(FtpTestServer::user);
    settings.fPass = QString::fromLatin1(FtpTestServer::password);
    settings.fPath = QStringLiteral("ours");
    return settings;
}

bool runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// lftp, logged in to `server`, running `commands` after settings that make it do what the
// mirror does: no FEAT, no time set on the server after each upload.
double lftpSeconds(const FtpTestServer& server, const QString& commands) {
    const QString login = QStringLiteral("%1,%2").arg(FtpTestServer::user, FtpTestServer::password);
    const QStringList arguments = {
        QStringLiteral("-u"), login, QStringLiteral("-p"), QString::number(server.serverPort()), QStringLiteral("-e"),
        QStringLiteral("set net:max-retries 1; set ftp:use-feat no; set ftp:use-site-utime no; "
                       "set ftp:use-site-utime2 no; %1; quit")
            .arg(commands),
        QStringLiteral("127.0.0.1")};
    // lftp's start-up (its settings files, the dynamic linker) is not in the time.
    const double startup = secondsOf([] {
        runProgram(QStringLiteral("lftp"), {QStringLiteral("-c"), QStringLiteral("set cmd:interactive no; quit")});
    });
    const double whole = secondsOf([&] {
        if (!runProgram(QStringLiteral("lftp"), arguments)) fail("lftp failed");
    });
    return whole - startup;
}

// 2,000 small pages in 20 folders (2,020 entries), dated a day back: a copy uploaded now is up
// to date for both mirrors.
void writeSmallPages(const QString& local) {
    for (int i = 0; i < 2000; ++i) {
        const QString folder = local + QStringLiteral("/job%1").arg(i / 100, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/index%1.htm").arg(i % 100), 200 + i % 300);
    }
    if (!dateTreeBack(local)) fail("cannot date the local tree");
}

void benchMirror() {
    QTemporaryDir work;
    const QString local = work.filePath(QStringLiteral("jobData")), root = work.filePath(QStringLiteral("server"));
    writeSmallPages(local);
    QDir().mkpath(root);
    FtpTestServer server(root);
    if (!server.isListening()) fail("the FTP server did not start");

    const _kqFtpSettings settings = serverSettings(local, server);
    _kqFTPSync mirror;
    const auto ourRun = [&](int copies) {
        const double seconds = secondsOf([&] { mirror.runSyncSteps(settings); });
        if (mirror.failedCount() != 0 || mirror.localEntries().count() != copies) {
            std::fprintf(stderr, "%d failed, %d copied\n", mirror.failedCount(), mirror.localEntries().count());
            fail("the mirror did not copy the tree");
        }
        return seconds;
    };

    const QString lftpMirror = QStringLiteral("mirror -R --no-perms '%1' /lftp").arg(local);
    // The default temporary name (".in.<name>.") suits this server, which takes dot names.
    const QString lftpTempFiles = QStringLiteral("set xfer:use-temp-file yes; ") + lftpMirror;
    const auto clearServer = [&] {
        for (const char* folder : {"ours", "lftp"}) QDir(root + u'/' + QLatin1StringView(folder)).removeRecursively();
        QDir(root).mkpath(QStringLiteral("ours"));
    };

    const int runs = 7;
    Comparison againstPlain, againstTempFiles, nothingToDo;
    for (int run = 0; run < runs; ++run) {
        clearServer();
        const double ours = ourRun(2020);
        const double plain = lftpSeconds(server, lftpMirror);
        QDir(root + QStringLiteral("/lftp")).removeRecursively();
        const double tempFiles = lftpSeconds(server, lftpTempFiles);
        // Every file is up to date: both list and compare, and upload nothing.
        const double oursAgain = ourRun(0);
        const double lftpAgain = lftpSeconds(server, lftpMirror);
        againstPlain.ours.add(ours);
        againstPlain.reference.add(plain);
        againstTempFiles.ours.add(ours);
        againstTempFiles.reference.add(tempFiles);
        nothingToDo.ours.add(oursAgain);
        nothingToDo.reference.add(lftpAgain);
        std::fprintf(stderr, "mirror run %d: ours %.3f s, lftp %.3f s, with temporary files %.3f s; "
                     "nothing to do: ours %.3f s, lftp %.3f s\n",
                     run + 1, ours, plain, tempFiles, oursAgain, lftpAgain);
    }
    if (QDir(root + QStringLiteral("/lftp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 20)
        fail("lftp did not copy the tree");
    printBench("mirror 2000 small files to loopback FTP (goal <= 1.3)", againstPlain, "lftp mirror -R");
    printBench("mirror 2000 small files to loopback FTP (goal <= 1.0)", againstTempFiles,
               "lftp mirror -R, temporary files");
    printBench("mirror of 2000 files, nothing to do (goal <= 1.0)", nothingToDo, "lftp mirror -R, nothing to do");
}

// Debian's proftpd with mod_tls and its defaults (every data connection must resume the control
// connection's session, AllowOverwrite off) serving `root` over TLS `version` alone with the
// certificate `certificate`, its commands logged to `log`.
std::unique_ptr<DebianFtpServer> tlsProftpd(const QString& root, const TestCertificates::Server& certificate,
                                            const char* version, const QString& log) {
    QDir().mkpath(root);
    return std::make_unique<DebianFtpServer>(
        root, QStringLiteral("proftpd"),
        QStringList{QStringLiteral("ModulePath " KQ_SOURCE_DIR "/build/debian-servers/usr/lib/proftpd"),
                    QStringLiteral("LoadModule mod_tls.c"), QStringLiteral("TLSEngine on"),
                    QStringLiteral("TLSRSACertificateFile ") + certificate.certificate,
                    QStringLiteral("TLSRSACertificateKeyFile ") + certificate.key} +
            DebianFtpServer::commandLogSettings(QStringLiteral("proftpd"), log),
        QStringList{QStringLiteral("--tls-only"), QLatin1StringView(version)});
}

void benchTlsMirror() {
    QTemporaryDir work;
    const QString local = work.filePath(QStringLiteral("jobData"));
    writeSmallPages(local);
    const TestCertificates certificates(work.filePath(QStringLiteral("tls")));
    if (!certificates.error.isEmpty()) fail("cannot make the certificates");
    qputenv(kqFtpCaFileVariable, certificates.authority.toLocal8Bit());
    struct Setup {
        const char* version;
        QString root, log;
        std::unique_ptr<DebianFtpServer> server;
    } setups[] = {
        {"1.3", work.filePath(QStringLiteral("server13")), work.filePath(QStringLiteral("commands13.log")), nullptr},
        {"1.2", work.filePath(QStringLiteral("server12")), work.filePath(QStringLiteral("commands12.log")), nullptr},
    };
    for (Setup& setup : setups) {
        setup.server = tlsProftpd(setup.root, certificates.trusted, setup.version, setup.log);
        if (setup.server->isListening()) continue;
        // Not root, or the servers not unpacked: no rows, and why.
        std::fprintf(stderr, "kqFtpBench tls: %s\n", qPrintable(setup.server->whyNotListening()));
        return;
    }
    const passwd* daemon = getpwnam("daemon");
    if (!daemon) fail("no account daemon, whose proftpd sessions are");
    // Each run stores every page anew, into a folder of the sessions' account.
    const auto clearServer = [&](const Setup& setup) {
        for (const char* folder : {"ours", "lftp"}) QDir(setup.root + u'/' + QLatin1StringView(folder)).removeRecursively();
        QDir(setup.root).mkpath(QStringLiteral("ours"));
        if (::chown(QFile::encodeName(setup.root + QStringLiteral("/ours")).constData(), daemon->pw_uid,
                    daemon->pw_gid) != 0)
            fail("cannot give the folder to daemon");
    };
    _kqFTPSync mirror;
    const auto ourRun = [&](const Setup& setup) {
        clearServer(setup);
        const int loginsBefore = DebianFtpServer::commandsInLog(setup.log).filter(QStringLiteral("USER ")).size();
        const double seconds = secondsOf([&] { mirror.runSyncSteps(serverSettings(local, *setup.server)); });
        if (mirror.failedCount() != 0 || mirror.localEntries().count() != 2020) fail("the mirror did not copy the tree");
        if (DebianFtpServer::commandsInLog(setup.log).filter(QStringLiteral("USER ")).size() != loginsBefore + 1)
            fail("the mirror logged in more than once");
        return seconds;
    };
    const QString lftpMirror = QStringLiteral("set ftp:ssl-force yes; set ftp:ssl-protect-data yes; "
                                              "set ssl:ca-file '%1'; mirror -R --no-perms '%2' /lftp")
                                   .arg(certificates.authority, local);

    const int runs = 5;
    Comparison againstLftp, againstTls12;
    for (int run = 0; run < runs; ++run) {
        const double ours = ourRun(setups[0]);
        clearServer(setups[0]);
        const double lftp = lftpSeconds(*setups[0].server, lftpMirror);
        const double oursTls12 = ourRun(setups[1]);
        againstLftp.ours.add(ours);
        againstLftp.reference.add(lftp);
        againstTls12.ours.add(ours);
        againstTls12.reference.add(oursTls12);
        std::fprintf(stderr, "TLS mirror run %d: ours over TLS 1.3 %.3f s, lftp %.3f s, ours over TLS 1.2 %.3f s\n",
                     run + 1, ours, lftp, oursTls12);
    }
    if (QDir(setups[0].root + QStringLiteral("/lftp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 20)
        fail("lftp did not copy the tree");
    printBench("mirror 2000 small files to proftpd over TLS 1.3 (goal <= 1.3)", againstLftp,
               "lftp mirror -R, ftp:ssl-force");
    printBench("mirror 2000 small files to proftpd over TLS 1.3 (goal <= 1.1)", againstTls12,
               "the same over TLS 1.2");
}

// Seconds `curl -T` takes to upload `what` (a file, or curl's "{a,b}" of files) to `path` of
// the server, with the tests' login.
double curlSeconds(const FtpTestServer& server, const QString& what, const QString& path) {
    const QString url = QStringLiteral("ftp://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    const QString login = QStringLiteral("%1:%2").arg(FtpTestServer::user, FtpTestServer::password);
    return secondsOf([&] {
        if (!runProgram(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--ftp-create-dirs"),
                                                 QStringLiteral("-T"), what, QStringLiteral("--user"), login, url}))
            fail("curl -T failed");
    });
}

// Ours, lftp and curl in turn, three times each, and the rows of `work` against lftp (doing
// `lftpWork`) and curl -T.
void benchBesideLftpAndCurl(const std::string& work, const char* lftpWork, const std::function<double()>& ours,
                            const std::function<double()>& lftp, const std::function<double()>& curl) {
    const int runs = 3;
    Comparison againstLftp, againstCurl;
    for (int run = 0; run < runs; ++run) {
        const double oursSeconds = ours(), lftpSeconds = lftp(), curlSeconds = curl();
        againstLftp.ours.add(oursSeconds);
        againstLftp.reference.add(lftpSeconds);
        againstCurl.ours.add(oursSeconds);
        againstCurl.reference.add(curlSeconds);
        std::fprintf(stderr, "%s, run %d: ours %.2f s, lftp %.2f s, curl %.2f s\n", work.c_str(), run + 1, oursSeconds,
                     lftpSeconds, curlSeconds);
    }
    printBench(work, againstLftp, lftpWork);
    printBench(work, againstCurl, "curl -T");
}

void benchSlowServer() {
    QTemporaryDir work;
    const QString local = work.filePath(QStringLiteral("jobData")), root = work.filePath(QStringLiteral("server"));
    const QString page = local + QStringLiteral("/job1/big.htm");
    QDir().mkpath(local + QStringLiteral("/job1"));
    constexpr qsizetype pageBytes = 9000000;
    writeFile(page, pageBytes);
    if (!dateTreeBack(local)) fail("cannot date the local tree");
    QDir().mkpath(root);
    FtpTestServer server(root, {QStringLiteral("--slow-uploads"), QStringLiteral("300000")});
    if (!server.isListening()) fail("the FTP server did not start");

    const _kqFtpSettings settings = serverSettings(local, server);
    _kqFTPSync mirror;
    const auto ourRun = [&] {
        // An older copy of another size on the server: the page is replaced.
        QDir(root).mkpath(QStringLiteral("ours/job1"));
        writeFile(root + QStringLiteral("/ours/job1/big.htm"), 1000);
        const double seconds = secondsOf([&] { mirror.runSyncSteps(settings); });
        if (mirror.failedCount() != 0 || QFileInfo(root + QStringLiteral("/ours/job1/big.htm")).size() != pageBytes)
            fail("the mirror did not replace the page");
        return seconds;
    };
    benchBesideLftpAndCurl(
        "9 MB page to a server reading 300 kB/s", "lftp put", ourRun,
        [&] { return lftpSeconds(server, QStringLiteral("put '%1' -o /lftp.htm").arg(page)); },
        [&] { return curlSeconds(server, page, QStringLiteral("/curl.htm")); });
    for (const char* name : {"/lftp.htm", "/curl.htm"})
        if (QFileInfo(root + QLatin1StringView(name)).size() != pageBytes) fail("lftp or curl did not store the page");
}

void benchLateAnswers() {
    QTemporaryDir work;
    const QString local = work.filePath(QStringLiteral("jobData")), root = work.filePath(QStringLiteral("server"));
    constexpr int pages = 10;
    QStringList pageFiles;
    QDir().mkpath(local + QStringLiteral("/job1"));
    for (int i = 0; i < pages; ++i) {
        pageFiles << local + QStringLiteral("/job1/page%1.htm").arg(i);
        writeFile(pageFiles.last(), 100000 + i);
    }
    if (!dateTreeBack(local)) fail("cannot date the local tree");
    QDir().mkpath(root);
    FtpTestServer server(root, {QStringLiteral("--answer-uploads-late"), QStringLiteral("10")});
    if (!server.isListening()) fail("the FTP server did not start");

    const _kqFtpSettings settings = serverSettings(local, server);
    _kqFTPSync mirror;
    const auto clearServer = [&] {
        for (const char* folder : {"ours", "lftp", "curl"}) QDir(root + u'/' + QLatin1StringView(folder)).removeRecursively();
        QDir(root).mkpath(QStringLiteral("ours"));
    };
    const auto ourRun = [&] {
        clearServer();
        const double seconds = secondsOf([&] { mirror.runSyncSteps(settings); });
        if (mirror.failedCount() != 0 || mirror.localEntries().count() != pages + 1)
            fail("the mirror did not copy the pages");
        return seconds;
    };
    benchBesideLftpAndCurl(
        "10 pages to a server answering 10 s after each upload (goal <= 1.1)", "lftp mirror -R", ourRun,
        [&] { return lftpSeconds(server, QStringLiteral("mirror -R --no-perms '%1' /lftp").arg(local)); },
        [&] { return curlSeconds(server, u'{' + pageFiles.join(u',') + u'}', QStringLiteral("/curl/")); });
    for (const char* folder : {"/lftp/job1", "/curl"})
        if (QDir(root + QLatin1StringView(folder)).entryList(QDir::Files).size() != pages)
            fail("lftp or curl did not store the pages");
}

}  // namespace

// kqFtpBench [compare | scan | mirror | tls | slow | late ...]: the benchmarks named, or all of them.
int main(int argc, char** argv) {
    const std::vector<std::string> named(argv + 1, argv + argc);
    const auto runs = [&](const char* name) { return named.empty() || std::find(named.begin(), named.end(), name) != named.end(); };
    if (runs("compare")) benchCompare();
    if (runs("scan")) benchLocalScan();
    if (runs("mirror")) benchMirror();
    if (runs("tls")) benchTlsMirror();
    if (runs("slow")) benchSlowServer();
    if (runs("late")) benchLateAnswers();
    return 0;
}

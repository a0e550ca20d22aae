// Steps of a mirror run called alone, on their inputs, without a server.

#include "fileModes.h"
#include "ftpTestTree.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqStringQt.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <stdio.h>
#include <thread>
#include <unistd.h>

namespace {

// The entries of a list as "folder|name", with "/" after a folder's name.
QStringList listed(const _kqFtpEntryList& list) {
    QStringList entries;
    for (int i = 0; i < list.count(); ++i)
        entries << list[i].folder.toQString() + u'|' + list[i].name.toQString() +
                       (list[i].isDir ? QStringLiteral("/") : QString());
    return entries;
}

// The settings of a scan of `local` with the job sites switched on, as step 0 gives them.
_kqFtpSettings scanSettings(const QString& local, _kqFtpStepContext& context) {
    _kqFtpSettings request;
    request.fServer = QStringLiteral("127.0.0.1");
    request.localFolder = local;
    request.fUploadJobSites = true;
    return settingsForRun(request, context).value();
}

_FtpFileEntry entry(const QString& folder, const QString& name, bool isDir) {
    _FtpFileEntry made{};
    made.folder = folder;
    made.name = name;
    made.isDir = isDir ? 1 : 0;
    return made;
}

void makeLink(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

}  // namespace

// The local scan (step 1): a folder it cannot read whole, at any depth, is named in its
// result by its own folder text, so that step 4 keeps exactly what the server holds
// below it; the rest is listed, in the entry order, and the failure is counted once.
TEST(FtpLocalScanStep, NamesEachFolderItCouldNotReadWholeByItsFolderText) {
    const QStringList readable = {QStringLiteral("|job1/"), QStringLiteral("|job2/"), QStringLiteral("job1|index.htm"),
                                  QStringLiteral("job1|sub/"), QStringLiteral("job2|index.htm")};
    const struct {
        const char* what;
        const char* changed;    // relative to the job data folder
        mode_t mode;
        const char* keptOutOf;  // what the mode keeps the scan out of
        QStringList listed;
        const char* logged;     // the failure's line, after the job data folder
    } cases[] = {
        {"a folder that cannot be opened", "job1/sub", 0000, "job1/sub", readable,
         "Local folder not readable; %1/job1/sub/; Permission denied!"},
        {"a folder whose entries cannot be looked up", "job1/sub/deeper", 0444, "job1/sub/deeper/y.htm",
         readable + QStringList{QStringLiteral("job1/sub|deeper/"), QStringLiteral("job1/sub|x.htm")},
         "Local entry not readable; %1/job1/sub/deeper/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temporary;
        const QString local = temporary.filePath(QStringLiteral("jobData"));
        for (const char* page : {"job1/index.htm", "job1/sub/x.htm", "job1/sub/deeper/y.htm", "job2/index.htm"})
            writeTreeFile(local, QLatin1StringView(page), "page");

        QStringList lines;
        _kqFtpStepContext context([&](int, int, const QString& text) { lines << text; });
        _kqFtpSettings request;
        request.fServer = QStringLiteral("127.0.0.1");
        request.localFolder = local;
        request.fUploadJobSites = true;
        const std::optional<_kqFtpSettings> settings = settingsForRun(request, context);
        ASSERT_TRUE(settings);

        _kqFtpEntryList list;
        std::optional<std::vector<QString>> unread;
        {
            const ModeChange unreadable(local + u'/' + QLatin1StringView(c.changed), c.mode);
            const FileModesHold modes;
            if (!keptOut(local + u'/' + QLatin1StringView(c.keptOutOf)))
                GTEST_SKIP() << "file modes do not hold for this process: it cannot lower CAP_DAC_OVERRIDE";
            unread = scanLocalFolder(*settings, context, list);
        }
        ASSERT_TRUE(unread);
        EXPECT_EQ(QStringList(unread->begin(), unread->end()).join(u' ').toStdString(), c.changed);
        QStringList expected = c.listed;
        expected.sort();
        QStringList found = listed(list);
        EXPECT_TRUE(std::is_sorted(list.entries(), list.entries() + list.count(), entryLess));
        found.sort();
        EXPECT_EQ(found.join(u' ').toStdString(), expected.join(u' ').toStdString());
        EXPECT_EQ(context.failureCount(), 1);
        const QString failure = QString::fromLatin1(c.logged).arg(local);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(failure); }), 1)
            << lines.join(u'\n').toStdString();
    }
}

// Every local entry the scan refuses or cannot read is counted, and its server copy, with
// what lies below it, is kept: the scan names it by the path a listing gives for it.
TEST(FtpLocalScanStep, KeepsTheServerCopyOfEveryEntryItRefuses) {
    QTemporaryDir temporary;
    const QString local = temporary.filePath(QStringLiteral("jobData"));
    const QString outside = temporary.filePath(QStringLiteral("archive"));
    // QDir cannot remove it: it takes the name as UTF-8.
    const QByteArray notUtf8 = QFile::encodeName(local) + "/job2/caf\xe9.htm";
    const struct {
        const char* what;
        std::function<void()> make;  // in `local`
        QString kept;
        QString logged;  // after the job data folder
    } cases[] = {
        {"a job site moved away and linked back",
         [&] { makeLink(outside + QStringLiteral("/job1"), local + QStringLiteral("/job1")); }, QStringLiteral("job1"),
         QStringLiteral("Local link refused; %1/job1; it leads outside the job data folder!")},
        {"a link that loops",
         [&] { makeLink(QStringLiteral("loop"), local + QStringLiteral("/job2/loop")); }, QStringLiteral("job2/loop"),
         QStringLiteral("Local link refused; %1/job2/loop; it leads through more than 40 links!")},
        {"a link to a folder inside",
         [&] { makeLink(QStringLiteral("../job2"), local + QStringLiteral("/job3/copy")); }, QStringLiteral("job3/copy"),
         QStringLiteral("Local link refused; %1/job3/copy; it leads to a folder, and linked folders are not entered!")},
        {"a link that leads nowhere",
         [&] { makeLink(QStringLiteral("moved/index.htm"), local + QStringLiteral("/job3/old.htm")); },
         QStringLiteral("job3/old.htm"),
         QStringLiteral("Local link not readable; %1/job3/old.htm; No such file or directory!")},
        {"a name the name rule refuses",
         [&] { writeTreeFile(local, QStringLiteral("job2/a\u202e.htm"), "page"); }, QStringLiteral("job2/a\u202e.htm"),
         QStringLiteral("Local name refused; %1/job2/a\\u202e.htm; holds a control character!")},
        // Not UTF-8: shown by its bytes; a listing of the same bytes gives them as Latin-1.
        {"a name that is not UTF-8",
         [&] {
             const int file = ::open(notUtf8.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
             ASSERT_GE(file, 0);
             ::close(file);
         },
         QStringLiteral("job2/caf\u00e9.htm"), QStringLiteral("Local name refused; %1/job2/caf\\xe9.htm; not valid UTF-8!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(local).removeRecursively();
        writeTreeFile(local, QStringLiteral("job2/index.htm"), "page");
        writeTreeFile(local, QStringLiteral("job3/index.htm"), "page");
        c.make();

        QStringList lines;
        _kqFtpStepContext context([&](int, int, const QString& text) { lines << text; });
        const _kqFtpSettings settings = scanSettings(local, context);
        _kqFtpEntryList list;
        const std::optional<std::vector<QString>> kept = scanLocalFolder(settings, context, list);
        ASSERT_TRUE(kept);
        EXPECT_EQ(QStringList(kept->begin(), kept->end()), QStringList{c.kept});
        EXPECT_EQ(context.failureCount(), 1);
        EXPECT_EQ(lines.count(c.logged.arg(local)), 1) << lines.join(u'\n').toStdString();
        ::unlink(notUtf8.constData());
    }
}

// A job site swapped for a link to elsewhere while the scan runs: whichever the scan
// meets, the site's server copy is never planned for deletion.
TEST(FtpLocalScanStep, AFolderSwappedForALinkWhileTheScanRunsKeepsItsServerCopy) {
    QTemporaryDir temporary;
    const QString local = temporary.filePath(QStringLiteral("jobData"));
    writeTreeFile(local, QStringLiteral("job1/index.htm"), "page");
    writeTreeFile(local, QStringLiteral("job1/sub/x.htm"), "page");
    makeLink(temporary.filePath(QStringLiteral("archive/job1")), local + QStringLiteral("/job1.link"));
    const QByteArray folder = QFile::encodeName(local + QStringLiteral("/job1"));
    const QByteArray link = QFile::encodeName(local + QStringLiteral("/job1.link"));

    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            if (::renameat2(AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) != 0) return;
            ++swaps;
        }
    });
    int metALink = 0, metAFolder = 0;
    for (int scan = 0; scan < 2000 && (metALink < 20 || metAFolder < 20); ++scan) {
        _kqFtpStepContext context([](int, int, const QString&) {});
        const _kqFtpSettings settings = scanSettings(local, context);
        _kqFtpEntryList scanned;
        const std::optional<std::vector<QString>> kept = scanLocalFolder(settings, context, scanned);
        ASSERT_TRUE(kept);
        _kqFtpEntryList remote;
        for (const _FtpFileEntry& onServer :
             {entry({}, QStringLiteral("job1"), true), entry(QStringLiteral("job1"), QStringLiteral("index.htm"), false),
              entry(QStringLiteral("job1"), QStringLiteral("sub"), true),
              entry(QStringLiteral("job1/sub"), QStringLiteral("x.htm"), false),
              entry({}, QStringLiteral("stale"), true)})
            *remote.append() = onServer;
        sortEntries(remote.entries(), 0, remote.count() - 1);
        const QStringList found = listed(scanned);
        const bool keptJob1 = std::find(kept->begin(), kept->end(), QStringLiteral("job1")) != kept->end();
        // The directory listing may miss a name that moves while it is read.
        if (!keptJob1 && !found.contains(QStringLiteral("|job1/"))) continue;
        (keptJob1 && !found.contains(QStringLiteral("|job1/")) ? metALink : metAFolder) += 1;
        _kqFtpSession unconnected([](int, int, const QString&) {});
        _kqFtpFoldersInOtherCase foldersInOtherCase;
        ASSERT_TRUE(compareLists(settings, _kqFtpConnected{}, *kept, {}, 0, unconnected, context, scanned, remote,
                                 foldersInOtherCase));
        EXPECT_EQ(listed(remote), QStringList{QStringLiteral("|stale/")}) << found.join(u' ').toStdString();
    }
    stop = true;
    swapper.join();
    ASSERT_GT(swaps, 0) << "the file system cannot exchange a folder and a link";
    EXPECT_GT(metALink, 0);
    EXPECT_GT(metAFolder, 0);
}

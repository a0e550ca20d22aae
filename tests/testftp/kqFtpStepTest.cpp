// Steps of a mirror run called alone, on their inputs, without a server.

#include "fileModes.h"
#include "ftpTestTree.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqStringQt.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The entries of a list as "folder|name", with "/" after a folder's name.
QStringList listed(const _kqFtpEntryList& list) {
    QStringList entries;
    for (int i = 0; i < list.count(); ++i)
        entries << list[i].folder.toQString() + u'|' + list[i].name.toQString() +
                       (list[i].isDir ? QStringLiteral("/") : QString());
    return entries;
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

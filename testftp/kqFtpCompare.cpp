// Step 4: compare.

#include "kqFtpCompare.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqFtpText.h"
#include "kqLogLevels.h"
#include "kqStringQt.h"

#include <QSet>

namespace {

bool isUpToDate(const _FtpFileEntry& local, const _FtpFileEntry& remote) {
    return local.isDir || (local.size == remote.size && local.time < remote.time);
}

// Keeps entry `from` at position `to`.
void keep(_FtpFileEntry* entries, int& to, int from) {
    if (to != from) entries[to] = entries[from];
    ++to;
}

// Whether `folder` is one of `unread` or lies below one.
bool liesIn(const QString& folder, const QSet<QString>& unread) {
    for (qsizetype end = folder.size(); end > 0; end = folder.lastIndexOf(u'/', end - 1))
        if (unread.contains(folder.first(end))) return true;
    return false;
}

}  // namespace

void planTransfers(_FtpFileEntry* local, int& localCount, _FtpFileEntry* remote, int& remoteCount) {
    int localRead = 0, remoteRead = 0, localKept = 0, remoteKept = 0;
    while (localRead < localCount && remoteRead < remoteCount) {
        const int order = compareEntries(local[localRead], remote[remoteRead]);
        if (order < 0) {
            keep(local, localKept, localRead++);
        } else if (order > 0) {
            keep(remote, remoteKept, remoteRead++);
        } else {
            if (!isUpToDate(local[localRead], remote[remoteRead])) keep(local, localKept, localRead);
            ++localRead;
            ++remoteRead;
        }
    }
    while (localRead < localCount) keep(local, localKept, localRead++);
    while (remoteRead < remoteCount) keep(remote, remoteKept, remoteRead++);
    localCount = localKept;
    remoteCount = remoteKept;
}

int keepUnreadFolders(_FtpFileEntry* remote, int& remoteCount, const std::vector<QString>& unread) {
    const QSet<QString> folders(unread.begin(), unread.end());
    if (folders.isEmpty()) return 0;
    const int before = remoteCount;
    if (folders.contains(QString())) {
        remoteCount = 0;
        return before;
    }
    int kept = 0;
    for (int i = 0; i < before; ++i)
        if (!liesIn(remote[i].folder.toQString(), folders)) keep(remote, kept, i);
    remoteCount = kept;
    return before - kept;
}

bool compareLists(const std::vector<QString>& unreadLocalFolders, int64_t startTime, _kqFtpStepContext& context,
                  _kqFtpEntryList& local, _kqFtpEntryList& remote) {
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Comparing Files..."));
    int localCount = local.count(), remoteCount = remote.count();
    planTransfers(local.entries(), localCount, remote.entries(), remoteCount);
    if (const int kept = keepUnreadFolders(remote.entries(), remoteCount, unreadLocalFolders))
        context.log(kqLogFtpStep, kqlfNone,
                    QStringLiteral("   %1 files on FTP kept: the local folders that hold them could not be read whole")
                        .arg(kept));
    local.truncate(localCount);
    remote.truncate(remoteCount);

    context.log(kqLogFtpStep, kqlfNone,
                QStringLiteral("   %1 files to delete (%2 kB ); %3 files to copy (%4 kB ) %5m.s")
                    .arg(remote.count())
                    .arg(remote.totalSize() / 1024)
                    .arg(local.count())
                    .arg(local.totalSize() / 1024)
                    .arg(elapsedText(startTime)));
    return !context.abortRequested();
}

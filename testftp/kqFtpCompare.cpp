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

// Whether `path` is one of `kept` or lies below one.
bool isKept(const QString& path, const QSet<QString>& kept) {
    for (qsizetype end = path.size(); end > 0; end = path.lastIndexOf(u'/', end - 1))
        if (kept.contains(path.first(end))) return true;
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

int keepServerCopies(_FtpFileEntry* remote, int& remoteCount, const std::vector<QString>& kept) {
    const QSet<QString> paths(kept.begin(), kept.end());
    if (paths.isEmpty()) return 0;
    const int before = remoteCount;
    if (paths.contains(QString())) {
        remoteCount = 0;
        return before;
    }
    int left = 0;
    for (int i = 0; i < before; ++i)
        if (!isKept(subfolderText(remote[i].folder.toQString(), remote[i].name.toQString()), paths))
            keep(remote, left, i);
    remoteCount = left;
    return before - left;
}

bool compareLists(const std::vector<QString>& keptLocalPaths, int64_t startTime, _kqFtpStepContext& context,
                  _kqFtpEntryList& local, _kqFtpEntryList& remote) {
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Comparing Files..."));
    int localCount = local.count(), remoteCount = remote.count();
    planTransfers(local.entries(), localCount, remote.entries(), remoteCount);
    if (const int kept = keepServerCopies(remote.entries(), remoteCount, keptLocalPaths))
        context.log(kqLogFtpStep, kqlfNone,
                    QStringLiteral("   %1 files on FTP kept: the local entries they stand for were refused or could "
                                   "not be read")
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

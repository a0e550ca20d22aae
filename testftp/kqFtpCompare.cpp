// Step 4: compare.

#include "kqFtpCompare.h"
#include "kqFtpSync.h"

namespace {

bool isUpToDate(const _FtpFileEntry& local, const _FtpFileEntry& remote) {
    return local.isDir || (local.size == remote.size && local.time < remote.time);
}

// Keeps entry `from` at position `to`.
void keep(_FtpFileEntry* entries, int& to, int from) {
    if (to != from) entries[to] = entries[from];
    ++to;
}

}  // namespace

void dropUpToDate(_FtpFileEntry* local, int& localCount, _FtpFileEntry* remote, int& remoteCount) {
    int localRead = 0, remoteRead = 0, localKept = 0, remoteKept = 0;
    while (localRead < localCount && remoteRead < remoteCount) {
        const int order = compareEntries(local[localRead], remote[remoteRead]);
        if (order < 0) {
            keep(local, localKept, localRead++);
        } else if (order > 0) {
            keep(remote, remoteKept, remoteRead++);
        } else {
            if (!isUpToDate(local[localRead], remote[remoteRead])) {
                keep(local, localKept, localRead);
                keep(remote, remoteKept, remoteRead);
            }
            ++localRead;
            ++remoteRead;
        }
    }
    while (localRead < localCount) keep(local, localKept, localRead++);
    while (remoteRead < remoteCount) keep(remote, remoteKept, remoteRead++);
    localCount = localKept;
    remoteCount = remoteKept;
}

bool _kqFTPSync::compareFiles() {
    logLine(kqLogFtpStep, kqlfNone, QStringLiteral("Comparing Files..."));
    int localCount = localList.count(), remoteCount = ftpList.count();
    dropUpToDate(localList.entries(), localCount, ftpList.entries(), remoteCount);
    localList.truncate(localCount);
    ftpList.truncate(remoteCount);

    logLine(kqLogFtpStep, kqlfNone,
            QStringLiteral("   %1 files to delete (%2 kB ); %3 files to copy (%4 kB ) %5m.s")
                .arg(ftpList.count())
                .arg(ftpList.totalSize() / 1024)
                .arg(localList.count())
                .arg(localList.totalSize() / 1024)
                .arg(elapsedText()));
    return !abortRequested;
}

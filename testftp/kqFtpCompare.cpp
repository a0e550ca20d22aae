// Step 4: compare.

#include "kqFtpCompare.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqFtpText.h"
#include "kqLogLevels.h"
#include "kqStringQt.h"

#include <QSet>
#include <QStringTokenizer>

#include <cstring>

namespace {

constexpr int64_t secondsPerDay = 86400;

// A remote copy known by its day only is older only when the local file is of a later
// day: it may have been written at any time of its day.
bool isUpToDate(const _FtpFileEntry& local, const _FtpFileEntry& remote) {
    const int64_t remoteTime = remote.dayOnly ? remote.time + secondsPerDay : remote.time;
    return local.isDir || (local.size == remote.size && local.time < remoteTime);
}

bool startsWithHt(const _kqString8_allSize<100>& name) { return std::strncmp(name.c_str(), ".ht", 3) == 0; }

// Whether the entry is, or lies in a folder, whose name starts with ".ht".
bool isHtEntry(const _FtpFileEntry& entry) {
    if (startsWithHt(entry.name)) return true;
    for (const QStringView part : QStringTokenizer(entry.folder.toQString(), u'/'))
        if (part.startsWith(u".ht")) return true;
    return false;
}

// Keeps entry `from` at position `to`.
void keep(_FtpFileEntry* entries, int& to, int from) {
    if (to != from) entries[to] = entries[from];
    ++to;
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
            if (!isUpToDate(local[localRead], remote[remoteRead])) {
                keep(local, localKept, localRead);
                local[localKept - 1].mode = remote[remoteRead].mode;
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

int keepHtEntries(_FtpFileEntry* remote, int& remoteCount) {
    int left = 0;
    for (int i = 0; i < remoteCount; ++i)
        if (!isHtEntry(remote[i])) keep(remote, left, i);
    const int kept = remoteCount - left;
    remoteCount = left;
    return kept;
}

int keepServerCopies(_FtpFileEntry* remote, int& remoteCount, const _kqFtpPathSet& kept) {
    if (kept.isEmpty()) return 0;
    const int before = remoteCount;
    int left = 0;
    for (int i = 0; i < before; ++i)
        if (!kept.covers(subfolderText(remote[i].folder.toQString(), remote[i].name.toQString())))
            keep(remote, left, i);
    remoteCount = left;
    return before - left;
}

bool compareLists(const _kqFtpSettings& settings, const std::vector<QString>& keptLocalPaths, int64_t startTime,
                  _kqFtpStepContext& context, _kqFtpEntryList& local, _kqFtpEntryList& remote) {
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Comparing Files..."));
    int localCount = local.count(), remoteCount = remote.count();
    planTransfers(local.entries(), localCount, remote.entries(), remoteCount);
    if (settings.fNoHtDelete)
        if (const int kept = keepHtEntries(remote.entries(), remoteCount))
            context.log(
                kqLogFtpStep, kqlfNone,
                QStringLiteral("   %1 files on FTP kept: their names start with \".ht\" (fNoHtDelete)").arg(kept));
    if (const int kept = keepServerCopies(remote.entries(), remoteCount, _kqFtpPathSet(keptLocalPaths)))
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

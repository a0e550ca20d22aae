// Step 4: compare.

#include "kqFtpCompare.h"
#include "kqFtpNames.h"
#include "kqFtpSession.h"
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
constexpr int64_t secondsPerMinute = 60;

// A remote copy known by its day only is older only when the local file is of a later
// day: it may have been written at any time of its day. One known to the minute may
// have been stored at any second of it: when the local file is of that minute, the
// server tells.
bool isUpToDate(const _FtpFileEntry& local, const _FtpFileEntry& remote, const _kqFtpServerView& server) {
    if (local.isDir) return true;
    if (local.size != remote.size) return false;
    const int64_t remoteTime = remote.dayOnly ? remote.time + secondsPerDay : remote.time;
    if (local.time < remoteTime) return true;
    if (remote.dayOnly || local.time >= remote.time + secondsPerMinute || !server.timeOf) return false;
    const std::optional<int64_t> told = server.timeOf(remote);
    return told && local.time < *told;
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

// Drops from `local` every entry that `refuses(entry, path)` refuses (its path relative to
// the job data folder), and what lies below a dropped folder without asking. Keeps the
// order.
template <typename Refuses>
void dropLocalEntries(_FtpFileEntry* local, int& localCount, Refuses refuses) {
    _kqFtpPathSet dropped;  // the paths of dropped folders: what lies below goes too
    int left = 0;
    for (int i = 0; i < localCount; ++i) {
        const QString folder = local[i].folder.toQString();
        if (dropped.covers(folder)) continue;
        const QString path = subfolderText(folder, local[i].name.toQString());
        if (!refuses(local[i], path)) {
            keep(local, left, i);
        } else if (local[i].isDir) {
            dropped.insert(path);
        }
    }
    localCount = left;
}

// What dropCovered dropped: entries in all, and the files among them that lay below one
// of the paths.
struct Dropped {
    int entries = 0;
    int filesBelow = 0;
};

// Drops every entry that is one of the `paths` or lies below one. Keeps the order.
Dropped dropCovered(_FtpFileEntry* entries, int& count, const _kqFtpPathSet& paths) {
    if (paths.isEmpty()) return {};
    Dropped dropped;
    int left = 0;
    for (int i = 0; i < count; ++i) {
        const QString folder = entries[i].folder.toQString();
        if (!paths.covers(subfolderText(folder, entries[i].name.toQString()))) {
            keep(entries, left, i);
            continue;
        }
        ++dropped.entries;
        dropped.filesBelow += entries[i].isDir == 0 && paths.covers(folder);
    }
    count = left;
    return dropped;
}

}  // namespace

void planTransfers(_FtpFileEntry* local, int& localCount, _FtpFileEntry* remote, int& remoteCount,
                   const _kqFtpServerView& server) {
    // The folder texts of the local folders the server has: a dot file in one of them
    // that no listing shows may be hidden there.
    QSet<QString> foldersOnServer{QString()};
    const auto folderText = [](const _FtpFileEntry& entry) {
        return subfolderText(entry.folder.toQString(), entry.name.toQString());
    };
    // What the server tells of a local dot file that no listing shows.
    const auto unlistedCopy = [&](const _FtpFileEntry& entry) -> std::optional<_kqFtpServerFile> {
        if (!server.unlistedCopyOf || entry.isDir || !entry.name.startsWith('.') ||
            !foldersOnServer.contains(entry.folder.toQString()))
            return std::nullopt;
        return server.unlistedCopyOf(entry);
    };
    const auto takeLocalOnly = [&](int& localKept, int& localRead) {
        const std::optional<_kqFtpServerFile> copy = unlistedCopy(local[localRead]);
        const bool upToDate = copy && isUpToDateBeside(local[localRead], *copy);
        if (!upToDate) {
            keep(local, localKept, localRead);
            if (copy) local[localKept - 1].mode = kqFtpServerCopy;  // its mode is asked when it is replaced
        }
        ++localRead;
    };

    int localRead = 0, remoteRead = 0, localKept = 0, remoteKept = 0;
    while (localRead < localCount && remoteRead < remoteCount) {
        const _FtpFileEntry& localEntry = local[localRead];
        const _FtpFileEntry& remoteEntry = remote[remoteRead];
        const int order = server.foldsCase ? compareEntriesFoldingCase(localEntry, remoteEntry, false)
                                           : compareEntries(localEntry, remoteEntry);
        if (order < 0) {
            takeLocalOnly(localKept, localRead);
        } else if (order > 0) {
            keep(remote, remoteKept, remoteRead++);
        } else {
            // Its folder renamed in case is renamed by the folder's own entry.
            const bool inOtherCase = server.foldsCase && !localEntry.name.isEqualSameCase(remoteEntry.name);
            if (localEntry.isDir && server.unlistedCopyOf) foldersOnServer.insert(folderText(localEntry));
            if (localEntry.isDir && inOtherCase && server.foldersInOtherCase)
                server.foldersInOtherCase->insert(folderText(localEntry), remoteEntry.name.toQString());
            if (inOtherCase || !isUpToDate(localEntry, remoteEntry, server)) {
                keep(local, localKept, localRead);
                local[localKept - 1].mode = remoteEntry.mode | kqFtpServerCopy;
            }
            ++localRead;
            ++remoteRead;
        }
    }
    while (localRead < localCount) takeLocalOnly(localKept, localRead);
    while (remoteRead < remoteCount) keep(remote, remoteKept, remoteRead++);
    localCount = localKept;
    remoteCount = remoteKept;
}

std::vector<_kqFtpNameClash> dropNameClashes(_FtpFileEntry* local, int& localCount) {
    std::vector<_kqFtpNameClash> clashes;
    QHash<QString, QString> taken;  // by the path as the server reads it, the local one
    dropLocalEntries(local, localCount, [&](const _FtpFileEntry&, const QString& path) {
        const QString folded = foldedName(path);
        if (const auto first = taken.constFind(folded); first != taken.cend()) {
            clashes.push_back({path, *first});
            return true;
        }
        taken.insert(folded, path);
        return false;
    });
    return clashes;
}

std::vector<_kqFtpForbiddenName> dropForbiddenNames(_FtpFileEntry* local, int& localCount,
                                                    const _kqFtpServerRules& rules) {
    std::vector<_kqFtpForbiddenName> forbidden;
    dropLocalEntries(local, localCount, [&](const _FtpFileEntry& entry, const QString& path) {
        const std::optional<QChar> character = forbiddenCharacter(rules, entry.name.toQString());
        if (character) forbidden.push_back({path, *character});
        return character.has_value();
    });
    return forbidden;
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
    return dropCovered(remote, remoteCount, kept).entries;
}

int keepOutOfUnlistedFolders(_FtpFileEntry* local, int& localCount, _FtpFileEntry* remote, int& remoteCount,
                             const _kqFtpPathSet& unlisted) {
    dropCovered(remote, remoteCount, unlisted);
    return dropCovered(local, localCount, unlisted).filesBelow;
}

bool compareLists(const _kqFtpSettings& settings, const _kqFtpConnected& server,
                  const std::vector<QString>& keptLocalPaths, const std::vector<QString>& unlistedFolders,
                  int64_t startTime, _kqFtpSession& session, _kqFtpStepContext& context, _kqFtpEntryList& local,
                  _kqFtpEntryList& remote, _kqFtpFoldersInOtherCase& foldersInOtherCase) {
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Comparing Files..."));
    const _kqFtpServerRules& rules = server.rules;
    int localCount = local.count(), remoteCount = remote.count();
    // Compared with nothing, they would be uploaded as new, over what the server holds.
    if (const int notCompared = keepOutOfUnlistedFolders(local.entries(), localCount, remote.entries(), remoteCount,
                                                         _kqFtpPathSet(unlistedFolders, rules.foldsCase))) {
        context.countFailures(notCompared);
        context.log(kqLogFtpStep, kqlfNone,
                    QStringLiteral("   %1 local files not compared: their folders on FTP could not be listed")
                        .arg(notCompared));
    }
    std::vector<QString> kept = keptLocalPaths;
    // Never sent: the server would refuse it on every run (and list no server copy of it).
    for (const _kqFtpForbiddenName& name : dropForbiddenNames(local.entries(), localCount, rules)) {
        context.refuse(QStringLiteral("Local name refused"), settings.localFolder + shownName(name.path),
                       QStringLiteral("the FTP server's names cannot hold \"%1\" (it follows Windows rules)")
                           .arg(name.character));
        kept.push_back(name.path);
    }
    if (rules.foldsCase) {
        sortEntriesFoldingCase(local.entries(), 0, localCount - 1);
        sortEntriesFoldingCase(remote.entries(), 0, remoteCount - 1);
        // The second of two names the server cannot tell apart would overwrite the first:
        // refused, and its server copy (the first's) is not deleted for it.
        for (const _kqFtpNameClash& clash : dropNameClashes(local.entries(), localCount)) {
            context.refuse(QStringLiteral("Local name refused"), settings.localFolder + shownName(clash.path),
                           QStringLiteral("the FTP server cannot tell it from %1 (it finds names whatever their case)")
                               .arg(shownName(clash.takenPath)));
            kept.push_back(clash.path);
        }
    }

    foldersInOtherCase.clear();
    _kqFtpServerView view;
    view.foldsCase = rules.foldsCase;
    view.foldersInOtherCase = &foldersInOtherCase;
    int timesAsked = 0, dotFilesAsked = 0;
    const auto pathOf = [&](const _FtpFileEntry& entry) -> std::optional<QString> {
        if (context.transfersStopped(session)) return std::nullopt;
        return remotePath(server.serverFolder, entry.folder.toQString(), entry.name.toQString());
    };
    if (rules.timeCommand) {
        view.timeOf = [&](const _FtpFileEntry& entry) -> std::optional<int64_t> {
            const std::optional<QString> path = pathOf(entry);
            if (!path) return std::nullopt;
            ++timesAsked;
            const std::optional<int64_t> told = toldTime(rules, *path, session);
            if (!told) return std::nullopt;
            // Of another minute than the listing's: the file changed since, and is not
            // taken as up to date.
            const int64_t time = *told - server.clockOffset;
            if (time < entry.time || time >= entry.time + secondsPerMinute) return std::nullopt;
            return time;
        };
        view.unlistedCopyOf = [&](const _FtpFileEntry& entry) -> std::optional<_kqFtpServerFile> {
            const std::optional<QString> path = pathOf(entry);
            if (!path) return std::nullopt;
            ++dotFilesAsked;
            return toldFile(rules, server.clockOffset, *path, session);
        };
    }
    planTransfers(local.entries(), localCount, remote.entries(), remoteCount, view);
    if (timesAsked)
        context.log(kqLogFtpStep, kqlfNone,
                    QStringLiteral("   %1 files on FTP dated to the second (%2): their listing gave the minute only")
                        .arg(timesAsked)
                        .arg(QLatin1StringView(rules.timeCommand)));
    if (dotFilesAsked)
        context.log(kqLogFtpStep, kqlfNone,
                    QStringLiteral("   %1 local dot files asked for on FTP (SIZE, %2): no listing shows them")
                        .arg(dotFilesAsked)
                        .arg(QLatin1StringView(rules.timeCommand)));
    if (settings.fNoHtDelete)
        if (const int keptHt = keepHtEntries(remote.entries(), remoteCount))
            context.log(
                kqLogFtpStep, kqlfNone,
                QStringLiteral("   %1 files on FTP kept: their names start with \".ht\" (fNoHtDelete)").arg(keptHt));
    if (const int keptCopies = keepServerCopies(remote.entries(), remoteCount, _kqFtpPathSet(kept, rules.foldsCase)))
        context.log(kqLogFtpStep, kqlfNone,
                    QStringLiteral("   %1 files on FTP kept: the local entries they stand for were refused or could "
                                   "not be read")
                        .arg(keptCopies));
    local.truncate(localCount);
    remote.truncate(remoteCount);

    context.log(kqLogFtpStep, kqlfNone,
                QStringLiteral("   %1 files to delete (%2 kB ); %3 files to copy (%4 kB ) %5m.s")
                    .arg(remote.count())
                    .arg(remote.totalSize() / 1024)
                    .arg(local.count())
                    .arg(local.totalSize() / 1024)
                    .arg(elapsedText(startTime)));
    return !context.transfersStopped(session);
}

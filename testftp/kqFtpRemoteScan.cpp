// Step 3: the remote listing.

#include "kqFtpCopyNames.h"
#include "kqFtpListing.h"
#include "kqFtpNames.h"
#include "kqFtpReplace.h"
#include "kqFtpServerRules.h"
#include "kqFtpSession.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqLogLevels.h"
#include "kqStringQt.h"

#include <curl/curl.h>

#include <cstring>
#include <vector>

namespace {

// A copy of a replaced page, as its folder's listing gave it.
struct ListedCopy {
    _FtpFileEntry entry;
    _kqFtpCopyName name;
};

// The page a copy in `folder` holds: named whole in its name, or the page of that
// folder on either side whose copy name it is.
std::optional<QString> pageOf(const _kqFtpCopyName& copy, const _kqString8_allSize<75>& folder,
                              const _kqFtpEntryList& remote, int first, const _kqFtpEntryList& local) {
    if (!copy.page.isEmpty()) return copy.page;
    for (const auto& [list, from] : {std::pair{&remote, first}, std::pair{&local, 0}})
        for (int i = from; i < list->count(); ++i) {
            const _FtpFileEntry& entry = (*list)[i];
            if (!entry.isDir && entry.folder.isEqualSameCase(folder) && copy.holds(entry.name.toQString())) return entry.name.toQString();
        }
    return std::nullopt;
}

// Mends what interrupted replacements left in one folder, whose entries are those of
// `remote` from `first` on: see scanServerFolder.
void mendCopies(const std::vector<ListedCopy>& copies, const _kqFtpConnected& server, const QString& folder,
                const _kqFtpEntryList& local, int first, _kqFtpSession& session, _kqFtpStepContext& context,
                _kqFtpEntryList& remote, _kqFtpLeftovers& leftovers) {
    const QString& serverFolder = server.serverFolder;
    for (const ListedCopy& copy : copies) {
        if (copy.name.kind == _kqFtpCopyKind::newCopy) {
            leftovers.newCopies.push_back(copy.entry);
            continue;
        }
        const std::optional<QString> page = pageOf(copy.name, copy.entry.folder, remote, first, local);
        if (!page) {
            // A page neither side names any more: an ordinary file the plan deletes.
            if (_FtpFileEntry* kept = remote.append()) *kept = copy.entry;
            continue;
        }
        int listed = remote.count() - 1;
        while (listed >= first &&
               (remote[listed].isDir || !isSameName(server.rules, remote[listed].name.toQString(), *page)))
            --listed;
        if (copy.name.kind == _kqFtpCopyKind::oldCopy && listed >= first) {
            leftovers.oldCopies.push_back(copy.entry);
            continue;
        }
        const std::optional<QString> copyPath = context.checkedRemotePath(serverFolder, folder, copy.name.name);
        const std::optional<QString> pagePath = context.checkedRemotePath(serverFolder, folder, *page);
        if (!copyPath || !pagePath) continue;
        context.log(kqLogWarning, kqlfNone,
                    QStringLiteral("Old copy of a page left aside by an interrupted run; %1; putting it back!").arg(*copyPath));
        const bool overPage = listed >= first;  // a backup copy wins over the page, which may be cut
        if (!putBack(*copyPath, *pagePath, overPage, session, context)) continue;
        _FtpFileEntry* restored = overPage ? &remote[listed] : remote.append();
        if (!restored) continue;
        *restored = copy.entry;
        restored->name = *page;
    }
}

// Lists one folder into `remote`, mending what interrupted replacements left in it;
// false when it could not be listed whole.
bool listFolder(const _kqFtpConnected& server, const _kqFtpListingClock& clock, const QString& folder,
                const _kqFtpEntryList& local, _kqFtpSession& session, _kqFtpStepContext& context,
                _kqFtpEntryList& remote, _kqFtpLeftovers& leftovers) {
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("Search directory %1").arg(folder));
    const std::optional<QString> path = context.checkedRemotePath(server.serverFolder, folder);
    if (!path) return false;

    _kqFtpListingReader reader(clock, remote, server.rules.foldsCase);
    const int result = session.list(*path, "LIST -a", &reader);
    const int first = reader.firstEntry();
    if (result != CURLE_OK) {
        // A listing taken in part adds nothing: the folder's entries stay missing.
        remote.truncate(first);
        context.transferFailed(session, kqLogError, kqlfNoLineBreak,
                               QStringLiteral("Unable to search ftp directory; %1; %2! Error #%3")
                                   .arg(*path, session.errorText())
                                   .arg(result));
        return false;
    }
    for (const _kqFtpRefusedName& refused : reader.refusedNames())
        context.refuse(QStringLiteral("Remote name refused"), *path + shownName(refused.name),
                       QLatin1StringView(refused.reason));
    if (const int unshown = reader.refusedCount() - int(reader.refusedNames().size()); unshown > 0) {
        context.log(kqLogWarning, kqlfNone, QStringLiteral("%1 more remote names refused in %2!").arg(unshown).arg(*path));
        context.countFailures(unshown);
    }

    // The probe is never listed; the copies of replaced pages are mended (a folder with a
    // reserved name is left alone).
    const _kqString8_allSize<75> folderText(folder);
    std::vector<ListedCopy> copies;
    int kept = first;
    for (int i = first; i < remote.count(); ++i) {
        const char* name = remote[i].name.c_str();
        remote[i].folder = folderText;
        if (const QString listed = QString::fromLatin1(name); isReservedName(listed)) {
            if (remote[i].isDir)
                context.refuse(QStringLiteral("Remote folder refused"), *path + shownName(listed) + u'/',
                               QStringLiteral("its name is reserved for the copies of a replaced page"));
            else if (const std::optional<_kqFtpCopyName> copy = readCopyName(listed))
                copies.push_back({remote[i], *copy});
            else
                leftovers.newCopies.push_back(remote[i]);  // an earlier version's
            continue;
        }
        if (std::strcmp(name, kqFtpProbeName) == 0) continue;
        if (kept != i) remote[kept] = remote[i];
        ++kept;
    }
    remote.truncate(kept);
    mendCopies(copies, server, folder, local, first, session, context, remote, leftovers);
    return true;
}

}  // namespace

bool scanServerFolder(const _kqFtpConnected& server, const _kqFtpListingClock& clock, const _kqFtpEntryList& local,
                      _kqFtpSession& session, _kqFtpStepContext& context, _kqFtpEntryList& remote,
                      _kqFtpLeftovers& leftovers) {
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Search files on FTP..."));
    remote.clear();
    leftovers = {};
    session.logReceived = false;
    session.trace = false;

    // Folders still to list, the next on top. Each is listed once: its folder text is
    // that of one entry, and entries of one folder have different names. The stack
    // never holds more folders than the list holds entries.
    std::vector<QString> pending{QString()};
    while (!pending.empty() && !context.transfersStopped(session)) {
        const QString folder = std::move(pending.back());
        pending.pop_back();
        const int first = remote.count();
        if (!listFolder(server, clock, folder, local, session, context, remote, leftovers)) continue;
        for (int i = remote.count() - 1; i >= first; --i) {
            if (!remote[i].isDir) continue;
            const QString subfolder = subfolderText(folder, remote[i].name.toQString());
            if (folderDepth(subfolder) > kqFtpMaxFolderDepth)
                context.refuse(QStringLiteral("Remote folder not listed"), folderPath(server.serverFolder, subfolder),
                               QStringLiteral("deeper than %1 levels").arg(kqFtpMaxFolderDepth));
            else if (!folderFits(subfolder))
                context.refuse(QStringLiteral("Remote folder not listed"), folderPath(server.serverFolder, subfolder),
                               QStringLiteral("its path is longer than %1 characters").arg(kqFtpFolderCapacity));
            else
                pending.push_back(subfolder);
        }
    }
    if (context.transfersStopped(session)) return false;
    for (int i = 0; i < remote.count(); ++i) remote[i].time -= server.clockOffset;
    sortEntries(remote.entries(), 0, remote.count() - 1);
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("   %1 ftp files found").arg(remote.count()));
    if (!leftovers.newCopies.empty())
        context.log(kqLogFtpStep, kqlfNone,
                    QStringLiteral("   %1 unfinished uploads found on FTP").arg(leftovers.newCopies.size()));
    if (!leftovers.oldCopies.empty())
        context.log(kqLogFtpStep, kqlfNone,
                    QStringLiteral("   %1 old copies of replaced pages found on FTP").arg(leftovers.oldCopies.size()));
    return true;
}

// Step 3: the remote listing.

#include "kqFtpCopyNames.h"
#include "kqFtpEmptyListing.h"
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

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A copy of a replaced page, as its folder's listing gave it.
struct ListedCopy {
    _FtpFileEntry entry;
    _kqFtpCopyName name;
};

// Whether a web server serves the copy's name but not its page's: a copy an earlier
// version gave a dot page ("kqtestFtp-old..htpasswd").
bool servedThoughItsPageIsNot(const QString& copy, const QString& page) {
    return page.startsWith(u'.') && !copy.startsWith(u'.');
}

// Step 3's listing of the folders, and the mending of what interrupted replacements
// left in each.
class RemoteScan {
public:
    RemoteScan(const _kqFtpConnected& server, const _kqFtpListingClock& clock, const _kqFtpEntryList& local,
               const std::vector<QString>& keptLocalPaths, bool mends, _kqFtpSession& session,
               _kqFtpStepContext& context, _kqFtpEntryList& remote, _kqFtpLeftovers& leftovers,
               _kqFtpCautions& cautions, std::vector<QString>& unlisted)
        : server(server), clock(clock), local(local), keptPaths(keptLocalPaths, server.rules.foldsCase), mends(mends),
          session(session), context(context), remote(remote), leftovers(leftovers), cautions(cautions),
          unlisted(unlisted), emptyListings(session, context, clock, server.rules.foldsCase, remote) {}

    enum class Listing { whole, tryAgain, failed };
    // Lists one folder into the remote list, mending what interrupted replacements left
    // in it. A listing that does not come whole adds nothing (one that holds nothing at all
    // is not whole either, unless the server shows the folder empty: kqFtpEmptyListing.h):
    // refused for the moment, answered late, unclearly or out of step, or cut, it is to be
    // tried again (`again`: it is that try); otherwise the folder is unlisted, said with the
    // command and the server's words, and counted.
    Listing listFolder(const QString& folder, bool again);
    // A folder the run does not list, or a name listed twice: nothing there or below it
    // is compared (step 4).
    void leaveUnlisted(const QString& folder) { unlisted.push_back(folder); }
    // How many dot folders the listings did not show were found by their names.
    int hiddenFoldersFound() const { return hiddenFound; }

private:
    // The local dot folders in `folder` that its listing (the entries of the remote list
    // from `first` on) does not show, as a server that hides dot files does: each is
    // added to the remote list as a folder where the server, changed into it, reports
    // that very folder. Anything else stands for what may be a link there, and nothing
    // goes into it (step 6 counts its uploads).
    void findHiddenFolders(const QString& folder, int first);
    // The names of the files of the folder on both sides, whose entries in the remote
    // list begin at `first`; the pages that get no copies go to the cautions.
    _kqFtpFolderCopyNames copyNamesOf(const QString& path, const _kqString8_allSize<75>& folderText, int first);
    // The pages of the folder at `path` whose copy would take a name the run keeps (a
    // user's file that a refused local namesake protects, in any case where the server
    // folds it) where the server may hold it (`first` on: this folder's listing) go to the
    // cautions: they get no copies.
    void keepUsersNames(const QString& path, const QString& folder, const _kqString8_allSize<75>& folderText,
                        int first);
    // Mends one copy of the folder at `path` (see scanServerFolder).
    void mend(const ListedCopy& copy, const QString& folder, const QString& path, int first,
              const _kqFtpFolderCopyNames& names);

    const _kqFtpConnected& server;
    const _kqFtpListingClock& clock;
    const _kqFtpEntryList& local;
    const _kqFtpPathSet keptPaths;
    const bool mends;
    _kqFtpSession& session;
    _kqFtpStepContext& context;
    _kqFtpEntryList& remote;
    _kqFtpLeftovers& leftovers;
    _kqFtpCautions& cautions;
    std::vector<QString>& unlisted;
    int hiddenFound = 0;
    _kqFtpEmptyListing emptyListings;  // whether a listing of nothing is an empty folder's
};

RemoteScan::Listing RemoteScan::listFolder(const QString& folder, bool again) {
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("Search directory %1").arg(folder));
    const std::optional<QString> path = context.checkedRemotePath(server.serverFolder, folder);
    if (!path) {
        leaveUnlisted(folder);
        return Listing::failed;
    }

    _kqFtpListingReader reader(clock, remote, server.rules.foldsCase);
    _kqFtpSession::ListingFailure failure;
    int result = session.listFolder(*path, reader, failure);
    const int first = reader.firstEntry();
    if (result == CURLE_OK && !reader.listedDotEntries() && !reader.heldEntries()) {
        // proftpd answers the listing of a folder it may not read with 226 and no line.
        const _kqFtpEmptyListing::Outcome shown = emptyListings.check(*path, session.lastReplyWords());
        if (shown.verdict != _kqFtpEmptyListing::Verdict::empty) {
            result = shown.result;
            failure = {shown.command, shown.words, shown.verdict == _kqFtpEmptyListing::Verdict::again};
        }
    }
    if (result == CURLE_OK) emptyListings.listedWhole(*path, reader, remote.count() - first);
    if (result != CURLE_OK) {
        // A listing taken in part adds nothing: the folder is not compared as if empty.
        remote.truncate(first);
        const QString stopped =
            failure.command.isEmpty() ? failure.words : failure.command + QStringLiteral("; ") + failure.words;
        if (failure.forTheMoment && !again) {
            context.log(kqLogFtpDetail, kqlfNone,
                        QStringLiteral("Folder listed again later; %1; %2: it is listed again after the other "
                                       "folders, on a new connection!")
                            .arg(*path, stopped));
            return Listing::tryAgain;
        }
        leaveUnlisted(folder);
        context.transferFailed(session, kqLogError, kqlfNoLineBreak,
                               QStringLiteral("Unable to search ftp directory; %1; %2: %3nothing in it is stored, "
                                              "replaced or deleted until a run lists it whole! Error #%4")
                                   .arg(*path, stopped,
                                        again ? QStringLiteral("not listed on a second try either (after the other "
                                                               "folders, on a new connection), so ")
                                              : QString())
                                   .arg(result));
        return Listing::failed;
    }
    for (const _kqFtpRefusedName& refused : reader.refusedNames())
        context.refuse(QStringLiteral("Remote name refused"), *path + shownName(QByteArrayView(refused.name)),
                       QLatin1StringView(refused.reason));
    if (const int unshown = reader.refusedCount() - int(reader.refusedNames().size()); unshown > 0) {
        context.log(kqLogWarning, kqlfNone, QStringLiteral("%1 more remote names refused in %2!").arg(unshown).arg(*path));
        context.countFailures(unshown);
    }
    // One of them would be acted on for the other: nothing of that name is compared.
    for (const QString& name : reader.namesListedTwice()) leaveUnlisted(subfolderText(folder, name));

    // The probe is never listed; the copies of replaced pages are mended (a folder with a
    // reserved name is left alone). A name like a copy's that the local side holds, or in
    // a folder it keeps, is the user's: an ordinary entry.
    const _kqString8_allSize<75> folderText(folder);
    std::vector<ListedCopy> copies;
    int kept = first;
    for (int i = first; i < remote.count(); ++i) {
        const char* name = remote[i].name.c_str();
        remote[i].folder = folderText;
        if (std::strcmp(name, kqFtpProbeName) == 0) continue;
        const QString listed = QString::fromLatin1(name);
        const bool isLink = remote[i].isDir == kqFtpLink;
        if (!isLink && isReservedName(listed) && !keptPaths.covers(subfolderText(folder, listed))) {
            if (remote[i].isDir) {
                context.refuse(QStringLiteral("Remote folder refused"), *path + shownName(listed) + u'/',
                               QStringLiteral("its name is reserved for the copies of a replaced page"));
                continue;
            }
            if (const std::optional<_kqFtpCopyName> copy = readCopyName(listed)) {
                copies.push_back({remote[i], *copy});
                continue;
            }
            if (isEarlierCopyName(listed)) {
                leftovers.newCopies.push_back(remote[i]);
                continue;
            }
            // Reserved by its form alone (the case of its letters): a file like any other.
        }
        if (isLink) cautions.links.insert(*path + listed);
        if (kept != i) remote[kept] = remote[i];
        ++kept;
    }
    remote.truncate(kept);
    findHiddenFolders(folder, first);
    const _kqFtpFolderCopyNames names = copyNamesOf(*path, folderText, first);
    if (!keptPaths.isEmpty()) keepUsersNames(*path, folder, folderText, first);
    for (const ListedCopy& copy : copies) mend(copy, folder, *path, first, names);
    return Listing::whole;
}

void RemoteScan::findHiddenFolders(const QString& folder, int first) {
    const _kqString8_allSize<75> folderText(folder);
    const _kqFtpEntryRange inFolder = local.inFolder(folderText);
    const _FtpFileEntry* const listed = remote.entries() + first;
    const _FtpFileEntry* const listedEnd = remote.entries() + remote.count();
    for (int i = inFolder.first; i < inFolder.end; ++i) {
        const _FtpFileEntry& entry = local[i];
        if (entry.isDir != kqFtpFolder || !entry.name.startsWith('.')) continue;
        const QString name = entry.name.toQString();
        if (std::any_of(listed, listedEnd, [&](const _FtpFileEntry& shown) {
                return isSameName(server.rules, shown.name.toQString(), name);
            }))
            continue;
        const std::optional<QString> path = remotePath(server.serverFolder, subfolderText(folder, name));
        if (!path) continue;
        const std::optional<QString> reported = session.folderReportedAt(*path);
        if (!reported || !isSameName(server.rules, targetFolder(*reported), *path)) continue;
        _FtpFileEntry* found = remote.append();
        if (!found) return;
        *found = entry;
        found->size = 0;
        found->mode = 0;
        ++hiddenFound;
    }
}

_kqFtpFolderCopyNames RemoteScan::copyNamesOf(const QString& path, const _kqString8_allSize<75>& folderText,
                                              int first) {
    _kqFtpFolderCopyNames names(server.rules.foldsCase);
    const _kqFtpEntryRange local = this->local.inFolder(folderText);
    // Only long names can share a copy name.
    const auto isLongFile = [](const _FtpFileEntry& entry) {
        return entry.isDir == 0 && entry.name.length >= kqFtpShortestCutPage;
    };
    const auto files = [&](const auto& visit) {
        for (int i = first; i < remote.count(); ++i)
            if (isLongFile(remote[i])) visit(remote[i].name.toQString());
        for (int i = local.first; i < local.end; ++i)
            if (isLongFile(this->local[i])) visit(this->local[i].name.toQString());
    };
    files([&](const QString& name) { names.add(name); });
    files([&](const QString& name) {
        if (!names.hasCopies(name))
            cautions.withoutCopies.insert(path + name, QStringLiteral("two names of its folder share its copy names"));
    });
    return names;
}

void RemoteScan::keepUsersNames(const QString& path, const QString& folder, const _kqString8_allSize<75>& folderText,
                                int first) {
    // A kept name is in the way where the server may hold it: listed in this folder, or a
    // dot name, which a server may hide from its listings.
    const auto mayStand = [&](const QString& copy) {
        if (copy.startsWith(u'.')) return true;
        for (int i = first; i < remote.count(); ++i)
            if (isSameName(server.rules, remote[i].name.toQString(), copy)) return true;
        return false;
    };
    const _kqFtpEntryRange files = local.inFolder(folderText);
    for (int i = files.first; i < files.end; ++i) {
        if (local[i].isDir) continue;
        const QString page = local[i].name.toQString();
        for (const _kqFtpCopyKind kind : {_kqFtpCopyKind::newCopy, _kqFtpCopyKind::oldCopy, _kqFtpCopyKind::backupCopy}) {
            const QString copy = copyName(kind, page);
            if (!keptPaths.covers(subfolderText(folder, copy)) || !mayStand(copy)) continue;
            cautions.withoutCopies.insert(
                path + page, QStringLiteral("its copy would take %1, which the run keeps (the local side holds it: refused, or not read)").arg(path + copy));
            break;
        }
    }
}

void RemoteScan::mend(const ListedCopy& copy, const QString& folder, const QString& path, int first,
                      const _kqFtpFolderCopyNames& names) {
    if (copy.name.kind == _kqFtpCopyKind::newCopy) {
        leftovers.newCopies.push_back(copy.entry);
        cautions.listedCopies.insert(path + copy.name.name);
        return;
    }
    if (names.isShared(copy.name)) {
        context.refuse(QStringLiteral("Copy of a page left alone"), path + shownName(copy.name.name),
                       QStringLiteral("two names of its folder have this copy name"));
        return;
    }
    const std::optional<QString> page = names.pageOf(copy.name);
    if (!page) {
        // A page neither side names any more: an ordinary file the plan deletes.
        if (_FtpFileEntry* kept = remote.append()) *kept = copy.entry;
        return;
    }
    int listed = remote.count() - 1;
    while (listed >= first &&
           (remote[listed].isDir || !isSameName(server.rules, remote[listed].name.toQString(), *page)))
        --listed;
    if (copy.name.kind == _kqFtpCopyKind::oldCopy && listed >= first) {
        leftovers.oldCopies.push_back(copy.entry);
        cautions.listedCopies.insert(path + copy.name.name);
        return;
    }
    const std::optional<QString> copyPath = context.checkedRemotePath(server.serverFolder, folder, copy.name.name);
    const std::optional<QString> pagePath = context.checkedRemotePath(server.serverFolder, folder, *page);
    if (!copyPath || !pagePath) return;
    const bool overPage = listed >= first;  // a backup copy wins over the page, which may be cut
    if (mends) {
        context.log(kqLogWarning, kqlfNone,
                    QStringLiteral("Old copy of a page left aside by an interrupted run; %1; putting it back!").arg(*copyPath));
        bool refused = false;
        if (!putBack(*copyPath, *pagePath, overPage, session, context, &refused)) {
            // A copy an earlier version left under a name web servers serve stays there no
            // longer than the server keeps it from its page's name.
            if (refused && servedThoughItsPageIsNot(copy.name.name, *page) &&
                session.command("DELE", *copyPath) == CURLE_OK)
                context.log(kqLogWarning, kqlfNone,
                            QStringLiteral("Old copy of a page removed; %1; web servers serve its name, not its "
                                           "page's, and the server keeps it from its page's name!")
                                .arg(*copyPath));
            return;
        }
    } else {
        context.log(kqLogWarning, kqlfNone,
                    QStringLiteral("Old copy of a page left aside by an interrupted run; %1; a run that is no "
                                   "emulation puts it back!")
                        .arg(*copyPath));
    }
    // Listed as the page, which it is (or, emulated, would be) once back.
    _FtpFileEntry* restored = overPage ? &remote[listed] : remote.append();
    if (!restored) return;
    *restored = copy.entry;
    restored->name = *page;
}

}  // namespace

bool scanServerFolder(const _kqFtpConnected& server, const _kqFtpListingClock& clock, const _kqFtpEntryList& local,
                      const std::vector<QString>& keptLocalPaths, bool mends, _kqFtpSession& session,
                      _kqFtpStepContext& context, _kqFtpEntryList& remote, _kqFtpLeftovers& leftovers,
                      _kqFtpCautions& cautions, std::vector<QString>& unlistedFolders) {
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("Search files on FTP..."));
    remote.clear();
    leftovers = {};
    cautions = {};
    unlistedFolders.clear();
    RemoteScan scan(server, clock, local, keptLocalPaths, mends, session, context, remote, leftovers, cautions,
                    unlistedFolders);
    session.logReceived = false;
    session.trace = false;

    // Folders still to list, the next on top, and whether it is a folder's second try.
    // Each is listed once, or twice where the first try was refused for the moment or
    // answered late: its folder text is that of one entry, and entries of one folder have
    // different names. The stack never holds more folders than the list holds entries.
    struct ToList {
        QString folder;
        bool again = false;
    };
    std::vector<ToList> pending{{QString()}};
    std::vector<QString> later;  // to try again once the others are listed
    while (!context.transfersStopped(session)) {
        if (pending.empty()) {
            if (later.empty()) break;
            // Whatever held the server back may have held the connection too.
            session.connectAgain();
            for (QString& folder : later) pending.push_back({std::move(folder), true});
            later.clear();
        }
        const ToList next = std::move(pending.back());
        pending.pop_back();
        const int first = remote.count();
        const RemoteScan::Listing listed = scan.listFolder(next.folder, next.again);
        if (listed == RemoteScan::Listing::tryAgain) later.push_back(next.folder);
        if (listed != RemoteScan::Listing::whole) continue;
        for (int i = remote.count() - 1; i >= first; --i) {
            if (remote[i].isDir != kqFtpFolder) continue;  // never into a link
            const QString subfolder = subfolderText(next.folder, remote[i].name.toQString());
            const auto notListed = [&](const QString& why) {
                context.refuse(QStringLiteral("Remote folder not listed"), folderPath(server.serverFolder, subfolder),
                               why);
                scan.leaveUnlisted(subfolder);
            };
            if (folderDepth(subfolder) > kqFtpMaxFolderDepth)
                notListed(QStringLiteral("deeper than %1 levels").arg(kqFtpMaxFolderDepth));
            else if (!folderFits(subfolder))
                notListed(QStringLiteral("its path is longer than %1 characters").arg(kqFtpFolderCapacity));
            else
                pending.push_back({subfolder});
        }
    }
    if (context.transfersStopped(session)) return false;
    for (int i = 0; i < remote.count(); ++i) remote[i].time -= server.clockOffset;
    sortEntries(remote.entries(), 0, remote.count() - 1);
    context.log(kqLogFtpStep, kqlfNone, QStringLiteral("   %1 ftp files found").arg(remote.count()));
    if (const int hidden = scan.hiddenFoldersFound())
        context.log(kqLogFtpStep, kqlfNone,
                    QStringLiteral("   %1 dot folders found on FTP by their names (CWD, PWD): no listing shows them")
                        .arg(hidden));
    if (!leftovers.newCopies.empty())
        context.log(kqLogFtpStep, kqlfNone,
                    QStringLiteral("   %1 unfinished uploads found on FTP").arg(leftovers.newCopies.size()));
    if (!leftovers.oldCopies.empty())
        context.log(kqLogFtpStep, kqlfNone,
                    QStringLiteral("   %1 old copies of replaced pages found on FTP").arg(leftovers.oldCopies.size()));
    return true;
}

#pragma once
// Step 4's matching of the two sorted lists.

#include "kqFtpEntry.h"
#include "kqFtpServerRules.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What the matching knows of the server and may ask it (step 4 fills it from the server's
// rules and its connection); by default nothing: names as they are, nothing asked.
struct _kqFtpServerView {
    // The server finds names whatever their case: both lists are in its order
    // (sortEntriesFoldingCase), the local one holds no two names it cannot tell apart
    // (dropNameClashes), and a pair matches whatever the case of its names.
    bool foldsCase = false;
    // The time (local clock, to the second) of a listed file whose listing gave its
    // minute only, asked when that minute leaves open whether the local file is newer.
    std::function<std::optional<int64_t>(const _FtpFileEntry& remote)> timeOf;
    // The server copy of a local dot file that its folder's listing does not show
    // (servers that hide dot files), asked when the server has that folder.
    std::function<std::optional<_kqFtpServerFile>(const _FtpFileEntry& local)> unlistedCopyOf;
    // Gets the matched folders whose names differ in case: by the local folder text, the
    // server's name.
    QHash<QString, QString>* foldersInOtherCase = nullptr;
};

// Matches the two lists: a pair is the same kind, folder and name on both sides (as the
// server tells names apart). Every matched remote entry is dropped (the local side still
// has it: a changed file is replaced by its upload, so its server copy stays when the
// upload cannot be made), and so is every matched local entry that is up to date
// (folders, and files of equal size whose local time is earlier than the remote time, or,
// for a remote copy dated by its day only, than the end of that day; when the remote
// time is known to the minute only and that minute leaves it open, as `server` tells it
// then). A pair whose names differ in case is not up to date: the page is uploaded under
// its new name, the folder renamed. A local file to upload takes the mode its server copy
// was listed with, which the upload keeps, and kqFtpServerCopy. A local dot file that no
// listing shows is compared with what `server` tells of it (and takes kqFtpServerCopy when
// the server tells of a copy). What stays in `remote` is to be deleted, what stays in
// `local` to be uploaded; both keep their order. Both lists must be in the entry order
// (the server's); one merge pass over them, linear in their lengths.
void planTransfers(_FtpFileEntry* local, int& localCount, _FtpFileEntry* remote, int& remoteCount,
                   const _kqFtpServerView& server = {});

// A local entry that a server that finds names whatever their case cannot tell from one
// before it: its path, and the path of that one (relative to the job data folder).
struct _kqFtpNameClash {
    QString path;
    QString takenPath;
};
// Drops from `local` (in the server's order) every entry that such a server cannot tell
// from an entry before it, and what lies below it; gives the dropped entries (not what
// lay below them). Keeps the order.
std::vector<_kqFtpNameClash> dropNameClashes(_FtpFileEntry* local, int& localCount);

// A local entry whose name the server cannot hold (forbiddenCharacter): its path
// (relative to the job data folder), and the first character its names cannot hold.
struct _kqFtpForbiddenName {
    QString path;
    QChar character;
};
// Drops from `local` every entry whose name the server's `rules` forbid, and what lies
// below it; gives the dropped entries (not what lay below them). Keeps the order.
std::vector<_kqFtpForbiddenName> dropForbiddenNames(_FtpFileEntry* local, int& localCount,
                                                    const _kqFtpServerRules& rules);

// Drops from `remote` every entry whose name, or the name of a folder it lies in, starts
// with ".ht" (fNoHtDelete: such files are compared, never deleted). Keeps the order;
// gives how many it dropped.
int keepHtEntries(_FtpFileEntry* remote, int& remoteCount);

// Drops from `remote` every entry that is one of the `kept` paths or lies below one
// (paths relative to the job data folder, of local entries that were refused or could
// not be read, and of folders that could not be read whole; an empty path is the job
// data folder itself, and keeps everything; compared as the set does, see
// _kqFtpPathSet): what the local side holds there is unknown, or the user's, so nothing
// there is deleted. Keeps the order; gives how many it dropped.
int keepServerCopies(_FtpFileEntry* remote, int& remoteCount, const _kqFtpPathSet& kept);

// Drops from both lists every entry that is one of the `unlisted` folders (folder texts
// relative to the target folder, of the folders the server did not list whole, and of the
// names a listing showed twice; compared as the set does) or lies below one: what the
// server holds there is unknown, so nothing there is uploaded, created or deleted, the
// folder itself neither. Keeps the order; gives how many local files it dropped below
// them (a file that is one of them was counted where its name was refused).
int keepOutOfUnlistedFolders(_FtpFileEntry* local, int& localCount, _FtpFileEntry* remote, int& remoteCount,
                             const _kqFtpPathSet& unlisted);

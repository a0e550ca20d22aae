#pragma once
// Step 4's matching of the two sorted lists.

#include "kqFtpEntry.h"

#include <QString>
#include <vector>

// Matches the two lists: a pair is the same kind, folder and name on both sides. Every
// matched remote entry is dropped (the local side still has it: a changed file is
// replaced by its upload, so its server copy stays when the upload cannot be made), and
// so is every matched local entry that is up to date (folders, and files of equal size
// whose local time is earlier than the remote time, or, for a remote copy dated by its
// day only, than the end of that day). A local file to upload takes the mode its server
// copy was listed with, which the upload keeps. What stays in `remote` is to be deleted, what
// stays in `local` to be uploaded; both keep their order. Both lists must be in the entry
// order; one merge pass over them, linear in their lengths.
void planTransfers(_FtpFileEntry* local, int& localCount, _FtpFileEntry* remote, int& remoteCount);

// Drops from `remote` every entry whose name, or the name of a folder it lies in, starts
// with ".ht" (fNoHtDelete: such files are compared, never deleted). Keeps the order;
// gives how many it dropped.
int keepHtEntries(_FtpFileEntry* remote, int& remoteCount);

// Drops from `remote` every entry that is one of the `kept` paths or lies below one
// (paths relative to the job data folder, of local entries that were refused or could
// not be read, and of folders that could not be read whole; an empty path is the job
// data folder itself, and keeps everything): what the local side holds there is
// unknown, or the user's, so nothing there is deleted. Keeps the order; gives how many
// it dropped.
int keepServerCopies(_FtpFileEntry* remote, int& remoteCount, const _kqFtpPathSet& kept);

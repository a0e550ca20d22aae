#pragma once
// Step 4's matching of the two sorted lists.

#include "kqFtpEntry.h"

// Drops every pair that is already up to date from both lists: the same kind, folder
// and name on both sides, and either folders or files of equal size whose local time
// is earlier than the remote time. What stays in `remote` is to be deleted, what stays
// in `local` to be uploaded; both keep their order. Both lists must be in the entry
// order; one merge pass over them, linear in their lengths.
void dropUpToDate(_FtpFileEntry* local, int& localCount, _FtpFileEntry* remote, int& remoteCount);

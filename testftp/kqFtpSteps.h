#pragma once
// The steps of a mirror run, each a function from what it is handed to what it gives
// back: the run's settings (as step 0 gives them), the connection, and the lists and
// values of the steps before. _kqFTPSync calls them in order and keeps what they give;
// each can be called alone. Every step logs through, counts its failures in and
// watches the abort request of the context it is handed; a step that gives false or
// nothing ends the run.
//
//   0  settingsForRun     the request's settings -> the run's           kqFtpStart.cpp
//   1  scanLocalFolder    the job data folder -> the local list          kqFtpLocalScan.cpp
//   2  connectToServer    -> an open connection, the clock offset        kqFtpConnection.cpp
//   3  scanServerFolder   the target folder -> the remote list           kqFtpRemoteScan.cpp
//   4  compareLists       both lists -> what to delete and to upload     kqFtpCompare.cpp
//   5  deleteOnServer     the remote list -> deletions tried             kqFtpTransfer.cpp
//   6  uploadToServer     the local list -> uploads tried                kqFtpTransfer.cpp
//   7  disconnectFromServer, then the run's summary                      kqFtpConnection.cpp
//
// What a step on the server could not do for the moment goes once more after the others,
// the same way in every step: the server refused it for the moment (a 4xx reply), answered
// it late or unclearly, or its connection broke (_kqFtpSession::mayDoBetterLater; a folder's
// listing, and a page's replacement, judge their own commands). The step keeps it aside and
// tries it again once every first try was made, on a new connection where the first went
// with its connection; that try is the last, so nothing is tried more than twice in a run,
// and what is never tried again (the transfers stopped first) counts as failed. Step 2 is one
// such thing: broken anywhere, it goes again whole.

#include "kqFtpEntry.h"
#include "kqFtpListing.h"
#include "kqFtpServerRules.h"
#include "kqFtpSettings.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class _kqFtpSession;
class _kqFtpStepContext;

// Step 0: the settings as the run uses them: the local folder "/"-separated and ending
// with "/"; the server with a scheme ("ftp://" added) and no trailing "/"; fPath as
// targetFolder makes it. Nothing when the run cannot start: no server, or an fPath that
// is no plain path (refused).
std::optional<_kqFtpSettings> settingsForRun(_kqFtpSettings requested, _kqFtpStepContext& context);

// Step 1: lists into `local` the entries of the job data folder that the upload switches
// take, sorted. Gives the paths whose server copies are kept (of the entries it refused,
// files above the upload limit among them, or could not read and the folders it could not
// read whole, relative to the job data folder; empty for the job data folder itself), or
// nothing when the run was aborted.
std::optional<std::vector<QString>> scanLocalFolder(const _kqFtpSettings& settings, _kqFtpStepContext& context,
                                                    _kqFtpEntryList& local);

// What step 2 gives: the target folder as the server names it, fPath below the login
// folder the server reported ("/home/farm/site/" for fPath "site"), from which every
// server path of the run is built; the clock offset to take off every remote time (the
// server's clock minus the local one, plus a margin that fits how precisely the probe's
// time was read: 90 seconds when a listing gave its minute, 10 when the server told its
// second); and the server's rules for names and times, learnt at the probe.
struct _kqFtpConnected {
    QString serverFolder;
    int64_t clockOffset = 0;
    _kqFtpServerRules rules;
};

// Step 2: opens the connection (login, SYST and the listing of fPath, with libcurl's
// protocol trace when `trace`), reads the login folder, uploads the clock probe, lists
// it again and asks the server about it (its time, whether it finds it by other names).
// Once logged in, where a connection broke or an operation may do better later, it goes
// again whole, once, on a new connection. Nothing when it failed. The probe's listing
// passes through `scratch`, which is left empty.
std::optional<_kqFtpConnected> connectToServer(const _kqFtpSettings& settings, bool trace,
                                               const _kqFtpListingClock& clock, _kqFtpSession& session,
                                               _kqFtpStepContext& context, _kqFtpEntryList& scratch);

// What interrupted replacements left on the server that no plan holds (kqFtpReplace.h):
// new copies (and the scratch copies of an earlier version), and old copies whose page
// stands whole again. Step 5 removes them.
struct _kqFtpLeftovers {
    std::vector<_FtpFileEntry> newCopies;
    std::vector<_FtpFileEntry> oldCopies;
};

// What step 3 found that steps 5 and 6 heed when they write (server paths): the links it
// listed, through which nothing is written (step 5 takes out those it deleted), and the
// pages that get no copies, with why: a copy name another name of their folder shares
// (kqFtpCopyNames.h), or one that names an entry the run keeps (a user's file that a
// refused local namesake protects). They are stored under their own names. And the
// copies it listed that interrupted replacements left for step 5 to remove: one still in
// the way of a replacement is known to the listing.
struct _kqFtpCautions {
    QSet<QString> links;
    QHash<QString, QString> withoutCopies;
    QSet<QString> listedCopies;
};

// Step 3: lists into `remote` the server's tree below its folder ("LIST -a"), each folder
// once, without the probe and never into a link; times on the local clock (the clock
// offset taken off), sorted. On a server that finds names whatever their case, names of
// one listing that it cannot tell apart are refused. The copies an interrupted
// replacement left are mended as each folder is listed, before anything is deleted or
// uploaded (only when `mends`: an emulation changes nothing, and reports what a real run
// would mend): an old copy without its page, and a backup copy, are put back under the
// page's name and listed as the page; new copies, and old copies beside their page, go to
// `leftovers`; a copy whose page neither side names (matched against the local list
// `local`) stays an ordinary entry, and one that two names of its folder could own is left
// alone. A name like a copy's where the local side holds that name, or in a local path
// step 1 kept (`keptLocalPaths`), is the user's: an ordinary entry, and a page whose copy
// would take that name gets no copies. A folder with a reserved name is reported and left
// alone. A local dot folder that its folder's listing does not show (a server that hides
// dot files) is listed as a folder where the server, changed into it, names that very
// folder. A folder whose listing does not come whole (refused, late, unclear, out of step or
// cut; one of nothing the server does not show empty, kqFtpEmptyListing.h) adds nothing, nor
// is anything below it listed: refused for the moment, answered late, unclearly or out of
// step, cut, or its connection broke, it is listed once more after the other folders, on a
// new connection; otherwise, and when that fails too, it is said with the command and the server's words, counted, and
// goes to `unlistedFolders` (folder texts; so do the folders beyond the bounds of depth
// and length, and the names a listing showed twice, refused once), where nothing is
// compared. False when the transfers stopped.
bool scanServerFolder(const _kqFtpConnected& server, const _kqFtpListingClock& clock, const _kqFtpEntryList& local,
                      const std::vector<QString>& keptLocalPaths, bool mends, _kqFtpSession& session,
                      _kqFtpStepContext& context, _kqFtpEntryList& remote, _kqFtpLeftovers& leftovers,
                      _kqFtpCautions& cautions, std::vector<QString>& unlistedFolders);

// The server folders whose names differ from their local ones in case only, on a server
// that finds names whatever their case: by the local folder text ("job1/shot010"), the
// server's name ("Shot010"). Step 6 renames them in place of creating them.
using _kqFtpFoldersInOtherCase = QHash<QString, QString>;

// Step 4: first keepOutOfUnlistedFolders with the folders step 3 could not list (the
// local files dropped so are counted as failed), then planTransfers, then (with
// fNoHtDelete) keepHtEntries, then keepServerCopies with the paths step 1 gave: what
// stays in `remote` is to be deleted, what stays in `local` to be uploaded. Compares
// names as the server does: on a server that finds names whatever their case, of two
// local names it cannot tell apart the second is refused (with what lies below it), and a
// name changed in case is uploaded again; a local name that holds a character the
// server's names cannot hold (Windows rules: forbiddenCharacter) is refused (with what
// lies below it), and its path kept as step 1's are. Asks the server what its listings
// leave open (kqFtpCompare.h: a time known to the minute, a dot file no listing shows).
// Logs the plan with the time since `startTime`. False when the run was aborted or the
// server stopped answering.
bool compareLists(const _kqFtpSettings& settings, const _kqFtpConnected& server,
                  const std::vector<QString>& keptLocalPaths, const std::vector<QString>& unlistedFolders,
                  int64_t startTime, _kqFtpSession& session, _kqFtpStepContext& context, _kqFtpEntryList& local,
                  _kqFtpEntryList& remote, _kqFtpFoldersInOtherCase& foldersInOtherCase);

// What step 5 or 6 did: how many entries of its list it dealt with (tried, or, when
// emulated, reported: all of them), and whether it went through the list (false: the
// transfers stopped, which ends the run). What it did not deal with counts as failed.
struct _kqFtpTransfers {
    int tried = 0;
    bool finished = true;
};

// Step 5: removes the leftovers step 3 found, then deletes every entry of `remote` below
// `serverFolder` on the server (DELE, RMD; a link by DELE, itself only), the last first,
// so that a folder's content goes before the folder; the links it deleted leave
// `cautions`. A deletion that may do better later goes once more after the others, the
// folders above it waiting for it. An emulated step tries nothing and reports every entry.
_kqFtpTransfers deleteOnServer(const QString& serverFolder, bool emulated, const _kqFtpEntryList& remote,
                               const _kqFtpLeftovers& leftovers, _kqFtpSession& session, _kqFtpStepContext& context,
                               _kqFtpCautions& cautions);

// Step 6: creates the folders (MKD; RNFR and RNTO for the folders step 4 found in another
// case) and uploads the files of `local` below the server folder, the first first, so that a
// folder is created before its content; nothing goes into a folder whose creation failed
// (the listing showed no folder of that name: what stands there may be a link, or
// anything). Each file is looked up again below the job data folder and read whole before
// its transfer starts, and put in place of its server copy whole or not at all, with the
// mode the listing showed (kqFtpReplace.h, as the server's rules allow), never through a
// link `cautions` holds; a file the server refused for the moment, or whose connection broke,
// goes once more after the others, and so does a folder whose creation may do better later,
// what it holds waiting for it. An emulated step tries nothing and reports every entry.
_kqFtpTransfers uploadToServer(const _kqFtpSettings& settings, const _kqFtpConnected& server, bool emulated,
                               const _kqFtpEntryList& local, const _kqFtpCautions& cautions,
                               const _kqFtpFoldersInOtherCase& foldersInOtherCase, _kqFtpSession& session,
                               _kqFtpStepContext& context);

// Ends an open connection, logged: step 7, and step 2 before it connects again.
void disconnectFromServer(_kqFtpSession& session, _kqFtpStepContext& context);

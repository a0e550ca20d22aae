#pragma once
// Putting a file in place of its server copy so that no interruption loses the page
// (step 6), and putting back an old copy that an interrupted replacement left aside
// (steps 3 and 6). The copies' names: kqFtpCopyNames.h. The commands of each step go as
// one sequence, which stops at its first refusal or unclear answer (kqFtpReplies.h): no
// RNTO follows a RNFR the server did not take.
//
// At every moment the server holds the page whole under its name, or its old copy
// whole under a copy name that says which page it holds (and that any later run puts
// back), or the whole new copy under the page's name:
//   1. STOR kqtestFtp-new.<page>                  a cut upload stands under that name only
//   2. SITE CHMOD <mode> kqtestFtp-new.<page>     the mode the listing showed for the page
//      RNFR kqtestFtp-new.<page> RNTO <page>      (sent with the store, once it stands)
//                                                done, unless the server will not rename
//                                                onto an existing file:
//   3. RNFR <page> RNTO kqtestFtp-old.<page>     the old copy aside
//   4. RNFR kqtestFtp-new.<page> RNTO <page>     the new copy in
//   5. DELE kqtestFtp-old.<page>
// When 4 is refused, the old copy is put back. From 3 on every command goes on for
// _kqFtpSession::graceAfterEnd after an end request, and an answer that does not tell
// whether a rename was done (unclear, lost, timed out, cut) is checked with the server
// (SIZE); whatever is left undone, the next run's listing finds and mends. A server that
// refuses SITE CHMOD is said once; the pages it replaces then take the mode it gives new
// files.
//
// A server that refuses the new copy's name but takes the page's own gets the pages of
// the rest of the run under their own names (chosen once, at the first such refusal,
// and logged once): the old copy goes aside as kqtestFtp-backup.<page> first, and comes
// back over the page when the upload fails. A new page cut by a failed upload then
// stands cut until the next run uploads it again.
//
// A server that renames nothing (it refuses the RNFR of a new copy, or its RNTO and then
// the rename of the page aside) gets the pages of the rest of the run by a plain store
// under their own names, over their server copies, whose modes stay (chosen once, logged
// once with the server's words). So does a page whose copy names another name of its
// folder shares. A page whose store then fails may stand cut until the next run.
//
// When the server's space does not hold the new copy beside the old one, the old one
// stays and the run says so; nothing is stored in its place.
//
// Nothing is stored at a path the listing showed as a link that still stands: a store
// would write through it, while a rename onto it replaces the link itself.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <optional>

class _kqFtpSession;
class _kqFtpStepContext;
struct _kqFtpCautions;
struct _kqFtpCommand;

// The server paths of a page and of its copies, in the page's folder.
struct _kqFtpPagePaths {
    QString page, newCopy, oldCopy, backupCopy;
};

// The paths of the page `name` in the server folder `folder` (a path ending with "/"),
// or nothing when a path would leave it (logged and counted).
std::optional<_kqFtpPagePaths> pagePaths(const QString& folder, const QString& folderText, const QString& name,
                                         _kqFtpStepContext& context);

// Puts the old copy at `copy` back at `page` (RNFR, RNTO), going on for graceAfterEnd
// after an end request; an answer that does not tell is checked with the server. With
// `overPage` (a backup copy: the page under its name may be cut) the page is removed
// first. True when the copy is back; otherwise the failure is logged and counted (the
// copy stays for the next run to put back), and `refused` says whether the server
// refused it.
bool putBack(const QString& copy, const QString& page, bool overPage, _kqFtpSession& session,
             _kqFtpStepContext& context, bool* refused = nullptr);

// Puts the uploads of one run on the server, each whole or not at all.
class _kqFtpReplacer {
public:
    _kqFtpReplacer(_kqFtpSession& session, _kqFtpStepContext& context, const _kqFtpCautions& cautions)
        : session(session), context(context), cautions(cautions) {}

    // Puts `file` (read whole, from its start) at paths.page, with the permission bits
    // of `mode` (an entry's: those its server copy was listed with). An upload that does
    // not stand there whole is logged and counted, and the old copy stays.
    void put(const _kqFtpPagePaths& paths, FILE* file, uint16_t mode);

private:
    // Steps 3 to 5 once the new copy is whole on the server and step 2, sent with its
    // store, gave `renamed`.
    void renameIn(const _kqFtpPagePaths& paths, int renamed, FILE* file);
    // The page stored under its own name, its old copy aside meanwhile. True when it
    // stands whole.
    bool storeUnderItsName(const _kqFtpPagePaths& paths, FILE* file, uint16_t mode);
    // The page stored over its server copy, without copies.
    void storeInPlace(const _kqFtpPagePaths& paths, FILE* file);
    // The server renames nothing: `command` was refused with `refusal`. The pages of the
    // rest of the run go in by storeInPlace (logged once).
    void storeInPlaceFromNow(const QString& command, const QString& refusal);
    // Logs and counts a failed store of `page` (with or without a server copy, or not
    // known): when the server's space could not take it beside the old copy, says so;
    // removes what it took of the new copy at `cutCopy` (if given) as removeCopyLeft
    // does, and also where the space failed it without an answer.
    void storeFailed(const QString& page, int result, std::optional<bool> pageHasCopy, const QString& cutCopy);
    // Removes a copy that is no longer needed; one left stays for the next run.
    void removeCopy(const QString& path);
    // Removes the new copy a failed store or rename left, where the server answered the
    // command that failed (it may have made the copy before it refused it, as vsftpd does
    // when the data connection's TLS fails): after no answer the connection may be gone,
    // and the next run removes the copy.
    void removeCopyLeft(const QString& path);
    // Whether the page may have gone aside after its rename aside gave `result` (not
    // OK): the server did not refuse it, and the page is not known to stand.
    bool mayHaveGoneAside(int result, const QString& page);
    // Whether mending is still worth a command: the server answers.
    bool serverAnswers() const;
    // The command that gives the file at `path` the permission bits of `mode`, when the
    // listing showed them and the server takes SITE CHMOD.
    std::optional<_kqFtpCommand> modeCommand(const QString& path, uint16_t mode);
    // Says once that the server did not take the mode command of the last sequence.
    void noteModeAnswer();
    // Whether a store at `path` would write through a link the listing showed there and
    // that still stands: then the upload of `page` is logged and counted.
    bool throughALink(const QString& path, const QString& page);

    _kqFtpSession& session;
    _kqFtpStepContext& context;
    const _kqFtpCautions& cautions;
    bool underItsName = false;  // the server refuses the new copy's name
    bool inPlace = false;       // the server renames nothing
    bool modesRefused = false;  // the server does not take SITE CHMOD
    QByteArray modeVerb;        // of the mode command in progress
};

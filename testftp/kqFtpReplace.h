#pragma once
// Putting a file in place of its server copy so that no interruption loses the page
// (step 6), and putting back an old copy that an interrupted replacement left aside
// (steps 3 and 6). The copies' names: kqFtpCopyNames.h. The commands of each step go as
// one sequence, which stops at its first refusal or unclear answer (kqFtpReplies.h): no
// RNTO follows a RNFR the server did not take.
//
// At every moment the server holds the page whole under its name, or its old copy whole
// under a copy name that says which page it holds (and that any later run puts back), or
// the whole new copy under the page's name. A replacement is one walk through the table
// of its steps (replacementSteps in kqFtpReplace.cpp), each step giving the next:
//
//   step          commands                       if the run dies right after   a refusal means                 the next run
//   storeNew      STOR new; with it, when it     the page as it was; the new   the new copy's name is in the   removes new
//                 stands: SITE CHMOD m new,      copy whole or cut             way (clearNew), or refused:
//                 RNFR new RNTO page                                           the page goes in backupAside
//   clearNew      DELE new (a hidden copy an     the page as it was            nothing was in the way: the     -
//                 earlier run left), STOR again                                page goes in backupAside
//   checkMode     MLST or STAT of the new copy   as storeNew                   -                               removes new
//                 (SITE CHMOD refused or not
//                 taken): its mode differs ->
//                 inPlace, else renameIn
//   renameIn      RNFR new RNTO page             the page old, or new          RNFR: the page goes inPlace;    removes new
//                                                                              RNTO: the server will not
//                                                                              rename onto a file (oldAside;
//                                                                              a page no listing showed that
//                                                                              SIZE and MDTM show up to date
//                                                                              stays, its new copy goes)
//   oldAside      RNFR page RNTO old             the old copy aside, the new   RNTO: an old copy in the way    puts old back
//                                                one beside it                 (clearOld); RNFR: inPlace
//   clearOld      DELE old, RNFR page RNTO old   as oldAside                   nothing was in the way: inPlace puts old back
//   newIn         RNFR new RNTO page             the new page, its old copy    the old copy goes back          removes old
//   dropOld       DELE old                       the new page, maybe its old   -                               removes old
//   backupAside   SIZE page (else the listing),  the old copy aside            the page is not replaced        puts backup back
//                 RNFR page RNTO backup
//   storePage     STOR page, SITE CHMOD m page   the page cut, its old copy    the backup goes back            puts backup back
//                                                aside
//   checkStored   MLST or STAT of the page       the new page, its backup      -                               puts backup back
//                 (SITE CHMOD refused): its
//                 mode differs -> backup back,
//                 then inPlace
//   dropBackup    DELE backup                    the new page, maybe its       -                               puts backup back
//                                                backup                                                        (an older page)
//   inPlace       STOR page over its old copy    the page cut                  the page stays as it was (one   uploads it again
//                                                                              whose mode the server hides:
//                                                                              storeNew, with the local mode)
//
// A refusal means that in the column above where it is no refusal for the moment (below).
// An answer that does not tell whether a rename was done (unclear, lost, timed out, cut)
// is checked with the server (SIZE of what it moved): gone from its old name, the rename
// was done and the replacement goes on from the step that follows; still there, it was
// not, and the rename goes again once (on a new connection). A check that cannot tell
// (SIZE known not to tell, or answered unclearly) leads to no DELE and no rename: every
// copy stays for the next run to mend, and the page counts as failed. But after oldAside
// the rename of newIn tells, on a server that refused renameIn while the page stood:
// done, the page stands new (not missing until the next run); refused, the page never
// went aside and stands as it was, and oldAside goes again once. From oldAside and
// backupAside on every command goes on for _kqFtpSession::graceAfterEnd after an end
// request.
//
// A refusal for the moment (a 4xx reply, transient in the FTP standard) says nothing of
// the name nor of the server: the page's copies go, its old copy stays whole under its
// name, and the page goes again once after the other pages of the run (put returns
// true); refused so again, it fails alone, and the next run sends it again. No fallback
// follows it (none that would expose a cut page).
//
// A refusal concerns the name it was sent for: the page whose command was refused gets
// its fallback alone (said with the command and the server's words), and the other
// pages go on as before. Only a refusal that says the command is not there (500, 502,
// 504), or refusals that no name can explain (of ordinary names, twice), speak for the
// whole server, and never where the server carried out that kind of command for another
// name in the run: then the pages of the rest of the run go in by that fallback from the
// start (said once): under their own names where the server refuses the new copies'
// names, in place where it renames nothing, checked for the mode new copies get where it
// does not take SITE CHMOD. A page whose copy names another name of its folder shares, or
// an entry the run keeps, goes in place too (said once). An unclear answer to SITE CHMOD
// is a refusal for that page only.
//
// Modes: a replaced page keeps the permission bits of its server copy (the listing's,
// else MLST's unix.mode or STAT's where the server tells them, else the local file's),
// given to the new copy by SITE CHMOD before it goes in. Where SITE CHMOD does not give
// them, the mode new copies get in that folder is asked (once per folder; MLST and STAT
// are not asked again where the server refused them as commands, or for an ordinary name
// before either told a mode): a page whose mode it is not goes in place, which keeps its
// mode (said once, with the pages), and goes there at once where nothing can tell it. A
// page whose mode the server hides (a Unix listing that does not show it, MLST and STAT
// that tell nothing of it) goes in place where the server stores over files, and
// otherwise by a rename with the local file's mode, said with the mode it now has.
//
// When the server's space does not hold the new copy beside the old one, the old one
// stays and the run says so; nothing is stored in its place. A store the server failed once
// its transfer began (it could not write the file: a full disk, a quota, a write error) is
// no refusal of the name: the page never goes under its own name in that run, whatever
// follows (backupAside, storePage and inPlace are for refused renames, copy names and
// modes). A store the server refused before it began made no copy: nothing is removed for
// it. Nothing is stored at a path the listing showed as a link that still stands: a store
// would write through it, while a rename onto it replaces the link itself.

#include "kqFtpEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

class _kqFtpSession;
class _kqFtpStepContext;
struct _kqFtpCautions;
struct _kqFtpCommand;
struct _kqFtpServerRules;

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

// A file to put on the server: read whole, from its start.
struct _kqFtpUpload {
    FILE* file = nullptr;
    uint16_t mode = 0;       // the entry's: kqFtpModeShown and the bits its server copy was listed with, kqFtpServerCopy
    uint16_t localMode = 0;  // the local file's permission bits
    bool lastTry = false;    // it went once in this run and was refused for the moment
    const _FtpFileEntry* entry = nullptr;  // the local entry (its size and time)
};

// Puts the uploads of one run on the server, each whole or not at all.
class _kqFtpReplacer {
public:
    // `clockOffset`: the run's, server - local (see connectToServer).
    _kqFtpReplacer(_kqFtpSession& session, _kqFtpStepContext& context, const _kqFtpCautions& cautions,
                   const _kqFtpServerRules& rules, int64_t clockOffset);

    // Puts the upload at paths.page, with the permission bits of its server copy. An
    // upload that does not stand there whole is logged and counted, and the old copy
    // stays. True when the server refused it for the moment, and it is to go again
    // (lastTry) after the other pages.
    bool put(const _kqFtpPagePaths& paths, const _kqFtpUpload& upload);
    // Says, once, which pages went in place to keep their modes, and why.
    void report();

private:
    // What a refusal of one kind may say about the whole server.
    enum class Refused { copyNames, renames, modes };
    enum class Step {
        storeNew, clearNew, checkMode, renameIn, oldAside, clearOld, newIn, dropOld,
        backupAside, storePage, checkStored, dropBackup, inPlace, done
    };
    struct Page;
    struct StepRow;
    static const StepRow replacementSteps[];
    // A command that did not go through, as the server answered it: kept before the next
    // command replaces the session's words.
    struct Failure {
        QString command;  // "STOR /site/job1/kqtestFtp-new.a.htm", "RNFR … RNTO …"
        QString why;      // the session's error text: the server's words where it answered
        int result = 0;
        int code = 0;     // the reply that stopped it, 0 when none came
        bool copyMade = false;  // a store: the server began its transfer
        bool broke = false;     // its data connection ended in the middle (a reset, the server's end)
        bool overPage = false;  // a store over the page itself (inPlace)
        std::optional<uint64_t> acknowledged;  // a store: the bytes the server acknowledged of it
    };
    // What the server tells of a file's mode.
    struct ToldMode {
        std::optional<uint16_t> mode;
        bool hidden = false;   // an answer about the file that holds nothing: the server hides it
        QString forTheMoment;  // a refusal for the moment: the command and the server's words
    };
    // A command that tells a file's mode (MLST, STAT), and what the run knows of it.
    struct ModeSource {
        const char* verb;
        bool told = false;       // it told a mode in this run
        bool tellsNone = false;  // not asked again
    };

    // The steps of the table.
    Step storeNew(Page& page);
    Step clearNew(Page& page);
    Step checkMode(Page& page);
    Step renameIn(Page& page);
    Step oldAside(Page& page);
    Step clearOld(Page& page);
    Step newIn(Page& page);
    Step dropOld(Page& page);
    Step backupAside(Page& page);
    Step storePage(Page& page);
    Step checkStored(Page& page);
    Step dropBackup(Page& page);
    Step inPlace(Page& page);

    // The first step for the page, as the run knows the server by now.
    Step firstStep(Page& page);
    // Whether `step` would store the page under its own name (or move it aside for that)
    // after the server could not write a copy of it earlier in the run (a full disk, a
    // quota, a write error): then the page fails, said once, and stays as it was.
    bool wouldCutAfterAFailedWrite(const Page& page, Step step);
    // What the rename of the new copy onto the page got, sent alone or with the store.
    Step afterRenameIn(Page& page);
    // A page no listing showed stands where the server would not rename its new copy: its
    // mode is asked (MLST, STAT) and given to the new copy before the page goes aside
    // (oldAside), as a page whose mode a listing showed has it.
    Step keepUnlistedMode(Page& page);
    // Whether a page no listing showed, which the server would not rename the new copy onto
    // (it hides the page by a rule of its own), is up to date as the server tells its size
    // and time: then its new copy goes, and it stays as it is.
    bool hiddenPageUpToDate(Page& page);
    // The rename of the page aside (`aside`) was not done, as the server showed: it goes
    // again once for a page, else it fails, and the new copy goes where the server
    // `answered`.
    Step asideNotDone(Page& page, const Failure& aside, bool answered);
    // Whether a rename that the server shows not done after an unclear answer (`failure`)
    // goes again: once for a page, while the run is not to end.
    bool renamesAgain(Page& page, const Failure& failure);
    // The way a page goes when `command` was refused for it with `words` (code `code`):
    // `fallback`, or again later where the refusal is for the moment.
    Step fallBack(Page& page, Refused kind, const QString& command, const QString& words, int code, Step fallback);
    // Refused for the moment (`what`: the command and the server's words): the page goes
    // again after the others, or fails on its last try. Its copies are gone by then; where
    // it stands `cut` on the server meanwhile, that is said as a warning.
    Step forNow(Page& page, const QString& what, bool cut = false);
    // The page stands: its refusal is judged, and said; a page that went in place for its
    // mode is noted; one whose mode the server hides is said with the mode it now has.
    Step landed(Page& page);
    // Whether a refusal of `kind` for the page named `name`, with reply code `code`,
    // speaks for the whole server (and counts it when it may).
    bool speaksForTheServer(Refused kind, int code, const QString& name);
    // The server carried out a command of `kind` for a page: no refusal of that kind
    // speaks for it from now on.
    void carriedOut(Refused kind) { conclusions[int(kind)].carriedOut = true; }
    // The SITE CHMOD of the page's new copy, the first command of the last sequence, was
    // `taken`: nothing (the page goes on), or not: its new copy's mode is checked (checkMode),
    // or the page goes again where the refusal is for the moment.
    std::optional<Step> afterNewCopyMode(Page& page, bool taken);
    // SITE CHMOD of `path`, the first command of the last sequence, was refused or
    // answered unclearly: for this page, whose mode is then checked; said when the
    // refusal speaks for the server.
    void modeNotSet(Page& page, const QString& path);
    // The mode command that began the last sequence, sent for `path`, with the server's
    // words in its answer ("SITE CHMOD 644 /site/a.htm; 550 Permission denied").
    QString modeAnswered(const QString& path) const;
    // Whether the server refused that mode command for the moment (4xx).
    bool modeRefusedForTheMoment() const;
    // The mode a page whose mode is to be kept has, and whether the server told it or
    // hides it; see put.
    void takeModeToKeep(Page& page, const _kqFtpUpload& upload);
    // The permission bits of the file at `path` as the server tells them (MLST, STAT).
    ToldMode toldMode(const QString& path);
    // The mode new files get in the folder of `path`, a file just stored there (asked of
    // it once per folder).
    ToldMode newFilesMode(const QString& path);
    // Whether what new files get in `folder` is known without a file stored there: told
    // for a page before, or nothing where no command tells modes (`mode` says which).
    bool newFilesModeKnown(const QString& folder, std::optional<uint16_t>& mode) const;
    // Whether what new files get is what decides the page's way, and the server told
    // nothing of it for the moment: no store in place (which shows the page cut) because
    // of that, the page goes again.
    static bool decidedForTheMoment(const Page& page, const ToldMode& told);
    // Whether the page keeps its mode when it goes in by a rename of a file whose mode
    // is `got` (what new files get), and otherwise notes why it goes in place.
    bool keepsItsMode(Page& page, std::optional<uint16_t> got);
    // The last operation, which did not go through: `command` as the server answered it.
    Failure failureOf(const QString& command, int result) const;
    // A failed store of the page at `path` (with or without a server copy, or not known):
    // where it was refused for the moment, what it made of `cutCopy` goes and the page
    // goes again; otherwise logged and counted, and when the server's space could not
    // take it beside the old copy, said so; what it made of the copy at `cutCopy` (if
    // given) is removed where the server answered, or where the space failed it. A store
    // over the page itself that the server began says that the page may now be cut there,
    // and how much of it the server acknowledged.
    Step storeFailed(Page& page, const Failure& failure, std::optional<bool> pageHasCopy, const QString& cutCopy);
    // Logs and counts the failed rename `command`; its line.
    void renameFailed(const QString& command, const QString& why, int result);
    static QString renameFailure(const QString& command, const QString& why, int result);
    // Logs and counts a rename whose answer did not tell whether it was done, where the
    // server does not tell either: nothing more is sent for the page.
    void copiesStay(const QString& command, const QString& why);
    // Removes a copy that is no longer needed; one left stays for the next run (said, but
    // not where the DELE was refused because the server holds nothing there: SIZE shows
    // none, or, after the server refused its store for its space (`spaceRefused`, 552),
    // nothing shows one: a copy the server discarded).
    void removeCopy(const QString& path, bool spaceRefused = false);
    // Whether the rename of the last sequence, whose answer did not come clearly (`result`),
    // was done, as the server shows it: `source` gone. Not when its RNFR was not answered
    // clearly (nothing was renamed); nothing when the server does not tell.
    std::optional<bool> renameDone(int result, const QString& source);
    // Whether a file stands at `path`, asked of the server while it answers.
    std::optional<bool> standsAt(const QString& path);
    // The command that gives the file at `path` the permission bits `mode`.
    _kqFtpCommand modeCommand(const QString& path, uint16_t mode);
    // Whether a store at `path` would write through a link the listing showed there and
    // that still stands: then the upload of `page` is logged and counted.
    bool throughALink(const QString& path, const QString& page);

    _kqFtpSession& session;
    _kqFtpStepContext& context;
    const _kqFtpCautions& cautions;
    const _kqFtpServerRules& rules;
    const int64_t clockOffset;
    struct Conclusion {
        bool wholeServer = false;
        bool carriedOut = false;  // the server did it for a name in this run
        int ordinaryRefusals = 0;
    };
    std::array<Conclusion, 3> conclusions{};     // by Refused
    QByteArray modeVerb;                          // of the mode command in progress
    std::array<ModeSource, 2> modeSources{{{"MLST"}, {"STAT"}}};
    QHash<QString, std::optional<uint16_t>> newFileModes;  // by folder
    QList<QString> keptModes;                    // the pages that went in place for their modes, with why
    int keptModesCount = 0;
    QHash<QString, QString> writeFailures;       // the pages whose copy the server could not write: the store, why
};

#include "kqFtpReplace.h"

#include "kqFtpCopyNames.h"
#include "kqFtpServerRules.h"
#include "kqFtpSession.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqLogLevels.h"

#include <curl/curl.h>

#include <algorithm>
#include <iterator>

namespace {

// Of the pages that went in place to keep their modes, the first this many are named.
constexpr int keptModesNamed = 20;

// Whether the server refused a store for its space for good (552; a 452 is for the moment,
// see isForTheMoment): only its answer tells. A data connection ended in the middle, as
// some servers end it at a quota, says nothing of why unless that answer comes.
bool saysNoSpace(int reply) { return reply == _kqFtpSession::replyStorageExceeded; }

// Whether the data connection of a store ended in the middle (`broke`: a reset or the
// server's end, during its handshake or after it), without an answer that said why (or with
// one that said the store went well: the server did not take it whole, see
// _kqFtpSession::takeUploadEnd): what the server took of it may stand.
bool endedInTheMiddle(int result, bool broke) {
    return broke || result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR || result == CURLE_PARTIAL_FILE;
}

// Whether a store was stopped by a late or unclear answer (`code`, 0 for none): none came in
// time, the connection ended without one, or it is none the command expects (a
// preliminary or intermediate reply to end the transfer, a code outside 100-599), or its
// data connection broke without one. The server refused nothing: the page goes again.
bool stoppedUnclearly(int result, int code, bool broke) {
    if (code >= 600) return true;
    if (code != 0) return false;
    if (broke) return true;
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return true;
    default: return false;
    }
}

// Whether the server's answer to a store whose transfer began says that it could not write
// the file (451, 452, 552; a 5xx of its own), not that the data connection failed (425, 426).
bool saysWriteFailed(int code) { return code >= 400 && code < 600 && code != 425 && code != 426; }

// Whether a refusal is for the moment: a 4xx reply, transient in the FTP standard. It
// says nothing of the name, nor of the server.
bool isForTheMoment(int code) { return code >= 400 && code < 500; }

// Whether nothing in a name can explain a server's refusal of it: ASCII letters, digits,
// "_", "-" and ".", and no "." or "-" at its start (dot names are what servers hide or
// refuse).
bool isOrdinaryName(QStringView name) {
    if (name.isEmpty() || name.startsWith(u'.') || name.startsWith(u'-')) return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'-' || c == u'.';
    });
}

// Whether a rename whose answer did not come was done, as the server tells: its source
// is gone. Not when it was refused or never sent; nothing when the server does not tell
// (it stopped answering, the run ends, SIZE does not tell).
std::optional<bool> renameOutcome(int result, const QString& source, _kqFtpSession& session) {
    if (result == CURLE_QUOTE_ERROR || !session.began()) return false;
    if (_kqFtpStepContext::serverStoppedAnswering(session)) return std::nullopt;
    const std::optional<bool> sourceStays = session.fileExists(source, true);
    if (!sourceStays) return std::nullopt;
    return !*sourceStays;
}

QString modeText(uint16_t mode) { return QStringLiteral("%1").arg(mode & 0777, 4, 8, QChar(u'0')); }

// The folder of a server path, ending with "/", and the name in it.
QString folderOfPath(const QString& path) { return path.first(path.lastIndexOf(u'/') + 1); }
QString nameOfPath(const QString& path) { return path.sliced(path.lastIndexOf(u'/') + 1); }

QString renameCommand(const QString& from, const QString& to) { return QStringLiteral("RNFR %1 RNTO %2").arg(from, to); }

// Why a page whose mode the server hides goes in place.
const QString hiddenModeWhy =
    QStringLiteral("the server tells no mode of it: no listing shows it, and MLST and STAT tell none");

}  // namespace

// The replacement of one page in progress.
struct _kqFtpReplacer::Page {
    Page(const _kqFtpPagePaths& paths, const _kqFtpUpload& upload)
        : paths(paths), file(upload.file), local(upload.entry), name(nameOfPath(paths.page)),
          listedCopy(upload.mode & kqFtpServerCopy), localMode(upload.localMode), lastTry(upload.lastTry) {}

    const _kqFtpPagePaths& paths;
    FILE* file;
    const _FtpFileEntry* local;    // its size and time
    QString name;                  // the page's own name
    bool listedCopy;               // step 4 found a server copy of it
    uint16_t localMode;            // the local file's permission bits
    bool lastTry;                  // refused for the moment once in this run: again, it fails
    std::optional<uint16_t> mode;  // the permission bits to keep (with kqFtpModeShown)
    bool serversMode = false;      // `mode` is the server copy's, not the local file's
    bool modeHidden = false;       // the server lists modes but tells none of this page: it hides it
    QString modeAskedForNow;       // nothing told its mode: MLST or STAT refused for the moment, and why
    bool overwriteRefused = false; // a store over it, for its hidden mode, was refused
    bool storedOver = false;       // it went in by a store over its old copy
    bool unlistedModeAsked = false;  // no listing showed it, a refused RNTO did: its mode was asked
    bool modeFirst = false;        // SITE CHMOD is not taken: the rename waits for the mode check
    bool modeSent = false;         // a SITE CHMOD went with the store
    std::optional<uint16_t> newCopyMode;  // the mode its new copy has, where the run knows it
    bool clearedNew = false;       // the new copy's name was cleared once
    bool clearedOld = false;       // the old copy's name was cleared once
    bool renamedAgain = false;     // a rename the server showed undone after an unclear answer went again
    // The rename of the page aside, whose effect no check could tell: the rename of the
    // new copy onto the page tells it.
    std::optional<Failure> asideUntold;
    bool goesAgain = false;        // refused for the moment: it goes again after the other pages
    std::optional<bool> hasCopy;   // under its own name: the server holds the page
    // The refusal whose fallback the page is on, judged once the page stands.
    struct Refusal {
        Refused kind;
        QString command, words;
        int code = 0;
    };
    std::optional<Refusal> refusal;
    QString modeWhy;               // why its mode command did not give the mode: the command, the server's words
    QString keptModeWhy;           // why it goes in place to keep its mode
    int renamed = CURLE_OK;        // what the rename of the new copy onto the page got
    QString renameWhy;
};

// The steps, as the table in kqFtpReplace.h describes them.
struct _kqFtpReplacer::StepRow {
    Step step;
    Step (_kqFtpReplacer::*run)(Page&);
};

const _kqFtpReplacer::StepRow _kqFtpReplacer::replacementSteps[] = {
    {Step::storeNew, &_kqFtpReplacer::storeNew},       {Step::clearNew, &_kqFtpReplacer::clearNew},
    {Step::checkMode, &_kqFtpReplacer::checkMode},     {Step::renameIn, &_kqFtpReplacer::renameIn},
    {Step::oldAside, &_kqFtpReplacer::oldAside},       {Step::clearOld, &_kqFtpReplacer::clearOld},
    {Step::newIn, &_kqFtpReplacer::newIn},             {Step::dropOld, &_kqFtpReplacer::dropOld},
    {Step::backupAside, &_kqFtpReplacer::backupAside}, {Step::storePage, &_kqFtpReplacer::storePage},
    {Step::checkStored, &_kqFtpReplacer::checkStored}, {Step::dropBackup, &_kqFtpReplacer::dropBackup},
    {Step::inPlace, &_kqFtpReplacer::inPlace},
};

std::optional<_kqFtpPagePaths> pagePaths(const QString& folder, const QString& folderText, const QString& name,
                                         _kqFtpStepContext& context) {
    const auto path = [&](const QString& inFolder) { return context.checkedRemotePath(folder, folderText, inFolder); };
    const std::optional<QString> page = path(name);
    const std::optional<QString> newCopy = path(copyName(_kqFtpCopyKind::newCopy, name));
    const std::optional<QString> oldCopy = path(copyName(_kqFtpCopyKind::oldCopy, name));
    const std::optional<QString> backupCopy = path(copyName(_kqFtpCopyKind::backupCopy, name));
    if (!page || !newCopy || !oldCopy || !backupCopy) return std::nullopt;
    return _kqFtpPagePaths{*page, *newCopy, *oldCopy, *backupCopy};
}

bool putBack(const QString& copy, const QString& page, bool overPage, _kqFtpSession& session,
             _kqFtpStepContext& context, bool* refused) {
    const auto failed = [&](const QString& why) {
        context.transferFailed(session, kqLogError, kqlfNoLineBreak,
                               QStringLiteral("Unable to put the old copy back on ftp; %1 stays %2; %3; the next run "
                                              "puts it back!")
                                   .arg(page, copy, why));
        return false;
    };
    if (refused) *refused = false;
    if (_kqFtpStepContext::serverStoppedAnswering(session)) return failed(QStringLiteral("the server stopped answering"));
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("putting the old copy back; RNFR %1 RNTO %2!").arg(copy, page));
    std::vector<_kqFtpCommand> steps;
    // What stands under the page's name may be cut; one that is not there is fine.
    if (overPage) steps.push_back({"DELE", page, true});
    steps.push_back({"RNFR", copy});
    steps.push_back({"RNTO", page});
    const int result = session.sequence(steps, true);
    if (result == CURLE_OK) return true;
    const QString why = session.errorText();
    if (refused) *refused = result == CURLE_QUOTE_ERROR;
    const std::optional<bool> done = renameOutcome(result, copy, session);
    if (done == true) return true;
    if (!done) {
        // Sent, but neither its answer nor the server tells whether it was done.
        context.transferFailed(session, kqLogWarning, kqlfNone,
                               QStringLiteral("Unable to tell whether the old copy went back on ftp; %1 or %2; %3; the "
                                              "next run puts it back if it did not!")
                                   .arg(page, copy, why));
        return false;
    }
    return failed(why);
}

_kqFtpReplacer::_kqFtpReplacer(_kqFtpSession& session, _kqFtpStepContext& context, const _kqFtpCautions& cautions,
                               const _kqFtpServerRules& rules, int64_t clockOffset)
    : session(session), context(context), cautions(cautions), rules(rules), clockOffset(clockOffset) {}

bool _kqFtpReplacer::put(const _kqFtpPagePaths& paths, const _kqFtpUpload& upload) {
    Page page(paths, upload);
    takeModeToKeep(page, upload);
    // One walk through the table: each step gives the next. Only those that clear a name
    // in the way, send a rename the server showed undone again, or find that the server
    // stores nothing over a page whose mode it hides lead back, once each.
    int taken = 0;
    for (Step step = firstStep(page); step != Step::done && taken++ < 3 * int(std::size(replacementSteps));) {
        if (wouldCutAfterAFailedWrite(page, step)) break;
        const StepRow* row = std::find_if(std::begin(replacementSteps), std::end(replacementSteps),
                                          [step](const StepRow& candidate) { return candidate.step == step; });
        step = (this->*row->run)(page);
    }
    return page.goesAgain;
}

bool _kqFtpReplacer::wouldCutAfterAFailedWrite(const Page& page, Step step) {
    if (step != Step::backupAside && step != Step::storePage && step != Step::inPlace) return false;
    const auto failed = writeFailures.constFind(page.paths.page);
    if (failed == writeFailures.cend()) return false;
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to upload file to ftp; %1; the server could not write its copy "
                                          "earlier in this run (%2): it stays as it was until the next run!")
                               .arg(page.paths.page, *failed));
    return true;
}

_kqFtpReplacer::Step _kqFtpReplacer::firstStep(Page& page) {
    if (const auto why = cautions.withoutCopies.constFind(page.paths.page); why != cautions.withoutCopies.cend()) {
        context.log(kqLogWarning, kqlfNone,
                    QStringLiteral("Page stored under its own name; %1; %2: it goes over its old copy!")
                        .arg(page.paths.page, *why));
        return Step::inPlace;
    }
    if (conclusions[int(Refused::renames)].wholeServer) return Step::inPlace;
    // Nothing told its mode, for the moment: no way in is known to keep it.
    if (!page.modeAskedForNow.isEmpty()) return forNow(page, page.modeAskedForNow);
    // A store over its old copy keeps the mode the server hides, where it stores over files.
    if (page.modeHidden && !page.overwriteRefused && !rules.refusesOverwrites) {
        page.keptModeWhy = hiddenModeWhy;
        return Step::inPlace;
    }
    if (conclusions[int(Refused::copyNames)].wholeServer) return Step::backupAside;
    page.modeFirst = page.mode && conclusions[int(Refused::modes)].wholeServer;
    if (page.modeFirst) {
        page.modeWhy = QStringLiteral("the server does not take SITE CHMOD");
        // What new files get in its folder, when a page before told it or nothing can.
        std::optional<uint16_t> got;
        if (newFilesModeKnown(folderOfPath(page.paths.page), got) && !keepsItsMode(page, got)) return Step::inPlace;
    }
    return Step::storeNew;
}

_kqFtpReplacer::Step _kqFtpReplacer::storeNew(Page& page) {
    if (throughALink(page.paths.newCopy, page.paths.page)) return Step::done;
    // With the store, when it stands: the mode, then the rename (unless the mode is to
    // be checked first).
    std::vector<_kqFtpCommand> then;
    page.modeSent = page.mode && !page.modeFirst;
    if (page.modeSent) then.push_back(modeCommand(page.paths.newCopy, *page.mode));
    if (!page.modeFirst) {
        then.push_back({"RNFR", page.paths.newCopy});
        then.push_back({"RNTO", page.paths.page});
    }
    std::rewind(page.file);
    const QString command = QStringLiteral("STOR ") + page.paths.newCopy;
    const int stored = session.upload(page.paths.newCopy, page.file, then, &page.renamed);
    if (stored != CURLE_OK) {
        const Failure failure = failureOf(command, stored);
        if (!session.refusedTheName()) return storeFailed(page, failure, std::nullopt, page.paths.newCopy);
        context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("new copy refused; %1; %2!").arg(command, failure.why));
        // A copy an earlier run left where no listing shows it may stand in the way.
        if (!page.clearedNew) return Step::clearNew;
        return fallBack(page, Refused::copyNames, command, failure.why, failure.code, Step::backupAside);
    }
    carriedOut(Refused::copyNames);
    if (page.modeFirst) return Step::checkMode;
    page.renameWhy = session.errorText();
    if (page.modeSent) {
        const std::optional<Step> next = afterNewCopyMode(page, session.lastSequence().stoppedAt() != 0);
        if (next) return *next;
    }
    return afterRenameIn(page);
}

_kqFtpReplacer::Step _kqFtpReplacer::clearNew(Page& page) {
    page.clearedNew = true;
    const QString refusal = session.errorText();
    const int code = int(session.replyCode());
    const int removed = session.command("DELE", page.paths.newCopy);
    if (removed == CURLE_OK) {
        context.log(kqLogFtpDetail, kqlfNone,
                    (cautions.listedCopies.contains(page.paths.newCopy)
                         ? QStringLiteral("a copy an interrupted run left, which the listing showed, was in the way; DELE %1!")
                         : QStringLiteral("a copy no listing showed was in the way; DELE %1!"))
                        .arg(page.paths.newCopy));
        return Step::storeNew;
    }
    const Failure failure = failureOf(QStringLiteral("DELE ") + page.paths.newCopy, removed);
    if (isForTheMoment(failure.code)) return forNow(page, failure.command + QStringLiteral("; ") + failure.why);
    return fallBack(page, Refused::copyNames, QStringLiteral("STOR ") + page.paths.newCopy, refusal, code,
                    Step::backupAside);
}

_kqFtpReplacer::Step _kqFtpReplacer::checkMode(Page& page) {
    const ToldMode told = newFilesMode(page.paths.newCopy);
    if (!decidedForTheMoment(page, told) && keepsItsMode(page, told.mode)) return Step::renameIn;
    removeCopy(page.paths.newCopy);
    return decidedForTheMoment(page, told) ? forNow(page, told.forTheMoment) : Step::inPlace;
}

_kqFtpReplacer::Step _kqFtpReplacer::renameIn(Page& page) {
    page.renamed = session.rename(page.paths.newCopy, page.paths.page);
    page.renameWhy = session.errorText();
    return afterRenameIn(page);
}

_kqFtpReplacer::Step _kqFtpReplacer::afterRenameIn(Page& page) {
    if (page.renamed == CURLE_OK) {
        carriedOut(Refused::renames);
        return landed(page);
    }
    const _kqFtpReplySequence& sent = session.lastSequence();
    const int at = sent.stoppedAt();
    const QByteArray verb = at >= 0 ? sent.step(at).verb : QByteArray();
    Failure failure;
    failure.command = renameCommand(page.paths.newCopy, page.paths.page);
    failure.why = page.renameWhy;
    failure.result = page.renamed;
    failure.code = at >= 0 ? sent.answer(at).code : 0;
    if (page.renamed == CURLE_QUOTE_ERROR) {
        if (verb == "RNFR")
            return fallBack(page, Refused::renames, QStringLiteral("RNFR ") + page.paths.newCopy,
                            session.answerWords(at), failure.code, Step::inPlace);
        if (isForTheMoment(failure.code)) {
            removeCopy(page.paths.newCopy);
            return forNow(page, failure.command + QStringLiteral("; ") + failure.why);
        }
        // Refused, as by servers that will not rename onto an existing file: the old copy
        // goes aside first, unless it is one no listing showed that needs no replacing; one
        // no listing showed keeps its mode as one that a listing showed does.
        if (page.listedCopy || page.unlistedModeAsked) return Step::oldAside;
        if (hiddenPageUpToDate(page)) return Step::done;
        return keepUnlistedMode(page);
    }
    // Not answered clearly, or not at all: the server tells whether it was done.
    const std::optional<bool> done = renameDone(page.renamed, page.paths.newCopy);
    if (done == true) {
        carriedOut(Refused::renames);
        return landed(page);
    }
    if (!done) {
        copiesStay(failure.command, failure.why);
        return Step::done;
    }
    if (renamesAgain(page, failure)) return Step::renameIn;
    renameFailed(failure.command, failure.why, failure.result);
    // A new copy whose RNFR got no answer at all (the server may have stopped) the next
    // run removes.
    if (verb == "RNTO" || failure.code > 0) removeCopy(page.paths.newCopy);
    return Step::done;
}

_kqFtpReplacer::Step _kqFtpReplacer::keepUnlistedMode(Page& page) {
    page.unlistedModeAsked = true;
    _kqFtpUpload unlisted;
    unlisted.mode = kqFtpServerCopy;
    unlisted.localMode = page.localMode;
    takeModeToKeep(page, unlisted);
    if (!page.modeAskedForNow.isEmpty()) {
        removeCopy(page.paths.newCopy);
        return forNow(page, page.modeAskedForNow);
    }
    context.log(kqLogFtpDetail, kqlfNone,
                QStringLiteral("a page no listing showed stands in the way; %1; its new copy gets its mode, %2!")
                    .arg(page.paths.page, modeText(*page.mode)));
    if (conclusions[int(Refused::modes)].wholeServer) {
        page.modeWhy = QStringLiteral("the server does not take SITE CHMOD");
        return Step::checkMode;
    }
    const int set = session.sequence({modeCommand(page.paths.newCopy, *page.mode)});
    return afterNewCopyMode(page, set == CURLE_OK).value_or(Step::oldAside);
}

std::optional<_kqFtpReplacer::Step> _kqFtpReplacer::afterNewCopyMode(Page& page, bool taken) {
    if (taken) {
        carriedOut(Refused::modes);
        page.newCopyMode = page.mode;
        return std::nullopt;
    }
    // Not taken for the moment: the page goes again, not in place because of it.
    if (modeRefusedForTheMoment()) {
        const QString what = modeAnswered(page.paths.newCopy);
        removeCopy(page.paths.newCopy);
        return forNow(page, what);
    }
    // Its new copy's mode is checked before it goes in.
    modeNotSet(page, page.paths.newCopy);
    return Step::checkMode;
}

bool _kqFtpReplacer::hiddenPageUpToDate(Page& page) {
    if (!page.local || !rules.timeCommand || _kqFtpStepContext::serverStoppedAnswering(session)) return false;
    const std::optional<_kqFtpServerFile> told = toldFile(rules, clockOffset, page.paths.page, session);
    if (!told || !isUpToDateBeside(*page.local, *told)) return false;
    removeCopy(page.paths.newCopy);
    context.log(kqLogFtpDetail, kqlfNone,
                QStringLiteral("page up to date on ftp; %1; no listing shows it, and SIZE and %2 tell its size and "
                               "time: it stays as it is!")
                    .arg(page.paths.page, QLatin1StringView(rules.timeCommand)));
    return true;
}

_kqFtpReplacer::Step _kqFtpReplacer::oldAside(Page& page) {
    const QString command = renameCommand(page.paths.page, page.paths.oldCopy);
    const int aside = session.rename(page.paths.page, page.paths.oldCopy, true);
    const Failure failure = failureOf(command, aside);
    const std::optional<bool> done = aside == CURLE_OK ? true : renameDone(aside, page.paths.page);
    if (done == true) {
        // A lost or unclear answer too, where the server shows the page gone from its name.
        carriedOut(Refused::renames);
        context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("old copy moved aside; %1!").arg(page.paths.oldCopy));
        return Step::newIn;
    }
    if (aside == CURLE_QUOTE_ERROR) {
        const _kqFtpReplySequence& sent = session.lastSequence();
        const int at = sent.stoppedAt();
        if (isForTheMoment(failure.code)) {
            removeCopy(page.paths.newCopy);
            return forNow(page, command + QStringLiteral("; ") + failure.why);
        }
        // An old copy no listing showed may stand in the way: the page beside it is whole.
        if (at == 1 && !page.clearedOld) return Step::clearOld;
        return fallBack(page, Refused::renames, command, session.answerWords(at), failure.code, Step::inPlace);
    }
    if (!done) {
        // The page may be gone from its name. This server refuses to rename the new copy
        // onto it while it stands (renameIn): that rename puts the page back whole, or
        // shows that it never went aside.
        context.log(kqLogFtpDetail, kqlfNone,
                    QStringLiteral("nothing tells whether the page went aside; %1; %2: its new copy goes in, which the "
                                   "server refuses while the page stands!")
                        .arg(command, failure.why));
        page.asideUntold = failure;
        return Step::newIn;
    }
    return asideNotDone(page, failure, failure.code > 0);
}

_kqFtpReplacer::Step _kqFtpReplacer::asideNotDone(Page& page, const Failure& aside, bool answered) {
    page.asideUntold.reset();
    if (renamesAgain(page, aside)) return Step::oldAside;
    renameFailed(aside.command, aside.why, aside.result);
    // One the server did not show, nor answer about (it may have stopped), the next run
    // removes.
    if (answered) removeCopy(page.paths.newCopy);
    return Step::done;
}

_kqFtpReplacer::Step _kqFtpReplacer::clearOld(Page& page) {
    page.clearedOld = true;
    const _kqFtpReplySequence& sent = session.lastSequence();
    const QString words = session.answerWords(sent.stoppedAt());
    const int code = sent.answer(sent.stoppedAt()).code;
    const int removed = session.command("DELE", page.paths.oldCopy, true);
    if (removed == CURLE_OK) {
        context.log(kqLogFtpDetail, kqlfNone,
                    (cautions.listedCopies.contains(page.paths.oldCopy)
                         ? QStringLiteral("an old copy an interrupted run left, which the listing showed, was in the "
                                          "way; DELE %1!")
                         : QStringLiteral("an old copy no listing showed was in the way; DELE %1!"))
                        .arg(page.paths.oldCopy));
        return Step::oldAside;
    }
    const Failure failure = failureOf(QStringLiteral("DELE ") + page.paths.oldCopy, removed);
    if (isForTheMoment(failure.code)) {
        removeCopy(page.paths.newCopy);
        return forNow(page, failure.command + QStringLiteral("; ") + failure.why);
    }
    return fallBack(page, Refused::renames, renameCommand(page.paths.page, page.paths.oldCopy), words, code,
                    Step::inPlace);
}

_kqFtpReplacer::Step _kqFtpReplacer::newIn(Page& page) {
    const QString command = renameCommand(page.paths.newCopy, page.paths.page);
    const int in = session.rename(page.paths.newCopy, page.paths.page, true);
    if (in == CURLE_OK) return Step::dropOld;
    const Failure failure = failureOf(command, in);
    const std::optional<bool> done = renameDone(in, page.paths.newCopy);
    if (done == true) return Step::dropOld;
    if (!done) {
        copiesStay(command, failure.why);
        return Step::done;
    }
    if (page.asideUntold) {
        // Refused while the page stands: it never went aside, and stands whole.
        const _kqFtpReplySequence& sent = session.lastSequence();
        if (in == CURLE_QUOTE_ERROR && sent.step(sent.stoppedAt()).verb == "RNTO" && !isForTheMoment(failure.code))
            return asideNotDone(page, Failure(*page.asideUntold), true);
        // Nothing tells still: every copy stays for the next run.
        if (in == CURLE_QUOTE_ERROR || !session.began() || !renamesAgain(page, failure)) {
            copiesStay(page.asideUntold->command, page.asideUntold->why);
            return Step::done;
        }
        return Step::newIn;
    }
    if (in != CURLE_QUOTE_ERROR && renamesAgain(page, failure)) return Step::newIn;
    // The old copy goes back (a put-back that fails counts the page); for the moment, the
    // page goes again.
    const bool forTheMoment = isForTheMoment(failure.code);
    if (!forTheMoment) context.log(kqLogWarning, kqlfNone, renameFailure(command, failure.why, in));
    if (!putBack(page.paths.oldCopy, page.paths.page, false, session, context)) return Step::done;
    removeCopy(page.paths.newCopy);
    if (forTheMoment) return forNow(page, command + QStringLiteral("; ") + failure.why);
    context.countFailures();
    return Step::done;
}

_kqFtpReplacer::Step _kqFtpReplacer::dropOld(Page& page) {
    removeCopy(page.paths.oldCopy);
    return landed(page);
}

_kqFtpReplacer::Step _kqFtpReplacer::backupAside(Page& page) {
    // A server copy of the page goes aside first: a failed store must not cut it. A link
    // there goes aside as well (the rename moves the link itself), so that the store
    // never writes through it. Where SIZE does not tell, the listing does.
    if (!page.hasCopy)
        page.hasCopy = cautions.links.contains(page.paths.page) ? std::optional<bool>(true)
                       : session.sizeTells()                    ? session.fileExists(page.paths.page)
                                                                : std::optional<bool>(page.listedCopy);
    if (!page.hasCopy || context.abortRequested()) {
        const QString why = page.hasCopy ? QStringLiteral("stopped: the run was told to end")
                                         : QStringLiteral("the server does not tell whether it holds the page: ") +
                                               session.errorText();
        context.transferFailed(session, kqLogWarning, kqlfNone,
                               QStringLiteral("Unable to upload file to ftp; %1; %2!").arg(page.paths.page, why));
        return Step::done;
    }
    if (!*page.hasCopy) return Step::storePage;
    const QString command = renameCommand(page.paths.page, page.paths.backupCopy);
    const int aside = session.rename(page.paths.page, page.paths.backupCopy, true);
    const Failure failure = failureOf(command, aside);
    // A lost or unclear answer too, where the server shows the page gone from its name.
    const std::optional<bool> done = aside == CURLE_OK ? true : renameDone(aside, page.paths.page);
    if (done == true) {
        carriedOut(Refused::renames);
        context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("old copy moved aside; %1!").arg(page.paths.backupCopy));
        return Step::storePage;
    }
    if (aside == CURLE_QUOTE_ERROR && isForTheMoment(failure.code))
        return forNow(page, command + QStringLiteral("; ") + failure.why);
    if (aside != CURLE_QUOTE_ERROR && done == false && renamesAgain(page, failure)) return Step::backupAside;
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to upload file to ftp; %1; its old copy cannot go aside: %2; %3! "
                                          "Error #%4")
                               .arg(page.paths.page, command, failure.why)
                               .arg(aside));
    return Step::done;
}

_kqFtpReplacer::Step _kqFtpReplacer::storePage(Page& page) {
    if (throughALink(page.paths.page, page.paths.page)) return Step::done;
    std::vector<_kqFtpCommand> then;
    page.modeSent = page.mode && *page.hasCopy && !conclusions[int(Refused::modes)].wholeServer;
    if (page.mode && !page.modeSent) page.modeWhy = QStringLiteral("the server does not take SITE CHMOD");
    if (page.modeSent) then.push_back(modeCommand(page.paths.page, *page.mode));
    std::rewind(page.file);
    int modeResult = CURLE_OK;
    const int stored = session.upload(page.paths.page, page.file, then, &modeResult);
    if (stored != CURLE_OK) {
        const Failure failure = failureOf(QStringLiteral("STOR ") + page.paths.page, stored);
        const Step next = storeFailed(page, failure, page.hasCopy, QString());
        // A cut page goes; its old copy comes back over it (and one the next run puts back
        // goes no more in this run).
        if (!*page.hasCopy) {
            if (failure.copyMade) removeCopy(page.paths.page);
        } else if (!putBack(page.paths.backupCopy, page.paths.page, true, session, context)) {
            page.goesAgain = false;
        }
        return next;
    }
    if (!*page.hasCopy) return landed(page);
    if (modeResult != CURLE_OK) {
        if (modeRefusedForTheMoment()) {
            // Not taken for the moment: the old copy comes back, and the page goes again.
            const QString what = modeAnswered(page.paths.page);
            if (!putBack(page.paths.backupCopy, page.paths.page, true, session, context)) return Step::done;
            return forNow(page, what);
        }
        modeNotSet(page, page.paths.page);
        return Step::checkStored;
    }
    if (page.modeSent) {
        carriedOut(Refused::modes);
        page.newCopyMode = page.mode;
    }
    return page.mode && !page.modeSent ? Step::checkStored : Step::dropBackup;
}

_kqFtpReplacer::Step _kqFtpReplacer::checkStored(Page& page) {
    const ToldMode told = newFilesMode(page.paths.page);
    if (!decidedForTheMoment(page, told) && keepsItsMode(page, told.mode)) return Step::dropBackup;
    // Its old copy comes back, and the page goes over it.
    if (!putBack(page.paths.backupCopy, page.paths.page, true, session, context)) return Step::done;
    return decidedForTheMoment(page, told) ? forNow(page, told.forTheMoment) : Step::inPlace;
}

_kqFtpReplacer::Step _kqFtpReplacer::dropBackup(Page& page) {
    removeCopy(page.paths.backupCopy);
    return landed(page);
}

_kqFtpReplacer::Step _kqFtpReplacer::inPlace(Page& page) {
    if (throughALink(page.paths.page, page.paths.page)) return Step::done;
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("storing the page under its own name; %1!").arg(page.paths.page));
    std::rewind(page.file);
    const QString command = QStringLiteral("STOR ") + page.paths.page;
    const int stored = session.upload(page.paths.page, page.file);
    if (stored == CURLE_OK) {
        page.storedOver = true;
        return landed(page);
    }
    // A page whose mode the server hides goes by a rename where it stores nothing over it.
    if (page.keptModeWhy == hiddenModeWhy && session.refusedTheName()) {
        context.log(kqLogFtpDetail, kqlfNone,
                    QStringLiteral("the server stores nothing over the page; %1; %2: it goes in by a rename!")
                        .arg(command, session.errorText()));
        page.overwriteRefused = true;
        page.keptModeWhy.clear();
        return firstStep(page);
    }
    Failure failure = failureOf(command, stored);
    failure.overPage = true;
    return storeFailed(page, failure, false, QString());
}

_kqFtpReplacer::Step _kqFtpReplacer::fallBack(Page& page, Refused kind, const QString& command, const QString& words,
                                              int code, Step fallback) {
    if (fallback == Step::inPlace) removeCopy(page.paths.newCopy);
    if (isForTheMoment(code)) return forNow(page, command + QStringLiteral("; ") + words);
    page.refusal = Page::Refusal{kind, command, words, code};
    return fallback;
}

_kqFtpReplacer::Step _kqFtpReplacer::forNow(Page& page, const QString& what, bool cut) {
    if (!page.lastTry) {
        page.goesAgain = true;
        context.log(cut ? kqLogWarning : kqLogFtpDetail, kqlfNone,
                    QStringLiteral("refused for the moment; %1: the page goes again after the others!").arg(what));
        return Step::done;
    }
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to upload file to ftp; %1; %2: refused for the moment again after the "
                                          "other pages, it %3 until the next run!")
                               .arg(page.paths.page, what,
                                    cut ? QStringLiteral("stands cut") : QStringLiteral("stays as it was")));
    return Step::done;
}

bool _kqFtpReplacer::renamesAgain(Page& page, const Failure& failure) {
    if (page.renamedAgain || context.abortRequested()) return false;
    page.renamedAgain = true;
    context.log(kqLogFtpDetail, kqlfNone,
                QStringLiteral("rename not done; %1; %2: it goes again!").arg(failure.command, failure.why));
    return true;
}

_kqFtpReplacer::Step _kqFtpReplacer::landed(Page& page) {
    if (!page.keptModeWhy.isEmpty() && keptModesCount++ < keptModesNamed)
        keptModes.push_back(QStringLiteral("%1 (%2)").arg(page.paths.page, page.keptModeWhy));
    if (page.modeHidden && !page.storedOver) {
        const QString mode = !page.newCopyMode ? QStringLiteral("the mode the server gives new files")
                             : page.newCopyMode == page.mode
                                 ? QStringLiteral("%1, the local file's").arg(modeText(*page.newCopyMode))
                                 : QStringLiteral("%1, the mode new files get there").arg(modeText(*page.newCopyMode));
        context.log(kqLogWarning, kqlfNone,
                    QStringLiteral("Page replaced in a mode the server did not tell; %1; no listing shows it, MLST and "
                                   "STAT tell no mode of it, and the server stores nothing over it: it now has %2!")
                        .arg(page.paths.page, mode));
    }
    if (!page.refusal) return Step::done;
    const Page::Refusal& refusal = *page.refusal;
    const bool copyNames = refusal.kind == Refused::copyNames;
    if (!speaksForTheServer(refusal.kind, refusal.code, page.name)) {
        context.log(kqLogWarning, kqlfNone,
                    QStringLiteral("Page stored under its own name; %1; %2; %3: %4!")
                        .arg(page.paths.page, refusal.command, refusal.words,
                             copyNames ? QStringLiteral("the server refuses its new copy's name, and its old copy "
                                                        "stood aside until it was whole")
                                       : QStringLiteral("the server does not rename its copies, and it went over its "
                                                        "old copy")));
        return Step::done;
    }
    if (copyNames)
        context.log(kqLogWarning, kqlfNone,
                    QStringLiteral("The FTP server refuses the name of a new copy; %1; %2: the pages of this run are "
                                   "stored under their own names, each old copy kept aside until its page stands!")
                        .arg(refusal.command, refusal.words));
    else
        context.log(kqLogWarning, kqlfNone,
                    QStringLiteral("The FTP server refuses renames; %1; %2: the pages of this run are stored under "
                                   "their own names, over their old copies (a page whose upload fails may stand cut "
                                   "until the next run)!")
                        .arg(refusal.command, refusal.words));
    return Step::done;
}

bool _kqFtpReplacer::speaksForTheServer(Refused kind, int code, const QString& name) {
    Conclusion& conclusion = conclusions[int(kind)];
    // Said once; never of a refusal for the moment, nor where the server did the same for
    // another name.
    if (conclusion.wholeServer || conclusion.carriedOut || isForTheMoment(code)) return false;
    if (saysNotImplemented(code) || (isOrdinaryName(name) && ++conclusion.ordinaryRefusals >= 2))
        conclusion.wholeServer = true;
    return conclusion.wholeServer;
}

void _kqFtpReplacer::modeNotSet(Page& page, const QString& path) {
    const _kqFtpReplySequence& sent = session.lastSequence();
    page.modeWhy = modeAnswered(path);
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("mode not set; %1!").arg(page.modeWhy));
    // An unclear answer concerns this page only.
    if (sent.answer(0).verdict == _kqFtpVerdict::refused &&
        speaksForTheServer(Refused::modes, sent.answer(0).code, page.name))
        context.log(kqLogWarning, kqlfNone,
                    QStringLiteral("The FTP server does not take SITE CHMOD; %1: each page this run replaces goes in "
                                   "by a rename where new copies get its mode, and under its own name where they do "
                                   "not!")
                        .arg(page.modeWhy));
}

QString _kqFtpReplacer::modeAnswered(const QString& path) const {
    return QString::fromLatin1(session.lastSequence().step(0).verb) + u' ' + path + QStringLiteral("; ") +
           session.answerWords(0);
}

bool _kqFtpReplacer::modeRefusedForTheMoment() const {
    const _kqFtpReplySequence::Answer& answer = session.lastSequence().answer(0);
    return answer.verdict == _kqFtpVerdict::refused && isForTheMoment(answer.code);
}

void _kqFtpReplacer::takeModeToKeep(Page& page, const _kqFtpUpload& upload) {
    if (upload.mode & kqFtpModeShown) {
        page.mode = upload.mode & (0777 | kqFtpModeShown);
        page.serversMode = true;
        return;
    }
    // A new page gets what the server gives new files.
    if (!(upload.mode & kqFtpServerCopy)) return;
    // A copy listed without its mode, or not listed: as the server tells it, else the local
    // file's. A server whose listings show modes hides the mode of one they do not show.
    const ToldMode told = toldMode(page.paths.page);
    page.mode = told.mode;
    page.serversMode = told.mode.has_value();
    if (page.mode) return;
    page.mode = uint16_t((upload.localMode & 0777) | kqFtpModeShown);
    page.modeHidden = rules.listsModes || told.hidden;
    if (!told.hidden) page.modeAskedForNow = told.forTheMoment;
}

_kqFtpReplacer::ToldMode _kqFtpReplacer::toldMode(const QString& path) {
    ToldMode told;
    const QString name = nameOfPath(path);
    for (ModeSource& source : modeSources) {
        if (source.tellsNone || _kqFtpStepContext::serverStoppedAnswering(session)) continue;
        const _kqFtpSession::Reply reply = session.ask(source.verb, path);
        if (reply.code >= 200 && reply.code < 300) {
            told.mode = readToldMode(reply.lines);
            if (told.mode) {
                source.told = true;
                return told;
            }
            // Facts or a line without a mode: it tells none. An answer about the file that
            // holds nothing (a first and a last line): the server hides the file.
            if (reply.lines.count('\n') > 2)
                source.tellsNone = !source.told;
            else
                told.hidden = true;
        } else if (isForTheMoment(reply.code)) {
            told.forTheMoment = QStringLiteral("%1 %2; %3")
                                    .arg(QLatin1StringView(source.verb), path,
                                         session.answerWords(session.lastSequence().size() - 1));
        } else if (saysNotImplemented(reply.code) || (reply.code >= 500 && !source.told && isOrdinaryName(name))) {
            // Not there, or refused for a name that cannot explain it before it told a
            // mode: not asked again.
            source.tellsNone = true;
        }
    }
    return told;
}

_kqFtpReplacer::ToldMode _kqFtpReplacer::newFilesMode(const QString& path) {
    const QString folder = folderOfPath(path);
    ToldMode known;
    if (newFilesModeKnown(folder, known.mode)) return known;
    // Not kept from an answer for the moment, nor from one about a file the server hides.
    const ToldMode told = toldMode(path);
    if (told.mode || (told.forTheMoment.isEmpty() && !told.hidden)) newFileModes.insert(folder, told.mode);
    return told;
}

bool _kqFtpReplacer::newFilesModeKnown(const QString& folder, std::optional<uint16_t>& mode) const {
    if (const auto known = newFileModes.constFind(folder); known != newFileModes.cend()) {
        mode = *known;
        return true;
    }
    mode.reset();
    return std::all_of(modeSources.begin(), modeSources.end(), [](const ModeSource& source) { return source.tellsNone; });
}

bool _kqFtpReplacer::decidedForTheMoment(const Page& page, const ToldMode& told) {
    return !told.mode && !told.forTheMoment.isEmpty() && page.serversMode && !page.modeHidden;
}

bool _kqFtpReplacer::keepsItsMode(Page& page, std::optional<uint16_t> got) {
    // A page whose mode the server hides comes here only where no store goes over it.
    if (page.modeHidden || (got ? *got == *page.mode : !page.serversMode)) {
        if (got) page.newCopyMode = got;
        return true;
    }
    // It would lose its mode, or might where nothing tells what new copies get.
    page.keptModeWhy = got ? QStringLiteral("%1, new copies get %2: %3")
                                 .arg(modeText(*page.mode), modeText(*got), page.modeWhy)
                           : QStringLiteral("%1, no answer tells what new copies get: %2")
                                 .arg(modeText(*page.mode), page.modeWhy);
    context.log(kqLogFtpDetail, kqlfNone,
                QStringLiteral("storing the page under its own name to keep its mode; %1; %2!")
                    .arg(page.paths.page, page.keptModeWhy));
    return false;
}

void _kqFtpReplacer::report() {
    if (keptModesCount == 0) return;
    QString pages = keptModes.join(QStringLiteral(", "));
    if (keptModesCount > keptModes.size()) pages += QStringLiteral(" and %1 more").arg(keptModesCount - keptModes.size());
    context.log(kqLogWarning, kqlfNone,
                QStringLiteral("%1 pages stored under their own names to keep their modes, which a rename of a new "
                               "copy would not; %2!")
                    .arg(keptModesCount)
                    .arg(pages));
}

_kqFtpReplacer::Failure _kqFtpReplacer::failureOf(const QString& command, int result) const {
    return {command,
            session.errorText(),
            result,
            session.failureAnswered() ? int(session.replyCode()) : 0,
            session.transferBegan(),
            session.connectionBroke(),
            false,
            session.uploadBytesAcknowledged()};
}

_kqFtpReplacer::Step _kqFtpReplacer::storeFailed(Page& page, const Failure& failure, std::optional<bool> pageHasCopy,
                                                 const QString& cutCopy) {
    const bool space = saysNoSpace(failure.code);
    // What it made of the new copy fills the space the next uploads need; a store the
    // server refused before it began made none.
    const bool removesCut =
        !cutCopy.isEmpty() && failure.copyMade && (failure.code > 0 || endedInTheMiddle(failure.result, failure.broke));
    const auto removeCut = [&] {
        if (removesCut) removeCopy(cutCopy, space);
    };
    // A store over the page itself that the server began cut the page there (a store
    // starts the file anew): said with what the server acknowledged of it.
    const QString cut = failure.overPage && failure.copyMade
                            ? QStringLiteral("; the page on the server may now be cut: %1 bytes acknowledged")
                                  .arg(failure.acknowledged.value_or(0))
                            : QString();
    // The server said it could not write the page's copy (not that a data connection
    // failed): the page goes under its own name no more in this run (one stored over
    // its old copy already did).
    if (failure.copyMade && saysWriteFailed(failure.code) && !failure.overPage)
        writeFailures.insert(page.paths.page, failure.command + QStringLiteral("; ") + failure.why);
    if (isForTheMoment(failure.code)) {
        removeCut();
        return forNow(page, failure.command + QStringLiteral("; ") + failure.why + cut, !cut.isEmpty());
    }
    // Nothing refused: once more after the other pages, on the new connection the answer
    // costs, while the server still answers. What the store made goes, what the server
    // took too: the server never confirmed it.
    const bool goesAgain = stoppedUnclearly(failure.result, failure.code, failure.broke) && !page.lastTry &&
                           !context.abortRequested() && !_kqFtpStepContext::serverStoppedAnswering(session) &&
                           !session.sendsNothingMore();
    if (goesAgain && !cutCopy.isEmpty() && failure.copyMade) removeCopy(cutCopy);
    // The removal may have found the server given up.
    if (goesAgain && !session.sendsNothingMore()) {
        page.goesAgain = true;
        context.log(cut.isEmpty() ? kqLogFtpDetail : kqLogWarning, kqlfNone,
                    QStringLiteral("no clear answer; %1; %2%3: the page goes again after the others!")
                        .arg(failure.command, failure.why, cut));
        return Step::done;
    }
    // Where SIZE does not tell, the listing does.
    if (space && !pageHasCopy)
        pageHasCopy = session.sizeTells() ? standsAt(page.paths.page) : std::optional<bool>(page.listedCopy);
    // The space may hold the page alone, but not the new copy beside the old one: the old
    // one stays, and the page is not replaced until there is room for both.
    const QString reason =
        space && pageHasCopy == true
            ? QStringLiteral("the server's space does not hold both copies of the page (the old one stays): %1")
                  .arg(failure.why)
            : failure.why;
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to upload file to ftp; %1; %2%3! Error #%4")
                               .arg(page.paths.page, reason, cut)
                               .arg(failure.result));
    if (!goesAgain) removeCut();
    return Step::done;
}

QString _kqFtpReplacer::renameFailure(const QString& command, const QString& why, int result) {
    return QStringLiteral("Unable to rename upload on ftp; %1; %2! Error #%3").arg(command, why).arg(result);
}

void _kqFtpReplacer::renameFailed(const QString& command, const QString& why, int result) {
    context.transferFailed(session, kqLogWarning, kqlfNone, renameFailure(command, why, result));
}

void _kqFtpReplacer::copiesStay(const QString& command, const QString& why) {
    context.transferFailed(session, kqLogError, kqlfNoLineBreak,
                           QStringLiteral("Unable to tell whether a rename was done on ftp; %1; %2: every copy stays, "
                                          "and the next run puts the page back whole!")
                               .arg(command, why));
}

void _kqFtpReplacer::removeCopy(const QString& path, bool spaceRefused) {
    if (session.command("DELE", path) == CURLE_OK) return;
    const QString why = session.errorText();
    // Nothing there to remove: a copy the server discarded (pure-ftpd past its quota: "552
    // Quota exceeded: [...] won't be saved") is gone, unless SIZE shows it.
    if (session.replyCode() == 550 && (spaceRefused ? standsAt(path) != true : standsAt(path) == false)) return;
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("Unable to remove copy on ftp; %1; %2!").arg(path, why));
}

std::optional<bool> _kqFtpReplacer::renameDone(int result, const QString& source) {
    const _kqFtpReplySequence& sent = session.lastSequence();
    if (const int at = sent.stoppedAt(); at >= 0 && sent.step(at).verb == "RNFR") return false;
    return renameOutcome(result, source, session);
}

std::optional<bool> _kqFtpReplacer::standsAt(const QString& path) {
    if (_kqFtpStepContext::serverStoppedAnswering(session)) return std::nullopt;
    return session.fileExists(path, true);
}

_kqFtpCommand _kqFtpReplacer::modeCommand(const QString& path, uint16_t mode) {
    modeVerb = "SITE CHMOD " + QByteArray::number(mode & 0777, 8);
    return _kqFtpCommand{modeVerb.constData(), path};
}

bool _kqFtpReplacer::throughALink(const QString& path, const QString& page) {
    if (!cautions.links.contains(path)) return false;
    context.log(kqLogWarning, kqlfNone,
                QStringLiteral("Unable to upload file to ftp; %1; the server holds a link at %2, and a store would "
                               "write through it!")
                    .arg(page, path));
    context.countFailures();
    return true;
}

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

// Whether a failed store may have been refused for space: the server said so, or it
// ended the connection in the middle (as some do at a quota).
bool mayLackSpace(int result, long reply) {
    return reply == _kqFtpSession::replyStorageExceeded || result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR;
}

// Whether a reply says that the command is not there at all (500, 502, 504): the only
// refusal that speaks for every name alike.
bool saysNotImplemented(int code) { return code == 500 || code == 502 || code == 504; }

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

// The folder of a server path, ending with "/".
QString folderOfPath(const QString& path) { return path.first(path.lastIndexOf(u'/') + 1); }

}  // namespace

// The replacement of one page in progress.
struct _kqFtpReplacer::Page {
    Page(const _kqFtpPagePaths& paths, const _kqFtpUpload& upload)
        : paths(paths), file(upload.file), name(paths.page.sliced(paths.page.lastIndexOf(u'/') + 1)),
          listedCopy(upload.mode & kqFtpServerCopy) {}

    const _kqFtpPagePaths& paths;
    FILE* file;
    QString name;                  // the page's own name
    bool listedCopy;               // step 4 found a server copy of it
    std::optional<uint16_t> mode;  // the permission bits to keep (with kqFtpModeShown)
    bool serversMode = false;      // `mode` is the server copy's, not the local file's
    bool modeFirst = false;        // SITE CHMOD is not taken: the rename waits for the mode check
    bool modeSent = false;         // a SITE CHMOD went with the store
    bool clearedNew = false;       // the new copy's name was cleared once
    bool clearedOld = false;       // the old copy's name was cleared once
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

_kqFtpReplacer::_kqFtpReplacer(_kqFtpSession& session, _kqFtpStepContext& context, const _kqFtpCautions& cautions)
    : session(session), context(context), cautions(cautions) {}

void _kqFtpReplacer::put(const _kqFtpPagePaths& paths, const _kqFtpUpload& upload) {
    Page page(paths, upload);
    takeModeToKeep(page, upload);
    // One walk through the table: each step gives the next. Only the two that clear a name
    // in the way lead back, once each.
    int taken = 0;
    for (Step step = firstStep(page); step != Step::done && taken++ < 2 * int(std::size(replacementSteps));) {
        const StepRow* row = std::find_if(std::begin(replacementSteps), std::end(replacementSteps),
                                          [step](const StepRow& candidate) { return candidate.step == step; });
        step = (this->*row->run)(page);
    }
}

_kqFtpReplacer::Step _kqFtpReplacer::firstStep(Page& page) {
    if (const auto why = cautions.withoutCopies.constFind(page.paths.page); why != cautions.withoutCopies.cend()) {
        context.log(kqLogWarning, kqlfNone,
                    QStringLiteral("Page stored under its own name; %1; %2: it goes over its old copy!")
                        .arg(page.paths.page, *why));
        return Step::inPlace;
    }
    if (conclusions[int(Refused::renames)].wholeServer) return Step::inPlace;
    if (conclusions[int(Refused::copyNames)].wholeServer) return Step::backupAside;
    page.modeFirst = page.mode && conclusions[int(Refused::modes)].wholeServer;
    if (page.modeFirst) {
        page.modeWhy = QStringLiteral("the server does not take SITE CHMOD");
        // What new files get in its folder, when a page before told it.
        const auto known = newFileModes.constFind(folderOfPath(page.paths.page));
        if (known != newFileModes.cend() && !keepsItsMode(page, *known)) return Step::inPlace;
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
    const int stored = session.upload(page.paths.newCopy, page.file, then, &page.renamed);
    if (stored != CURLE_OK) {
        if (!session.refusedTheName()) {
            storeFailed(page.paths.page, stored, std::nullopt, page.paths.newCopy);
            return Step::done;
        }
        const QString command = QStringLiteral("STOR ") + page.paths.newCopy;
        const QString why = session.errorText();
        context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("new copy refused; %1; %2!").arg(command, why));
        // A copy an earlier run left where no listing shows it may stand in the way.
        if (!page.clearedNew) return Step::clearNew;
        return fallBack(page, Refused::copyNames, command, why, int(session.replyCode()), Step::backupAside);
    }
    if (page.modeFirst) return Step::checkMode;
    page.renameWhy = session.errorText();
    if (page.modeSent && session.lastSequence().stoppedAt() == 0) {
        // Its new copy's mode is checked before it goes in.
        modeNotSet(page, page.paths.newCopy);
        return Step::checkMode;
    }
    return afterRenameIn(page);
}

_kqFtpReplacer::Step _kqFtpReplacer::clearNew(Page& page) {
    page.clearedNew = true;
    const QString refusal = session.errorText();
    const int code = int(session.replyCode());
    if (session.command("DELE", page.paths.newCopy) == CURLE_OK) {
        context.log(kqLogFtpDetail, kqlfNone,
                    QStringLiteral("a copy no listing showed was in the way; DELE %1!").arg(page.paths.newCopy));
        return Step::storeNew;
    }
    return fallBack(page, Refused::copyNames, QStringLiteral("STOR ") + page.paths.newCopy, refusal, code,
                    Step::backupAside);
}

_kqFtpReplacer::Step _kqFtpReplacer::checkMode(Page& page) {
    if (!keepsItsMode(page, newFilesMode(page.paths.newCopy))) {
        removeCopy(page.paths.newCopy);
        return Step::inPlace;
    }
    return Step::renameIn;
}

_kqFtpReplacer::Step _kqFtpReplacer::renameIn(Page& page) {
    page.renamed = session.rename(page.paths.newCopy, page.paths.page);
    page.renameWhy = session.errorText();
    return page.renamed == CURLE_OK ? Step::done : afterRenameIn(page);
}

_kqFtpReplacer::Step _kqFtpReplacer::afterRenameIn(Page& page) {
    if (page.renamed == CURLE_OK) return Step::done;
    const _kqFtpReplySequence& sent = session.lastSequence();
    const int at = sent.stoppedAt();
    const QByteArray verb = at >= 0 ? sent.step(at).verb : QByteArray();
    const bool refused = page.renamed == CURLE_QUOTE_ERROR;
    if (verb == "RNTO" && !refused) {
        // The answer does not tell (unclear, lost): the server tells whether it was done.
        const std::optional<bool> left = standsAt(page.paths.newCopy);
        if (left == false) return Step::done;
        renameFailed(page, page.renamed, page.renameWhy);
        if (left == true) removeCopy(page.paths.newCopy);  // one not known to be there the next run removes
        return Step::done;
    }
    if (verb == "RNFR" && refused)
        return fallBack(page, Refused::renames, QStringLiteral("RNFR ") + page.paths.newCopy, session.answerWords(at),
                        sent.answer(at).code, Step::inPlace);
    // Nothing was renamed (the RNFR not answered clearly), or the run is to end: the page
    // is as it was. A new copy whose rename got no answer at all goes with the next run:
    // the connection may be gone.
    if (verb != "RNTO" || context.abortRequested()) {
        renameFailed(page, page.renamed, page.renameWhy);
        removeCopyLeft(page.paths.newCopy);
        return Step::done;
    }
    // Refused, as by servers that will not rename onto an existing file: the old copy
    // goes aside first.
    return Step::oldAside;
}

_kqFtpReplacer::Step _kqFtpReplacer::oldAside(Page& page) {
    const int aside = session.rename(page.paths.page, page.paths.oldCopy, true);
    if (aside == CURLE_OK) {
        context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("old copy moved aside; %1!").arg(page.paths.oldCopy));
        return Step::newIn;
    }
    const _kqFtpReplySequence& sent = session.lastSequence();
    const int at = sent.stoppedAt();
    if (aside == CURLE_QUOTE_ERROR) {
        // An old copy no listing showed may stand in the way: the page beside it is whole.
        if (at == 1 && !page.clearedOld) return Step::clearOld;
        const QString command = QStringLiteral("RNFR %1 RNTO %2").arg(page.paths.page, page.paths.oldCopy);
        return fallBack(page, Refused::renames, command, session.answerWords(at), sent.answer(at).code, Step::inPlace);
    }
    // Not answered: it may have gone aside all the same, as the server tells.
    const QString why = session.errorText();
    const std::optional<bool> pageStays = standsAt(page.paths.page);
    if (!pageStays) {
        copiesStay(QStringLiteral("RNFR %1 RNTO %2").arg(page.paths.page, page.paths.oldCopy), why);
        return Step::done;
    }
    renameFailed(page, page.renamed, page.renameWhy);
    if (!*pageStays && !putBack(page.paths.oldCopy, page.paths.page, false, session, context)) return Step::done;
    removeCopy(page.paths.newCopy);
    return Step::done;
}

_kqFtpReplacer::Step _kqFtpReplacer::clearOld(Page& page) {
    page.clearedOld = true;
    const QString words = session.answerWords(session.lastSequence().stoppedAt());
    const int code = session.lastSequence().answer(session.lastSequence().stoppedAt()).code;
    if (session.command("DELE", page.paths.oldCopy, true) == CURLE_OK) {
        context.log(kqLogFtpDetail, kqlfNone,
                    QStringLiteral("an old copy no listing showed was in the way; DELE %1!").arg(page.paths.oldCopy));
        return Step::oldAside;
    }
    return fallBack(page, Refused::renames, QStringLiteral("RNFR %1 RNTO %2").arg(page.paths.page, page.paths.oldCopy),
                    words, code, Step::inPlace);
}

_kqFtpReplacer::Step _kqFtpReplacer::newIn(Page& page) {
    const int in = session.rename(page.paths.newCopy, page.paths.page, true);
    if (in == CURLE_OK) return Step::dropOld;
    const QString why = session.errorText();
    const std::optional<bool> done = renameOutcome(in, page.paths.newCopy, session);
    if (done == true) return Step::dropOld;
    if (!done) {
        copiesStay(QStringLiteral("RNFR %1 RNTO %2").arg(page.paths.newCopy, page.paths.page), why);
        return Step::done;
    }
    renameFailed(page, in, why);
    if (putBack(page.paths.oldCopy, page.paths.page, false, session, context)) removeCopy(page.paths.newCopy);
    return Step::done;
}

_kqFtpReplacer::Step _kqFtpReplacer::dropOld(Page& page) {
    removeCopy(page.paths.oldCopy);
    fallbackLanded(page);
    return Step::done;
}

_kqFtpReplacer::Step _kqFtpReplacer::backupAside(Page& page) {
    // A server copy of the page goes aside first: a failed store must not cut it. A link
    // there goes aside as well (the rename moves the link itself), so that the store
    // never writes through it. Where SIZE does not tell, the listing does.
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
    const int aside = session.rename(page.paths.page, page.paths.backupCopy, true);
    if (aside == CURLE_OK) {
        context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("old copy moved aside; %1!").arg(page.paths.backupCopy));
        return Step::storePage;
    }
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to upload file to ftp; %1; its old copy cannot go aside: RNFR %1 RNTO "
                                          "%2; %3! Error #%4")
                               .arg(page.paths.page, page.paths.backupCopy, session.errorText())
                               .arg(aside));
    // Not refused: it may have gone aside all the same, as the server tells.
    if (aside != CURLE_QUOTE_ERROR && standsAt(page.paths.page) == false)
        putBack(page.paths.backupCopy, page.paths.page, false, session, context);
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
        storeFailed(page.paths.page, stored, page.hasCopy, QString());
        // A cut page goes; its old copy comes back over it.
        if (*page.hasCopy)
            putBack(page.paths.backupCopy, page.paths.page, true, session, context);
        else
            removeCopy(page.paths.page);
        return Step::done;
    }
    if (!*page.hasCopy) {
        fallbackLanded(page);
        return Step::done;
    }
    if (modeResult != CURLE_OK) modeNotSet(page, page.paths.page);
    if (modeResult != CURLE_OK || (page.mode && !page.modeSent)) return Step::checkStored;
    return Step::dropBackup;
}

_kqFtpReplacer::Step _kqFtpReplacer::checkStored(Page& page) {
    if (keepsItsMode(page, newFilesMode(page.paths.page))) return Step::dropBackup;
    // Its old copy comes back, and the page goes over it.
    return putBack(page.paths.backupCopy, page.paths.page, true, session, context) ? Step::inPlace : Step::done;
}

_kqFtpReplacer::Step _kqFtpReplacer::dropBackup(Page& page) {
    removeCopy(page.paths.backupCopy);
    fallbackLanded(page);
    return Step::done;
}

_kqFtpReplacer::Step _kqFtpReplacer::inPlace(Page& page) {
    if (throughALink(page.paths.page, page.paths.page)) return Step::done;
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("storing the page under its own name; %1!").arg(page.paths.page));
    std::rewind(page.file);
    const int stored = session.upload(page.paths.page, page.file);
    if (stored != CURLE_OK) {
        storeFailed(page.paths.page, stored, false, QString());
        return Step::done;
    }
    if (!page.keptModeWhy.isEmpty() && keptModesCount++ < keptModesNamed)
        keptModes.push_back(QStringLiteral("%1 (%2)").arg(page.paths.page, page.keptModeWhy));
    fallbackLanded(page);
    return Step::done;
}

_kqFtpReplacer::Step _kqFtpReplacer::fallBack(Page& page, Refused kind, const QString& command, const QString& words,
                                              int code, Step fallback) {
    page.refusal = Page::Refusal{kind, command, words, code};
    if (fallback == Step::inPlace) removeCopy(page.paths.newCopy);
    return fallback;
}

void _kqFtpReplacer::fallbackLanded(const Page& page) {
    if (!page.refusal) return;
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
        return;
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
}

bool _kqFtpReplacer::speaksForTheServer(Refused kind, int code, const QString& name) {
    Conclusion& conclusion = conclusions[int(kind)];
    if (conclusion.wholeServer) return false;  // said already
    if (saysNotImplemented(code) || (isOrdinaryName(name) && ++conclusion.ordinaryRefusals >= 2))
        conclusion.wholeServer = true;
    return conclusion.wholeServer;
}

void _kqFtpReplacer::modeNotSet(Page& page, const QString& path) {
    const _kqFtpReplySequence& sent = session.lastSequence();
    page.modeWhy = QString::fromLatin1(sent.step(0).verb) + u' ' + path + QStringLiteral("; ") + session.answerWords(0);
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

void _kqFtpReplacer::takeModeToKeep(Page& page, const _kqFtpUpload& upload) {
    if (upload.mode & kqFtpModeShown) {
        page.mode = upload.mode & (0777 | kqFtpModeShown);
        page.serversMode = true;
        return;
    }
    // A new page gets what the server gives new files.
    if (!(upload.mode & kqFtpServerCopy)) return;
    // A copy listed without its mode, or not listed: as the server tells it, else the local
    // file's.
    page.mode = toldMode(page.paths.page);
    page.serversMode = page.mode.has_value();
    if (!page.mode) page.mode = uint16_t((upload.localMode & 0777) | kqFtpModeShown);
}

std::optional<uint16_t> _kqFtpReplacer::toldMode(const QString& path) {
    // Each command until an answer says that it tells no mode here: not there at all, or
    // an answer about the file without one.
    const auto ask = [&](const char* verb, std::optional<bool>& tells) -> std::optional<uint16_t> {
        if (tells == false || _kqFtpStepContext::serverStoppedAnswering(session)) return std::nullopt;
        const _kqFtpSession::Reply reply = session.ask(verb, path);
        if (saysNotImplemented(reply.code)) tells = false;
        if (reply.code < 200 || reply.code >= 300) return std::nullopt;
        const std::optional<uint16_t> mode = readToldMode(reply.lines);
        // A file it hides gets an answer of two lines, without facts or listing.
        if (!mode && reply.lines.count('\n') > 2) tells = false;
        if (mode) tells = true;
        return mode;
    };
    if (const std::optional<uint16_t> mode = ask("MLST", mlstTellsModes)) return mode;
    return ask("STAT", statTellsModes);
}

std::optional<uint16_t> _kqFtpReplacer::newFilesMode(const QString& path) {
    const QString folder = folderOfPath(path);
    if (const auto known = newFileModes.constFind(folder); known != newFileModes.cend()) return *known;
    const std::optional<uint16_t> mode = toldMode(path);
    newFileModes.insert(folder, mode);
    return mode;
}

bool _kqFtpReplacer::keepsItsMode(Page& page, std::optional<uint16_t> got) {
    if (got ? *got == *page.mode : !page.serversMode) return true;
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

void _kqFtpReplacer::storeFailed(const QString& page, int result, std::optional<bool> pageHasCopy,
                                 const QString& cutCopy) {
    const QString why = session.errorText();
    const bool space = mayLackSpace(result, session.replyCode());
    const bool answered = session.failureAnswered();
    if (space && !pageHasCopy) pageHasCopy = standsAt(page);
    // The space may hold the page alone, but not the new copy beside the old one: the old
    // one stays, and the page is not replaced until there is room for both.
    const QString reason =
        space && pageHasCopy == true
            ? QStringLiteral("the server's space does not hold both copies of the page (the old one stays): %1").arg(why)
            : why;
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to upload file to ftp; %1; %2! Error #%3").arg(page, reason).arg(result));
    // What it took of the new copy fills the space the next uploads need.
    if (!cutCopy.isEmpty() && (space || answered)) removeCopy(cutCopy);
}

void _kqFtpReplacer::renameFailed(const Page& page, int result, const QString& why) {
    context.transferFailed(session, kqLogWarning, kqlfNone,
                           QStringLiteral("Unable to rename upload on ftp; RNFR %1 RNTO %2; %3! Error #%4")
                               .arg(page.paths.newCopy, page.paths.page, why)
                               .arg(result));
}

void _kqFtpReplacer::copiesStay(const QString& command, const QString& why) {
    context.transferFailed(session, kqLogError, kqlfNoLineBreak,
                           QStringLiteral("Unable to tell whether a rename was done on ftp; %1; %2: every copy stays, "
                                          "and the next run puts the page back whole!")
                               .arg(command, why));
}

void _kqFtpReplacer::removeCopyLeft(const QString& path) {
    if (session.failureAnswered()) removeCopy(path);
}

void _kqFtpReplacer::removeCopy(const QString& path) {
    if (session.command("DELE", path) == CURLE_OK) return;
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("Unable to remove copy on ftp; %1; %2!").arg(path, session.errorText()));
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

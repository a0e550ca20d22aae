#include "kqFtpReplace.h"

#include "kqFtpCopyNames.h"
#include "kqFtpSession.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqLogLevels.h"

#include <curl/curl.h>

#include <vector>

namespace {

// Whether a failed store may have been refused for space: the server said so, or it
// ended the connection in the middle (as some do at a quota).
bool mayLackSpace(int result, long reply) {
    return reply == _kqFtpSession::replyStorageExceeded || result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR;
}

// Whether a rename whose answer did not come was done, as the server tells: its source
// is gone. Not when it was refused or never sent; nothing when the server does not tell
// (it stopped answering, the run ends).
std::optional<bool> renameOutcome(int result, const QString& source, _kqFtpSession& session) {
    if (result == CURLE_QUOTE_ERROR || !session.began()) return false;
    if (_kqFtpStepContext::serverStoppedAnswering(session)) return std::nullopt;
    const std::optional<bool> sourceStays = session.fileExists(source, true);
    if (!sourceStays) return std::nullopt;
    return !*sourceStays;
}

bool renameWasDone(int result, const QString& source, _kqFtpSession& session) {
    return renameOutcome(result, source, session) == true;
}

}  // namespace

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

void _kqFtpReplacer::put(const _kqFtpPagePaths& paths, FILE* file, uint16_t mode) {
    if (inPlace || cautions.withoutCopies.contains(paths.page)) {
        storeInPlace(paths, file);
        return;
    }
    if (underItsName) {
        storeUnderItsName(paths, file, mode);
        return;
    }
    if (throughALink(paths.newCopy, paths.page)) return;
    std::vector<_kqFtpCommand> then;
    if (const std::optional<_kqFtpCommand> chmod = modeCommand(paths.newCopy, mode)) then.push_back(*chmod);
    then.push_back({"RNFR", paths.newCopy});
    then.push_back({"RNTO", paths.page});
    int renamed = CURLE_OK;
    const int stored = session.upload(paths.newCopy, file, then, &renamed);
    if (stored == CURLE_OK) {
        noteModeAnswer();
        renameIn(paths, renamed, file);
        return;
    }
    if (!session.refusedTheName()) {
        storeFailed(paths.page, stored, std::nullopt, paths.newCopy);
        return;
    }
    // A server may refuse the new copy's name but take the page's own: then it gets the
    // pages of the rest of the run so. One that refuses both refuses the folder.
    const QString refusal = session.errorText();
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("new copy refused; %1; %2!").arg(paths.newCopy, refusal));
    std::rewind(file);
    if (!storeUnderItsName(paths, file, mode)) return;
    underItsName = true;
    context.log(kqLogWarning, kqlfNone,
                QStringLiteral("The FTP server refuses the name of a new copy; %1; %2: the pages of this run are "
                               "stored under their own names, each old copy kept aside until its page stands!")
                    .arg(paths.newCopy, refusal));
}

void _kqFtpReplacer::renameIn(const _kqFtpPagePaths& paths, int renamed, FILE* file) {
    const auto renameFailed = [&](int result, const QString& why) {
        context.transferFailed(session, kqLogWarning, kqlfNone,
                               QStringLiteral("Unable to rename upload on ftp; RNFR %1 RNTO %2; %3! Error #%4")
                                   .arg(paths.newCopy, paths.page, why)
                                   .arg(result));
    };
    const auto inPlaceFromHere = [&](const QString& command, const QString& refusal) {
        storeInPlaceFromNow(command, refusal);
        removeCopy(paths.newCopy);
        std::rewind(file);
        storeInPlace(paths, file);
    };
    if (renamed == CURLE_OK) return;
    const _kqFtpReplySequence& sent = session.lastSequence();
    const QByteArray verb = sent.stoppedAt() >= 0 ? sent.step(sent.stoppedAt()).verb : QByteArray();
    const QString why = session.errorText();
    const bool refused = renamed == CURLE_QUOTE_ERROR;
    if (verb == "RNTO" && !refused) {
        // The answer does not tell (unclear, lost): the server tells whether it was done.
        const std::optional<bool> left = serverAnswers() ? session.fileExists(paths.newCopy, true) : std::nullopt;
        if (left == false) return;
        renameFailed(renamed, why);
        if (left == true) removeCopy(paths.newCopy);  // one not known to be there the next run removes
        return;
    }
    if (verb == "RNFR" && refused) {
        inPlaceFromHere(QStringLiteral("RNFR ") + paths.newCopy, why);
        return;
    }
    // Nothing was renamed (the RNFR or the mode command not answered clearly), or the run
    // is to end: the page is as it was. A new copy whose rename got no answer at all goes
    // with the next run: the connection may be gone.
    if (verb != "RNTO" || context.abortRequested()) {
        renameFailed(renamed, why);
        removeCopyLeft(paths.newCopy);
        return;
    }
    // Refused, as by servers that will not rename onto an existing file: the old copy
    // goes aside first.
    const int aside = session.rename(paths.page, paths.oldCopy, true);
    if (aside == CURLE_QUOTE_ERROR) {
        inPlaceFromHere(QStringLiteral("RNFR %1 RNTO %2").arg(paths.page, paths.oldCopy), session.errorText());
        return;
    }
    if (aside != CURLE_OK) {
        const bool mayBeAside = mayHaveGoneAside(aside, paths.page);
        renameFailed(renamed, why);
        if (mayBeAside && !putBack(paths.oldCopy, paths.page, false, session, context)) return;
        removeCopy(paths.newCopy);
        return;
    }
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("old copy moved aside; %1!").arg(paths.oldCopy));
    const int in = session.rename(paths.newCopy, paths.page, true);
    const QString inWhy = session.errorText();
    if (in == CURLE_OK || renameWasDone(in, paths.newCopy, session)) {
        removeCopy(paths.oldCopy);
        return;
    }
    renameFailed(in, inWhy);
    if (putBack(paths.oldCopy, paths.page, false, session, context)) removeCopy(paths.newCopy);
}

bool _kqFtpReplacer::storeUnderItsName(const _kqFtpPagePaths& paths, FILE* file, uint16_t mode) {
    // A server copy of the page goes aside first: a failed store must not cut it. A link
    // there goes aside as well (the rename moves the link itself), so that the store
    // never writes through it.
    const std::optional<bool> hasCopy =
        cautions.links.contains(paths.page) ? std::optional<bool>(true) : session.fileExists(paths.page);
    if (!hasCopy || context.abortRequested()) {
        const QString why = hasCopy ? QStringLiteral("stopped: the run was told to end")
                                    : QStringLiteral("the server does not tell whether it holds the page: ") +
                                          session.errorText();
        context.transferFailed(session, kqLogWarning, kqlfNone,
                               QStringLiteral("Unable to upload file to ftp; %1; %2!").arg(paths.page, why));
        return false;
    }
    if (*hasCopy) {
        const int aside = session.rename(paths.page, paths.backupCopy, true);
        if (aside != CURLE_OK) {
            const bool mayBeAside = mayHaveGoneAside(aside, paths.page);
            context.transferFailed(session, kqLogWarning, kqlfNone,
                                   QStringLiteral("Unable to upload file to ftp; %1; its old copy cannot go aside: RNFR "
                                                  "%1 RNTO %2; %3! Error #%4")
                                       .arg(paths.page, paths.backupCopy, session.errorText())
                                       .arg(aside));
            if (mayBeAside) putBack(paths.backupCopy, paths.page, false, session, context);
            return false;
        }
        context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("old copy moved aside; %1!").arg(paths.backupCopy));
    }
    std::vector<_kqFtpCommand> then;
    if (const std::optional<_kqFtpCommand> chmod = modeCommand(paths.page, mode)) then.push_back(*chmod);
    const int stored = session.upload(paths.page, file, then);
    if (stored == CURLE_OK) {
        noteModeAnswer();
        if (*hasCopy) removeCopy(paths.backupCopy);
        return true;
    }
    storeFailed(paths.page, stored, hasCopy, QString());
    // A cut page goes; its old copy comes back over it.
    if (*hasCopy)
        putBack(paths.backupCopy, paths.page, true, session, context);
    else
        removeCopy(paths.page);
    return false;
}

void _kqFtpReplacer::storeInPlace(const _kqFtpPagePaths& paths, FILE* file) {
    if (throughALink(paths.page, paths.page)) return;
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("storing the page under its own name; %1!").arg(paths.page));
    const int stored = session.upload(paths.page, file);
    if (stored != CURLE_OK) storeFailed(paths.page, stored, false, QString());
}

void _kqFtpReplacer::storeInPlaceFromNow(const QString& command, const QString& refusal) {
    if (inPlace) return;
    inPlace = true;
    context.log(kqLogWarning, kqlfNone,
                QStringLiteral("The FTP server refuses renames; %1; %2: the pages of this run are stored under their "
                               "own names, over their old copies (a page whose upload fails may stand cut until the "
                               "next run)!")
                    .arg(command, refusal));
}

void _kqFtpReplacer::storeFailed(const QString& page, int result, std::optional<bool> pageHasCopy,
                                 const QString& cutCopy) {
    const QString why = session.errorText();
    const bool space = mayLackSpace(result, session.replyCode());
    const bool answered = session.failureAnswered();
    if (space && !pageHasCopy && serverAnswers()) pageHasCopy = session.fileExists(page);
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

void _kqFtpReplacer::removeCopyLeft(const QString& path) {
    if (session.failureAnswered()) removeCopy(path);
}

void _kqFtpReplacer::removeCopy(const QString& path) {
    if (session.command("DELE", path) == CURLE_OK) return;
    context.log(kqLogFtpDetail, kqlfNone, QStringLiteral("Unable to remove copy on ftp; %1; %2!").arg(path, session.errorText()));
}

bool _kqFtpReplacer::mayHaveGoneAside(int result, const QString& page) {
    // Refused: the server renames nothing, and the old copy stays. Not answered: it may
    // have gone aside all the same.
    return result != CURLE_QUOTE_ERROR && (!serverAnswers() || session.fileExists(page, true) != true);
}

bool _kqFtpReplacer::serverAnswers() const { return !_kqFtpStepContext::serverStoppedAnswering(session); }

std::optional<_kqFtpCommand> _kqFtpReplacer::modeCommand(const QString& path, uint16_t mode) {
    if (!(mode & kqFtpModeShown) || modesRefused) return std::nullopt;
    modeVerb = "SITE CHMOD " + QByteArray::number(mode & 0777, 8);
    return _kqFtpCommand{modeVerb.constData(), path, true};
}

void _kqFtpReplacer::noteModeAnswer() {
    const _kqFtpReplySequence& sent = session.lastSequence();
    if (modesRefused || sent.answeredCount() == 0 || !sent.step(0).verb.startsWith("SITE CHMOD") ||
        sent.answer(0).verdict == _kqFtpVerdict::confirmed)
        return;
    modesRefused = true;
    context.log(kqLogWarning, kqlfNone,
                QStringLiteral("The FTP server does not take SITE CHMOD; %1; %2: the pages this run replaces take the "
                               "mode it gives new files!")
                    .arg(QString::fromLatin1(sent.step(0).verb), session.answerWords(0)));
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

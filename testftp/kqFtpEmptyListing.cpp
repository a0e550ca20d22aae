/*
 * Decides whether a folder whose LIST came back empty is really empty by asking the server for
 * MLSD, then STAT, of it. listedWhole collects two facts from whole listings: whether the run ever
 * saw "." or "..", and which folder with entries was smallest. check then asks each command in
 * turn. The first time a command shows nothing, check learns from that smallest folder whether the
 * command shows a folder's own entry at all. Every listing read here goes onto the shared entry
 * list and is cut back off it, so only what the reader noticed survives.
 */
#include "kqFtpEmptyListing.h"

#include "kqFtpReplies.h"
#include "kqFtpSession.h"
#include "kqFtpStepContext.h"

#include <QStringList>
#include <curl/curl.h>

namespace {

// A folder's path as STAT names it: without the "/" it ends with.
QString withoutSlash(const QString& path) { return path.size() > 1 ? path.chopped(1) : path; }

}  // namespace

_kqFtpEmptyListing::_kqFtpEmptyListing(_kqFtpSession& session, _kqFtpStepContext& context,
                                       const _kqFtpListingClock& clock, bool foldsCase, _kqFtpEntryList& remote)
    : session(session), context(context), clock(clock), foldsCase(foldsCase), remote(remote) {}

// Only a folder with at least one entry can be the smallest, and a tie keeps the first: 3 entries
// at /a/, then 2 at /b/, then 2 at /c/ leave /b/.
void _kqFtpEmptyListing::listedWhole(const QString& path, const _kqFtpListingReader& reader, int entries) {
    if (reader.listedDotEntries()) dotEntriesListed = true;
    if (entries > 0 && (smallest.isEmpty() || entries < smallestEntries)) {
        smallest = path;
        smallestEntries = entries;
    }
}

// MLSD is tried before STAT. What `sources` learns lasts for the run, so a command found never to
// show an own entry is skipped later. An Outcome left at its default is the verdict empty.
_kqFtpEmptyListing::Outcome _kqFtpEmptyListing::check(const QString& path, const QString& listed) {
    const QString holdsNothing =
        QStringLiteral("the listing holds nothing%1 (the server says %2), and ")
            .arg(dotEntriesListed ? QStringLiteral(", not even the \".\" and \"..\" of other listings") : QString(),
                 listed);
    // Every not-whole verdict rests on the empty LIST itself and is reported as a partial file,
    // whatever command disproved it.
    const auto notWhole = [&](const QString& why) {
        return Outcome{Verdict::notWhole, QStringLiteral("LIST -a"), holdsNothing + why, CURLE_PARTIAL_FILE};
    };
    QStringList shownNothing;  // the commands that showed nothing of the folder, with their answers
    for (Source& source : sources) {
        if (source.knows == Knows::never) continue;
        if (context.transfersStopped(session))
            return {Verdict::again, named(source, path), session.errorText(), CURLE_ABORTED_BY_CALLBACK};
        const Answer answer = ask(source, path);
        if (answer.shown == Shown::again) return {Verdict::again, named(source, path), answer.words, answer.result};
        if (answer.shown == Shown::notOffered) {
            source.knows = Knows::never;
            continue;
        }
        const QString said = QStringLiteral("%1 (%2)").arg(named(source, path), answer.words);
        if (answer.shown == Shown::entries)
            return notWhole(said + QStringLiteral(" lists entries the listing did not show"));
        if (answer.shown == Shown::itself) {
            source.knows = Knows::itself;
            return {};
        }
        shownNothing << said;
        const QString nothingShown =
            QStringLiteral("no entry of the folder itself shows in ") + shownNothing.join(QStringLiteral(" or "));
        if (answer.shown == Shown::refused) return notWhole(nothingShown);
        // The first time a command shows nothing, the smallest folder tells whether it ever shows
        // an own entry. With no such folder it stays unknown and the next command is asked.
        if (source.knows == Knows::unknown && !smallest.isEmpty()) {
            // Whether it shows a folder's own entry at all: where the server read one.
            const Answer known = ask(source, smallest);
            if (known.shown == Shown::again)
                return {Verdict::again, named(source, smallest), known.words, known.result};
            source.knows = known.ownEntry ? Knows::itself : Knows::never;
        }
        // The command shows own entries elsewhere but none here, so this listing is kept not
        // whole.
        if (source.knows == Knows::itself) return notWhole(nothingShown);
    }
    // A server that shows no folder's own entry, but in some of its listings.
    if (!dotEntriesListed) return {};
    // Reached only when some listing of the run held "." or "..". The message notes when neither
    // command answered with a listing.
    if (shownNothing.isEmpty())
        return notWhole(
            QStringLiteral("no entry of the folder itself shows in MLSD or STAT, which the server does "
                           "not offer"));
    return notWhole(QStringLiteral("no entry of the folder itself shows in ") +
                    shownNothing.join(QStringLiteral(" or ")));
}

_kqFtpEmptyListing::Answer _kqFtpEmptyListing::ask(const Source& source, const QString& path) {
    return qstrcmp(source.verb, "MLSD") == 0 ? mlsd(path) : stat(path);
}

// The reader appends after the list's current end and those entries are truncated away. Only what
// it observed is kept: entries, an own entry, a cut last line.
_kqFtpEmptyListing::Answer _kqFtpEmptyListing::mlsd(const QString& path) {
    const int first = remote.count();
    _kqFtpListingReader facts(clock, remote, foldsCase, _kqFtpListingForm::facts);
    const int listed = session.list(path, "MLSD", &facts);
    remote.truncate(first);
    // A listing counts only when a transfer began. CURLE_OK without one is a reply libcurl
    // accepted in place of a listing, and it is judged as an answered failure with that reply's
    // code.
    if (listed == CURLE_OK && session.transferBegan()) {
        if (facts.lastLineCut())
            return {Shown::again, false,
                    QStringLiteral("the listing ends in the middle of a line (the server says %1)")
                        .arg(session.lastReplyWords()),
                    CURLE_PARTIAL_FILE};
        return shownBy(facts, session.lastReplyWords(), listed);
    }
    // Answered without a listing (libcurl takes a 450 for an empty folder), or failed.
    if (listed == CURLE_OK) return failed(int(session.replyCode()), true, CURLE_FTP_COULDNT_RETR_FILE);
    return failed(int(session.replyCode()), session.failureAnswered(), listed);
}

// A non-2xx reply is a failure that counts as answered only when it carried a code. An unanswered
// one is reported as a timeout when the session's last asks timed out.
_kqFtpEmptyListing::Answer _kqFtpEmptyListing::stat(const QString& path) {
    const _kqFtpSession::Reply reply = session.ask("STAT", withoutSlash(path));
    const int unanswered = session.timeoutsInARow() > 0 ? CURLE_OPERATION_TIMEDOUT : CURLE_WEIRD_SERVER_REPLY;
    if (reply.code < 200 || reply.code >= 300)
        return failed(reply.code, reply.code != 0, reply.code ? CURLE_QUOTE_ERROR : unanswered);
    const QString words = session.lastReplyWords();
    // A listing's lines between the reply's first line and its last.
    const QByteArray lines = reply.lines.trimmed();
    // Example: the trimmed reply "213-Status\n x\n213 End" puts from after the first newline and
    // to after the last, so only " x\n" is read. A reply of one or two lines reads nothing.
    const qsizetype from = lines.indexOf('\n') + 1, to = lines.lastIndexOf('\n') + 1;
    const int first = remote.count();
    _kqFtpListingReader listing(clock, remote, foldsCase);
    if (from > 0 && to > from) listing.read(QByteArrayView(lines).sliced(from, to - from));
    listing.finish();
    remote.truncate(first);
    // The reply ended where the server ended it only when the answer to NOOP comes next.
    const _kqFtpSession::Reply noop = session.ask("NOOP", QString());
    // A NOOP answered by anything but 200 or a not-implemented code, or not answered, or lines
    // dropped out of step, mean the STAT reply may have ended early, so it decides nothing.
    if (session.droppedOutOfStep() || noop.code == 0 || (noop.code != 200 && !saysNotImplemented(noop.code)))
        return {Shown::again, false,
                QStringLiteral("%1, then %2 before the answer to NOOP: its answers are out of step")
                    .arg(words, noop.code == 0 || session.droppedOutOfStep() ? QStringLiteral("more lines")
                                                                             : session.lastReplyWords()),
                CURLE_WEIRD_SERVER_REPLY};
    return shownBy(listing, words, CURLE_OK);
}

// Not-implemented codes mean the command is not offered, any other 5xx is a refusal for good, and
// 4xx or other codes leave the folder for later.
_kqFtpEmptyListing::Answer _kqFtpEmptyListing::failed(int code, bool answered, int result) const {
    if (!answered) return {Shown::again, false, session.errorText(), result};
    const QString words = session.lastReplyWords();
    if (saysNotImplemented(code)) return {Shown::notOffered, false, words, result};
    if (code >= 500 && code < 600) return {Shown::refused, false, words, result};
    return {Shown::again, false, words, result};  // for the moment (4xx), or no refusal at all
}

// Entries outrank the own entry, while ownEntry still records that it came.
_kqFtpEmptyListing::Answer _kqFtpEmptyListing::shownBy(const _kqFtpListingReader& reader, const QString& words,
                                                       int result) {
    const bool ownEntry = reader.listedDotEntries();
    return {reader.heldEntries() ? Shown::entries : ownEntry ? Shown::itself : Shown::nothing, ownEntry, words, result};
}

QString _kqFtpEmptyListing::named(const Source& source, const QString& path) {
    const QString verb = QLatin1StringView(source.verb);
    return verb == u"STAT" ? verb + u' ' + withoutSlash(path) : verb;
}

#pragma once
// Whether a folder whose listing (LIST) held no entry is empty, as the server itself shows
// it (step 3). A server may answer the listing of a folder it may not read as that of an
// empty one, without a word: proftpd does, where its listings show "." and ".." in every
// folder it reads (its default) and where they show them in none (ListOptions "-l"
// strict). So a listing that holds no entry and not the folder's own "." is confirmed by
// the server's own evidence, on every server:
//   - MLSD, whose "type=cdir" line is the folder itself (proftpd refuses MLSD of a folder
//     it may not read: "550 /site/job1: Permission denied");
//   - where the server does not offer MLSD (500, 502, 504) or its MLSD shows no folder's
//     own entry, STAT of the folder, whose "." line is; its answer must be followed by
//     the answer to NOOP and nothing else (a STAT reply with an inner line "213 x" ends
//     there, and its other lines come after it: kqFtpStrayLines.h).
// Whether MLSD or STAT shows a folder's own entry at all is learnt, the first time one
// shows nothing of an empty listing's folder, from a folder the run listed whole with
// entries (the smallest): a server whose MLSD shows it there shows it wherever it reads
// the folder. A folder shown so, with no entry the listing lacked, is empty. Only a server
// that shows no folder's own entry in any of these (pyftpdlib, IIS) has its empty listings
// taken as empty, unless one of its listings held "." or "..".
//
// MLSD or STAT answered for the moment (4xx), late, unclearly or out of step decides
// nothing: the folder is listed again later, as any listing refused for the moment. A
// refusal for good (a 5xx but 500, 502, 504), an MLSD that lists entries the listing did not
// show, or none of the folder's own entry where the server shows it for others, keeps the
// listing not whole.

#include "kqFtpListing.h"

#include <QString>

class _kqFtpSession;
class _kqFtpStepContext;

class _kqFtpEmptyListing {
public:
    enum class Verdict { empty, notWhole, again };
    struct Outcome {
        Verdict verdict = Verdict::empty;
        QString command;  // what it rests on: "LIST -a", "MLSD", "STAT /site/job1"
        QString words;    // what the server said, or why the listing is not whole
        int result = 0;   // the libcurl result the failure is said with (Error #)
    };

    // Asks through `session`; what a listing reads goes to `remote` from its end on, and is
    // taken back.
    _kqFtpEmptyListing(_kqFtpSession& session, _kqFtpStepContext& context, const _kqFtpListingClock& clock,
                       bool foldsCase, _kqFtpEntryList& remote);

    // The listing of the folder at `path` came whole with `entries` entries: whether it
    // showed "." or "..", and the smallest that held entries.
    void listedWhole(const QString& path, const _kqFtpListingReader& reader, int entries);
    // The folder at `path`, whose listing held no entry and no "." or ".." (the server said
    // `listed` of it), as the server shows it.
    Outcome check(const QString& path, const QString& listed);

private:
    // What a command showed of a folder.
    enum class Shown { itself, entries, nothing, refused, notOffered, again };
    struct Answer {
        Shown shown;
        bool ownEntry;  // the folder's own entry showed, entries or not
        QString words;
        int result;
    };
    // What a command is known to show of the folders it reads: their own entry, or never
    // (not offered, or it shows none).
    enum class Knows { unknown, itself, never };
    struct Source {
        const char* verb;
        Knows knows = Knows::unknown;
    };

    Answer ask(const Source& source, const QString& path);
    Answer mlsd(const QString& path);
    Answer stat(const QString& path);
    // An answer of a command that did not list the folder: what its failure says.
    Answer failed(int code, bool answered, int result) const;
    // What a listing of the folder read by `reader` showed.
    static Answer shownBy(const _kqFtpListingReader& reader, const QString& words, int result);
    // The command as a failure names it: "MLSD", "STAT /site/job1".
    static QString named(const Source& source, const QString& path);

    _kqFtpSession& session;
    _kqFtpStepContext& context;
    const _kqFtpListingClock& clock;
    const bool foldsCase;
    _kqFtpEntryList& remote;
    Source sources[2] = {{"MLSD"}, {"STAT"}};
    bool dotEntriesListed = false;  // a listing of the run held "." or ".."
    QString smallest;               // the folder listed whole with the fewest entries, one at least
    int smallestEntries = 0;
};

#pragma once
// Reading the lines of a remote folder listing (LIST) into entries: the Unix form
// ("drwxr-xr-x 2 owner group 4096 Mar  5 14:07 name") and the DOS form
// ("03-05-19  10:15PM  <DIR>  name"); and what MLSD's facts ("type=cdir;... .") show of a
// folder that LIST showed empty.

#include "kqFtpEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>

struct _kqFtpListingClock {
    int currentYear = 0;  // the local year (years since 1900) of the run
    int64_t now = 0;      // the local clock at the start of the run, seconds since 1970
};

// The clock of a run that starts at `now` (seconds since 1970).
_kqFtpListingClock listingClockAt(int64_t now);

// A listed name that was not made an entry, as its bytes, and why (see nameBytesRefusal).
struct _kqFtpRefusedName {
    QByteArray name;
    const char* reason;
};

// The form of a listing's lines: LIST's (Unix or DOS), or MLSD's, a line of facts and the
// name ("type=cdir;modify=20240105120000; .").
enum class _kqFtpListingForm { list, facts };

// Reads one listing as it arrives, block by block, and appends one entry per accepted
// line, with an empty folder. Lines are separated by "\n" ("\r\n" allowed); lines that
// are no entry ("total 12", ".", "..", anything unreadable, lines longer than 4096 bytes)
// are skipped ("." and ".." noted: see listedDotEntries). Names are taken exactly as
// listed: the name is the rest of the line from its column, one blank after the date
// (Unix) or the size, ten after "<DIR>" (DOS), so that a name that begins with blanks
// keeps them. A Unix line of a link ("lrwxrwxrwx ... job1 -> ../elsewhere") is an
// entry of kind kqFtpLink named by what comes before " -> " (a name in which " -> "
// stands twice is refused: it cannot be told from where the link leads). A Unix line
// gives the permission bits of its mode field (`mode`).
//
// A name that nameBytesRefusal refuses is no entry but a refused name: among them a name
// whose bytes are not UTF-8 ("caf\xe9.htm"), which every command would send as another
// name (commands go out in UTF-8). So are names listed more than once in the listing (one
// of them would be acted on for the other), with `foldsCase` (a server that finds names
// whatever their case) names that differ only in case too: each such name is refused
// once, and kept in namesListedTwice.
//
// Unix times carry no zone: they are read as local standard time. An "hh:mm" entry has
// no year: it is dated in the current year, or in the year before when that date would
// lie more than a day ahead of `now` (listings show the time only for the last months).
// An entry dated by its year (older ones) gives its day only: dated at its midnight and
// marked dayOnly.
// DOS times are local times; two-digit years 70..99 are 19xx, 00..69 20xx.
//
// A listing of facts (MLSD) appends no entry: it is read only for a folder whose LIST
// showed nothing. Its "type=cdir" line is the folder's own entry (listedDotEntries), and
// every line but that and the parent's ("type=pdir") counts as an entry (heldEntries).
class _kqFtpListingReader {
public:
    // Refused names beyond this many are only counted.
    static constexpr int maxRefusedNamesKept = 100;
    static constexpr qsizetype maxLineBytes = 4096;

    _kqFtpListingReader(const _kqFtpListingClock& clock, _kqFtpEntryList& list, bool foldsCase = false,
                        _kqFtpListingForm form = _kqFtpListingForm::list);

    // Takes the next bytes of the listing. False when an entry found the list full: the
    // listing cannot be taken whole.
    bool read(QByteArrayView bytes);
    // Takes the next bytes of the listing as the server sent them, for their line ends
    // alone (libcurl hands read() a listing with every "\r\n" turned into "\n"); where
    // nothing converts them, both take the same bytes.
    void readSent(QByteArrayView bytes);
    // Takes the last line and refuses names listed more than once. Called once, when
    // the listing has arrived whole.
    void finish();
    // Whether the last line was cut: it had no line end (servers end every line of a
    // listing), or the listing's lines end with "\r\n" (as readSent saw them) and the
    // listing with a "\n" alone, which stood in the last name where the listing was cut,
    // whatever the server said of it.
    bool lastLineCut() const { return cut; }
    // Whether the listing held "." or "..": a server that lists them in every folder it
    // can read lists them in every whole listing. Of facts: the folder's own entry.
    bool listedDotEntries() const { return dotEntries; }
    // Whether a line named an entry other than "." and "..", taken or refused.
    bool heldEntries() const { return entryLines > 0; }

    // The entries of this listing are those from firstEntry() to the end of the list.
    int firstEntry() const { return first; }
    int refusedCount() const { return refused; }
    const QList<_kqFtpRefusedName>& refusedNames() const { return refusedKept; }
    // Every name the listing showed more than once, each once (with `foldsCase`, in the
    // case of its first line): no entry stands for it.
    const QList<QString>& namesListedTwice() const { return twiceNames; }

private:
    bool readLine(QByteArrayView line);
    void readFacts(QByteArrayView line);
    void refuse(const QByteArray& name, const char* reason);
    void refuseNamesListedTwice();

    _kqFtpListingClock clock;
    _kqFtpEntryList& list;
    bool foldsCase;
    _kqFtpListingForm form;
    int first;
    QByteArray pending;     // the line read so far
    bool skipping = false;  // the line in progress is too long: skipped to its end
    bool cut = false;       // see lastLineCut
    int sentLineEnds = 0;             // the "\n" readSent saw
    bool firstSentWithReturn = false; // a "\r" stood before the first of them
    bool lastSentWithReturn = false;  // before the last
    char lastSentByte = 0;
    bool dotEntries = false;  // see listedDotEntries
    int entryLines = 0;       // see heldEntries
    QList<QString> twiceNames;  // see namesListedTwice
    int refused = 0;
    QList<_kqFtpRefusedName> refusedKept;
};

// The permission bits of a Unix mode field ("-rw-r--r--", "drwxr-sr-x+"), with
// kqFtpModeShown; 0 when it is no such field.
uint16_t listedMode(QStringView field);

// Reads a whole listing (see _kqFtpListingReader); returns the number of entries
// appended.
int parseFtpListing(const QByteArray& listing, const _kqFtpListingClock& clock, _kqFtpEntryList& list);

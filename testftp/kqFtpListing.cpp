#include "kqFtpListing.h"

#include "kqFtpNames.h"
#include "kqPlatformClock.h"
#include "kqStringQt.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUtf8StringView>
#include <algorithm>
#include <ctime>
#include <vector>

namespace {

struct Field {
    QStringView text;
    qsizetype start;  // position in the line
};

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Fields separated by runs of blanks and tabs.
QList<Field> splitFields(const QString& line) {
    QList<Field> fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && isBlank(line[i])) ++i;
        if (i == n) break;
        const qsizetype start = i;
        while (i < n && !isBlank(line[i])) ++i;
        fields.append({QStringView(line).mid(start, i - start), start});
    }
    return fields;
}

bool allDigits(QStringView text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A decimal number of at most `maxDigits` digits.
bool readNumber(QStringView text, int maxDigits, qint64& value) {
    if (!allDigits(text) || text.size() > maxDigits) return false;
    value = text.toLongLong();
    return true;
}

bool readInRange(QStringView text, int maxDigits, int low, int high, int& value) {
    qint64 number = 0;
    if (!readNumber(text, maxDigits, number) || number < low || number > high) return false;
    value = int(number);
    return true;
}

int monthIndex(QStringView text) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (text == QLatin1StringView(names[i])) return i;
    return 0;  // an unknown month name counts as January
}

// "hh:mm" with hour 0..23 and minute 0..59.
bool readClock(QStringView text, int& hour, int& minute) {
    const qsizetype colon = text.indexOf(u':');
    return colon > 0 && readInRange(text.left(colon), 2, 0, 23, hour) &&
           readInRange(text.mid(colon + 1), 2, 0, 59, minute) && text.size() - colon - 1 == 2;
}

int64_t makeTime(int year, int month, int day, int hour, int minute, int isdst) {
    std::tm fields{};
    fields.tm_year = year;
    fields.tm_mon = month;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_isdst = isdst;
    return int64_t(std::mktime(&fields));
}

struct Parsed {
    int64_t time = 0;
    uint64_t size = 0;
    uint8_t isDir = 0;  // kqFtpFolder, kqFtpLink or 0
    bool dayOnly = false;
    uint16_t mode = 0;
    QStringView name;
};

// The name: the rest of the line from its column, `gap` characters after the field
// before it, so that blanks it begins with are its own; from its first character when
// fewer blanks than that separate them.
QStringView nameFrom(const QString& line, const Field& before, qsizetype gap, const Field& name) {
    const qsizetype column = before.start + before.text.size() + gap;
    return QStringView(line).sliced(std::min(column, name.start));
}

// The Unix form with the month at `monthAt`: the size before it, then day, time or
// year, and the name (the rest of the line after one blank, blanks included).
bool parseUnixAt(const QString& line, const QList<Field>& fields, int monthAt, const _kqFtpListingClock& clock,
                 Parsed& entry) {
    if (monthAt < 1 || fields.size() < monthAt + 4) return false;
    qint64 size = 0;
    int day = 0;
    if (!readNumber(fields[monthAt - 1].text, 19, size) || !readInRange(fields[monthAt + 1].text, 2, 1, 31, day))
        return false;
    const int month = monthIndex(fields[monthAt].text);
    const QStringView timeOrYear = fields[monthAt + 2].text;
    int hour = 0, minute = 0, year = 0;
    if (timeOrYear.contains(u':')) {
        if (!readClock(timeOrYear, hour, minute)) return false;
        entry.time = makeTime(clock.currentYear, month, day, hour, minute, 0);
        if (entry.time > clock.now + 86400) entry.time = makeTime(clock.currentYear - 1, month, day, hour, minute, 0);
    } else {
        if (!readInRange(timeOrYear, 4, 1900, 9999, year)) return false;
        entry.time = makeTime(year - 1900, month, day, 0, 0, 0);
        entry.dayOnly = true;
    }
    entry.size = uint64_t(size);
    entry.isDir = fields[0].text.startsWith(u'd') ? kqFtpFolder : fields[0].text.startsWith(u'l') ? kqFtpLink : 0;
    entry.mode = listedMode(fields[0].text);
    entry.name = nameFrom(line, fields[monthAt + 2], 1, fields[monthAt + 3]);
    return true;
}

// "MM-dd-yy" or "MM-dd-yyyy".
bool readDosDate(QStringView text, int& year, int& month, int& day) {
    if (text.size() != 8 && text.size() != 10) return false;
    if (text[2] != u'-' || text[5] != u'-') return false;
    const QStringView yearText = text.mid(6);
    if (!readInRange(text.left(2), 2, 1, 12, month) || !readInRange(text.mid(3, 2), 2, 1, 31, day) ||
        !readInRange(yearText, 4, 0, 9999, year))
        return false;
    if (yearText.size() == 2) year += year < 70 ? 2000 : 1900;
    return year >= 1900;
}

// "hh:mmAM"/"hh:mmPM" (12-hour) or "HH:mm" (24-hour).
bool readDosTime(QStringView text, int& hour, int& minute) {
    const bool am = text.endsWith(u"AM", Qt::CaseInsensitive), pm = text.endsWith(u"PM", Qt::CaseInsensitive);
    if (!am && !pm) return readClock(text, hour, minute);
    if (!readClock(text.chopped(2), hour, minute) || hour < 1 || hour > 12) return false;
    hour = hour % 12 + (pm ? 12 : 0);
    return true;
}

bool parseDos(const QString& line, const QList<Field>& fields, Parsed& entry) {
    if (fields.size() < 4) return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (!readDosDate(fields[0].text, year, month, day) || !readDosTime(fields[1].text, hour, minute)) return false;
    if (fields[2].text.startsWith(u"<DIR>")) {
        entry.isDir = kqFtpFolder;
        entry.size = 0;
    } else {
        qint64 size = 0;
        if (!readNumber(fields[2].text, 19, size)) return false;
        entry.isDir = 0;
        entry.size = uint64_t(size);
    }
    entry.time = makeTime(year - 1900, month - 1, day, hour, minute, -1);  // local time, daylight saving as it was
    // The name's column: one blank after the size, ten after "<DIR>" (as IIS writes them).
    entry.name = nameFrom(line, fields[2], entry.isDir ? 10 : 1, fields[3]);
    return true;
}

bool parseLine(const QString& line, const _kqFtpListingClock& clock, Parsed& entry) {
    const QString content = line.trimmed();
    if (content.size() < 5) return false;
    const QList<Field> fields = splitFields(line);
    if (parseDos(line, fields, entry)) return true;
    // "mode links owner group size month ..." or, without the group, "mode links owner size month ...".
    return parseUnixAt(line, fields, 5, clock, entry) || parseUnixAt(line, fields, 4, clock, entry);
}

}  // namespace

uint16_t listedMode(QStringView field) {
    if (field.size() < 10) return 0;
    uint16_t bits = 0;
    for (int i = 0; i < 9; ++i) {
        const QChar c = field[1 + i];
        const QChar letter = QLatin1StringView("rwx")[i % 3];
        const bool execute = i % 3 == 2;
        const bool on = c == letter || (execute && (c == u's' || c == u't'));
        if (!on && c != u'-' && !(execute && (c == u'S' || c == u'T'))) return 0;
        if (on) bits |= uint16_t(1u << (8 - i));
    }
    return bits | kqFtpModeShown;
}

_kqFtpListingClock listingClockAt(int64_t now) {
    std::tm local{};
    kqPlatform::localCalendar(now, local);
    return {local.tm_year, now};
}

_kqFtpListingReader::_kqFtpListingReader(const _kqFtpListingClock& clock, _kqFtpEntryList& list, bool foldsCase,
                                         _kqFtpListingForm form)
    : clock(clock), list(list), foldsCase(foldsCase), form(form), first(list.count()) {}

bool _kqFtpListingReader::read(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView part = end < 0 ? bytes : bytes.first(end);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        if (!skipping && pending.size() + part.size() > maxLineBytes) {
            skipping = true;
            pending.clear();
        }
        if (!skipping) pending += part;
        if (end < 0) break;
        const bool taken = skipping || readLine(pending);
        skipping = false;
        pending.clear();
        if (!taken) return false;
    }
    return true;
}

void _kqFtpListingReader::readSent(QByteArrayView bytes) {
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', end + 1)) {
        const bool withReturn = (end > 0 ? bytes[end - 1] : lastSentByte) == '\r';
        if (sentLineEnds++ == 0) firstSentWithReturn = withReturn;
        lastSentWithReturn = withReturn;
    }
    if (!bytes.isEmpty()) lastSentByte = bytes.back();
}

void _kqFtpListingReader::finish() {
    // A "\n" alone at the end of lines that end with "\r\n" was part of the last name.
    const bool endsInAName = sentLineEnds > 1 && firstSentWithReturn && !lastSentWithReturn && lastSentByte == '\n';
    cut = skipping || !pending.isEmpty() || endsInAName;
    if (!skipping && !pending.isEmpty()) readLine(pending);
    pending.clear();
    skipping = false;
    refuseNamesListedTwice();
}

// False when the entry found no room.
bool _kqFtpListingReader::readLine(QByteArrayView bytes) {
    if (bytes.endsWith('\r')) bytes.chop(1);
    if (form == _kqFtpListingForm::facts) {
        readFacts(bytes);
        return true;
    }
    Parsed parsed;
    const bool utf8 = QUtf8StringView(bytes).isValidUtf8();
    const QString line = listedName(bytes);  // the fields that are read are ASCII
    if (!parseLine(line, clock, parsed)) return true;
    // A link's line goes on with where it leads: "job1 -> ../elsewhere".
    if (parsed.isDir == kqFtpLink) {
        const qsizetype arrow = parsed.name.indexOf(u" -> ");
        if (arrow >= 0 && parsed.name.indexOf(u" -> ", arrow + 1) >= 0) {
            ++entryLines;
            refuse(utf8 ? parsed.name.toUtf8() : parsed.name.toLatin1(), "a link whose name cannot be told from where it leads");
            return true;
        }
        if (arrow >= 0) parsed.name = parsed.name.first(arrow);
    }
    // Listings of Unix servers hold "." and "..": they are no entries, and no fault.
    if (parsed.name == u"." || parsed.name == u"..") {
        dotEntries = true;
        return true;
    }
    ++entryLines;
    QString name = parsed.name.toString();
    if (!utf8) {
        // Another field may be what is no UTF-8 (an owner's name in Latin-1): the name's
        // own bytes decide.
        const QByteArray nameBytes = name.toLatin1();
        if (const char* reason = nameBytesRefusal(nameBytes)) {
            refuse(nameBytes, reason);
            return true;
        }
        name = QString::fromUtf8(nameBytes);
    } else if (const char* reason = nameRefusal(name)) {
        refuse(name.toUtf8(), reason);
        return true;
    }
    _FtpFileEntry* entry = list.append();
    if (!entry) return false;
    entry->time = parsed.time;
    entry->size = uint32_t(parsed.size);
    entry->isDir = parsed.isDir;
    entry->dayOnly = parsed.dayOnly ? 1 : 0;
    entry->mode = parsed.mode;
    entry->name = name;
    return true;
}

// "fact=value;fact=value; name", the facts up to the first blank, their names in any
// case. A line of no such form names something all the same.
void _kqFtpListingReader::readFacts(QByteArrayView line) {
    if (line.trimmed().isEmpty()) return;
    const QByteArray facts = line.first(std::max<qsizetype>(line.indexOf(' '), 0)).toByteArray().toLower();
    for (const QByteArray& fact : facts.split(';')) {
        if (!fact.startsWith("type=")) continue;
        const QByteArray type = fact.sliced(5);
        if (type == "cdir") dotEntries = true;
        if (type == "cdir" || type == "pdir") return;
        break;
    }
    ++entryLines;
}

void _kqFtpListingReader::refuse(const QByteArray& name, const char* reason) {
    ++refused;
    if (refusedKept.size() < maxRefusedNamesKept) refusedKept.append({name, reason});
}

void _kqFtpListingReader::refuseNamesListedTwice() {
    _FtpFileEntry* entries = list.entries();
    const int end = list.count();
    // The name as the server tells names apart: its bytes (pointing into the entry), or
    // its bytes with every letter folded.
    const auto nameOf = [this, entries](int i) {
        const _kqString8_allSize<100>& name = entries[i].name;
        if (!foldsCase) return QByteArray::fromRawData(name.chars, name.length);
        QByteArray folded(name.chars, name.length);
        for (char& c : folded) c = char(kqFtpFoldedUnit(kqFixedText::value(c)));
        return folded;
    };
    QHash<QByteArray, int> listed;
    listed.reserve(end - first);
    for (int i = first; i < end; ++i) ++listed[nameOf(i)];
    if (listed.size() == end - first) return;

    // Marked before any entry moves: the keys point into the entries.
    std::vector<bool> listedTwice(size_t(end - first));
    for (int i = first; i < end; ++i) listedTwice[size_t(i - first)] = listed.value(nameOf(i)) > 1;
    QSet<QByteArray> refusedOnce;
    int kept = first;
    for (int i = first; i < end; ++i) {
        if (listedTwice[size_t(i - first)]) {
            // A copy of its bytes: the entries move below.
            const QByteArray bytes = nameOf(i);
            const QByteArray key(bytes.constData(), bytes.size());
            if (refusedOnce.contains(key)) continue;
            refusedOnce.insert(key);
            const QString name = entries[i].name.toQString();
            twiceNames.append(name);
            refuse(name.toUtf8(),
                   foldsCase ? "listed twice, in one case or another (the server finds names whatever their case)"
                             : "listed twice");
            continue;
        }
        if (kept != i) entries[kept] = entries[i];
        ++kept;
    }
    list.truncate(kept);
}

int parseFtpListing(const QByteArray& listing, const _kqFtpListingClock& clock, _kqFtpEntryList& list) {
    _kqFtpListingReader reader(clock, list);
    reader.readSent(listing);
    reader.read(listing);
    reader.finish();
    return list.count() - reader.firstEntry();
}

/*
 * Probes an FTP server through _kqFtpSession for how it finds names and tells times, then uses the
 * learned _kqFtpServerRules to compare names, find forbidden characters, and read a file's size
 * and time. learnServerRules needs the listed minute of a probe file: it tries MDTM, then MLST,
 * and keeps the first whose told time lies a whole number of quarter hours from that minute. It
 * then asks SIZE, or else that time command, for the probe under other spellings. The read
 * functions parse reply text alone and ask nothing of the server.
 */
#include "kqFtpServerRules.h"

#include "kqFtpListing.h"
#include "kqFtpNames.h"
#include "kqFtpSession.h"
#include "kqStringQt.h"

#include <QDateTime>

#include <cstdlib>

namespace {

constexpr int64_t quarterHour = 900;
// 26 hours is the gap from UTC-12 to UTC+14.
constexpr int64_t widestZoneGap = 26 * 3600;  // UTC-12 to UTC+14

bool isAccepted(const _kqFtpSession::Reply& reply) { return reply.code >= 200 && reply.code < 300; }

// Fourteen digits "YYYYMMDDhhmmss" at `text`'s start, as a UTC time.
std::optional<int64_t> readTimestamp(QByteArrayView text) {
    if (text.size() < 14) return std::nullopt;
    for (qsizetype i = 0; i < 14; ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // A fifteenth digit rejects the number rather than cutting it short; a following non-digit
    // such as the '.' of MLST fractions is allowed.
    if (text.size() > 14 && text[14] >= '0' && text[14] <= '9') return std::nullopt;
    const auto number = [&](qsizetype from, qsizetype digits) { return text.sliced(from, digits).toInt(); };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time(number(8, 2), number(10, 2), number(12, 2));
    // QDate and QTime reject fields out of range, such as month 13 or hour 24.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

// The facts of an MLST reply: the line that begins with a blank, without the path after
// them (" type=file;size=12;modify=20240105120000; /site/x"); empty when there is none.
QList<QByteArray> mlstFacts(QByteArrayView reply) {
    for (const QByteArray& line : reply.toByteArray().split('\n')) {
        if (!line.startsWith(' ')) continue;
        QByteArray facts = line.trimmed();
        // The facts end at the first blank; the path follows it.
        if (const qsizetype path = facts.indexOf(' '); path >= 0) facts.truncate(path);
        return facts.split(';');
    }
    return {};
}

// What a reply's last line says after its code ("213 1234" gives "1234").
QByteArrayView lastLineText(QByteArrayView reply) {
    const QByteArrayView trimmed = reply.trimmed();
    // On a one-line reply lastIndexOf gives -1 and the slice starts at 0; "213" alone leaves four
    // or fewer bytes and gives nothing.
    const QByteArrayView last = trimmed.sliced(trimmed.lastIndexOf('\n') + 1).trimmed();
    return last.size() > 4 ? last.sliced(4) : QByteArrayView();
}

}  // namespace

_kqFtpServerRules learnServerRules(const QString& probePath, const _kqFtpEntryList& probeFolder, int64_t& probeTime,
                                   _kqFtpSession& session) {
    _kqFtpServerRules rules;
    for (const char* command : {"MDTM", "MLST"}) {
        const _kqFtpSession::Reply reply = session.ask(command, probePath);
        const std::optional<int64_t> told = isAccepted(reply) ? readToldTime(reply.lines) : std::nullopt;
        const std::optional<int64_t> shift = told ? timeShiftOf(probeTime, *told) : std::nullopt;
        if (!shift) continue;
        rules.timeCommand = command;
        rules.timeShift = *shift;
        // probeTime becomes the probe's exact second in the listing's time: listed minute 12:00,
        // told 13:00:42 gives shift 3600 and probeTime 12:00:42.
        probeTime = *told - *shift;
        break;
    }

    // listsModes comes from the probe's entry in the folder listing; a later entry with that name
    // overrides an earlier one.
    for (int i = 0; i < probeFolder.count(); ++i)
        if (probeFolder[i].name.toQString() == QLatin1StringView(kqFtpProbeName))
            rules.listsModes = probeFolder[i].mode & kqFtpModeShown;

    // Which command finds a name: SIZE, or the one that tells times.
    const bool bySize = isAccepted(session.ask("SIZE", probePath, true));
    rules.sizeTells = bySize;
    // Without SIZE or a time command rules.known stays false, and no other spelling is tried.
    if (!bySize && !rules.timeCommand) return rules;
    rules.known = true;
    // folder keeps its trailing slash; a path without a slash gives an empty folder.
    const QString folder = probePath.first(probePath.lastIndexOf(u'/') + 1);
    // Whether the server finds the probe by another name; one its folder lists is a file
    // of its own.
    const auto findsProbeAs = [&](const QString& name) {
        // A name the folder lists is a file of its own, so finding it would not show that the
        // server changes names.
        for (int i = 0; i < probeFolder.count(); ++i)
            if (probeFolder[i].name.toQString() == name) return false;
        return isAccepted(bySize ? session.ask("SIZE", folder + name, true) : session.ask(rules.timeCommand, folder + name));
    };
    const QString probe = QLatin1StringView(kqFtpProbeName);
    rules.foldsCase = findsProbeAs(foldedName(probe));
    // The spelling with a blank is asked only when the one with a dot is not found.
    rules.dropsTrailingDotsAndBlanks = findsProbeAs(probe + u'.') || findsProbeAs(probe + u' ');
    return rules;
}

QString serverRulesText(const _kqFtpServerRules& rules) {
    QString text = QStringLiteral("FTP server rules; ");
    if (!rules.known)
        text += QStringLiteral("names compared as they are (no answer to SIZE, MDTM or MLST tells how the server finds them)");
    else
        text += (rules.foldsCase ? QStringLiteral("names found whatever their case") : QStringLiteral("names told apart by their case")) +
                (rules.dropsTrailingDotsAndBlanks ? QStringLiteral(", trailing dots and blanks dropped")
                                                  : QStringLiteral(", trailing dots and blanks kept"));
    if (rules.timeCommand)
        text += QStringLiteral(", times to the second (%1)").arg(QLatin1StringView(rules.timeCommand));
    else
        text += QStringLiteral(", times to the minute (LIST)");
    return text;
}

bool isSameName(const _kqFtpServerRules& rules, QStringView a, QStringView b) {
    // Names of different lengths never match, even where their folded forms would.
    return rules.foldsCase ? a.size() == b.size() && foldedName(a) == foldedName(b) : a == b;
}

std::optional<QChar> forbiddenCharacter(const _kqFtpServerRules& rules, QStringView name) {
    // Windows' forbidden characters are checked only on servers that drop trailing dots and
    // blanks; elsewhere no character is reported.
    if (!rules.dropsTrailingDotsAndBlanks) return std::nullopt;
    for (const QChar c : name)
        if (QLatin1StringView(kqFtpWindowsForbidden).contains(c)) return c;
    return std::nullopt;
}

std::optional<int64_t> toldTime(const _kqFtpServerRules& rules, const QString& path, _kqFtpSession& session) {
    if (!rules.timeCommand) return std::nullopt;
    const _kqFtpSession::Reply reply = session.ask(rules.timeCommand, path);
    const std::optional<int64_t> told = isAccepted(reply) ? readToldTime(reply.lines) : std::nullopt;
    if (!told) return std::nullopt;
    // The shift learned from the probe turns the told time into the listing's time.
    return *told - rules.timeShift;
}

std::optional<uint64_t> toldSize(const QString& path, _kqFtpSession& session) {
    const _kqFtpSession::Reply reply = session.ask("SIZE", path, true);
    return isAccepted(reply) ? readToldSize(reply.lines) : std::nullopt;
}

std::optional<_kqFtpServerFile> toldFile(const _kqFtpServerRules& rules, int64_t clockOffset, const QString& path,
                                         _kqFtpSession& session) {
    const std::optional<uint64_t> size = toldSize(path, session);
    // The time is asked only once a size came, and both are needed for a result.
    const std::optional<int64_t> told = size ? toldTime(rules, path, session) : std::nullopt;
    if (!told) return std::nullopt;
    return _kqFtpServerFile{*size, *told - clockOffset};
}

std::optional<uint64_t> readToldSize(QByteArrayView reply) {
    const QByteArrayView digits = lastLineText(reply);
    // At most 19 digits, so the number always fits in uint64_t.
    bool number = !digits.isEmpty() && digits.size() <= 19;
    for (const char c : digits) number &= c >= '0' && c <= '9';
    if (!number) return std::nullopt;
    return digits.toULongLong();
}

std::optional<int64_t> readToldTime(QByteArrayView reply) {
    for (const QByteArray& fact : mlstFacts(reply))
        if (fact.toLower().startsWith("modify=")) return readTimestamp(QByteArrayView(fact).sliced(7));
    // MDTM: "213 20240105120000".
    return readTimestamp(lastLineText(reply));
}

std::optional<uint16_t> readToldMode(QByteArrayView reply) {
    for (const QByteArray& fact : mlstFacts(reply)) {
        if (!fact.toLower().startsWith("unix.mode=")) continue;
        const QByteArrayView value = QByteArrayView(fact).sliced(10);
        // A symbolic mode such as "-rw-r--r--" is tried first; a nonzero result is taken as read.
        if (const uint16_t mode = listedMode(QString::fromLatin1(value))) return mode;
        bool octal = value.size() >= 3 && value.size() <= 6;
        for (const char c : value) octal &= c >= '0' && c <= '7';
        // Three to six octal digits are kept to their permission bits, 0777, with kqFtpModeShown
        // added.
        return octal ? std::optional<uint16_t>(uint16_t(value.toUInt(nullptr, 8) & 0777) | kqFtpModeShown) : std::nullopt;
    }
    // STAT: the reply's lines between its first and its last, one a listing line.
    const QList<QByteArray> lines = reply.toByteArray().trimmed().split('\n');
    // The first and last lines are the STAT reply's code lines and are skipped.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (!line.startsWith('-')) continue;  // a file's line
        // The first word of the line is its mode field; a line without a blank is taken whole.
        if (const uint16_t mode = listedMode(QString::fromLatin1(line.left(line.indexOf(' ')))))
            return mode;
    }
    return std::nullopt;
}

std::optional<int64_t> timeShiftOf(int64_t listedMinute, int64_t told) {
    const int64_t gap = told - listedMinute;
    // seconds is never negative: a gap of -3580 gives -40 + 60 = 20 seconds and zones -3600.
    const int64_t seconds = ((gap % 60) + 60) % 60;
    const int64_t zones = gap - seconds;
    // The zone part must be whole quarter hours, at most 26 hours either way.
    if (zones % quarterHour != 0 || std::llabs(zones) > widestZoneGap) return std::nullopt;
    return zones;
}

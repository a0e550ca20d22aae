/*
 * Keeps a point in time as UTC seconds and turns it into local forms in two ways: a process-wide
 * offset, filled on first use by cachedOffset calling testIfOfsetIsRight(true), serves the time of
 * day, day numbers and local seconds, while the platform's local calendar conversion serves the
 * date texts and builds dates through setMidnight and normaliseYear. The stopwatch reads the
 * monotonic clock cut to 32 bits and keeps only 31 bits of each difference, so a wrapped counter
 * still gives a small non-negative count.
 */
#include "kqTime.h"

#include "kqPlatformClock.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdio>

namespace {

// Local time minus UTC; -1 until first computed. Written once per process; the atomic
// only keeps threads that read it at start-up from tearing it.
std::atomic<int> cachedLocalOffset{-1};

constexpr int secondsPerDay = 86400;

int cachedOffset() {
    // The first caller stores the offset in force now; later calls only read it, so a
    // daylight-saving change during the run is not picked up unless testIfOfsetIsRight(true) runs
    // again.
    if (cachedLocalOffset.load(std::memory_order_relaxed) == -1) _kqTime::testIfOfsetIsRight(true);
    return cachedLocalOffset.load(std::memory_order_relaxed);
}

std::tm localFields(qint64 seconds) {
    std::tm fields;
    kqPlatform::localCalendar(seconds, fields);
    return fields;
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Years as mktime counts them (since 1900): 1900 means the current year (and on the
// 1st of January the current day too); earlier two-digit years 1..89 mean 2001..2089.
void normaliseYear(std::tm& fields) {
    // tm_year 0 comes from the year 1900; setDate can pass any year from 100 to 3000 on to here.
    if (fields.tm_year == 0) {
        const std::tm now = localFields(kqPlatform::currentSeconds());
        fields.tm_year = now.tm_year;
        // Example: 1900-01-01 becomes today's date in the current year, while 1900-05-03 keeps 3
        // May.
        if (fields.tm_mday == 1 && fields.tm_mon == 0) {
            fields.tm_mday = now.tm_mday;
            fields.tm_mon = now.tm_mon;
        }
    } else if (fields.tm_year < 90) {
        // Example: a year of 1950 reaches here as tm_year 50 and becomes 150, which is 2050.
        fields.tm_year += 100;
    }
}

void setMidnight(std::tm& fields, int day, int month, int year) {
    fields.tm_sec = fields.tm_min = fields.tm_hour = 0;
    fields.tm_mday = day;
    fields.tm_mon = month - 1;
    fields.tm_year = year - 1900;
    normaliseYear(fields);
}

}  // namespace

_kqTime::_kqTime(bool now) : seconds(now ? kqPlatform::currentSeconds() : 0) {}

void _kqTime::setCurrentTime(qint64 offsetSeconds) { seconds = kqPlatform::currentSeconds() + offsetSeconds; }

// Example: with an offset of 3600, a local field value of 7200 is stored as 3600 UTC seconds.
void _kqTime::setFromUint32(quint32 value, bool isUTC) { seconds = isUTC ? qint64(value) : qint64(value) - cachedOffset(); }

qint64 _kqTime::asLocalSeconds() const { return seconds + cachedOffset(); }

int _kqTime::getTime_Start_OffSet() { return cachedOffset(); }

int _kqTime::testIfOfsetIsRight(bool correct) {
    const int inForce = int(kqPlatform::localUtcOffset(kqPlatform::currentSeconds()));
    const int difference = inForce - cachedLocalOffset.load(std::memory_order_relaxed);
    if (!correct) return difference;
    cachedLocalOffset.store(inForce, std::memory_order_relaxed);
    // After the store, the call without correct compares against the new cache, so the result is
    // not 0 only if the offset changed between the two reads.
    return testIfOfsetIsRight(false);
}

bool _kqTime::fromYYMMDD(const QString& text) {
    seconds = 0;
    if (text.size() != 6) return false;
    // Example: "240305" gives day 5, month 3, year 24, which is 2024. A non-digit pair reads as 0,
    // so it ends up as day or month 1 or as the year 2000.
    setDate(text.mid(4, 2).toInt(), text.mid(2, 2).toInt(), text.left(2).toInt());
    return true;
}

void _kqTime::setDate(int day, int month, int year) {
    day = qBound(1, day, 31);
    month = qBound(1, month, 12);
    // A negative year becomes 2014 and 1..99 becomes 2000..2099; 100..1999 passes through to
    // normaliseYear unchanged.
    if (year < 0) year = 2014;
    else if (year < 100) year += 2000;
    else if (year > 3000) year = 3000;

    // The first conversion settles whether daylight-saving time applies on that date;
    // the second, with that flag, gives midnight either way.
    std::tm fields{};
    setMidnight(fields, day, month, year);
    fields.tm_isdst = 0;
    kqPlatform::secondsOfLocalCalendar(fields);
    // setMidnight rewrites the date and time fields that the first conversion may have normalised,
    // but it leaves tm_isdst alone, so the flag found for that date is kept.
    setMidnight(fields, day, month, year);
    seconds = kqPlatform::secondsOfLocalCalendar(fields);
}

_kqString8_allSize<250> _kqTime::asKQ8StringMt() const {
    static const char* const monthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    _kqString8_allSize<250> text;
    // Zero and negative values both count as no time here, while the other text forms format them
    // as ordinary dates.
    if (seconds <= 0) {
        text = "-.-";
        return text;
    }
    const std::tm fields = localFields(seconds);
    // The month is clamped so that the name table is never read outside its twelve entries.
    std::snprintf(text.chars, sizeof text.chars, "%s %02d. %02d:%02d.%02d", monthNames[qBound(0, fields.tm_mon, 11)],
                  fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    text.updateLength();
    return text;
}

QString _kqTime::asStringShort() const {
    const std::tm fields = localFields(seconds);
    return QStringLiteral("%1.%2 %3:%4.%5")
        .arg(twoDigits(fields.tm_mon + 1), twoDigits(fields.tm_mday), twoDigits(fields.tm_hour),
             twoDigits(fields.tm_min), twoDigits(fields.tm_sec));
}

QString _kqTime::asStringHourMinSec() const {
    // Floor modulo, so that times before 1970 still give a time of day.
    const qint64 local = asLocalSeconds();
    // Example: a local value of -3600 gives -3600 % 86400 = -3600, then (-3600 + 86400) % 86400 =
    // 82800, which is "23:00.00".
    const int ofDay = int(((local % secondsPerDay) + secondsPerDay) % secondsPerDay);
    return QStringLiteral("%1:%2.%3").arg(twoDigits(ofDay / 3600), twoDigits(ofDay / 60 % 60), twoDigits(ofDay % 60));
}

QString _kqTime::asString() const {
    const std::tm fields = localFields(seconds);
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(QString::number(fields.tm_year + 1900), twoDigits(fields.tm_mon + 1), twoDigits(fields.tm_mday),
             twoDigits(fields.tm_hour), twoDigits(fields.tm_min), twoDigits(fields.tm_sec));
}

void _kqTime::to_tm(std::tm& fields) const { fields = localFields(seconds); }

_kqTime& _kqTime::operator=(const QDateTime& dateTime) {
    seconds = dateTime.toSecsSinceEpoch();
    return *this;
}

int daysBetween(const _kqTime& a, const _kqTime& b) {
    // Day numbers divide towards zero, as the farm's programs count them.
    const qint64 dayA = a.asLocalSeconds() / secondsPerDay, dayB = b.asLocalSeconds() / secondsPerDay;
    // Example: local seconds of -1 and 1 both fall on day 0, so the result is 0 even though they
    // lie on different calendar days.
    return int(qAbs(dayA - dayB));
}

// The comparison is strict, so at exactly start plus seconds the time is not yet over.
bool isTimeOver(const _kqTime& start, qint64 seconds) { return start.seconds + seconds < kqPlatform::currentSeconds(); }

qint64 fileTimeToUnix(quint32 low, quint32 high) {
    constexpr quint64 intervalsFrom1601To1970 = 116444736000000000ull;
    const quint64 fileTime = (quint64(high) << 32) | low;
    // The high and low words form the 100-ns count, the 1601-to-1970 span is subtracted, and the
    // rest is divided by 10,000,000 per second. Example: the span plus 10,000,000 gives 1.
    return qint64(fileTime - intervalsFrom1601To1970) / 10000000;
}

QString msToSecondsText(int ms, bool withSeconds) {
    const QString milliseconds = QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
    if (!withSeconds && ms < 1000) return QLatin1Char('.') + milliseconds;
    // Example: 61005 ms gives "61.005". Whole seconds are not split into minutes.
    return QString::number(ms / 1000) + QLatin1Char('.') + milliseconds;
}

// Only the low 32 bits of the monotonic count are kept, even though the result is held in 64 bits.
quint64 kqTimer::currentTick() { return quint32(kqPlatform::monotonicMilliseconds()); }

void kqTimer::start() { startTick = currentTick(); }

// Example: started at 0xFFFFFFF0 and read after the wrap at 0x10, the 64-bit difference masked to
// 31 bits gives 32 ms.
int kqTimer::elapsed() const { return ticksBetween(startTick, currentTick()); }

QString kqTimer::restartAndString() {
    const int ms = elapsed();
    // The restart comes after the reading, so the returned time is exactly the span that the next
    // measurement starts from.
    start();
    return msToSecondsText(ms, true) + QStringLiteral(" s");
}

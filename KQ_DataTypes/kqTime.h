#pragma once
// Points in time of the farm's records, the millisecond stopwatch and the text forms
// of times and durations.

#include "kqString.h"

#include <QtGlobal>
#include <compare>
#include <ctime>
#include <type_traits>

class QDateTime;
class QString;

// Seconds since 1970-01-01 00:00:00 UTC; 0 means no time. Stored as 8 bytes in records.
//
// Local time comes from two places: a process-wide offset (local time minus UTC),
// computed on first use and not refreshed afterwards, for the time of day, calendar
// day numbers and the local-seconds forms; and the C library's local-time conversion
// for the date texts and for building a date.
//
// Packed to 4 bytes like the records that hold it at offsets of 4 mod 8.
#pragma pack(push, 4)
struct _kqTime {
    qint64 seconds;

    _kqTime() : seconds(0) {}
    explicit _kqTime(bool now);

    auto operator<=>(const _kqTime&) const = default;

    // Now plus the given seconds.
    void setCurrentTime(qint64 offsetSeconds = 0);
    void setSeconds(qint64 value) { seconds = value; }

    // The value of a 32-bit record field; local-time values have the offset subtracted.
    void setFromUint32(quint32 value, bool isUTC);

    // Seconds plus the local-time offset: the local wall time counted as if it were UTC.
    qint64 asLocalSeconds() const;

    // The cached local-time offset in seconds, computed on first use.
    static int getTime_Start_OffSet();

    // The difference between the offset in force now and the cached one. With correct,
    // the cache takes the offset in force now and the remaining difference (normally 0)
    // is returned.
    static int testIfOfsetIsRight(bool correct);

    // Local midnight of a date given as the six digits yymmdd; false (and value 0) for
    // a text that is not six characters long.
    bool fromYYMMDD(const QString& text);

    // Local midnight at the start of the date. Out-of-range parts are clamped; years
    // 0..99 are 2000..2099.
    void setDate(int day, int month, int year);

    // "Mar 05. 14:07.09" in local time; "-.-" for no time.
    _kqString8_allSize<250> asKQ8StringMt() const;

    // "03.05 14:07.09" (month.day hours:minutes.seconds) in local time.
    QString asStringShort() const;

    // "14:07.09", the local time of day by the cached offset.
    QString asStringHourMinSec() const;

    // "2024-03-05 14:07:09" in local time.
    QString asString() const;

    // The local calendar fields.
    void to_tm(std::tm& fields) const;

    _kqTime& operator=(const QDateTime& dateTime);
};
#pragma pack(pop)
static_assert(sizeof(_kqTime) == 8 && alignof(_kqTime) == 4 && std::is_trivially_copyable_v<_kqTime> && std::is_standard_layout_v<_kqTime>);

// Absolute difference of the local day numbers.
int daysBetween(const _kqTime& a, const _kqTime& b);

// True once start + seconds lies in the past.
bool isTimeOver(const _kqTime& start, qint64 seconds);

// A Windows FILETIME (100-ns steps since 1601-01-01 UTC) as seconds since 1970.
qint64 fileTimeToUnix(quint32 low, quint32 high);

// ".005" for 5 ms without seconds; "1.500" for 1500 ms; "0.005" with seconds.
QString msToSecondsText(int ms, bool withSeconds);

// Millisecond stopwatch on the monotonic clock, read as 32-bit ticks like the farm's
// other programs do.
struct kqTimer {
    quint64 startTick;

    kqTimer() { start(); }
    void start();

    // Milliseconds since start; never negative, also when the tick counter wraps.
    int elapsed() const;

    // The elapsed time as "1.500 s"; then starts again.
    QString restartAndString();

    static quint64 currentTick();
    static int ticksBetween(quint64 startTick, quint64 nowTick) { return int((nowTick - startTick) & 0x7FFFFFFF); }
};

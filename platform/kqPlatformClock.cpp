/*
 * Thin wrappers over the C library's time calls and the monotonic clock; localUtcOffset builds on
 * localCalendar, reading tm_gmtoff and giving 0 when the time cannot be converted.
 */
#include "kqPlatformClock.h"

#include <cstring>

namespace kqPlatform {

int64_t currentSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

bool localCalendar(int64_t seconds, std::tm& fields) {
    const time_t t = static_cast<time_t>(seconds);
    if (localtime_r(&t, &fields)) return true;
    std::memset(&fields, 0, sizeof fields);
    return false;
}

int64_t localUtcOffset(int64_t seconds) {
    std::tm fields;
    return localCalendar(seconds, fields) ? fields.tm_gmtoff : 0;
}

int64_t secondsOfLocalCalendar(std::tm& fields) { return static_cast<int64_t>(mktime(&fields)); }

uint64_t monotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole milliseconds, the rest of the nanoseconds dropped: 1 s and 999999999 ns gives 1999.
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

}  // namespace kqPlatform

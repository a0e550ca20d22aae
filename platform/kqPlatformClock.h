#pragma once
// Wall clock, local calendar and the monotonic millisecond counter.

#include <cstdint>
#include <ctime>

namespace kqPlatform {

// Seconds since 1970-01-01 00:00:00 UTC.
int64_t currentSeconds();

// The local calendar fields of a time. False (and zeroed fields) when the C library
// cannot represent it.
bool localCalendar(int64_t seconds, std::tm& fields);

// Local time minus UTC in seconds at the given time (positive east of Greenwich).
int64_t localUtcOffset(int64_t seconds);

// The time of local calendar fields, normalised as mktime does; the fields are
// updated with the normalised values, including the daylight-saving flag.
int64_t secondsOfLocalCalendar(std::tm& fields);

// Milliseconds of a clock that never jumps (time since boot).
uint64_t monotonicMilliseconds();

}  // namespace kqPlatform

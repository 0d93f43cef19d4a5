// host_clock.h - the machine's clocks: a monotonic microsecond counter, the
// 32-bit millisecond tick count, and the calendar.
#pragma once

#include <cstdint>
#include <ctime>

// Microseconds on the monotonic clock; -1 when it cannot be read.
int64_t HostMonotonicMicroseconds();
// True when the monotonic clock has a resolution and can be read.
bool HostMonotonicAvailable();
// Milliseconds as a 32-bit tick count that wraps after about 49.7 days; 0 when
// no clock can be read.
uint32_t HostTickCount();

// Seconds since 1970-01-01 UTC.
int64_t HostWallSeconds();
// The calendar fields of a time in local time or UTC; false when out of range.
bool HostCalendar(int64_t seconds, bool utc, std::tm* out);

// host_clock.cpp - clock_gettime, time and the C library's calendar on Linux.
#include "host/host_clock.h"

#include <time.h>

namespace {
// One million, the factor from seconds to microseconds.
constexpr int64_t kMicroseconds = 1000000;
}  // namespace

// Whole seconds are scaled to microseconds and the nanoseconds divided down: 2 s and 1,500,000 ns
// give 2,001,500.
int64_t HostMonotonicMicroseconds() {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return -1;
    return static_cast<int64_t>(ts.tv_sec) * kMicroseconds + ts.tv_nsec / 1000;
}

bool HostMonotonicAvailable() {
    timespec res;
    return clock_getres(CLOCK_MONOTONIC, &res) == 0 && HostMonotonicMicroseconds() >= 0;
}

// The coarse monotonic clock is read first; only when it fails is the real-time clock tried, and 0
// comes back when both fail.
uint32_t HostTickCount() {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0 && clock_gettime(CLOCK_REALTIME, &ts) != 0)
        return 0;
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // Only the low 32 bits of the milliseconds are kept, so 2^32 + 5 ms reads as 5.
    return static_cast<uint32_t>(ms);
}

int64_t HostWallSeconds() { return static_cast<int64_t>(time(nullptr)); }

bool HostCalendar(int64_t seconds, bool utc, std::tm* out) {
    time_t t = static_cast<time_t>(seconds);
    return (utc ? gmtime_r(&t, out) : localtime_r(&t, out)) != nullptr;
}

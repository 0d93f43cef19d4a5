// timer.cpp - millisecond clock on CLOCK_MONOTONIC.
//
// The counter counts microseconds (frequency 1,000,000), so counter * 1000 stays
// inside 64 bits for centuries of uptime; a nanosecond counter would overflow
// that product after about 106 days.
#include "runtime/platform/timer.h"

#include <time.h>

#include <cstdint>

namespace {

struct ClockState {
    bool initialised;      // InitTimer ran
    bool highResolution;   // the counter exists and has a positive frequency
    double frequency;      // counter ticks per second
    bool started;          // clockStart taken
    double clockStart;     // ms, the reading of the first TimerNow call
    double runTimeOffset;  // ms, recorded by start-up
};
ClockState gClock;

constexpr int64_t kCounterFrequency = 1000000;  // microseconds

// Microseconds on the monotonic clock; -1 when it cannot be read.
int64_t ReadCounter() {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return -1;
    return static_cast<int64_t>(ts.tv_sec) * kCounterFrequency + ts.tv_nsec / 1000;
}

// Milliseconds as a 32-bit tick count that wraps after about 49.7 days.
uint32_t ReadTickCount() {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0 &&
        clock_gettime(CLOCK_REALTIME, &ts) != 0)
        return 0;
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

}  // namespace

void InitTimer() {
    gClock.initialised = true;
    timespec res;
    gClock.highResolution = clock_getres(CLOCK_MONOTONIC, &res) == 0 && ReadCounter() >= 0;
    gClock.frequency = gClock.highResolution ? static_cast<double>(kCounterFrequency) : 0.0;
}

double TimerNow() {
    if (!gClock.initialised) InitTimer();
    double t;
    int64_t counter = gClock.highResolution ? ReadCounter() : -1;
    if (counter >= 0) t = static_cast<double>(counter * 1000) / gClock.frequency;
    else t = static_cast<double>(ReadTickCount());
    if (!gClock.started) {
        gClock.started = true;
        gClock.clockStart = t;
    }
    return t - gClock.clockStart;
}

double RunTime() { return TimerNow() - gClock.runTimeOffset; }

void RecordRunTimeOffset() { gClock.runTimeOffset = TimerNow(); }

uint32_t TickCount() { return ReadTickCount(); }

// timer.cpp - the runtime's millisecond clock on the monotonic counter.
//
// The counter counts microseconds (frequency 1,000,000), so counter * 1000 stays
// inside 64 bits for centuries of uptime; a nanosecond counter would overflow
// that product after about 106 days.
#include "runtime/platform/timer.h"

#include <cstdint>

#include "host/host_clock.h"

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

}  // namespace

void InitTimer() {
    gClock.initialised = true;
    gClock.highResolution = HostMonotonicAvailable();
    gClock.frequency = gClock.highResolution ? static_cast<double>(kCounterFrequency) : 0.0;
}

double TimerNow() {
    if (!gClock.initialised) InitTimer();
    double t;
    int64_t counter = gClock.highResolution ? HostMonotonicMicroseconds() : -1;
    if (counter >= 0) t = static_cast<double>(counter * 1000) / gClock.frequency;
    else t = static_cast<double>(HostTickCount());
    if (!gClock.started) {
        gClock.started = true;
        gClock.clockStart = t;
    }
    return t - gClock.clockStart;
}

double RunTime() { return TimerNow() - gClock.runTimeOffset; }

void RecordRunTimeOffset() { gClock.runTimeOffset = TimerNow(); }

uint32_t TickCount() { return HostTickCount(); }

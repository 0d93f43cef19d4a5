// timer.cpp - millisecond clock on CLOCK_MONOTONIC.
#include "runtime/platform/timer.h"

#include <time.h>

#include <cstdint>

namespace {
struct ClockState {
    bool highResolution;
    double frequency;   // ticks per second
    double clockStart;  // ms, first reading; 0 until taken
    bool started;
    double runTimeOffset;  // ms
};
ClockState gClock;

double ReadMilliseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    int64_t ticks = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    return static_cast<double>(ticks) / 1e6;
}
}  // namespace

void InitTimer() {
    timespec res;
    gClock.highResolution = clock_getres(CLOCK_MONOTONIC, &res) == 0;
    gClock.frequency = 1e9;
}

double TimerNow() {
    double t = ReadMilliseconds();
    if (!gClock.started) {
        gClock.started = true;
        gClock.clockStart = t;
    }
    return t - gClock.clockStart;
}

double RunTime() { return TimerNow() - gClock.runTimeOffset; }

void RecordRunTimeOffset() { gClock.runTimeOffset = TimerNow(); }

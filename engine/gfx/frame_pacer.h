// frame_pacer.h - holding presentation to the frame rate.
//
// The wait sleeps only when more than 7 ms remain and wakes 3 ms early; the
// last milliseconds are spent pumping events. A late frame is caught up by at
// most one frame; after a longer stall the schedule restarts from the present.
// Clock, sleep and pump are passed in, so the arithmetic runs in tests on a
// simulated clock.
#pragma once

#include <cstdint>

struct FrameClock {
    double (*now)(void* user);                  // milliseconds
    void (*sleep)(void* user, uint32_t milliseconds);
    void (*pump)(void* user);                   // handle waiting window events
    void* user;
};

// Waits for nextDue, then moves nextDue on by the frame duration (not when the
// duration is 0 or negative). Returns the time the wait ended.
double PaceFrame(double* nextDue, double frameDuration, const FrameClock& clock);

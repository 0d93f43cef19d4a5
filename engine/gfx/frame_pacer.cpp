// frame_pacer.cpp - the wait for the next frame and the schedule's advance.
#include "engine/gfx/frame_pacer.h"

double PaceFrame(double* nextDue, double frameDuration, const FrameClock& clock) {
    double t;
    for (;;) {
        clock.pump(clock.user);
        double now = clock.now(clock.user);
        double remaining = *nextDue - now;
        // With more than 7 ms left, sleep all but the last 3 ms, then go round again to pump
        // events and check the clock.
        if (remaining > 7) {
            clock.sleep(clock.user, static_cast<uint32_t>(remaining - 3));
            remaining -= 3;
            if (remaining > 1) continue;
            t = now + remaining;
            break;
        }
        // From 1 to 7 ms left, keep looping and pumping events without sleeping; at 1 ms or less
        // the wait ends now.
        if (remaining > 1) continue;
        t = now;
        break;
    }
    if (frameDuration <= 0) return t;
    *nextDue += frameDuration;
    // With a 16 ms frame due at 100, a wait ending at 120 moves it to 116, then to 132; one ending
    // at 140 restarts it at 156.
    if (t > *nextDue) *nextDue += frameDuration;
    if (t > *nextDue) *nextDue = t + frameDuration;
    return t;
}

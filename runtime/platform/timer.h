// timer.h - the runtime's millisecond clock.
//
// TimerNow counts milliseconds from its first call (which returns 0); RunTime
// counts from the moment engine start-up recorded. The clock is the monotonic
// clock read as a microsecond counter (the high-resolution path); when that
// cannot be read it falls back to a 32-bit millisecond tick that wraps.
#pragma once

#include <cstdint>

// Decides once whether the high-resolution counter is available and stores its
// frequency. TimerNow runs it itself when start-up has not yet.
void InitTimer();
double TimerNow();
double RunTime();
// Start-up records the run-time offset from TimerNow.
void RecordRunTimeOffset();
// The platform's millisecond tick count (32 bits, wraps after about 49.7 days).
uint32_t TickCount();

// timer.h - the runtime's millisecond clock.
//
// TimerNow counts milliseconds from its first call (which returns 0) on a
// monotonic clock; RunTime counts from the moment engine start-up recorded.
//
// Depends on: POSIX clock_gettime.
#pragma once

void InitTimer();
double TimerNow();
double RunTime();
// Start-up records the run-time offset from TimerNow.
void RecordRunTimeOffset();

// timer_test.cpp - the millisecond clock: first reading, monotonic steps, the
// unit, and the run-time offset.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/platform/timer.h"

namespace {

double MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The first reading must be the first of a fresh process: the "threadsafe"
// style runs the statement in a newly started copy of this test program.
TEST(TimerDeathTest, FirstCallReturnsZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InitTimer();
            usleep(20000);
            double first = TimerNow();
            std::exit(first == 0.0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Without start-up having run InitTimer too.
    EXPECT_EXIT(std::exit(TimerNow() == 0.0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(Timer, IncreasesMonotonicallyInMilliseconds) {
    InitTimer();
    double previous = TimerNow();
    for (int i = 0; i < 10000; ++i) {
        double t = TimerNow();
        ASSERT_GE(t, previous);
        previous = t;
    }
    double ref0 = MonotonicMs(), t0 = TimerNow();
    usleep(60000);
    double ref1 = MonotonicMs(), t1 = TimerNow();
    EXPECT_GE(t1 - t0, 59.0);
    EXPECT_NEAR(t1 - t0, ref1 - ref0, 2.0);
    // Sub-millisecond resolution: readings are not whole milliseconds only.
    bool fraction = false;
    for (int i = 0; i < 1000 && !fraction; ++i) {
        double t = TimerNow();
        fraction = t != static_cast<double>(static_cast<int64_t>(t));
    }
    EXPECT_TRUE(fraction);
}

TEST(Timer, RunTimeCountsFromTheRecordedOffset) {
    TimerNow();  // the clock has started before start-up records the offset
    usleep(30000);
    RecordRunTimeOffset();
    double r0 = RunTime();
    EXPECT_GE(r0, 0.0);
    EXPECT_LT(r0, 5.0);
    usleep(40000);
    double now = TimerNow();
    double r1 = RunTime();
    EXPECT_GE(r1, 39.0);
    EXPECT_LE(r1, now - 29.0);  // the offset is subtracted
}

}  // namespace

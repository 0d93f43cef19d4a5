// frame_pacer_test.cpp - frame pacing on a simulated clock: the average rate,
// a late frame, a long stall, frame rate 0, and when the wait sleeps.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/frame_pacer.h"

namespace {

// A clock that moves only when the pacer sleeps or pumps (each pump costs a
// little time, as handling events does), or when the test "draws".
struct SimClock {
    double t = 0;
    double pumpCost = 0.05;
    std::vector<uint32_t> sleeps;
    int pumps = 0;

    FrameClock Clock() {
        return {[](void* u) { return static_cast<SimClock*>(u)->t; },
                [](void* u, uint32_t ms) {
                    auto* c = static_cast<SimClock*>(u);
                    c->sleeps.push_back(ms);
                    c->t += ms;
                },
                [](void* u) {
                    auto* c = static_cast<SimClock*>(u);
                    ++c->pumps;
                    c->t += c->pumpCost;
                },
                this};
    }
};

constexpr double k60 = 1000.0 / 60.0;

struct Pacer : ::testing::Test {
    SimClock sim;
    double due = 0;
    // Draws for drawMs, then presents: returns when the wait ended.
    double Frame(double drawMs, double duration = k60) {
        sim.t += drawMs;
        FrameClock c = sim.Clock();
        return PaceFrame(&due, duration, c);
    }
};

TEST_F(Pacer, SixtyFramesPerSecondWithInstantDrawingAveragesOneFramePerSixteenPointSevenMs) {
    double first = Frame(0);
    double last = first;
    for (int i = 0; i < 300; ++i) {
        double now = Frame(0);
        EXPECT_GE(now - last, k60 - 1.5) << "frame " << i;
        EXPECT_LE(now - last, k60 + 1.5) << "frame " << i;
        last = now;
    }
    EXPECT_NEAR((last - first) / 300, k60, 0.01);
}

TEST_F(Pacer, AFrameThatTakesTwentyMsIsFollowedByOneThatKeepsTheSchedule) {
    for (int i = 0; i < 10; ++i) Frame(0);
    double scheduled = due;             // when the next presentation is due
    sim.sleeps.clear();
    double late = Frame(20);            // drawing overran the frame
    EXPECT_TRUE(sim.sleeps.empty()) << "a late frame must not wait";
    EXPECT_NEAR(late, scheduled - k60 + 20, 1.0);
    double next = Frame(0);
    EXPECT_NEAR(next, scheduled + k60, 1.0) << "caught up: the frame after is not delayed";
}

TEST_F(Pacer, AHundredMsStallRestartsTheScheduleAtTheEndOfTheStall) {
    for (int i = 0; i < 10; ++i) Frame(0);
    double stallEnd = Frame(100);
    EXPECT_NEAR(due, stallEnd + k60, 1e-9);
    double next = Frame(0);
    EXPECT_NEAR(next, stallEnd + k60, 1.0);
    // and the rate after it is the normal one again
    double after = Frame(0);
    EXPECT_NEAR(after - next, k60, 1.5);
}

TEST_F(Pacer, FrameRateZeroWaitsAtMostTwoMsAndNeverSleeps) {
    const double twoMs = 2.0;  // the frame duration of rate 0
    double last = Frame(0, twoMs);
    for (int i = 0; i < 100; ++i) {
        double now = Frame(0, twoMs);
        EXPECT_LE(now - last, twoMs + sim.pumpCost + 1e-9);
        last = now;
    }
    EXPECT_TRUE(sim.sleeps.empty());
}

TEST_F(Pacer, SleepsOnlyWhenMoreThanSevenMsRemainAndWakesThreeMsEarly) {
    struct Case {
        double remaining;
        std::vector<uint32_t> sleeps;
    };
    // The first pump costs 0.05 ms before the clock is read.
    for (const Case& c : {Case{7.0, {}}, Case{7.06, {4}}, Case{7.5, {4}}, Case{10.0, {6}}, Case{16.6, {13}}}) {
        sim = SimClock{};
        due = c.remaining;
        FrameClock clock = sim.Clock();
        double t = PaceFrame(&due, k60, clock);
        EXPECT_EQ(sim.sleeps, c.sleeps) << "remaining " << c.remaining;
        // The rest is spent pumping events until at most 1 ms is left.
        EXPECT_GE(t, c.remaining - 1.0 - 1e-9) << "remaining " << c.remaining;
        EXPECT_LE(t, c.remaining) << "remaining " << c.remaining;
        EXPECT_GT(sim.pumps, 1) << "remaining " << c.remaining;
    }
}

TEST_F(Pacer, AFrameAlreadyDueReturnsAfterOnePump) {
    sim.t = 50;
    due = 49;
    FrameClock clock = sim.Clock();
    double t = PaceFrame(&due, k60, clock);
    EXPECT_EQ(sim.pumps, 1);
    EXPECT_DOUBLE_EQ(t, 50 + sim.pumpCost);
    EXPECT_DOUBLE_EQ(due, 49 + k60);
}

}  // namespace

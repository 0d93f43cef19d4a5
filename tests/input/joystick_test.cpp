// joystick_test.cpp - controllers through virtual devices: names, axes scaled
// and turned with the screen, hats, buttons, the thresholds of JoystickState
// and rumble. No window is needed.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/meridian.h"
#include "engine/input/input.h"

namespace {

// Both virtual controllers are attached before CreateInput and InitInput, so initialisation finds
// them in this order. Pad A carries the six axes, the buttons up to index 31, hat 0 and a rumble
// recorder. Pad B gets nullptr for rumble.
struct Pads : ::testing::Test {
    // Counts rumble calls and holds the last low and high motor strengths set on Pad A.
    HostVirtualRumble rumble{};
    int32_t padA = -1, padB = -1;
    void SetUp() override {
        padA = HostAttachVirtualJoystick("Pad A", 6, 32, 1, &rumble);
        padB = HostAttachVirtualJoystick("Pad B", 2, 4, 0, nullptr);
        ASSERT_GE(padA, 0);
        ASSERT_GE(padB, 0);
        CreateInput();
        InitInput(nullptr, nullptr, 0);
        ASSERT_EQ(JoystickCount(), 2);
    }
    // gMeridian exists only if Orientation created it, and deleting a null pointer does nothing.
    void TearDown() override {
        ShutdownInput();  // closes the devices and detaches the virtual ones
        delete gMeridian;
        gMeridian = nullptr;
    }
    // Lazily creates a bare renderer with only a 640 x 480 size, so the joystick code can read the
    // orientation without any window or context.
    void Orientation(int32_t o) {
        if (!gMeridian) {
            gMeridian = new OpenGLMeridian();
            gMeridian->width = 640;
            gMeridian->height = 480;
        }
        gMeridian->orientation = o;
    }
};

TEST_F(Pads, AreNamedAndCountedInTheOrderFound) {
    // Each virtual device's name reads as its own name twice, joined by a comma. Indexes outside
    // 0..1 give an empty string.
    EXPECT_STREQ(JoystickName(0).c_str(), "Pad A, Pad A");
    EXPECT_STREQ(JoystickName(1).c_str(), "Pad B, Pad B");
    for (int32_t outside : {-1, 2, 10}) EXPECT_EQ(JoystickName(outside).length, 0u) << outside;
}

// Values are divided by 32767, so -32768 would fall just below -1 and is clamped to -1. 16384
// gives 16384 / 32767, just over 0.5.
TEST_F(Pads, AxesAreScaledTo32767AndClamped) {
    struct {
        int16_t raw;
        double value;
    } cases[] = {{0, 0}, {32767, 1}, {-32768, -1}, {16384, 16384 / 32767.0}, {-1, -1 / 32767.0}, {-32767, -1}};
    double (*axes[6])(int32_t) = {JoystickX, JoystickY, JoystickZ, JoystickRX, JoystickRY, JoystickRZ};
    for (int axis = 0; axis < 6; ++axis) {
        for (auto& c : cases) {
            // All axes are zeroed first, so the axis under test is read alone, without a value
            // left over from an earlier case.
            for (int other = 0; other < 6; ++other) HostVirtualJoystickAxis(padA, other, 0);
            HostVirtualJoystickAxis(padA, axis, c.raw);
            EXPECT_DOUBLE_EQ(axes[axis](0), c.value) << "axis " << axis << " raw " << c.raw;
        }
    }
}

// X/Y and RX/RY each turn as a pair with the orientation. Under orientation 1, a full right X
// (1,0) reads as (0,1), and the right stick, held at (-1,0), always reads as the negation.
TEST_F(Pads, StickPairsTurnWithTheScreen) {
    for (int axis = 0; axis < 6; ++axis) HostVirtualJoystickAxis(padA, axis, 0);
    HostVirtualJoystickAxis(padA, 0, 32767);   // X full right
    HostVirtualJoystickAxis(padA, 3, -32767);  // RX full left
    struct {
        int32_t orientation;
        double x, y;
    } cases[] = {{0, 1, 0}, {1, 0, 1}, {2, -1, 0}, {3, 0, -1}};
    for (auto& c : cases) {
        // Only the renderer's orientation changes; the raw axis values stay as set above.
        Orientation(c.orientation);
        EXPECT_DOUBLE_EQ(JoystickX(0), c.x) << c.orientation;
        EXPECT_DOUBLE_EQ(JoystickY(0), c.y) << c.orientation;
        EXPECT_DOUBLE_EQ(JoystickRX(0), -c.x) << c.orientation;
        EXPECT_DOUBLE_EQ(JoystickRY(0), -c.y) << c.orientation;
    }
}

// The virtual hat takes a bit mask. The raw reading grows by 4500 per eighth of a turn clockwise
// from up and is 0xFFFFFFFF when centred. HatY is positive downward.
TEST_F(Pads, HatDirectionsWithTheCentreGivingZero) {
    struct {
        uint8_t bits;  // 1 up, 2 right, 4 down, 8 left
        uint32_t raw;
        int32_t x, y;
    } cases[] = {
        {0, 0xFFFFFFFFu, 0, 0}, {1, 0, 0, -1}, {3, 4500, 1, -1}, {2, 9000, 1, 0}, {6, 13500, 1, 1},
        {4, 18000, 0, 1}, {12, 22500, -1, 1}, {8, 27000, -1, 0}, {9, 31500, -1, -1},
    };
    for (auto& c : cases) {
        HostVirtualJoystickHat(padA, 0, c.bits);
        JoystickReading s;
        ASSERT_TRUE(ReadJoystick(0, &s));
        // The centred case also checks that HatX and HatY give 0 rather than treating 0xFFFFFFFF
        // as an angle.
        EXPECT_EQ(s.hats[0], c.raw) << int(c.bits);
        EXPECT_EQ(JoystickHatX(0), c.x) << int(c.bits);
        EXPECT_EQ(JoystickHatY(0), c.y) << int(c.bits);
    }
}

// Buttons read 128 when held and 0 otherwise. Index 31 is the last button, and 32 or -1 read as 0.
TEST_F(Pads, ButtonsReadAsRawBytesAndOnlyThirtyTwoExist) {
    HostVirtualJoystickButton(padA, 0, true);
    HostVirtualJoystickButton(padA, 31, true);
    EXPECT_EQ(JoystickButton(0, 0), 128);
    EXPECT_EQ(JoystickButton(0, 1), 0);
    EXPECT_EQ(JoystickButton(0, 31), 128);
    EXPECT_EQ(JoystickButton(0, 32), 0);
    EXPECT_EQ(JoystickButton(0, -1), 0);
    HostVirtualJoystickButton(padA, 0, false);
    EXPECT_EQ(JoystickButton(0, 0), 0);
}

TEST_F(Pads, AnAbsentControllerReadsAsNothing) {
    JoystickReading s;
    // Index 5 and index -1 name no controller, so every read is neutral and ReadJoystick returns
    // false.
    EXPECT_FALSE(ReadJoystick(5, &s));
    EXPECT_EQ(JoystickX(5), 0);
    EXPECT_EQ(JoystickY(-1), 0);
    EXPECT_EQ(JoystickHatX(5), 0);
    EXPECT_EQ(JoystickHatY(5), 0) << "a missing hat is centred, not up";
    EXPECT_EQ(JoystickButton(5, 0), 0);
}

// An axis counts as ±1 only from 30000 in either direction; 29999 and -29999 still read 0.
TEST_F(Pads, JoystickStateCountsAnAxisOnlyFrom30000) {
    struct {
        int16_t raw;
        int32_t value;
    } cases[] = {{0, 0}, {29999, 0}, {30000, 1}, {32767, 1}, {-29999, 0}, {-30000, -1}, {-32768, -1}};
    for (auto& c : cases) {
        HostVirtualJoystickAxis(padA, 0, c.raw);
        // Y gets the negated raw value, but -(-32768) does not fit in int16_t, so 32767 is used
        // instead. That case expects y = 1, because 32767 passes the threshold.
        HostVirtualJoystickAxis(padA, 1, static_cast<int16_t>(-c.raw == 32768 ? 32767 : -c.raw));
        int32_t x, y, b0, b1;
        JoystickState(x, y, b0, b1);
        EXPECT_EQ(x, c.value) << c.raw;
        EXPECT_EQ(y, c.raw == -32768 ? 1 : -c.value) << c.raw;
    }
    HostVirtualJoystickButton(padA, 1, true);
    double x, y, b0, b1;
    // The double overload of JoystickState reports the held button 1 as 128 in b1.
    JoystickState(x, y, b0, b1);
    EXPECT_EQ(b0, 0);
    EXPECT_EQ(b1, 128);
}

// (1,0) gives 32767, and (0,0.5) gives 8191, about a quarter of that, so the strength follows the
// square of the length. (1,1) and (3,-7) reach the 65535 ceiling, and both motors get the same
// value.
TEST_F(Pads, RumbleDrivesBothMotorsWithTheForcesMagnitude) {
    struct {
        double fx, fy;
        uint16_t strength;
    } cases[] = {{1, 0, 32767}, {1, 1, 65535}, {0, 0.5, 8191}, {3, -7, 65535}, {0, 0, 0}};
    for (auto& c : cases) {
        int before = rumble.calls;
        JoystickRumble(0, 250, c.fx, c.fy);
        EXPECT_EQ(rumble.calls, before + 1) << c.fx << "," << c.fy;
        EXPECT_EQ(rumble.low, c.strength) << c.fx << "," << c.fy;
        EXPECT_EQ(rumble.high, c.strength) << c.fx << "," << c.fy;
    }
    int before = rumble.calls;
    JoystickRumble(1, 250, 1, 1);   // no motors on pad B: nothing happens
    JoystickRumble(7, 250, 1, 1);   // no controller there
    // Neither Pad B nor index 7 reaches the recorder, so its call count is unchanged.
    EXPECT_EQ(rumble.calls, before);
}

}  // namespace

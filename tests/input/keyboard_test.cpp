// keyboard_test.cpp - key codes, the table used without a keyboard device, the
// character queue and the mouse records, without any window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"

namespace {

// Each test gets a fresh input context, and TearDown deletes gInput directly without calling
// ShutdownInput.
struct InputContextTest : ::testing::Test {
    void SetUp() override { CreateInput(); }
    void TearDown() override {
        delete gInput;
        gInput = nullptr;
    }
    // PopChar returns 0 on an empty queue, so Drain stops there.
    std::string Drain() {
        std::string s;
        for (int32_t c = PopChar(); c != 0; c = PopChar()) s += static_cast<char>(c);
        return s;
    }
};

// Key code -> virtual key without a keyboard device, as published for the
// PC keyboard's scan codes (with the Y/Z exchange of a German layout).
struct VirtualCase {
    int32_t keyCode;
    uint16_t virtualKey;
};
// The last two entries show codes outside 0..255 taken modulo 256: 256 + 30 gives the same key as
// 30, and -256 + 28 the same as 28.
constexpr VirtualCase kVirtualCases[] = {
    {0, 13}, {1, 27}, {2, 49}, {10, 57}, {11, 48}, {12, 219}, {13, 221}, {14, 8}, {15, 9},
    {16, 81}, {20, 84}, {21, 90}, {25, 80}, {26, 186}, {27, 187}, {28, 13}, {29, 17},
    {30, 65}, {38, 76}, {39, 192}, {40, 222}, {41, 220}, {42, 16}, {43, 191}, {44, 89},
    {45, 88}, {50, 77}, {51, 188}, {52, 190}, {53, 189}, {54, 16}, {55, 106}, {56, 18},
    {57, 32}, {58, 0}, {59, 112}, {68, 121}, {69, 144}, {70, 145}, {71, 103}, {73, 105},
    {74, 109}, {75, 100}, {78, 107}, {79, 97}, {81, 99}, {82, 96}, {83, 110}, {84, 255},
    {85, 255}, {86, 226}, {87, 122}, {88, 123}, {89, 255}, {155, 255}, {156, 13}, {157, 17},
    {158, 255}, {180, 255}, {181, 111}, {182, 255}, {183, 255}, {184, 18}, {198, 255},
    {199, 36}, {200, 38}, {201, 33}, {202, 255}, {203, 37}, {204, 255}, {205, 39},
    {206, 255}, {207, 35}, {208, 40}, {209, 34}, {210, 45}, {211, 46}, {212, 255},
    {218, 255}, {219, 91}, {220, 92}, {221, 93}, {222, 255}, {255, 255},
    {256 + 30, 65}, {-256 + 28, 13},
};

TEST(FallbackKeyTable, MapsEveryPublishedScanCodeAndNothingElse) {
    for (const VirtualCase& c : kVirtualCases) EXPECT_EQ(FallbackVirtualKey(c.keyCode), c.virtualKey) << c.keyCode;
}

// With no window, InitInput leaves keyboardDevice false and fills scanCodeTable from the fallback
// table. Only codes from 0 to 255 are used as direct indexes here.
TEST_F(InputContextTest, WithoutAWindowTheContextUsesTheFallbackTable) {
    InitInput(nullptr, nullptr, 0);
    EXPECT_FALSE(gInput->keyboardDevice);
    for (const VirtualCase& c : kVirtualCases) {
        if (c.keyCode >= 0 && c.keyCode < 256) { EXPECT_EQ(gInput->scanCodeTable[c.keyCode], c.virtualKey) << c.keyCode; }
    }
    // Shutdown followed by a new CreateInput leaves a live gInput for TearDown to delete.
    ShutdownInput();
    CreateInput();
}

TEST_F(InputContextTest, KeyCodesAreTakenModulo256AndKey129IsNeverDown) {
    // With keyboardDevice on, KeyState reads keyState. 257, -255 and 513 all reduce to code 1,
    // while 129 reads up even with bit 7 set.
    gInput->keyboardDevice = true;  // the polled state is read; no window, so no poll changes it
    gInput->keyState[1] = 0x80;
    gInput->keyState[129] = 0x80;
    gInput->keyState[200] = 0x01;  // only bit 7 means down
    struct {
        int32_t code;
        int32_t down;
    } cases[] = {{1, 1}, {257, 1}, {-255, 1}, {513, 1}, {2, 0}, {129, 0}, {129 + 256, 0}, {200, 0}, {0, 0}};
    for (auto& c : cases) EXPECT_EQ(KeyState(c.code), c.down) << c.code;
}

TEST_F(InputContextTest, KeyStatePollsAgainOnlyAfter128Calls) {
    gInput->keyboardDevice = true;
    // Each call is counted, and the call after kKeyPollEvery polls and restarts the count at 0.
    for (int i = 0; i < kKeyPollEvery; ++i) KeyState(30);
    EXPECT_EQ(gInput->keyStateCalls, kKeyPollEvery);
    KeyState(30);
    EXPECT_EQ(gInput->keyStateCalls, 0) << "the 129th call polls and restarts the count";
}

struct QueueCase {
    const char* name;
    std::vector<int32_t> pushed;
    std::string popped;
};

TEST_F(InputContextTest, TheCharacterQueueFiltersControlsAndHoldsSixteen) {
    // The cases share one queue, and each is drained fully before the next. 127 survives, while 1,
    // 7, 27 and 31 are dropped, and 256 + 66 keeps only its low byte 'B'. Of 18 letters pushed,
    // only the first 16 are kept.
    const QueueCase cases[] = {
        {"zero is ignored", {0, 65}, "A"},
        {"carriage return becomes line feed", {13}, "\n"},
        {"other controls are dropped", {1, 7, 27, 31, 127}, "\x7f"},
        {"backspace, tab and line feed stay", {8, 9, 10}, "\b\t\n"},
        {"only the low byte counts", {256 + 66, 255, 32}, "B\xff "},
        {"the seventeenth is dropped",
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r'},
         "abcdefghijklmnop"},
    };
    for (const QueueCase& c : cases) {
        for (int32_t code : c.pushed) PushChar(code);
        EXPECT_EQ(Drain(), c.popped) << c.name;
    }
}

// InKey consumes 'x', the first TakeChar consumes 'y' and the second finds the queue empty.
TEST_F(InputContextTest, InKeyAndTakeCharOnAnEmptyAndAFilledQueue) {
    EXPECT_EQ(InKey().length, 0u);
    EXPECT_FALSE(TakeChar());
    EXPECT_EQ(PopChar(), 0);
    PushChar('x');
    PushChar('y');
    RtString k = InKey();
    ASSERT_EQ(k.length, 1u);
    EXPECT_EQ(k.buffer[0], 'x');
    EXPECT_TRUE(TakeChar());
    EXPECT_FALSE(TakeChar());
    // Room again once read: sixteen more fit.
    for (int i = 0; i < 20; ++i) PushChar('0' + i % 10);
    EXPECT_EQ(Drain(), "0123456789012345");
}

// The context starts with one mouse record at (0,0) with reported values of 100. Asking for mouse
// 3 leaves mouse 0 active, and axes 6 and -1 read 0.
TEST_F(InputContextTest, OneMouseWhateverIsAsked) {
    ASSERT_EQ(gInput->mice.size(), 1u);
    const MouseRecord& m = gInput->mice[0];
    EXPECT_EQ(m.currentX, 0);
    EXPECT_EQ(m.currentY, 0);
    EXPECT_EQ(m.reportedX, 100);
    EXPECT_EQ(m.reportedY, 100);
    EXPECT_EQ(MouseCount(), 1);
    SetActiveMouse(3);
    EXPECT_EQ(gInput->activeMouse, 0);
    EXPECT_EQ(MouseAxis(6), 0);
    EXPECT_EQ(MouseAxis(-1), 0);
}

}  // namespace

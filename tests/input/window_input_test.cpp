// window_input_test.cpp - the mouse and the keyboard against a real window on
// the test display: the pointer moved and clicked by xdotool, read shown and
// hidden, clamped at the screen's edges in every orientation; keys polled only
// while the window is active.
#include <cstdlib>
#include <regex>

#include "engine/gfx/meridian.h"
#include "engine/input/input.h"
#include "input_fixture.h"

using namespace ztx_test;
using namespace input_test;

namespace {

// Title given to the window, and the name WindowId searches for.
constexpr const char* kTitle = "inputmouse";

// Fixture that opens a 640 by 480 window through the engine's graphics layer on the test display
// and starts input on it. Each test calls Open first; TearDown shuts input down before graphics.
struct MouseWindow : ::testing::Test {
    TempDir tmp;
    HostRect client{};
    std::string id;

    // pointerHidden goes to InitInput. The tests below show that 0 leaves the pointer shown, while
    // 1 starts with it hidden and with mouseDevice set.
    void Open(int32_t pointerHidden) {
        // TMPDIR and DISPLAY are set in this process's environment before the window is created.
        // TearDown unsets them so later tests start without them.
        setenv("TMPDIR", tmp.path.c_str(), 1);
        ASSERT_FALSE(TestDisplay().empty()) << "run through tools/test.sh, which starts Xvfb for these tests";
        setenv("DISPLAY", TestDisplay().c_str(), 1);
        gMeridian = new OpenGLMeridian();
        ASSERT_TRUE(gMeridian->CreateWindowAndContext(nullptr, 640, 480, 0, 60, 0));
        // The driver must be x11, because xdotool and xwininfo talk to the X display directly.
        ASSERT_STREQ(HostVideoDriver(), "x11");
        gMeridian->EnterWindowedMode();
        GfxSetWindowTitle(kTitle);
        id = WindowId(kTitle);
        ASSERT_FALSE(id.empty());
        Focus(id);
        // The client rectangle is read after focusing. MoveTo and the SetMouse test add its x and
        // y to client coordinates to get the screen positions xdotool uses.
        client = HostWindowClientRect(gMeridian->window);
        CreateInput();
        InitInput(gMeridian->window, nullptr, pointerHidden);
    }
    void TearDown() override {
        ShutdownInput();
        GfxShutdown();
        unsetenv("DISPLAY");
        unsetenv("TMPDIR");
    }
    // Puts the pointer at a client position of the window.
    void MoveTo(int32_t x, int32_t y) {
        // --sync makes xdotool return only once the pointer is there, so a read right after sees
        // the new position.
        RunResult r = X({"mousemove", "--sync", std::to_string(client.x + x), std::to_string(client.y + y)});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    void PointerAt(int32_t* x, int32_t* y) {
        std::smatch m;
        std::string out = X({"getmouselocation"}).out;
        // getmouselocation prints "x:N y:N" among other fields. The pattern allows negative
        // values, and the test fails if no match is found.
        ASSERT_TRUE(std::regex_search(out, m, std::regex("x:(-?[0-9]+) y:(-?[0-9]+)"))) << out;
        *x = std::stoi(m[1]);
        *y = std::stoi(m[2]);
    }
};

struct EdgeCase {
    int32_t orientation;
    int32_t windowX, windowY;  // pointer in the window's client coordinates
    int32_t screenX, screenY;  // what MouseState reports
};
// From the rows: in orientation 0 a position inside the window reads unchanged, and one outside is
// held to 0..640 and 0..480. So (700, 50) reads (640, 50) and (-90, -90) reads (0, 0). In the
// other orientations the axes are swapped or mirrored, for example (100, 50) reads (50, 539) in
// orientation 1, and the same holding at the edges applies.
constexpr EdgeCase kEdgeCases[] = {
    {0, 100, 50, 100, 50}, {0, -50, 50, 0, 50}, {0, 700, 50, 640, 50}, {0, 100, -30, 100, 0},
    {0, 100, 600, 100, 480}, {0, -90, -90, 0, 0}, {0, 900, 700, 640, 480},
    {1, 100, 50, 50, 539}, {1, -50, 50, 50, 639}, {1, 700, 50, 50, 0}, {1, 100, -30, 0, 539},
    {1, 100, 600, 480, 539},
    {2, 100, 50, 539, 429}, {2, -50, 50, 639, 429}, {2, 700, 50, 0, 429}, {2, 100, -30, 539, 479},
    {2, 100, 600, 539, 0},
    {3, 100, 50, 429, 100}, {3, -50, 50, 429, 0}, {3, 700, 50, 429, 640}, {3, 100, -30, 479, 100},
    {3, 100, 600, 0, 100},
};

TEST_F(MouseWindow, MouseStateFollowsThePointerAndStaysOnTheScreenInEveryOrientation) {
    Open(0);
    for (const EdgeCase& c : kEdgeCases) {
        SetOrientation(c.orientation);
        MoveTo(c.windowX, c.windowY);
        // The outputs start at -1, so a MouseState that writes nothing fails the comparisons.
        int32_t x = -1, y = -1, left = -1, right = -1;
        MouseState(x, y, left, right);
        EXPECT_EQ(x, c.screenX) << "orientation " << c.orientation << " at " << c.windowX << "," << c.windowY;
        EXPECT_EQ(y, c.screenY) << "orientation " << c.orientation << " at " << c.windowX << "," << c.windowY;
        // No button is pressed in this test, so both buttons must read 0 for every row.
        EXPECT_EQ(left, 0);
        EXPECT_EQ(right, 0);
    }
}

TEST_F(MouseWindow, MovementIsMeasuredFromTheLastConsumedPositionAndTurnsWithTheScreen) {
    Open(0);
    struct {
        int32_t orientation;
        int32_t dx, dy;
    } cases[] = {{0, 30, -10}, {1, -10, -30}, {2, -30, 10}, {3, 10, 30}};
    for (auto& c : cases) {
        SetOrientation(c.orientation);
        MoveTo(100, 50);
        // The consuming read takes the movement so far, so the next movement is measured from
        // (100, 50).
        ReadMouse(true);
        MoveTo(130, 40);
        EXPECT_EQ(MouseAxis(0), c.dx) << c.orientation;
        EXPECT_EQ(MouseAxis(1), c.dy) << c.orientation;
        // A second MouseAxis call returns the same value, so MouseAxis alone does not consume the
        // movement.
        EXPECT_EQ(MouseAxis(0), c.dx) << "reading without consuming keeps the movement";
        ReadMouse(true);
        // After a consuming read with no movement since, the x axis reads 0.
        EXPECT_EQ(MouseAxis(0), 0) << c.orientation;
    }
}

TEST_F(MouseWindow, AClickBetweenTwoReadsIsSeenAndAHeldButtonStaysDown) {
    Open(0);
    MoveTo(200, 200);
    struct {
        const char* button;
        int32_t axis;
    } cases[] = {{"1", 3}, {"3", 4}, {"2", 5}};
    for (auto& c : cases) {
        X({"click", c.button});
        // A full click made between two reads must still show the button as 1 once, and then as 0.
        EXPECT_TRUE(WaitFor([&] { return MouseAxis(c.axis) == 1; }, 3)) << "click of button " << c.button;
        EXPECT_TRUE(WaitFor([&] { return MouseAxis(c.axis) == 0; }, 3)) << "released " << c.button;
        X({"mousedown", c.button});
        EXPECT_TRUE(WaitFor([&] { return AnyMouseButton(); }, 3)) << "held " << c.button;
        // While the button is held, repeated reads keep returning 1; reading does not clear a held
        // button.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(MouseAxis(c.axis), 1) << "still held " << c.button;
        X({"mouseup", c.button});
        EXPECT_TRUE(WaitFor([&] { return !AnyMouseButton(); }, 3)) << "released " << c.button;
    }
}

TEST_F(MouseWindow, WheelStepsAddUpUntilConsumed) {
    Open(0);
    MoveTo(200, 200);
    struct {
        const char* button;
        int32_t wheel;
    } cases[] = {{"4", 1}, {"5", -1}};
    for (auto& c : cases) {
        // Consuming first clears any wheel steps left over from the previous case.
        ReadMouse(true);
        X({"click", c.button});
        EXPECT_TRUE(WaitFor([&] { return MouseAxis(2) != 0; }, 3)) << c.button;
        EXPECT_EQ(MouseAxis(2), c.wheel) << "kept until consumed";
        // The consuming read returns the step in its wheel field and clears it, as the next line
        // checks.
        EXPECT_EQ(ReadMouse(true).wheel, c.wheel);
        EXPECT_EQ(MouseAxis(2), 0) << "consumed";
    }
}

TEST_F(MouseWindow, SetMousePlacesThePointerInScreenCoordinates) {
    Open(0);
    SetOrientation(0);
    // In orientation 0 screen coordinates equal client coordinates. So the system pointer lands at
    // the client origin plus (10, 20), and MouseState reads the same point back.
    SetMouse(10, 20);
    int32_t px = 0, py = 0;
    PointerAt(&px, &py);
    EXPECT_EQ(px, client.x + 10);
    EXPECT_EQ(py, client.y + 20);
    int32_t x, y, l, r;
    MouseState(x, y, l, r);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

TEST_F(MouseWindow, AHiddenPointerWithoutTheRelativeMouseIsReadByRecentringIt) {
    Open(0);
    // SystemPointer(0) hides the pointer after a start with it shown. No relative device is in
    // use, so the position is read by putting the pointer back in the centre.
    SystemPointer(0);
    ASSERT_FALSE(gInput->pointerShown);
    ASSERT_FALSE(gInput->mouseDevice);
    ReadMouse(true);  // the pointer goes to (200, 200) from wherever it was
    SetMouse(300, 200);
    ReadMouse(true);
    int32_t px = 0, py = 0;
    PointerAt(&px, &py);
    EXPECT_EQ(px, 200);
    EXPECT_EQ(py, 200);
    // The move is read as 30 right and 10 up from (200, 200), giving axes 30 and -10.
    X({"mousemove", "--sync", "230", "190"});
    EXPECT_EQ(MouseAxis(0), 30);
    EXPECT_EQ(MouseAxis(1), -10);
    PointerAt(&px, &py);
    EXPECT_EQ(px, 200) << "put back after every read";
    EXPECT_EQ(py, 200);
}

TEST_F(MouseWindow, AHiddenPointerFromTheStartIsReadAsRelativeMovementAndClamped) {
    Open(1);
    // When the pointer is hidden from the start, input uses the relative device and the pointer
    // stays hidden.
    ASSERT_TRUE(gInput->mouseDevice);
    ASSERT_FALSE(gInput->pointerShown);
    SetMouse(300, 200);
    ReadMouse(true);
    // "--" ends xdotool's options, so -15 is taken as a value and not as an option.
    X({"mousemove_relative", "--sync", "--", "25", "-15"});
    // Relative motion arrives as events, so the test waits until some x movement is seen before
    // checking both axes.
    EXPECT_TRUE(WaitFor([&] { return MouseAxis(0) != 0; }, 3));
    EXPECT_EQ(MouseAxis(0), 25);
    EXPECT_EQ(MouseAxis(1), -15);
    ReadMouse(true);
    // Far more than the window, read after every move: the position stops at its edge.
    for (int i = 0; i < 6; ++i) {
        // Six moves of (200, 150) add up to 1200 by 900, far beyond 640 by 480, so MouseState must
        // stop at (640, 480).
        X({"mousemove_relative", "--", "200", "150"});
        // The pause gives each move time to arrive before the read consumes it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ReadMouse(true);
    }
    int32_t x, y, l, r;
    MouseState(x, y, l, r);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 480);
}

}  // namespace

namespace {

// The root window's X id: focusing it takes the focus from every window.
std::string RootId() {
    RunResult r = ztx_test::Run({"/usr/bin/xwininfo", "-root"}, "", {"DISPLAY=" + TestDisplay()}, 30);
    std::smatch m;
    // The id is taken from the "Window id: 0x..." line of xwininfo's output; an empty string means
    // that line was not found.
    if (!std::regex_search(r.out, m, std::regex("Window id: (0x[0-9a-f]+)"))) return "";
    return m[1];
}

TEST_F(MouseWindow, KeysArePolledOnlyWhileTheWindowIsActive) {
    Open(0);
    // As a program's frames do: the window's events pumped, the keyboard polled.
    auto pollUntil = [](int32_t down) {
        // Pumps and polls repeatedly for up to 3 seconds until KeyState(30), the key xdotool
        // presses as "a" here, reads `down`.
        return WaitFor([&] { PumpMessages(nullptr); PollKeyboard(); return KeyState(30) == down; }, 3);
    };
    X({"keydown", "a"});
    ASSERT_TRUE(pollUntil(1)) << "key A seen down while the window is active";
    std::string root = RootId();
    ASSERT_FALSE(root.empty());
    // Focusing the root window with --sync makes the test window inactive before the key goes up,
    // so the release happens while another window is active.
    X({"windowfocus", "--sync", root});
    X({"keyup", "a"});
    // Waits until the engine itself reports the window inactive after pumping its events; a poll
    // made before that could still see the release.
    ASSERT_TRUE(WaitFor([&] { PumpMessages(nullptr); return !HostWindowActive(gMeridian->window); }, 3));
    // Ten polls over about 200 ms must all keep KeyState(30) at 1, although the key is already up.
    for (int i = 0; i < 10; ++i) {
        PumpMessages(nullptr);
        PollKeyboard();
        EXPECT_EQ(KeyState(30), 1) << "another window is active: the state stays as it was";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Focus(id);
    // Once the window is focused again, polling picks up the release it missed.
    EXPECT_TRUE(pollUntil(0)) << "active again: the release is seen";
}

}  // namespace

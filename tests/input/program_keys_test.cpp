// program_keys_test.cpp - keys and typed text as a program sees them: real key
// presses sent to its window by xdotool, read with KeyState, InKey and
// InputText.
#include <filesystem>
#include <iostream>

#include "input_fixture.h"

using namespace ztx_test;
using namespace input_test;

namespace {

// Fixture that copies the built probe program into a directory of its own and runs it in the
// background on the test display. SetUp only prepares the executable; each test calls Start with
// the mode that chooses what the program reports.
struct ProbeProgram : ::testing::Test {
    TempDir tmp;
    TempDir exeDir;
    std::string exe;
    std::unique_ptr<Background> program;
    std::string id;

    void SetUp() override {
        ASSERT_FALSE(TestDisplay().empty()) << "run through tools/test.sh, which starts Xvfb for these tests";
        // The copy is named "inputprobe", the same name Start later passes to WindowId to find its
        // window.
        exe = exeDir / "inputprobe";
        std::filesystem::copy_file(BuiltProgram("prog_input_probe"), exe);
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    }
    void Start(const std::string& mode) {
        // The program gets TMPDIR set to the fixture's temporary directory, DISPLAY set to the
        // test display and an empty SDL_VIDEODRIVER. Its output is collected from out.txt in that
        // temporary directory.
        program = std::make_unique<Background>(
            exe, std::vector<std::string>{mode}, exeDir.path,
            std::vector<std::string>{"TMPDIR=" + tmp.path, "DISPLAY=" + TestDisplay(), "SDL_VIDEODRIVER="},
            tmp / "out.txt");
        // The program has started once "ready" appears, waiting up to 30 seconds. Only then is its
        // window looked up and focused, so keys sent afterwards go to it.
        ASSERT_TRUE(program->WaitOutput("ready\n", 30)) << program->Output();
        id = WindowId("inputprobe");
        ASSERT_FALSE(id.empty());
        Focus(id);
    }
    // Sends an xdotool command and waits for `expected` in the output; a key
    // that reaches the display while the focus is still moving is lost, so the
    // window is focused and the keys sent again, up to three times.
    bool SendUntil(const std::vector<std::string>& command, const std::string& expected) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            RunResult r = X(command);
            EXPECT_EQ(r.status, 0) << "xdotool: " << r.err;
            // Each attempt waits up to 3 seconds. A failed xdotool call is reported but still
            // leads to the wait and the retry.
            if (program->WaitOutput(expected, 3)) return true;
            std::cerr << "attempt " << attempt + 1 << ": no \"" << expected << "\" yet\n";
            Focus(id);
        }
        return false;
    }
};

// One row per key: the X keysym xdotool sends and the number the program prints in its "down N"
// and "up N" lines.
struct KeyCase {
    const char* keysym;
    int engineKey;
};
constexpr KeyCase kKeyCases[] = {
    {"Escape", 1}, {"1", 2}, {"0", 11}, {"BackSpace", 14}, {"Tab", 15}, {"q", 16},
    {"Return", 28}, {"Control_L", 29}, {"a", 30}, {"Shift_L", 42}, {"z", 44},
    {"space", 57}, {"F1", 59}, {"F12", 88}, {"KP_Enter", 156}, {"Control_R", 157},
    {"Home", 199}, {"Up", 200}, {"Left", 203}, {"Right", 205}, {"Down", 208}, {"Delete", 211},
};

TEST_F(ProbeProgram, KeysReadDownAndUpUnderTheirScanCodeNumbers) {
    Start("keys");
    // Every press and every release must produce its own line before the next key is sent. A key
    // the program numbers differently fails both expectations for its row.
    for (const KeyCase& k : kKeyCases) {
        std::string n = std::to_string(k.engineKey);
        EXPECT_TRUE(SendUntil({"keydown", k.keysym}, "down " + n + "\n")) << k.keysym << "\n" << program->Output();
        EXPECT_TRUE(SendUntil({"keyup", k.keysym}, "up " + n + "\n")) << k.keysym << "\n" << program->Output();
    }
    std::string out = program->Output();
    // Neither 129 nor 0 belongs to any row. The whole output is searched after the loop, so
    // neither may have been reported down at any point in the run.
    EXPECT_EQ(out.find("down 129\n"), std::string::npos) << "key 129 is never down";
    EXPECT_EQ(out.find("down 0\n"), std::string::npos);
}

TEST_F(ProbeProgram, TypedCharactersAreQueuedWithReturnAsLineFeedAndOtherControlsDropped) {
    Start("keys");
    // "Hi!" is typed. The wait ends on 33, the code of '!', which is the last character typed.
    ASSERT_TRUE(SendUntil({"type", "--delay", "30", "Hi!"}, "char 33\n")) << program->Output();
    // Return is sent last, so its line feed (10) ends the wait only after all four keys have been
    // handled.
    ASSERT_TRUE(SendUntil({"key", "--delay", "30", "Escape", "Tab", "BackSpace", "Return"}, "char 10\n"))
        << program->Output();
    std::string out = program->Output();
    std::string chars;
    // Collects every "char N" line in order, each up to and including its newline, and skips any
    // other output.
    for (size_t at = out.find("char "); at != std::string::npos; at = out.find("char ", at + 1))
        chars += out.substr(at, out.find('\n', at) - at + 1);
    // Escape (27) is not a character the queue takes; Tab and Backspace are.
    EXPECT_EQ(chars, "char 72\nchar 105\nchar 33\nchar 9\nchar 8\nchar 10\n") << out;
}

TEST_F(ProbeProgram, AtMostSixteenCharactersWaitAndTheRestAreDropped) {
    // In "queue" mode the typed characters stay waiting until F2 makes the program print them
    // after "queue=".
    Start("queue");
    // Twenty letters are typed, four more than the queue holds. The sleep lets the last keystrokes
    // arrive before F2 is sent.
    X({"type", "--delay", "30", "abcdefghijklmnopqrst"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(SendUntil({"key", "F2"}, "queue=")) << program->Output();
    // Only a to p are printed. The later q to t were dropped; they did not push out earlier
    // letters.
    EXPECT_NE(program->Output().find("queue=abcdefghijklmnop\n"), std::string::npos) << program->Output();
}

struct TextCase {
    std::vector<std::string> keys;  // after the starting text "Al"
    const char* result;
};

TEST_F(ProbeProgram, InputTextEditsWithBackspaceUntilReturnAndBlinksItsCursor) {
    // Traced: "Al" with e and x becomes "Alex", BackSpace drops the x and c gives "Alec". Three
    // BackSpaces on "Al" empty it, the third pressing on empty text, so "Bo" stands alone. Return
    // alone keeps "Al".
    const TextCase cases[] = {
        {{"e", "x", "BackSpace", "c", "Return"}, "Alec"},
        {{"BackSpace", "BackSpace", "BackSpace", "B", "o", "Return"}, "Bo"},
        {{"Return"}, "Al"},
    };
    for (const TextCase& c : cases) {
        // Each case starts its own program, replacing the previous Background, so every edit
        // begins from "Al".
        Start("text");
        // Long enough without a key for the cursor to blink.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        // key with --delay 40 sends the listed keys one after another, 40 ms apart, each pressed
        // and released.
        std::vector<std::string> command{"key", "--delay", "40"};
        command.insert(command.end(), c.keys.begin(), c.keys.end());
        RunResult r = X(command);
        EXPECT_EQ(r.status, 0) << r.err;
        // Waits for the program's report line containing "blinked=", then checks the final text
        // and that the cursor was shown and blinked.
        ASSERT_TRUE(program->WaitOutput("blinked=", 10)) << program->Output();
        std::string out = program->Output();
        EXPECT_NE(out.find(std::string("text=[") + c.result + "]\n"), std::string::npos) << out;
        EXPECT_NE(out.find("cursor=1 blinked=1\n"), std::string::npos) << out;
    }
}

TEST_F(ProbeProgram, KeyWaitReturnsOnATypedCharacterAndLeavesNothingQueued) {
    Start("keywait");
    // With nothing typed, no report may appear for a whole second, which shows that the program is
    // still waiting.
    EXPECT_FALSE(program->WaitOutput("left=", 1)) << "nothing typed yet";
    // Three characters are typed and the wait returns. "left=[]" shows that none of them stayed
    // queued afterwards.
    ASSERT_TRUE(SendUntil({"type", "--delay", "20", "xyz"}, "left=")) << program->Output();
    EXPECT_NE(program->Output().find("left=[]\n"), std::string::npos) << program->Output();
}

TEST_F(ProbeProgram, MouseWaitReturnsAfterAFullClick) {
    Start("mousewait");
    // --sync makes xdotool return only once the pointer is at (100, 100) in the window, so the
    // press happens there.
    X({"mousemove", "--window", id, "--sync", "100", "100"});
    X({"mousedown", "1"});
    // A press alone must not end the wait: no "clicked" may appear within one second.
    EXPECT_FALSE(program->WaitOutput("clicked\n", 1)) << "pressed, not yet released";
    X({"mouseup", "1"});
    EXPECT_TRUE(program->WaitOutput("clicked\n", 10)) << program->Output();
}

}  // namespace

// glowcatch_test.cpp - the game example played end to end as its one-file
// build (the program with its media packed onto it), copied alone into an
// empty folder.
//
// The play-through runs on the test display: the game starts with a fixed
// seed and holds its world still at the ticks of the script below until the
// keys xdotool sends have changed, so every key acts at exactly its tick
// however fast the machine is. Its screens at chosen ticks are compared with
// the golden pictures in examples/glowcatch/, its sound (SDL's disk device)
// is searched for the tones of the expected effects, and Escape ends it with
// status 0. The same script replayed through a virtual controller without any
// display must give the same events and the same screens, and under the
// debugger the game stops where the score is added and shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "background_program.h"
#include "golden_pictures.h"
#include "test_util.h"

using ztx_test::Background;
using ztx_test::BuiltProgram;
using ztx_test::ReadFile;
using ztx_test::RunResult;
using ztx_test::TempDir;

namespace {

constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr const char* kSeed = "seed=7";

// The game's window on the test display, driven through xdotool.
struct GameWindow {
    std::string display;
    std::string id;

    RunResult X(std::vector<std::string> args) const {
        args.insert(args.begin(), kXdotool);
        return ztx_test::Run(args, "", {"DISPLAY=" + display}, 30);
    }
    // Finds the visible window named glowcatch; false when there is none.
    bool Find() {
        RunResult search = X({"search", "--sync", "--onlyvisible", "--name", "^glowcatch$"});
        id = search.out.substr(0, search.out.find('\n'));
        return !id.empty();
    }
    void Focus() const { X({"windowfocus", "--sync", id}); }
    // A key that reaches the display while the focus is still moving is lost,
    // as it would be for a person, who presses again: Escape is sent up to
    // three times until the game has ended.
    bool EndWithEscape(Background& game) const {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Focus();
            X({"key", "Escape"});
            if (game.WaitEnd(10)) return true;
        }
        return false;
    }
};

// One step of the play: at `tick` the world waits for the keys (xdotool's
// arguments); `pad` is the same step for the replayed controller.
struct Step {
    int tick;
    std::vector<std::string> keys;
    const char* pad;
};
const Step kScript[] = {
    {10, {"key", "space"}, "10:fire,11:none"},
    {200, {"keydown", "Left"}, "200:left"},
    {216, {"keyup", "Left"}, "216:none"},
    {260, {"keydown", "Left"}, "260:left"},
    {300, {"keyup", "Left"}, "300:none"},
    {330, {"keydown", "Right"}, "330:right"},
    {410, {"keyup", "Right"}, "410:none"},
};

// The game's events in this play (its trace without the spawn lines): two orbs
// caught, then a rock on the cart.
const char kEvents[] =
    "start tick=10 score=0 lives=3\n"
    "catch tick=244 score=10 lives=3\n"
    "catch tick=326 score=20 lives=3\n"
    "hit tick=404 score=20 lives=2\n";

// The screens compared with the golden pictures: the title, sparks of the first
// catch, the red flash of the hit.
struct Shot {
    int tick;
    const char* golden;
};
const Shot kShots[] = {{5, "title"}, {250, "catch"}, {406, "hit"}};

std::string Shots() {
    std::string s = "shots=";
    for (const Shot& shot : kShots) s += std::to_string(shot.tick) + ",";
    s.pop_back();
    return s;
}

std::string Holds() {
    std::string s = "hold=";
    for (const Step& step : kScript) s += std::to_string(step.tick) + ",";
    s.pop_back();
    return s;
}

std::string PadScript() {
    std::string s = "pad=";
    for (const Step& step : kScript) s += std::string(step.pad) + ",";
    s.pop_back();
    return s;
}

// The trace's event lines, without the spawn lines and what is not trace.
std::string Events(const std::string& output) {
    std::string events;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(at, end - at);
        for (const char* kind : {"start ", "catch ", "hit ", "over "})
            if (line.rfind(kind, 0) == 0) events += line + "\n";
        at = end + 1;
    }
    return events;
}

void ExpectShotsMatchTheGoldens(const std::string& folder) {
    for (const Shot& shot : kShots)
        ztx_test::ExpectShotMatchesGolden(folder + "/shot_" + std::to_string(shot.tick) + ".png",
                                          ztx_test::ExampleGolden(std::string("glowcatch/") + shot.golden), shot.golden);
}

// ---- sound ---------------------------------------------------------------------------------
// Each effect has a main tone of its own (examples/glowcatch/make_sounds.sh).
struct Tone {
    const char* effect;
    double hertz;
};
const Tone kTones[] = {{"start", 660}, {"catch", 1320}, {"hit", 196}, {"over", 330}};
constexpr int kRate = 22050, kWindow = 1024;

// Share of a window's energy at `hertz` (about 1 for a pure tone there).
double ToneShare(const std::vector<double>& x, size_t from, double hertz) {
    const double w = 2 * M_PI * hertz / kRate, coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (size_t i = from; i < from + kWindow; ++i) {
        const double s0 = x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += x[i] * x[i];
    }
    if (energy < kWindow * 300.0 * 300.0) return 0;  // quieter than anything the game plays
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * power / (kWindow * energy);
}

// The effects heard, in order: a tone counts once from the window where it
// starts to dominate until it has been gone for a while.
std::vector<std::string> EffectsHeard(const std::string& rawStereo) {
    const std::string bytes = ReadFile(rawStereo);
    std::vector<double> mono(bytes.size() / 4);
    for (size_t i = 0; i < mono.size(); ++i) {
        int16_t l, r;
        memcpy(&l, bytes.data() + i * 4, 2);
        memcpy(&r, bytes.data() + i * 4 + 2, 2);
        mono[i] = (double(l) + double(r)) / 2;
    }
    std::vector<std::string> heard;
    int quiet[4] = {99, 99, 99, 99};
    for (size_t at = 0; at + kWindow <= mono.size(); at += kWindow / 2) {
        for (int t = 0; t < 4; ++t) {
            if (ToneShare(mono, at, kTones[t].hertz) > 0.35) {
                if (quiet[t] >= 8) heard.push_back(kTones[t].effect);
                quiet[t] = 0;
            } else {
                ++quiet[t];
            }
        }
    }
    return heard;
}

// ---- the game in a folder of its own -------------------------------------------------------
struct Glowcatch : ::testing::Test {
    TempDir dir;  // the one-file game alone, and the screenshots it saves
    TempDir tmp;  // its temporary folder (log)
    std::string exe;

    void SetUp() override {
        exe = dir / "glowcatch";
        const std::string built = BuiltProgram("glowcatch");
        ASSERT_TRUE(std::filesystem::exists(built)) << "the one-file game is built by the glowcatch_game target";
        std::filesystem::copy_file(built, exe);
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    }
};

TEST_F(Glowcatch, KeyboardPlayThroughMatchesTheGoldensSoundsRightAndEndsOnEscape) {
    const char* display = getenv("ZTX_TEST_DISPLAY");
    ASSERT_TRUE(display && *display) << "run through tools/test.sh, which starts Xvfb for these tests";
    const std::string raw = tmp / "sound.raw";
    // The music player writes to the same capture file as the effects would:
    // the effects are listened to alone.
    Background game(exe, {kSeed, "trace", "nomusic", Holds(), Shots()}, dir.path,
                    {"TMPDIR=" + tmp.path, std::string("DISPLAY=") + display, "SDL_VIDEODRIVER=",
                     "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw},
                    tmp / "out.txt");
    GameWindow window{display, ""};
    ASSERT_TRUE(game.WaitOutput("hold 10\n", 60)) << game.Output();
    ASSERT_TRUE(window.Find()) << "no window named glowcatch";

    for (const Step& step : kScript) {
        SCOPED_TRACE("tick " + std::to_string(step.tick));
        ASSERT_TRUE(game.WaitOutput("hold " + std::to_string(step.tick) + "\n", 60)) << game.Output();
        // A key lost while the focus is still moving is sent again.
        bool went = false;
        for (int attempt = 0; attempt < 3 && !went; ++attempt) {
            window.Focus();
            RunResult r = window.X(step.keys);
            EXPECT_EQ(r.status, 0) << "xdotool: " << r.err;
            went = game.WaitOutput("go " + std::to_string(step.tick) + "\n", 5);
        }
        ASSERT_TRUE(went) << game.Output();
    }
    const std::string last = dir / ("shot_" + std::to_string(kShots[std::size(kShots) - 1].tick) + ".png");
    ASSERT_TRUE(ztx_test::WaitFor([&] { return std::filesystem::exists(last) || !game.Running(); }, 60));
    ASSERT_TRUE(window.EndWithEscape(game)) << game.Output();
    EXPECT_EQ(game.status, 0) << game.Output();
    const std::string out = game.Output();
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    EXPECT_EQ(Events(out), kEvents) << out;
    EXPECT_NE(out.find("exit\n"), std::string::npos) << out;

    ExpectShotsMatchTheGoldens(dir.path);
    const std::vector<std::string> want = {"start", "catch", "catch", "hit"};
    EXPECT_EQ(EffectsHeard(raw), want);
}

// Losing the focus pauses the game inside its frame: the world does not move
// until the focus comes back.
TEST_F(Glowcatch, LosingTheFocusPausesTheWorld) {
    const char* display = getenv("ZTX_TEST_DISPLAY");
    ASSERT_TRUE(display && *display) << "run through tools/test.sh, which starts Xvfb for these tests";
    Background game(exe, {kSeed, "trace", "nomusic"}, dir.path,
                    {"TMPDIR=" + tmp.path, std::string("DISPLAY=") + display, "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"},
                    tmp / "out.txt");
    GameWindow window{display, ""};
    ASSERT_TRUE(game.WaitOutput("shown ", 60)) << game.Output();
    ASSERT_TRUE(window.Find()) << "no window named glowcatch";
    window.Focus();
    std::string root = window.X({"search", "--maxdepth", "0", "--name", ""}).out;
    window.X({"windowfocus", "--sync", root.substr(0, root.find('\n'))});
    ASSERT_TRUE(game.WaitOutput("pause tick=", 20)) << game.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    window.Focus();
    ASSERT_TRUE(game.WaitOutput("resume tick=", 20)) << game.Output();
    // The pause takes hold at the next frame's presentation: one more tick
    // runs, then none for the half second (some 30 frames) without focus.
    const std::string out = game.Output();
    const int paused = atoi(out.c_str() + out.find("pause tick=") + strlen("pause tick="));
    const int resumed = atoi(out.c_str() + out.find("resume tick=") + strlen("resume tick="));
    EXPECT_GE(resumed - paused, 0) << out;
    EXPECT_LE(resumed - paused, 1) << out;
    ASSERT_TRUE(window.EndWithEscape(game)) << game.Output();
    EXPECT_EQ(game.status, 0) << game.Output();
}

TEST_F(Glowcatch, ReplayedControllerPlaysTheSameGameWithoutADisplay) {
    RunResult r = ztx_test::Run({exe, kSeed, "trace", "nomusic", PadScript(), Shots(), "end=420"}, dir.path,
                                {"TMPDIR=" + tmp.path, "DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"}, 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Events(r.out), kEvents) << r.out;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    ExpectShotsMatchTheGoldens(dir.path);
}

// The tune from the pack starts (as looping music) and the game still ends
// normally. SDL keeps data of the music player's sound thread until the
// process ends, so this run alone is not checked for leaks (the other runs
// leave the music out and are).
TEST_F(Glowcatch, MusicPlaysFromThePack) {
    RunResult r = ztx_test::Run({exe, kSeed, "trace", "end=90"}, dir.path,
                                {"TMPDIR=" + tmp.path, "DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy",
                                 "ASAN_OPTIONS=detect_leaks=0"},
                                120);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("music playing=1\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

TEST_F(Glowcatch, DebuggerStopsWhereTheScoreIsAddedAndShowsIt) {
    TempDir session;
    const std::string commands = session / "commands.txt";
    // Line 40 is the first line of the routine that adds a caught orb's points.
    ztx_test::WriteFile(commands, "break 40\ncontinue\nprint score\nprint tick\ncontinue\nprint score\nwhere\nquit\n");
    RunResult r = ztx_test::Run({BuiltProgram("ztxdbg"), "--script", commands, exe, kSeed, "nomusic", PadScript()}, dir.path,
                                {"TMPDIR=" + tmp.path, "DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"}, 120);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string stop = "stopped at line 40 (file 0) in CatchOrb: score := score + 10\n";
    const std::vector<std::string> inOrder = {
        "breakpoint 1 at line 40 (file 0)", stop, "score: integer = 0\n", "tick: integer = 244\n", stop,
        "score: integer = 10\n", "(ztxdbg) where\nline 40 (file 0) in CatchOrb", "exit\n",
        "program exited with status 0"};
    size_t at = 0;
    for (const std::string& piece : inOrder) {
        const size_t found = r.out.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing (in order): " << piece << "\n--- output:\n" << r.out;
        at = found + piece.size();
    }
}

}  // namespace

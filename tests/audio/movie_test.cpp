// movie_test.cpp - movies made by ffmpeg, played over a real window on the
// test display: fitted and centred (read back: the movie's colours where it
// belongs, black bars elsewhere), ended by a key or a mouse button sent by
// xdotool, looping until then when asked, and files that cannot be played.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/music.h"
#include "engine/gfx/meridian.h"
#include "engine/input/input.h"
#include "runtime/files/data_packs.h"
#include "background_program.h"

using ztx_test::RunResult;
using ztx_test::TempDir;

namespace {

constexpr const char* kTitle = "movietest";

std::string TestDisplay() {
    const char* d = getenv("ZTX_TEST_DISPLAY");
    return d ? d : "";
}

RunResult X(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return ztx_test::Run(args, "", {"DISPLAY=" + TestDisplay()}, 30);
}

// A movie of `seconds`, 320 x 240: red above, blue below, with a tone.
void MakeMovie(const std::string& path, double seconds) {
    std::string d = std::to_string(seconds);
    RunResult r = ztx_test::Run(
        {"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=320x120:r=25:d=" + d, "-f",
         "lavfi", "-i", "color=c=blue:s=320x120:r=25:d=" + d, "-f", "lavfi", "-i", "sine=f=440:d=" + d,
         "-filter_complex", "[0][1]vstack,format=yuv420p[v]", "-map", "[v]", "-map", "2", "-c:v", "mpeg4", "-q:v",
         "2", "-c:a", "pcm_s16le", path},
        "", {}, 60);
    ASSERT_EQ(r.status, 0) << r.err;
}

struct Rgb {
    int r, g, b;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

bool Near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 24 && std::abs(a.g - b.g) <= 24 && std::abs(a.b - b.b) <= 24;
}

constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

struct MovieWindow : ::testing::Test {
    TempDir tmp;
    std::string movie;

    void Open(int32_t width, int32_t height) {
        setenv("TMPDIR", tmp.path.c_str(), 1);
        ASSERT_FALSE(TestDisplay().empty()) << "run through tools/test.sh, which starts Xvfb for these tests";
        setenv("DISPLAY", TestDisplay().c_str(), 1);
        gMeridian = new OpenGLMeridian();
        ASSERT_TRUE(gMeridian->CreateWindowAndContext(nullptr, width, height, 0, 60, 0));
        gMeridian->EnterWindowedMode();
        GfxSetWindowTitle(kTitle);
        DataPacksCreate();
    }
    void TearDown() override {
        ShutdownInput();
        GfxShutdown();
        DataPacksShutdown();
        unsetenv("DISPLAY");
        unsetenv("TMPDIR");
    }
    std::vector<uint8_t> Read(int32_t width, int32_t height) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        EXPECT_TRUE(GfxReadPixels(0, 0, width, height, rgba.data()));
        return rgba;
    }
};

// The fitting rule alone, including shapes that do not divide evenly.
TEST(MovieFitting, TheLargestRectangleOfTheMoviesShapeIsCentred) {
    struct Case {
        int32_t w, h, W, H;
        MovieRect r;
    } cases[] = {
        {320, 240, 640, 480, {0, 0, 640, 480}},  {320, 240, 800, 480, {80, 0, 640, 480}},
        {320, 240, 640, 600, {0, 60, 640, 480}}, {320, 240, 160, 120, {0, 0, 160, 120}},
        {300, 200, 640, 480, {0, 27, 640, 426}}, {333, 333, 640, 481, {79, 0, 481, 481}},
        {320, 240, 801, 481, {80, 0, 641, 481}}, {1920, 1080, 640, 480, {0, 60, 640, 360}},
        {0, 240, 640, 480, {0, 0, 0, 0}},        {320, 240, 0, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        MovieRect r = MovieFit(c.w, c.h, c.W, c.H);
        EXPECT_EQ(r.x, c.r.x) << c.w << "x" << c.h << " in " << c.W << "x" << c.H;
        EXPECT_EQ(r.y, c.r.y) << c.w << "x" << c.h << " in " << c.W << "x" << c.H;
        EXPECT_EQ(r.width, c.r.width) << c.w << "x" << c.h << " in " << c.W << "x" << c.H;
        EXPECT_EQ(r.height, c.r.height) << c.w << "x" << c.h << " in " << c.W << "x" << c.H;
    }
}

struct ReadBackCase {
    int32_t width, height;
    int32_t left;  // where the movie starts; black to its left and right
};

TEST_F(MovieWindow, TheMovieFillsItsFittedRectangleWithBlackBarsAround) {
    movie = tmp / "movie.avi";
    MakeMovie(movie, 2);
    for (ReadBackCase c : {ReadBackCase{640, 480, 0}, ReadBackCase{800, 480, 80}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        if (gMeridian) GfxShutdown();
        Open(c.width, c.height);
        HostMedia m = MovieOpen(RtString(movie.c_str()));
        ASSERT_NE(m, nullptr);
        // Draw until the first picture has been decoded.
        std::vector<uint8_t> px;
        auto at = [&](int32_t x, int32_t y) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * c.width + x) * 4];
            return Rgb{p[0], p[1], p[2]};
        };
        bool shown = ztx_test::WaitFor(
            [&] {
                MovieDraw(m);
                px = Read(c.width, c.height);
                return Near(at(c.width / 2, 100), kRed);
            },
            10);
        MovieClose(m);
        ASSERT_TRUE(shown) << at(c.width / 2, 100);
        int32_t right = c.left + 640;
        struct Probe {
            int32_t x, y;
            Rgb colour;
        } probes[] = {
            {c.left + 4, 4, kRed},       {right - 5, 4, kRed},       {c.width / 2, 230, kRed},
            {c.left + 4, 475, kBlue},    {right - 5, 475, kBlue},    {c.width / 2, 250, kBlue},
        };
        for (const Probe& p : probes) EXPECT_TRUE(Near(at(p.x, p.y), p.colour)) << p.x << "," << p.y << " " << at(p.x, p.y);
        if (c.left > 0) {
            for (int32_t y : {0, 240, 479}) {
                EXPECT_TRUE(Near(at(0, y), kBlack)) << at(0, y);
                EXPECT_TRUE(Near(at(c.left - 1, y), kBlack)) << at(c.left - 1, y);
                EXPECT_TRUE(Near(at(right, y), kBlack)) << at(right, y);
                EXPECT_TRUE(Near(at(c.width - 1, y), kBlack)) << at(c.width - 1, y);
            }
        }
    }
}

TEST_F(MovieWindow, AMissingOrBrokenFileOrNoWindowGives3) {
    ztx_test::WriteFile(tmp / "broken.avi", std::string(5000, '\x11'));
    EXPECT_EQ(PlayMovie(RtString((tmp / "movie.avi").c_str()), 0), 3);  // no window yet
    Open(640, 480);
    for (std::string name : {tmp / "missing.avi", tmp / "broken.avi", std::string()})
        EXPECT_EQ(PlayMovie(RtString(name.c_str()), 0), 3) << name;
}

// Sends the xdotool command to the window until PlayMovie has returned (a key
// that reaches the display while the focus still moves is lost).
struct Interrupter {
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::thread thread;
    Interrupter(const std::string& window, double afterSeconds, std::vector<std::string> command) {
        thread = std::thread([this, window, afterSeconds, command] {
            std::this_thread::sleep_for(std::chrono::duration<double>(afterSeconds));
            for (int attempt = 0; attempt < 60 && !done; ++attempt) {
                X({"windowfocus", "--sync", window});
                if (command[0] == "click") X({"mousemove", "--window", window, "300", "200"});
                X(command);
                ++sent;
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            }
        });
    }
    void Stop() {
        done = true;
        thread.join();
    }
};

struct EndCase {
    const char* name;
    std::vector<std::string> command;
    int32_t loop;
};

TEST_F(MovieWindow, AKeyOrAMouseButtonEndsTheMovieAndTheCharacterIsTaken) {
    movie = tmp / "long.avi";
    MakeMovie(movie, 1);
    Open(640, 480);
    CreateInput();
    InitInput(gMeridian->window, nullptr, 0);
    GfxSetInputHooks({InputPollFrame, InputIdleBegin, InputIdleChanged, PushChar});
    RunResult search = X({"search", "--sync", "--onlyvisible", "--name", std::string("^") + kTitle + "$"});
    std::string window = search.out.substr(0, search.out.find('\n'));
    ASSERT_FALSE(window.empty()) << search.err;
    const EndCase cases[] = {
        {"key", {"key", "x"}, 1},
        {"button", {"click", "1"}, 1},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Ended after 2.5 s: a 1 s movie that loops is still playing then.
        auto before = std::chrono::steady_clock::now();
        Interrupter stop(window, 2.5, c.command);
        int32_t result = PlayMovie(RtString(movie.c_str()), c.loop);
        stop.Stop();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        EXPECT_EQ(result, 0);
        EXPECT_GT(seconds, 2.4);
        EXPECT_LT(seconds, 15.0);
        // A key sent again while the first was on its way may still come;
        // the one that ended the movie was taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        PumpMessages(nullptr);
        int left = 0;
        while (PopChar() != 0) ++left;
        if (c.command[0] == "key") {
            EXPECT_LT(left, stop.sent.load()) << "the character that ended the movie is taken";
        }
        InputPollMice();  // the click is not kept for the next test case
    }
}

TEST_F(MovieWindow, WithoutLoopTheMoviePlaysToItsEndAndEarlierKeysDoNotEndIt) {
    movie = tmp / "short.avi";
    MakeMovie(movie, 1);
    Open(640, 480);
    CreateInput();
    InitInput(gMeridian->window, nullptr, 0);
    PushChar('q');  // typed before the movie: emptied, so it does not end it
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(PlayMovie(RtString(movie.c_str()), 0), 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_GT(seconds, 0.8);
    EXPECT_LT(seconds, 10.0);
}

}  // namespace

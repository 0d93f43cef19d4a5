// engine_sound_test.cpp - sound through the engine's own start-up and
// shutdown: the example program plays a file from left to right on SDL's disk
// device; without a device programs run as before, silently.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "audio_support.h"

using namespace ztx_audio_test;
using ztx_test::BuiltProgram;
using ztx_test::RunResult;
using ztx_test::TempDir;

namespace {

// Sum of squares of one side's samples in [from, to) frames.
double Energy(const std::vector<int16_t>& s, size_t from, size_t to, int side) {
    double e = 0;
    for (size_t f = from; f < to && 2 * f + 1 < s.size(); ++f) e += double(s[2 * f + side]) * s[2 * f + side];
    return e;
}

TEST(EngineSound, TheExamplePlaysFromLeftToRight) {
    TempDir tmp;
    std::string wav = tmp / "beep.wav";
    Sox({"-n", "-c", "1", "-b", "16", "-r", "22050", wav, "synth", "0.1", "sine", "660"});
    std::string raw = tmp / "out.raw";
    RunResult r = ztx_test::Run({BuiltProgram("example_sound_pan"), "sound=" + wav}, tmp.path,
                                {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw, "SDL_DISKAUDIODELAY=5"}, 60);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "pan -1.0: channel 256\npan -0.5: channel 256\npan 0.0: channel 256\n"
              "pan 0.5: channel 256\npan 1.0: channel 256\nexit\n");

    // Five bursts of 2205 frames, separated by silence.
    std::vector<int16_t> s = ReadSamples(raw);
    std::vector<size_t> starts;
    size_t frames = s.size() / 2;
    for (size_t f = 0; f < frames;) {
        if (s[2 * f] == 0 && s[2 * f + 1] == 0) { ++f; continue; }
        starts.push_back(f);
        f += 2205;
    }
    ASSERT_EQ(starts.size(), 5u);
    double l0 = Energy(s, starts[0], starts[0] + 2205, 0), r0 = Energy(s, starts[0], starts[0] + 2205, 1);
    EXPECT_GT(l0, 0);
    EXPECT_EQ(r0, 0);  // far left: the right side is silent
    double l4 = Energy(s, starts[4], starts[4] + 2205, 0), r4 = Energy(s, starts[4], starts[4] + 2205, 1);
    EXPECT_EQ(l4, 0);
    EXPECT_EQ(r4, l0);
    EXPECT_EQ(Energy(s, starts[2], starts[2] + 2205, 0), Energy(s, starts[2], starts[2] + 2205, 1));
    // Pan 0.5 is 5000 hundredths: the left side 50 dB down in amplitude.
    double l3 = Energy(s, starts[3], starts[3] + 2205, 0), r3 = Energy(s, starts[3], starts[3] + 2205, 1);
    EXPECT_NEAR(10 * std::log10(l3 / r3), -50.0, 0.5);
}

TEST(EngineSound, WithoutADeviceLoadsFailAndNothingIsPrinted) {
    TempDir tmp;
    std::string wav = tmp / "beep.wav";
    Sox({"-n", "-c", "1", "-b", "16", "-r", "22050", wav, "synth", "0.1", "sine", "660"});
    auto before = std::chrono::steady_clock::now();
    RunResult r = ztx_test::Run({BuiltProgram("example_sound_pan"), "sound=" + wav}, tmp.path,
                                {"SDL_AUDIODRIVER=no-such-driver"}, 60);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "load: 0003 no such file\nexit\n");
    EXPECT_LT(seconds, 10.0);
}

// With the driver left to the machine (on build machines: none at all), the
// sitemap builder's start-up still prints nothing of its own.
TEST(EngineSound, StartUpWithTheMachinesOwnDriverIsSilent) {
    TempDir tmp;
    ztx_test::WriteFile(tmp / "urllist.txt", "example.org\n");
    std::string exe = tmp / "linkatlasbuilder";
    ztx_test::Run({"/bin/cp", BuiltProgram("linkatlasbuilder"), exe});
    RunResult r = ztx_test::Run({exe}, tmp.path, {}, 60);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.ends_with("exit\n")) << r.out;
    EXPECT_TRUE(ztx_test::FileExists(tmp / "sitemap.xml"));
}

}  // namespace

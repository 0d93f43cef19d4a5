// input_bench.cpp - KeyState inside a tight loop, against reading the key
// bytes directly (the least a key read can cost), and what input adds to a
// frame: ShowScreen with pacing off, with and without input joined.
//
// The key loop reads the polled state with no window to poll. The frame loop
// runs on the display named by DISPLAY (an X server or Xvfb), or offscreen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench_clock.h"
#include "engine/gfx/meridian.h"
#include "engine/input/input.h"

namespace {

constexpr int kCalls = 20'000'000;
constexpr int kRounds = 7;

volatile int32_t gSink;

double TimeKeyState() {
    double start = ztx_bench::Now();
    int32_t sum = 0;
    for (int i = 0; i < kCalls; ++i) sum += KeyState(i);
    gSink = sum;
    return ztx_bench::Now() - start;
}

double TimeBaseline(const uint8_t (&keys)[256]) {
    double start = ztx_bench::Now();
    int32_t sum = 0;
    for (int i = 0; i < kCalls; ++i) {
        int32_t k = ((i % 256) + 256) % 256;
        sum += k == 129 ? 0 : (keys[k] & 0x80) ? 1 : 0;
    }
    gSink = sum;
    return ztx_bench::Now() - start;
}

constexpr int kFrames = 2000;

double FrameMicroseconds(bool withInput) {
    gMeridian = new OpenGLMeridian();
    if (!gMeridian->CreateWindowAndContext(nullptr, 640, 480, 0, 0, 0)) {
        fprintf(stderr, "no window\n");
        exit(1);
    }
    gMeridian->EnterWindowedMode();
    gMeridian->frameDuration = 0;
    if (withInput) {
        CreateInput();
        InitInput(gMeridian->window, nullptr, 0);
        GfxSetInputHooks({InputPollFrame, InputIdleBegin, InputIdleChanged, PushChar});
    }
    double start = ztx_bench::Now();
    for (int i = 0; i < kFrames; ++i) ShowScreen();
    double us = (ztx_bench::Now() - start) * 1e6 / kFrames;
    if (withInput) {
        GfxSetInputHooks({});
        ShutdownInput();
    }
    delete gMeridian;
    gMeridian = nullptr;
    return us;
}

}  // namespace

int main() {
    CreateInput();
    gInput->keyboardDevice = true;
    uint8_t keys[256] = {};
    for (int k = 0; k < 256; k += 3) keys[k] = gInput->keyState[k] = 0x80;
    std::vector<double> engine, baseline;
    for (int r = 0; r < kRounds; ++r) {
        engine.push_back(TimeKeyState());
        baseline.push_back(TimeBaseline(keys));
    }
    double e = ztx_bench::Median(engine), b = ztx_bench::Median(baseline);
    printf("KeyState: %.1f M calls/s; direct byte read: %.1f M/s; ratio %.2f (engine time / baseline time)\n",
           kCalls / e / 1e6, kCalls / b / 1e6, e / b);
    delete gInput;
    gInput = nullptr;

    if (!GfxStartVideo()) {
        fprintf(stderr, "no video\n");
        return 1;
    }
    std::vector<double> bare, joined;
    for (int r = 0; r < 3; ++r) {
        bare.push_back(FrameMicroseconds(false));
        joined.push_back(FrameMicroseconds(true));
    }
    double fb = ztx_bench::Median(bare), fj = ztx_bench::Median(joined);
    printf("ShowScreen, pacing off (%s): %.1f us per frame without input, %.1f us with it joined "
           "(+%.1f us, ratio %.2f)\n",
           HostVideoDriver(), fb, fj, fj - fb, fj / fb);
    GfxShutdown();
    return 0;
}

// present_bench.cpp - frame presentation: frames per second of an empty
// ShowScreen loop at frame rate 0 against a bare clear-and-swap loop on the
// same kind of window in the same run, and the mean frame time of a 60 frames
// per second loop over 300 frames.
//
// Runs on the display named by DISPLAY (an X server or Xvfb), or offscreen
// when there is none. Both loops draw nothing; the bare loop drains the window's
// events each frame as any program must.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "engine/gfx/meridian.h"
#include "runtime/platform/timer.h"

namespace {

constexpr int kFrames = 3000;
constexpr int kPacedFrames = 300;
constexpr int kRepetitions = 3;

double BareLoopFps() {
    HostWindow w = HostCreateWindow("bare", 640, 480, {24, 8, 0});
    HostGlContext c = HostCreateGlContext(w);
    if (!w || !c || !HostMakeCurrent(w, c)) {
        fprintf(stderr, "bare loop: no window\n");
        exit(1);
    }
    HostSetSwapInterval(0);
    HostShowWindow(w);
    glClearColor(0, 0, 0, 1);
    double start = TimerNow();
    HostEvent e;
    for (int i = 0; i < kFrames; ++i) {
        HostSwapBuffers(w);
        glClear(GL_COLOR_BUFFER_BIT);  // as ShowScreen prepares each frame
        while (HostNextEvent(&e, true)) {
        }
    }
    glFinish();
    double fps = kFrames * 1000.0 / (TimerNow() - start);
    HostMakeCurrent(nullptr, nullptr);
    HostDeleteGlContext(c);
    HostDestroyWindow(w);
    return fps;
}

void MakeRenderer(int32_t framesPerSecond) {
    gMeridian = new OpenGLMeridian();
    if (!gMeridian->CreateWindowAndContext(nullptr, 640, 480, 0, framesPerSecond, 0)) {
        fprintf(stderr, "no window\n");
        exit(1);
    }
    gMeridian->EnterWindowedMode();
}

void DropRenderer() {
    delete gMeridian;
    gMeridian = nullptr;
}

// Rate 0 holds every frame to at least 2 ms; duration 0 shows ShowScreen's own cost.
double ShowScreenFps(bool paced) {
    MakeRenderer(0);
    if (!paced) gMeridian->frameDuration = 0;
    double start = TimerNow();
    for (int i = 0; i < kFrames; ++i) ShowScreen();
    glFinish();
    double fps = kFrames * 1000.0 / (TimerNow() - start);
    DropRenderer();
    return fps;
}

double MeanFrameMs60() {
    MakeRenderer(60);
    ShowScreen();  // the schedule starts here
    double start = TimerNow();
    for (int i = 0; i < kPacedFrames; ++i) ShowScreen();
    double mean = (TimerNow() - start) / kPacedFrames;
    DropRenderer();
    return mean;
}

}  // namespace

int main() {
    setenv("TMPDIR", "/tmp", 0);
    if (!GfxStartVideo()) {
        fprintf(stderr, "no video driver\n");
        return 1;
    }
    printf("video driver           %s\n", HostVideoDriver());
    double bare = 0, show = 0, unpaced = 0;
    for (int r = 0; r < kRepetitions; ++r) {
        double b = BareLoopFps();
        double s = ShowScreenFps(true);
        double u = ShowScreenFps(false);
        if (b > bare) bare = b;
        if (s > show) show = s;
        if (u > unpaced) unpaced = u;
    }
    printf("bare clear+swap loop   %8.0f frames/s\n", bare);
    printf("ShowScreen, rate 0     %8.0f frames/s   %5.2fx bare (reach: at least 0.9x)\n", show, show / bare);
    printf("ShowScreen, no pacing  %8.0f frames/s   %5.2fx bare\n", unpaced, unpaced / bare);
    double mean = MeanFrameMs60();
    printf("60 fps loop, %d frames: mean frame %.3f ms  (%+.2f %% of 16.667 ms; reach: within 2 %%)\n",
           kPacedFrames, mean, (mean / (1000.0 / 60.0) - 1) * 100);
    GfxShutdown();
    return 0;
}

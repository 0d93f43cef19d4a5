// colour_window.cpp - an engine program as the compiler emits it: opens the
// 640 x 480 window and presents 60 frames a second whose colour turns through
// the hues, until Escape (or Alt+F4, or closing the window).
//
// Started with "screenshot=FILE" it saves frame 90 to FILE (a PPM image) and ends.
#include <cmath>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/gfx/meridian.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"

namespace {

// A hue (0..360 degrees) at full saturation as 0xBBGGRR.
int32_t HueColour(double hue) {
    double h = std::fmod(hue, 360.0) / 60.0;
    double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0: r = 1; g = x; break;
        case 1: r = x; g = 1; break;
        case 2: g = 1; b = x; break;
        case 3: g = x; b = 1; break;
        case 4: r = x; b = 1; break;
        default: r = 1; b = x; break;
    }
    auto byte = [](double v) { return static_cast<int32_t>(v * 255.0 + 0.5); };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

DebugProgramStart gStaticInit;

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "colourwindow";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    const RtString commandLine = CommandLine();  // the name below points into it
    const char* shot = strstr(commandLine.c_str(), "screenshot=");
    int32_t frame = 0;
    for (;;) {
        ClearScreen(HueColour(frame * 2.0));
        ShowScreen();
        ++frame;
        if (shot && frame == 90) {
            ClearScreen(HueColour(frame * 2.0));
            GfxSaveScreenshot(shot + strlen("screenshot="));
            StopProgram();
        }
    }
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

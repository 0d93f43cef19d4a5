// project_settings.h - the compiled program's project settings, filled in by
// its ProgramSetup before the engine starts and read by the runtime and the frame.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

struct ProjectSettings {
    RtString projectName;
    int32_t screenWidth;
    int32_t screenHeight;
    int32_t fullScreen;
    int32_t pointerHidden;
    int32_t framesPerSecond;
    int32_t multisample;
    int32_t debugMode;  // the end of the program writes its record to the log
};
extern ProjectSettings gSettings;

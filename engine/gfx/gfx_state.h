// gfx_state.h - the graphics module's process-wide state, shared by its files.
#pragma once

#include <cstdint>

#include "engine/gfx/meridian.h"

struct GfxState {
    bool videoStarted;
    bool softwareReported;       // the software check ran in this process
    char rendererName[256];      // GL_RENDERER, fetched once
    bool rendererFetched;
    int32_t desktopWidth, desktopHeight;
    double previousShowTime, currentShowTime;
    int32_t allowEscape = 1;
    bool callbackLookedUp;
    GfxProgramFunction messageCallback;
    int32_t activationRequest;
    GfxFrameHooks hooks;
    GfxInputHooks input;
    void (*finishShadows)();     // the 3D module's shadow pass, ended before the frame or the view changes
    void (*serviceMusic)();
};
extern GfxState gGfx;

// The program's "ZTX_WIN32_MSG", looked up on first use and kept (possibly none).
GfxProgramFunction GfxMessageCallback();
// Ends the program as Escape does: error state 0, then the end routine
// (returns only when the end is already under way).
void GfxEndProgram();

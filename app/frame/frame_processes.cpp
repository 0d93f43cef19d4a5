// frame_processes.cpp - the window's part in starting other programs: full
// screen is left before a start, the window is brought back to the front after
// it, and the engine is shut down before the program is left for another one.
#include "app/frame/frame.h"
#include "engine/gfx/meridian.h"
#include "runtime/platform/processes.h"

namespace {

void LeaveFullScreen() {
    if (gMeridian && gMeridian->window && gMeridian->fullScreen) gMeridian->EnterWindowedMode();
}

void ActivateWindow() {
    if (gMeridian && gMeridian->window) RequestActivation();
}

}  // namespace

void FrameJoinProcesses() {
    ProcessSetHooks({LeaveFullScreen, ActivateWindow, EngineShutdown, EscapeAllowed});
}

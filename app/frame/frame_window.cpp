// frame_window.cpp - what window events mean to the program: focus changes
// pause and resume it (never in a debug build) and mark the title, and the
// graphics module finds the program's named functions through the frame.
#include <cstring>

#include "app/frame/frame.h"
#include "engine/gfx/meridian.h"
#include "runtime/diag/debug.h"
#include "runtime/files/filesystem.h"

namespace {

void FocusChanged(bool gained) {
    if (gSettings.debugMode) return;
    SetPaused(gained ? 0 : 1);
    if (!gained && gFrame.paused) {
        RtString title(gFrame.baseTitle);
        title += " <pause>";
        GfxSetWindowTitle(title.c_str());
    } else if (gained && !gFrame.paused) {
        GfxSetWindowTitle(gFrame.baseTitle.c_str());
    }
}

bool Paused() { return gFrame.paused; }

GfxProgramFunction FindByName(const char* name) {
    return FindFunction(name, static_cast<uint32_t>(strlen(name)));
}

void HideForDialog() {
    if (gMeridian) gMeridian->HideWindow();
}

// Windowed: back as it was. Full screen: the project's mode is set again, then
// the window is brought to the front with a fresh 2D state.
void RestoreAfterDialog() {
    if (!gMeridian) return;
    if (!gSettings.fullScreen) {
        gMeridian->EnterWindowedMode();
        return;
    }
    gMeridian->ChangeScreenMode(gSettings.screenWidth, gSettings.screenHeight, 0, true);
    RequestActivation();
    gMeridian->Reset2DState();
}

void ScreenSizeChanged(int32_t width, int32_t height) {
    gSettings.screenWidth = width;
    gSettings.screenHeight = height;
}

}  // namespace

void FrameJoinGraphics() {
    GfxSetFrameHooks({FocusChanged, Paused, FindByName, nullptr, ScreenSizeChanged});
    SetDialogWindowHandlers({HideForDialog, RestoreAfterDialog});
    // After a debugger stop the next frame brings the window back to the front.
    DebugAddStopHook(RequestActivation);
}

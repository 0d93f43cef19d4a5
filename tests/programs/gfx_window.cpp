// gfx_window.cpp - a program as the compiler emits it that opens the window
// and, when asked on its command line, presents frames until it is ended:
//   loop      ShowScreen forever (Escape, Alt+F4 or closing the window end it)
//   noescape  the same with Escape disallowed
//   pausable  built without debug tracking, so losing focus pauses it
//   hidden    reports whether its window is visible when the main routine starts
//   dialog    runs the open-file dialog, then reports its answer and whether
//             its window is visible again
// It prints "pause" and "resume" from its event functions, "message" when its
// message function first runs, and "frames" once the loop runs.
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/gfx/meridian.h"
#include "runtime/files/filesystem.h"

namespace {
bool Asked(const char* word) { return strstr(CommandLine().c_str(), word) != nullptr; }

void OnPause() {
    printf("pause\n");
    fflush(stdout);
}

// Called for each waiting window message before it is handled.
int gMessages = 0;
void OnMessage() {
    if (++gMessages == 1) {
        printf("message\n");
        fflush(stdout);
    }
}

void OnResume() {
    printf("resume\n");
    fflush(stdout);
}
}  // namespace

void ProgramSetup() {
    gSettings.projectName = "gfxwindow";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = Asked(" pausable") ? 0 : 1;
}

int32_t ProgramMain() {
    if (Asked(" hidden")) printf("visible=%d\n", gMeridian && HostWindowVisible(gMeridian->window) ? 1 : 0);
    if (Asked(" dialog")) {
        RtString chosen = FileRequester(1, "All files|*.*");
        printf("chosen=%s visible=%d\n", chosen.c_str(), HostWindowVisible(gMeridian->window) ? 1 : 0);
    }
    if (Asked(" noescape")) AllowEscape(0);
    if (!Asked(" loop") && !Asked(" noescape") && !Asked(" pausable")) return 0;
    printf("frames\n");
    fflush(stdout);
    int32_t colour = 0;
    for (;;) {
        ClearScreen(colour);
        colour = (colour + 0x010203) & 0xFFFFFF;
        ShowScreen();
    }
}

const FunctionEntry FunctionTable[] = {
    {OnPause, "ZTX_ON_PAUSE"}, {OnResume, "ZTX_ON_RESUME"}, {OnMessage, "ZTX_WIN32_MSG"}, {nullptr, nullptr}};

// engine.cpp - engine start-up and shutdown, in their fixed order.
//
// Services whose modules are not part of this build are left out; the steps
// that exist keep their order: the log, the timer, the renderer with its window
// (when that cannot be made, start-up ends there and the program still runs),
// the random seed, the window mode, the working folder set to the executable's
// folder, the data packs pointed at the executable, the first cleared and presented frame, the 2D state,
// the declared library functions; at the end, the program's quit function, the
// file channels closed, the renderer destroyed and the packs released.
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/gfx/meridian.h"
#include "engine/net/sockets.h"
#include "host/host_folders.h"
#include "host/host_paths.h"
#include "runtime/diag/end_program.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/file_channels.h"
#include "runtime/platform/declares.h"
#include "runtime/platform/timer.h"
#include "runtime/core/numbers.h"

namespace {

// The executable's folder: full path, forward slashes, cut at the last slash.
void TakeExeFolder() {
    const char* exe = HostExePath();
    const char* slash = strrchr(exe, '/');
    size_t n = slash ? static_cast<size_t>(slash - exe) : 0;
    if (n == 0 && slash) n = 1;  // the root folder keeps its slash
    gFrame.exeFolder = RtString(exe, static_cast<uint32_t>(n));
}

// The previous and current show times and the next frame due.
void ResetFrameTiming(double now) {
    ResetShowTimes(now);
    gMeridian->nextFrameDue = now;
}

}  // namespace

int32_t EngineStartup(void* instance, int32_t showCommand, const char* title) {
    gFrame.started = true;
    LogRestart();                                  // step 1
    gFrame.autoPause = true;                       // step 2
    LogText("timer\n");                            // step 3
    InitTimer();
    RecordRunTimeOffset();
    LogText("mrdn\n");                             // step 4
    gMeridian = new OpenGLMeridian();
    FrameJoinGraphics();
    LogText("mrdn init\n");                        // step 5
    if (!gMeridian->CreateWindowAndContext(instance, gSettings.screenWidth, gSettings.screenHeight, 0,
                                           gSettings.framesPerSecond, gSettings.multisample))
        return 0;
    GfxSetWindowTitle(title);                      // step 6
    LogText("Cptn\n");
    gFrame.baseTitle = title;                      // step 7
    // Step 8. The run timer may still read 0 ms this early, which would give
    // every run the same numbers: the machine's tick count is added so that
    // runs differ.
    SeedRandom(static_cast<int32_t>(static_cast<uint32_t>(RunTime()) + TickCount()));
    LogText("Window mode\n");                      // step 12
    if (gSettings.fullScreen) gMeridian->EnterFullScreenMode();
    else gMeridian->EnterWindowedMode();
    LogText("getexe\n");                           // step 15
    TakeExeFolder();
    LogText("cd\n");
    if (!HostSetWorkingFolder(gFrame.exeFolder.c_str())) { /* the folder stays as it was */ }
    char text[kPathMax + 32];
    snprintf(text, sizeof text, "exepath=curdir= %s\n", gFrame.exeFolder.c_str());
    LogText(text);
    DataPacksCreate();                             // step 16
    LogText("shoeboxing...\n");
    RtString exe(HostExePath());
    SetDataPacks(exe, exe);
    LogText("init gettimer\n");                    // step 17
    ResetFrameTiming(TimerNow());
    LogText("clear screen\n");                     // step 18
    ClearScreen(0);
    LogText("flip\n");                             // step 19
    PresentFrame(nullptr);
    LogText("mk2D\n");                             // step 20
    gMeridian->Reset2DState();
    gFrame.paused = false;                         // step 23
    GfxArrowPointer();
    ResetFrameTiming(TimerNow());                  // step 24
    if (showCommand == 0) gMeridian->HideWindow(); // step 25
    LoadDeclares();                                // step 27
    LogText("Init Finalized\n");                   // step 29
    return 0;
}

void EngineShutdown() {
    if (!gFrame.quitCalled) {                      // step 1: the first time only
        gFrame.quitCalled = true;
        CALLBYNAME(RtString("ZTX_ON_QUIT"));
    }
    if (!gFrame.started) return;
    if (!gMeridian) {                              // step 2: no engine to shut down,
        CloseAllChannels();                        // but written lines are never lost
        return;
    }
    LogText("Shut down ZTX\n");
    if (!HostSetWorkingFolder(gFrame.exeFolder.c_str())) { /* keep going */ }   // step 4
    CloseAllChannels();                            // step 5
    for (int i = 0; i < 16; ++i) SockShutdown();   // step 7: however often it was started
    GfxShutdown();                                 // steps 10 and 12
    DataPacksShutdown();                           // step 11
    LogText("ztx is shut down\n");                 // step 13
}

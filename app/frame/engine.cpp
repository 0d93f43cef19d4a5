// engine.cpp - engine start-up and shutdown, in their fixed order.
//
// The steps keep their order: the log, the timer, the renderer with its window
// (when that cannot be made, start-up ends there and the program still runs),
// the random seed, message networking, input, the window mode, input bound to
// the window, the working folder set to the executable's folder, the data packs
// pointed at the executable, the first cleared and presented frame, the 2D
// state, the fonts, the pointer, the declared library functions, the sound
// system (silent and quick without a sound device); at the end, the program's
// quit function, the file channels closed, networking stopped, input shut
// down, the music closed and the sound slots released, the renderer destroyed
// and the packs released.
//
// A program built without the window (kProgramUsesWindow false: it never
// draws, reads input or plays sound) skips every window step and never loads
// a graphics driver; its other steps and their trace lines stay as they are.
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/3d/objects3d.h"
#include "engine/3d/view3d.h"
#include "engine/audio/music.h"
#include "engine/audio/sound.h"
#include "engine/gfx/fonts.h"
#include "engine/gfx/meridian.h"
#include "engine/input/input.h"
#include "engine/net/net_messages.h"
#include "engine/net/sockets.h"
#include "host/host_folders.h"
#include "host/host_paths.h"
#include "runtime/diag/debug.h"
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

// Steps 4 to 7: the renderer with its window and context, and the title.
// False when the window cannot be made; start-up ends there.
bool StartRenderer(void* instance, const char* title) {
    LogText("mrdn\n");                             // step 4
    gMeridian = new OpenGLMeridian();
    FrameJoinGraphics();
    LogText("mrdn init\n");                        // step 5
    if (!gMeridian->CreateWindowAndContext(instance, gSettings.screenWidth, gSettings.screenHeight, 0,
                                           gSettings.framesPerSecond, gSettings.multisample))
        return false;
    GfxSetWindowTitle(title);                      // step 6
    LogText("Cptn\n");
    gFrame.baseTitle = title;                      // step 7
    return true;
}

// Steps 17 to 22: the frame timing, the first cleared and presented frame, the 2D
// state, the built-in font and the start-up font.
void ShowFirstFrame() {
    LogText("init gettimer\n");                    // step 17
    ResetFrameTiming(TimerNow());
    LogText("clear screen\n");                     // step 18
    ClearScreen(0);
    LogText("flip\n");                             // step 19
    PresentFrame(nullptr);
    LogText("mk2D\n");                             // step 20
    gMeridian->Reset2DState();
    CreateDefaultFont(0);
    LoadStartupFont();                             // steps 21 and 22
}

}  // namespace

int32_t EngineStartup(void* instance, int32_t showCommand, const char* title) {
    const bool window = kProgramUsesWindow;        // programs that never draw skip every window step
    gFrame.started = true;
    LogRestart();                                  // step 1
    gFrame.autoPause = true;                       // step 2
    LogText("timer\n");                            // step 3
    InitTimer();
    RecordRunTimeOffset();
    if (window && !StartRenderer(instance, title)) return 0;   // steps 4 to 7
    // Step 8. The run timer may still read 0 ms this early, which would give
    // every run the same numbers: the machine's tick count is added so that
    // runs differ.
    SeedRandom(static_cast<int32_t>(static_cast<uint32_t>(RunTime()) + TickCount()));
    LogText("Network\n");                          // step 9
    NetMessagesStartup();
    View3DStartup(window ? gMeridian : nullptr);  // step 10: the 3D state, bound to the renderer
    if (window) {
        LogText("Input\n");                        // step 11
        CreateInput();
        GfxSetInputHooks({InputPollFrame, InputIdleBegin, InputIdleChanged, PushChar});
        DebugAddStopHook(InputDebuggerStop);
        LogText("Window mode\n");                  // step 12
        if (gSettings.fullScreen) gMeridian->EnterFullScreenMode();
        else gMeridian->EnterWindowedMode();
        LogText("Create DXin\n");                  // step 13
        InitInput(gMeridian->window, instance, gSettings.pointerHidden);
        LogText("reptr\n");                        // step 14
        SetFont(0, 1.0);
        InputTakeWindow(gMeridian->window);
        FrameJoinInputText();
    }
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
    if (window) ShowFirstFrame();                  // steps 17 to 22
    gFrame.paused = false;                         // step 23
    if (window) {
        GfxArrowPointer();
        ResetFrameTiming(TimerNow());              // step 24
        if (showCommand == 0) gMeridian->HideWindow();   // step 25
        SystemPointer(gSettings.pointerHidden ? 0 : 1);  // step 26
    }
    LoadDeclares();                                // step 27
    if (window) {
        SoundCreate();                             // step 28
        StartSound(gMeridian->window);
        BindSoundWindow(gMeridian->window);
        GfxSetMusicService(ServiceMusic);          // looping music, served by the frame's waits
    }
    LogText("Init Finalized\n");                   // step 29
    return 0;
}

void EngineShutdown() {
    if (!gFrame.quitCalled) {                      // step 1: the first time only
        gFrame.quitCalled = true;
        CALLBYNAME(RtString("ZTX_ON_QUIT"));
    }
    if (!gFrame.started) return;
    if (kProgramUsesWindow && !gMeridian) {        // step 2: no engine to shut down,
        CloseAllChannels();                        // but written lines are never lost
        NetMessagesShutdown();                     // and no network thread outlives the program
        return;
    }
    LogText("Shut down ZTX\n");
    if (!HostSetWorkingFolder(gFrame.exeFolder.c_str())) { /* keep going */ }   // step 4
    CloseAllChannels();                            // step 5
    NetMessagesShutdown();                         // step 6
    for (int i = 0; i < 16; ++i) SockShutdown();   // step 7: however often it was started
    ShutdownInput();                               // step 8
    ShutdownMusic();                               // step 9: music, then the sound slots
    ShutdownSound();
    Objects3DShutdown();                           // step 10: the 3D objects and state,
    View3DShutdown();
    GfxShutdown();                                 // steps 10 and 12
    DataPacksShutdown();                           // step 11
    LogText("ztx is shut down\n");                 // step 13
}

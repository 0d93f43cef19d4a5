// engine.cpp - engine start-up and shutdown, in their fixed order.
//
// Services whose modules are not part of this build are left out; the steps
// that exist keep their order: the log, the timer, the random seed, the working
// folder set to the executable's folder, the data packs pointed at the
// executable; at the end, the file channels closed and the packs released.
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/net/sockets.h"
#include "host/host_folders.h"
#include "host/host_paths.h"
#include "runtime/diag/end_program.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/file_channels.h"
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

}  // namespace

int32_t EngineStartup(void* /*instance*/, int32_t /*showCommand*/, const char* title) {
    gFrame.started = true;
    LogRestart();                                  // step 1
    gFrame.autoPause = true;                       // step 2
    LogText("timer\n");                            // step 3
    InitTimer();
    RecordRunTimeOffset();
    gFrame.baseTitle = title;                      // step 7
    // Step 8. The run timer reads 0 ms this early on Linux (no window is made
    // in between), which would give every run the same numbers: the machine's
    // tick count is added so that runs differ.
    SeedRandom(static_cast<int32_t>(static_cast<uint32_t>(RunTime()) + TickCount()));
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
    gFrame.paused = false;                         // step 23
    LogText("Init Finalized\n");                   // step 29
    return 0;
}

void EngineShutdown() {
    if (!gFrame.started) return;                   // step 2: nothing was started
    LogText("Shut down ZTX\n");
    if (!HostSetWorkingFolder(gFrame.exeFolder.c_str())) { /* keep going */ }   // step 4
    CloseAllChannels();                            // step 5
    for (int i = 0; i < 16; ++i) SockShutdown();   // step 7: however often it was started
    DataPacksShutdown();                           // step 11
    LogText("ztx is shut down\n");                 // step 13
}

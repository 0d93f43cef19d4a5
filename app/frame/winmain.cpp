// winmain.cpp - the frame's entry, the loop runner and the command-line commands.
#include <cstring>

#include "app/frame/frame.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"
#include "runtime/diag/errors.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/filesystem.h"

// Shared by the callbacks, start-up, shutdown and the loop runner; each reads and sets these
// fields directly.
FrameState gFrame;

namespace {

void LeaveLoop() { RunLoop(RtString()); }

// A debugger stop clears the pause flag without calling the program's resume function.
void LeavePause() { gFrame.paused = false; }

// The frame's part in what the runtime does at the end and at a debugger stop.
void RegisterFrameHandlers() {
    SetEndHandlers(EndHandlers{LeaveLoop, EngineShutdown});
    DebugAddStopHook(ChannelsFlushAll);
    DebugAddStopHook(LeavePause);
    FrameJoinProcesses();
}

}  // namespace

// The table ends at the first entry with a null function; the first entry whose name matches is
// returned.
void (*FindFunction(const char* name, uint32_t length))() {
    for (const FunctionEntry* e = FunctionTable; e->function; ++e) {
        if (strlen(e->name) == length && memcmp(e->name, name, length) == 0) return e->function;
    }
    return nullptr;
}

RtString CommandLine() { return gFrame.commandLine; }
void SetCommandLine(const RtString& text) { gFrame.commandLine = text; }
RtString StartFolder() { return gFrame.startFolder; }

// Called while a loop runs, this only records the next loop and clears the current one, so the
// running loop ends once its function returns. Example: loop A calls RunLoop("B"); A returns, the
// inner loop ends, B becomes current and runs. A name not in the table ends the runner.
void RunLoop(const RtString& name) {
    if (!gFrame.currentLoop.empty()) {
        gFrame.pendingLoop = name;
        gFrame.currentLoop = RtString();
        return;
    }
    gFrame.pendingLoop = RtString();
    gFrame.currentLoop = name;
    while (!gFrame.currentLoop.empty()) {
        void (*fn)() = FindFunction(gFrame.currentLoop.buffer, gFrame.currentLoop.length);
        if (!fn) return;
        do {
            fn();
        } while (!gFrame.currentLoop.empty());
        gFrame.currentLoop = gFrame.pendingLoop;
    }
}

int32_t WinMain(void* instance, void* /*previous*/, const char* /*commandTail*/, int32_t showCommand) {
    // The command line was built by the process entry (SetCommandLine).
    RegisterFrameHandlers();
    DebugAttach();
    gFrame.startFolder = GetCurrentDir();
    ProgramSetup();
    EngineStartup(instance, showCommand, gSettings.projectName.c_str());
    // The program's main starts with the error code and lines at zero.
    gError.lastErrorCode = 0;
    gError.errorLine = 0;
    gError.currentLine = 0;
    int32_t result = ProgramMain();
    static const char kLoop[] = "ZTX_ON_LOOP";
    // The loop runs only when the program defines ZTX_ON_LOOP.
    if (FindFunction(kLoop, sizeof kLoop - 1)) RunLoop(RtString(kLoop));
    EndProgram();
    return result;
}

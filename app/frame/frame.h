// frame.h - the frame around a compiled program: the process entry, engine
// start-up and shutdown, the loop runner and the command line. The compiled
// program supplies ProgramSetup, ProgramMain and its FunctionTable, and fills
// in gSettings in ProgramSetup.
//
// The frame is the top of the engine: the runtime and the engine modules reach
// it only through the handlers it registers at start-up (the end of the
// program, the hooks run before the debugger stops the program).
#pragma once

#include <cstdint>

#include "runtime/core/project_settings.h"
#include "runtime/core/rt_string.h"

struct FunctionEntry {
    void (*function)();
    const char* name;
};

// Supplied by the compiled program.
void ProgramSetup();
int32_t ProgramMain();
extern const FunctionEntry FunctionTable[];
// Emitted with the program by the build (ztx_add_program): false for a program
// that never opens the window, whose start-up then skips the window's steps.
extern const bool kProgramUsesWindow;

// Frame globals.
struct FrameState {
    RtString commandLine;
    RtString baseTitle;
    RtString currentLoop;
    RtString pendingLoop;
    bool autoPause;
    bool paused;
    bool started;        // EngineStartup ran its first step
    bool quitCalled;     // EngineShutdown called the quit function
    RtString exeFolder;  // the executable's folder, forward slashes, no trailing slash
    RtString startFolder;  // the working folder the process was started in, ending in "/"
};
extern FrameState gFrame;

int32_t WinMain(void* instance, void* previous, const char* commandTail, int32_t showCommand);
int32_t EngineStartup(void* instance, int32_t showCommand, const char* title);
void EngineShutdown();
void RunLoop(const RtString& name);

// Finds a function by exact name (same length, same bytes, same case) in the
// program's table, the first entry that matches; null when absent.
void (*FindFunction(const char* name, uint32_t length))();
void (*FindFunction(const RtString& name))();

// Calls the program's function of that name: 1 when it was there, else 0 (a
// missing function other than "ZTX_ON_QUIT" and "ZTX_WIN32_MSG" is reported to
// an attached debugger as: CALLBYNAME "name" *** failed ***).
int32_t CALLBYNAME(const RtString& name);
// Pauses (non-zero, when pausing is allowed) or resumes the program, calling
// its "ZTX_ON_PAUSE" or "ZTX_ON_RESUME" function on a change; the function
// sees the new state.
void SetPaused(int32_t flag);
// Allows (non-zero) or forbids pausing; forbidding it resumes a paused program.
void AutoPause(int32_t on);
// Joins the process commands to the frame: the window steps around a process
// start and the engine shutdown before the program is left.
void FrameJoinProcesses();
// Tells the graphics module what window events mean to the program.
void FrameJoinGraphics();
// Tells InputText how to keep the screen behind the text and print it.
void FrameJoinInputText();

// The command line as a program reads and replaces it.
RtString CommandLine();
void SetCommandLine(const RtString& text);
// The folder the process was started from (start-up then moves to the
// executable's folder): where a file named on the command line is looked for.
RtString StartFolder();

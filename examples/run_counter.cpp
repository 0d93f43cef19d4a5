// run_counter.cpp - example program: counts its runs in a line file beside
// the executable, asks another program for the system's name, and says
// goodbye from its quit function. Written as the compiler emits a program
// with debugging off. Its source:
//
//    runs = GetFileLineInt("runs.txt", 0) + 1     ' line 0: how many runs so far
//    PutFileLineNumber "runs.txt", 0, runs
//    PutFileLine "runs.txt", 1, "last user: " + GetEnv("USER")
//    StdOut "run " + runs + " (" + GetFileLine("runs.txt", 1) + ")" + Chr(10)
//    started = RunProcess("uname -s", 1, 0, code#)
//    StdOut "uname started=" + started + " exit code=" + code# + Chr(10)
//
//    Function ZTX_ON_QUIT()
//      StdOut "bye" + Chr(10)                     ' runs.txt is written back at the end
//    End Function
#include "app/frame/frame.h"
#include "runtime/files/line_files.h"
#include "runtime/platform/processes.h"

namespace {
int32_t runs = 0;
int32_t started = 0;
double code = 0;

void ZTX_ON_QUIT() { StdOut(RtString("bye\n")); }
}  // namespace

void ProgramSetup() {
    gSettings.projectName = "runcounter";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    runs = GetFileLineInt(RtString("runs.txt"), 0) + 1;
    PutFileLineNumber(RtString("runs.txt"), 0, static_cast<double>(runs));
    PutFileLine(RtString("runs.txt"), 1, RtString("last user: ") + GetEnv(RtString("USER")));
    StdOut(RtString("run ") + runs + " (" + GetFileLine(RtString("runs.txt"), 1) + ")\n");
    started = RunProcess(RtString("uname -s"), 1, 0, code);
    StdOut(RtString("uname started=") + started + " exit code=" + code + "\n");
    return 0;
}

const FunctionEntry FunctionTable[] = {
    {ZTX_ON_QUIT, "ZTX_ON_QUIT"},
    {nullptr, nullptr},
};

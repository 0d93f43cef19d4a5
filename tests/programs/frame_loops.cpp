// frame_loops.cpp - a program as the compiler emits it, with loop functions:
// prints its working folder and command line, runs loop A three turns, switches
// to B for two turns, then stops the loop phase. ProgramMain returns 5, which
// never becomes the exit status.
#include <unistd.h>

#include <cstdio>

#include "app/frame/frame.h"
#include "runtime/diag/debug.h"

namespace {
struct ProgramState {
    int turnsA;
    int turnsB;
};
ProgramState gProg;

void LoopA() {
    printf("A%d\n", ++gProg.turnsA);
    if (gProg.turnsA == 3) {
        RunLoop(RtString("LOOP_B"));
        printf("A still running after the switch request\n");
    }
}

void LoopB() {
    printf("B%d\n", ++gProg.turnsB);
    if (gProg.turnsB == 2) RunLoop(RtString());
}

void OnLoop() {
    printf("main loop\n");
    RunLoop(RtString("LOOP_A"));
}

DebugProgramStart gStaticInit;
}  // namespace

void ProgramSetup() {
    gSettings.projectName = "frameloops";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 1;
}

int32_t ProgramMain() {
    DebugVariableTable frame;
    frame.count = 0;
    DebugEnterRoutine();
    LineHook(0, 1, &frame);
    char cwd[1024];
    printf("cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    LineHook(0, 2, &frame);
    printf("cmd=%s\n", CommandLine().c_str());
    LineHook(0, 3, &frame);
    DebugLeaveRoutine();
    return 5;
}

const FunctionEntry FunctionTable[] = {
    {LoopA, "LOOP_A"},
    {LoopB, "LOOP_B"},
    {OnLoop, "ZTX_ON_LOOP"},
    {nullptr, nullptr},
};

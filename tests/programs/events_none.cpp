// events_none.cpp - a program as the compiler emits it with no functions at
// all: calls by name find nothing, and pausing changes only the state. Under a
// debugger the missing functions other than the quit and window-message
// events are reported.
#include <cstdio>

#include "app/frame/frame.h"
#include "runtime/diag/debug.h"

namespace {
DebugProgramStart gStaticInit;
}  // namespace

void ProgramSetup() {
    gSettings.projectName = "eventsnone";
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
    printf("quit=%d\n", CALLBYNAME(RtString("ZTX_ON_QUIT")));
    printf("message=%d\n", CALLBYNAME(RtString("ZTX_WIN32_MSG")));
    printf("missing=%d\n", CALLBYNAME(RtString("Missing")));
    SetPaused(1);
    printf("paused=%d\n", gFrame.paused ? 1 : 0);
    DebugLeaveRoutine();
    return 0;
}

const FunctionEntry FunctionTable[] = {
    {nullptr, nullptr},
};

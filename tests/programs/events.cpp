// events.cpp - a program as the compiler emits it, with event functions and a
// function it calls by name. Its main routine calls functions by name (exact
// case only), drives the pause state through SetPaused and AutoPause, and
// ends; the quit function runs once as the engine shuts down.
#include <cstdio>

#include "app/frame/frame.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"

namespace {
DebugProgramStart gStaticInit;

void OnPause() { printf("pause paused=%d\n", gFrame.paused ? 1 : 0); }
void OnResume() { printf("resume paused=%d\n", gFrame.paused ? 1 : 0); }
void OnQuit() {
    printf("quit\n");
    StopProgram();  // the end command inside the quit function changes nothing
}
void Custom() { printf("custom\n"); }

void Show(const char* what) { printf("%s paused=%d\n", what, gFrame.paused ? 1 : 0); }
}  // namespace

void ProgramSetup() {
    gSettings.projectName = "events";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 1;
}

int32_t ProgramMain() {
    printf("found=%d\n", CALLBYNAME(RtString("Custom")));
    printf("lower=%d\n", CALLBYNAME(RtString("custom")));
    printf("prefix=%d\n", CALLBYNAME(RtString("Custo")));
    SetPaused(1);
    SetPaused(1);
    Show("after two pauses");
    SetPaused(0);
    SetPaused(0);
    Show("after two resumes");
    SetPaused(1);
    AutoPause(0);
    Show("after AutoPause 0");
    SetPaused(1);
    Show("pausing forbidden");
    AutoPause(1);
    SetPaused(1);
    Show("pausing allowed again");
    return 0;
}

const FunctionEntry FunctionTable[] = {
    {Custom, "Custom"},
    {OnPause, "ZTX_ON_PAUSE"},
    {OnResume, "ZTX_ON_RESUME"},
    {OnQuit, "ZTX_ON_QUIT"},
    {nullptr, nullptr},
};

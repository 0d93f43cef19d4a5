// debug_basic.cpp - a small program as the compiler emits it with debugging on,
// for the debugger tests. Its source, with the line numbers passed to LineHook:
//
//    1  count = 7                      ' integer
//    2  ratio# = 2.5                   ' number
//    3  title$ = "zen" + "trix"
//    4  Dim words$(4): words$(0) = "alpha": words$(1) = "beta": words$(2) = "gamma"
//    5  total# = AddUp(count)
//    6  ratio# = ratio# * 2
//    7  OpenFile on a missing file     ' error 3, not fatal
//    8  DebugOutput "main done"
//    9  Print "done count=" + count + " ratio=" + ratio#
//
//   Function AddUp(n)                 ' n: integer local
//   20  sum# = 0                       ' sum: number local, in scope from here
//   21  sum# = n + 1
//   22  title$ = title$ + "!"
//   23  Return sum#
//
// Globals, registered in this order: count (5), ratio (0), title_Str (1),
// words_Str (3), total (0).
#include <cstdio>

#include "app/frame/frame.h"
#include "runtime/core/rt_array.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/errors.h"

namespace {

// The static initialisation resets the debug block before any global registers.
DebugProgramStart gStaticInit;

int32_t count = 0;
double ratio = 0;
RtString title_Str;
RtArray<RtString> words_Str;
double total = 0;

DebugRegistration gRegCount(&gDebugGlobals, "count", kDebugInteger, &count);
DebugRegistration gRegRatio(&gDebugGlobals, "ratio", kDebugNumber, &ratio);
DebugRegistration gRegTitle(&gDebugGlobals, "title_Str", kDebugString, &title_Str);
DebugRegistration gRegWords(&gDebugGlobals, "words_Str", kDebugStringArray, &words_Str);
DebugRegistration gRegTotal(&gDebugGlobals, "total", kDebugNumber, &total);

double AddUp(int32_t n) {
    DebugEnterRoutine();
    DebugVariableTable frame;
    frame.count = 0;
    DebugTableAdd(&frame, "n", kDebugInteger, &n);
    LineHook(0, 20, &frame);
    double sum = 0;
    DebugRegistration regSum(&frame, "sum", kDebugNumber, &sum);
    LineHook(0, 21, &frame);
    sum = n + 1;
    LineHook(0, 22, &frame);
    title_Str += "!";
    LineHook(0, 23, &frame);
    DebugLeaveRoutine();
    return sum;
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "debugbasic";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 1;
}

int32_t ProgramMain() {
    DebugEnterRoutine();
    DebugVariableTable frame;
    frame.count = 0;
    LineHook(0, 1, &frame);
    count = 7;
    LineHook(0, 2, &frame);
    ratio = 2.5;
    LineHook(0, 3, &frame);
    title_Str = RtString("zen") + "trix";
    LineHook(0, 4, &frame);
    Dim(words_Str, 4);
    At(words_Str, 0) = "alpha";
    At(words_Str, 1) = "beta";
    At(words_Str, 2) = "gamma";
    LineHook(0, 5, &frame);
    total = AddUp(count);
    LineHook(0, 6, &frame);
    ratio = ratio * 2;
    LineHook(0, 7, &frame);
    RuntimeError(kErrNoSuchFile);
    LineHook(0, 8, &frame);
    DebugOutput(RtString("main done\n"));
    LineHook(0, 9, &frame);
    printf("done count=%d ratio=%g\n", count, ratio);
    DebugLeaveRoutine();
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

// end_program.cpp - the orderly end of the program, its end command and assertions.
#include "runtime/diag/end_program.h"

#include <cstdio>

#include "host/host_process.h"
#include "runtime/core/project_settings.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/errors.h"

namespace {
// Shared end state: inProgress keeps the end from running twice, exitStatus holds 0 or the first
// fatal code, and handlers are whatever SetEndHandlers last stored.
struct EndState {
    bool inProgress;
    int32_t exitStatus;
    EndHandlers handlers;
};
EndState gEnd;

void LogNumber(int32_t v) {
    char text[16];
    snprintf(text, sizeof text, "%d\n", v);
    LogText(text);
}
}  // namespace

void SetEndHandlers(const EndHandlers& handlers) { gEnd.handlers = handlers; }

bool EndInProgress() { return gEnd.inProgress; }
int32_t ExitStatus() { return gEnd.exitStatus; }

void SetFatalExitStatus(int32_t code) {
    // Only the first fatal code is kept: codes 9 then 7 leave the exit status at 9.
    if (gEnd.exitStatus == 0) gEnd.exitStatus = code;
}

void EndProgram() {
    // A second call, such as FatalError during the shutdown handler, returns here at once, so the
    // end runs once.
    if (gEnd.inProgress) return;
    gEnd.inProgress = true;
    if (gSettings.debugMode) {
        // The end record is four numbers, one per line: last error code, error line less one,
        // current line, current file.
        LogText("-End On Line\n");
        LogNumber(gError.lastErrorCode);
        LogNumber(gError.errorLine - 1);
        LogNumber(gError.currentLine);
        LogNumber(gError.currentFile);
    }
    if (gEnd.handlers.shutdown) gEnd.handlers.shutdown();
    fputs("exit\n", stdout);
    fflush(stdout);
    fflush(stderr);
    HostExit(gEnd.exitStatus);
}

void StopProgram() {
    if (gEnd.handlers.leaveLoop) gEnd.handlers.leaveLoop();
    // Code 0 clears the last error and moves errorLine to the current line before the end.
    RuntimeError(0);
    EndProgram();
}

void Assert(int32_t value) {
    if (value != 0) return;
    char text[48];
    snprintf(text, sizeof text, "Assertion: Value = %d\n", value);
    DebugOutputZ(text);
    FatalError(kErrAssert);
}

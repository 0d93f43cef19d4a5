// errors.cpp - the runtime error state, codes, texts and the fatal path.
#include "runtime/diag/errors.h"

#include <cstdio>

#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"
#include "host/host_debug_link.h"

// As a zero-initialised global it reports no error, and line and file 0, until the first LineHook.
ErrorState gError;

const char* ErrorCodeText(int32_t code) {
    switch (code) {
    case kErrSuccess: return "success";
    case kErrNoSuchFile: return "no such file";
    case kErrOutOfMemory: return "out of memory";
    case kErrOutOfBounds: return "out of bounds";
    case kErrOutOfData: return "out of data";
    default: return "unknown error";
    }
}

int32_t RuntimeError(int32_t code) {
    // errorLine is updated even for code 0, unlike ClearError, which resets only the code.
    gError.errorLine = gError.currentLine;
    gError.lastErrorCode = code;
    if (code == 0) return 0;
    if (gDebuggerAttached) {
        char text[32];
        // The code is sent in hex: 21 goes out as "TXerror: 15\n".
        int n = snprintf(text, sizeof text, "TXerror: %x\n", static_cast<unsigned>(code));
        HostDebugSend(text, static_cast<size_t>(n));
    }
    return code;
}

void ClearError() { gError.lastErrorCode = 0; }

RtString ErrorText() {
    char text[64];
    // The code is padded to four digits; codes without a case, such as 21, read "0021 unknown
    // error".
    snprintf(text, sizeof text, "%.4d %s", gError.lastErrorCode, ErrorCodeText(gError.lastErrorCode));
    return RtString(text);
}

void FatalError(int32_t code) {
    // The status is set before EndProgram, which passes it to HostExit.
    RuntimeError(code);
    SetFatalExitStatus(code);
    EndProgram();
}

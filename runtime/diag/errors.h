// errors.h - the runtime error state, error codes and texts, and the one path
// every fatal failure takes.
//
// Commands report a failure with RuntimeError(code); a fatal failure calls
// FatalError(code), which records it, remembers it as the process's exit status
// and ends the program through EndProgram.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

enum ErrorCode : int32_t {
    kErrSuccess = 0,
    kErrNoSuchFile = 3,
    kErrOutOfMemory = 7,
    kErrArrayAppend = 8,
    kErrOutOfBounds = 9,
    kErrOutOfData = 20,
    kErrAssert = 21,
};

struct ErrorState {
    int32_t lastErrorCode;  // code of the last reported error; 0 = none
    int32_t errorLine;      // currentLine when RuntimeError was last called
    int32_t currentLine;    // line passed to the last LineHook call
    int32_t currentFile;    // source file index passed to the last LineHook call
};
extern ErrorState gError;

// Records the error (and the line it happened on); sends "TX" + "error: %x\n" to
// an attached debugger for non-zero codes. Never ends the program.
int32_t RuntimeError(int32_t code);
void ClearError();
// "%.4d %s" of lastErrorCode and its text, e.g. "0009 out of bounds".
RtString ErrorText();
const char* ErrorCodeText(int32_t code);

// RuntimeError(code), then EndProgram; the process exits with status `code`.
// Returns only when an end is already in progress (the code still becomes the
// exit status), so callers return a neutral value after it.
void FatalError(int32_t code);

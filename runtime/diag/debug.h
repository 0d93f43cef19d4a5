// debug.h - per-line tracking and the external debugger's shared data.
//
// Generated code calls LineHook before every source line with the routine's own
// DebugVariableTable. Globals register themselves in the global table during
// static initialisation through a DebugRegistration record. The DebugBlock is
// read and written by the external debugger while the program is stopped.
//
// Wire layout (64-bit): DebugBlock is 64 bytes: eight 32-bit fields at offsets
// 0..28, then four 64-bit addresses at 32 (breakpoint files), 40 (breakpoint
// lines), 48 (globals), 56 (locals). DebugVariable is 24 bytes: name address,
// type code, padding, storage address. A table is a 32-bit count, 4 bytes of
// padding, then the entries; "globals"/"locals" point at the first entry.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"
#include "runtime/diag/errors.h"

enum DebugTypeCode : int32_t {
    kDebugNumber = 0,        // double
    kDebugString = 1,        // RtString
    kDebugStringArray = 3,   // RtArray<RtString>
    kDebugInteger = 5,       // int32
    kDebugIntArray = 6,      // RtArray<int32_t>
    kDebugNumberArray = 7,   // RtArray<double>
};

struct DebugVariable {
    const char* name;
    int32_t type;
    int32_t pad;
    void* address;
};
static_assert(sizeof(DebugVariable) == 24);

constexpr int kDebugTableSize = 1024;
constexpr int kMaxBreakpoints = 1024;

struct DebugVariableTable {
    int32_t count;
    int32_t pad;
    DebugVariable entries[kDebugTableSize];
};

struct DebugBlock {
    int32_t breakpointCount;  // 0: debugger
    int32_t globalCount;      // 4: runtime at each break
    int32_t localCount;       // 8: runtime at each break
    int32_t breakNext;        // 12: both; 1000 at start, 0 after every break
    int32_t file;             // 16: runtime at each break
    int32_t line;             // 20: runtime at each break
    int32_t stopRequest;      // 24: debugger
    int32_t command;          // 28: both
    const int32_t* breakpointFiles;       // 32
    const int32_t* breakpointLines;       // 40
    const DebugVariable* globals;         // 48
    const DebugVariable* locals;          // 56
};
static_assert(sizeof(DebugBlock) == 64);

enum DebugCommand : int32_t {
    kStepOver = 0,
    kStepInto = 1,
    kStepOut = -1,
    kRun = 100,
};

// Process-wide debug state, in one place so the debugger finds it from the block.
struct DebugState {
    DebugBlock block;
    int32_t callDepth;
    int32_t stepTargetDepth;
    uint32_t breaks;  // lines that took the stop path (a debugger sees them as breaks)
    int32_t breakpointFiles[kMaxBreakpoints];
    int32_t breakpointLines[kMaxBreakpoints];
    bool watched;  // a debugger was attached at start-up: lines go through the stepping state
};
extern DebugState gDebug;
extern DebugVariableTable gDebugGlobals;

// Connects to the debugger that started the program, if any (start-up).
void DebugAttach();
// Runs `hook` before every stop in the debugger (channels write what they hold
// back, the frame leaves its pause). A hook is added once; up to eight.
void DebugAddStopHook(void (*hook)());

// The line hook's path under a debugger: breakpoints, stepping, stops.
void DebugWatchedLine(int32_t file, int32_t line, DebugVariableTable* frame);

// Generated code calls this before every line. Without a debugger it only
// records where the program is.
inline void LineHook(int32_t file, int32_t line, DebugVariableTable* frame) {
    gError.currentFile = file;
    gError.currentLine = line;
    if (!gDebug.watched) [[likely]] return;
    DebugWatchedLine(file, line, frame);
}
void DebuggerBreak(DebugBlock* block);
// "TX" + text to an attached debugger; nothing otherwise.
void DebugOutput(const RtString& text);
void DebugOutputZ(const char* text);

// Adds an entry at index count / removes the entry for `address` (the last
// entry moves into its place).
void DebugTableAdd(DebugVariableTable* table, const char* name, int32_t type, void* address);
void DebugTableRemove(DebugVariableTable* table, void* address);

// Registration record of one global (or one local while it is in scope).
struct DebugRegistration {
    DebugVariableTable* table;
    void* address;
    DebugRegistration(DebugVariableTable* t, const char* name, int32_t type, void* addr)
        : table(t), address(addr) { DebugTableAdd(t, name, type, addr); }
    ~DebugRegistration() { DebugTableRemove(table, address); }
    DebugRegistration(const DebugRegistration&) = delete;
    DebugRegistration& operator=(const DebugRegistration&) = delete;
};

// The program's static initialisation calls this first: callDepth += 1, the
// block and the global table reset.
void DebugProgramInit();
// A program defines one of these before its globals, so that DebugProgramInit
// runs before any of them registers.
struct DebugProgramStart {
    DebugProgramStart() { DebugProgramInit(); }
};

// Routine entry and exit as generated code counts them.
inline void DebugEnterRoutine() { ++gDebug.callDepth; }
inline void DebugLeaveRoutine() { --gDebug.callDepth; }

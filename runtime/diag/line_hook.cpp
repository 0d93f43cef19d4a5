// line_hook.cpp - per-line tracking, breakpoints, stepping, the hooks run
// before the program stops in the debugger, and the debugger's variable tables.
//
// Without a debugger nobody can see the stepping state, so the hook only
// records the line: one flag read and two stores. With a debugger the break-next
// flag starts at 1000, so the program stops on its first line and steps from there.
#include <cstdint>
#include <cstdio>

#include "host/host_debug_link.h"
#include "runtime/diag/check.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"
#include "runtime/diag/errors.h"

// Constant-initialised: valid before any global of the program registers.
DebugState gDebug = {
    {0, 0, 0, 1000, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}, 0, 0, 0, {}, {}, false};
DebugVariableTable gDebugGlobals = {};

namespace {
constexpr int kMaxStopHooks = 8;
struct StopHooks {
    void (*hooks[kMaxStopHooks])();
    int count;
};
StopHooks gStopHooks;
}  // namespace

void DebugAddStopHook(void (*hook)()) {
    for (int i = 0; i < gStopHooks.count; ++i)
        if (gStopHooks.hooks[i] == hook) return;
    ZTX_ASSERT(gStopHooks.count < kMaxStopHooks);
    if (gStopHooks.count < kMaxStopHooks) gStopHooks.hooks[gStopHooks.count++] = hook;
}

void DebugAttach() {
    HostDebugAttach();
    gDebug.watched = gDebuggerAttached;
}

void DebugProgramInit() {
    ++gDebug.callDepth;
    DebugBlock& b = gDebug.block;
    b.breakpointCount = 0;
    b.globalCount = 0;
    b.localCount = 0;
    b.stopRequest = 0;
    b.command = 0;
    b.globals = nullptr;
    b.locals = nullptr;
    b.breakNext = 1000;
    gDebugGlobals.count = 0;
}

void DebugTableAdd(DebugVariableTable* table, const char* name, int32_t type, void* address) {
    if (table->count >= kDebugTableSize) return;  // the compiler's limit; never overrun
    DebugVariable& v = table->entries[table->count++];
    v.name = name;
    v.type = type;
    v.pad = 0;
    v.address = address;
}

void DebugTableRemove(DebugVariableTable* table, void* address) {
    for (int32_t i = 0; i < table->count; ++i) {
        if (table->entries[i].address == address) {
            table->entries[i] = table->entries[--table->count];
            return;
        }
    }
}

void DebuggerBreak(DebugBlock* block);

namespace {
// After a break: clear break-next and act on the step command the debugger left.
inline void FinishBreak(DebugBlock& b) {
    b.breakNext = 0;
    switch (b.command) {
    case kStepOver: gDebug.stepTargetDepth = gDebug.callDepth; b.command = 1; break;
    case kStepInto: gDebug.stepTargetDepth = gDebug.callDepth + 1; b.command = 1; break;
    case kStepOut: gDebug.stepTargetDepth = gDebug.callDepth - 1; b.command = 1; break;
    case kRun: gDebug.stepTargetDepth = 0; b.command = 0; break;
    default: break;
    }
}
}  // namespace

void DebugWatchedLine(int32_t file, int32_t line, DebugVariableTable* frame) {
    DebugBlock& b = gDebug.block;
    bool stop = b.breakNext != 0 || (b.command != 0 && gDebug.callDepth <= gDebug.stepTargetDepth);
    if (!stop) {
        int32_t n = b.breakpointCount;
        if (n > kMaxBreakpoints) n = kMaxBreakpoints;
        for (int32_t i = 0; i < n; ++i) {
            if (gDebug.breakpointLines[i] == line && gDebug.breakpointFiles[i] == file) {
                stop = true;
                break;
            }
        }
        if (!stop) return;
    }
    if (b.stopRequest != 0) {
        StopProgram();
        return;
    }
    ++gDebug.breaks;
    if (gDebuggerAttached) {  // without a debugger nobody reads the block: skip filling it
        b.line = line;
        b.file = file;
        b.globalCount = gDebugGlobals.count;
        b.globals = gDebugGlobals.entries;
        b.localCount = frame ? frame->count : 0;
        b.locals = frame ? frame->entries : nullptr;
        b.breakpointFiles = gDebug.breakpointFiles;
        b.breakpointLines = gDebug.breakpointLines;
        DebuggerBreak(&b);
    }
    FinishBreak(b);
}

void DebuggerBreak(DebugBlock* block) {
    if (!gDebuggerAttached) return;
    // Written lines reach the disk (and the like) before anyone can look while we wait.
    for (int i = 0; i < gStopHooks.count; ++i) gStopHooks.hooks[i]();
    char message[32];
    int n = snprintf(message, sizeof message, "BP%llx",
                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block)));
    HostDebugSend(message, static_cast<size_t>(n));
}

void DebugOutput(const RtString& text) {
    if (!gDebuggerAttached) return;
    RtString message("TX");
    message += text;
    HostDebugSend(message.buffer, message.length);
}

void DebugOutputZ(const char* text) {
    if (!gDebuggerAttached) return;
    DebugOutput(RtString(text));
}

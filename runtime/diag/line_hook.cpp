// line_hook.cpp - per-line tracking, breakpoints, stepping and the debugger's
// variable tables.
//
// Without a debugger the program still takes the "stop" path on every line (the
// break-next flag starts at 1000 and stepping stays on), but that path only
// fills the block and reads one flag: no allocation, no system call.
#include <cstdint>
#include <cstdio>

#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"
#include "runtime/diag/errors.h"
#include "app/frame/frame.h"
#include "host/host_debug_link.h"
#include "runtime/files/file_channels.h"

// Constant-initialised: valid before any global of the program registers.
DebugState gDebug = {
    {0, 0, 0, 1000, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}, 0, 0, 0, {}, {}, {0, 0, nullptr}, false};
DebugVariableTable gDebugGlobals = {};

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

void LineHookSlow(int32_t file, int32_t line, DebugVariableTable* frame) {
    gError.currentFile = file;
    gError.currentLine = line;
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
    // Written lines reach the disk before anyone can look at them while we wait.
    ChannelsFlushAll();
    char message[32];
    int n = 0;
    if (gDebug.lines.count > 0 && !gDebug.linesAnnounced) {
        gDebug.linesAnnounced = true;
        n = snprintf(message, sizeof message, "LT%llx",
                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&gDebug.lines)));
        HostDebugSend(message, static_cast<size_t>(n));
    }
    n = snprintf(message, sizeof message, "BP%llx",
                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block)));
    HostDebugSend(message, static_cast<size_t>(n));
    gFrame.paused = false;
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

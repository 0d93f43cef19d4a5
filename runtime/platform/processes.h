// processes.h - other processes, the platform shell, the environment, pausing
// and the standard streams.
//
// Command lines are split by the rules of command_line_split.h and run without
// a shell: what an argument holds reaches the program literally. The window
// steps around a process start (leaving full screen before, bringing the
// window back to the front after) and the engine shutdown before the program
// is left are the frame's: it registers them with ProcessSetHooks.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

struct ProcessHooks {
    void (*leaveFullScreen)();  // before a process starts; may be null
    void (*activateWindow)();   // after it started (or failed to); may be null
    void (*shutdownEngine)();   // before the program is left; may be null
    bool (*allowEscape)();      // the program may be left; null: allowed
};
void ProcessSetHooks(const ProcessHooks& hooks);

// Starts the command line; with wait != 0 waits for the program to end and
// stores its exit status (128 + signal number when a signal ended it) in
// exitCode. Returns 1 when the program started, 0 otherwise (exitCode 0).
// `show` asks for the child's window to be shown or hidden, which a program
// here decides for itself; it is accepted and has no effect.
int32_t RunProcess(const RtString& commandLine, double wait, double show, double& exitCode);
// Shuts the engine down, starts the command line and ends the process with
// status 0, without the end record or "exit".
[[noreturn]] void RunAndExit(const RtString& commandLine);
// Hands the file to the desktop's opener ("xdg-open", the file as its one
// argument). When the program may be left (allow escape), the engine is shut
// down first and the program ends afterwards.
void ShellOpen(const RtString& file);

// The variable's value, "" when unset; for an empty name every "name=value"
// string of the process, each followed by a line feed.
RtString GetEnv(const RtString& name);
// name := name + "=" + value, then the variable is set from that text (split at
// its first "="); an empty value removes the variable.
void PutEnv(RtString& name, const RtString& value);
void Sleep(int32_t milliseconds);

// The text (up to its first zero byte) to standard output / error, flushed.
void StdOut(const RtString& text);
void StdErr(const RtString& text);
// One line of at most 4,095 bytes from standard input without its line feed;
// "" at the end of the input. The rest of a longer line is the next line.
RtString StdIn();

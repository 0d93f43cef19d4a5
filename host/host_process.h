// host_process.h - the process itself: ending it, its terminal, pausing it,
// and running other programs (collecting one's output, or starting one the
// program may wait for).
#pragma once

#include <cstddef>
#include <cstdint>

// Ends the process with `status` after the exit handlers and static destructors.
[[noreturn]] void HostExit(int32_t status);
// Ends the process at once, skipping them (a failure found while ending).
[[noreturn]] void HostExitNow(int32_t status);

// Lets a write past the file-size limit (ulimit -f) fail with an error the
// file commands report, instead of the signal that would end the process
// without a word.
void HostIgnoreFileSizeSignal();

// True when standard error is a terminal (a person may be watching).
bool HostStandardErrorIsTerminal();

// Binds standard input and output to the controlling terminal when there is one.
void HostAttachTerminal();

// Runs argv[0] (found on the search path) with standard input and error on
// /dev/null, and collects its standard output into out: at most `capacity`
// bytes are kept, *overflow tells whether it printed more. Returns the exit
// status, or -1 when it could not be started or did not exit normally.
int32_t HostRunCapture(char* const* argv, char* out, size_t capacity, size_t* length, bool* overflow);

// Starts argv[0] (searched on the path when it holds no "/") with argv, the
// process's environment and working folder, and no shell. The child gets
// standard input, output and error and nothing else of the process's open
// files; signals the engine ignores are back to their defaults in it. Returns
// the child's id, or -1 when it could not be started (missing program
// included). Children that ended without being waited for are collected here.
int64_t HostSpawn(char* const* argv);
// Waits without a time limit for a child started by HostSpawn; true with its
// exit status in *code (128 + the signal's number when a signal ended it).
bool HostWaitChild(int64_t pid, int32_t* code);
// The program will not wait for this child: it is collected once it has ended
// (at a later HostSpawn), so it does not linger as a zombie.
void HostReleaseChild(int64_t pid);


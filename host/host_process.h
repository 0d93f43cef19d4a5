// host_process.h - the process itself: ending it, its terminal, and running
// another program whose output the engine reads.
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

// Binds standard input and output to the controlling terminal when there is one.
void HostAttachTerminal();

// Runs argv[0] (found on the search path) with standard input and error on
// /dev/null, and collects its standard output into out: at most `capacity`
// bytes are kept, *overflow tells whether it printed more. Returns the exit
// status, or -1 when it could not be started or did not exit normally.
int32_t HostRunCapture(char* const* argv, char* out, size_t capacity, size_t* length, bool* overflow);

// host_debug_link.h - the link to an external debugger on Linux.
//
// A debugger starts the program with ZTX_DEBUG_FD naming an inherited, connected
// stream socket. Each debug-output string is one message: a 4-byte little-endian
// length, then the bytes. After sending, the program waits for one byte back;
// while it waits, the debugger reads and writes its memory.
#pragma once

#include <cstddef>

// Decided once (HostDebugAttach at start-up) and kept in a flag; cleared when
// the socket fails.
extern bool gDebuggerAttached;

void HostDebugAttach();
// Sends one message and waits for the debugger's one-byte reply. Does nothing
// without a debugger.
void HostDebugSend(const char* bytes, size_t n);

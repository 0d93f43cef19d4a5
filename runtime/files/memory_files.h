// memory_files.h - names for blocks of memory that stand where a path is expected.
//
// A memory-file name is "mem://" + the size ("%8x": eight characters, blank
// padded) + "." + the address (lower-case hexadecimal, at least 8 digits). Only
// blocks that runtime code has registered here and not yet unregistered can be
// named: a name whose address and size do not match a live registered block is
// not found, so a program can never make a channel read arbitrary memory.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

// True when the text starts with "mem://".
bool IsMemoryFileName(const char* name);
// Registers a block (not owned; the caller keeps it alive until it unregisters
// it) and returns its name. Sizes above 0xffffffff cannot be named: the result
// is then empty and nothing is registered.
RtString MemoryFileRegister(const void* data, uint64_t size);
// Forgets the block at `data`; channels standing on it read nothing more.
void MemoryFileUnregister(const void* data);
// Parses a name; true with the block's bytes and size when it names a live
// registered block exactly (same address, same size).
bool MemoryFileResolve(const char* name, const uint8_t** data, int64_t* size);
// True while the block (address and size) is registered.
bool MemoryFileAlive(const uint8_t* data, int64_t size);

// memory_files.h - names for blocks of memory that stand where a path is expected.
//
// A memory-file name is "mem://" + the size ("%8x": eight characters, blank
// padded) + "." + the address (lower-case hexadecimal, at least 8 digits). Only
// blocks that runtime code has registered here and not yet unregistered can be
// named: a name whose address and size do not match a live registered block is
// not found, so a program can never make a channel read arbitrary memory.
//
// A block may also be handed over to the registry (MemoryFileAdopt). Such a
// block lives while anyone holds it: the one who adopted it, and every channel
// standing on it. The last MemoryFileDrop frees it and its name stops
// resolving. Holds are counted by ticket, not by address, so a stale drop can
// never reach a later block that happens to share the address.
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
// Adopted blocks are not touched (they go with their last hold).
void MemoryFileUnregister(const void* data);
// Registers a block the registry then owns, with one hold for the caller, and
// sets *name to its name. `release` frees the block after the last drop.
// Returns the caller's ticket, or 0 (nothing registered, the caller still owns
// the block) when it cannot be named.
uint32_t MemoryFileAdopt(void* data, uint64_t size, void (*release)(void*), RtString* name);
// Takes one more hold on the registered block at `data`; returns its ticket
// (0 when no block is registered there).
uint32_t MemoryFileHold(const uint8_t* data);
// Gives back one hold. An adopted block is freed when its last hold goes; a
// ticket whose block is already gone is ignored.
void MemoryFileDrop(uint32_t ticket);
// Parses a name; true with the block's bytes and size when it names a live
// registered block exactly (same address, same size).
bool MemoryFileResolve(const char* name, const uint8_t** data, int64_t* size);
// True while the block (address and size) is registered.
bool MemoryFileAlive(const uint8_t* data, int64_t size);

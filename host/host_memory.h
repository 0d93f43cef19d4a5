// host_memory.h - address space for the runtime's allocator: a reserved range
// and large aligned blocks, both offered to the kernel as huge pages.
#pragma once

#include <cstddef>

// Reserves `bytes` of address space, readable and writable, with no memory
// behind a page until it is touched. Null when it cannot be reserved. Never
// given back (it lives as long as the process).
void* HostReserveRange(size_t bytes);
// A block of `bytes` on a 2 MiB boundary; null on failure. free() releases it.
void* HostAllocHugeAligned(size_t bytes);

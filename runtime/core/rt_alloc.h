// rt_alloc.h - the runtime's allocator for string and array storage.
//
// RtAlloc never returns null: a failed allocation is fatal error 7, and the
// program ends (if an end is already in progress the process exits at once with
// status 7 rather than hand out no memory).
#pragma once

#include <cstddef>

void* RtAlloc(size_t bytes);
void RtFree(void* p) noexcept;
// Test hook: the next `count` allocations of at least `minBytes` fail.
void RtAllocFailNext(int count, size_t minBytes);

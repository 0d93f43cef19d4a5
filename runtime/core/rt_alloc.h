// rt_alloc.h - the runtime's allocator for string and array storage.
//
// RtAlloc never returns null: a failed allocation is fatal error 7, and the
// program ends (if an end is already in progress the process exits at once with
// status 7 rather than hand out no memory).
#pragma once

#include <cstddef>

void* RtAlloc(size_t bytes);
void RtFree(void* p) noexcept;
// The same blocks as RtAlloc, but null when there is no memory: for sizes that
// come from outside data, where running short is an answer, not the end.
void* RtTryAlloc(size_t bytes) noexcept;
// Test hook: the next `count` allocations of at least `minBytes` fail (RtAlloc
// ends the program, RtTryAlloc returns null).
void RtAllocFailNext(int count, size_t minBytes);

// rt_alloc.cpp - allocation with the runtime's out-of-memory rule.
#include "runtime/core/rt_alloc.h"

#include <unistd.h>

#include <cstdlib>

#include "runtime/diag/errors.h"

namespace {
struct AllocFaults {
    int failCount;
    size_t minBytes;
};
AllocFaults gFaults;
}  // namespace

void RtAllocFailNext(int count, size_t minBytes) {
    gFaults.failCount = count;
    gFaults.minBytes = minBytes;
}

void* RtAlloc(size_t bytes) {
    void* p = nullptr;
    if (gFaults.failCount > 0 && bytes >= gFaults.minBytes) {
        --gFaults.failCount;
    } else {
        p = malloc(bytes ? bytes : 1);
    }
    if (p) return p;
    FatalError(kErrOutOfMemory);
    _exit(kErrOutOfMemory);  // an end was already under way: never hand out nothing
}

void RtFree(void* p) noexcept { free(p); }

// rt_alloc.cpp - allocation with the runtime's out-of-memory rule.
#include "runtime/core/rt_alloc.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/diag/errors.h"

namespace {
// Blocks this large (a program's first Dim of millions of strings) are placed
// on 2 MiB boundaries and offered to the kernel as huge pages: touching them
// then costs a few faults instead of one per 4 KiB page.
constexpr size_t kHugeBytes = size_t{8} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

void* AllocLarge(size_t bytes) {
    void* p = nullptr;
    if (posix_memalign(&p, kHugePage, bytes) != 0) return nullptr;
    madvise(p, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
    return p;
}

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
        p = bytes >= kHugeBytes ? AllocLarge(bytes) : malloc(bytes ? bytes : 1);
    }
    if (p) return p;
    FatalError(kErrOutOfMemory);
    _exit(kErrOutOfMemory);  // an end was already under way: never hand out nothing
}

void RtFree(void* p) noexcept { free(p); }

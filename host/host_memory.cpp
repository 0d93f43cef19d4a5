// host_memory.cpp - mmap, posix_memalign and madvise on Linux.
#include "host/host_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {
// 2 MiB, used both as the alignment of blocks and as the unit that the huge-page advice is rounded
// down to.
constexpr size_t kHugePage = size_t{2} << 20;
}  // namespace

void* HostReserveRange(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // The madvise result is ignored, so the reservation is returned even when the kernel refuses
    // huge pages for it.
    madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

void* HostAllocHugeAligned(size_t bytes) {
    void* p = nullptr;
    if (posix_memalign(&p, kHugePage, bytes) != 0) return nullptr;
    // The advice covers whole 2 MiB units only. A 5 MiB block, for example, gets advice for its
    // first 4 MiB.
    madvise(p, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
    return p;
}

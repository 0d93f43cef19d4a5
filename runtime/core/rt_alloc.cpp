// rt_alloc.cpp - allocation with the runtime's out-of-memory rule.
//
// Three kinds of block:
// - small blocks (string buffers, which come in 16-byte steps, and other
//   records up to 2 KiB) come from a pool of size classes carved out of one
//   reserved address range offered to the kernel as huge pages: a program that
//   stores a million strings then takes a few hundred page faults instead of
//   tens of thousands, and a freed block is reused by the next of its size;
// - large blocks (8 MiB and more, such as the first Dim of millions of
//   strings) are placed on 2 MiB boundaries and offered as huge pages too;
// - everything else, and everything when the range cannot be reserved, comes
//   from the C library.
// Sanitizer builds use the C library for every block so that the sanitizers
// see each one.
#include "runtime/core/rt_alloc.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "host/host_memory.h"
#include "host/host_process.h"
#include "runtime/diag/errors.h"

namespace {

constexpr size_t kHugeBytes = size_t{8} << 20;

// ---- the small-block pool ---------------------------------------------------

constexpr size_t kGrain = 16;                 // size classes in steps of 16 bytes
constexpr size_t kSmallMax = 2048;            // largest pooled block (header excluded)
constexpr size_t kClasses = kSmallMax / kGrain;
constexpr size_t kHeader = 16;                // keeps blocks 16-byte aligned; holds the class
constexpr size_t kReserve = size_t{16} << 30; // address range reserved (no memory until touched)

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;  // strings may be made on another thread
    bool tried;                                // the range was asked for
    char* base;                                // reserved range, or null
    char* next;                                // first byte never handed out
    char* end;
    FreeBlock* free[kClasses + 1];
};
Pool gPool;

struct PoolLock {
    PoolLock() { while (gPool.busy.test_and_set(std::memory_order_acquire)) {} }
    ~PoolLock() { gPool.busy.clear(std::memory_order_release); }
};

// Under AddressSanitizer every block goes to the sanitizer's allocator, so it
// sees each one (GCC says so with a macro, clang through __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define ZTX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZTX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(ZTX_ADDRESS_SANITIZER)
constexpr bool kPoolEnabled = false;
#else
constexpr bool kPoolEnabled = true;
#endif

bool ReserveRange() {
    gPool.tried = true;
    void* p = HostReserveRange(kReserve);
    if (!p) return false;
    gPool.base = static_cast<char*>(p);
    gPool.next = gPool.base;
    gPool.end = gPool.base + kReserve;
    return true;
}

inline bool InPool(const void* p) {
    const char* c = static_cast<const char*>(p);
    return gPool.base && c >= gPool.base && c < gPool.end;
}

void* PoolAlloc(size_t bytes) {
    size_t cls = (bytes + kGrain - 1) / kGrain;
    if (cls == 0) cls = 1;
    PoolLock lock;
    if (!gPool.base && (gPool.tried || !ReserveRange())) return nullptr;
    char* block;
    if (FreeBlock* f = gPool.free[cls]) {
        gPool.free[cls] = f->next;
        block = reinterpret_cast<char*>(f) - kHeader;
    } else {
        size_t need = kHeader + cls * kGrain;
        if (static_cast<size_t>(gPool.end - gPool.next) < need) return nullptr;
        block = gPool.next;
        gPool.next += need;
        *reinterpret_cast<uint32_t*>(block) = static_cast<uint32_t>(cls);
    }
    return block + kHeader;
}

void PoolFree(void* p) {
    uint32_t cls = *reinterpret_cast<uint32_t*>(static_cast<char*>(p) - kHeader);
    PoolLock lock;
    auto* f = static_cast<FreeBlock*>(p);
    f->next = gPool.free[cls];
    gPool.free[cls] = f;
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

// True when the test hook makes this allocation fail.
static bool FaultHere(size_t bytes) {
    if (gFaults.failCount <= 0 || bytes < gFaults.minBytes) return false;
    --gFaults.failCount;
    return true;
}

void* RtAlloc(size_t bytes) {
    void* p = nullptr;
    if (FaultHere(bytes)) {
        // p stays null: the failure path below
    } else if (bytes >= kHugeBytes) {
        p = HostAllocHugeAligned(bytes);
    } else {
        if (kPoolEnabled && bytes <= kSmallMax) p = PoolAlloc(bytes);
        if (!p) p = malloc(bytes ? bytes : 1);
    }
    if (p) return p;
    FatalError(kErrOutOfMemory);
    HostExitNow(kErrOutOfMemory);  // an end was already under way: never hand out nothing
}

void* RtTryAlloc(size_t bytes) noexcept {
    if (FaultHere(bytes)) return nullptr;
    if (bytes >= kHugeBytes) return HostAllocHugeAligned(bytes);
    void* p = kPoolEnabled && bytes <= kSmallMax ? PoolAlloc(bytes) : nullptr;
    return p ? p : malloc(bytes ? bytes : 1);
}

void RtFree(void* p) noexcept {
    if (kPoolEnabled && InPool(p)) {
        PoolFree(p);
        return;
    }
    free(p);
}

// net_lock.cpp - the owner-aware lock. The owner is written only by the thread
// that holds the mutex, so a thread reading its own number there can only be
// the holder; other threads may read a stale value, which is never their own.
#include "engine/net/net_lock.h"

#include <cstdlib>

#include "host/host_threads.h"

NetLock::NetLock() : mutex_(HostMutexCreate()) {
    if (!mutex_) abort();   // made once at process start; nothing can run without it
}

NetLock::~NetLock() { HostMutexDestroy(mutex_); }

int32_t NetLock::Lock() {
    uint64_t self = HostThreadSelf();
    if (owner_.load(std::memory_order_relaxed) == self) return kNetLockHeldTwice;
    HostMutexLock(mutex_);
    owner_.store(self, std::memory_order_relaxed);
    return 0;
}

bool NetLock::Unlock() {
    if (owner_.load(std::memory_order_relaxed) != HostThreadSelf()) return false;
    owner_.store(0, std::memory_order_relaxed);
    HostMutexUnlock(mutex_);
    return true;
}

bool NetLock::HeldByCaller() const { return owner_.load(std::memory_order_relaxed) == HostThreadSelf(); }

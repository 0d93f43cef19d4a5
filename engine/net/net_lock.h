// net_lock.h - the lock of the message-networking state: a plain mutex that
// knows its owner. Taking it again on the thread that holds it fails at once
// (error 36) rather than blocking that thread for ever, and only the owner can
// release it.
#pragma once

#include <atomic>
#include <cstdint>

struct HostMutex;

constexpr int32_t kNetLockHeldTwice = 36;

class NetLock {
public:
    NetLock();
    ~NetLock();
    NetLock(const NetLock&) = delete;
    NetLock& operator=(const NetLock&) = delete;

    // 0 when taken; kNetLockHeldTwice, without waiting, when the calling
    // thread holds it already.
    int32_t Lock();
    // False (and nothing released) when the calling thread is not the owner.
    bool Unlock();
    bool HeldByCaller() const;

private:
    HostMutex* mutex_;
    std::atomic<uint64_t> owner_{0};
};

// Holds the lock for a scope; `held` is false when it could not be taken.
class NetLockScope {
public:
    explicit NetLockScope(NetLock& lock) : lock_(lock), held(lock.Lock() == 0) {}
    ~NetLockScope() {
        if (held) lock_.Unlock();
    }
    NetLockScope(const NetLockScope&) = delete;
    NetLockScope& operator=(const NetLockScope&) = delete;

private:
    NetLock& lock_;

public:
    const bool held;
};

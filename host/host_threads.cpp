// host_threads.cpp - threads, mutexes and sleeps on the C++ library's threads
// (POSIX threads underneath).
#include "host/host_threads.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

struct HostThread {
    std::thread thread;
};

struct HostMutex {
    std::mutex mutex;
};

namespace {
std::atomic<uint64_t> gNextThreadNumber{1};
thread_local uint64_t tThreadNumber = 0;
}  // namespace

HostThread* HostThreadStart(void (*body)(void*), void* argument) {
    // The nothrow new returns null on allocation failure instead of throwing, so callers only need
    // to check for nullptr.
    HostThread* t = new (std::nothrow) HostThread;
    if (!t) return nullptr;
    try {
        // std::thread throws std::system_error when no thread can be started; the handle is then
        // freed and null returned.
        t->thread = std::thread(body, argument);
    } catch (...) {
        delete t;
        return nullptr;
    }
    return t;
}

void HostThreadJoin(HostThread* thread) {
    if (!thread) return;
    // The handle is deleted after the join, so the pointer must not be used again.
    if (thread->thread.joinable()) thread->thread.join();
    delete thread;
}

uint64_t HostThreadSelf() {
    // Numbers start at 1 and are assigned on a thread's first call; 0 marks a thread that has none
    // yet. Relaxed ordering is enough, since fetch_add alone keeps them unique.
    if (tThreadNumber == 0) tThreadNumber = gNextThreadNumber.fetch_add(1, std::memory_order_relaxed);
    return tThreadNumber;
}

HostMutex* HostMutexCreate() { return new (std::nothrow) HostMutex; }
void HostMutexDestroy(HostMutex* mutex) { delete mutex; }
void HostMutexLock(HostMutex* mutex) { mutex->mutex.lock(); }
void HostMutexUnlock(HostMutex* mutex) { mutex->mutex.unlock(); }

void HostSleepMilliseconds(int32_t milliseconds) {
    // A zero or negative time yields the processor once instead of sleeping.
    if (milliseconds <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

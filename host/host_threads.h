// host_threads.h - threads, plain mutexes and short sleeps for the engine's
// one background thread (message networking), in its own terms.
//
// A thread started here is joinable and must be joined once; the engine joins
// it when it stops the service, so that no thread outlives the engine.
#pragma once

#include <cstdint>

struct HostThread;
struct HostMutex;

// Starts body(argument) on a new thread; null when the thread cannot be made.
HostThread* HostThreadStart(void (*body)(void*), void* argument);
// Waits for the thread to end and frees it; null is ignored.
void HostThreadJoin(HostThread* thread);
// A number naming the calling thread, never 0.
uint64_t HostThreadSelf();

// A plain, non-recursive mutex; null when it cannot be made.
HostMutex* HostMutexCreate();
void HostMutexDestroy(HostMutex* mutex);
void HostMutexLock(HostMutex* mutex);
void HostMutexUnlock(HostMutex* mutex);

// Sleeps at least the given milliseconds (0 or less: gives the processor up once).
void HostSleepMilliseconds(int32_t milliseconds);

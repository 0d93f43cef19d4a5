// check.h - ZTX_ASSERT, the statement of a run-time invariant the code relies on.
//
// Checked in the sanitizer build (ZTX_CHECKS, set by ZTX_SANITIZE), where a
// broken invariant prints the condition and its place and aborts; compiled out
// of the release build, where the condition is not evaluated.
#pragma once

[[noreturn]] void CheckFailed(const char* condition, const char* file, int line);

#if defined(ZTX_CHECKS)
#define ZTX_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : CheckFailed(#condition, __FILE__, __LINE__))
#else
#define ZTX_ASSERT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif

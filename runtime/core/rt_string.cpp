// rt_string.cpp - RtString storage, the + family, the comparison family, Len
// and Mid.
//
// A string that cannot be held is the out-of-memory condition, fatal error 7.
#include "runtime/core/rt_string.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/core/rt_alloc.h"
#include "runtime/diag/check.h"
#include "runtime/diag/errors.h"

// Zero-filled because it has static storage. Every string with capacity 0 points here, and Reserve
// and Release compare against its address (IsShared) so that it is never freed.
char g_rtEmptyBuffer[16];

namespace {

// A null pointer counts as empty text, so every entry point that takes a const char* accepts null.
inline uint32_t ZLen(const char* z) { return z ? static_cast<uint32_t>(strlen(z)) : 0; }

// Longest text a string can hold: length, terminator and the 16-byte rounding
// of the capacity must all fit the 32-bit capacity field.
constexpr uint64_t kMaxLength = UINT32_MAX - 16;

// The shared empty block holds nothing; an owned buffer has a capacity in
// 16-byte steps above the length; the text is always followed by a zero byte.
[[maybe_unused]] bool StringValid(const RtString& s) {
    // Used only by the assertions after Assign and Append.
    if (!s.buffer) return false;
    if (IsShared(s)) return s.capacity == 0 && s.length == 0 && s.buffer[0] == 0;
    // length < capacity guarantees room for the terminator that the check then reads.
    return s.capacity % 16 == 0 && s.length < s.capacity && s.buffer[s.length] == 0;
}

// From this length on an append that must grow the buffer makes room for half
// as much again, so that a text built by appends costs linear time. Shorter
// texts grow to what they need (in 16-byte blocks, like every capacity).
constexpr uint32_t kGeometricFrom = 1024;

// Room to reserve when `length` bytes must grow to hold `needed`.
inline uint32_t GrownLength(uint32_t length, uint64_t needed) {
    // Short texts grow to exactly what is needed. Append has already checked that needed is at
    // most kMaxLength, so the narrowing is exact. Example: length 100, needed 150 gives 150.
    if (length < kGeometricFrom) return static_cast<uint32_t>(needed);
    // Example: length 2000, needed 2010 gives grown 3000, so 3000 is reserved and the next appends
    // fit without reallocating.
    uint64_t grown = static_cast<uint64_t>(length) + length / 2;
    if (grown > kMaxLength) grown = kMaxLength;
    return static_cast<uint32_t>(grown > needed ? grown : needed);
}

}  // namespace

// ---- storage -------------------------------------------------------------

void Reserve(RtString& s, uint32_t n, bool keep) {
    // A zero request never allocates, so an empty string keeps the shared block. Capacity only
    // grows here; it never shrinks.
    if (n == 0 || s.capacity >= static_cast<uint64_t>(n) + 1) return;
    // The return lets a caller continue if FatalError comes back. The string is then unchanged,
    // which is what Assign tests for.
    if (n > kMaxLength) {  // cannot be held: out of memory, and nothing changes
        FatalError(kErrOutOfMemory);
        return;
    }
    // Rounds n+1 down to a multiple of 16 and adds 16, so the result is always a multiple of 16
    // and larger than n. Examples: n=14 gives 16, n=15 gives 32.
    uint64_t cap = ((static_cast<uint64_t>(n) + 1) & ~uint64_t{15}) + 16;
    char* fresh = static_cast<char*>(RtAlloc(cap));
    if (keep && s.length > 0) {
        memcpy(fresh, s.buffer, s.length);
        fresh[s.length] = 0;
    } else {
        // Leaves the new buffer holding empty text. The callers here that pass keep=false set the
        // length themselves afterwards.
        memset(fresh, 0, 4);
    }
    // Freed only after the copy above, because the old text is read from it. The shared block is
    // skipped.
    if (!IsShared(s)) RtFree(s.buffer);
    s.buffer = fresh;
    s.capacity = static_cast<uint32_t>(cap);
    ZTX_ASSERT(s.capacity % 16 == 0 && s.capacity > n);
}

// Frees an owned buffer and points the string back at the shared empty block. The destructor
// relies on this.
void Release(RtString& s) noexcept {
    if (!IsShared(s)) RtFree(s.buffer);
    s.buffer = g_rtEmptyBuffer;
    s.capacity = 0;
    s.length = 0;
}

// Exchanges all three fields, so ownership moves without allocating. The move constructor and move
// assignment use this.
void Swap(RtString& a, RtString& b) noexcept {
    std::swap(a.buffer, b.buffer);
    std::swap(a.capacity, b.capacity);
    std::swap(a.length, b.length);
}

void Assign(RtString& s, const char* bytes, uint32_t n) {
    // Empty assignment keeps the existing capacity. The shared block is never written, so only an
    // owned buffer gets its zero.
    if (n == 0) {
        s.length = 0;
        if (!IsShared(s)) s.buffer[0] = 0;
        return;
    }
    // If the source lies inside this buffer and a reallocation is needed, Reserve would free the
    // source before it is read. So it is copied first and swapped in, and the copy's destructor
    // then frees the old buffer.
    if (s.capacity < static_cast<uint64_t>(n) + 1 && bytes >= s.buffer && bytes < s.buffer + s.capacity) {
        RtString copy(bytes, n);  // `bytes` lies in the buffer about to be replaced
        Swap(s, copy);
        return;
    }
    Reserve(s, n, false);
    // Reserve did not grow the buffer (its fatal error returned), so the string is left as it was.
    if (s.capacity < static_cast<uint64_t>(n) + 1) return;  // an end is under way
    // memmove, because a fitting source may overlap this string's own buffer.
    memmove(s.buffer, bytes, n);
    s.buffer[n] = 0;
    s.length = n;
    ZTX_ASSERT(StringValid(s));
}

void Append(RtString& s, const char* bytes, uint32_t n) {
    if (n == 0) return;
    uint32_t old = s.length;
    // Checks the joined length before anything is allocated, so s is unchanged on failure.
    if (static_cast<uint64_t>(old) + n > kMaxLength) {
        FatalError(kErrOutOfMemory);  // the joined text cannot be held
        return;
    }
    if (s.capacity < static_cast<uint64_t>(old) + n + 1) {
        // `bytes` may point into s itself: keep it alive across the reserve.
        uint32_t room = GrownLength(old, static_cast<uint64_t>(old) + n);
        // The same self-aliasing guard as in Assign: reserving with keep=true would free the
        // buffer that bytes points into.
        if (bytes >= s.buffer && bytes < s.buffer + s.capacity) {
            RtString copy(bytes, n);
            Reserve(s, room, true);
            memcpy(s.buffer + old, copy.buffer, n);
        } else {
            Reserve(s, room, true);
            memcpy(s.buffer + old, bytes, n);
        }
    } else {
        // No growth is needed. Example: s = "abc" in a 16-byte buffer, then s += s copies 3 bytes
        // to offset 3 from its own buffer.
        memmove(s.buffer + old, bytes, n);
    }
    s.length = old + n;
    s.buffer[s.length] = 0;
    ZTX_ASSERT(StringValid(s));
}

// Keeps the current text. The caller fills the buffer and then calls FixLength to set the length.
char* WritableBuffer(RtString& s, uint32_t n) {
    Reserve(s, n, true);
    return s.buffer;
}

void FixLength(RtString& s) {
    if (IsShared(s)) { s.length = 0; return; }
    // The length is taken from the first zero byte the platform call left in the buffer.
    const void* z = memchr(s.buffer, 0, s.capacity);
    if (z) {
        s.length = static_cast<uint32_t>(static_cast<const char*>(z) - s.buffer);
    } else {
        // No zero was found, so the last byte is overwritten to restore the terminator. Example:
        // capacity 32 with no zero gives length 31.
        s.buffer[s.capacity - 1] = 0;
        s.length = s.capacity - 1;
    }
}

void Truncate(RtString& s, int64_t n) {
    // Only shortens. A negative n, or one at or past the length, changes nothing, and the capacity
    // is kept.
    if (n >= 0 && n < s.length) {
        s.buffer[n] = 0;
        s.length = static_cast<uint32_t>(n);
    }
}

void StripControlTail(RtString& s) {
    // Drops every trailing byte 0..31. Example: "ab\r\n" becomes "ab", and a text made only of
    // such bytes becomes empty.
    while (s.length > 0 && static_cast<unsigned char>(s.buffer[s.length - 1]) <= 31) {
        s.buffer[--s.length] = 0;
    }
}

// ---- construction and assignment ------------------------------------------

RtString::RtString() noexcept : buffer(g_rtEmptyBuffer), capacity(0), length(0) {}

// Delegates to the empty state and then appends. Append returns at once for zero bytes, so "" or
// null allocates nothing.
RtString::RtString(const char* z) : RtString() { Append(*this, z, ZLen(z)); }

RtString::RtString(const char* bytes, uint32_t n) : RtString() { Append(*this, bytes, n); }

RtString::RtString(const RtString& other) : RtString() { Append(*this, other.buffer, other.length); }

// Leaves other on the shared empty block, which its destructor releases without freeing anything.
RtString::RtString(RtString&& other) noexcept : RtString() { Swap(*this, other); }

RtString::RtString(int32_t v) : RtString() {
    // A request of 15 gives a 32-byte buffer, more than the at most 11 bytes FormatInt32 writes.
    Reserve(*this, 15, false);
    length = static_cast<uint32_t>(FormatInt32(buffer, v));
    buffer[length] = 0;
}

RtString::RtString(int64_t v) : RtString() {
    // A request of 63 gives an 80-byte buffer for the at most 20 bytes of FormatInt64.
    Reserve(*this, 63, false);
    length = static_cast<uint32_t>(FormatInt64(buffer, v));
    buffer[length] = 0;
}

RtString::RtString(double v) : RtString() {
    // Formatted on the stack first (at most 17 bytes), so Append allocates exactly once.
    char text[32];
    Append(*this, text, static_cast<uint32_t>(FormatDouble(text, v)));
}

RtString::RtString(float v) : RtString(static_cast<double>(v)) {}

RtString::~RtString() { Release(*this); }

RtString& RtString::operator=(const RtString& other) {
    // Equal buffers mean self-assignment, or two strings both on the shared block; neither case
    // needs work.
    if (buffer != other.buffer) Assign(*this, other.buffer, other.length);
    return *this;
}

// A string's capacity never shrinks: an empty or fitting source is copied into
// the buffer already held; only a larger one is taken over.
RtString& RtString::operator=(RtString&& other) noexcept {
    if (this == &other) return *this;
    if (capacity >= static_cast<uint64_t>(other.length) + 1 || other.length == 0) {
        Assign(*this, other.buffer, other.length);  // fits: no allocation, cannot fail
    } else {
        // this string's old, smaller buffer passes to other, which frees it when destroyed.
        Swap(*this, other);
    }
    return *this;
}

// Assigning "" keeps the buffer (zero at its start); other text reuses it when
// it fits. Assign copes with a source inside this string's own buffer.
RtString& RtString::operator=(const char* z) {
    Assign(*this, z, ZLen(z));
    return *this;
}

RtString& RtString::operator+=(const RtString& s) { Append(*this, s.buffer, s.length); return *this; }
RtString& RtString::operator+=(const char* z) { Append(*this, z, ZLen(z)); return *this; }
// Appends exactly one byte, even a zero byte, because the length is explicit.
RtString& RtString::operator+=(char byte) { Append(*this, &byte, 1); return *this; }

RtString& RtString::operator+=(int32_t v) {
    // 16 bytes hold the at most 11 that FormatInt32 writes; the buffers below are sized the same
    // way for 20 and 17 bytes.
    char t[16];
    Append(*this, t, static_cast<uint32_t>(FormatInt32(t, v)));
    return *this;
}
RtString& RtString::operator+=(int64_t v) {
    char t[24];
    Append(*this, t, static_cast<uint32_t>(FormatInt64(t, v)));
    return *this;
}
RtString& RtString::operator+=(double v) {
    char t[32];
    Append(*this, t, static_cast<uint32_t>(FormatDouble(t, v)));
    return *this;
}
RtString& RtString::operator+=(float v) { return *this += static_cast<double>(v); }

// ---- the + family -----------------------------------------------------------

namespace {
// Reserves the joined length up front so that neither append reallocates.
RtString Join(const char* a, uint32_t na, const char* b, uint32_t nb) {
    RtString r;
    Reserve(r, na + nb, false);
    Append(r, a, na);
    Append(r, b, nb);
    return r;
}
template <class N>
RtString JoinNumberRight(const char* a, uint32_t na, N v) {
    RtString r(a, na);
    r += v;
    return r;
}
template <class N>
RtString JoinNumberLeft(N v, const char* b, uint32_t nb) {
    // Built through the explicit number constructor, then the text is appended after the digits.
    RtString r(v);
    Append(r, b, nb);
    return r;
}
}  // namespace

RtString operator+(const RtString& a, const RtString& b) { return Join(a.buffer, a.length, b.buffer, b.length); }
RtString operator+(const RtString& a, const char* b) { return Join(a.buffer, a.length, b, ZLen(b)); }
RtString operator+(const char* a, const RtString& b) { return Join(a, ZLen(a), b.buffer, b.length); }
// An rvalue left side lends its buffer to the result, so a chain such as a + b + c grows one
// buffer instead of copying at each step.
RtString operator+(RtString&& a, const RtString& b) { RtString r(std::move(a)); r += b; return r; }
RtString operator+(RtString&& a, const char* b) { RtString r(std::move(a)); r += b; return r; }
RtString operator+(const RtString& a, int32_t b) { return JoinNumberRight(a.buffer, a.length, b); }
RtString operator+(const RtString& a, int64_t b) { return JoinNumberRight(a.buffer, a.length, b); }
RtString operator+(const RtString& a, float b) { return JoinNumberRight(a.buffer, a.length, b); }
RtString operator+(const RtString& a, double b) { return JoinNumberRight(a.buffer, a.length, b); }
RtString operator+(int32_t a, const RtString& b) { return JoinNumberLeft(a, b.buffer, b.length); }
RtString operator+(int64_t a, const RtString& b) { return JoinNumberLeft(a, b.buffer, b.length); }
RtString operator+(float a, const RtString& b) { return JoinNumberLeft(a, b.buffer, b.length); }
RtString operator+(double a, const RtString& b) { return JoinNumberLeft(a, b.buffer, b.length); }
// Null arguments count as empty through ZLen.
RtString Concat(const char* a, const char* b) { return Join(a, ZLen(a), b, ZLen(b)); }
RtString Concat(const char* a, int32_t b) { return JoinNumberRight(a, ZLen(a), b); }
RtString Concat(const char* a, int64_t b) { return JoinNumberRight(a, ZLen(a), b); }
RtString Concat(const char* a, float b) { return JoinNumberRight(a, ZLen(a), b); }
RtString Concat(const char* a, double b) { return JoinNumberRight(a, ZLen(a), b); }
RtString Concat(int32_t a, const char* b) { return JoinNumberLeft(a, b, ZLen(b)); }
RtString Concat(int64_t a, const char* b) { return JoinNumberLeft(a, b, ZLen(b)); }
RtString Concat(float a, const char* b) { return JoinNumberLeft(a, b, ZLen(b)); }
RtString Concat(double a, const char* b) { return JoinNumberLeft(a, b, ZLen(b)); }

// ---- the comparison family --------------------------------------------------

int CompareZ(const char* a, const char* b) noexcept {
    // A null argument is compared as empty text.
    return strcmp(a ? a : "", b ? b : "");  // strcmp compares as unsigned char
}
int CompareNoCaseZ(const char* a, const char* b) noexcept {
    // Folds only A-Z; bytes 128-255 and all other bytes compare unchanged.
    auto fold = [](const char* p) {
        unsigned char c = static_cast<unsigned char>(*p);
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    };
    if (!a) a = "";
    if (!b) b = "";
    // Stops at the end of a or at the first difference. Example: "Abc" against "abD" folds to 'c'
    // (99) against 'd' (100) and returns -1.
    for (; *a && fold(a) == fold(b); ++a, ++b) {}
    return fold(a) - fold(b);
}
int EqualZ(const char* a, const char* b) { return CompareZ(a, b) == 0; }
int LessZ(const char* a, const char* b) { return CompareZ(a, b) < 0; }

// atof reads up to the first zero and gives 0.0 for text that is not a number.
double TextToDouble(const RtString& s) { return atof(s.buffer); }
int32_t TextToInt32(const RtString& s) { return atoi(s.buffer); }

namespace {
// Lengths are compared first, so zero bytes inside the text count.
inline int SameBytes(const char* a, uint32_t na, const char* b, uint32_t nb) {
    return na == nb && memcmp(a, b, na) == 0;
}
// The second parameter only picks the parse: both float and double read the text as double.
inline double Num(const RtString& s, double) { return TextToDouble(s); }
inline double Num(const RtString& s, float) { return TextToDouble(s); }
inline int32_t Num(const RtString& s, int32_t) { return TextToInt32(s); }
inline int64_t Num(const RtString& s, int64_t) { return ParseInt64(s.buffer); }
inline double Wide(float v) { return v; }
inline double Wide(double v) { return v; }
inline int32_t Wide(int32_t v) { return v; }
inline int64_t Wide(int64_t v) { return v; }
}  // namespace

// Uses stored lengths, so "a\0b" is not equal to "a".
int operator==(const RtString& a, const RtString& b) { return SameBytes(a.buffer, a.length, b.buffer, b.length); }
// A null right side compares as the empty string.
int operator==(const RtString& a, const char* b) { return SameBytes(a.buffer, a.length, b ? b : "", ZLen(b)); }
int operator==(const char* a, const RtString& b) { return b == a; }
int operator!=(const RtString& a, const RtString& b) { return !(a == b); }
int operator!=(const RtString& a, const char* b) { return !(a == b); }
int operator!=(const char* a, const RtString& b) { return !(b == a); }

// Orders by CompareZ, which stops at the first zero. So "a\0b" against "a" gives 1 for both <= and
// >= while == gives 0.
#define ZTX_RT_ORDER(OP)                                                                         \
    int operator OP(const RtString& a, const RtString& b) { return CompareZ(a.buffer, b.buffer) OP 0; } \
    int operator OP(const RtString& a, const char* b) { return CompareZ(a.buffer, b) OP 0; }     \
    int operator OP(const char* a, const RtString& b) { return CompareZ(a, b.buffer) OP 0; }
ZTX_RT_ORDER(<)
ZTX_RT_ORDER(>)
ZTX_RT_ORDER(<=)
ZTX_RT_ORDER(>=)
#undef ZTX_RT_ORDER

#define ZTX_RT_NUMERIC(OP, T)                                                             \
    int operator OP(const RtString& a, T b) { return Num(a, b) OP Wide(b); }             \
    int operator OP(T a, const RtString& b) { return Wide(a) OP Num(b, a); }
#define ZTX_RT_NUMERIC_ALL(OP) \
    ZTX_RT_NUMERIC(OP, int32_t) ZTX_RT_NUMERIC(OP, int64_t) ZTX_RT_NUMERIC(OP, float) ZTX_RT_NUMERIC(OP, double)
ZTX_RT_NUMERIC_ALL(==)
ZTX_RT_NUMERIC_ALL(!=)
ZTX_RT_NUMERIC_ALL(<)
ZTX_RT_NUMERIC_ALL(>)
ZTX_RT_NUMERIC_ALL(<=)
ZTX_RT_NUMERIC_ALL(>=)
#undef ZTX_RT_NUMERIC_ALL
#undef ZTX_RT_NUMERIC

// ---- the two commands every program uses -------------------------------------

int32_t Len(const RtString& s) { return static_cast<int32_t>(strlen(s.buffer)); }

RtString Mid(const RtString& s, int32_t start, int32_t count) {
    int64_t L = s.length;
    // start is zero-based, and a negative count means the rest of the text. Example: "hello",
    // start 1, count -1 gives n=5, which is cut to 4, giving "ello".
    int64_t n = count < 0 ? L : count;
    // A count that runs past the end is cut. Example: "hello", start 3, count 10 gives n=2, so
    // "lo".
    if (static_cast<int64_t>(start) + n > L) n = L - start;
    // A start outside 0..L-1, or nothing left to copy, gives an empty string without allocating.
    if (n <= 0 || start >= L || start < 0) return RtString();
    return RtString(s.buffer + start, static_cast<uint32_t>(n));
}

// rt_string.h - the runtime's one text type and its commands.
//
// RtString is an owning, growable byte string with an explicit length, always
// followed by a zero byte. Empty strings with nothing allocated point at one
// shared, never-written 16-byte block. Capacity grows in 16-byte steps and never
// shrinks while the string lives. Bytes may be zero inside the text: Len and the
// ordering comparisons stop at the first zero, everything else uses the length.
//
// A string that cannot be held is fatal error 7 (out of memory).
#pragma once

#include <cstddef>
#include <cstdint>

struct RtString {
    char* buffer;       // never null; buffer[length] == 0
    uint32_t capacity;  // bytes allocated, terminator included; 0 for the shared block
    uint32_t length;    // bytes in use, terminator excluded

    RtString() noexcept;
    RtString(const char* z);                    // bytes before z's zero (null: empty)
    RtString(const char* bytes, uint32_t n);    // exactly n bytes, zeros included
    RtString(const RtString& other);
    RtString(RtString&& other) noexcept;        // takes the buffer over
    explicit RtString(int32_t v);
    explicit RtString(int64_t v);
    explicit RtString(double v);
    explicit RtString(float v);
    ~RtString();

    RtString& operator=(const RtString& other);
    RtString& operator=(RtString&& other) noexcept;
    RtString& operator=(const char* z);

    RtString& operator+=(const RtString& s);
    RtString& operator+=(const char* z);
    RtString& operator+=(char byte);
    RtString& operator+=(int32_t v);
    RtString& operator+=(int64_t v);
    RtString& operator+=(double v);
    RtString& operator+=(float v);

    const char* c_str() const noexcept { return buffer; }
    bool empty() const noexcept { return length == 0; }
};

// The shared empty block (16 zero bytes, never written, never freed).
extern char g_rtEmptyBuffer[16];
inline bool IsShared(const RtString& s) noexcept { return s.buffer == g_rtEmptyBuffer; }

// ---- storage operations -------------------------------------------------
// Make room for n bytes plus the terminator. New capacity: ((n+1) & ~15) + 16.
void Reserve(RtString& s, uint32_t n, bool keep);
void Swap(RtString& a, RtString& b) noexcept;
void Assign(RtString& s, const char* bytes, uint32_t n);   // exactly n bytes
void Append(RtString& s, const char* bytes, uint32_t n);   // exactly n bytes
// Room for n bytes + terminator for a platform call to fill; then FixLength.
char* WritableBuffer(RtString& s, uint32_t n);
void FixLength(RtString& s);
void Truncate(RtString& s, int64_t n);
void StripControlTail(RtString& s);
// Release the buffer: back to the shared empty block, capacity = length = 0.
void Release(RtString& s) noexcept;

// ---- number to text -----------------------------------------------------
// Writes the text of a number into out (no terminator) and returns its length.
// int32: at most 11 bytes; int64: at most 20; double: at most 17.
int FormatInt32(char* out, int32_t v);
int FormatInt64(char* out, int64_t v);
int FormatDouble(char* out, double v);   // 10 significant digits, the runtime's rules
// String to number, as the C library's atof / atoi, and the runtime's 64-bit parse.
double TextToDouble(const RtString& s);
int32_t TextToInt32(const RtString& s);
int64_t ParseInt64(const char* z);

// ---- the + family -------------------------------------------------------
RtString operator+(const RtString& a, const RtString& b);
RtString operator+(const RtString& a, const char* b);
RtString operator+(const char* a, const RtString& b);
RtString operator+(RtString&& a, const RtString& b);
RtString operator+(RtString&& a, const char* b);
RtString operator+(const RtString& a, int32_t b);
RtString operator+(const RtString& a, int64_t b);
RtString operator+(const RtString& a, float b);
RtString operator+(const RtString& a, double b);
RtString operator+(int32_t a, const RtString& b);
RtString operator+(int64_t a, const RtString& b);
RtString operator+(float a, const RtString& b);
RtString operator+(double a, const RtString& b);
// Forms whose left side is a byte string (C++ cannot overload on two pointers).
RtString Concat(const char* a, const char* b);
RtString Concat(const char* a, int32_t b);
RtString Concat(const char* a, int64_t b);
RtString Concat(const char* a, float b);
RtString Concat(const char* a, double b);
RtString Concat(int32_t a, const char* b);
RtString Concat(int64_t a, const char* b);
RtString Concat(float a, const char* b);
RtString Concat(double a, const char* b);

// ---- the comparison family (each result 0 or 1) -------------------------
// String with string: = and <> compare stored lengths then bytes when an
// RtString is involved; every other relation compares zero-terminated bytes
// as unsigned values. String with number: the string becomes a number first
// (atof for float/double, atoi for int32, ParseInt64 for int64).
int CompareZ(const char* a, const char* b) noexcept;  // <0, 0, >0 as unsigned bytes
// As CompareZ with the ASCII letters A-Z taken as a-z (names in listings and INI files).
int CompareNoCaseZ(const char* a, const char* b) noexcept;
#define ZTX_RT_COMPARE_DECL(OP)                                   \
    int operator OP(const RtString& a, const RtString& b);        \
    int operator OP(const RtString& a, const char* b);            \
    int operator OP(const char* a, const RtString& b);            \
    int operator OP(const RtString& a, int32_t b);                \
    int operator OP(const RtString& a, int64_t b);                \
    int operator OP(const RtString& a, float b);                  \
    int operator OP(const RtString& a, double b);                 \
    int operator OP(int32_t a, const RtString& b);                \
    int operator OP(int64_t a, const RtString& b);                \
    int operator OP(float a, const RtString& b);                  \
    int operator OP(double a, const RtString& b);
ZTX_RT_COMPARE_DECL(==)
ZTX_RT_COMPARE_DECL(!=)
ZTX_RT_COMPARE_DECL(<)
ZTX_RT_COMPARE_DECL(>)
ZTX_RT_COMPARE_DECL(<=)
ZTX_RT_COMPARE_DECL(>=)
#undef ZTX_RT_COMPARE_DECL
// Relations between two byte strings.
int EqualZ(const char* a, const char* b);
int LessZ(const char* a, const char* b);

// ---- commands -------------------------------------------------------------
int32_t Len(const RtString& s);
RtString Mid(const RtString& s, int32_t start, int32_t count);
int32_t InStr(const RtString& s, const RtString& find, int32_t start);
int32_t RevInStr(const RtString& s, const RtString& find, int32_t start);
int32_t FindAnyOf(const RtString& s, const RtString& set);    // -1 when none
int32_t FindNoneOf(const RtString& s, const RtString& set);   // -1 when none
RtString Replace(const RtString& s, const RtString& find, const RtString& with);
RtString TrimLeft(const RtString& s, const RtString& set);
RtString TrimRight(const RtString& s, const RtString& set);
RtString Upper(const RtString& s);
RtString Lower(const RtString& s);
void UpperInPlace(RtString& s);
void LowerInPlace(RtString& s);
RtString HexOfInt(int32_t v);
RtString BytesToHex(const void* bytes, uint32_t count, bool upper);
RtString UrlEncode(const RtString& s);
RtString UrlDecode(const RtString& s);
void Utf8Decode(RtString& s);
RtString Encrypt(const RtString& key, const RtString& text);
RtString Decrypt(const RtString& key, RtString& hex);

// Byte search (Horspool): offset of the first match of needle in hay, or -1.
int64_t FindBytes(const char* hay, uint32_t h, const char* needle, uint32_t m);

// ---- wide text ------------------------------------------------------------
// Converts to the platform's wide characters in one process-wide buffer that
// the next conversion overwrites.
const wchar_t* ToWide(const RtString& s);
void AssignWide(RtString& s, const wchar_t* w);

// url_utf8.cpp - percent-encoding of URLs (UrlEncode, UrlDecode) and the
// rewrite of UTF-8 text into 8-bit text (Utf8Decode).
//
// Invalid percent escapes and invalid UTF-8 are never rejected: each rule below
// says what a byte becomes, so any input gives a defined result.
#include <cstring>

#include "runtime/core/rt_string.h"

namespace {

const char kLowerHex[] = "0123456789abcdef";

inline bool IsAlnum(unsigned char b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

inline int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline char* PutEscape(char* out, unsigned char b) {
    out[0] = '%';
    out[1] = kLowerHex[b >> 4];
    out[2] = kLowerHex[b & 15];
    return out + 3;
}

}  // namespace

// Letters and digits pass; any other byte below 128 is "%xx"; a byte of 128 or
// more is a Latin-1 character written as its two UTF-8 bytes, each escaped.
RtString UrlEncode(const RtString& s) {
    uint64_t need = 0;
    for (uint32_t i = 0; i < s.length; ++i) {
        unsigned char b = static_cast<unsigned char>(s.buffer[i]);
        need += IsAlnum(b) ? 1 : b < 128 ? 3 : 6;
    }
    RtString r;
    if (need == 0) return r;
    if (need >= UINT32_MAX) {
        Reserve(r, UINT32_MAX, false);  // cannot be held: ends as out of memory
        return r;
    }
    Reserve(r, static_cast<uint32_t>(need), false);
    char* out = r.buffer;
    for (uint32_t i = 0; i < s.length; ++i) {
        unsigned char b = static_cast<unsigned char>(s.buffer[i]);
        if (IsAlnum(b)) {
            *out++ = static_cast<char>(b);
        } else if (b < 128) {
            out = PutEscape(out, b);
        } else {
            out = PutEscape(out, b < 192 ? 194 : 195);
            out = PutEscape(out, static_cast<unsigned char>((b & 63) + 128));
        }
    }
    r.length = static_cast<uint32_t>(need);
    r.buffer[r.length] = 0;
    return r;
}

// "+" is a blank, "%" and two hex digits the byte they give; a "%" without two
// hex digits after it is dropped with the one byte that follows it. The bytes
// then go through Utf8Decode.
RtString UrlDecode(const RtString& s) {
    RtString r;
    Reserve(r, s.length, false);
    char* out = r.buffer;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(s.buffer);
    uint32_t n = s.length;
    for (uint32_t i = 0; i < n;) {
        unsigned char b = in[i];
        if (b == '+') {
            *out++ = ' ';
            ++i;
        } else if (b != '%') {
            *out++ = static_cast<char>(b);
            ++i;
        } else if (n - i > 2 && HexDigit(in[i + 1]) >= 0 && HexDigit(in[i + 2]) >= 0) {
            *out++ = static_cast<char>(HexDigit(in[i + 1]) << 4 | HexDigit(in[i + 2]));
            i += 3;
        } else {
            i += 2;  // the "%" and the byte after it (if any)
        }
    }
    if (!IsShared(r)) {
        r.length = static_cast<uint32_t>(out - r.buffer);
        r.buffer[r.length] = 0;
    }
    Utf8Decode(r);
    return r;
}

// Each sequence gives the low 8 bits of its code point (the 4-byte form less
// 80), so UTF-8 text of Latin-1 characters comes back as Latin-1. The result is
// never longer than the input, so it is written over s from the front.
void Utf8Decode(RtString& s) {
    unsigned char* p = reinterpret_cast<unsigned char*>(s.buffer);
    uint64_t n = s.length;
    uint64_t w = 0;
    for (uint64_t i = 0; i < n;) {
        unsigned char b = p[i];
        uint64_t left = n - i - 1;  // bytes after the lead
        if (b < 128) {
            p[w++] = b;
            i += 1;
        } else if ((b & 0xE0) == 0xC0) {
            if (left < 1) break;  // a two-byte lead as the last byte ends the text
            p[w++] = static_cast<unsigned char>((b << 6) | (p[i + 1] & 63));
            i += 2;
        } else if ((b & 0xF0) == 0xE0) {
            if (left < 2) { i += 1; continue; }
            p[w++] = static_cast<unsigned char>((p[i + 1] << 6) | (p[i + 2] & 63));
            i += 3;
        } else if ((b & 0xF8) == 0xF0) {
            if (left < 3) { i += 1; continue; }
            p[w++] = static_cast<unsigned char>(((p[i + 2] << 6) | (p[i + 3] & 63)) - 80);
            i += 4;
        } else {
            i += 1;  // a stray continuation byte, or 248 and above
        }
    }
    if (IsShared(s)) return;  // nothing stored, nothing to rewrite
    s.length = static_cast<uint32_t>(w);
    s.buffer[w] = 0;
}

// rt_string_commands.cpp - the string commands that search, cut, case-map and
// convert: FindBytes (Horspool), InStr, RevInStr, FindAnyOf, FindNoneOf,
// Replace, TrimLeft, TrimRight, Upper, Lower, HexOfInt, BytesToHex and the
// conversions to and from the platform's wide text.
//
// InStr and RevInStr work on the bytes before the first zero (as Len counts);
// every other command here works on the stored length.
//
// Wide text goes through the C library's multibyte conversion.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "runtime/core/rt_alloc.h"
#include "runtime/core/rt_string.h"

namespace {

// One bit per byte value: which bytes a trim or set search looks for.
struct ByteSet {
    uint64_t bits[4] = {};
    explicit ByteSet(const RtString& set) {
        for (uint32_t i = 0; i < set.length; ++i) {
            unsigned char b = static_cast<unsigned char>(set.buffer[i]);
            bits[b >> 6] |= uint64_t{1} << (b & 63);
        }
    }
    bool Has(char c) const {
        unsigned char b = static_cast<unsigned char>(c);
        return (bits[b >> 6] >> (b & 63)) & 1;
    }
};

// The process-wide buffer of the last conversion to wide text.
struct WideState {
    wchar_t* buffer = nullptr;
    size_t capacity = 0;  // in wide characters
    ~WideState() { RtFree(buffer); }
};
WideState gWide;

int32_t FindFrom(const RtString& s, uint32_t sLen, const RtString& find, uint32_t findLen, int64_t from) {
    int64_t r = FindBytes(s.buffer + from, static_cast<uint32_t>(sLen - from), find.buffer, findLen);
    return r < 0 ? -1 : static_cast<int32_t>(from + r);
}

RtString CaseMapped(const RtString& s, bool upper) {
    RtString r(s);
    if (upper) UpperInPlace(r); else LowerInPlace(r);
    return r;
}

}  // namespace

int64_t FindBytes(const char* hay, uint32_t h, const char* needle, uint32_t m) {
    if (m == 0 || h == 0 || h < m) return -1;
    if (h == m) return memcmp(hay, needle, m) == 0 ? 0 : -1;
    uint32_t shift[256];
    for (uint32_t& v : shift) v = m;
    const unsigned char* n = reinterpret_cast<const unsigned char*>(needle);
    for (uint32_t i = 0; i + 1 < m; ++i) shift[n[i]] = m - 1 - i;
    const unsigned char* hb = reinterpret_cast<const unsigned char*>(hay);
    const unsigned char last = n[m - 1];
    for (uint64_t at = 0; at + m <= h; at += shift[hb[at + m - 1]]) {
        if (hb[at + m - 1] == last && memcmp(hb + at, n, m - 1) == 0) return static_cast<int64_t>(at);
    }
    return -1;
}

// A negative start reads from the beginning, as if it were 0.
int32_t InStr(const RtString& s, const RtString& find, int32_t start) {
    int64_t L = Len(s);
    int64_t from = start < 0 ? 0 : start;
    if (from >= L) return -1;
    return FindFrom(s, static_cast<uint32_t>(L), find, static_cast<uint32_t>(Len(find)), from);
}

// The last match at or before `start`. Every such match lies inside the first
// start + m bytes, so the search is confined to them and the last hit wins.
int32_t RevInStr(const RtString& s, const RtString& find, int32_t start) {
    int64_t L = Len(s);
    int64_t m = Len(find);
    int64_t last = start;
    if (start < 0) {
        last = L - m;
        if (last < 0) return -1;
    }
    uint32_t window = static_cast<uint32_t>(last + m < L ? last + m : L);
    int32_t found = -1;
    for (int64_t p = 0; p < window;) {
        int32_t q = FindFrom(s, window, find, static_cast<uint32_t>(m), p);
        if (q < 0) break;
        found = q;
        p = static_cast<int64_t>(q) + 1;
    }
    return found;
}

int32_t FindAnyOf(const RtString& s, const RtString& set) {
    ByteSet in(set);
    for (uint32_t i = 0; i < s.length; ++i) {
        if (in.Has(s.buffer[i])) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t FindNoneOf(const RtString& s, const RtString& set) {
    ByteSet in(set);
    for (uint32_t i = 0; i < s.length; ++i) {
        if (!in.Has(s.buffer[i])) return static_cast<int32_t>(i);
    }
    return -1;
}

// One left-to-right pass: text before each match is copied, the match becomes
// `with`, and the search goes on after the match, so replacement text is never
// searched again. With no match the result is a copy of s.
RtString Replace(const RtString& s, const RtString& find, const RtString& with) {
    uint32_t m = find.length;
    int64_t q = m ? FindBytes(s.buffer, s.length, find.buffer, m) : -1;
    if (q < 0) return RtString(s);
    RtString out;
    Reserve(out, s.length, false);
    uint32_t pos = 0;
    while (q >= 0) {
        uint32_t at = pos + static_cast<uint32_t>(q);
        Append(out, s.buffer + pos, at - pos);
        Append(out, with.buffer, with.length);
        pos = at + m;
        q = pos < s.length ? FindBytes(s.buffer + pos, s.length - pos, find.buffer, m) : -1;
    }
    Append(out, s.buffer + pos, s.length - pos);
    return out;
}

RtString TrimLeft(const RtString& s, const RtString& set) {
    ByteSet in(set);
    uint32_t from = 0;
    while (from < s.length && in.Has(s.buffer[from])) ++from;
    return RtString(s.buffer + from, s.length - from);
}

RtString TrimRight(const RtString& s, const RtString& set) {
    ByteSet in(set);
    uint32_t end = s.length;
    while (end > 0 && in.Has(s.buffer[end - 1])) --end;
    return RtString(s.buffer, end);
}

// Only a-z and A-Z change, whatever the locale: the "C" locale's mapping.
void UpperInPlace(RtString& s) {
    for (uint32_t i = 0; i < s.length; ++i) {
        char& c = s.buffer[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

void LowerInPlace(RtString& s) {
    for (uint32_t i = 0; i < s.length; ++i) {
        char& c = s.buffer[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

RtString Upper(const RtString& s) { return CaseMapped(s, true); }
RtString Lower(const RtString& s) { return CaseMapped(s, false); }

RtString HexOfInt(int32_t v) {
    static const char kDigits[] = "0123456789abcdef";
    char text[8];
    int n = 0;
    uint32_t u = static_cast<uint32_t>(v);
    do {
        text[7 - n++] = kDigits[u & 15];
        u >>= 4;
    } while (u);
    return RtString(text + 8 - n, static_cast<uint32_t>(n));
}

RtString BytesToHex(const void* bytes, uint32_t count, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    RtString r;
    if (count == 0) return r;
    if (count >= UINT32_MAX / 2) {
        Reserve(r, UINT32_MAX, false);  // cannot be held: ends as out of memory
        return r;
    }
    Reserve(r, count * 2, false);
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    for (uint32_t i = 0; i < count; ++i) {
        r.buffer[2 * i] = digits[in[i] >> 4];
        r.buffer[2 * i + 1] = digits[in[i] & 15];
    }
    r.length = count * 2;
    r.buffer[r.length] = 0;
    return r;
}

// Converts the bytes before the first zero. A byte the current locale cannot
// decode becomes the wide character of the same value (Latin-1), so no text is
// lost or cut short; the "C" locale decodes only bytes below 128.
const wchar_t* ToWide(const RtString& s) {
    size_t n = strlen(s.buffer);
    if (gWide.capacity < n + 1) {
        RtFree(gWide.buffer);
        gWide.capacity = (n + 1 + 63) & ~size_t{63};
        gWide.buffer = static_cast<wchar_t*>(RtAlloc(gWide.capacity * sizeof(wchar_t)));
    }
    mbstate_t state{};
    size_t out = 0;
    for (size_t at = 0; at < n;) {
        wchar_t w;
        size_t used = mbrtowc(&w, s.buffer + at, n - at, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) {
            w = static_cast<unsigned char>(s.buffer[at]);
            used = 1;
            state = mbstate_t{};
        }
        gWide.buffer[out++] = w;
        at += used;
    }
    gWide.buffer[out] = 0;
    return gWide.buffer;
}

// Room for the wide length + 1 bytes first; a character that needs more bytes
// in a multibyte locale grows the string as it goes. A character the locale
// cannot encode becomes its own byte in a single-byte locale when below 256
// (the inverse of ToWide), else "?".
void AssignWide(RtString& s, const wchar_t* w) {
    size_t n = w ? wcslen(w) : 0;
    Reserve(s, n >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n), false);
    s.length = 0;
    if (!IsShared(s)) s.buffer[0] = 0;
    mbstate_t state{};
    for (size_t i = 0; i < n; ++i) {
        char bytes[MB_LEN_MAX];
        size_t k = wcrtomb(bytes, w[i], &state);
        if (k == static_cast<size_t>(-1)) {
            state = mbstate_t{};
            bool asByte = MB_CUR_MAX == 1 && static_cast<uint32_t>(w[i]) < 256;
            bytes[0] = asByte ? static_cast<char>(w[i]) : '?';
            k = 1;
        }
        Append(s, bytes, static_cast<uint32_t>(k));
    }
}

// sitemap_address.cpp - address checks and XML escaping for the sitemap builder.
#include "app/sitemap/sitemap_address.h"

#include <cstdint>
#include <cstring>

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// "http://" or "https://" at the start, letters in any case.
inline bool IsLetter(const char* p, char lower) { return (*p | 0x20) == lower; }
inline bool WebSchemeAt(const char* p, uint32_t n) {
    if (n < 7 || !IsLetter(p, 'h') || !IsLetter(p + 1, 't') || !IsLetter(p + 2, 't') || !IsLetter(p + 3, 'p'))
        return false;
    if (p[4] == ':') return p[5] == '/' && p[6] == '/';
    return n >= 8 && IsLetter(p + 4, 's') && p[5] == ':' && p[6] == '/' && p[7] == '/';
}

// True when all eight bytes at p lie in 0x20..0x7E.
inline bool AllPrintableAscii(const unsigned char* p) {
    uint64_t x;
    memcpy(&x, p, 8);
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    uint64_t below = (x - kOnes * 0x20) & ~x & kHigh;          // some byte < 0x20
    uint64_t above = ((x & ~kHigh) + kOnes * (0x7F - 0x7E)) | x; // some byte > 0x7E
    return ((below | above) & kHigh) == 0;
}

// Counts the characters of valid UTF-8 text; -1 when the bytes are not valid
// UTF-8 (stray or missing continuation bytes, overlong forms, surrogates, code
// points above U+10FFFF); -2 when a control character (C0, DEL, C1) is present.
int64_t CountCharacters(const unsigned char* p, uint32_t n) {
    int64_t count = 0;
    bool control = false;
    uint32_t i = 0;
    while (i < n) {
        // Printable ASCII, the usual content of an address: eight bytes at a time.
        uint32_t start = i;
        while (n - i >= 8 && AllPrintableAscii(p + i)) i += 8;
        while (i < n && p[i] >= 0x20 && p[i] < 0x7F) ++i;
        count += i - start;
        if (i == n) break;
        unsigned c = p[i];
        if (c < 0x80) {
            control = true;  // C0 controls and DEL
            ++i;
        } else {
            uint32_t need;
            uint32_t cp;
            if (c >= 0xC2 && c <= 0xDF) { need = 1; cp = c & 0x1F; }
            else if (c >= 0xE0 && c <= 0xEF) { need = 2; cp = c & 0x0F; }
            else if (c >= 0xF0 && c <= 0xF4) { need = 3; cp = c & 0x07; }
            else return -1;
            if (n - i <= need) return -1;
            for (uint32_t k = 1; k <= need; ++k) {
                unsigned d = p[i + k];
                if ((d & 0xC0) != 0x80) return -1;
                cp = (cp << 6) | (d & 0x3F);
            }
            if ((need == 2 && cp < 0x800) || (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                (cp >= 0xD800 && cp <= 0xDFFF))
                return -1;
            if (cp >= 0x80 && cp <= 0x9F) control = true;  // C1 controls
            i += need + 1;
        }
        ++count;
    }
    return control ? -2 : count;
}

// Bytes that XML text cannot hold as they are.
struct XmlSpecialTable {
    bool special[256];
    constexpr XmlSpecialTable() : special() {
        const char* set = "&<>'\"";
        for (int i = 0; set[i]; ++i) special[static_cast<unsigned char>(set[i])] = true;
    }
};
constexpr XmlSpecialTable kXmlSpecial;
inline bool IsXmlSpecial(unsigned char c) { return kXmlSpecial.special[c]; }

}  // namespace

void TrimBlanks(RtString& s) {
    uint32_t end = s.length;
    while (end > 0 && IsBlank(s.buffer[end - 1])) --end;
    uint32_t start = 0;
    while (start < end && IsBlank(s.buffer[start])) ++start;
    if (start == 0 && end == s.length) return;
    if (start > 0) memmove(s.buffer, s.buffer + start, end - start);
    Truncate(s, end - start);
}

void DropByteOrderMark(RtString& s) {
    if (s.length >= 3 && memcmp(s.buffer, "\xEF\xBB\xBF", 3) == 0) {
        memmove(s.buffer, s.buffer + 3, s.length - 3);
        Truncate(s, s.length - 3);
    }
}

bool HasWebScheme(const RtString& s) {
    return WebSchemeAt(s.buffer, s.length);
}

AddressProblem CheckAddress(const RtString& s) {
    int64_t chars = CountCharacters(reinterpret_cast<const unsigned char*>(s.buffer), s.length);
    if (chars == -1) return AddressProblem::kBadUtf8;
    if (chars == -2) return AddressProblem::kControl;
    if (!HasWebScheme(s)) chars += 7;
    if (chars > kMaxAddressChars) return AddressProblem::kTooLong;
    if (chars < kMinAddressChars) return AddressProblem::kTooShort;
    return AddressProblem::kNone;
}

const char* AddressProblemText(AddressProblem p) {
    switch (p) {
    case AddressProblem::kTooLong: return "longer than 2048 characters";
    case AddressProblem::kTooShort: return "shorter than 12 characters";
    case AddressProblem::kBadUtf8: return "not valid UTF-8";
    case AddressProblem::kControl: return "holds control characters";
    default: return "valid";
    }
}

void AppendXmlEscaped(RtString& out, const RtString& s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.buffer);
    const unsigned char* end = p + s.length;
    const unsigned char* run = p;
    for (;;) {
        while (p < end && !IsXmlSpecial(*p)) ++p;
        Append(out, reinterpret_cast<const char*>(run), static_cast<uint32_t>(p - run));
        if (p == end) return;
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        default: out += "&quot;"; break;
        }
        run = ++p;
    }
}

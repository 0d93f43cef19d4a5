// sitemap_address.cpp - address checks and XML escaping for the sitemap builder.
#include "app/sitemap/sitemap_address.h"

#include <cstring>

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline bool StartsWithNoCase(const RtString& s, const char* prefix, uint32_t n) {
    if (s.length < n) return false;
    for (uint32_t i = 0; i < n; ++i) {
        char c = s.buffer[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Counts the characters of valid UTF-8 text; -1 when the bytes are not valid
// UTF-8 (stray or missing continuation bytes, overlong forms, surrogates, code
// points above U+10FFFF); -2 when a control character (C0, DEL, C1) is present.
int64_t CountCharacters(const unsigned char* p, uint32_t n) {
    int64_t count = 0;
    bool control = false;
    uint32_t i = 0;
    while (i < n) {
        unsigned c = p[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) control = true;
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
            if (cp >= 0x80 && cp <= 0x9F) control = true;
            i += need + 1;
        }
        ++count;
    }
    return control ? -2 : count;
}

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
    return StartsWithNoCase(s, "http://", 7) || StartsWithNoCase(s, "https://", 8);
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
    const char* p = s.buffer;
    const char* end = p + s.length;
    const char* run = p;
    for (; p < end; ++p) {
        const char* entity;
        switch (*p) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\'': entity = "&apos;"; break;
        case '"': entity = "&quot;"; break;
        default: continue;
        }
        Append(out, run, static_cast<uint32_t>(p - run));
        out += entity;
        run = p + 1;
    }
    Append(out, run, static_cast<uint32_t>(end - run));
}

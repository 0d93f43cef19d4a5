// sitemap_address.cpp - address checks, percent-encoding and XML escaping for
// the sitemap builder.
//
// A sitemap location must be a valid URI. An address is kept as the user wrote
// it, except for the few bytes that a browser's address parser percent-encodes
// and that no URI may hold where they stand; what is left that cannot be made
// valid (a port that is not a number) is reported instead.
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

constexpr int64_t kCountBadUtf8 = -1;
constexpr int64_t kCountControl = -2;
constexpr int64_t kCountNotXml = -3;

// Counts the characters of valid UTF-8 text; kCountBadUtf8 when the bytes are
// not valid UTF-8 (stray or missing continuation bytes, overlong forms,
// surrogates, code points above U+10FFFF); kCountControl when a control
// character (C0, DEL, C1) is present; kCountNotXml for U+FFFE or U+FFFF, the
// other code points XML text cannot hold.
int64_t CountCharacters(const unsigned char* p, uint32_t n) {
    int64_t count = 0;
    bool control = false;
    bool notXml = false;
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
            if (cp == 0xFFFE || cp == 0xFFFF) notXml = true;
            i += need + 1;
        }
        ++count;
    }
    return control ? kCountControl : notXml ? kCountNotXml : count;
}

// ---- URI syntax ------------------------------------------------------------

// Where the parts lie that decide what must be encoded: indexes into the
// address as given (without the "http://" the builder may put in front).
struct UriLayout {
    uint32_t authority;     // first byte after "scheme://", 0 without a scheme
    uint32_t authorityEnd;  // the first "/", "?" or "#" after it, or the length
    int64_t lastAt;         // the last "@" of the authority; -1 when none
    int64_t literalOpen;    // "[" and "]" around an IPv6 host; -1 when none
    int64_t literalClose;
    int64_t firstHash;      // the "#" that starts the fragment; -1 when none
    bool badPort;           // a ":" after the host without a number behind it
};

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsHex(unsigned char c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

UriLayout LayoutOf(const char* p, uint32_t n) {
    UriLayout l{0, 0, -1, -1, -1, -1, false};
    if (WebSchemeAt(p, n)) l.authority = p[4] == ':' ? 7 : 8;
    uint32_t i = l.authority;
    for (; i < n && p[i] != '/' && p[i] != '?' && p[i] != '#'; ++i)
        if (p[i] == '@') l.lastAt = i;
    l.authorityEnd = i;
    uint32_t host = l.lastAt < 0 ? l.authority : static_cast<uint32_t>(l.lastAt) + 1;
    uint32_t afterHost = host;
    if (host < l.authorityEnd && p[host] == '[') {
        const void* close = memchr(p + host, ']', l.authorityEnd - host);
        uint32_t c = close ? static_cast<uint32_t>(static_cast<const char*>(close) - p) : 0;
        if (close && (c + 1 == l.authorityEnd || p[c + 1] == ':')) {
            l.literalOpen = host;
            l.literalClose = c;
            afterHost = c + 1;
        }
    }
    const void* colon = memchr(p + afterHost, ':', l.authorityEnd - afterHost);
    if (colon) {
        uint32_t c = static_cast<uint32_t>(static_cast<const char*>(colon) - p) + 1;
        l.badPort = c == l.authorityEnd;
        for (; c < l.authorityEnd; ++c)
            if (!IsDigit(p[c])) l.badPort = true;
    }
    const void* hash = memchr(p + l.authorityEnd, '#', n - l.authorityEnd);
    if (hash) l.firstHash = static_cast<const char*>(hash) - p;
    return l;
}

// Whether any byte after the scheme bears on encoding or the port; most
// addresses hold none. The text must hold no zero byte (the checks of
// CountCharacters come first).
inline bool NeedsUriLayout(const char* p, uint32_t n) {
    uint32_t from = !WebSchemeAt(p, n) ? 0 : p[4] == ':' ? 7 : 8;
    return from + strcspn(p + from, " %#[]@:") < n;
}

// The bytes that may have to be percent-encoded.
struct UriSpecialTable {
    bool special[256];
    constexpr UriSpecialTable() : special() {
        const char* set = " %#[]@";
        for (int i = 0; set[i]; ++i) special[static_cast<unsigned char>(set[i])] = true;
    }
};
constexpr UriSpecialTable kUriSpecial;

// Whether byte c at index i, one of the special bytes, must be encoded;
// `hexPair` tells whether two hexadecimal digits follow it.
inline bool MustEncode(unsigned char c, int64_t i, const UriLayout& l, bool hexPair) {
    switch (c) {
    case ' ': return true;
    case '%': return !hexPair;
    case '#': return i != l.firstHash;
    case '[': return i != l.literalOpen;
    case ']': return i != l.literalClose;
    default: return i < l.lastAt;  // '@' in the user part
    }
}

uint32_t EncodedExtra(const char* text, uint32_t n, const UriLayout& l) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    uint32_t extra = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (!kUriSpecial.special[p[i]]) continue;
        bool hexPair = i + 2 < n && IsHex(p[i + 1]) && IsHex(p[i + 2]);
        if (MustEncode(p[i], i, l, hexPair)) extra += 2;
    }
    return extra;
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

AddressProblem CheckAddress(const RtString& s, uint32_t* encodedBytes) {
    if (encodedBytes) *encodedBytes = 0;
    int64_t chars = CountCharacters(reinterpret_cast<const unsigned char*>(s.buffer), s.length);
    if (chars == kCountBadUtf8) return AddressProblem::kBadUtf8;
    if (chars == kCountControl) return AddressProblem::kControl;
    if (chars == kCountNotXml) return AddressProblem::kNotXmlChar;
    uint32_t extra = 0;
    if (NeedsUriLayout(s.buffer, s.length)) {
        UriLayout layout = LayoutOf(s.buffer, s.length);
        if (layout.badPort) return AddressProblem::kBadPort;
        extra = EncodedExtra(s.buffer, s.length, layout);
        chars += extra;  // an encoded byte is one ASCII character that becomes three
    }
    if (!HasWebScheme(s)) chars += 7;
    if (chars > kMaxAddressChars) return AddressProblem::kTooLong;
    if (chars < kMinAddressChars) return AddressProblem::kTooShort;
    if (encodedBytes) *encodedBytes = extra;
    return AddressProblem::kNone;
}

void EncodeAddress(RtString& s) {
    uint32_t n = s.length;
    UriLayout layout = LayoutOf(s.buffer, n);
    uint32_t extra = EncodedExtra(s.buffer, n, layout);
    if (extra == 0) return;
    Reserve(s, n + extra, true);
    if (s.capacity < static_cast<uint64_t>(n) + extra + 1) return;  // an end is under way
    // From the back: every byte is read before anything is written over it,
    // and the two bytes after it are remembered as they were.
    static const char kHexDigits[] = "0123456789ABCDEF";
    unsigned char* p = reinterpret_cast<unsigned char*>(s.buffer);
    uint32_t out = n + extra;
    p[out] = 0;
    unsigned char after1 = 0, after2 = 0;
    for (uint32_t i = n; i-- > 0;) {
        unsigned char c = p[i];
        if (kUriSpecial.special[c] && MustEncode(c, i, layout, IsHex(after1) && IsHex(after2))) {
            p[--out] = static_cast<unsigned char>(kHexDigits[c & 15]);
            p[--out] = static_cast<unsigned char>(kHexDigits[c >> 4]);
            p[--out] = '%';
        } else {
            p[--out] = c;
        }
        after2 = after1;
        after1 = c;
    }
    s.length = n + extra;
}

const char* AddressProblemText(AddressProblem p) {
    switch (p) {
    case AddressProblem::kTooLong: return "longer than 2048 characters";
    case AddressProblem::kTooShort: return "shorter than 12 characters";
    case AddressProblem::kBadUtf8: return "not valid UTF-8";
    case AddressProblem::kControl: return "holds control characters";
    case AddressProblem::kNotXmlChar: return "holds U+FFFE or U+FFFF, which XML cannot carry";
    case AddressProblem::kBadPort: return "the port after the host is not a number";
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

uint32_t XmlEscapedLength(const RtString& s) {
    uint32_t n = s.length;
    for (uint32_t i = 0; i < s.length; ++i) {
        switch (static_cast<unsigned char>(s.buffer[i])) {
        case '&': n += 4; break;
        case '<': case '>': n += 3; break;
        case '\'': case '"': n += 5; break;
        default: break;
        }
    }
    return n;
}

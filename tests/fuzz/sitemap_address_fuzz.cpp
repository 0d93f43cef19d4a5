// sitemap_address_fuzz.cpp - the sitemap builder's address rules on any bytes:
// the checks, percent-encoding and XML escaping.
//
// For an address the checks accept: the encoded form differs from it only by
// "%XX" in place of single special bytes, is exactly as much longer as the
// check said, passes the checks again and needs no more encoding; its XML
// escaping holds no raw & < > ' " and unescapes to it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/sitemap/sitemap_address.h"

namespace {

void Require(bool ok) {
    if (!ok) abort();
}

bool IsEncodedByte(unsigned char c) { return strchr(" %#[]@", c) != nullptr && c != 0; }

bool IsHex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// `encoded` is `original` with some special bytes written as "%XX", a "%"
// among them exactly when two hexadecimal digits do not follow it.
bool OnlyEscapesAdded(const RtString& original, const RtString& encoded) {
    static const char kHex[] = "0123456789ABCDEF";
    uint32_t j = 0;
    for (uint32_t i = 0; i < original.length; ++i) {
        unsigned char c = static_cast<unsigned char>(original.buffer[i]);
        bool validEscape = c == '%' && i + 2 < original.length && IsHex(original.buffer[i + 1]) &&
                           IsHex(original.buffer[i + 2]);
        if (c == '%' && !validEscape) {
            if (j + 3 > encoded.length || memcmp(encoded.buffer + j, "%25", 3) != 0) return false;
            j += 3;
            continue;
        }
        if (j < encoded.length && static_cast<unsigned char>(encoded.buffer[j]) == c) {
            ++j;
            continue;
        }
        if (!IsEncodedByte(c) || j + 3 > encoded.length || encoded.buffer[j] != '%' ||
            encoded.buffer[j + 1] != kHex[c >> 4] || encoded.buffer[j + 2] != kHex[c & 15])
            return false;
        j += 3;
    }
    return j == encoded.length;
}

// Undoes the five entities AppendXmlEscaped writes; false on any other "&" or
// a raw special character.
bool Unescape(const RtString& escaped, RtString& out) {
    static const struct { const char* entity; char c; } kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    for (uint32_t i = 0; i < escaped.length;) {
        char c = escaped.buffer[i];
        if (c == '<' || c == '>' || c == '\'' || c == '"') return false;
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        bool known = false;
        for (const auto& e : kEntities) {
            size_t n = strlen(e.entity);
            if (escaped.length - i >= n && memcmp(escaped.buffer + i, e.entity, n) == 0) {
                out += e.c;
                i += static_cast<uint32_t>(n);
                known = true;
                break;
            }
        }
        if (!known) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    RtString address(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    TrimBlanks(address);
    DropByteOrderMark(address);
    uint32_t added = 0;
    AddressProblem problem = CheckAddress(address, &added);
    Require(AddressProblemText(problem) != nullptr);
    if (problem != AddressProblem::kNone) return 0;

    RtString encoded(address);
    EncodeAddress(encoded);
    Require(encoded.length == address.length + added);
    Require(encoded.buffer[encoded.length] == 0);
    Require(OnlyEscapesAdded(address, encoded));
    uint32_t again = 99;
    Require(CheckAddress(encoded, &again) == AddressProblem::kNone);
    Require(again == 0);
    Require(HasWebScheme(encoded) == HasWebScheme(address));

    RtString xml("<loc>");
    AppendXmlEscaped(xml, encoded);
    RtString back;
    RtString body(xml.buffer + 5, xml.length - 5);
    Require(Unescape(body, back));
    Require(back.length == encoded.length && memcmp(back.buffer, encoded.buffer, back.length) == 0);
    return 0;
}

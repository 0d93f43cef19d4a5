// sitemap_address.h - what the sitemap builder checks and changes in an address
// before it goes into a sitemap: blanks around it, the scheme prefix, the
// limits a sitemap places on a location, percent-encoding of the few bytes
// that would break URI syntax, and XML escaping.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

enum class AddressProblem {
    kNone,
    kTooLong,      // more than 2,048 characters with its scheme
    kTooShort,     // fewer than 12 characters with its scheme
    kBadUtf8,      // not valid UTF-8
    kControl,      // holds a control character
    kNotXmlChar,   // holds U+FFFE or U+FFFF, which XML text cannot carry
    kBadPort,      // a ":" after the host not followed by a port number
};

constexpr int32_t kMaxAddressChars = 2048;
constexpr int32_t kMinAddressChars = 12;
// No writable address has more bytes (four per character at most).
constexpr uint32_t kMaxAddressBytes = 4 * kMaxAddressChars;

// Removes blanks and tabs at both ends, in place (no allocation).
void TrimBlanks(RtString& s);
// Removes a UTF-8 byte-order mark at the start, in place.
void DropByteOrderMark(RtString& s);
// True when s starts with "http://" or "https://" in any letter case.
bool HasWebScheme(const RtString& s);
// Checks the address as it will be written: with "http://" in front unless it
// already has a web scheme, and percent-encoded by EncodeAddress (the length
// limits count the characters of that form). When `encodedBytes` is given it
// receives the number of bytes EncodeAddress will add (0: nothing to change).
AddressProblem CheckAddress(const RtString& s, uint32_t* encodedBytes = nullptr);
const char* AddressProblemText(AddressProblem p);
// Percent-encodes, in place, the bytes a browser's address parser encodes and
// without which the address is not valid URI syntax: a blank (%20), a "%" not
// followed by two hexadecimal digits (%25), every "#" after the first (%23),
// "[" and "]" except those around an IPv6 host (%5B, %5D), and every "@"
// before the last one of the authority (%40). Everything else stays byte for
// byte. Allocates only when something changes.
void EncodeAddress(RtString& s);
// Appends s to out with & < > ' " written as XML entities.
void AppendXmlEscaped(RtString& out, const RtString& s);
// The length s takes once AppendXmlEscaped has written it.
uint32_t XmlEscapedLength(const RtString& s);

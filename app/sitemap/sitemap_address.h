// sitemap_address.h - what the sitemap builder checks and changes in an address
// before it goes into a sitemap: blanks around it, the scheme prefix, the
// limits a sitemap places on a location, and XML escaping.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

enum class AddressProblem {
    kNone,
    kTooLong,      // more than 2,048 characters with its scheme
    kTooShort,     // fewer than 12 characters with its scheme
    kBadUtf8,      // not valid UTF-8
    kControl,      // holds a control character
};

constexpr int32_t kMaxAddressChars = 2048;
constexpr int32_t kMinAddressChars = 12;

// Removes blanks and tabs at both ends, in place (no allocation).
void TrimBlanks(RtString& s);
// Removes a UTF-8 byte-order mark at the start, in place.
void DropByteOrderMark(RtString& s);
// True when s starts with "http://" or "https://" in any letter case.
bool HasWebScheme(const RtString& s);
// Checks the address as it will be written (with "http://" in front unless it
// already has a web scheme).
AddressProblem CheckAddress(const RtString& s);
const char* AddressProblemText(AddressProblem p);
// Appends s to out with & < > ' " written as XML entities.
void AppendXmlEscaped(RtString& out, const RtString& s);

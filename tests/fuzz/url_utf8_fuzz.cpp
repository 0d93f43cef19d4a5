// url_utf8_fuzz.cpp - URL encoding and decoding and the UTF-8 rewrite on any
// bytes: decoding what was encoded gives the bytes back, the UTF-8 rewrite
// never lengthens a text, and nothing reads or writes outside its string.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/core/rt_string.h"

namespace {

void Require(bool ok) {
    if (!ok) abort();
}

bool Same(const RtString& a, const RtString& b) {
    return a.length == b.length && memcmp(a.buffer, b.buffer, a.length) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    RtString text(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));

    RtString encoded = UrlEncode(text);
    for (uint32_t i = 0; i < encoded.length; ++i) {
        char c = encoded.buffer[i];
        bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%';
        Require(plain);
    }
    Require(Same(UrlDecode(encoded), text));

    RtString decoded = UrlDecode(text);  // any bytes, broken escapes included
    Require(decoded.length <= text.length);
    Require(decoded.buffer[decoded.length] == 0);

    RtString rewritten(text);
    Utf8Decode(rewritten);
    Require(rewritten.length <= text.length);
    Require(rewritten.buffer[rewritten.length] == 0);
    return 0;
}

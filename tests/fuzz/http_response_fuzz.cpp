// http_response_fuzz.cpp - the header/body split and the text limit on any
// response, cut into pieces anywhere: the body must not depend on where the
// pieces fall, must be exactly what follows the first blank line, and the text
// must hold the body's first bytes up to its limit and never more.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/net/http_response.h"

namespace {

void Require(bool ok) {
    if (!ok) abort();
}

// The body by a direct reading of the rule: after the first "\n" followed,
// through any number of "\r", by another "\n".
std::string ReferenceBody(const std::string& r) {
    for (size_t i = 0; i < r.size(); ++i) {
        if (r[i] != '\n') continue;
        size_t j = i + 1;
        while (j < r.size() && r[j] == '\r') ++j;
        if (j < r.size() && r[j] == '\n') return r.substr(j + 1);
    }
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // First byte: the text limit; second: the seed of the piece sizes.
    uint32_t limit = data[0];
    uint32_t cuts = data[1];
    std::string response(reinterpret_cast<const char*>(data + 2), size - 2);

    HttpSplitter split;
    RtString text;
    HttpBodySink sink;
    sink.text = &text;
    sink.textLimit = limit;
    std::string body;
    bool full = false;
    size_t at = 0;
    while (at < response.size() && !full) {
        cuts = cuts * 1103515245u + 12345u;
        size_t piece = 1 + (cuts >> 16) % 17;
        if (piece > response.size() - at) piece = response.size() - at;
        const char* p = response.data() + at;
        size_t start = HttpFeed(split, p, piece);
        Require(start <= piece);
        if (split.inBody) {
            body.append(p + start, piece - start);
            HttpDeliver d = HttpDeliverBody(sink, p + start, piece - start);
            Require(d != kHttpWriteFailed);
            full = d == kHttpTextFull;
        }
        at += piece;
    }
    std::string expected = ReferenceBody(response);
    if (!full) Require(body == expected);
    size_t want = expected.size() < limit ? expected.size() : limit;
    Require(text.length == want);
    Require(std::string(text.buffer, text.length) == expected.substr(0, want));
    Require(text.buffer[text.length] == 0);
    return 0;
}

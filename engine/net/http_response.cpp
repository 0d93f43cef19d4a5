// http_response.cpp - the header/body split of a response and the delivery of
// body bytes.
#include "engine/net/http_response.h"

#include "host/host_files.h"

size_t HttpFeed(HttpSplitter& s, const char* data, size_t n) {
    if (s.inBody) return 0;
    for (size_t i = 0; i < n; ++i) {
        char c = data[i];
        if (c == '\n') {
            // Carriage returns leave the count alone, so in the piece "A\r\n\r\nB" the second line
            // feed at offset 4 returns 5, the offset of "B".
            if (++s.lineFeeds == 2) {
                s.inBody = true;
                return i + 1;
            }
        } else if (c != '\r') {
            s.lineFeeds = 0;
        }
    }
    return n;
}

HttpDeliver HttpDeliverBody(const HttpBodySink& sink, const char* data, size_t n) {
    // The file gets every byte of the piece, even when the text below is capped.
    if (sink.fd >= 0 && n > 0 && !HostWriteAll(sink.fd, data, n)) return kHttpWriteFailed;
    if (!sink.text) return kHttpMore;
    uint32_t room = sink.textLimit - sink.text->length;
    // With limit 100, length 90 and n 30, take is 10 and the result is kHttpTextFull.
    uint32_t take = n < room ? static_cast<uint32_t>(n) : room;
    if (take > 0) Append(*sink.text, data, take);
    return sink.text->length >= sink.textLimit ? kHttpTextFull : kHttpMore;
}

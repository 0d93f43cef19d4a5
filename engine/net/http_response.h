// http_response.h - splitting a server's response into header and body as its
// bytes arrive, and delivering the body to a file and/or a text.
//
// The header ends at the first two line feeds with nothing between them but
// carriage returns ("\r\n\r\n", "\n\n", "\n\r\n"); a line-feed counter carries
// over from one piece to the next, so the blank line may fall across pieces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/rt_string.h"

struct HttpSplitter {
    int32_t lineFeeds = 0;   // line feeds since the last byte that was neither "\n" nor "\r"
    bool inBody = false;
};

// Scans a piece while the header lasts; returns the offset of the first body
// byte in it (n when the whole piece is header).
size_t HttpFeed(HttpSplitter& s, const char* data, size_t n);

// Where body bytes go. The text takes at most `textLimit` bytes; once it holds
// that many the download is complete.
struct HttpBodySink {
    int fd = -1;                 // file descriptor, -1 for none
    RtString* text = nullptr;    // text, null for none
    uint32_t textLimit = 0;
};

enum HttpDeliver {
    kHttpMore,        // keep reading
    kHttpTextFull,    // the text holds its limit: stop, successfully
    kHttpWriteFailed, // the file could not be written
};
HttpDeliver HttpDeliverBody(const HttpBodySink& sink, const char* data, size_t n);

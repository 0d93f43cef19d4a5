// web_get.h - fetching one resource with a single HTTP/1.0 GET, its body into
// a file or a text.
//
// One request, no redirects, no status check (an error page is the body), no
// chunked transfer: the body is everything after the header's blank line until
// the server closes the connection. The time-out is for making the connection
// (0, negative or above 30000 ms mean 30000 ms); while receiving, a server that
// sends nothing for the idle limit (gNet.idleLimitMs, 30 s) ends the download
// as a failure, as does a connection reset. A host or path holding a control
// character is refused before anything is sent, since it would add lines to
// the request. A download into a file is written under a temporary name beside
// it and renamed onto the name when complete: a failed download leaves no part
// of a file and any older file of that name intact. Failures leave their reason
// in the socket layer's last error (SockLastError).
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

// fileName (null: none) receives the body; text (null: none) receives at most
// textLimit body bytes, and the download ends successfully once it holds that
// many. Returns true on success.
bool WebGet(const RtString& host, const RtString& path, int32_t port, const char* fileName, RtString* text,
            uint32_t textLimit, int32_t timeoutMs);

// 1 when the body is in the file, 0 on failure (a "mem://" name fails without
// connecting).
int32_t WebGetFile(const RtString& host, const RtString& path, int32_t port, const RtString& fileName,
                   int32_t timeoutMs);
// At most maxLength body bytes, ending before the first zero byte; the empty
// text or a shorter one on failure.
RtString WebGetText(const RtString& host, const RtString& path, int32_t port, int32_t maxLength, int32_t timeoutMs);

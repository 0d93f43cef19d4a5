// gzip_sink.h - deflate in gzip form for a channel's output: bytes go in as the
// channel flushes them, compressed bytes go out to its descriptor.
//
// The gzip header carries no name and no time, so the same bytes in give the
// same file out (reproducible builds).
#pragma once

#include <cstdint>

struct GzipSink;

// A sink compressing at `level` (1 fastest .. 9 smallest; 6 is gzip's
// default); null when the compressor cannot start (no memory).
GzipSink* GzipSinkNew(int32_t level);
// Compresses n bytes and writes whatever output is ready to fd; false when a
// write fails (the sink is then unusable, the file incomplete).
bool GzipSinkWrite(GzipSink* sink, int fd, const void* bytes, int64_t n);
// Writes the rest of the compressed stream and its trailer to fd. Afterwards
// the sink takes no more bytes.
bool GzipSinkFinish(GzipSink* sink, int fd);
void GzipSinkFree(GzipSink* sink);

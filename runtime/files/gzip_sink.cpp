// gzip_sink.cpp - deflate in gzip form for a channel's output, through zlib.
//
// zlib keeps its window and match tables in the stream state; the output goes
// through one 64 KiB block, written whenever it fills, so a channel that
// compresses makes as few platform writes as one that does not.
#include "runtime/files/gzip_sink.h"

#include <zlib.h>

#include "host/host_files.h"
#include "runtime/core/rt_alloc.h"
#include "runtime/diag/check.h"

namespace {
constexpr uInt kOutBytes = 64 * 1024;
constexpr int kGzipWindow = 15 + 16;  // 32 KiB window, gzip header and trailer
constexpr int kMemLevel = 8;          // zlib's default
// Input handed to deflate at once: avail_in is 32 bits wide.
constexpr int64_t kMaxChunk = int64_t{1} << 30;
}  // namespace

struct GzipSink {
    z_stream stream;
    Bytef* out;
    bool finished;  // the trailer is written, or a write failed
};

namespace {

// Runs deflate with `flush` until it needs more input (or, for Z_FINISH,
// until the stream ends), writing each full output block.
bool Pump(GzipSink* sink, int fd, int flush) {
    z_stream& z = sink->stream;
    for (;;) {
        z.next_out = sink->out;
        z.avail_out = kOutBytes;
        int result = deflate(&z, flush);
        ZTX_ASSERT(result != Z_STREAM_ERROR);
        size_t ready = kOutBytes - z.avail_out;
        if (ready > 0 && !HostWriteAll(fd, sink->out, ready)) return false;
        if (flush == Z_FINISH) {
            if (result == Z_STREAM_END) return true;
        } else if (z.avail_out != 0) {
            return true;  // all input taken, nothing more to emit yet
        }
    }
}

}  // namespace

GzipSink* GzipSinkNew(int32_t level) {
    if (level < 1) level = 1;
    if (level > 9) level = 9;
    auto* sink = static_cast<GzipSink*>(RtAlloc(sizeof(GzipSink)));
    sink->stream = z_stream{};
    sink->finished = false;
    if (deflateInit2(&sink->stream, level, Z_DEFLATED, kGzipWindow, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        RtFree(sink);
        return nullptr;
    }
    sink->out = static_cast<Bytef*>(RtAlloc(kOutBytes));
    return sink;
}

bool GzipSinkWrite(GzipSink* sink, int fd, const void* bytes, int64_t n) {
    if (sink->finished) return false;
    auto* at = static_cast<const Bytef*>(bytes);
    while (n > 0) {
        int64_t chunk = n < kMaxChunk ? n : kMaxChunk;
        sink->stream.next_in = const_cast<Bytef*>(at);
        sink->stream.avail_in = static_cast<uInt>(chunk);
        if (!Pump(sink, fd, Z_NO_FLUSH)) {
            sink->finished = true;
            return false;
        }
        at += chunk;
        n -= chunk;
    }
    return true;
}

bool GzipSinkFinish(GzipSink* sink, int fd) {
    if (sink->finished) return false;
    sink->finished = true;
    sink->stream.next_in = nullptr;
    sink->stream.avail_in = 0;
    return Pump(sink, fd, Z_FINISH);
}

void GzipSinkFree(GzipSink* sink) {
    if (!sink) return;
    deflateEnd(&sink->stream);
    RtFree(sink->out);
    RtFree(sink);
}

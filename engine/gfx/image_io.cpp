// image_io.cpp - buffered writes for the image encoders.
#include "engine/gfx/image_io.h"

#include <cstring>

#include "host/host_files.h"
#include "host/host_paths.h"
#include "runtime/files/memory_files.h"

// A writer whose file is still open when it goes out of scope is closed here; ImageWriterClose
// sets fd to -1, so a closed writer is not closed a second time.
ImageWriter::~ImageWriter() {
    if (fd >= 0) HostCloseExclusive(fd);
}

bool ImageWriterOpen(ImageWriter& writer, const RtString& path) {
    if (IsMemoryFileName(path.c_str())) return false;
    char host[kPathMax];
    if (!HostPath(path.c_str(), path.length, host)) return false;
    HostOpenError error = kHostOk;
    writer.fd = HostOpenExclusive(host, kHostCreateAlways, &error);
    writer.failed = false;
    writer.used = 0;
    return writer.fd >= 0;
}

// Copies in pieces no larger than the buffer's free space and flushes only when the buffer is
// already full, so a put that fills it exactly leaves the write to the next put or to Close.
// Example: used 65000 and n 1000 copy 536 bytes, flush all 65536, then copy 464. Once a write
// fails, further bytes are dropped and only failed records it.
void ImageWriterPut(ImageWriter& writer, const void* bytes, size_t n) {
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    while (n > 0 && !writer.failed) {
        if (writer.used == sizeof writer.buffer) {
            writer.failed = !HostWriteAll(writer.fd, writer.buffer, writer.used);
            writer.used = 0;
        }
        size_t take = sizeof writer.buffer - writer.used;
        if (take > n) take = n;
        std::memcpy(writer.buffer + writer.used, from, take);
        writer.used += take;
        from += take;
        n -= take;
    }
}

bool ImageWriterClose(ImageWriter& writer) {
    if (writer.fd < 0) return false;
    // A failed flush still goes on to close the file, so the descriptor is released whatever
    // happened.
    if (!writer.failed && writer.used > 0) writer.failed = !HostWriteAll(writer.fd, writer.buffer, writer.used);
    writer.used = 0;
    bool closed = HostCloseExclusive(writer.fd) == 0;
    writer.fd = -1;
    return closed && !writer.failed;
}

// image_io.cpp - whole-file reads for the image decoders, buffered writes for
// the encoders.
//
// Decoders work on the complete file in memory: a memory file is used in place
// (held, so a data-pack lookup elsewhere cannot free it meanwhile) and a disk
// file is read in one go, which also lets every decoder bound its reads by the
// size it was given.
#include "engine/gfx/image_io.h"

#include <cstdlib>
#include <cstring>

#include "host/host_files.h"
#include "host/host_paths.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/memory_files.h"

ImageBytes::~ImageBytes() {
    std::free(owned);
    MemoryFileDrop(hold);
}

namespace {

// Reads to the end (pipes report no size); false past kImageFileMax.
bool ImageReadAll(int fd, ImageBytes& bytes) {
    int64_t expected = HostFileSize(fd);
    if (expected > kImageFileMax) return false;
    size_t capacity = expected > 0 ? static_cast<size_t>(expected) + 1 : size_t{1} << 16;
    size_t used = 0;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(capacity));
    if (!block) return false;
    for (;;) {
        if (used == capacity) {
            if (capacity > static_cast<size_t>(kImageFileMax)) break;
            capacity *= 2;
            uint8_t* grown = static_cast<uint8_t*>(std::realloc(block, capacity));
            if (!grown) break;
            block = grown;
        }
        int64_t got = HostRead(fd, block + used, capacity - used);
        if (got < 0) break;
        if (got == 0) {
            bytes.owned = block;
            bytes.data = block;
            bytes.size = used;
            return true;
        }
        used += static_cast<size_t>(got);
    }
    std::free(block);
    return false;
}

}  // namespace

bool ImageBytesLoad(ImageBytes& bytes, const RtString& path) {
    RtString name = ResolveReadPath(path);
    if (IsMemoryFileName(name.c_str())) {
        const uint8_t* data = nullptr;
        int64_t size = 0;
        if (name.length != std::strlen(name.c_str()) || !MemoryFileResolve(name.c_str(), &data, &size)) return false;
        bytes.hold = MemoryFileHold(data);
        bytes.data = data;
        bytes.size = static_cast<size_t>(size);
        return true;
    }
    char host[kPathMax];
    if (!HostPath(name.c_str(), name.length, host) || HostIsFolder(host)) return false;
    HostOpenError error = kHostOk;
    int fd = HostOpenExclusive(host, kHostOpenRead, &error);
    if (fd < 0) return false;
    bool read = ImageReadAll(fd, bytes);
    HostCloseExclusive(fd);
    return read;
}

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
    if (!writer.failed && writer.used > 0) writer.failed = !HostWriteAll(writer.fd, writer.buffer, writer.used);
    writer.used = 0;
    bool closed = HostCloseExclusive(writer.fd) == 0;
    writer.fd = -1;
    return closed && !writer.failed;
}

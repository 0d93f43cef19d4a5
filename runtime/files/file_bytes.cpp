// file_bytes.cpp - whole-file reads for the loaders that parse in memory.
#include "runtime/files/file_bytes.h"

#include <cstdlib>
#include <cstring>

#include "host/host_files.h"
#include "host/host_paths.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/memory_files.h"

// Only a disk read sets owned, which is null otherwise, so free does nothing for a memory file.
FileBytes::~FileBytes() {
    std::free(owned);
    MemoryFileDrop(hold);
}

namespace {

// Reads to the end (pipes report no size); false past maxBytes.
bool ReadAll(int fd, FileBytes& bytes, int64_t maxBytes) {
    int64_t expected = HostFileSize(fd);
    if (expected > maxBytes) return false;
    // One byte above the reported size leaves room for the zero-length read that proves the end
    // without a regrow: a 1,000-byte file reads 1,000 bytes, then 0. An unknown size starts at 64
    // KiB.
    size_t capacity = expected > 0 ? static_cast<size_t>(expected) + 1 : size_t{1} << 16;
    size_t used = 0;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(capacity));
    if (!block) return false;
    for (;;) {
        if (used == capacity) {
            if (capacity > static_cast<size_t>(maxBytes)) break;
            capacity *= 2;
            uint8_t* grown = static_cast<uint8_t*>(std::realloc(block, capacity));
            if (!grown) break;
            block = grown;
        }
        int64_t got = HostRead(fd, block + used, capacity - used);
        if (got < 0) break;
        if (got == 0) {
            // A file that grew after its size was taken, or a pipe, can deliver more than maxBytes
            // before the end shows.
            if (used > static_cast<size_t>(maxBytes)) break;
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

bool FileBytesLoad(FileBytes& bytes, const RtString& path, int64_t maxBytes) {
    // A path not on disk may come back as a memory-file name taken from a data pack.
    RtString name = ResolveReadPath(path);
    if (IsMemoryFileName(name.c_str())) {
        const uint8_t* data = nullptr;
        int64_t size = 0;
        // A name with a zero byte inside is refused, since its length then differs from strlen.
        if (name.length != std::strlen(name.c_str()) || !MemoryFileResolve(name.c_str(), &data, &size)) return false;
        if (size > maxBytes) return false;
        // The hold keeps the block alive even when a later pack lookup releases its extraction.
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
    bool read = ReadAll(fd, bytes, maxBytes);
    HostCloseExclusive(fd);
    return read;
}

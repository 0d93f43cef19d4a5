// ddd_file.cpp - LoadDddObject: finds the file (disk, data pack or memory
// file), tells the binary encoding from the text one by the first four bytes,
// and reports a failed read in the log.
//
// The file is read whole into memory first (a memory file is used in place and
// held meanwhile), so each reader works on one bounded buffer: every count in
// the file is checked against the bytes that are left before anything is sized
// by it.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/3d/ddd_read.h"
#include "engine/3d/objects3d.h"
#include "host/host_files.h"
#include "host/host_paths.h"
#include "runtime/diag/end_program.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/memory_files.h"

namespace {

// Largest 3D object file read (2 GiB - 1): sizes stay within int32 arithmetic.
constexpr int64_t kDddFileMax = (int64_t{1} << 31) - 1;

// A file's bytes: a memory file in place (held while this lives) or a disk file
// read whole.
struct DddBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint8_t* owned = nullptr;
    uint32_t hold = 0;
    DddBytes() = default;
    DddBytes(const DddBytes&) = delete;
    DddBytes& operator=(const DddBytes&) = delete;
    ~DddBytes() {
        std::free(owned);
        MemoryFileDrop(hold);
    }
};

bool DddReadAll(int fd, DddBytes& bytes) {
    int64_t expected = HostFileSize(fd);
    if (expected > kDddFileMax) return false;
    size_t capacity = expected > 0 ? static_cast<size_t>(expected) + 1 : size_t{1} << 16;
    size_t used = 0;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(capacity));
    if (!block) return false;
    for (;;) {
        if (used == capacity) {
            if (capacity > static_cast<size_t>(kDddFileMax)) break;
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

bool DddBytesLoad(DddBytes& bytes, const RtString& path) {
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
    bool read = DddReadAll(fd, bytes);
    HostCloseExclusive(fd);
    return read;
}

}  // namespace

bool LoadDddObject(Object3D& object, const RtString& path) {
    ObjectReset(object);
    DddBytes bytes;
    if (!DddBytesLoad(bytes, path)) return false;
    DddResult result = DddResult::kReadError;
    try {
        if (bytes.size >= 4 && std::memcmp(bytes.data, kDddMagic, 4) == 0)
            result = DddReadBinary(object, bytes.data + 4, bytes.size - 4);
        else
            result = DddReadText(object, bytes.data, bytes.size);
    } catch (const std::bad_alloc&) {
        result = DddResult::kMallocError;
    }
    if (result == DddResult::kOk) return true;
    ObjectReset(object);
    LogText(result == DddResult::kMallocError ? "# malloc error\n" : "# read error\n");
    std::string line(path.c_str(), path.length);
    line += '\n';
    LogText(line.c_str());
    return false;
}

// data_packs.cpp - the two pack contexts and the lookup every file reader uses.
//
// The directory is scanned on every lookup (nothing is cached between
// lookups, so a pack file replaced while the program runs is seen at once);
// disk packs are read through a window of a few kilobytes, so a lookup among
// thousands of names costs a handful of reads, not three per entry.
//
// Extracted blocks come from the runtime's allocator (large ones on huge
// pages, which makes a big member cost a few page faults instead of one per
// 4 KiB), through its non-fatal form: a member that cannot be given memory is
// "not found", not the out-of-memory end of the program.
#include "runtime/files/data_packs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "host/host_files.h"
#include "runtime/core/rt_alloc.h"
#include "runtime/files/data_pack_format.h"
#include "runtime/files/memory_files.h"

DataPackState gDataPacks;

namespace {

constexpr int32_t kWindowBytes = 16 * 1024;
constexpr char kPrivatePrefix[] = "ztx-packs-";

// The bytes of a pack: a file open for reading or a registered memory block.
struct PackSource {
    int fd = -1;
    const uint8_t* bytes = nullptr;
    int64_t size = 0;
    uint32_t hold = 0;  // a memory pack is held while it is read

    PackSource() = default;
    PackSource(const PackSource&) = delete;
    PackSource& operator=(const PackSource&) = delete;
    ~PackSource() {
        if (fd >= 0) HostCloseExclusive(fd);
        MemoryFileDrop(hold);
    }
};

bool OpenSource(const RtString& packPath, PackSource* source) {
    if (IsMemoryFileName(packPath.c_str())) {
        if (packPath.length != strlen(packPath.c_str())) return false;
        if (!MemoryFileResolve(packPath.c_str(), &source->bytes, &source->size)) return false;
        source->hold = MemoryFileHold(source->bytes);
        return true;
    }
    char host[kPathMax];
    if (!HostPath(packPath.buffer, packPath.length, host)) return false;
    HostOpenError error = kHostOk;
    source->fd = HostOpenExclusive(host, kHostOpenRead, &error);
    if (source->fd < 0) return false;
    source->size = HostFileSize(source->fd);
    return source->size >= 0;
}

// Reads exactly n bytes at offset from a disk pack.
bool ReadDisk(const PackSource& source, int64_t offset, uint8_t* out, int64_t n) {
    if (HostSeek(source.fd, offset) != offset) return false;
    while (n > 0) {
        int64_t got = HostRead(source.fd, out, static_cast<size_t>(n));
        if (got <= 0) return false;
        out += got;
        n -= got;
    }
    return true;
}

// Bytes of the pack from `offset` on, at most `want` of them: straight from a
// memory pack, through the window for a disk pack. Returns how many there
// are (fewer near the end), -1 on a read failure.
struct Window {
    uint8_t bytes[kWindowBytes];
    int64_t start = 0;
    int32_t length = 0;
};

int64_t View(const PackSource& source, Window& window, int64_t offset, int32_t want, const uint8_t** at) {
    int64_t left = source.size - offset;
    if (left <= 0) return 0;
    int64_t n = left < want ? left : want;
    if (source.bytes) {
        *at = source.bytes + offset;
        return n;
    }
    if (offset < window.start || offset + n > window.start + window.length) {
        int64_t fill = left < kWindowBytes ? left : kWindowBytes;
        window.length = 0;
        if (!ReadDisk(source, offset, window.bytes, fill)) return -1;
        window.start = offset;
        window.length = static_cast<int32_t>(fill);
    }
    *at = window.bytes + (offset - window.start);
    return n;
}

// Finds the member named like the path's last component; false when the
// trailer, the directory or the entry is missing or broken.
bool FindMember(const PackSource& source, const char* name, int32_t nameLength, PackEntry* found,
                bool* fromEnd) {
    Window window;
    const uint8_t* trailer = nullptr;
    if (source.size < kPackTrailerBytes) return false;
    if (View(source, window, source.size - kPackTrailerBytes, kPackTrailerBytes, &trailer) != kPackTrailerBytes)
        return false;
    int64_t at = 0;
    if (!PackDirectoryStart(trailer, source.size, &at, fromEnd)) return false;
    for (;;) {
        const uint8_t* bytes = nullptr;
        int64_t available = View(source, window, at, kPackEntryMaxBytes, &bytes);
        if (available <= 0) return false;
        PackEntry entry;
        int32_t taken = PackParseEntry(bytes, available, &entry);
        if (taken <= 0) return false;
        if (PackNameMatches(entry.name, entry.nameLength, name, nameLength)) {
            *found = entry;
            return true;
        }
        at += taken;
    }
}

void FreeBlock(void* block) { RtFree(block); }

// Decompresses the member into a new block of its declared length; null when
// it lies outside the pack, declares an impossible length, does not decode to
// exactly that length, or no memory can be had.
//
// From a disk pack the stored bytes are read into the tail of the block itself
// and decoded in place: LZO1X decodes correctly over its own input when the
// output has the worst-case expansion of room below it, and the bounds-checked
// decoder never leaves the block whatever the bytes are. This saves a second
// buffer as large as the member's stored form.
uint8_t* Extract(const PackSource& source, const PackEntry& entry, bool fromEnd, int32_t* length) {
    int64_t start = 0;
    if (!PackMemberStart(entry, source.size, fromEnd, &start)) return nullptr;
    int64_t packed = static_cast<int64_t>(entry.storedLength) - 4;
    uint8_t head[4];
    if (source.bytes)
        memcpy(head, source.bytes + start, 4);
    else if (!ReadDisk(source, start, head, 4))
        return nullptr;
    int32_t n = PackInt32(head);
    *length = n;
    if (!PackLengthPlausible(n, entry.storedLength)) return nullptr;
    int64_t wide = n;
    int64_t room = source.bytes ? wide : std::max<int64_t>(wide + wide / 16 + 64 + 3, packed);
    auto* block = static_cast<uint8_t*>(RtTryAlloc(static_cast<size_t>(room)));
    if (!block) return nullptr;
    const uint8_t* in = nullptr;
    if (source.bytes) {
        in = source.bytes + start + 4;
    } else {
        uint8_t* tail = block + room - packed;
        in = tail;
        if (!ReadDisk(source, start + 4, tail, packed)) {
            RtFree(block);
            return nullptr;
        }
    }
    if (!PackDecompress(in, packed, block, n)) {
        RtFree(block);
        return nullptr;
    }
    return block;
}

void ReleaseExtraction(DataPackContext& context) {
    MemoryFileDrop(context.extractedBlock);
    context.extractedBlock = 0;
    if (context.extractedFile[0]) HostRemoveForCreate(context.extractedFile);
    context.extractedFile[0] = 0;
}

bool CopyName(const char* name, size_t n, char* result) {
    if (n >= kPathMax) return false;
    memcpy(result, name, n);
    result[n] = 0;
    return true;
}

// Temporary-file mode: "sbx" and two letters made from A and B, in the
// process's private folder.
bool WriteTemporaryFile(DataPackContext& context, const PackEntry& entry, const uint8_t* block, int32_t n,
                        char* result) {
    if (!gDataPacks.privateFolder[0] &&
        !HostMakePrivateFolder(HostTempFolder(), kPrivatePrefix, gDataPacks.privateFolder))
        return false;
    char path[kPathMax];
    int written = snprintf(path, sizeof path, "%ssbx%c%c", gDataPacks.privateFolder,
                           'A' + (static_cast<uint32_t>(entry.dataOffset) & 255u) % 26,
                           'A' + (static_cast<uint32_t>(entry.storedLength) & 255u) % 26);
    if (written < 0 || static_cast<size_t>(written) >= sizeof path) return false;
    HostOpenError error = kHostOk;
    int fd = HostOpenExclusive(path, kHostCreateAlways, &error, /*noFollow=*/true);
    if (fd < 0) return false;
    bool ok = HostWriteAll(fd, block, static_cast<size_t>(n));
    HostCloseExclusive(fd);
    if (!ok) {
        HostRemoveForCreate(path);
        return false;
    }
    memcpy(context.extractedFile, path, static_cast<size_t>(written) + 1);
    memcpy(result, path, static_cast<size_t>(written) + 1);
    return true;
}

// At process exit, for runs that never reached the engine shutdown.
struct DataPackGuard {
    ~DataPackGuard() { DataPacksShutdown(); }
};
DataPackGuard gGuard;

}  // namespace

void DataPacksCreate() {
    for (DataPackContext* context : {&gDataPacks.media, &gDataPacks.files}) {
        ReleaseExtraction(*context);
        context->enabled = true;
        context->packPath = RtString();
    }
}

void SetDataPacks(const RtString& filesPackPath, const RtString& mediaPackPath) {
    gDataPacks.files.enabled = true;
    ReleaseExtraction(gDataPacks.files);
    gDataPacks.files.packPath = filesPackPath;
    gDataPacks.media.enabled = true;
    ReleaseExtraction(gDataPacks.media);
    gDataPacks.media.packPath = mediaPackPath;
}

bool DataPackLookup(DataPackContext& context, const RtString& path, char* result, bool memoryMode) {
    result[0] = 0;
    if (IsMemoryFileName(path.c_str())) {
        const uint8_t* data = nullptr;
        int64_t size = 0;
        bool alive = path.length == strlen(path.c_str()) && MemoryFileResolve(path.c_str(), &data, &size);
        CopyName(path.buffer, path.length, result);
        return alive;
    }
    ReleaseExtraction(context);
    if (path.length == 0) return false;
    char host[kPathMax];
    if (!HostPath(path.buffer, path.length, host)) return false;  // too long, or a zero byte inside
    CopyName(path.buffer, path.length, result);
    if (HostIsExistingFile(host)) return true;
    if (!context.enabled) return false;
    if (context.packPath.length == 0) {
        context.enabled = false;
        return false;
    }

    int32_t nameLength = 0;
    const char* name = PackLastComponent(path.buffer, static_cast<int32_t>(path.length), &nameLength);
    PackSource source;
    PackEntry entry;
    bool fromEnd = false;
    if (!OpenSource(context.packPath, &source) || !FindMember(source, name, nameLength, &entry, &fromEnd))
        return false;
    int32_t n = 0;
    uint8_t* block = Extract(source, entry, fromEnd, &n);
    if (!block) return false;

    if (memoryMode) {
        RtString memoryName;
        uint32_t hold = MemoryFileAdopt(block, static_cast<uint64_t>(n), FreeBlock, &memoryName);
        if (!hold) {
            RtFree(block);
            return false;
        }
        context.extractedBlock = hold;
        return CopyName(memoryName.buffer, memoryName.length, result);
    }
    bool ok = WriteTemporaryFile(context, entry, block, n, result);
    RtFree(block);
    return ok;
}

RtString ResolveReadPath(const RtString& path) {
    char result[kPathMax];
    if (!DataPackLookup(gDataPacks.files, path, result, /*memoryMode=*/true) || !result[0]) return path;
    return RtString(result);
}

void DataPacksShutdown() {
    for (DataPackContext* context : {&gDataPacks.media, &gDataPacks.files}) {
        ReleaseExtraction(*context);
        context->enabled = false;
    }
    if (gDataPacks.privateFolder[0]) HostRemovePrivateFolder(gDataPacks.privateFolder);
    gDataPacks.privateFolder[0] = 0;
}

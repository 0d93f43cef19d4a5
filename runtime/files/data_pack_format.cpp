// data_pack_format.cpp - checks and decoding shared by every reader of a data pack.
#include "runtime/files/data_pack_format.h"

#include <lzo/lzo1x.h>

#include <cstring>

namespace {

// LZO1X's longest runs cost one byte per 255 output bytes; a little slack
// covers the few bytes of a stream's start and end.
constexpr int64_t kMaxExpansion = 256;
constexpr int64_t kExpansionSlack = 4096;

// Only 'A' to 'Z' are folded, so bytes above 127 must match exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

struct LzoState {
    bool initialised;
    bool usable;
};
// As a namespace-scope global it starts zeroed, so the first LzoReady call runs lzo_init once and
// every later call returns the cached result, including a failure.
LzoState gLzo;

bool LzoReady() {
    if (!gLzo.initialised) {
        gLzo.initialised = true;
        gLzo.usable = lzo_init() == LZO_E_OK;
    }
    return gLzo.usable;
}

}  // namespace

bool PackDirectoryStart(const uint8_t* trailer, int64_t packSize, int64_t* start, bool* fromEnd) {
    if (packSize < kPackTrailerBytes || memcmp(trailer, "sbX", 3) != 0) return false;
    int32_t d = PackInt32(trailer + 3);
    // Example: D = -100 in a 10,000-byte pack puts the directory at 9,900; D = 50 puts it at 50.
    int64_t at = d >= 0 ? d : packSize + d;
    // The upper bound keeps the directory's start before the trailer's first byte.
    if (at < 0 || at > packSize - kPackTrailerBytes) return false;
    *start = at;
    *fromEnd = d < 0;
    return true;
}

int32_t PackParseEntry(const uint8_t* bytes, int64_t available, PackEntry* entry) {
    if (available < 1) return -1;
    int32_t length = bytes[0];
    if (length == 0) return 0;
    // Example: a 10-byte name takes 1 + 10 + 8 = 19 bytes.
    int32_t total = 1 + length + kPackEntryFixedBytes;
    if (available < total) return -1;
    // The name points into the caller's bytes and stays valid only as long as they do.
    entry->name = reinterpret_cast<const char*>(bytes + 1);
    entry->nameLength = length;
    entry->dataOffset = PackInt32(bytes + 1 + length);
    entry->storedLength = PackInt32(bytes + 1 + length + 4);
    return total;
}

bool PackMemberStart(const PackEntry& entry, int64_t packSize, bool fromEnd, int64_t* start) {
    // Example: with offsets from the end, a 10,000-byte pack and A = -500, the member starts at
    // 9,500.
    int64_t at = fromEnd ? packSize + entry.dataOffset : entry.dataOffset;
    int64_t stored = entry.storedLength;
    // Writing the last test as stored > packSize - at avoids the overflow of at + stored; fewer
    // than 4 bytes cannot hold N.
    if (at < 0 || stored < 4 || at > packSize || stored > packSize - at) return false;
    *start = at;
    return true;
}

bool PackLengthPlausible(int32_t length, int64_t storedLength) {
    if (length < 0 || storedLength < 4) return false;
    // Example: B = 104 leaves 100 LZO bytes, allowing N up to 100 * 256 + 4096 = 29,696.
    return length <= (storedLength - 4) * kMaxExpansion + kExpansionSlack;
}

bool PackDecompress(const uint8_t* compressed, int64_t compressedLength, uint8_t* out, int32_t length) {
    if (!LzoReady() || length < 0 || compressedLength < 0) return false;
    // On entry this is the room in out; the safe decoder writes no more and sets it to what it
    // produced.
    lzo_uint produced = static_cast<lzo_uint>(length);
    int rc = lzo1x_decompress_safe(compressed, static_cast<lzo_uint>(compressedLength), out, &produced, nullptr);
    return rc == LZO_E_OK && produced == static_cast<lzo_uint>(length);
}

bool PackNameMatches(const char* name, int32_t nameLength, const char* fileName, int32_t fileNameLength) {
    if (nameLength != fileNameLength) return false;
    for (int32_t i = 0; i < nameLength; ++i)
        if (FoldAscii(name[i]) != FoldAscii(fileName[i])) return false;
    return true;
}

const char* PackLastComponent(const char* path, int32_t length, int32_t* componentLength) {
    // Example: "data/Img.PNG" stops at 5, giving "Img.PNG" of length 7; without a separator the
    // whole path is returned.
    int32_t from = length;
    while (from > 0 && path[from - 1] != '/' && path[from - 1] != '\\') --from;
    *componentLength = length - from;
    return path + from;
}

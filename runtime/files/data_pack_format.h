// data_pack_format.h - the layout of a data pack and the checks every reader of
// one applies; shared by the engine's lookup and the ztxpack tool.
//
// A pack ends with 7 bytes: "sbX" and the int32 directory offset D. The
// directory is a run of entries (name length byte 1..255, the name, int32 data
// offset A, int32 stored length B) ended by a zero length byte. A member's B
// stored bytes are its int32 uncompressed length N and then LZO1X data. D >= 0
// counts every offset from the start of the file; D < 0 counts them back from
// its end, so a pack appended to another file (an executable) is found from the
// end. Integers are little-endian.
//
// Packs are outside bytes: every offset is checked against the pack's size,
// N against what B bytes of LZO1X can possibly expand to, and the decoder is
// the bounds-checked one, so a broken pack is "not there", never a crash.
#pragma once

#include <cstdint>

constexpr int kPackTrailerBytes = 7;
constexpr int kPackEntryMaxBytes = 1 + 255 + 8;
constexpr int kPackEntryFixedBytes = 8;  // A and B after the name

struct PackEntry {
    const char* name;    // not terminated
    int32_t nameLength;  // 1..255
    int32_t dataOffset;  // A
    int32_t storedLength;  // B
};

inline int32_t PackInt32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline void PackPutInt32(uint8_t* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

// Reads the trailer (the pack's last 7 bytes). True with the directory's
// position and the sign of the offsets when the trailer is there and the
// directory starts inside the pack.
bool PackDirectoryStart(const uint8_t* trailer, int64_t packSize, int64_t* start, bool* fromEnd);
// Decodes the entry at the start of `bytes` (`available` bytes there). Returns
// the bytes it takes, 0 for the end of the directory, -1 when the entry runs
// past the available bytes.
int32_t PackParseEntry(const uint8_t* bytes, int64_t available, PackEntry* entry);
// Where the member's stored bytes start; false when they do not lie wholly
// inside the pack or are too short to hold the length.
bool PackMemberStart(const PackEntry& entry, int64_t packSize, bool fromEnd, int64_t* start);
// True when a member stored in `storedLength` bytes can declare `length`
// uncompressed bytes: not negative, and no more than LZO1X can produce from
// that many bytes (it expands at most about 255 to 1).
bool PackLengthPlausible(int32_t length, int64_t storedLength);
// Decompresses into exactly `length` bytes with the bounds-checked decoder;
// false unless the data decodes cleanly to that very length.
bool PackDecompress(const uint8_t* compressed, int64_t compressedLength, uint8_t* out, int32_t length);
// A name matches a file name when both are equal without regard to ASCII case.
bool PackNameMatches(const char* name, int32_t nameLength, const char* fileName, int32_t fileNameLength);
// The last path component: the characters after the last "/" or "\\".
const char* PackLastComponent(const char* path, int32_t length, int32_t* componentLength);

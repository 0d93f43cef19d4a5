// memory_files.cpp - the registry of memory blocks that may be opened by name.
#include "runtime/files/memory_files.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "runtime/core/rt_alloc.h"

namespace {

struct MemoryBlock {
    const uint8_t* data;
    int64_t size;
};

// Few blocks are alive at once (the last extraction of each pack context and
// what loaders hand around), so a flat array that grows by doubling is enough.
struct MemoryRegistry {
    MemoryBlock* blocks;
    int count;
    int capacity;
};
MemoryRegistry gRegistry;

constexpr int kPrefixLength = 6;           // "mem://"
constexpr int kAddressStart = 15;          // "mem://" + 8 size characters + "."

int FindBlock(const uint8_t* data) {
    for (int i = 0; i < gRegistry.count; ++i)
        if (gRegistry.blocks[i].data == data) return i;
    return -1;
}

// Parses a hexadecimal field: leading blanks, then at least one digit, then
// only digits up to `end`. False for anything else or a value over 64 bits.
bool ParseHexField(const char* text, const char* end, uint64_t* value) {
    while (text < end && *text == ' ') ++text;
    if (text == end) return false;
    uint64_t v = 0;
    for (; text < end; ++text) {
        char c = *text;
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        if (v >> 60) return false;
        v = (v << 4) | static_cast<uint64_t>(digit);
    }
    *value = v;
    return true;
}

}  // namespace

bool IsMemoryFileName(const char* name) {
    return name && strncmp(name, "mem://", kPrefixLength) == 0;
}

RtString MemoryFileRegister(const void* data, uint64_t size) {
    if (!data || size > 0xffffffffu) return RtString();
    int at = FindBlock(static_cast<const uint8_t*>(data));
    if (at < 0) {
        if (gRegistry.count == gRegistry.capacity) {
            int capacity = gRegistry.capacity ? gRegistry.capacity * 2 : 8;
            auto* grown = static_cast<MemoryBlock*>(RtAlloc(sizeof(MemoryBlock) * static_cast<size_t>(capacity)));
            if (gRegistry.count) memcpy(grown, gRegistry.blocks, sizeof(MemoryBlock) * static_cast<size_t>(gRegistry.count));
            RtFree(gRegistry.blocks);
            gRegistry.blocks = grown;
            gRegistry.capacity = capacity;
        }
        at = gRegistry.count++;
    }
    gRegistry.blocks[at] = MemoryBlock{static_cast<const uint8_t*>(data), static_cast<int64_t>(size)};
    char name[48];
    snprintf(name, sizeof name, "mem://%8" PRIx64 ".%08" PRIx64, static_cast<uint64_t>(size),
             static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data)));
    return RtString(name);
}

void MemoryFileUnregister(const void* data) {
    int at = FindBlock(static_cast<const uint8_t*>(data));
    if (at < 0) return;
    gRegistry.blocks[at] = gRegistry.blocks[--gRegistry.count];
}

bool MemoryFileResolve(const char* name, const uint8_t** data, int64_t* size) {
    if (!IsMemoryFileName(name)) return false;
    size_t length = strlen(name);
    if (length <= static_cast<size_t>(kAddressStart) || name[kAddressStart - 1] != '.') return false;
    uint64_t sizeValue = 0, address = 0;
    if (!ParseHexField(name + kPrefixLength, name + kAddressStart - 1, &sizeValue)) return false;
    if (!ParseHexField(name + kAddressStart, name + length, &address)) return false;
    const auto* block = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
    if (!MemoryFileAlive(block, static_cast<int64_t>(sizeValue))) return false;
    *data = block;
    *size = static_cast<int64_t>(sizeValue);
    return true;
}

bool MemoryFileAlive(const uint8_t* data, int64_t size) {
    int at = FindBlock(data);
    return at >= 0 && gRegistry.blocks[at].size == size;
}

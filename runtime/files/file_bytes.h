// file_bytes.h - a file's bytes, whole, for the loaders that parse a complete
// file in memory (images, 3D objects).
//
// The name is found as every loader finds it (disk, data pack or memory file).
// A memory file is used in place and held while the bytes live, so a data-pack
// lookup elsewhere cannot free it meanwhile; a disk file is read in one go
// (opened without sharing), which lets every parser bound its reads by the
// size it was given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/rt_string.h"

struct FileBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint8_t* owned = nullptr;  // the copy of a disk file
    uint32_t hold = 0;         // the hold on a memory file
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();
};

// Loads the file the path names; false when there is nothing readable there,
// it is a folder, or it holds more than maxBytes.
bool FileBytesLoad(FileBytes& bytes, const RtString& path, int64_t maxBytes);

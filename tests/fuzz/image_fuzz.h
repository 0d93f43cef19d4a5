// image_fuzz.h - the check every image reader's fuzz target makes: arbitrary
// bytes go in as a memory file; a read either fails and leaves the buffer
// empty, or fills width x height pixels, every one of which is read here so
// that a short fill shows up.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "engine/gfx/image_files.h"
#include "runtime/files/memory_files.h"

namespace ztx_fuzz {

using ImageReader = bool (*)(PixelBuffer& image, const RtString& file, int32_t colorKey);

inline int FuzzImageReader(const uint8_t* data, size_t size, ImageReader read) {
    static PixelBuffer image;  // reused across inputs, as a loader reuses its buffer
    RtString file = MemoryFileRegister(data, size);
    int32_t colorKey = size % 2 ? 0x8000FF : -1;
    bool ok = read(image, file, colorKey);
    MemoryFileUnregister(data);
    if (!ok) {
        if (image.width != 0 || image.height != 0) std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > kImageMaxSide || image.height > kImageMaxSide ||
        static_cast<int64_t>(image.width) * image.height * 4 > image.capacity || image.keyed > 1)
        std::abort();
    unsigned sum = 0;
    for (int64_t i = 0; i < static_cast<int64_t>(image.width) * image.height * 4; ++i) sum += image.data[i];
    if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads
    return 0;
}

}  // namespace ztx_fuzz

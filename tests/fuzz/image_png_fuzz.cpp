// image_png_fuzz.cpp - arbitrary bytes as a memory file handed to
// the PNG reader: libpng's failures must come back as a failed read.
//
// A read either fails and leaves the buffer empty, or fills width x height
// pixels, every one of which is read here so that a short fill shows up.
#include <cstdint>
#include <cstdlib>

#include "engine/gfx/image_files.h"
#include "runtime/files/memory_files.h"

namespace {
PixelBuffer gImage;  // reused across inputs, as a loader reuses its buffer
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RtString file = MemoryFileRegister(data, size);
    [[maybe_unused]] int32_t colorKey = size % 2 ? 0x8000FF : -1;
    PixelBuffer& image = gImage;
    bool read = ReadPng(image, file, colorKey);
    MemoryFileUnregister(data);
    if (!read) {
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

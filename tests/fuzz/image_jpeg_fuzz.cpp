// image_jpeg_fuzz.cpp - arbitrary bytes as a memory file handed to
// the JPEG reader: libjpeg's errors and warnings must come back as a failed read.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ztx_fuzz::FuzzImageReader(
        data, size, [](PixelBuffer& image, const RtString& file, int32_t) { return ReadJpeg(image, file); });
}

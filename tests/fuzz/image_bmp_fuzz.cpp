// image_bmp_fuzz.cpp - arbitrary bytes as a memory file handed to
// the BMP reader (the engine's own: every header field is hostile).
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ztx_fuzz::FuzzImageReader(data, size, ReadBmp);
}

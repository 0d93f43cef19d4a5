// image_png_fuzz.cpp - arbitrary bytes as a memory file handed to
// the PNG reader: libpng's failures must come back as a failed read.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ztx_fuzz::FuzzImageReader(data, size, ReadPng);
}

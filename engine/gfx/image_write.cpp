// image_write.cpp - WriteImage: the format chosen by the path's extension.
#include "engine/gfx/image_files.h"
#include "engine/gfx/image_io.h"

namespace {

// Compares exactly three characters, folding only ASCII capitals in ext; lower must already be
// lower case.
bool ImageExtensionIs(const char* ext, const char* lower) {
    for (int i = 0; i < 3; ++i) {
        char c = ext[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

ImageFormat ImageFormatForPath(const RtString& path) {
    // Examples: "a.PNG" (length 5, dot at index 1) gives PNG; ".png" (length 4) and "x.jpeg" (a
    // 'j' four from the end) give BMP.
    if (path.length <= 4 || path.buffer[path.length - 4] != '.') return kImageBmp;
    const char* ext = path.buffer + path.length - 3;
    if (ImageExtensionIs(ext, "png")) return kImagePng;
    if (ImageExtensionIs(ext, "jpg")) return kImageJpeg;
    return kImageBmp;
}

bool WriteImage(const RtString& path, const PixelBuffer& image) {
    // The product is taken in 64 bits, so the test that the storage really holds width * height *
    // 4 bytes cannot overflow.
    if (image.width <= 0 || image.height <= 0 || image.width > kImageMaxSide || image.height > kImageMaxSide ||
        !image.data || static_cast<int64_t>(image.width) * image.height * 4 > image.capacity)
        return false;
    ImageWriter writer;
    if (!ImageWriterOpen(writer, path)) return false;
    bool written = false;
    switch (ImageFormatForPath(path)) {
    case kImagePng: written = PngWrite(writer, image); break;
    case kImageJpeg: written = JpegWrite(writer, image); break;
    case kImageBmp: written = BmpWrite(writer, image); break;
    }
    // Close comes first in the expression, so the file is flushed and closed even when the format
    // writer failed.
    return ImageWriterClose(writer) && written;
}

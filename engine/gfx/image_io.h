// image_io.h - the bytes of image files: a whole file read for a decoder, and a
// buffered file written by an encoder. Shared by the format files of this
// module only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/gfx/pixel_buffer.h"
#include "runtime/core/rt_string.h"
#include "runtime/files/file_bytes.h"

// Largest image file read: a 16384 x 16384 32-bit BMP and its headers.
constexpr int64_t kImageFileMax = (int64_t{1} << 30) + (int64_t{1} << 20);

// A whole image file (disk, data pack or memory file); false when there is
// nothing readable there, or it is larger than kImageFileMax.
inline bool ImageBytesLoad(FileBytes& bytes, const RtString& path) {
    return FileBytesLoad(bytes, path, kImageFileMax);
}

// A file being written: created anew (what stood there removed), filled
// through a 64 KiB buffer. Memory-file names are refused.
struct ImageWriter {
    int fd = -1;
    bool failed = false;
    size_t used = 0;
    uint8_t buffer[1 << 16];
    ImageWriter() = default;
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;
    ~ImageWriter();
};
bool ImageWriterOpen(ImageWriter& writer, const RtString& path);
void ImageWriterPut(ImageWriter& writer, const void* bytes, size_t n);
// Flushes and closes; false when any write failed.
bool ImageWriterClose(ImageWriter& writer);

// The format writers behind WriteImage; the buffer is not empty.
bool BmpWrite(ImageWriter& writer, const PixelBuffer& image);
bool PngWrite(ImageWriter& writer, const PixelBuffer& image);
bool JpegWrite(ImageWriter& writer, const PixelBuffer& image);

// The PNG reader's check of the layout libpng delivers after its
// transformations: 1, 3 or 4 channels (else false, silently), bit depth 8 and
// colour type grey, RGB or RGBA (else false with two lines on standard output).
bool PngLayoutAccepted(const char* path, int channels, int bitDepth, int colorType);

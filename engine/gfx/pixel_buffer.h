// pixel_buffer.h - one decoded image in memory: RGBA bytes, rows top to bottom.
//
// The keyed flag is 1 for an image that brought its own alpha channel and 0
// for one that did not (the sprite loader then bleeds colour into the
// transparent pixels). Storage is kept when the buffer is emptied or refilled
// with a smaller image, so a loader reusing one buffer allocates only to grow.
#pragma once

#include <cstdint>

// Largest width or height any image reader accepts; 16384 x 16384 RGBA is 1 GiB.
constexpr int32_t kImageMaxSide = 16384;

struct PixelBuffer {
    uint8_t keyed = 1;        // 1: alpha came from the image; 0: it did not
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* data = nullptr;  // width * height * 4 bytes in use
    int32_t capacity = 0;     // bytes allocated

    PixelBuffer() = default;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    ~PixelBuffer();
};

// Makes room for width x height pixels (contents undefined) and sets the size.
// False, leaving the buffer empty, for a size of 0 or less, a side above
// kImageMaxSide or a failed allocation.
bool PixelBufferResize(PixelBuffer& image, int32_t width, int32_t height);
// No pixels (width = height = 0, keyed = 1); the storage stays for reuse.
void PixelBufferEmpty(PixelBuffer& image);
// No pixels and no storage.
void PixelBufferFree(PixelBuffer& image);

// The colour key is red | green << 8 | blue << 16, or -1 for none; a pixel of
// exactly that colour becomes (0, 0, 0, 0) while an image is read.
inline bool IsColorKey(uint8_t red, uint8_t green, uint8_t blue, int32_t colorKey) {
    return static_cast<int32_t>(red | green << 8 | blue << 16) == colorKey;
}

// pixel_buffer.cpp - storage of decoded images.
#include "engine/gfx/pixel_buffer.h"

#include <cstdlib>
#include <utility>

// The source keeps neither the storage nor a size: it ends up empty with capacity 0, so its
// destructor frees nothing.
PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : keyed(other.keyed), width(other.width), height(other.height), data(other.data),
      capacity(other.capacity) {
    other.data = nullptr;
    other.capacity = 0;
    PixelBufferEmpty(other);
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this != &other) {
        // After this own storage is freed and the size reset, the swaps leave other empty with no
        // storage.
        PixelBufferFree(*this);
        std::swap(keyed, other.keyed);
        std::swap(width, other.width);
        std::swap(height, other.height);
        std::swap(data, other.data);
        std::swap(capacity, other.capacity);
    }
    return *this;
}

PixelBuffer::~PixelBuffer() { std::free(data); }

bool PixelBufferResize(PixelBuffer& image, int32_t width, int32_t height) {
    // The buffer is emptied first, so every false return leaves it empty. Storage only grows:
    // capacity 400 (10 x 10) serves a 5 x 5 request of 100 bytes without allocating.
    PixelBufferEmpty(image);
    if (width <= 0 || height <= 0 || width > kImageMaxSide || height > kImageMaxSide) return false;
    // At most 16384 * 16384 * 4 = 2^30 bytes: fits the int32 capacity.
    int64_t bytes = static_cast<int64_t>(width) * height * 4;
    if (bytes > image.capacity) {
        std::free(image.data);
        image.data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
        // On a failed allocation the old storage is already gone, so capacity drops to 0 to match
        // the null data.
        image.capacity = image.data ? static_cast<int32_t>(bytes) : 0;
        if (!image.data) return false;
    }
    image.width = width;
    image.height = height;
    return true;
}

void PixelBufferEmpty(PixelBuffer& image) {
    image.keyed = 1;
    image.width = 0;
    image.height = 0;
}

void PixelBufferFree(PixelBuffer& image) {
    std::free(image.data);
    image.data = nullptr;
    image.capacity = 0;
    PixelBufferEmpty(image);
}

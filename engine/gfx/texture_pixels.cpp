// texture_pixels.cpp - the CPU side of making textures: power-of-two sizes,
// colour bleeding into transparent pixels, placing an image region bottom-up
// in a texture buffer, normal maps for bump sprites and mipmap halving.
//
// Bleeding matters because linear filtering mixes a transparent pixel's colour
// into its opaque neighbours: a keyed pixel left magenta would fringe every
// edge. Only inner neighbours count, as the image border often holds a frame.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/gfx/sprites.h"
#include "runtime/diag/check.h"

// Doubles from kMinTextureSide until the side covers size, so any size at or below kMinTextureSide
// (zero and negative included) gives kMinTextureSide. The 1 << 30 cap stops the next doubling from
// overflowing int32.
int32_t TextureSide(int32_t size) {
    int32_t side = kMinTextureSide;
    while (side < size && side < (1 << 30)) side <<= 1;
    return side;
}

// Gives each fully transparent pixel the truncated mean RGB of its opaque neighbours and keeps its
// alpha at 0. For example, two opaque neighbours with red 200 and 100 give red 150. Only pixels
// with nonzero alpha are read, and those are never written, so updating in place in row order
// never feeds bled colour into later pixels.
void AlphaBleed(PixelBuffer& image) {
    const int32_t w = image.width, h = image.height;
    uint8_t* d = image.data;
    auto at = [&](int32_t x, int32_t y) { return d + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4; };
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = at(x, y);
            if (p[3] != 0) continue;
            int32_t sum[3] = {0, 0, 0}, n = 0;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    int32_t nx = x + dx, ny = y + dy;
                    // Neighbours in the outer rows and columns are skipped, so in an image 2 or
                    // fewer pixels wide or high there are no sources and every transparent pixel
                    // turns black.
                    if ((dx == 0 && dy == 0) || nx < 1 || ny < 1 || nx >= w - 1 || ny >= h - 1) continue;
                    const uint8_t* q = at(nx, ny);
                    if (q[3] == 0) continue;
                    sum[0] += q[0];
                    sum[1] += q[1];
                    sum[2] += q[2];
                    ++n;
                }
            }
            for (int c = 0; c < 3; ++c) p[c] = n ? static_cast<uint8_t>(sum[c] / n) : 0;
        }
    }
}

// Clears the whole texels buffer, which must hold textureWidth x textureHeight RGBA pixels. Region
// row k then goes to texture row height - 1 - k, so the region's top row lands highest and the
// image fills the low rows and left columns. Anything outside the image stays zero.
void PlaceRegion(const PixelBuffer& image, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint8_t* texels, int32_t textureWidth, int32_t textureHeight) {
    ZTX_ASSERT(width <= textureWidth && height <= textureHeight);
    memset(texels, 0, static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight) * 4);
    // Only the part of the region that lies inside the image is copied.
    int32_t x0 = x < 0 ? -x : 0;
    // For example, x = -2 and width = 5 on a 10-wide image give x0 = 2 and x1 = 5, which copies
    // image columns 0 to 2 into texture columns 2 to 4.
    int32_t x1 = width < image.width - x ? width : image.width - x;
    if (x1 <= x0) return;
    for (int32_t k = 0; k < height; ++k) {
        int32_t sy = y + k;
        if (sy < 0 || sy >= image.height) continue;
        const uint8_t* src = image.data + (static_cast<size_t>(sy) * static_cast<size_t>(image.width) + static_cast<size_t>(x + x0)) * 4;
        uint8_t* dst = texels + (static_cast<size_t>(height - 1 - k) * static_cast<size_t>(textureWidth) + static_cast<size_t>(x0)) * 4;
        memcpy(dst, src, static_cast<size_t>(x1 - x0) * 4);
    }
}

void NormalMap(uint8_t* texels, int32_t width, int32_t height) {
    std::vector<float> h(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Heights come from the blue channel and are copied out first, because the loop overwrites RGB
    // in place while later pixels still read their neighbours.
    for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<float>(texels[i * 4 + 2]) / 255.0f;
    auto H = [&](int32_t x, int32_t y) {
        x = (x + width) % width;
        y = (y + height) % height;
        return h[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    };
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // 1-2-1 weighted sums of the neighbouring columns and rows; "above"
            // is the previous row of the buffer.
            float right = H(x + 1, y - 1) + 2 * H(x + 1, y) + H(x + 1, y + 1);
            float left = H(x - 1, y - 1) + 2 * H(x - 1, y) + H(x - 1, y + 1);
            float above = H(x - 1, y - 1) + 2 * H(x, y - 1) + H(x + 1, y - 1);
            float below = H(x - 1, y + 1) + 2 * H(x, y + 1) + H(x + 1, y + 1);
            // On a flat area right equals left and above equals below, so the normal is (0, 0, 1)
            // and is stored as RGB 127, 127, 255. Alpha keeps its old value.
            float n[3] = {-(right - left), -(above - below), 1.0f};
            float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            uint8_t* p = texels + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((n[c] / len + 1.0f) / 2.0f * 255.0f);
        }
    }
}

// Averages each horizontal pair in place with truncation and packs the rows to the new width; a
// write never passes bytes still to be read. An odd width drops the last column (5 becomes 2), and
// a width of 1 is left alone.
void HalveWidth(uint8_t* texels, int32_t* width, int32_t height) {
    const int32_t w = *width, half = w > 1 ? w / 2 : 1;
    if (w <= 1) return;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = texels + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
        uint8_t* dst = texels + static_cast<size_t>(y) * static_cast<size_t>(half) * 4;
        for (int32_t x = 0; x < half; ++x)
            for (int c = 0; c < 4; ++c)
                dst[x * 4 + c] = static_cast<uint8_t>((src[x * 8 + c] + src[x * 8 + 4 + c]) / 2);
    }
    *width = half;
}

// Row y becomes the truncated mean of rows 2y and 2y + 1. An odd height drops the last row, and a
// height of 1 is left alone.
void HalveHeight(uint8_t* texels, int32_t width, int32_t* height) {
    const int32_t h = *height;
    if (h <= 1) return;
    const size_t row = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < h / 2; ++y) {
        const uint8_t* a = texels + static_cast<size_t>(2 * y) * row;
        const uint8_t* b = a + row;
        uint8_t* dst = texels + static_cast<size_t>(y) * row;
        for (size_t i = 0; i < row; ++i) dst[i] = static_cast<uint8_t>((a[i] + b[i]) / 2);
    }
    *height = h / 2;
}

// When both sides exceed 1, averages 2 x 2 blocks in place and drops an odd last row or column, so
// 3 x 3 becomes 1 x 1 from the top-left block. A 1 x 1 buffer comes back unchanged.
void BoxHalve(uint8_t* texels, int32_t* width, int32_t* height) {
    if (*width > 1 && *height > 1) {
        const int32_t w = *width, h = *height, hw = w / 2, hh = h / 2;
        for (int32_t y = 0; y < hh; ++y) {
            const uint8_t* a = texels + static_cast<size_t>(2 * y) * static_cast<size_t>(w) * 4;
            const uint8_t* b = a + static_cast<size_t>(w) * 4;
            uint8_t* dst = texels + static_cast<size_t>(y) * static_cast<size_t>(hw) * 4;
            for (int32_t x = 0; x < hw; ++x)
                for (int c = 0; c < 4; ++c)
                    dst[x * 4 + c] = static_cast<uint8_t>(
                        (a[x * 8 + c] + a[x * 8 + 4 + c] + b[x * 8 + c] + b[x * 8 + 4 + c]) / 4);
        }
        *width = hw;
        *height = hh;
        return;
    }
    // One side is 1 already: only the other one halves.
    if (*width > 1) HalveWidth(texels, width, *height);
    else if (*height > 1) HalveHeight(texels, *width, height);
}

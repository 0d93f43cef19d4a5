// sprite_test_util.h - small images for the sprite and drawing tests.
#pragma once

#include <cstring>
#include <functional>

#include "engine/gfx/pixel_buffer.h"
#include "engine/gfx/sprites.h"
#include "gfx_fixture.h"

namespace gfx_test {

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

// An image whose pixel (x, y) is f(x, y).
inline void MakeImage(PixelBuffer& image, int32_t w, int32_t h, const std::function<Rgba(int32_t, int32_t)>& f) {
    ASSERT_TRUE(PixelBufferResize(image, w, h));
    image.keyed = 1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            Rgba p = f(x, y);
            memcpy(image.data + (static_cast<size_t>(y) * w + x) * 4, &p, 4);
        }
}

inline Rgba PixelOf(const PixelBuffer& image, int32_t x, int32_t y) {
    Rgba p;
    memcpy(&p, image.data + (static_cast<size_t>(y) * image.width + x) * 4, 4);
    return p;
}

// A sprite made from f; asserts that it was made.
inline void MakeSprite(int32_t sprite, int32_t w, int32_t h, const std::function<Rgba(int32_t, int32_t)>& f) {
    PixelBuffer image;
    MakeImage(image, w, h, f);
    ASSERT_TRUE(CreateSpriteFromPixels(sprite, image, false));
}

// Quadrants red, green (top right), blue (bottom left), white: shows any flip or turn.
inline Rgba Quadrants(int32_t x, int32_t y, int32_t w, int32_t h) {
    bool right = x >= w / 2, bottom = y >= h / 2;
    if (!right && !bottom) return {255, 0, 0, 255};
    if (right && !bottom) return {0, 255, 0, 255};
    if (!right && bottom) return {0, 0, 255, 255};
    return {255, 255, 255, 255};
}

inline Rgb ToRgb(const Rgba& p) { return {p.r, p.g, p.b}; }

}  // namespace gfx_test

// font_glyphs.cpp - measuring the glyphs of a font image.
//
// A glyph spans from the first to the last column of its cell that holds any
// pixel with alpha, plus one column of spacing when the cell has room for it;
// an empty cell is a full cell wide. The space takes the width of "j" (fonts
// rarely draw anything into the space cell). In an 8-row font each record is
// copied to c + 128 as soon as it is measured, so 160 keeps the measured space.
#include "engine/gfx/fonts.h"

namespace {

constexpr int32_t kCharJ = 106;
constexpr int32_t kCharSpace = 32;

// First and last column of the cell with a pixel whose alpha is not 0; false when none.
bool OpaqueSpan(const uint8_t* rgba, int32_t width, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t* left,
                int32_t* right) {
    *left = -1;
    for (int32_t x = 0; x < w; ++x) {
        bool any = false;
        for (int32_t y = 0; y < h && !any; ++y)
            any = rgba[(static_cast<size_t>(cy + y) * static_cast<size_t>(width) + static_cast<size_t>(cx + x)) * 4 + 3] != 0;
        if (!any) continue;
        if (*left < 0) *left = x;
        *right = x;
    }
    return *left >= 0;
}

// Metrics are bytes; cells wider than 255 pixels (images above 4080 wide) saturate.
uint8_t Byte(int32_t v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }

}  // namespace

void MeasureGlyphs(const uint8_t* rgba, int32_t width, int32_t height, int32_t textureWidth,
                   GlyphMetrics (&glyphs)[kGlyphCount]) {
    const int32_t rows = FontRows(width, height);
    const int32_t count = rows * 16;
    const int32_t w = width / 16, h = height / rows;
    const float tw = static_cast<float>(textureWidth);
    for (int32_t c = 0; c < count; ++c) {
        const int32_t cx = (c % 16) * w, cy = (c / 16) * h;
        GlyphMetrics& g = glyphs[c];
        int32_t left = 0, right = 0;
        if (w > 0 && h > 0 && OpaqueSpan(rgba, width, cx, cy, w, h, &left, &right)) {
            int32_t span = right - left + 1;
            if (left + span < w) ++span;
            g.leftOffset = Byte(left);
            g.advance = Byte(span);
            g.uLeft = static_cast<float>(cx + left) / tw;
            g.uRight = static_cast<float>(cx + left + span) / tw;
        } else {
            g.leftOffset = 0;
            g.advance = Byte(w);
            g.uLeft = g.uRight = static_cast<float>(cx) / tw;
        }
        if (c == kCharJ) {
            GlyphMetrics& space = glyphs[kCharSpace];
            space.leftOffset = 0;
            space.advance = g.advance;
            space.uLeft = 0;
            space.uRight = g.uRight - g.uLeft;
        }
        if (rows == 8) glyphs[c + 128] = g;
    }
}

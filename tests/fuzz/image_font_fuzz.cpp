// image_font_fuzz.cpp - arbitrary bytes loaded the way a font file is (BMP,
// else PNG, black as the colour key) and then measured glyph by glyph: every
// glyph must stay inside its cell and its texture span must be ordered.
#include "engine/gfx/fonts.h"
#include "engine/gfx/sprites.h"
#include "fuzz_support.h"
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PixelBuffer image;
    static GlyphMetrics glyphs[kGlyphCount];
    RtString file = MemoryFileRegister(data, size);
    const bool ok = ReadBmp(image, file, 0) || ReadPng(image, file, 0);
    MemoryFileUnregister(data);
    if (!ok) return 0;
    const int32_t textureWidth = TextureSide(image.width);
    MeasureGlyphs(image.data, image.width, image.height, textureWidth, glyphs);
    const int32_t rows = FontRows(image.width, image.height), cell = image.width / 16;
    for (int32_t c = 0; c < rows * 16; ++c) {
        const GlyphMetrics& g = glyphs[c];
        ztx_fuzz::Require(g.uLeft <= g.uRight && g.uRight <= 1.0f);
        if (cell <= 255) ztx_fuzz::Require(g.leftOffset + g.advance <= cell);
    }
    return 0;
}

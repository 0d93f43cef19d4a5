// fonts.h - bitmap fonts: the 32 font slots with their glyph tables and
// scales, the built-in 8 x 8 font, loading fonts from image files, printing
// text and measuring it.
//
// A font image is a grid of 16 columns. An image wider than high has 8 rows
// (characters 0..127; 128..255 reuse their metrics), a square or higher one 16
// rows (0..255), so a square image has square cells. Font n is drawn from
// sprite kFontSpriteBase + n.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/rt_string.h"

constexpr int32_t kFontCount = 32;
constexpr int32_t kGlyphCount = 256;

struct GlyphMetrics {
    uint8_t leftOffset;  // first opaque column of the cell, in pixels
    uint8_t advance;     // pixels the pen moves
    float uLeft, uRight; // texture coordinates of the glyph's horizontal span
};

struct FontState {
    GlyphMetrics glyphs[kFontCount][kGlyphCount];
    float scales[kFontCount];
    int32_t current = 0;
    std::vector<float> vertices;  // x, y, z, u, v per vertex, one batch of characters
};
extern FontState gFonts;

// The glyph tables and scales of a new renderer (the current font is kept).
void FontTablesReset();

// ---- built-in font and loading (font_files.cpp) ---------------------------
// The built-in 8 x 8 font into slot n (scale 4).
void CreateDefaultFont(int32_t font);
void LoadFont(const RtString& path, int32_t font);
// Start-up: the first of the start-up font files found becomes font 0; font 0
// is then current at scale 1.
void LoadStartupFont();
// The glyph word of a character 32..127 of the built-in font (0 for others):
// bit 5 * row + column set lights pixel (column + 1, row + 1) of its cell.
uint32_t DefaultGlyphWord(int32_t c);

// ---- glyph measurement (font_glyphs.cpp): CPU work, no OpenGL -------------
// Fills a glyph table from an RGBA font image (rows top to bottom) that will
// sit in a texture textureWidth wide.
void MeasureGlyphs(const uint8_t* rgba, int32_t width, int32_t height, int32_t textureWidth,
                   GlyphMetrics (&glyphs)[kGlyphCount]);
// Rows of a font image: 8 when wider than high, else 16.
inline int32_t FontRows(int32_t width, int32_t height) { return width > height ? 8 : 16; }

// ---- commands (font_print.cpp) ---------------------------------------------
void SetFont(int32_t font, double scale);
int32_t GetFont();
void PrintText(const RtString& text, double x, double y, int32_t proportional);
// Draws with font f at (x, y, z); applyScale multiplies cells and advances by the font's scale.
void PrintAt(int32_t font, const char* text, int32_t length, double x, double y, double z, bool proportional,
             bool applyScale);
int32_t GetTextWidth(const RtString& text, int32_t proportional);
void GetFontSize(double* width, double* height);
void GetFontSize(int32_t* width, int32_t* height);
int32_t GenerateFontIndex();

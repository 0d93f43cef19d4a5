// font_files.cpp - the built-in 8 x 8 font, fonts loaded from image files and
// the start-up font.
//
// The built-in glyphs are 5 x 6 pixel bit patterns placed one pixel in from
// the cell's top-left corner, white with a near-black outline (every unlit
// pixel beside a lit one), so text stays readable on any background. A font
// file that cannot be read leaves the built-in font in its slot.
#include <cstring>

#include "engine/gfx/fonts.h"
#include "engine/gfx/gfx_state.h"
#include "engine/gfx/image_files.h"
#include "engine/gfx/sprite_state.h"
#include "host/host_files.h"
#include "runtime/diag/end_program.h"
#include "runtime/diag/errors.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/memory_files.h"

// Per-slot glyph metrics and scales, and the font LoadFont made current.
FontState gFonts;

namespace {

constexpr int32_t kErrFile = 3;
constexpr int32_t kErrRange = 7;
constexpr int32_t kCell = 8;
constexpr uint8_t kOutline = 8;

// Characters 32 to 127.
constexpr uint32_t kGlyphWords[96] = {
    0x00000000, 0x08021080, 0x00002940, 0x15F57D40, 0x08E619C4, 0x14222140, 0x0ED114E0, 0x00001080,
    0x08210880, 0x04421040, 0x09575480, 0x08471080, 0x04400000, 0x00070000, 0x08000000, 0x04222100,
    0x00E5294E, 0x004210C4, 0x00E1390E, 0x00E4390E, 0x0084394A, 0x00E4384E, 0x00E5384E, 0x0042210E,
    0x00E5394E, 0x00E4394E, 0x00020080, 0x00220080, 0x00820888, 0x000701C0, 0x00222082, 0x0040310E,
    0x00E0B526, 0x00A5394E, 0x00E5194E, 0x00E5094E, 0x00E52946, 0x00E1384E, 0x0021384E, 0x00E5284E,
    0x00A5394A, 0x00E2108E, 0x00E5210C, 0x00A5194A, 0x00E10842, 0x015AD6BF, 0x00A5294E, 0x00E5294E,
    0x0021394E, 0x00F294A7, 0x00A5194E, 0x00E4384E, 0x0042108E, 0x00E5294A, 0x0045294A, 0x01FAD6B5,
    0x00A5114A, 0x0042394A, 0x00E1110E, 0x00610846, 0x01041041, 0x00621086, 0x00000144, 0x00E00000,
    0x00000082, 0x00E53000, 0x00E53842, 0x00E13800, 0x00E53908, 0x08273800, 0x00423888, 0x08873800,
    0x00A51842, 0x00421004, 0x04421004, 0x00A32842, 0x00421084, 0x015ABC00, 0x00A51800, 0x00E53800,
    0x04E51800, 0x10E53000, 0x00253800, 0x00E409C0, 0x00C23884, 0x00C52800, 0x00452800, 0x00EAD400,
    0x00A22800, 0x1C872800, 0x00E121C0, 0x00821888, 0x00421084, 0x00223082, 0x0002A800, 0x3F18C63F,
};

// Tried in order by LoadStartupFont; the first that exists as a memory file or disk file is
// loaded.
constexpr const char* kStartupFonts[] = {"Media/smalfont.png", "Media/smalfont.bmp", "smalfont.png", "smalfont.bmp"};

bool ValidFont(int32_t font) { return font >= 0 && font < kFontCount; }

// Whether pixel (x, y) of a cell (0..7) is lit by the glyph word.
bool Lit(uint32_t word, int32_t x, int32_t y) {
    // The glyph covers cell columns 1 to 5 and rows 1 to 6, read from bit 5 * row + column: cell
    // pixel (3, 2) is bit 7; the border pixels are never lit.
    const int32_t column = x - 1, row = y - 1;
    if (column < 0 || column > 4 || row < 0 || row > 5) return false;
    return (word >> (5 * row + column)) & 1;
}

void PutPixel(PixelBuffer& image, int32_t x, int32_t y, uint8_t grey) {
    // RGBA, four bytes a pixel: grey in colour, full alpha; pixels never put stay transparent
    // zero.
    uint8_t* p = image.data + (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    p[0] = p[1] = p[2] = grey;
    p[3] = 255;
}

void DrawDefaultGlyph(PixelBuffer& image, int32_t c) {
    const uint32_t word = DefaultGlyphWord(c);
    // Sixteen cells per row: character 65 sits at (8, 32), so characters 32 to 127 fill cell rows
    // 2 to 7.
    const int32_t cx = (c % 16) * kCell, cy = (c / 16) * kCell;
    for (int32_t y = 0; y < kCell; ++y)
        for (int32_t x = 0; x < kCell; ++x) {
            if (Lit(word, x, y)) {
                PutPixel(image, cx + x, cy + y, 255);
                continue;
            }
            // Only the four direct neighbours count, so diagonal corners stay transparent.
            const bool beside = (x > 0 && Lit(word, x - 1, y)) || (x < kCell - 1 && Lit(word, x + 1, y)) ||
                                (y > 0 && Lit(word, x, y - 1)) || (y < kCell - 1 && Lit(word, x, y + 1));
            if (beside) PutPixel(image, cx + x, cy + y, kOutline);
        }
}

}  // namespace

// Characters outside 32 to 127 get 0, a blank cell.
uint32_t DefaultGlyphWord(int32_t c) { return c >= 32 && c < 128 ? kGlyphWords[c - 32] : 0; }

void FontTablesReset() {
    memset(gFonts.glyphs, 0, sizeof gFonts.glyphs);
    for (float& s : gFonts.scales) s = 1.0f;
}

void CreateDefaultFont(int32_t font) {
    if (!ValidFont(font)) return;
    PixelBuffer& image = gSprites.scratch;
    // A 128 x 64 image of 16 x 8 cells; if it cannot be sized the slot is left as it was.
    if (!PixelBufferResize(image, 16 * kCell, 8 * kCell)) return;
    image.keyed = 1;
    memset(image.data, 0, static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    for (int32_t c = 32; c < 128; ++c) DrawDefaultGlyph(image, c);
    CreateSpriteFromPixels(kFontSpriteBase + font, image, false);
    // Every glyph is a full 8-pixel cell: cellU is 8 / 128 = 0.0625, and u depends only on the
    // column c % 16.
    const float cellU = static_cast<float>(kCell) / static_cast<float>(image.width);
    for (int32_t c = 0; c < kGlyphCount; ++c) {
        GlyphMetrics& g = gFonts.glyphs[font][c];
        g.leftOffset = 0;
        g.advance = kCell;
        g.uLeft = static_cast<float>(c % 16) * cellU;
        g.uRight = g.uLeft + cellU;
    }
    // The built-in font takes scale 4, loaded fonts 1.
    gFonts.scales[font] = 4.0f;
}

void LoadFont(const RtString& path, int32_t font) {
    ClearError();
    if (!ValidFont(font)) {
        RuntimeError(kErrRange);
        return;
    }
    // The slot becomes current and its scale 1 before loading, so this holds even when loading
    // fails.
    gFonts.current = font;
    gFonts.scales[font] = 1.0f;
    const int32_t sprite = kFontSpriteBase + font;
    // An empty path removes the font image and loads nothing.
    if (path.empty()) {
        DeleteSprite(sprite);
        return;
    }
    // Fonts take the font colour key and no colour bleed: nearest filtering
    // never samples the transparent neighbours.
    const int32_t key = gMeridian ? static_cast<int32_t>(gMeridian->fontColourKey & 0xFFFFFF) : 0;
    PixelBuffer& image = gSprites.scratch;
    const RtString resolved = ResolveReadPath(path);
    // BMP is tried first, then PNG.
    bool ok = ReadBmp(image, resolved, key) || ReadPng(image, resolved, key);
    if (ok) {
        const int32_t maxSide = GfxMaxTextureSide();
        // Texture coordinates divide by the texture's width, not the image's, so the metrics use a
        // width derived from the image width capped at the texture limit.
        const int32_t textureWidth = TextureSide(image.width < maxSide ? image.width : maxSide);
        MeasureGlyphs(image.data, image.width, image.height, textureWidth, gFonts.glyphs[font]);
        ok = CreateSpriteFromPixels(sprite, image, false);
    }
    if (ok) return;
    RuntimeError(kErrFile);
    // A failed load reports error 3 and puts the built-in font in the slot.
    CreateDefaultFont(font);
}

void LoadStartupFont() {
    LogText("finding font...\n");
    for (const char* name : kStartupFonts) {
        const RtString path(name);
        const RtString resolved = ResolveReadPath(path);
        // Candidates that are neither a memory file nor an existing disk file are skipped;
        // LoadFont resolves the path again.
        if (!IsMemoryFileName(resolved.c_str()) && !HostIsExistingFile(resolved.c_str())) continue;
        LoadFont(path, 0);
        break;
    }
    // Font 0 is selected whether or not a file was found.
    SetFont(0, 1.0);
}

// fonts_test.cpp - bitmap fonts: glyph measurement, the built-in font, fonts
// loaded from files, printing (read back from the window), text sizes and the
// start-up font search.
#include <unistd.h>

#include <filesystem>

#include "engine/gfx/fonts.h"
#include "engine/gfx/image_files.h"
#include "engine/gfx/meridian.h"
#include "runtime/diag/errors.h"
#include "sprite_test_util.h"

using namespace gfx_test;
using ztx_test::Rt;

namespace {

// The window's clear colour 0x302010 as read back: engine colours are 0xBBGGRR, so red 0x10 = 16,
// green 0x20 = 32, blue 0x30 = 48.
constexpr Rgb kBackground{16, 32, 48};
// The built-in font's glyph pixels as they reach the window.
constexpr Rgb kWhite{255, 255, 255};
// The built-in font's outline around each glyph, also its texel colour in the font image.
constexpr Rgb kOutline{8, 8, 8};
// The texel of an unlit font cell; the measurement treats any nonzero alpha as opaque, so this is
// the only value that counts as empty.
constexpr Rgba kClear{0, 0, 0, 0};

// The code the last engine call left behind; these tests expect 0 after success, 3 for a font file
// that cannot be read and 7 for a font number outside 0..31.
int32_t LastError() { return gError.lastErrorCode; }

// A font image whose character c fills its cell with cell(c, x, y) (x, y inside the cell).
void MakeFontImage(PixelBuffer& image, int32_t w, int32_t h, const std::function<Rgba(int32_t, int32_t, int32_t)>& cell) {
    // The image always holds 16 cells across. FontRows picks the row count from the size: the
    // tests treat 256 x 128 as 8 rows of 16 x 16 cells and 200 x 400 as 16 rows of 12 x 25.
    const int32_t rows = FontRows(w, h), cw = w / 16, ch = h / rows;
    // Pixel (20, 70) of a 256 x 128 image lies in cell row 70 / 16 = 4, column 20 / 16 = 1, so it
    // belongs to character 4 * 16 + 1 = 65 ('A') at (4, 6) inside the cell.
    MakeImage(image, w, h, [&](int32_t x, int32_t y) { return cell((y / ch) * 16 + x / cw, x % cw, y % ch); });
}

// Columns lo..hi of every row opaque in colour p.
Rgba Columns(int32_t x, int32_t lo, int32_t hi, Rgba p) { return x >= lo && x <= hi ? p : kClear; }

// The test font: 'A' red in columns 3..9, 'B' green over the whole cell,
// 'j' blue in columns 2..5, byte 200 (16-row fonts) yellow over the whole cell.
Rgba TestGlyph(int32_t c, int32_t x, int32_t) {
    // Any character not listed stays fully transparent, so its cell measures as empty.
    switch (c) {
        case 'A': return Columns(x, 3, 9, {255, 0, 0, 255});
        case 'B': return {0, 255, 0, 255};
        case 'j': return Columns(x, 2, 5, {0, 0, 255, 255});
        // Only a 16-row image has a cell 200; an 8-row image stops at character 127.
        case 200: return {255, 255, 0, 255};
        default: return kClear;
    }
}

// A real window with a known clear colour, so untouched pixels read back as kBackground.
struct Fonts : WindowTest {
    void SetUp() override {
        WindowTest::SetUp();
        // Every test repaints with this colour before printing, and then checks kBackground
        // wherever nothing may be drawn.
        SetClearColour(0x302010);
    }
    // Files go in the test's temporary folder, which is also TMPDIR while the test runs.
    std::string File(const char* name) const { return tmp / name; }
    // Writes the test font as a PNG of w x h and loads it into slot n.
    void LoadTestFont(int32_t w, int32_t h, int32_t n) {
        PixelBuffer image;
        MakeFontImage(image, w, h, TestGlyph);
        // The PNG round trip makes the font go through the same file loading that games use.
        ASSERT_TRUE(WriteImage(Rt(File("font.png")), image));
        // After this load, font n is also the current font with scale 1, as the loaded-font tests
        // check.
        LoadFont(Rt(File("font.png")), n);
        ASSERT_EQ(LastError(), 0);
    }
};

// ---- measurement (no drawing) --------------------------------------------------

TEST(GlyphMeasurement, OpaqueSpanGivesLeftOffsetAdvanceAndTextureSpan) {
    // 256 x 128 gives 8 rows of 16 x 16 cells, so 'A' is cell column 1 of row 4 and starts at
    // texture x 16.
    PixelBuffer image;
    MakeFontImage(image, 256, 128, [](int32_t c, int32_t x, int32_t y) {
        switch (c) {
            case 'A': return Columns(x, 3, 9, {9, 9, 9, 255});
            case 'B': return Columns(x, 0, 15, {9, 9, 9, 255});                  // no room for spacing
            case 'C': return y == 15 && x == 14 ? Rgba{0, 0, 0, 1} : kClear;    // any alpha counts
            case 'j': return Columns(x, 2, 5, {9, 9, 9, 255});
            default: return kClear;
        }
    });
    // Zeroed so that any entry MeasureGlyphs leaves unset shows up as a mismatch.
    GlyphMetrics g[kGlyphCount] = {};
    // The arguments are the pixels, the image width and height, and the texture width that the u
    // coordinates are divided by.
    MeasureGlyphs(image.data, 256, 128, 256, g);
    // Advance is the count of opaque columns plus one column of spacing when the cell has room:
    // 'A' has columns 3..9, 7 columns, so 8. The u span runs from the first opaque column over the
    // whole advance: 16 + 3 to 16 + 3 + 8 = 27.
    struct Case {
        int32_t c, left, advance;
        float uLeft, uRight;
    } cases[] = {
        {'A', 3, 8, (16 + 3) / 256.0f, (16 + 11) / 256.0f},           // A: column 1 of row 4
        {'B', 0, 16, (32 + 0) / 256.0f, (32 + 16) / 256.0f},
        {'C', 14, 2, (48 + 14) / 256.0f, (48 + 16) / 256.0f},
        {'D', 0, 16, 64 / 256.0f, 64 / 256.0f},                       // empty cell: full width, no span
        {'j', 2, 5, (160 + 2) / 256.0f, (160 + 7) / 256.0f},
        {' ', 0, 5, 0.0f, 5 / 256.0f},                                // the space is as wide as "j"
        {'A' + 128, 3, 8, (16 + 3) / 256.0f, (16 + 11) / 256.0f},     // 8 rows: copied up
        {' ' + 128, 0, 16, 0.0f, 0.0f},                               // keeps the measured space
        {'j' + 128, 2, 5, (160 + 2) / 256.0f, (160 + 7) / 256.0f},
    };
    // SCOPED_TRACE prints the character code with any failure inside the loop.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.c);
        EXPECT_EQ(g[k.c].leftOffset, k.left);
        EXPECT_EQ(g[k.c].advance, k.advance);
        EXPECT_FLOAT_EQ(g[k.c].uLeft, k.uLeft);
        EXPECT_FLOAT_EQ(g[k.c].uRight, k.uRight);
    }
}

// In a 16-row font each byte value has its own cell, and the u values use the texture width rather
// than the image width.
TEST(GlyphMeasurement, SixteenRowFontsMeasureEveryCharacterAgainstTheTextureWidth) {
    PixelBuffer image;
    // 200 x 400: cells 12 x 25, 16 rows; the texture will be 256 wide.
    MakeFontImage(image, 200, 400, [](int32_t c, int32_t x, int32_t) {
        // Character 200 covers columns 1..4, so left 1 and advance 5. Character 72 fills its
        // 12-column cell, which leaves no room for spacing.
        return c == 200 ? Columns(x, 1, 4, {1, 1, 1, 255}) : c == 72 ? Columns(x, 0, 11, {1, 1, 1, 255}) : kClear;
    });
    GlyphMetrics g[kGlyphCount] = {};
    // The image is 200 wide but the texture is 256, so u = pixel x / 256.
    MeasureGlyphs(image.data, 200, 400, 256, g);
    EXPECT_EQ(g[200].leftOffset, 1);
    EXPECT_EQ(g[200].advance, 5);
    // Character 200 is row 12, column 8: cell x 8 * 12 = 96, plus left offset 1.
    EXPECT_FLOAT_EQ(g[200].uLeft, (8 * 12 + 1) / 256.0f);
    EXPECT_EQ(g[72].advance, 12);
    EXPECT_EQ(g[72 + 128].advance, 5) << "no copy in a 16-row font: 200 is its own";
    // An empty cell advances by the full cell width, 12 here.
    EXPECT_EQ(g[255].advance, 12);
}

// ---- the built-in font -----------------------------------------------------------

TEST_F(Fonts, BuiltInFontIsWhiteGlyphsWithAnOutlineInEightByEightCells) {
    // Fills slot 0 with the built-in font; its image is the sprite at kFontSpriteBase plus the
    // slot number.
    CreateDefaultFont(0);
    const SpriteRecord& r = SpriteAt(kFontSpriteBase);
    // 16 x 8 cells of 8 x 8 pixels each.
    EXPECT_EQ(r.width, 128);
    EXPECT_EQ(r.height, 64);
    EXPECT_EQ(r.textureWidth, 128);
    EXPECT_EQ(r.textureHeight, 64);
    // The built-in font starts at scale 4, unlike a loaded font, which gets 1.
    EXPECT_FLOAT_EQ(gFonts.scales[0], 4.0f);
    PixelBuffer image;
    // The texture is read back so that the outline can be checked texel by texel.
    ASSERT_TRUE(GetSpritePixels(kFontSpriteBase, image));
    // Character 127 is a 5 x 6 box: cell (120, 56).
    struct Case {
        int32_t x, y;
        Rgba p;
    } cases[] = {
        {1, 1, {255, 255, 255, 255}}, {5, 6, {255, 255, 255, 255}}, {1, 4, {255, 255, 255, 255}},
        {0, 1, {8, 8, 8, 255}},       {6, 6, {8, 8, 8, 255}},       {3, 0, {8, 8, 8, 255}},
        {3, 7, {8, 8, 8, 255}},       {3, 2, {8, 8, 8, 255}},       {2, 4, {8, 8, 8, 255}},
        {3, 3, kClear},               {3, 4, kClear},               {0, 0, kClear},
        {7, 7, kClear},               {6, 0, kClear},
    };
    // Glyph bits sit one pixel right and down within the cell. Each lit pixel's four direct
    // neighbours get the outline colour, but diagonal ones do not: (0, 0) and (6, 0) stay clear,
    // and so does the box's hollow middle at (3, 3).
    for (const Case& k : cases) EXPECT_EQ(PixelOf(image, 120 + k.x, 56 + k.y), k.p) << k.x << "," << k.y;
    // Character 33 "!" (cell (8, 16)) lights glyph column 2 of rows 1..3 and 5.
    EXPECT_EQ(PixelOf(image, 8 + 3, 16 + 2), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(PixelOf(image, 8 + 3, 16 + 6), (Rgba{255, 255, 255, 255}));
    // The gap in the glyph at glyph row 4 gets outline, since it touches the lit pixels above and
    // below.
    EXPECT_EQ(PixelOf(image, 8 + 3, 16 + 5), (Rgba{8, 8, 8, 255}));
    EXPECT_EQ(PixelOf(image, 8 + 3, 16 + 1), (Rgba{8, 8, 8, 255}));
    // Diagonal to the top pixel, so clear.
    EXPECT_EQ(PixelOf(image, 8 + 2, 16 + 1), kClear);
    // Characters below 32 are empty.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 128; ++x) ASSERT_EQ(PixelOf(image, x, y), kClear) << x << "," << y;
    // The built-in font is fixed width: every character advances 8 with no left offset, and its u
    // span is its cell column, for example 200 % 16 = 8 gives 64 / 128 to 72 / 128.
    for (int32_t c : {0, 65, 127, 200}) {
        EXPECT_EQ(gFonts.glyphs[0][c].advance, 8);
        EXPECT_EQ(gFonts.glyphs[0][c].leftOffset, 0);
        EXPECT_FLOAT_EQ(gFonts.glyphs[0][c].uLeft, (c % 16) * 8 / 128.0f);
        EXPECT_FLOAT_EQ(gFonts.glyphs[0][c].uRight, (c % 16 + 1) * 8 / 128.0f);
    }
}

// Text is drawn at the font's scale: each glyph pixel becomes an s x s block and each cell 8 * s
// wide.
TEST_F(Fonts, BuiltInTextAtScaleOneAndFour) {
    CreateDefaultFont(0);
    struct Case {
        double scale;
        int32_t x, y;
    } cases[] = {{1, 100, 100}, {4, 300, 200}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scale);
        SetClearColour(0x302010);
        // SetFont sets both the current slot and its scale.
        SetFont(0, k.scale);
        // Two copies of character 127, the box; the last argument 0 asks for fixed-width
        // placement.
        PrintText(Rt("\x7F\x7F"), k.x, k.y, 0);
        Pixels p = ReadWindow();
        const int32_t s = static_cast<int32_t>(k.scale);
        // Maps glyph pixel (cx, cy) to window coordinates; dx steps along the diagonal of the s x
        // s block, so the loop below checks every scaled copy of that pixel.
        auto at = [&](int32_t cx, int32_t cy, int32_t dx = 0) { return p.At(k.x + cx * s + dx, k.y + cy * s + dx); };
        for (int32_t d = 0; d < s; ++d) {
            EXPECT_EQ(at(1, 1, d), kWhite);
            EXPECT_EQ(at(5, 6, d), kWhite);
            EXPECT_EQ(at(0, 1, d), kOutline);
            EXPECT_EQ(at(3, 3, d), kBackground);
            // Cell 8 is the first column of the second character, because fixed cells are 8 wide.
            EXPECT_EQ(at(8 + 1, 1, d), kWhite) << "the second character follows one cell later";
            EXPECT_EQ(at(8 + 3, 4, d), kBackground);
        }
        // The box's corner is diagonal to the glyph, so it has no outline.
        EXPECT_EQ(at(0, 0), kBackground);
        EXPECT_EQ(at(16, 1), kBackground) << "nothing after the text";
        // Bottom-right pixel of the second cell, also a corner without outline.
        EXPECT_EQ(p.At(k.x + 16 * s - 1, k.y + 8 * s - 1), kBackground);
        EXPECT_EQ(p.At(k.x - 1, k.y + s), kBackground);
    }
}

// Fractional pen positions are rounded up: 10.2 goes to 11, 5.5 to 6, and -0.5 to 0.
TEST_F(Fonts, ThePenStartsAtTheCeilingOfXAndY) {
    CreateDefaultFont(0);
    SetFont(0, 1);
    struct Case {
        double x, y;
        int32_t px, py;
    } cases[] = {{10.2, 20.0, 11, 20}, {10.0, 20.7, 10, 21}, {-0.5, 5.5, 0, 6}};
    for (const Case& k : cases) {
        SetClearColour(0x302010);
        PrintText(Rt("\x7F"), k.x, k.y, 0);
        Pixels p = ReadWindow();
        // At scale 1 the outline column left of the box is at the pen x, and the box starts one
        // pixel to the right.
        EXPECT_EQ(p.At(k.px, k.py + 1), kOutline) << k.x << "," << k.y;
        EXPECT_EQ(p.At(k.px + 1, k.py + 1), kWhite) << k.x << "," << k.y;
        // When the pen is at x 0, the pixel to its left is outside the window.
        if (k.px > 0) {
            EXPECT_EQ(p.At(k.px - 1, k.py + 1), kBackground) << k.x << "," << k.y;
        }
        EXPECT_EQ(p.At(k.px + 1, k.py), kOutline);
        // The outline row is the pen's own y, so nothing is drawn above it.
        EXPECT_EQ(p.At(k.px + 1, k.py - 1), kBackground);
    }
}

// A zero byte ends the text even when the RtString has more bytes after it.
TEST_F(Fonts, TextEndsAtTheFirstZeroCharacterAndEmptyTextDrawsNothing) {
    CreateDefaultFont(0);
    SetFont(0, 1);
    // Byte 128 is character 0 of an 8-row font: it ends the text like a zero.
    struct Case {
        RtString text;
        bool second;
    } cases[] = {{Rt("\x7F\x7F"), true}, {RtString("\x7F\0\x7F", 3), false}, {Rt("\x7F\x80\x7F"), false},
                 {Rt("\x7F\xFF"), true}};
    for (const Case& k : cases) {
        SetClearColour(0x302010);
        PrintText(k.text, 40, 40, 0);
        Pixels p = ReadWindow();
        EXPECT_EQ(p.At(41, 41), kWhite);
        // The second character would start at x 48, so its box pixel is at 49.
        EXPECT_EQ(p.At(49, 41), k.second ? kWhite : kBackground) << k.text.length;
    }
    SetClearColour(0x302010);
    // Both the empty string and a string that starts with a zero must leave the window untouched.
    // One check covers both, because either would draw at the same spot.
    PrintText(Rt(""), 40, 40, 0);
    PrintText(RtString("\0\x7F", 2), 40, 40, 0);
    EXPECT_EQ(ReadWindow().At(41, 41), kBackground);
}

// The start x puts character 4999, the box, exactly at 100 - 8 * 4999 + 8 * 4999 = 100, so only
// the last character is on screen.
TEST_F(Fonts, LongTextsGoOnAcrossStrips) {
    CreateDefaultFont(0);
    SetFont(0, 1);
    // 5,000 characters: the pen runs on from the first strip into the next.
    std::string text(4999, ' ');
    text += '\x7F';
    PrintText(Rt(text), 100 - 8 * 4999, 40, 0);
    EXPECT_EQ(ReadWindow().At(101, 41), kWhite);
    SetClearColour(0x302010);
    // The zero comes well before the box, so the text ends there and the box is never drawn.
    text[4500] = 0;
    PrintText(Rt(text), 100 - 8 * 4999, 40, 0);
    EXPECT_EQ(ReadWindow().At(101, 41), kBackground) << "a zero in a later strip ends the text";
}

// ---- loaded fonts ------------------------------------------------------------------

TEST_F(Fonts, LoadedEightRowFontPrintsFixedAndProportional) {
    // 256 x 128 is an 8-row font of 16 x 16 cells.
    LoadTestFont(256, 128, 3);
    EXPECT_EQ(GetFont(), 3);
    EXPECT_FLOAT_EQ(gFonts.scales[3], 1.0f);
    const Rgb red{255, 0, 0}, green{0, 255, 0};
    // Fixed: cells 16 wide; "A" red in 3..9, then "B" over 16..31.
    PrintText(Rt("AB"), 200, 50, 0);
    Pixels p = ReadWindow();
    struct Case {
        int32_t x;
        Rgb c;
    } fixed[] = {{202, kBackground}, {203, red}, {209, red}, {210, kBackground}, {215, kBackground},
                 {216, green},       {231, green}, {232, kBackground}};
    for (const Case& k : fixed) {
        EXPECT_EQ(p.At(k.x, 50), k.c) << "fixed x " << k.x;
        EXPECT_EQ(p.At(k.x, 65), k.c) << "fixed x " << k.x;
    }
    // The glyph is 16 rows high, so rows 49 and 66 stay clear.
    EXPECT_EQ(p.At(203, 49), kBackground);
    EXPECT_EQ(p.At(203, 66), kBackground);
    // Proportional: "A" is 8 wide from its first opaque column (7 red, 1 spacing), "B" 16.
    SetClearColour(0x302010);
    // Proportional placement moves each glyph left by its left offset: 'A' covers 200..206,
    // spacing at 207, and 'B' starts at 200 + 8 = 208.
    PrintText(Rt("AB"), 200, 100, 1);
    p = ReadWindow();
    Case proportional[] = {{199, kBackground}, {200, red},   {206, red},        {207, kBackground},
                           {208, green},       {223, green}, {224, kBackground}};
    for (const Case& k : proportional) EXPECT_EQ(p.At(k.x, 108), k.c) << "proportional x " << k.x;
    // Proportional 8 + 16 = 24; fixed 2 * 16 = 32.
    EXPECT_EQ(GetTextWidth(Rt("AB"), 1), 24);
    EXPECT_EQ(GetTextWidth(Rt("AB"), 0), 32);
    // Byte 193 is "A" in an 8-row font.
    SetClearColour(0x302010);
    // 0xC1 = 65 + 128, and an 8-row font copies its upper half from the lower.
    PrintText(Rt("\xC1"), 300, 100, 1);
    EXPECT_EQ(ReadWindow().At(300, 100), red);
}

TEST_F(Fonts, LoadedSixteenRowFontHoldsTwoHundredFiftySixCharacters) {
    // 256 x 256 is a 16-row font, still with 16 x 16 cells.
    LoadTestFont(256, 256, 4);
    const Rgb red{255, 0, 0}, yellow{255, 255, 0};
    int32_t w = 0, h = 0;
    GetFontSize(&w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    // Fixed cells: 'A' at 100..115 (red from 103), byte 200 yellow over 116..131, and the second
    // 'A' from 132 (red from 135).
    PrintText(Rt("A\xC8" "A"), 100, 300, 0);
    Pixels p = ReadWindow();
    EXPECT_EQ(p.At(103, 300), red);
    EXPECT_EQ(p.At(116, 300), yellow);
    EXPECT_EQ(p.At(131, 315), yellow);
    EXPECT_EQ(p.At(135, 300), red);
    EXPECT_EQ(p.At(135, 316), kBackground);
}

// At scale 2 every width, spacing column and glyph row doubles.
TEST_F(Fonts, ScaleWidensCellsAdvancesAndTextWidths) {
    LoadTestFont(256, 128, 2);
    SetFont(2, 2);
    PrintText(Rt("AB"), 10, 10, 1);
    Pixels p = ReadWindow();
    EXPECT_EQ(p.At(10, 10), (Rgb{255, 0, 0}));
    // 'A' is 7 columns wide, 14 at scale 2 (10..23), and 32 rows high (10..41).
    EXPECT_EQ(p.At(23, 41), (Rgb{255, 0, 0}));
    EXPECT_EQ(p.At(15, 42), kBackground);
    EXPECT_EQ(p.At(24, 10), kBackground) << "the spacing column is two pixels now";
    EXPECT_EQ(p.At(25, 10), kBackground);
    // 'B' starts after 14 + 2 pixels and covers 32 columns, 26..57.
    EXPECT_EQ(p.At(26, 10), (Rgb{0, 255, 0}));
    EXPECT_EQ(p.At(57, 10), (Rgb{0, 255, 0}));
    EXPECT_EQ(p.At(58, 10), kBackground);
    struct Case {
        double scale;
        const char* text;
        int32_t proportional, width;
    } cases[] = {{2, "AB", 1, 48}, {2, "AB", 0, 64}, {1.5, "A", 1, 12}, {1.3, "A", 1, 10},
                 {1.3, "AAA", 0, 62}, {0.5, "B j", 1, 13}, {1, "", 1, 0}};
    for (const Case& k : cases) {
        SetFont(2, k.scale);
        EXPECT_EQ(GetTextWidth(Rt(k.text), k.proportional), k.width) << k.text << " at " << k.scale;
    }
    SetFont(2, 1.5);
    double dw = 0, dh = 0;
    // The double form keeps fractions: 16 * 1.5 = 24.
    GetFontSize(&dw, &dh);
    EXPECT_DOUBLE_EQ(dw, 24);
    EXPECT_DOUBLE_EQ(dh, 24);
    SetFont(2, 1.3);
    int32_t iw = 0, ih = 0;
    // The integer form drops the fraction: 16 * 1.3 = 20.8 gives 20.
    GetFontSize(&iw, &ih);
    EXPECT_EQ(iw, 20);
    EXPECT_EQ(ih, 20);
}

// 128 x 64 gives 8 x 8 cells. 'A' has four black columns, then four of colour (255, 0, 128).
TEST_F(Fonts, BlackIsTheFontColourKeyUntilSetColourKeyChangesIt) {
    PixelBuffer image;
    MakeFontImage(image, 128, 64, [](int32_t c, int32_t x, int32_t) {
        if (c != 'A') return Rgba{0, 0, 0, 255};
        return x < 4 ? Rgba{0, 0, 0, 255} : Rgba{255, 0, 128, 255};
    });
    // Written as BMP, which has no alpha, so only the colour key can make pixels transparent.
    ASSERT_TRUE(WriteImage(Rt(File("keyed.bmp")), image));
    LoadFont(Rt(File("keyed.bmp")), 5);
    ASSERT_EQ(LastError(), 0);
    EXPECT_EQ(gFonts.glyphs[5]['A'].leftOffset, 4) << "black columns are transparent";
    EXPECT_EQ(gFonts.glyphs[5]['B'].advance, 8) << "an all-black cell is empty";
    // 0x8000FF is red 255, green 0, blue 128: the pink of 'A'. After this, black is opaque, so 'A'
    // starts at column 0 and advances 4 + 1 = 5 with its pink columns gone.
    SetColourKey(0x8000FF);
    // The key applies only when a font is loaded, so the font is loaded again.
    LoadFont(Rt(File("keyed.bmp")), 5);
    EXPECT_EQ(gFonts.glyphs[5]['A'].leftOffset, 0);
    EXPECT_EQ(gFonts.glyphs[5]['A'].advance, 5);
}

TEST_F(Fonts, LoadFontFailuresAndNumbersOutOfRange) {
    LoadTestFont(256, 128, 1);
    // Nothing below may touch slot 1; its texture name is compared at the end.
    const uint32_t before = SpriteAt(kFontSpriteBase + 1).texture;
    // A missing file and a JPEG (never tried for fonts): error 3, the built-in font in the slot.
    PixelBuffer image;
    MakeFontImage(image, 256, 128, TestGlyph);
    ASSERT_TRUE(WriteImage(Rt(File("font.jpg")), image));
    for (const char* name : {"missing.png", "font.jpg"}) {
        // Loading a good font first means the failing load has to replace a real font.
        LoadFont(Rt(File("font.png")), 6);
        // A failed load puts the built-in font in the slot (128 wide, advance 8, scale 4) and
        // still makes the slot current.
        LoadFont(Rt(File(name)), 6);
        EXPECT_EQ(LastError(), 3) << name;
        EXPECT_EQ(SpriteAt(kFontSpriteBase + 6).width, 128) << name;
        EXPECT_EQ(gFonts.glyphs[6]['B'].advance, 8) << name;
        EXPECT_FLOAT_EQ(gFonts.scales[6], 4.0f) << name;
        EXPECT_EQ(GetFont(), 6);
    }
    // An empty path empties the slot without an error.
    LoadFont(Rt(""), 6);
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(SpriteAt(kFontSpriteBase + 6).width, 0);
    PrintText(Rt("AB"), 0, 0, 1);  // nothing to draw with, and no fault
    // Numbers outside 0..31: error 7, nothing changes.
    for (int32_t n : {32, -1, 1000}) {
        // Makes slot 1 current with scale 1, so any change by the bad number would show.
        SetFont(1, 1);
        ClearError();
        LoadFont(Rt(File("font.png")), n);
        EXPECT_EQ(LastError(), 7);
        EXPECT_EQ(GetFont(), 1);
        ClearError();
        SetFont(n, 3);
        EXPECT_EQ(LastError(), 7);
        EXPECT_EQ(GetFont(), 1);
        EXPECT_FLOAT_EQ(gFonts.scales[1], 1.0f);
    }
    EXPECT_EQ(SpriteAt(kFontSpriteBase + 1).texture, before);
}

// The search starts at 31 and goes down; a slot counts as free when its font image is empty.
TEST_F(Fonts, GenerateFontIndexFindsTheHighestEmptySlot) {
    EXPECT_EQ(GenerateFontIndex(), 31);
    LoadTestFont(256, 128, 31);
    EXPECT_EQ(GenerateFontIndex(), 30);
    for (int32_t n = 0; n < 31; ++n) CreateDefaultFont(n);
    // All 32 slots are taken, so no slot is returned.
    EXPECT_EQ(GenerateFontIndex(), -1);
    LoadFont(Rt(""), 7);
    EXPECT_EQ(GenerateFontIndex(), 7);
    // A font image narrower than 16 pixels has cells 0 wide: empty.
    MakeSprite(kFontSpriteBase + 20, 15, 8, [](int32_t, int32_t) { return Rgba{1, 1, 1, 255}; });
    // 20 is found before 7 because the search goes down from 31.
    EXPECT_EQ(GenerateFontIndex(), 20);
}

TEST_F(Fonts, StartupFontTakesTheFirstFileFoundInItsOrder) {
    // The startup search uses relative names, so the test works from inside the temporary folder
    // and goes back to the old folder at the end.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(tmp.path.c_str()), 0);
    std::filesystem::create_directories(tmp / "Media");
    PixelBuffer wide, narrow;
    MakeFontImage(wide, 256, 128, TestGlyph);
    MakeFontImage(narrow, 64, 32, TestGlyph);
    struct Case {
        std::vector<std::string> files;  // written before the search, 256 x 128 first, then 64 x 32
        int32_t width;                   // of font 0 afterwards
    } cases[] = {
        {{}, 128},
        {{"smalfont.bmp"}, 256},
        {{"smalfont.bmp", "smalfont.png"}, 64},
        {{"smalfont.png", "Media/smalfont.bmp"}, 64},
        {{"Media/smalfont.bmp", "Media/smalfont.png"}, 64},
    };
    for (const Case& k : cases) {
        // Clears the files of the previous case, so only this case's files can be found.
        for (const char* f : {"smalfont.bmp", "smalfont.png", "Media/smalfont.bmp", "Media/smalfont.png"})
            std::filesystem::remove(tmp / f);
        for (size_t i = 0; i < k.files.size(); ++i)
            ASSERT_TRUE(WriteImage(Rt(tmp / k.files[i]), i == 0 ? wide : narrow));
        // Resets slot 0 to the built-in font and makes another slot current. This checks that the
        // search both fills slot 0 and selects it.
        CreateDefaultFont(0);
        SetFont(3, 2);
        LoadStartupFont();
        EXPECT_EQ(SpriteAt(kFontSpriteBase).width, k.width) << k.files.size();
        EXPECT_EQ(GetFont(), 0);
        // Scale 1 even when no file was found and the built-in font, which normally has scale 4,
        // stays.
        EXPECT_FLOAT_EQ(gFonts.scales[0], 1.0f);
    }
    EXPECT_NE(Log().find("finding font...\n"), std::string::npos);
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace

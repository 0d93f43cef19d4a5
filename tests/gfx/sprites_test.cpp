// sprites_test.cpp - the sprite table on a real context: texture sizes, loading
// with the colour key, reading pixels back, arrays, grabbing the screen in
// every orientation, collision, saving, background grids and the texture
// backup file.
#include <GL/gl.h>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/gfx/image_files.h"
#include "engine/gfx/meridian.h"
#include "runtime/diag/errors.h"
#include "sprite_test_util.h"

using namespace gfx_test;
using ztx_test::Rt;

namespace {

constexpr int32_t kKey = 0x8000FF;  // red 255, green 0, blue 128

// The error code the sprite calls leave behind: the tests expect 0 after each success and 3 after
// each failed load or save.
int32_t LastError() { return gError.lastErrorCode; }

struct Sprites : WindowTest {
    void SetUp() override {
        WindowTest::SetUp();
        SmoothShading(0);
    }
    // Joins a name onto the test's own temporary folder, so every image written here is removed
    // with that folder.
    std::string File(const char* name) const { return tmp / name; }
};

TEST_F(Sprites, CreateFromPixelsRecordsSizesExtentsAndAPowerOfTwoTexture) {
    // Worked: 100 x 20 rounds up to 128 x 32, giving extents 100/128 = 0.78125 and 20/32 = 0.625;
    // 16 x 17 keeps its width of 16 and takes 32 for height (17/32 = 0.53125); 1 x 1 still gets 16
    // x 16, so 1/16 = 0.0625.
    struct Case {
        int32_t w, h, tw, th;
        float u, v;
    } cases[] = {{100, 20, 128, 32, 0.78125f, 0.625f}, {10, 10, 16, 16, 0.625f, 0.625f},
                 {16, 17, 16, 32, 1.0f, 0.53125f}, {1, 1, 16, 16, 0.0625f, 0.0625f}};
    // Every case makes slot 5 again, so each creation must replace the previous record's sizes
    // rather than keep them.
    for (const Case& c : cases) {
        MakeSprite(5, c.w, c.h, [](int32_t, int32_t) { return Rgba{1, 2, 3, 255}; });
        const SpriteRecord& r = SpriteAt(5);
        EXPECT_EQ(r.textureWidth, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(r.textureHeight, c.th);
        EXPECT_FLOAT_EQ(r.uExtent, c.u);
        EXPECT_FLOAT_EQ(r.vExtent, c.v);
        // Asks GL for the bound texture's real size, so the record's numbers and the uploaded
        // texture must agree.
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, r.texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, c.tw);
        EXPECT_EQ(h, c.th);
        int32_t sw = 0, sh = 0;
        GetSpriteSize(5, &sw, &sh);
        EXPECT_EQ(sw, c.w);
        EXPECT_EQ(sh, c.h);
        EXPECT_EQ(GetSpriteTexture(5), r.texture);
    }
}

TEST_F(Sprites, MipTextureIsMadeSquareAndReachesOnePixelWithTheAverageColour) {
    MakeSprite(6, 100, 20, [](int32_t x, int32_t) { return x < 50 ? Rgba{200, 0, 0, 255} : Rgba{0, 0, 200, 255}; });
    const SpriteRecord& r = SpriteAt(6);
    ASSERT_NE(r.mipTexture, 0u);
    glBindTexture(GL_TEXTURE_2D, r.mipTexture);
    GLint w = 0, h = 0, w5 = 0, h5 = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    // A square 32 x 32 level 0 halves five times (16, 8, 4, 2, 1), so level 5 is the single
    // averaged pixel read below.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 5, GL_TEXTURE_WIDTH, &w5);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 5, GL_TEXTURE_HEIGHT, &h5);
    EXPECT_EQ(w, 32) << "128 x 32 halves its width to 32";
    EXPECT_EQ(h, 32);
    EXPECT_EQ(w5, 1);
    EXPECT_EQ(h5, 1);
    uint8_t px[4];
    glGetTexImage(GL_TEXTURE_2D, 5, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // 50 red, 50 blue, 28 transparent columns, 20 of 32 rows: 200*50/128*20/32 each, alpha 255*100/128*20/32.
    EXPECT_NEAR(px[0], 48, 2);
    // Worked: 200 * 50/128 * 20/32 is about 48.8 for red and blue, and 255 * 100/128 * 20/32 is
    // about 124.5 for alpha; the tolerance of 2 covers rounding over the halvings.
    EXPECT_NEAR(px[2], 48, 2);
    EXPECT_NEAR(px[3], 124, 2);
    // Font sprites get nearest filtering and no mip texture.
    MakeSprite(kFontSpriteBase + 1, 8, 8, [](int32_t, int32_t) { return Rgba{1, 1, 1, 255}; });
    // A slot in the font range gets no mip texture, and the magnification filter read back below
    // must be nearest.
    EXPECT_EQ(SpriteAt(kFontSpriteBase + 1).mipTexture, 0u);
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, SpriteAt(kFontSpriteBase + 1).texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
}

TEST_F(Sprites, GetSpritePixelsReturnsTheImageTopRowFirst) {
    // Each pixel gets distinct colour and alpha values, so a flipped row order or a lost alpha
    // channel shows up in the comparison.
    MakeSprite(9, 5, 3, [](int32_t x, int32_t y) { return Rgba{uint8_t(x * 40), uint8_t(y * 80), 7, uint8_t(100 + x + y)}; });
    PixelBuffer out;
    ASSERT_TRUE(GetSpritePixels(9, out));
    ASSERT_EQ(out.width, 5);
    ASSERT_EQ(out.height, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(PixelOf(out, x, y), (Rgba{uint8_t(x * 40), uint8_t(y * 80), 7, uint8_t(100 + x + y)}));
    // Slot 10 was never made, so there are no pixels to return.
    EXPECT_FALSE(GetSpritePixels(10, out)) << "a free sprite";
}

TEST_F(Sprites, DeleteSpriteFreesTheSlotAndItsTextures) {
    MakeSprite(11, 4, 4, [](int32_t, int32_t) { return Rgba{1, 1, 1, 255}; });
    const GLuint texture = SpriteAt(11).texture, mip = SpriteAt(11).mipTexture;
    DeleteSprite(11);
    // A freed slot reads as width 0, texture 0 and texture width -1.
    EXPECT_EQ(SpriteAt(11).width, 0);
    EXPECT_EQ(SpriteAt(11).texture, 0u);
    EXPECT_EQ(SpriteAt(11).textureWidth, -1);
    // Both GL texture names must be released, not only the record cleared.
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsTexture(mip));
    // Indices below 0 and above the table must simply return.
    DeleteSprite(-4);  // ignored
    DeleteSprite(70000);
}

TEST_F(Sprites, GenerateSpriteIndexSearchesDownFromBelowTheFontSprites) {
    // With no sprite below the font range in use, the search starts at 65503 and moves down past
    // each taken slot.
    EXPECT_EQ(GenerateSpriteIndex(), 65503);
    MakeSprite(65503, 2, 2, [](int32_t, int32_t) { return Rgba{1, 1, 1, 255}; });
    EXPECT_EQ(GenerateSpriteIndex(), 65502);
    // Filling kFontSpriteBase does not change the answer, so the font slots are not part of the
    // search.
    MakeSprite(kFontSpriteBase, 2, 2, [](int32_t, int32_t) { return Rgba{1, 1, 1, 255}; });
    EXPECT_EQ(GenerateSpriteIndex(), 65502);
}

TEST_F(Sprites, TwentyFourBitImageGetsTheKeyTransparentAndItsColourFromNeighbours) {
    // 5 x 5 BMP: key pixel in the middle between a red and a blue inner pixel.
    PixelBuffer image;
    MakeImage(image, 5, 5, [](int32_t x, int32_t y) {
        if (x == 2 && y == 2) return Rgba{255, 0, 128, 255};
        if (x == 0 || y == 0 || x == 4 || y == 4) return Rgba{255, 255, 255, 255};
        return x < 2 ? Rgba{200, 0, 0, 255} : x > 2 ? Rgba{0, 0, 100, 255} : Rgba{0, 60, 0, 255};
    });
    // Saved as BMP, so every pixel here is opaque and the key-coloured centre pixel is stored as
    // an ordinary colour for LoadSprite to turn transparent.
    ASSERT_TRUE(WriteImage(Rt(File("keyed.bmp")), image));
    LoadSprite(Rt(File("keyed.bmp")), 3);
    EXPECT_EQ(LastError(), 0);
    PixelBuffer out;
    ASSERT_TRUE(GetSpritePixels(3, out));
    // Inner neighbours: three red, three blue, two green columns' pixels (x = 2, y = 1 and 3).
    EXPECT_EQ(PixelOf(out, 2, 2), (Rgba{(3 * 200) / 8, (2 * 60) / 8, (3 * 100) / 8, 0}));
    // A pixel that is not the key keeps its colour and full alpha.
    EXPECT_EQ(PixelOf(out, 1, 1), (Rgba{200, 0, 0, 255}));
    EXPECT_EQ(PixelOf(out, 0, 0), (Rgba{255, 255, 255, 255}));
}

TEST_F(Sprites, RgbaPngKeepsItsOwnAlphaAndIsNotBled) {
    PixelBuffer image;
    MakeImage(image, 4, 4, [](int32_t x, int32_t y) {
        return x == 1 && y == 1 ? Rgba{10, 20, 30, 0} : Rgba{200, 100, 50, 128};
    });
    ASSERT_TRUE(WriteImage(Rt(File("own.png")), image));
    LoadSprite(Rt(File("own.png")), 4);
    PixelBuffer out;
    ASSERT_TRUE(GetSpritePixels(4, out));
    // The alpha-0 pixel keeps its own colour instead of taking its neighbours' average as the
    // keyed BMP pixel does.
    EXPECT_EQ(PixelOf(out, 1, 1), (Rgba{10, 20, 30, 0}));
    EXPECT_EQ(PixelOf(out, 2, 2), (Rgba{200, 100, 50, 128}));
}

TEST_F(Sprites, LoadSpriteFailuresAndTheEmptyPath) {
    MakeSprite(12, 4, 4, [](int32_t, int32_t) { return Rgba{1, 1, 1, 255}; });
    // An empty path frees slot 12 and sets no error.
    LoadSprite(Rt(""), 12);
    EXPECT_EQ(SpriteAt(12).width, 0) << "an empty path only frees the sprite";
    EXPECT_EQ(LastError(), 0);

    MakeSprite(12, 4, 4, [](int32_t, int32_t) { return Rgba{1, 1, 1, 255}; });
    // A missing file sets error 3 and also leaves the slot freed.
    LoadSprite(Rt(File("missing.png")), 12);
    EXPECT_EQ(LastError(), 3);
    EXPECT_EQ(SpriteAt(12).width, 0);

    ztx_test::WriteFile(File("junk.png"), "not an image at all");
    LoadSprite(Rt(File("junk.png")), 12);
    EXPECT_EQ(LastError(), 3);

    // A failed animation load leaves no frame size on the record.
    LoadAnim(Rt(File("missing.png")), 12, 8, 8);
    EXPECT_EQ(SpriteAt(12).frameWidth, 0);
}

TEST_F(Sprites, LoadAnimAndBumpSprite) {
    PixelBuffer image;
    MakeImage(image, 64, 32, [](int32_t, int32_t) { return Rgba{0, 0, 90, 255}; });
    ASSERT_TRUE(WriteImage(Rt(File("strip.png")), image));
    // The 64 x 32 strip is split into 16 x 16 frames.
    LoadAnim(Rt(File("strip.png")), 2, 16, 16);
    EXPECT_EQ(SpriteAt(2).frameWidth, 16);
    EXPECT_EQ(SpriteAt(2).frameHeight, 16);
    // Loading the same file as a bump sprite makes a fresh record, so the frame size set above is
    // gone.
    LoadBumpSprite(Rt(File("strip.png")), 2);
    EXPECT_EQ(SpriteAt(2).frameWidth, 0) << "loading replaces the whole record";
    PixelBuffer out;
    ASSERT_TRUE(GetSpritePixels(2, out));
    // A flat height field becomes the upward normal; the transparent texture
    // rows beside it slope (height 0 against 90/255), so look inside.
    EXPECT_EQ(PixelOf(out, 30, 10), (Rgba{127, 127, 255, 255}));
}

TEST_F(Sprites, ArraysCarryRedLowAndAlphaHigh) {
    RtArray<int32_t> pixels;
    Dim(pixels, 6);
    // Worked for i = 5: 5 * 0x010203 = 0x050A0F, so red 15, green 10, blue 5 and alpha 0x80; pixel
    // (2, 1) of a 3 x 2 sprite is element 1 * 3 + 2 = 5.
    for (int32_t i = 0; i < 6; ++i) pixels.elements[i] = static_cast<int32_t>(0x80000000u | (i * 0x010203));
    // 4 x 2 needs 8 elements, so the call fails and slot 20 stays empty.
    EXPECT_FALSE(MemoryToSprite(pixels, 20, 4, 2)) << "6 elements are not 4 x 2";
    EXPECT_EQ(SpriteAt(20).width, 0);
    ASSERT_TRUE(MemoryToSprite(pixels, 20, 3, 2));
    PixelBuffer out;
    ASSERT_TRUE(GetSpritePixels(20, out));
    EXPECT_EQ(PixelOf(out, 2, 1), (Rgba{5 * 3, 5 * 2, 5, 0x80}));

    RtArray<int32_t> back;
    // Reading the sprite back must give each element exactly as it went in, alpha included.
    ASSERT_TRUE(SpriteToMemory(back, 20));
    ASSERT_EQ(back.size0, 6);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(back.elements[i], pixels.elements[i]) << i;
    EXPECT_FALSE(SpriteToMemory(back, 21)) << "an empty sprite";

    PixelBuffer image;
    MakeImage(image, 3, 1, [](int32_t x, int32_t) { return x == 1 ? Rgba{255, 0, 128, 255} : Rgba{10, 20, 30, 255}; });
    ASSERT_TRUE(WriteImage(Rt(File("row.bmp")), image));
    int32_t w = 0, h = 0;
    // The BMP written above is 24-bit, so the middle pixel comes back through the colour key with
    // alpha 0 while the others are opaque.
    ASSERT_TRUE(LoadImageToMemory(Rt(File("row.bmp")), &w, &h, back));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 1);
    ASSERT_EQ(back.size0, 3);
    // Element 0 is the colour (10, 20, 30) with full alpha, red in the low byte as in the arrays
    // above.
    EXPECT_EQ(back.elements[0], 0xFF000000u | 30 << 16 | 20 << 8 | 10);
    EXPECT_EQ(static_cast<uint32_t>(back.elements[1]) >> 24, 0u) << "the key pixel is transparent";
    EXPECT_FALSE(LoadImageToMemory(Rt(File("nothing.bmp")), &w, &h, back));
    EXPECT_EQ(LastError(), 3);
}

TEST_F(Sprites, SaveSpriteAndSaveScreenWriteImageFiles) {
    MakeSprite(30, 6, 4, [](int32_t x, int32_t y) { return Quadrants(x, y, 6, 4); });
    SaveSprite(Rt(File("s.png")), 30);
    EXPECT_EQ(LastError(), 0);
    PixelBuffer in;
    ASSERT_TRUE(ReadPng(in, Rt(File("s.png")), -1));
    ASSERT_EQ(in.width, 6);
    // For a 6 x 4 Quadrants image, (5, 0) lies in the green top-right quarter and (0, 3) in the
    // blue bottom-left one.
    EXPECT_EQ(PixelOf(in, 5, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelOf(in, 0, 3), (Rgba{0, 0, 255, 255}));
    SaveSprite(Rt(File("s.png")), 31);
    EXPECT_EQ(LastError(), 3) << "an empty sprite";

    ClearScreen(0x000000);
    DrawRect(0, 0, 640, 10, 0x00FF00);
    // The saved screen must be the whole 640 x 480 window, with the green band only in its top 10
    // rows.
    SaveScreen(Rt(File("screen.png")));
    EXPECT_EQ(LastError(), 0);
    ASSERT_TRUE(ReadPng(in, Rt(File("screen.png")), -1));
    EXPECT_EQ(in.width, 640);
    EXPECT_EQ(in.height, 480);
    EXPECT_EQ(PixelOf(in, 100, 5), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelOf(in, 100, 15), (Rgba{0, 0, 0, 255}));
    // The search still starts at 65503 after the save, so the temporary sprite used to save the
    // screen was freed.
    EXPECT_EQ(GenerateSpriteIndex(), 65503) << "the temporary sprite is gone";
    SaveScreen(Rt(tmp / "no-such-folder/x.png"));
    EXPECT_EQ(LastError(), 3);
}

// Grabbing in each orientation and drawing the sprite back shows the same
// picture where it was taken from.
TEST_F(Sprites, GrabSpriteKeepsThePictureUprightInEveryOrientation) {
    // Each orientation remakes the sprite and grabs it from the spot where it was drawn.
    for (int32_t o = 0; o < 4; ++o) {
        SetOrientation(o);
        ClearScreen(0x000000);
        MakeSprite(40, 8, 6, [](int32_t x, int32_t y) { return Quadrants(x, y, 8, 6); });
        DrawSprite(40, 20, 30);
        GrabSprite(41, 20, 30, 8, 6);
        EXPECT_EQ(SpriteAt(41).width, 8);
        EXPECT_EQ(SpriteAt(41).height, 6);
        ClearScreen(0x000000);
        DrawSprite(41, 50, 60);
        // With w/2 = 4 and h/2 = 3, (3, 2) is in the red quarter and (4, 3) in the white one, so
        // the two pixels beside the centre also catch an off-by-one turn.
        for (auto [x, y] : {std::pair{0, 0}, {7, 0}, {0, 5}, {7, 5}, {3, 2}, {4, 3}})
            EXPECT_EQ(FromEngineColour(GetPixel(50 + x, 60 + y)), ToRgb(Quadrants(x, y, 8, 6)))
                << "orientation " << o << " pixel " << x << "," << y;
        PixelBuffer out;
        ASSERT_TRUE(GetSpritePixels(41, out));
        // The stored pixels keep green top right whatever the orientation, not only their drawn
        // appearance.
        EXPECT_EQ(PixelOf(out, 7, 0), (Rgba{0, 255, 0, 255})) << "orientation " << o;
    }
    // Set back to orientation 0 before the width-0 grab, so only the size is tested.
    SetOrientation(0);
    GrabSprite(41, 0, 0, 0, 5);
    EXPECT_EQ(SpriteAt(41).width, 0) << "width 0 deletes the sprite";
}

TEST_F(Sprites, GrabbedKeyColourIsTransparentOnTheReadBackPath) {
    SetOrientation(2);  // a turned screen is read back pixel by pixel
    ClearScreen(0x000000);
    DrawRect(10, 10, 4, 4, 0x00FF00);
    AlphaMode(0);  // the key colour draws with alpha 0: blending off shows it
    DrawRect(11, 11, 2, 2, kKey);
    AlphaMode(-1);
    // The 4 x 4 grab takes the green border with the key-coloured 2 x 2 square inside it.
    GrabSprite(42, 10, 10, 4, 4);
    PixelBuffer out;
    ASSERT_TRUE(GetSpritePixels(42, out));
    EXPECT_EQ(PixelOf(out, 1, 1).a, 0);
    EXPECT_EQ(PixelOf(out, 0, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(FromEngineColour(GetPixel(4, 4)), (Rgb{0, 0, 0})) << "the measuring pixel is put back";
}

TEST_F(Sprites, CollisionCountsOnlyPixelsOpaqueInBoth) {
    // 10 x 10 sprites: a opaque only in its right column, b only in its left column.
    MakeSprite(50, 10, 10, [](int32_t x, int32_t) { return x == 9 ? Rgba{1, 1, 1, 255} : Rgba{0, 0, 0, 0}; });
    MakeSprite(51, 10, 10, [](int32_t x, int32_t) { return x == 0 ? Rgba{1, 1, 1, 255} : Rgba{0, 0, 0, 0}; });
    struct Case {
        int32_t bx, by;
        bool hit;
    } cases[] = {
        {5, 0, false},   // boxes overlap, only transparent pixels meet
        {9, 0, true},    // a's column 9 on b's column 0
        {9, 9, true},    // one row overlapping
        {9, 10, false},  // boxes touch but do not overlap
        {10, 0, false},
        {-9, 0, false},
    };
    // Worked: sprite a's opaque column is x = 9 and sprite b's is bx, so only bx = 9 meets it; by
    // = 9 shares one row, and by = 10 shares none.
    for (const Case& c : cases) EXPECT_EQ(SpriteCollision(50, 0, 0, 51, c.bx, c.by), c.hit) << c.bx << "," << c.by;
    // Slot 52 was never made.
    EXPECT_FALSE(SpriteCollision(50, 0, 0, 52, 0, 0)) << "an empty sprite collides with nothing";

    // Frames: 32 x 16 sheet with two 16 x 16 frames; frame 1 opaque only in its top-left pixel.
    MakeSprite(53, 32, 16, [](int32_t x, int32_t y) { return x == 16 && y == 0 ? Rgba{1, 1, 1, 255} : Rgba{0, 0, 0, 0}; });
    SetSpriteAnim(53, 16, 16);
    MakeSprite(54, 4, 4, [](int32_t, int32_t) { return Rgba{1, 1, 1, 255}; });
    SetSpriteAnim(54, 4, 4);
    // Frame 1's only opaque pixel is drawn at (100, 100); the 4 x 4 sprite at (97, 97) covers 97
    // to 100 and reaches it, while at (101, 101) it starts one pixel past it.
    EXPECT_TRUE(AnimCollision(53, 1, 100, 100, 54, 0, 97, 97));
    EXPECT_FALSE(AnimCollision(53, 0, 100, 100, 54, 0, 97, 97)) << "frame 0 is empty";
    EXPECT_FALSE(AnimCollision(53, 1, 100, 100, 54, 0, 101, 101));
    EXPECT_FALSE(AnimCollision(53, 9, 100, 100, 54, 0, 97, 97)) << "a frame past the sheet";
}

TEST_F(Sprites, BackupAndRestoreRoundTripThroughTheTemporaryFile) {
    MakeSprite(60, 3, 2, [](int32_t x, int32_t y) { return Rgba{uint8_t(x), uint8_t(y), 9, 200}; });
    MakeSprite(65535, 20, 1, [](int32_t x, int32_t) { return Rgba{uint8_t(x * 10), 0, 0, 255}; });
    BackupTextures(false);
    const std::string path = TextureBackupPath();
    // The path must begin with the temporary folder, since rfind at position 0 only matches a
    // prefix.
    EXPECT_EQ(path.rfind(tmp.path, 0), 0u) << path;
    EXPECT_NE(path.find("/ztxtxs"), std::string::npos);
    ASSERT_TRUE(ztx_test::FileExists(path));
    // Each sprite takes 12 bytes plus 4 per pixel: 12 + 24 for sprite 60 and 12 + 80 for the 20 x
    // 1 sprite 65535.
    EXPECT_EQ(ztx_test::ReadFile(path).size(), 12u + 3 * 2 * 4 + 12u + 20 * 4);
    EXPECT_EQ(SpriteAt(60).width, 3) << "the textures stay";
    DeleteSprite(60);
    DeleteSprite(65535);
    // Restoring must bring back both deleted sprites with their exact pixels, alpha included.
    BackupTextures(true);
    EXPECT_FALSE(ztx_test::FileExists(path)) << "the file is removed after the restore";
    PixelBuffer out;
    ASSERT_TRUE(GetSpritePixels(60, out));
    EXPECT_EQ(PixelOf(out, 2, 1), (Rgba{2, 1, 9, 200}));
    ASSERT_TRUE(GetSpritePixels(65535, out));
    EXPECT_EQ(PixelOf(out, 19, 0), (Rgba{190, 0, 0, 255}));
    const std::string log = Log();
    EXPECT_NE(log.find("move textures from mem to temp file\n   \"" + path + "\"\n   ...done\n"), std::string::npos) << log;
    EXPECT_NE(log.find("restoring textures from temp file\n   ...done\n"), std::string::npos);

    // Restoring again without a file changes nothing.
    DeleteSprite(60);
    // With the file already gone, the restore leaves deleted slot 60 empty and keeps sprite 65535
    // as it is.
    BackupTextures(true);
    EXPECT_EQ(SpriteAt(60).width, 0);
    EXPECT_EQ(SpriteAt(65535).width, 20);
}

TEST_F(Sprites, BackupNeverWritesThroughALinkPlantedAtItsName) {
    MakeSprite(61, 2, 2, [](int32_t, int32_t) { return Rgba{1, 2, 3, 4}; });
    const std::string path = TextureBackupPath();
    const std::string victim = tmp / "victim.txt";
    ztx_test::WriteFile(victim, "keep me");
    // A link at the backup name points at a file that must survive the backup.
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    BackupTextures(false);
    EXPECT_EQ(ztx_test::ReadFile(victim), "keep me");
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was removed and a fresh file made";
    // A pipe planted at the name is neither written nor read.
    unlink(path.c_str());
    // Opening a pipe blocks until its other end is opened, so these calls returning with sprite 61
    // still in place shows neither used the pipe.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    BackupTextures(false);
    BackupTextures(true);
    EXPECT_EQ(SpriteAt(61).width, 2);
    unlink(path.c_str());
}

TEST_F(Sprites, BackgroundImageIsDrawnAfterEveryPresentationUntilClearScreen) {
    PixelBuffer image;
    MakeImage(image, 600, 400, [](int32_t x, int32_t y) { return Quadrants(x, y, 600, 400); });
    ASSERT_TRUE(WriteImage(Rt(File("bg.png")), image));
    LoadBackground(Rt(File("bg.png")));
    EXPECT_EQ(LastError(), 0);
    ASSERT_NE(GridAt(0), nullptr);
    // A 600-pixel width needs two 512-pixel tiles, and 400 rows fit in one.
    EXPECT_EQ(GridAt(0)->columns, 2) << "512-pixel tiles";
    EXPECT_EQ(GridAt(0)->rows, 1);
    PresentFrame(nullptr);
    Pixels p = ReadWindow();
    EXPECT_EQ(p.At(10, 10), (Rgb{255, 0, 0}));
    EXPECT_EQ(p.At(590, 10), (Rgb{0, 255, 0})) << "second tile";
    EXPECT_EQ(p.At(10, 390), (Rgb{0, 0, 255}));
    EXPECT_EQ(p.At(599, 399), (Rgb{255, 255, 255}));
    // The pixel at x = 620 lies past the 600-pixel image, inside the second tile's padding.
    EXPECT_EQ(p.At(620, 10), (Rgb{0, 0, 0})) << "transparent padding of the edge tile";

    // Grabbing the screen into the background keeps what was drawn.
    DrawRect(100, 100, 20, 20, 0x00FFFF);
    GrabBackground();
    PresentFrame(nullptr);
    // The presentation after GrabBackground draws the grabbed background, so the rectangle is
    // still there with the image around it.
    EXPECT_EQ(ReadWindow().At(110, 110), (Rgb{255, 255, 0}));
    EXPECT_EQ(ReadWindow().At(10, 10), (Rgb{255, 0, 0}));

    // ClearScreen empties grid 0, so the next presentation shows only the clear colour.
    ClearScreen(0x404040);
    EXPECT_EQ(GridAt(0)->columns, 0);
    PresentFrame(nullptr);
    EXPECT_EQ(ReadWindow().At(10, 10), (Rgb{64, 64, 64}));

    LoadBackground(Rt(File("missing.png")));
    EXPECT_EQ(LastError(), 3);
    PresentFrame(nullptr);
    EXPECT_EQ(ReadWindow().At(10, 10), (Rgb{0, 0, 0})) << "a failed load leaves a black screen";
}

TEST_F(Sprites, BackgroundWiderThanEightTilesKeepsItsFirstEightColumns) {
    PixelBuffer image;
    // 4096 + 40 pixels would need nine 512-pixel tiles; the last 40 red columns fall in the ninth.
    MakeImage(image, 8 * 512 + 40, 8, [](int32_t x, int32_t) { return x < 4096 ? Rgba{9, 9, 9, 255} : Rgba{200, 0, 0, 255}; });
    ASSERT_TRUE(WriteImage(Rt(File("wide.png")), image));
    ASSERT_TRUE(LoadGridFromFile(3, Rt(File("wide.png"))));
    EXPECT_EQ(GridAt(3)->columns, 8);
    EXPECT_EQ(GridAt(3)->rows, 1);
    // Column 7, row 0 is found at 7 * kGridSide and must hold a texture.
    EXPECT_NE(GridAt(3)->cells[7 * kGridSide].texture, 0u);
    EmptyGrid(3);
    EXPECT_EQ(GridAt(3)->columns, 0);
    // EmptyGrid sets the column count to 0 and frees the cell textures.
    EXPECT_EQ(GridAt(3)->cells[0].texture, 0u);
}

TEST_F(Sprites, FadeToBackgroundEndsWithTheNewImageAsBackground) {
    PixelBuffer image;
    MakeImage(image, 640, 480, [](int32_t, int32_t) { return Rgba{0, 0, 200, 255}; });
    ASSERT_TRUE(WriteImage(Rt(File("fade.png")), image));
    gMeridian->frameDuration = 0;
    ClearScreen(0x0000FF);
    FadeToBackground(Rt(File("fade.png")), 100);
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(GridAt(1)->columns, 0);
    EXPECT_EQ(GridAt(2)->columns, 0);
    ASSERT_GT(GridAt(0)->columns, 0);
    // After the fade, grid 0 holds the new image, grids 1 and 2 are empty, and the window shows
    // the image's colour.
    EXPECT_EQ(ReadWindow().At(320, 240), (Rgb{0, 0, 200}));
    FadeToBackground(Rt(File("none.png")), 100);
    EXPECT_EQ(LastError(), 3);
    // A fade to a missing file sets error 3 and leaves grid 0 empty.
    EXPECT_EQ(GridAt(0)->columns, 0);
}

}  // namespace

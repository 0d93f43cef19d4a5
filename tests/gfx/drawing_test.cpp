// drawing_test.cpp - the 2D commands read back pixel by pixel: sprites whole,
// stretched, turned and as animation frames, in every screen orientation;
// pixels, lines and rectangles; alpha modes and the alpha test; polygons.
#include <GL/gl.h>

#include "engine/gfx/gl_extensions.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/meridian.h"
#include "sprite_test_util.h"

using namespace gfx_test;

namespace {

// The colour key: pixels, rectangles and polygon vertices in this colour must leave the black
// background untouched.
constexpr int32_t kKey = 0x8000FF;
// The cleared background; CountLit treats any other colour as drawn.
constexpr Rgb kBlack{0, 0, 0};

// Each test starts with smooth shading off and a black screen, so nearest filtering gives exact
// texel colours and any non-black pixel was drawn by the test itself.
struct Drawing : WindowTest {
    void SetUp() override {
        WindowTest::SetUp();
        SmoothShading(0);
        ClearScreen(0x000000);
    }
};

// Counts non-black pixels in a rectangle whose bounds are both inclusive, so (95, 95, 145, 125)
// covers 51 x 31 pixels; a count equal to the drawn area proves nothing spilled past it.
int32_t CountLit(const Pixels& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) n += p.At(x, y) != kBlack;
    return n;
}

TEST_F(Drawing, DrawSpriteCoversExactlyItsRectangleUprightInEveryOrientation) {
    MakeSprite(1, 10, 6, [](int32_t x, int32_t y) { return Quadrants(x, y, 10, 6); });
    for (int32_t o = 0; o < 4; ++o) {
        SetOrientation(o);
        ClearScreen(0x000000);
        DrawSprite(1, 30, 40);
        // The probe window reaches 2 pixels past the 10 x 6 sprite on every side, so a shift,
        // mirror or swap of sides in any orientation fails here.
        for (int32_t y = 38; y < 48; ++y)
            for (int32_t x = 28; x < 42; ++x) {
                bool inside = x >= 30 && x < 40 && y >= 40 && y < 46;
                // Inside, the colour must match Quadrants at the sprite-local point, which only
                // holds when the sprite is drawn upright.
                Rgb want = inside ? ToRgb(Quadrants(x - 30, y - 40, 10, 6)) : kBlack;
                ASSERT_EQ(FromEngineColour(GetPixel(x, y)), want) << "orientation " << o << " at " << x << "," << y;
            }
    }
}

TEST_F(Drawing, StretchSpriteScalesToTheRectangle) {
    MakeSprite(1, 4, 2, [](int32_t x, int32_t y) { return Quadrants(x, y, 4, 2); });
    StretchSprite(1, 100, 100, 40, 20);
    Pixels p = ReadWindow();
    // The 4 x 2 sprite stretched to 40 x 20 makes each texel a 10 x 20 or 10 x 10 block, so the
    // four corner pixels 100..139 by 100..119 each land in a different quadrant.
    EXPECT_EQ(p.At(100, 100), (Rgb{255, 0, 0}));
    EXPECT_EQ(p.At(139, 100), (Rgb{0, 255, 0}));
    EXPECT_EQ(p.At(100, 119), (Rgb{0, 0, 255}));
    EXPECT_EQ(p.At(139, 119), (Rgb{255, 255, 255}));
    // 40 x 20 = 800 lit pixels inside the 51 x 31 window: the stretch covers its rectangle and no
    // more.
    EXPECT_EQ(CountLit(p, 95, 95, 145, 125), 40 * 20);
}

TEST_F(Drawing, RotoSpriteTurnsCounterClockwiseAboutTheCentre) {
    // 20 x 20: red top half, blue bottom half.
    MakeSprite(1, 20, 20, [](int32_t, int32_t y) { return y < 10 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255}; });
    struct Case {
        double angle;
        Rgb left, right, top, bottom;  // probes near the centre, off its axes
    } cases[] = {
        {0, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {0, 0, 255}},   // left/right probes sit above the centre line
        {90, {255, 0, 0}, {0, 0, 255}, {0, 0, 255}, {255, 0, 0}},  // top turned to the left
        {180, {0, 0, 255}, {0, 0, 255}, {0, 0, 255}, {255, 0, 0}},
        {-90, {0, 0, 255}, {255, 0, 0}, {255, 0, 0}, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        ClearScreen(0x000000);
        RotoSprite(1, 200, 200, c.angle);
        Pixels p = ReadWindow();
        // Centre at (210, 210); probes off the axes to stay clear of edges.
        EXPECT_EQ(p.At(204, 207), c.left) << "angle " << c.angle;
        EXPECT_EQ(p.At(215, 207), c.right) << "angle " << c.angle;
        EXPECT_EQ(p.At(212, 204), c.top) << "angle " << c.angle;
        EXPECT_EQ(p.At(207, 215), c.bottom) << "angle " << c.angle;
    }
    ClearScreen(0x000000);
    // Zoom 2 grows the 20 x 20 sprite to 40 x 40 about its centre (210, 210), so it covers
    // 190..229 on both axes.
    RotoZoomSprite(1, 200, 200, 0, 2.0);
    Pixels p = ReadWindow();
    EXPECT_EQ(CountLit(p, 180, 180, 240, 240), 40 * 40) << "zoom 2 doubles both sides about the centre";
    EXPECT_EQ(p.At(190, 190), (Rgb{255, 0, 0}));
    EXPECT_EQ(p.At(229, 229), (Rgb{0, 0, 255}));
}

TEST_F(Drawing, RotoSpriteTurnsTheSameWayInEveryOrientation) {
    MakeSprite(1, 20, 20, [](int32_t, int32_t y) { return y < 10 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255}; });
    for (int32_t o = 0; o < 4; ++o) {
        SetOrientation(o);
        ClearScreen(0x000000);
        RotoSprite(1, 100, 100, 90);
        // GetPixel maps logical points, so the same logical probes left and right of the centre
        // (110, 110) must read red and blue whatever the orientation.
        EXPECT_EQ(FromEngineColour(GetPixel(104, 112)), (Rgb{255, 0, 0})) << "orientation " << o;
        EXPECT_EQ(FromEngineColour(GetPixel(115, 112)), (Rgb{0, 0, 255})) << "orientation " << o;
    }
}

// A 64 x 32 sheet of 16 x 16 frames, frame n coloured (n * 20, 255 - n * 20, n).
Rgba FrameColour(int32_t x, int32_t y) {
    // Frames run left to right, four to a row, so frame 5 is row 1, column 1 and coloured (100,
    // 155, 5).
    int32_t n = (y / 16) * 4 + x / 16;
    return {uint8_t(n * 20), uint8_t(255 - n * 20), uint8_t(n), 255};
}

TEST_F(Drawing, AnimationFrameFiveIsTheSecondRowsSecondFrame) {
    MakeSprite(2, 64, 32, FrameColour);
    DrawAnim(2, 5, 10, 10);
    // Until SetSpriteAnim gives the frame size, DrawAnim draws nothing.
    EXPECT_EQ(ReadWindow().At(10, 10), (Rgb{0, 0, 0})) << "nothing before the frame size is set";
    SetSpriteAnim(2, 16, 16);
    DrawAnim(2, 5, 10, 10);
    Pixels p = ReadWindow();
    EXPECT_EQ(p.At(10, 10), (Rgb{100, 155, 5}));
    EXPECT_EQ(p.At(25, 25), (Rgb{100, 155, 5}));
    // Exactly 16 x 16 lit pixels: no neighbouring frame bleeds into the drawn one.
    EXPECT_EQ(CountLit(p, 5, 5, 35, 35), 16 * 16);

    // Frame 7, coloured (140, 115, 7), stretched to 32 x 32 at (100, 10), covers 100..131 by
    // 10..41.
    StretchAnim(2, 7, 100, 10, 32, 32);
    p = ReadWindow();
    EXPECT_EQ(p.At(100, 10), (Rgb{140, 115, 7}));
    EXPECT_EQ(p.At(131, 41), (Rgb{140, 115, 7}));
    EXPECT_EQ(p.At(132, 42), kBlack) << "edges pushed out by 0.1 pixel only";

    // Frame 2 is one colour, so turned a quarter about its centre it still lights exactly 16 x 16
    // pixels inside the window.
    RotoZoomAnim(2, 2, 200, 10, 90, 1.0);
    p = ReadWindow();
    EXPECT_EQ(p.At(208, 18), (Rgb{40, 215, 2}));
    EXPECT_EQ(CountLit(p, 195, 5, 221, 31), 16 * 16);
}

TEST_F(Drawing, PixelsLinesAndRectangles) {
    DrawLine(0, 0, 10, 0, 0xFFFFFF);
    Pixels p = ReadWindow();
    // A line from x 0 to 10 lights 11 pixels.
    EXPECT_EQ(CountLit(p, 0, 0, 20, 2), 11) << "both end points";
    for (int32_t x = 0; x <= 10; ++x) EXPECT_EQ(p.At(x, 0), (Rgb{255, 255, 255})) << x;

    ClearScreen(0x000000);
    DrawLine(50, 50, 50, 60, 0x0000FF);
    DrawLine(100, 100, 110, 110, 0x00FF00);
    p = ReadWindow();
    EXPECT_EQ(CountLit(p, 45, 45, 55, 65), 11);
    EXPECT_EQ(CountLit(p, 95, 95, 115, 115), 11);
    // Engine colours hold red in the low byte, as 0x0000FF reading back as red shows.
    EXPECT_EQ(p.At(50, 60), (Rgb{255, 0, 0}));
    EXPECT_EQ(p.At(110, 110), (Rgb{0, 255, 0}));

    ClearScreen(0x000000);
    SetPixel(7, 9, 0x123456);
    DrawRect(20, 30, 5, 3, 0xFF0000);
    p = ReadWindow();
    // 0x123456 reads back as red 0x56, green 0x34, blue 0x12 for the same reason.
    EXPECT_EQ(p.At(7, 9), (Rgb{0x56, 0x34, 0x12}));
    EXPECT_EQ(CountLit(p, 0, 0, 15, 15), 1);
    // DrawRect fills: 5 x 3 = 15 pixels from (20, 30) to (24, 32).
    EXPECT_EQ(CountLit(p, 15, 25, 30, 40), 15);
    EXPECT_EQ(p.At(24, 32), (Rgb{0, 0, 255}));
    // GetPixel gives back the engine colour exactly as set.
    EXPECT_EQ(GetPixel(7, 9), 0x123456);
    EXPECT_EQ(GetPixel(20, 30), 0xFF0000);

    // The key colour draws with alpha 0: invisible while blending is on.
    SetPixel(3, 3, kKey);
    DrawRect(40, 40, 4, 4, kKey);
    p = ReadWindow();
    EXPECT_EQ(p.At(3, 3), kBlack);
    EXPECT_EQ(p.At(41, 41), kBlack);
    // The colour is white with the global alpha afterwards.
    EXPECT_FLOAT_EQ(gGlCache.colour[0], 1.0f);
    EXPECT_FLOAT_EQ(gGlCache.colour[3], 1.0f);
}

// The drawn point must read back at (5, 7) and never at the swapped (7, 5), in every orientation.
TEST_F(Drawing, GetPixelMapsLogicalPointsInEveryOrientation) {
    for (int32_t o = 0; o < 4; ++o) {
        SetOrientation(o);
        ClearScreen(0x000000);
        SetPixel(5, 7, 0x00FF00);
        EXPECT_EQ(GetPixel(5, 7), 0x00FF00) << o;
        EXPECT_EQ(GetPixel(7, 5), 0) << o;
    }
}

TEST_F(Drawing, AlphaModesAddBlendAndClamp) {
    MakeSprite(3, 8, 8, [](int32_t, int32_t) { return Rgba{200, 200, 200, 255}; });
    struct Case {
        double mode;
        int want;  // over a background of 100
    } cases[] = {{0.5, 200}, {-0.5, 150}, {-2, 200}, {2, 255}, {0, 200}};
    for (const Case& c : cases) {
        ClearScreen(0x646464);
        AlphaMode(c.mode);
        DrawSprite(3, 10, 10);
        // Resetting the mode after each draw keeps one case from carrying into the next.
        AlphaMode(-1);
        Rgb got = ReadWindow().At(12, 12);
        EXPECT_NEAR(got.r, c.want, 1) << "alpha mode " << c.mode;
    }
    AlphaMode(-0.25);
    EXPECT_FLOAT_EQ(gMeridian->globalAlpha, 0.25f);
    EXPECT_FLOAT_EQ(gGlCache.colour[3], 0.25f);
    AlphaMode(0);
    // Mode 0 turns blending off in the cache and returns the global alpha to 1.
    EXPECT_EQ(gGlCache.caps[kCapBlend], 0);
    EXPECT_FLOAT_EQ(gMeridian->globalAlpha, 1.0f);
}

TEST_F(Drawing, AlphaTestDropsPixelsAtOrBelowTheThreshold) {
    // Alphas 127, 129 and 255 sit either side of the 0.5 threshold, which is 127.5 out of 255.
    MakeSprite(4, 3, 1, [](int32_t x, int32_t) { return Rgba{255, 255, 255, uint8_t(x == 0 ? 127 : x == 1 ? 129 : 255)}; });
    AlphaMode(0);  // blending off: what passes the test is drawn whole
    AlphaTesting(0.5);
    DrawSprite(4, 10, 10);
    Pixels p = ReadWindow();
    EXPECT_EQ(p.At(10, 10), kBlack) << "alpha 127 is dropped";
    EXPECT_EQ(p.At(11, 10), (Rgb{255, 255, 255}));
    EXPECT_EQ(p.At(12, 10), (Rgb{255, 255, 255}));
    AlphaTesting(1);
    // A threshold of 1 turns the test off rather than dropping every pixel, so the opaque pixel
    // drawn next still shows.
    EXPECT_EQ(gGlCache.caps[kCapAlphaTest], 0);
    EXPECT_FLOAT_EQ(gMeridian->alphaTestReference, 1.0f);
    DrawSprite(4, 10, 20);
    EXPECT_EQ(ReadWindow().At(10, 20), (Rgb{255, 255, 255}));
}

TEST_F(Drawing, SmoothShadingChoosesTheFilterAtTheNextSpriteCommand) {
    MakeSprite(5, 2, 1, [](int32_t x, int32_t) { return x == 0 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255}; });
    SmoothShading(1);
    StretchSprite(5, 0, 0, 40, 4);
    GLint filter = 0;
    // The filter is read from the texture the stretch left bound, so it shows the choice made at
    // that command.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    Rgb mid = ReadWindow().At(20, 2);
    EXPECT_GT(mid.r, 20);
    EXPECT_LT(mid.r, 235) << "linear filtering mixes the two texels";
    SmoothShading(0);
    StretchSprite(5, 0, 10, 40, 4);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    // With nearest filtering the 2-texel sprite stretched to 40 wide turns black to white exactly
    // between x 19 and 20.
    EXPECT_EQ(ReadWindow().At(19, 12), kBlack);
    EXPECT_EQ(ReadWindow().At(20, 12), (Rgb{255, 255, 255}));
}

TEST_F(Drawing, PolygonsInEveryModeWithColoursKeyAndTexture) {
    // Fan: a square in one colour.
    StartPoly(-1, 0);
    for (auto [x, y] : {std::pair{10, 10}, {30, 10}, {30, 30}, {10, 30}}) PolyVector(x, y, 0, 0, 0x00FF00);
    EndPoly();
    Pixels p = ReadWindow();
    // The 20 x 20 square lights 400 pixels, so shared edges are not drawn twice or left out.
    EXPECT_EQ(CountLit(p, 0, 0, 40, 40), 400);
    EXPECT_EQ(p.At(20, 20), (Rgb{0, 255, 0}));

    // Two strips joined in one draw: the gap between them stays empty.
    ClearScreen(0x000000);
    StartPoly(-1, 2);
    for (auto [x, y] : {std::pair{100, 10}, {100, 20}, {110, 10}, {110, 20}}) PolyVector(x, y, 0, 0, 0xFFFFFF);
    PolyNewStrip();
    for (auto [x, y] : {std::pair{130, 10}, {130, 20}, {140, 10}, {140, 20}}) PolyVector(x, y, 0, 0, 0xFFFFFF);
    EndPoly();
    p = ReadWindow();
    // Two 10 x 10 strips make 200 pixels; the strip break keeps the 20-pixel gap between them
    // unfilled.
    EXPECT_EQ(CountLit(p, 95, 5, 145, 25), 200);
    EXPECT_EQ(p.At(120, 15), kBlack);

    // Separate triangles; a key-coloured vertex set is fully transparent.
    ClearScreen(0x000000);
    StartPoly(-1, 1);
    for (auto [x, y] : {std::pair{200, 10}, {220, 10}, {200, 30}}) PolyVector(x, y, 0, 0, 0xFF0000);
    for (auto [x, y] : {std::pair{250, 10}, {270, 10}, {250, 30}}) PolyVector(x, y, 0, 0, kKey);
    EndPoly();
    p = ReadWindow();
    EXPECT_EQ(p.At(203, 13), (Rgb{0, 0, 255}));
    EXPECT_EQ(CountLit(p, 245, 5, 275, 35), 0);
    EXPECT_FLOAT_EQ(gGlCache.colour[0], 1.0f) << "white again after vertex colours";

    // Textured: texture positions are image pixels from the top-left corner.
    ClearScreen(0x000000);
    MakeSprite(6, 10, 10, [](int32_t x, int32_t y) { return Quadrants(x, y, 10, 10); });
    StartPoly(6, 0);
    PolyVector(300, 100, 0, 0, 0xFFFFFF);
    // Texture positions 0..10 span the whole 10 x 10 image, so each corner of the quad shows its
    // own quadrant.
    PolyVector(320, 100, 10, 0, 0xFFFFFF);
    PolyVector(320, 120, 10, 10, 0xFFFFFF);
    PolyVector(300, 120, 0, 10, 0xFFFFFF);
    EndPoly();
    p = ReadWindow();
    EXPECT_EQ(p.At(302, 102), (Rgb{255, 0, 0}));
    EXPECT_EQ(p.At(318, 102), (Rgb{0, 255, 0}));
    EXPECT_EQ(p.At(302, 118), (Rgb{0, 0, 255}));
    EXPECT_EQ(p.At(318, 118), (Rgb{255, 255, 255}));

    // With a global alpha, the vertex alpha carries it.
    ClearScreen(0x000000);
    AlphaMode(-0.5);
    StartPoly(-1, 0);
    for (auto [x, y] : {std::pair{10, 100}, {30, 100}, {30, 120}, {10, 120}}) PolyVector(x, y, 0, 0, 0xFFFFFF);
    EndPoly();
    // White at alpha 0.5 over black reads about 127.
    EXPECT_NEAR(ReadWindow().At(20, 110).r, 127, 1);
}

TEST_F(Drawing, TextureBindingUsesUnitOneOnlyForAPair) {
    MakeSprite(7, 4, 4, [](int32_t, int32_t) { return Rgba{1, 1, 1, 255}; });
    MakeSprite(8, 4, 4, [](int32_t, int32_t) { return Rgba{2, 2, 2, 255}; });
    // The active-texture entry point comes from the extension table; each check returns to unit 0
    // so later queries read unit 0.
    auto active = reinterpret_cast<void (*)(GLenum)>(gGlExt.activeTexture);
    ASSERT_NE(active, nullptr);
    GLint bound = 0;
    // For a pair, the first sprite goes on unit 1 and the second on unit 0.
    BindSpriteTextures(7, 8, false);
    active(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), SpriteAt(7).texture);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    active(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), SpriteAt(8).texture);
    // With no second sprite and the mip flag set, unit 0 binds the first sprite's mip texture and
    // unit 1 has texturing turned off.
    BindSpriteTextures(7, -1, true);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), SpriteAt(7).mipTexture);
    active(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    active(GL_TEXTURE0);
    // With no sprites at all, texturing on unit 0 is turned off too.
    BindSpriteTextures(-1, -1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

}  // namespace

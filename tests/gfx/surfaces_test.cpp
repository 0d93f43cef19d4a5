// surfaces_test.cpp - offscreen surfaces on a real context: drawing into a
// surface and then drawing its sprite, the viewport and pixel reads inside a
// surface, presenting with a surface selected, the rebind message, creation
// failures, the depth-buffer fallbacks and the emulation on the back buffer.
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "engine/gfx/meridian.h"
#include "engine/gfx/surfaces.h"
#include "sprite_test_util.h"

using namespace gfx_test;

namespace {

// Engine colours keep red in the low byte, so 0x0000FF is red and 0xFF0000 is blue;
// FromEngineColour turns them into the Rgb that ReadWindow returns.
constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF, kGrey = 0x808080;
// Matches the clear colour 0x302010 set in SetUp: low byte 0x10 is red 16, 0x20 is green 32, 0x30
// is blue 48.
constexpr Rgb kBackground{16, 32, 48};

// Reads the framebuffer bound for drawing; 0 is the window's own framebuffer, so tests compare
// against 0 to tell that drawing is back on the screen.
GLint FramebufferBinding() {
    GLint b = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &b);
    return b;
}

// Depth formats the fake driver refuses as unknown.
std::vector<uint32_t> gRefused;
// Every format requested through RefusingStorage, in call order, refused ones included.
std::vector<uint32_t> gAsked;
// The entry that RefusingStorage forwards to while it is installed; null means there is nothing to
// put back.
void (*gRealStorage)(uint32_t, uint32_t, int32_t, int32_t) = nullptr;
// Records the request first and then always forwards it, so the real driver raises the error for a
// refused format and the code under test sees a genuine failure.
void RefusingStorage(uint32_t target, uint32_t format, int32_t width, int32_t height) {
    gAsked.push_back(format);
    for (uint32_t f : gRefused)
        if (f == format) format = 0x1234;  // no such format: GL_INVALID_ENUM
    gRealStorage(target, format, width, height);
}

struct Surfaces : WindowTest {
    void SetUp() override {
        WindowTest::SetUp();
        SmoothShading(0);
        // Gives the screen the kBackground colour that ExpectMarksAt and the "nothing reached the
        // screen" checks look for.
        SetClearColour(0x302010);
        // Every test here needs framebuffer objects except the emulation test, which switches them
        // off itself after this check.
        ASSERT_TRUE(gSurfaces.available) << "the test display's driver has framebuffer objects";
    }
    void TearDown() override {
        // Puts the real storage entry back when a test used Refuse, so the next test starts with
        // an unpatched driver table.
        if (gRealStorage) gSurfaces.fbo.renderbufferStorage = gRealStorage;
        gRealStorage = nullptr;
        WindowTest::TearDown();
    }
    void Refuse(std::vector<uint32_t> formats) {
        // Saves whatever entry is installed, so a second Refuse without restoring in between would
        // save RefusingStorage as the real one and make it call itself; the depth test restores
        // before each new case.
        gRealStorage = gSurfaces.fbo.renderbufferStorage;
        gSurfaces.fbo.renderbufferStorage = RefusingStorage;
        gRefused = std::move(formats);
        // Cleared here so each case's list holds only its own requests.
        gAsked.clear();
    }
    // Draws the four corner marks of a w x h target: red top-left, green bottom-right, blue elsewhere.
    static void DrawMarks(int32_t w, int32_t h) {
        DrawRect(0, 0, w, h, kBlue);
        DrawRect(0, 0, 10, 10, kRed);
        // Covers the last ten columns and rows, so (w-1, h-1) is green while (w-11, h-11) is still
        // blue.
        DrawRect(w - 10, h - 10, 10, 10, kGreen);
    }
    // Checks the marks drawn by DrawMarks at offset (x, y), plus one pixel past the right and the
    // bottom edge, so a sprite drawn at its padded texture size instead of w x h fails.
    static void ExpectMarksAt(const Pixels& p, int32_t x, int32_t y, int32_t w, int32_t h) {
        EXPECT_EQ(p.At(x, y), FromEngineColour(kRed));
        EXPECT_EQ(p.At(x + 9, y + 9), FromEngineColour(kRed));
        EXPECT_EQ(p.At(x + 10, y + 10), FromEngineColour(kBlue));
        EXPECT_EQ(p.At(x + w - 1, y + h - 1), FromEngineColour(kGreen));
        EXPECT_EQ(p.At(x + w - 11, y + h - 11), FromEngineColour(kBlue));
        // For 300 x 200 at (100, 50) this is (400, 249), the first column right of the sprite.
        EXPECT_EQ(p.At(x + w, y + h - 1), kBackground);
        EXPECT_EQ(p.At(x + w - 1, y + h), kBackground);
    }
};

TEST_F(Surfaces, ASurfaceIsDrawnIntoAndThenDrawnAsASprite) {
    ASSERT_TRUE(CreateScreen(0, 10, 300, 200));
    const SpriteRecord& r = SpriteAt(10);
    EXPECT_EQ(r.width, 300);
    EXPECT_EQ(r.height, 200);
    // Texture sides are the next powers of two: 300 needs 512 and 200 needs 256.
    EXPECT_EQ(r.textureWidth, 512);
    EXPECT_EQ(r.textureHeight, 256);
    const OffscreenSurface& s = gSurfaces.surfaces[0];
    EXPECT_EQ(s.sprite, 10);
    // The surface's size is the texture's, not the requested 300 x 200.
    EXPECT_EQ(s.width, 512);
    EXPECT_EQ(s.height, 256);
    EXPECT_NE(s.framebuffer, 0u);
    EXPECT_NE(s.depthBuffer, 0u);
    // -1 means the surface is not bound; BindSurface and EndSurface move it away from and back to
    // -1.
    EXPECT_EQ(s.savedBinding, -1);
    EXPECT_EQ(FramebufferBinding(), 0) << "creating leaves drawing on the screen";

    UseScreen(0);
    EXPECT_EQ(gMeridian->currentSurface, 0);
    EXPECT_EQ(FramebufferBinding(), static_cast<GLint>(s.framebuffer));
    int32_t vx, vy, vw, vh;
    GetViewport(&vx, &vy, &vw, &vh);
    // Inside a surface the viewport is the requested size, not the 512 x 256 texture.
    EXPECT_EQ(vw, 300);
    EXPECT_EQ(vh, 200);
    DrawMarks(300, 200);
    // Reads inside a surface come from the surface.
    EXPECT_EQ(GetPixel(0, 0), kRed);
    EXPECT_EQ(GetPixel(299, 199), kGreen);
    EXPECT_EQ(GetPixel(150, 100), kBlue);
    UseScreen(-1);
    EXPECT_EQ(gMeridian->currentSurface, -1);
    EXPECT_EQ(FramebufferBinding(), 0);
    GetViewport(&vx, &vy, &vw, &vh);
    // Ending the surface gives back the window's 640 x 480 viewport.
    EXPECT_EQ(vw, 640);
    EXPECT_EQ(vh, 480);
    EXPECT_EQ(ReadWindow().At(5, 5), kBackground) << "nothing reached the screen";

    DrawSprite(10, 100, 50);
    // Red stays at the top-left, so the surface's picture reaches the sprite upright and at 300 x
    // 200.
    ExpectMarksAt(ReadWindow(), 100, 50, 300, 200);
    PixelBuffer image;
    ASSERT_TRUE(GetSpritePixels(10, image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(PixelOf(image, 299, 199), (Rgba{0, 255, 0, 255}));
}

TEST_F(Surfaces, ViewportsInsideASurfaceCountFromItsTopLeft) {
    ASSERT_TRUE(CreateScreen(2, 12, 300, 200));
    UseScreen(2);
    // Drawing coordinates now count from (10, 20): the yellow rectangle lands on 10..14 x 20..24
    // and the red one on 55..59 x 55..59.
    SetViewport(10, 20, 50, 40);
    DrawRect(0, 0, 5, 5, kYellow);
    DrawRect(45, 35, 5, 5, kRed);
    EXPECT_EQ(GetPixel(10, 20), kYellow) << "GetPixel takes surface pixels";
    // GetPixel ignores the viewport, and nothing was drawn at (0, 0) of the new surface.
    EXPECT_EQ(GetPixel(0, 0), 0);
    UseScreen(-1);
    PixelBuffer image;
    ASSERT_TRUE(GetSpritePixels(12, image));
    EXPECT_EQ(PixelOf(image, 10, 20), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(PixelOf(image, 14, 24), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(PixelOf(image, 59, 59), (Rgba{255, 0, 0, 255}));
    // A new surface starts transparent black, not the screen's clear colour.
    EXPECT_EQ(PixelOf(image, 9, 20), (Rgba{0, 0, 0, 0}));
    // One past the red mark's last pixel at (59, 59).
    EXPECT_EQ(PixelOf(image, 60, 60), (Rgba{0, 0, 0, 0}));
}

TEST_F(Surfaces, PresentingEndsTheSelectedSurfaceFirst) {
    ASSERT_TRUE(CreateScreen(0, 10, 64, 32));
    UseScreen(0);
    DrawRect(0, 0, 64, 32, kRed);
    // Presenting with surface 0 still selected must end it first: the selection, the binding and
    // savedBinding all return to the screen state.
    PresentFrame(nullptr);
    EXPECT_EQ(gMeridian->currentSurface, -1);
    EXPECT_EQ(FramebufferBinding(), 0);
    EXPECT_EQ(gSurfaces.surfaces[0].savedBinding, -1);
    DrawRect(0, 0, 8, 8, kGreen);
    EXPECT_EQ(ReadWindow().At(4, 4), FromEngineColour(kGreen)) << "drawing is back on the screen";
    DrawSprite(10, 100, 100);
    // The 64 x 32 sprite drawn at (100, 100) ends at (163, 131), its last pixel.
    EXPECT_EQ(ReadWindow().At(163, 131), FromEngineColour(kRed));
}

TEST_F(Surfaces, RebindingABoundSurfaceLogsAndLeavesDrawingWhereItWas) {
    ASSERT_TRUE(CreateScreen(0, 10, 64, 64));
    // The first bind succeeds; the second, with no EndSurface between, fails and logs.
    ASSERT_TRUE(BindSurface(0));
    EXPECT_FALSE(BindSurface(0));
    UseScreen(0);
    const std::string rebind = "Trying to rebind the same FBO again. Need to end first\n";
    const std::string log = Log();
    const size_t first = log.find(rebind);
    ASSERT_NE(first, std::string::npos) << log;
    // The search starts after the first match, so two separate log lines are required.
    EXPECT_NE(log.find(rebind, first + 1), std::string::npos) << "UseScreen logs it too";
    EXPECT_EQ(FramebufferBinding(), static_cast<GLint>(gSurfaces.surfaces[0].framebuffer));
    // Ending restores the binding saved by the bind and resets savedBinding to -1.
    EndSurface();
    EXPECT_EQ(FramebufferBinding(), 0);
    EXPECT_EQ(gSurfaces.surfaces[0].savedBinding, -1);
    // Ended, it can be selected again.
    UseScreen(0);
    EXPECT_EQ(FramebufferBinding(), static_cast<GLint>(gSurfaces.surfaces[0].framebuffer));
}

TEST_F(Surfaces, TextureSidesArePowersOfTwoFromTwoUp) {
    struct Case {
        int32_t w, h, tw, th;
    } cases[] = {{1, 1, 2, 2}, {3, 5, 4, 8}, {16, 17, 16, 32}, {300, 200, 512, 256}, {2, 1024, 2, 1024}};
    for (const Case& c : cases) {
        // Surface 3 and sprite 20 are reused each case; CreateScreen over an existing surface
        // succeeds and takes the new sizes.
        ASSERT_TRUE(CreateScreen(3, 20, c.w, c.h)) << c.w << "x" << c.h;
        EXPECT_EQ(SpriteAt(20).textureWidth, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(SpriteAt(20).textureHeight, c.th) << c.w << "x" << c.h;
        // uExtent is the used fraction of the texture width: 300 / 512 = 0.5859375.
        EXPECT_FLOAT_EQ(SpriteAt(20).uExtent, static_cast<float>(c.w) / c.tw);
        EXPECT_EQ(gSurfaces.surfaces[3].width, c.tw);
        EXPECT_EQ(gSurfaces.surfaces[3].height, c.th);
    }
}

TEST_F(Surfaces, CreationFailuresLeaveTheSurfaceEmpty) {
    ASSERT_TRUE(CreateScreen(4, 30, 64, 64));
    struct Case {
        int32_t n, sprite, w, h;
    } cases[] = {{4, -1, 64, 64}, {4, 30, 0, 64}, {4, 30, 64, -1}};
    for (const Case& c : cases) {
        // Remade valid each time, so every case checks that a failure also empties a surface that
        // already existed.
        ASSERT_TRUE(CreateScreen(4, 30, 64, 64));
        EXPECT_FALSE(CreateScreen(c.n, c.sprite, c.w, c.h)) << c.sprite << " " << c.w << "x" << c.h;
        EXPECT_EQ(gSurfaces.surfaces[4].framebuffer, 0u);
        EXPECT_EQ(gSurfaces.surfaces[4].sprite, -1);
        EXPECT_EQ(gSurfaces.surfaces[4].width, 0);
    }
    // A failed creation deletes the sprite it was given.
    EXPECT_EQ(SpriteAt(30).width, 0) << "the sprite was deleted";
    // Surface numbers run 0..31, so 32 and -1 fail without making sprite 31.
    EXPECT_FALSE(CreateScreen(32, 31, 64, 64));
    EXPECT_FALSE(CreateScreen(-1, 31, 64, 64));
    EXPECT_EQ(SpriteAt(31).width, 0);
    // Selecting a surface that was never made, or a number outside 0..31, stays on the screen.
    for (int32_t n : {4, 32, -2, 1000}) {
        UseScreen(n);
        EXPECT_EQ(gMeridian->currentSurface, -1) << n;
        EXPECT_EQ(FramebufferBinding(), 0) << n;
    }
}

TEST_F(Surfaces, GenerateScreenIndexFindsTheHighestFreeSurface) {
    // The search runs from 31 downward and gives the first free number.
    EXPECT_EQ(GenerateScreenIndex(), 31);
    ASSERT_TRUE(CreateScreen(31, 40, 8, 8));
    EXPECT_EQ(GenerateScreenIndex(), 30);
    // Fills 0..30 with sprites 41..71, so all 32 surfaces are in use and the search gives -1.
    for (int32_t n = 0; n < 31; ++n) ASSERT_TRUE(CreateScreen(n, 41 + n, 8, 8));
    EXPECT_EQ(GenerateScreenIndex(), -1);
    ReleaseSurface(17);
    // Releasing frees the number again; 17 is then the only free one.
    EXPECT_EQ(GenerateScreenIndex(), 17);
}

TEST_F(Surfaces, AttachingFailsWithItsLogLines) {
    // A width of 0 counts as a bad size and logs the same "neg dims" line as a negative one.
    EXPECT_FALSE(AttachSurface(5, 0, 8, 1, true));
    EXPECT_NE(Log().find("can't create FBO for neg dims 0x8\n"), std::string::npos) << Log();
    EXPECT_FALSE(AttachSurface(5, 8, -3, 1, false));
    EXPECT_NE(Log().find("can't create FBO for neg dims 8x-3\n"), std::string::npos) << Log();
    // A texture without an image behind the colour attachment: incomplete
    // with and without depth.
    GLuint empty = 0;
    // The texture has a name but no image, so the colour attachment leaves the framebuffer
    // incomplete.
    glGenTextures(1, &empty);
    glBindTexture(GL_TEXTURE_2D, empty);
    EXPECT_FALSE(AttachSurface(5, 64, 64, empty, true));
    glDeleteTextures(1, &empty);
    const std::string log = Log();
    // The attempt with depth fails first; the retry without depth also fails, and its final line
    // is searched for only after the fallback line.
    const size_t fallback = log.find("Trying without a depth buffer as a fallback...\n");
    ASSERT_NE(fallback, std::string::npos) << log;
    EXPECT_NE(log.find("glBindRenderbufferExt failed "), std::string::npos) << log;
    EXPECT_NE(log.find("CAN'T CREATE FRAMEBUFFER (CREATESCREEN)\n", fallback), std::string::npos) << log;
    // A failed attach leaves neither framebuffer nor depth buffer behind and drawing on the
    // screen.
    EXPECT_EQ(gSurfaces.surfaces[5].framebuffer, 0u);
    EXPECT_EQ(gSurfaces.surfaces[5].depthBuffer, 0u);
    EXPECT_EQ(FramebufferBinding(), 0);
}

TEST_F(Surfaces, DepthBufferFallsBackFrom32To24To16AndThenToNone) {
    struct Case {
        std::vector<uint32_t> refused;
        std::vector<uint32_t> asked;
        std::vector<std::string> lines;
        bool depth;
    } cases[] = {
        {{}, {GL_DEPTH_COMPONENT32}, {}, true},
        {{GL_DEPTH_COMPONENT32}, {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT24}, {"depth 32 failed, try 24\n"}, true},
        {{GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT24},
         {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT16},
         {"depth 32 failed, try 24\n", "depth 32 failed, try 16\n"},
         true},
        {{GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT16},
         {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT16},
         {"depth 32 failed, try 24\n", "depth 32 failed, try 16\n", "glBindRenderbufferExt failed ",
          "Trying without a depth buffer as a fallback...\n"},
         false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Tags any failure with the case number.
        SCOPED_TRACE(i);
        // Only the log written by this case is searched.
        const size_t logStart = Log().size();
        Refuse(c.refused);
        ASSERT_TRUE(CreateScreen(6, 50, 100, 60));
        // Formats are tried 32, 24, 16, and the first accepted one ends the search.
        EXPECT_EQ(gAsked, c.asked);
        const std::string log = Log().substr(logStart);
        size_t at = 0;
        for (const std::string& line : c.lines) {
            // Each search starts at the previous match, so the lines must appear in this order.
            at = log.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << " in\n" << log;
        }
        if (c.lines.empty()) {
            // With nothing refused, no depth line is logged at all.
            EXPECT_EQ(log.find("depth"), std::string::npos) << log;
        }
        // A depth buffer exists only when some format was accepted; with all three refused the
        // surface is made without one.
        EXPECT_EQ(gSurfaces.surfaces[6].depthBuffer != 0, c.depth);
        EXPECT_NE(gSurfaces.surfaces[6].framebuffer, 0u);
        // Restored before drawing and before the next Refuse, which would otherwise save
        // RefusingStorage as the real entry.
        gSurfaces.fbo.renderbufferStorage = gRealStorage;
        // The surface works either way.
        UseScreen(6);
        DrawRect(0, 0, 100, 60, kYellow);
        EXPECT_EQ(GetPixel(99, 59), kYellow);
        UseScreen(-1);
    }
}

TEST_F(Surfaces, ASpriteMadeAnewIsAttachedToItsSurfaceAgain) {
    ASSERT_TRUE(CreateScreen(7, 60, 32, 32));
    // Remaking sprite 60 with blue pixels keeps the surface attached to it.
    MakeSprite(60, 32, 32, [](int32_t, int32_t) { return Rgba{0, 0, 255, 255}; });
    ASSERT_NE(SpriteAt(60).texture, 0u);
    EXPECT_EQ(gSurfaces.surfaces[7].sprite, 60);
    UseScreen(7);
    DrawRect(0, 0, 16, 32, kRed);
    UseScreen(-1);
    PixelBuffer image;
    ASSERT_TRUE(GetSpritePixels(60, image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Rgba{255, 0, 0, 255}));
    // The right half was never drawn into, so it still holds the blue pixels loaded by MakeSprite.
    EXPECT_EQ(PixelOf(image, 31, 31), (Rgba{0, 0, 255, 255})) << "the loaded pixels are the surface's now";
}

TEST_F(Surfaces, WithoutFramebufferObjectsSurfacesAreEmulatedOnTheBackBuffer) {
    gSurfaces.available = false;
    // With the extension turned off, creation makes no framebuffer and the surface lives on the
    // back buffer.
    gSurfaces.fbo.genFramebuffers = nullptr;
    // A grey screen with a yellow corner, so the test can tell whether the screen area is saved
    // and put back around the surface.
    DrawRect(0, 0, 640, 480, kGrey);
    DrawRect(0, 0, 20, 20, kYellow);
    ASSERT_TRUE(CreateScreen(0, 10, 300, 200));
    EXPECT_EQ(gSurfaces.surfaces[0].framebuffer, 0u);
    // Orientation 2 is set before selecting, to check that it is lifted while the surface is
    // selected and restored afterwards.
    SetOrientation(2);
    UseScreen(0);
    EXPECT_EQ(gMeridian->currentSurface, 0);
    EXPECT_EQ(GetOrientation(), 0) << "an emulated surface draws upright";
    int32_t vx, vy, vw, vh;
    GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vw, 300);
    EXPECT_EQ(vh, 200);
    DrawMarks(300, 200);
    EXPECT_EQ(GetPixel(299, 199), kGreen);
    UseScreen(-1);
    EXPECT_EQ(gMeridian->currentSurface, -1);
    EXPECT_EQ(GetOrientation(), 2);
    SetOrientation(0);
    Pixels p = ReadWindow();
    // Ending the emulated surface restores the covered screen area, so the yellow corner is back
    // and the marks are gone.
    EXPECT_EQ(p.At(5, 5), FromEngineColour(kYellow)) << "the screen area is put back";
    EXPECT_EQ(p.At(299, 199), FromEngineColour(kGrey));
    EXPECT_EQ(p.At(400, 300), FromEngineColour(kGrey));
    // The sprite holds what was drawn into the surface, upright.
    DrawSprite(10, 320, 240);
    p = ReadWindow();
    EXPECT_EQ(p.At(320, 240), FromEngineColour(kRed));
    EXPECT_EQ(p.At(320 + 299, 240 + 199), FromEngineColour(kGreen));
    EXPECT_EQ(p.At(320 + 150, 240 + 100), FromEngineColour(kBlue));
    // Selected again, the surface shows what was drawn before.
    UseScreen(0);
    // Selecting again puts the surface's saved picture back on the back buffer.
    EXPECT_EQ(GetPixel(0, 0), kRed);
    EXPECT_EQ(GetPixel(150, 100), kBlue);
    EndSurface();
}

}  // namespace

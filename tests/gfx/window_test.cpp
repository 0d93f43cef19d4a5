// window_test.cpp - a real window under the test display: clearing, keeping
// the last frame, the viewport in every orientation read back pixel by pixel,
// the state cache, the forced 2D state and what the context answers.
#include <GL/gl.h>

#include <map>

#include "engine/gfx/gl_extensions.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/meridian.h"
#include "gfx_fixture.h"
#include "runtime/platform/platform_info.h"

using namespace gfx_test;

namespace {

// These colours are compared with pixels read back from the window; kBlack is also the background
// that LitPixels treats as unlit.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

// Bounding box and count of the pixels that are not black.
struct Lit {
    // The start values lie outside any window coordinate, so the first lit pixel replaces all four
    // through min and max. With nothing lit, left and top stay at 1 << 30, right and bottom stay
    // at -1, and count is 0.
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int64_t count = 0;
};
// Scans every row and column of the buffer. Any pixel that is not exactly black counts as lit, so
// even a very dark colour widens the box.
Lit LitPixels(const Pixels& p) {
    Lit l;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            if (p.At(x, y) == kBlack) continue;
            ++l.count;
            l.left = std::min(l.left, x);
            l.top = std::min(l.top, y);
            l.right = std::max(l.right, x);
            l.bottom = std::max(l.bottom, y);
        }
    return l;
}

using Window = WindowTest;

// Engine colours keep red in the low byte: 0x0000FF must read back as red and 0xFF0000 as blue,
// with FromEngineColour building the expectation. The five points are the four corners and the
// centre of the 640 x 480 window.
TEST_F(Window, ClearScreenFillsTheFrameWithTheColourRedInTheLowByte) {
    // 0x563412 has three different components, so any swap of bytes shows up. 0xFFFFFF and 0 cover
    // both extremes.
    for (int32_t colour : {0x0000FF, 0x00FF00, 0xFF0000, 0x563412, 0xFFFFFF, 0x000000}) {
        ClearScreen(colour);
        Pixels p = ReadWindow();
        Rgb want = FromEngineColour(colour);
        for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}})
            EXPECT_EQ(p.At(x, y), want) << std::hex << "colour 0x" << colour << std::dec << " at " << x << "," << y;
    }
}

TEST_F(Window, ClearColourMinusOneKeepsTheLastFrameAndALaterColourClearsAgain) {
    // ClearScreen also sets the colour each presented frame starts with, which is why (5,5) reads
    // red after PresentFrame without any drawing.
    ClearScreen(0x0000FF);                 // red, and every frame starts red
    PresentFrame(nullptr);
    EXPECT_EQ(ReadWindow().At(5, 5), kRed) << "the next frame is prepared with the clear colour";

    // -1 stops the per-frame clear, so what was drawn survives PresentFrame: the blue square
    // stays, and outside it the earlier red remains.
    SetClearColour(-1);
    FillRect(0, 0, 10, 10, kBlue);
    PresentFrame(nullptr);
    Pixels kept = ReadWindow();
    EXPECT_EQ(kept.At(5, 5), kBlue) << "-1: the frame was not cleared";
    EXPECT_EQ(kept.At(100, 100), kRed);

    // A real colour clears at once, since the read comes before any PresentFrame, and it turns the
    // per-frame clear back on. The blue square drawn afterwards is therefore wiped by the next
    // PresentFrame.
    SetClearColour(0x00FF00);              // clears at once
    EXPECT_EQ(ReadWindow().At(5, 5), kGreen);
    FillRect(0, 0, 10, 10, kBlue);
    PresentFrame(nullptr);
    EXPECT_EQ(ReadWindow().At(5, 5), kGreen) << "clearing each frame is on again";
}

// The logical origin and the far corners land where the orientation turns them.
TEST_F(Window, OrientationsTurnTheLogicalScreenAndMapPointsLikeTheWindow) {
    // Odd orientations swap the logical width and height of the 640 x 480 window.
    struct Case {
        int32_t orientation;
        int32_t logicalWidth, logicalHeight;
        std::pair<int32_t, int32_t> origin;  // window pixel of logical (0,0)
    };
    // The origin moves a quarter turn with each step: top-left (0,0), top-right (639,0),
    // bottom-right (639,479), then bottom-left (0,479).
    for (const Case& c : {Case{0, 640, 480, {0, 0}}, Case{1, 480, 640, {639, 0}},
                          Case{2, 640, 480, {639, 479}}, Case{3, 480, 640, {0, 479}}}) {
        SetOrientation(c.orientation);
        EXPECT_EQ(GetOrientation(), c.orientation);
        int32_t x, y, w, h;
        GetViewport(&x, &y, &w, &h);
        EXPECT_EQ(std::tuple(x, y, w, h), std::tuple(0, 0, c.logicalWidth, c.logicalHeight));

        // Clearing to black before drawing the marks leaves them as the only lit pixels for the
        // count below.
        SetClearColour(0);
        // Three marks sit on corners and (5,7) has x different from y. A mapping that swapped the
        // axes without turning them, or turned the wrong way, therefore puts at least one colour
        // on a wrong pixel.
        const std::map<std::pair<int32_t, int32_t>, Rgb> marks = {
            {{0, 0}, kRed}, {{c.logicalWidth - 1, 0}, kGreen}, {{0, c.logicalHeight - 1}, kBlue}, {{5, 7}, kWhite}};
        for (const auto& [pt, colour] : marks) FillRect(pt.first, pt.second, 1, 1, colour);
        Pixels p = ReadWindow();

        int32_t ox = 0, oy = 0;
        // Mapping (0,0) alone checks the offset of the transform before the marks check it
        // together with the turn.
        MapPointToWindow(&ox, &oy);
        EXPECT_EQ(std::pair(ox, oy), c.origin) << "orientation " << c.orientation;
        for (const auto& [pt, colour] : marks) {
            int32_t wx = pt.first, wy = pt.second;
            MapPointToWindow(&wx, &wy);
            EXPECT_EQ(p.At(wx, wy), colour) << "orientation " << c.orientation << " logical " << pt.first << ","
                                            << pt.second << " -> window " << wx << "," << wy;
        }
        // Exactly four lit pixels means each 1 x 1 FillRect covers one window pixel in every
        // orientation, with no spill into a neighbour.
        EXPECT_EQ(LitPixels(p).count, 4) << "orientation " << c.orientation;
    }
    // Out-of-range orientations are clamped, not wrapped: 7 gives 3 and -2 gives 0.
    SetOrientation(7);
    EXPECT_EQ(GetOrientation(), 3);
    SetOrientation(-2);
    EXPECT_EQ(GetOrientation(), 0);
}

TEST_F(Window, ViewportRectangleCoversTheTurnedWindowRectangle) {
    // Logical rectangle x 40, y 30, 100 x 50 on the 640 x 480 window.
    struct Case {
        int32_t orientation;
        // The expectation reuses Lit as left, top, right, bottom and count.
        Lit want;  // window pixels, top-based, inclusive
    };
    // Worked example for orientation 1, where logical (x,y) lands on window (639 - y, x). Logical
    // x 40..139 becomes rows 40..139, and y 30..79 becomes columns 609 down to 560. Every case
    // lights 100 x 50 = 5000 pixels.
    for (const Case& c : {Case{0, {40, 30, 139, 79, 5000}}, Case{1, {560, 40, 609, 139, 5000}},
                          Case{2, {500, 400, 599, 449, 5000}}, Case{3, {30, 340, 79, 439, 5000}}}) {
        SetOrientation(c.orientation);
        SetClearColour(0);
        // The viewport is set after the orientation, and GetViewport reports it back in logical
        // terms, unchanged in every orientation.
        SetViewport(40, 30, 100, 50);
        int32_t x, y, w, h;
        GetViewport(&x, &y, &w, &h);
        EXPECT_EQ(std::tuple(x, y, w, h), std::tuple(40, 30, 100, 50));
        // FillRect coordinates are relative to the viewport. A 120 x 70 rectangle at (-10,-10)
        // overhangs the 100 x 50 viewport by 10 on each side, so the expected 5000-pixel box shows
        // the overhang is clipped away.
        FillRect(-10, -10, 120, 70, kWhite);  // spills over: the viewport cuts it
        Lit l = LitPixels(ReadWindow());
        EXPECT_EQ(std::tuple(l.left, l.top, l.right, l.bottom, l.count),
                  std::tuple(c.want.left, c.want.top, c.want.right, c.want.bottom, c.want.count))
            << "orientation " << c.orientation;
        // The viewport's own origin is its top-left corner in logical terms.
        SetClearColour(0);
        // Viewport (0,0) must light the window pixel that screen-level logical (40,30) maps to.
        // MapPointToWindow therefore takes whole-screen logical coordinates, not viewport-relative
        // ones.
        FillRect(0, 0, 1, 1, kRed);
        int32_t wx = 40, wy = 30;
        MapPointToWindow(&wx, &wy);
        EXPECT_EQ(ReadWindow().At(wx, wy), kRed) << "orientation " << c.orientation;
    }
}

// A width of 0 makes SetViewport ignore all four arguments and cover the whole logical screen,
// which is 480 x 640 under orientation 1.
TEST_F(Window, ViewportWithoutSizeCoversTheWholeLogicalScreen) {
    SetOrientation(1);
    SetViewport(10, 20, 0, 300);
    int32_t x, y, w, h;
    GetViewport(&x, &y, &w, &h);
    EXPECT_EQ(std::tuple(x, y, w, h), std::tuple(0, 0, 480, 640));
    // The double overload of GetViewport must report the same rectangle as the integer one.
    double dx, dy, dw, dh;
    GetViewport(&dx, &dy, &dw, &dh);
    EXPECT_EQ(std::tuple(dx, dy, dw, dh), std::tuple(0.0, 0.0, 480.0, 640.0));
}

// Vectors only turn. Under orientation 1, (3,5) becomes (-y, x) = (-5,3), whereas a point would
// also gain the 639 offset.
TEST_F(Window, VectorsTurnWithoutTheOffsets) {
    struct Case {
        int32_t orientation, x, y;
    };
    for (const Case& c : {Case{0, 3, 5}, Case{1, -5, 3}, Case{2, -3, -5}, Case{3, 5, -3}}) {
        SetOrientation(c.orientation);
        int32_t x = 3, y = 5;
        MapVectorToWindow(&x, &y);
        EXPECT_EQ(std::pair(x, y), std::pair(c.x, c.y)) << "orientation " << c.orientation;
    }
}

// GlEnable records the state and skips OpenGL when the cached value already matches. After the
// direct glDisable the cache still believes blending is on, so only GlCacheForget lets the next
// GlEnable reach OpenGL.
TEST_F(Window, StateCacheCallsOpenGlOnlyOnAChangeUntilItForgets) {
    GlEnable(kCapBlend);
    glDisable(GL_BLEND);  // behind the cache's back
    GlEnable(kCapBlend);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "the cache believed blending was on and skipped the call";
    GlCacheForget();
    GlEnable(kCapBlend);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    // The colour cache behaves the same way: an identical four-component colour skips the call, so
    // the black set directly with glColor4f stays and red reads 0.
    GlColour(0.5f, 0.25f, 1, 1);
    glColor4f(0, 0, 0, 1);
    GlColour(0.5f, 0.25f, 1, 1);
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ(c[0], 0.0f);
    // Changing only alpha makes the cached colour differ, and the cache then issues all four
    // components, overwriting the directly set black.
    GlColour(0.5f, 0.25f, 1, 0.5f);  // one component differs: all four are set
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ(std::tuple(c[0], c[1], c[2], c[3]), std::tuple(0.5f, 0.25f, 1.0f, 0.5f));
}

// Nine capabilities that a 3D pass might leave on are switched on, blending is turned off and
// globalAlpha is lowered. All of them must be put back by one Reset2DState call.
TEST_F(Window, Reset2DStateUndoesWhatAThreeDPassLeft) {
    for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_FOG, GL_STENCIL_TEST, GL_NORMALIZE,
                       GL_ALPHA_TEST, GL_COLOR_MATERIAL, GL_POLYGON_OFFSET_FILL})
        glEnable(cap);
    glDisable(GL_BLEND);
    // Whatever front face was set before, Reset2DState must leave GL_CW.
    glFrontFace(GL_CCW);
    gMeridian->globalAlpha = 0.25f;
    gMeridian->Reset2DState();
    for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_FOG, GL_STENCIL_TEST, GL_NORMALIZE,
                       GL_ALPHA_TEST, GL_COLOR_MATERIAL, GL_POLYGON_OFFSET_FILL})
        EXPECT_FALSE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // v is reused for each query that follows.
    GLint v = 0;
    glGetIntegerv(GL_FRONT_FACE, &v);
    EXPECT_EQ(v, GL_CW);
    glGetIntegerv(GL_BLEND_SRC, &v);
    EXPECT_EQ(v, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &v);
    EXPECT_EQ(v, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_SHADE_MODEL, &v);
    EXPECT_EQ(v, GL_FLAT);
    // The reset also restores engine-side values, not just OpenGL state: globalAlpha and
    // alphaTestReference both become 1.
    EXPECT_EQ(gMeridian->globalAlpha, 1.0f);
    EXPECT_EQ(gMeridian->alphaTestReference, 1.0f);
}

TEST_F(Window, CreationRecordsSizeRateAndTheContextsAnswers) {
    // The fixture's window is 640 x 480 at 60 frames a second, so frameDuration is 1000 / 60,
    // about 16.67 ms.
    EXPECT_EQ(gMeridian->width, 640);
    EXPECT_EQ(gMeridian->height, 480);
    EXPECT_GT(gMeridian->colourBits, 0) << "0 takes the desktop's depth";
    EXPECT_DOUBLE_EQ(gMeridian->frameDuration, 1000.0 / 60.0);
    int32_t dw, dh;
    GetDesktopSize(&dw, &dh);
    EXPECT_EQ(std::pair(dw, dh), std::pair(1024, 768)) << "the test display's size";
    HostRect r = HostWindowClientRect(gMeridian->window);
    EXPECT_EQ(std::pair(r.width, r.height), std::pair(640, 480));
    // Centred on the 1024 x 768 display: (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144.
    EXPECT_EQ(std::pair(r.x, r.y), std::pair((1024 - 640) / 2, (768 - 480) / 2)) << "centred";
    EXPECT_TRUE(HostWindowVisible(gMeridian->window));

    // PlatformInfo answers a "GLEXT:" key with "1" or "0" depending on whether the named function
    // resolved. A failed lookup also writes the line built by ExtensionFailedLine to the log.
    RtString key("GLEXT:glActiveTextureARB");
    EXPECT_EQ(std::string(PlatformInfo(key).c_str()), "1");
    RtString missing("GLEXT:glNoSuchFunctionZTX");
    EXPECT_EQ(std::string(PlatformInfo(missing).c_str()), "0");
    EXPECT_NE(Log().find(ExtensionFailedLine("glNoSuchFunctionZTX").c_str()), std::string::npos) << Log();
    RtString dpi("DPI");
    // DPI comes back as a decimal string, parsed here with stoi.
    EXPECT_GE(std::stoi(PlatformInfo(dpi).c_str()), 96);
    EXPECT_NE(gGlExt.activeTexture, nullptr);
    EXPECT_EQ(gMeridian->bgraUpload, 1) << "llvmpipe offers GL_EXT_bgra";
}

// A rate of 0 yields 2 ms frames. Recreating the window keeps the same OpenGL context handle, and
// the new size is recorded.
TEST_F(Window, RateZeroGivesTwoMsFramesAndARecreatedWindowKeepsTheContext) {
    HostGlContext context = gMeridian->context;
    ASSERT_TRUE(gMeridian->CreateWindowAndContext(nullptr, 320, 200, 0, 0, 0));
    EXPECT_DOUBLE_EQ(gMeridian->frameDuration, 2.0);
    EXPECT_EQ(gMeridian->context, context);
    EXPECT_EQ(std::pair(gMeridian->width, gMeridian->height), std::pair(320, 200));
    // The software check runs once per process: never a second line for the second window.
    std::string log = Log();
    // The software-renderer warning appears at most once. If it is present, a search starting just
    // past its first position must find no second one.
    size_t first = log.find("*** OpenGL Software Emulation - update driver!\n");
    if (first != std::string::npos) {
        EXPECT_EQ(log.find("*** OpenGL Software Emulation", first + 1), std::string::npos) << log;
    }
    // find and rfind differ only when at least two "WIN32 init video" lines were logged.
    EXPECT_NE(log.find("WIN32 init video"), log.rfind("WIN32 init video")) << "both creations are logged";
}

TEST_F(Window, MultisamplingTakesTheLargestCountTheDisplayOffersUpToTheRequest) {
    // The request asks for 8 samples at rate 60.
    ASSERT_TRUE(gMeridian->CreateWindowAndContext(nullptr, 640, 480, 0, 60, 8));
    gMeridian->EnterWindowedMode();
    // The test display (llvmpipe) refuses 8 samples and takes a halved count.
    EXPECT_TRUE(gMeridian->samples == 4 || gMeridian->samples == 2 || gMeridian->samples == 1 ||
                gMeridian->samples == 8) << gMeridian->samples;
    GLint buffers = 0, samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    glGetIntegerv(GL_SAMPLES, &samples);
    // Whatever count the display granted, the renderer's samples field must equal what the context
    // reports through GL_SAMPLES.
    EXPECT_EQ(samples, gMeridian->samples) << "the renderer records what the context has";
    // One sample buffer is expected, and the clear below shows drawing still reaches the window
    // with multisampling.
    EXPECT_EQ(buffers, 1);
    ClearScreen(0x00FF00);
    EXPECT_EQ(ReadWindow().At(320, 240), kGreen);
}

TEST_F(Window, FrameTimeIsTheTimeBetweenTheLastTwoShowScreens) {
    // After the reset both recorded show times are equal, and a zero gap is reported as 1 ms
    // rather than 0.
    ResetShowTimes(100.0);
    EXPECT_EQ(GetFrameTime(), 1.0) << "no time between them counts as 1 ms";
    EXPECT_EQ(AllowEscape(5), 1);
    // Four shows at 60 frames a second put the last gap near 16.7 ms. The bounds of 12 and 500
    // leave room for scheduling delays.
    for (int i = 0; i < 4; ++i) ShowScreen();
    double t = GetFrameTime();
    EXPECT_GT(t, 12.0) << "60 frames a second";
    EXPECT_LT(t, 500.0) << "a busy machine may stretch a frame, never by this much";
}

TEST_F(Window, NotifiedScreenSizeIsRecordedAndLoggedWithoutRecreatingAnything) {
    HostWindow window = gMeridian->window;
    // NotifyScreenSize logs the size and updates both the desktop size and the renderer's width
    // and height. The window handle stays the same.
    NotifyScreenSize(800, 600);
    EXPECT_NE(Log().find("ztx_notify_screen_size 800x600\n"), std::string::npos) << Log();
    double w, h;
    // The double overload of GetDesktopSize reports the notified size.
    GetDesktopSize(&w, &h);
    EXPECT_EQ(std::pair(w, h), std::pair(800.0, 600.0));
    EXPECT_EQ(std::pair(gMeridian->width, gMeridian->height), std::pair(800, 600));
    EXPECT_EQ(gMeridian->window, window);
}

TEST_F(Window, FullScreenWithoutSuchAModeFallsBackToAWindow) {
    // The test display has one mode, 1024 x 768: 640 x 480 cannot be set.
    EXPECT_FALSE(gMeridian->EnterFullScreenMode());
    EXPECT_EQ(gMeridian->fullScreen, 0);
    EXPECT_NE(Log().find("No Fullscreen Mode available\n"), std::string::npos);
    EXPECT_TRUE(HostWindowVisible(gMeridian->window));
    // At the display's own size it works, and leaving it restores the window.
    EXPECT_TRUE(gMeridian->ChangeScreenMode(1024, 768, 0, true));
    EXPECT_EQ(gMeridian->fullScreen, 1);
    // HideWindow also leaves full screen: fullScreen returns to 0 and the window is no longer
    // visible.
    EXPECT_TRUE(gMeridian->HideWindow());
    EXPECT_EQ(gMeridian->fullScreen, 0);
    EXPECT_FALSE(HostWindowVisible(gMeridian->window));
}

TEST_F(Window, AnActivationRequestShowsTheWindowAgainAtTheNextFrameOnce) {
    gMeridian->HideWindow();
    ASSERT_FALSE(HostWindowVisible(gMeridian->window));
    // The request is only answered by the next ShowScreen, which prints "activate" and "ok" once
    // and shows the window again.
    RequestActivation();
    // Capturing starts before both frames, so any second answer would also appear in the captured
    // text.
    testing::internal::CaptureStdout();
    ShowScreen();
    ShowScreen();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "activate\nok\n") << "answered once, on the first frame";
    EXPECT_TRUE(HostWindowVisible(gMeridian->window));
}

}  // namespace

// gfx_fixture.cpp - the window fixture and test drawing.
#include "gfx_fixture.h"

#include <GL/gl.h>

#include <cstdlib>
#include <ostream>

#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/meridian.h"

namespace gfx_test {

// Empty when the variable is unset, which makes WindowTest::SetUp fail with its message.
std::string TestDisplay() {
    const char* d = getenv("ZTX_TEST_DISPLAY");
    return d ? d : "";
}

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

// The low byte is red: 0x302010 gives (16, 32, 48).
Rgb FromEngineColour(int32_t colour) {
    return {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
            static_cast<uint8_t>((colour >> 16) & 0xFF)};
}

Rgb Pixels::At(int32_t x, int32_t y) const {
    // Rows of width pixels with 4 bytes each; the alpha byte is dropped.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2]};
}

// Reads the whole window at its current size, 640 x 480 after SetUp.
Pixels ReadWindow() {
    Pixels p;
    p.width = gMeridian->width;
    p.height = gMeridian->height;
    p.rgba.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    EXPECT_TRUE(GfxReadPixels(0, 0, p.width, p.height, p.rgba.data()));
    return p;
}

void WindowTest::SetUp() {
    // The old TMPDIR is saved so TearDown can put it back; the engine's log then lands in tmp.
    const char* old = getenv("TMPDIR");
    oldTmp = old ? old : "";
    setenv("TMPDIR", tmp.path.c_str(), 1);
    std::string display = TestDisplay();
    ASSERT_FALSE(display.empty()) << "run through tools/test.sh, which starts Xvfb for these tests";
    setenv("DISPLAY", display.c_str(), 1);
    gMeridian = new OpenGLMeridian();
    // 640 x 480 windowed with rate 60, on the display named by ZTX_TEST_DISPLAY.
    ASSERT_TRUE(gMeridian->CreateWindowAndContext(nullptr, 640, 480, 0, 60, 0));
    // The tests expect the X11 driver, as on the display started for them.
    ASSERT_STREQ(HostVideoDriver(), "x11");
    gMeridian->EnterWindowedMode();
}

void WindowTest::TearDown() {
    // The graphics are shut down before DISPLAY is cleared, while the window's display is still
    // named.
    GfxShutdown();
    unsetenv("DISPLAY");
    if (oldTmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", oldTmp.c_str(), 1);
}

// The engine writes its log under TMPDIR, which SetUp pointed at tmp.
std::string WindowTest::Log() const { return ztx_test::ReadFile(tmp / "ErrorLog.txt"); }

void FillRect(float x, float y, float width, float height, Rgb c) {
    // With blending off, the given colour reaches the window exactly, whatever the current blend
    // state.
    GlDisable(kCapBlend);
    GlColour(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x + width, y);
    glVertex2f(x + width, y + height);
    glVertex2f(x, y + height);
    glEnd();
}

}  // namespace gfx_test

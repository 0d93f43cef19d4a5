// gfx_fixture.h - a real 640 x 480 window on the test display, and reading its
// pixels back.
//
// tools/test.sh starts Xvfb and names it in ZTX_TEST_DISPLAY; the other test
// folders run without a display, so the engine's offscreen start is what they see.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_util.h"

namespace gfx_test {

// The test display (":N"), or "" when the test command did not start one.
std::string TestDisplay();

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);
// 0xBBGGRR as the engine's commands take it.
Rgb FromEngineColour(int32_t colour);

struct Pixels {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Rgb At(int32_t x, int32_t y) const;  // top-based window pixels
};
Pixels ReadWindow();

struct WindowTest : ::testing::Test {
    ztx_test::TempDir tmp;  // TMPDIR: the log lands here
    std::string oldTmp;
    void SetUp() override;
    void TearDown() override;
    std::string Log() const;
};

// Fills a logical rectangle of the current viewport with a colour (test drawing).
void FillRect(float x, float y, float width, float height, Rgb colour);

}  // namespace gfx_test

// golden_pictures.h - comparing a program's screenshot with its golden picture.
//
// The tolerance absorbs rounding differences between rasteriser builds; a
// sprite drawn in the wrong place or a wrong colour changes far more pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/gfx/image_files.h"
#include "test_util.h"

namespace ztx_test {

// Pixels of `shot` that differ from the golden picture by more than 8 in a
// colour channel; -1 when either picture cannot be read or the sizes differ.
inline int64_t PixelsOff(const std::string& shot, const std::string& golden) {
    PixelBuffer got, want;
    if (!ReadPng(got, ztx_test::Rt(shot), -1) || !ReadPng(want, ztx_test::Rt(golden), -1)) return -1;
    if (got.width != want.width || got.height != want.height) return -1;
    int64_t off = 0;
    const int64_t n = static_cast<int64_t>(got.width) * got.height;
    for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(got.data[i * 4 + c] - want.data[i * 4 + c]) > 8) {
                ++off;
                break;
            }
    return off;
}

// At most one pixel in 500 may differ.
constexpr int64_t kPixelsOffAllowed = 640 * 480 / 500;

// The golden picture of a file in examples/: "sprite_show" or "glowcatch/title".
inline std::string ExampleGolden(const std::string& name) {
    return std::string(ZTX_SOURCE_DIR) + "/examples/" + name + ".png";
}

// Fails unless `shot` matches the golden picture within the tolerance; `what`
// names the picture in the failure.
inline void ExpectShotMatchesGolden(const std::string& shot, const std::string& golden, const std::string& what) {
    const int64_t off = PixelsOff(shot, golden);
    ASSERT_GE(off, 0) << what << ": the screenshot or the golden picture is unreadable, or their sizes differ";
    EXPECT_LE(off, kPixelsOffAllowed) << what << ": " << off << " pixels differ by more than 8";
}

// Runs examples/<name>.cpp on `display` with "screenshot=FILE" (in `tmp`) and
// compares FILE with the example's golden picture.
inline void ExpectExampleMatchesGolden(const std::string& name, const std::string& display, const TempDir& tmp) {
    const std::string shot = tmp / (name + ".png");
    RunResult r = Run({BuiltProgram("example_" + name), "screenshot=" + shot}, tmp.path,
                      {"DISPLAY=" + display, "TMPDIR=" + tmp.path});
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    ExpectShotMatchesGolden(shot, ExampleGolden(name), name);
}

}  // namespace ztx_test

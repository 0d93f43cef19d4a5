// golden_pictures.h - comparing a program's screenshot with its golden picture.
//
// The tolerance absorbs rounding differences between rasteriser builds; a
// sprite drawn in the wrong place or a wrong colour changes far more pixels.
#pragma once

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

}  // namespace ztx_test

// path_chase_test.cpp - the path-finding example: the hunter's planned way and
// the wanderer's turning 3D cube on its screen at frame 150 match the golden
// picture, and it reports no catch yet and the planned path's length. Runs
// without a display (SDL's offscreen driver).
#include <gtest/gtest.h>

#include "golden_pictures.h"
#include "test_util.h"

namespace {

TEST(PathChase, PlannedWayMatchesTheGoldenPicture) {
    ztx_test::TempDir tmp;
    const std::string shot = tmp / "chase.png";
    ztx_test::RunResult r = ztx_test::Run({ztx_test::BuiltProgram("example_path_chase"), "screenshot=" + shot}, tmp.path,
                                          {"TMPDIR=" + tmp.path, "DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "catches 0, path of 12 cells\nexit\n");
    const int64_t off = ztx_test::PixelsOff(shot, std::string(ZTX_SOURCE_DIR) + "/examples/path_chase.png");
    EXPECT_GE(off, 0) << "missing or unreadable screenshot";
    EXPECT_LE(off, ztx_test::kPixelsOffAllowed) << off << " pixels differ by more than 8";
}

}  // namespace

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
    ztx_test::ExpectShotMatchesGolden(shot, ztx_test::ExampleGolden("path_chase"), "path_chase");
}

}  // namespace

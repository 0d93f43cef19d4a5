// view3d_examples_test.cpp - the 3D example programs run on the test display
// and their screenshots compared with the golden pictures kept beside them in
// examples/ (the README shows the same pictures).
//
// The tolerance absorbs rounding differences between rasteriser builds; a
// shadow, a light, a texture or a picked cube gone wrong changes far more
// pixels than it allows.
#include <cstdlib>

#include "engine/gfx/image_files.h"
#include "gfx_fixture.h"
#include "golden_pictures.h"
#include "test_util.h"

using ztx_test::Rt;

namespace {

TEST(View3DExamples, ScreenshotsMatchTheGoldenPicturesWithinASmallTolerance) {
    const std::string display = gfx_test::TestDisplay();
    ASSERT_FALSE(display.empty()) << "run through tools/test.sh, which starts Xvfb for these tests";
    ztx_test::TempDir tmp;
    for (const char* name : {"view3d_shadow", "view3d_pick"}) {
        const std::string shot = tmp / (std::string(name) + ".png");
        ztx_test::RunResult r = ztx_test::Run({ztx_test::BuiltProgram(std::string("example_") + name), "screenshot=" + shot},
                                              tmp.path, {"DISPLAY=" + display, "TMPDIR=" + tmp.path});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        const int64_t off = ztx_test::PixelsOff(shot, std::string(ZTX_SOURCE_DIR) + "/examples/" + name + ".png");
        ASSERT_GE(off, 0) << name << ": the screenshot or the golden picture is unreadable, or their sizes differ";
        EXPECT_LE(off, ztx_test::kPixelsOffAllowed) << name << ": " << off << " pixels differ by more than 8";
    }
}

}  // namespace

// view3d_examples_test.cpp - the 3D example programs run on the test display
// and their screenshots compared with the golden pictures kept beside them in
// examples/ (the README shows the same pictures).
//
// The tolerance absorbs rounding differences between rasteriser builds; a
// shadow, a light, a texture or a picked cube gone wrong changes far more
// pixels than it allows.
#include "gfx_fixture.h"
#include "golden_pictures.h"
#include "test_util.h"

namespace {

TEST(View3DExamples, ScreenshotsMatchTheGoldenPicturesWithinASmallTolerance) {
    const std::string display = gfx_test::TestDisplay();
    ASSERT_FALSE(display.empty()) << "run through tools/test.sh, which starts Xvfb for these tests";
    ztx_test::TempDir tmp;
    for (const char* name : {"view3d_shadow", "view3d_pick"}) {
        ztx_test::ExpectExampleMatchesGolden(name, display, tmp);
    }
}

}  // namespace

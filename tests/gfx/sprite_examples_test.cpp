// sprite_examples_test.cpp - the sprite example programs run on the test
// display and their screenshots compared with the golden pictures kept beside
// them in examples/ (the README shows the same pictures).
//
// The tolerance absorbs rounding differences between rasteriser builds; a
// sprite drawn in the wrong place, turned the wrong way or blended wrongly
// changes far more pixels than it allows.
#include "gfx_fixture.h"
#include "golden_pictures.h"
#include "test_util.h"

namespace {


TEST(SpriteExamples, ScreenshotsMatchTheGoldenPicturesWithinASmallTolerance) {
    const std::string display = gfx_test::TestDisplay();
    ASSERT_FALSE(display.empty()) << "run through tools/test.sh, which starts Xvfb for these tests";
    ztx_test::TempDir tmp;
    for (const char* name : {"sprite_show", "alpha_polygons", "sprite_collision"}) {
        ztx_test::ExpectExampleMatchesGolden(name, display, tmp);
    }
}

}  // namespace

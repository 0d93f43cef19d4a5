// text_examples_test.cpp - the text, surface and shader example programs run
// on the test display with their screenshots compared with the golden
// pictures beside them in examples/, and InputText's drawing in a program.
//
// The tolerance absorbs rounding differences between rasteriser builds; text
// in the wrong place, a surface drawn upside down or a shader not applied
// changes far more pixels than it allows.
#include <cstdlib>

#include "engine/gfx/image_files.h"
#include "gfx_fixture.h"
#include "golden_pictures.h"
#include "test_util.h"

using ztx_test::Rt;

namespace {

struct Shot {
    PixelBuffer image;
    gfx_test::Rgb At(int32_t x, int32_t y) const {
        const uint8_t* p = image.data + (static_cast<size_t>(y) * image.width + x) * 4;
        return {p[0], p[1], p[2]};
    }
};

// Runs a program with "screenshot=FILE" and reads the file.
void RunForShot(const std::string& program, const ztx_test::TempDir& tmp, Shot* shot, std::string* out) {
    const std::string display = gfx_test::TestDisplay();
    ASSERT_FALSE(display.empty()) << "run through tools/test.sh, which starts Xvfb for these tests";
    const std::string file = tmp / "shot.png";
    ztx_test::RunResult r = ztx_test::Run({ztx_test::BuiltProgram(program), "screenshot=" + file}, tmp.path,
                                          {"DISPLAY=" + display, "TMPDIR=" + tmp.path});
    ASSERT_EQ(r.status, 0) << program << ": " << r.err;
    ASSERT_TRUE(ReadPng(shot->image, Rt(file), -1)) << program;
    if (out) *out = r.out;
}

TEST(TextExamples, ScreenshotsMatchTheGoldenPicturesWithinASmallTolerance) {
    for (const char* name : {"text_show", "surface_effect", "shader_effect"}) {
        ztx_test::TempDir tmp;
        Shot got;
        RunForShot(std::string("example_") + name, tmp, &got, nullptr);
        ztx_test::ExpectShotMatchesGolden(tmp / "shot.png", ztx_test::ExampleGolden(name), name);
    }
}

TEST(TextExamples, InputTextPrintsTheTypedTextWithTheCurrentFontOverItsBackground) {
    ztx_test::TempDir tmp;
    Shot shot;
    std::string out;
    RunForShot("prog_text_input", tmp, &shot, &out);
    EXPECT_EQ(out, "text=Hi font=0\nexit\n");
    const gfx_test::Rgb white{255, 255, 255}, green{0, 255, 0}, background{16, 32, 64};
    // Built-in font at scale 2 from (100, 100): "H", "i", then the cursor "_"
    // (glyph row 4, columns 1..3: pixels 136..141 of row 110).
    EXPECT_EQ(shot.At(138, 110), white);
    EXPECT_EQ(shot.At(141, 111), white);
    EXPECT_EQ(shot.At(138, 109), (gfx_test::Rgb{8, 8, 8})) << "the outline above the cursor";
    int32_t lit = 0;
    for (int32_t y = 100; y < 116; ++y)
        for (int32_t x = 100; x < 132; ++x) lit += shot.At(x, y) == white;
    EXPECT_GT(lit, 20) << "H and i are printed";
    // Around the glyphs the kept screen shows through.
    EXPECT_EQ(shot.At(100, 100), green);
    EXPECT_EQ(shot.At(101, 101), green);
    EXPECT_EQ(shot.At(150, 104), background);
    EXPECT_EQ(shot.At(99, 120), background);
}

}  // namespace

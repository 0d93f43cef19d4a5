// image_write_test.cpp - WriteImage: the extension rule, and BMP, PNG and JPEG
// files read back by ImageMagick (pixels, headers, quality), the colour key
// standing in for alpha in BMP, replacing what stood at the path, and the
// names and buffers that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "engine/gfx/image_files.h"
#include "image_test_oracle.h"
#include "test_util.h"

using namespace ztx_test;
using namespace image_test;

namespace {

TEST(ImageFormatForPath, ExtensionRule) {
    struct Case {
        const char* path;
        ImageFormat format;
    };
    const Case cases[] = {
        {"shot.PNG", kImagePng},   {"shot.png", kImagePng},   {"a.pNg", kImagePng},   {"x.png", kImagePng},
        {"shot.Jpg", kImageJpeg},  {"shot.JPG", kImageJpeg},  {"dir/s.jpg", kImageJpeg},
        {"shot.jpeg", kImageBmp},  {"shot.bmp", kImageBmp},   {".png", kImageBmp},     {"png", kImageBmp},
        {"shotpng", kImageBmp},    {"shot.pngx", kImageBmp},  {"shot", kImageBmp},     {"", kImageBmp},
        {"a.gif", kImageBmp},      {"shot_png", kImageBmp},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageFormatForPath(RtString(c.path)), c.format) << c.path;
}

class WrittenImages : public ::testing::Test {
protected:
    TempDir tmp;
    PixelBuffer picture;  // 13 x 7 from ImageMagick, alpha in steps

    void SetUp() override {
        std::string file = tmp / "picture.png";
        MagickRun({"-size", "13x7", "-seed", "9", "plasma:fractal", "-alpha", "set", "-channel", "A", "-fx",
                   "i<4 ? 1 : (i<8 ? 0 : (i+j)*9/255)", "+channel", "-depth", "8", "PNG32:" + file});
        ASSERT_TRUE(ReadPng(picture, Rt(file), -1));
        ASSERT_EQ(picture.width, 13);
    }

    // The picture as the BMP writer must store it: opaque pixels unchanged,
    // every other one the default colour key.
    std::string KeyedOpaque() const {
        std::string p = Pixels(picture);
        for (size_t i = 0; i < p.size(); i += 4) {
            if (static_cast<uint8_t>(p[i + 3]) != 255) p.replace(i, 3, "\xFF\x00\x80", 3);
            p[i + 3] = '\xFF';
        }
        return p;
    }
};

TEST_F(WrittenImages, BmpHasTwentyFourBitRowsAndTheKeyForAlpha) {
    std::string file = tmp / "out.bmp";
    ASSERT_TRUE(WriteImage(Rt(file), picture));
    std::string b = ReadFile(file);
    const uint32_t rowSize = 40;  // 13 * 3 = 39, padded to 40
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(U32At(b, 2), 54 + rowSize * 7);
    EXPECT_EQ(b.size(), 54 + rowSize * 7);
    EXPECT_EQ(U32At(b, 10), 54u);
    EXPECT_EQ(U32At(b, 14), 40u);
    EXPECT_EQ(U32At(b, 18), 13u);
    EXPECT_EQ(U32At(b, 22), 7u);  // positive: bottom-up
    EXPECT_EQ(U32At(b, 26), 1u | 24u << 16);
    EXPECT_EQ(U32At(b, 30), 0u);
    EXPECT_EQ(U32At(b, 38), 10000u);
    EXPECT_EQ(U32At(b, 42), 10000u);
    std::string theirs = MagickRgba(file, tmp / "oracle.rgba", true);
    EXPECT_EQ(FirstDifference(KeyedOpaque(), theirs, 13), "");
    // A half-transparent pixel comes out as the default key.
    PixelBuffer one;
    ASSERT_TRUE(PixelBufferResize(one, 1, 1));
    const uint8_t half[4] = {10, 20, 30, 128};
    std::memcpy(one.data, half, 4);
    ASSERT_TRUE(WriteImage(Rt(tmp / "half.bmp"), one));
    EXPECT_EQ(MagickRgba(tmp / "half.bmp", tmp / "half.rgba"), std::string("\xFF\x00\x80\xFF", 4));
}

TEST_F(WrittenImages, PngKeepsEveryChannel) {
    std::string file = tmp / "out.PNG";
    ASSERT_TRUE(WriteImage(Rt(file), picture));
    std::string b = ReadFile(file);
    ASSERT_EQ(b.substr(1, 3), "PNG");
    EXPECT_EQ(static_cast<uint8_t>(b[24]), 8);   // bit depth
    EXPECT_EQ(static_cast<uint8_t>(b[25]), 6);   // RGBA
    EXPECT_EQ(static_cast<uint8_t>(b[28]), 0);   // not interlaced
    EXPECT_EQ(FirstDifference(Pixels(picture), MagickRgba(file, tmp / "oracle.rgba"), 13), "");
}

TEST_F(WrittenImages, JpegIsBaselineColourAtQualityEighty) {
    // Opaque source: JPEG drops alpha, so compare colour only.
    std::string source = tmp / "opaque.png";
    MagickRun({"-size", "64x48", "-seed", "9", "plasma:fractal", "-blur", "0x2", "-depth", "8", "PNG24:" + source});
    PixelBuffer opaque;
    ASSERT_TRUE(ReadPng(opaque, Rt(source), -1));
    std::string file = tmp / "out.Jpg";
    ASSERT_TRUE(WriteImage(Rt(file), opaque));
    std::string b = ReadFile(file);
    ASSERT_EQ(b.substr(0, 2), "\xFF\xD8");
    size_t frame = b.find("\xFF\xC0");  // baseline start of frame
    ASSERT_NE(frame, std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(b[frame + 9]), 3);
    EXPECT_EQ(MagickIdentify(file, "%Q %w %h"), "80 64 48");
    std::string theirs = MagickRgba(file, tmp / "oracle.rgba");
    // Quality 80 on a smooth picture: every channel within a small error.
    EXPECT_EQ(FirstDifference(Pixels(opaque), theirs, 64, 24), "");
    long total = 0;
    for (size_t i = 0; i < theirs.size(); ++i)
        total += std::abs(static_cast<uint8_t>(theirs[i]) - opaque.data[i]);
    EXPECT_LT(static_cast<double>(total) / static_cast<double>(theirs.size()), 2.0);
}

TEST_F(WrittenImages, WhatIsWrittenReadsBack) {
    ASSERT_TRUE(WriteImage(Rt(tmp / "back.png"), picture));
    PixelBuffer back;
    ASSERT_TRUE(ReadPng(back, Rt(tmp / "back.png"), -1));
    EXPECT_EQ(Pixels(back), Pixels(picture));
    EXPECT_EQ(back.keyed, 1);
    ASSERT_TRUE(WriteImage(Rt(tmp / "back.bmp"), picture));
    ASSERT_TRUE(ReadBmp(back, Rt(tmp / "back.bmp"), -1));
    EXPECT_EQ(Pixels(back), KeyedOpaque());
    // Read with the key in force, the key pixels are transparent again.
    ASSERT_TRUE(ReadBmp(back, Rt(tmp / "back.bmp"), 0x8000FF));
    for (int i = 0; i < 13 * 7; ++i) EXPECT_EQ(back.data[i * 4 + 3] == 0, picture.data[i * 4 + 3] != 255) << i;
}

TEST_F(WrittenImages, ExtensionsPickTheFormat) {
    struct Case {
        const char* name;
        const char* magic;
    };
    const Case cases[] = {{"a.jpeg", "BM"}, {"a.Jpg", "\xFF\xD8"}, {"a.PNG", "\x89P"}, {"a.bmp", "BM"}, {"a", "BM"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteImage(Rt(tmp / c.name), picture)) << c.name;
        EXPECT_EQ(ReadFile(tmp / c.name).substr(0, 2), c.magic) << c.name;
    }
}

TEST_F(WrittenImages, ReplacesWhatStoodThereAndRefusesWhatCannotBeWritten) {
    std::string file = tmp / "old.bmp";
    WriteFile(file, std::string(100000, 'x'));
    ASSERT_TRUE(WriteImage(Rt(file), picture));
    EXPECT_EQ(ReadFile(file).size(), 54u + 40u * 7u);
    ASSERT_EQ(mkdir((tmp / "folder.png").c_str(), 0700), 0);  // an empty folder goes too
    ASSERT_TRUE(WriteImage(Rt(tmp / "folder.png"), picture));
    EXPECT_EQ(ReadFile(tmp / "folder.png").substr(1, 3), "PNG");
    // Backslashes are folder separators.
    ASSERT_TRUE(WriteImage(Rt(tmp.path + "\\slash.bmp"), picture));
    EXPECT_TRUE(FileExists(tmp / "slash.bmp"));

    MemoryFile memory(std::string(400, '\0'));
    EXPECT_FALSE(WriteImage(memory.name, picture));
    EXPECT_EQ(memory.bytes, std::string(400, '\0'));
    PixelBuffer empty;
    EXPECT_FALSE(WriteImage(Rt(tmp / "empty.png"), empty));
    EXPECT_FALSE(FileExists(tmp / "empty.png"));
    EXPECT_FALSE(WriteImage(Rt(tmp / "no/such/folder.png"), picture));
}

}  // namespace

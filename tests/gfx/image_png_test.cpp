// image_png_test.cpp - the PNG reader against ImageMagick: paletted files with
// and without transparency, grey of several depths, 16-bit, RGBA and
// interlaced files decoded as ImageMagick decodes them; the refusals (silent
// for grey with alpha, two lines for a layout libpng cannot bring to 8 bits);
// damaged files failing cleanly.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/gfx/image_files.h"
#include "engine/gfx/image_io.h"
#include "image_test_oracle.h"
#include "test_util.h"

using namespace ztx_test;
using namespace image_test;

namespace {

// The base fixture makes a 21 by 9 plasma picture with seed 11 at set-up.
class PngFiles : public MagickSourceFixture {
protected:
    PngFiles() : MagickSourceFixture("21x9", "11") {}
};

// IHDR's bit depth and colour type (bytes 24 and 25 of the file).
std::pair<int, int> Layout(const std::string& file) {
    // The 8-byte signature, the 4-byte length, "IHDR" and the 4-byte width and height put the bit
    // depth at 24 and the colour type at 25. This relies on IHDR being the first chunk, as PNG
    // requires.
    std::string b = ReadFile(file);
    return {static_cast<uint8_t>(b[24]), static_cast<uint8_t>(b[25])};
}

// A chunk with its length and CRC.
std::string Chunk(const std::string& type, const std::string& data) {
    // The 4-byte big-endian length counts only the data; the CRC that follows covers the type and
    // the data but not the length.
    std::string c;
    for (int i = 3; i >= 0; --i) c += static_cast<char>(data.size() >> (8 * i));
    std::string body = type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    c += body;
    for (int i = 3; i >= 0; --i) c += static_cast<char>(crc >> (8 * i));
    return c;
}

// `depth` and `colorType` are the IHDR values checked before decoding; `keyed` is what the reader
// must report.
struct PngCase {
    const char* name;
    std::vector<std::string> args;  // the output prefix comes last
    int depth, colorType;           // what the fixture must be
    int keyed;
};

TEST_F(PngFiles, EveryLayoutDecodesAsImageMagickDoes) {
    // Colour types are those of PNG: 0 grey, 2 RGB, 3 paletted, 6 RGBA.
    const PngCase cases[] = {
        {"paletted", {"-colors", "60", "PNG8:"}, 8, 3, 0},
        {"paletted with transparency", {"-fuzz", "25%", "-transparent", "#808080", "-colors", "60", "PNG8:"}, 8, 3, 1},
        {"grey 8 bits", {"-colorspace", "Gray", "-define", "png:color-type=0", "-define", "png:bit-depth=8", "PNG:"}, 8, 0, 0},
        {"grey 4 bits", {"-colorspace", "Gray", "-depth", "4", "-define", "png:color-type=0", "-define", "png:bit-depth=4", "PNG:"}, 4, 0, 0},
        {"grey 1 bit", {"-monochrome", "-define", "png:color-type=0", "-define", "png:bit-depth=1", "PNG:"}, 1, 0, 0},
        {"RGB", {"PNG24:"}, 8, 2, 0},
        {"RGB 16 bits", {"-depth", "16", "PNG48:"}, 16, 2, 0},
        {"RGBA", {"-alpha", "set", "-channel", "A", "-fx", "(i+2*j)*6/255", "+channel", "PNG32:"}, 8, 6, 1},
        {"RGBA 16 bits", {"-alpha", "set", "-channel", "A", "-fx", "(i+2*j)*6/255", "+channel", "-depth", "16", "PNG64:"}, 16, 6, 1},
        {"interlaced RGB", {"-interlace", "PNG", "PNG24:"}, 8, 2, 0},
        {"interlaced paletted", {"-interlace", "PNG", "-colors", "30", "PNG8:"}, 8, 3, 0},
    };
    int i = 0;
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = Make("case" + std::to_string(i++) + ".png", c.args);
        // Confirms that the ImageMagick options produced the intended layout, so each case really
        // tests that layout.
        ASSERT_EQ(Layout(file), std::make_pair(c.depth, c.colorType)) << "fixture has another layout";
        if (std::string(c.name) == "paletted with transparency") {
            // Without a tRNS chunk the palette would have no transparency, and the expected
            // `keyed` of 1 would not be tested.
            ASSERT_NE(ReadFile(file).find("tRNS"), std::string::npos);
        }
        // The third argument is a colour key; -1 applies none (see the colour key test).
        ASSERT_TRUE(ReadPng(image, Rt(file), -1));
        EXPECT_EQ(image.keyed, c.keyed);
        std::string theirs = MagickRgba(file, tmp / "oracle.rgba");
        // With no tolerance, the decoding must match ImageMagick byte for byte.
        EXPECT_EQ(FirstDifference(Pixels(image), theirs, image.width), "");
    }
}

TEST_F(PngFiles, SixteenBitSamplesKeepTheirHighByte) {
    // 0x00FF would round to 1; cut to 8 bits it is 0. 0x80FF is 0x80.
    std::string file = tmp / "deep.png";
    MagickRun({"-size", "1x1", "xc:#00FF80FFFFFF", "-depth", "16", "PNG48:" + file});
    ASSERT_EQ(Layout(file).first, 16);
    ASSERT_TRUE(ReadPng(image, Rt(file), -1));
    // Red 0x00FF yields 0x00, green 0x80FF 0x80 and blue 0xFFFF 0xFF; the image has no alpha, so
    // alpha is 0xFF.
    EXPECT_EQ(Pixels(image), std::string("\x00\x80\xFF\xFF", 4));
}

TEST_F(PngFiles, ColourKeyAppliesToImagesWithoutAlpha) {
    std::string rgb = tmp / "key.png";
    MagickRun({"-size", "1x1", "xc:rgb(255,0,128)", "xc:rgb(255,0,129)", "+append", "PNG24:" + rgb});
    // The key 0x8000FF holds red in its low byte and blue in its high byte, so it names
    // rgb(255,0,128) exactly.
    ASSERT_TRUE(ReadPng(image, Rt(rgb), 0x8000FF));
    // The keyed pixel becomes four zero bytes; its neighbour, whose blue differs by one, keeps its
    // colour and full alpha.
    EXPECT_EQ(Pixels(image), std::string("\0\0\0\0\xFF\x00\x81\xFF", 8));
    ASSERT_TRUE(ReadPng(image, Rt(rgb), -1));
    EXPECT_EQ(Pixels(image), std::string("\xFF\x00\x80\xFF\xFF\x00\x81\xFF", 8));
    // An image with its own alpha keeps the colour.
    std::string rgba = tmp / "keya.png";
    MagickRun({"-size", "1x1", "xc:rgba(255,0,128,0.5)", "PNG32:" + rgba});
    // With its own alpha the pixel keeps red 255 and blue 128, and its alpha stays nonzero despite
    // matching the key.
    ASSERT_TRUE(ReadPng(image, Rt(rgba), 0x8000FF));
    EXPECT_EQ(image.data[0], 255);
    EXPECT_EQ(image.data[2], 128);
    EXPECT_NE(image.data[3], 0);
}

TEST_F(PngFiles, GreyWithAlphaIsRefusedWithoutAMessage) {
    std::string file = Make("ga.png", {"-colorspace", "Gray", "-alpha", "set", "-channel", "A", "-fx", "i/21",
                                       "+channel", "-define", "png:color-type=4", "PNG:"});
    ASSERT_EQ(Layout(file).second, 4);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadPng(image, Rt(file), -1));
    // Refusals of other layouts print to stdout (see the next test), so capturing it checks that
    // this refusal prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(image.width, 0);

    // A grey image with a transparent shade expands to grey with alpha: the
    // same silent refusal. Without the chunk the same file reads.
    std::string grey = ReadFile(Make("g.png", {"-colorspace", "Gray", "-define", "png:color-type=0", "PNG:"}));
    // Byte 25 is the colour type; 0 is grey with no tRNS, the layout that reads.
    ASSERT_EQ(grey[25], 0);
    ASSERT_EQ(grey.find("tRNS"), std::string::npos);
    MemoryFile plain(grey);
    EXPECT_TRUE(ReadPng(image, plain.name, -1));
    std::string shaded = grey;
    // The offset is the start of the first IDAT chunk (its length field), so tRNS lands before the
    // image data. Its two bytes are the grey sample 0x007F marked transparent.
    shaded.insert(grey.find("IDAT") - 4, Chunk("tRNS", std::string("\0\x7f", 2)));
    MemoryFile keyed(shaded);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadPng(image, keyed.name, -1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Only 8-bit grey, RGB and RGBA are accepted here. Grey with alpha is refused silently at either
// depth, other depths print the two depth lines, and a palette prints the two colour-type lines.
TEST(PngLayout, RefusalsPrintTheirTwoLines) {
    struct Case {
        int channels, depth, colorType;
        bool accepted;
        const char* printed;
    };
    const Case cases[] = {
        {1, 8, PNG_COLOR_TYPE_GRAY, true, ""},
        {3, 8, PNG_COLOR_TYPE_RGB, true, ""},
        {4, 8, PNG_COLOR_TYPE_RGBA, true, ""},
        {2, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, ""},
        {2, 16, PNG_COLOR_TYPE_GRAY_ALPHA, false, ""},
        {3, 16, PNG_COLOR_TYPE_RGB, false, "File a/b.png has bit depth 16.\nOnly bit depth of 8 is supported.\n"},
        {1, 4, PNG_COLOR_TYPE_GRAY, false, "File a/b.png has bit depth 4.\nOnly bit depth of 8 is supported.\n"},
        {1, 8, PNG_COLOR_TYPE_PALETTE, false,
         "File a/b.png has unsupported color type.\nTypes GRAY, RGB and RGB_ALPHA are supported.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, depth " << c.depth << ", type " << c.colorType);
        testing::internal::CaptureStdout();
        EXPECT_EQ(PngLayoutAccepted("a/b.png", c.channels, c.depth, c.colorType), c.accepted);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
}

// Replaces the chunk data at `at` (inside the chunk of type `type` starting at
// `chunk`) and fixes the chunk's CRC, so that only the content is wrong.
void PatchChunk(std::string& b, size_t chunk, size_t at, const std::string& bytes) {
    // Reads the chunk's big-endian length at `chunk`, then recomputes the CRC over the type and
    // data (length + 4 bytes from chunk + 4) and writes it after the data. The patched bytes must
    // lie inside the data, since the length is not changed.
    b.replace(at, bytes.size(), bytes);
    uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(b[chunk])) << 24 |
                      static_cast<uint32_t>(static_cast<uint8_t>(b[chunk + 1])) << 16 |
                      static_cast<uint32_t>(static_cast<uint8_t>(b[chunk + 2])) << 8 | static_cast<uint8_t>(b[chunk + 3]);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(b.data() + chunk + 4), length + 4);
    for (int i = 0; i < 4; ++i) b[chunk + 8 + length + static_cast<size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
}

TEST_F(PngFiles, DamagedFilesFailCleanly) {
    std::string good = ReadFile(Make("good.png", {"PNG24:"}));
    // Offset of the first IDAT chunk's length field; its data begins 8 bytes later.
    size_t idat = good.find("IDAT") - 4;
    // IHDR starts at 8, so its data, width then height, begins at 16. The CRC is refixed, so only
    // the dimensions are wrong.
    auto big = [&](uint32_t width, uint32_t height) {
        std::string b = good;
        std::string dims;
        for (uint32_t v : {width, height})
            for (int i = 3; i >= 0; --i) dims += static_cast<char>(v >> (8 * i));
        PatchChunk(b, 8, 16, dims);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // One damaged case flips a data byte but keeps the old CRC. The CRC-fixed case overwrites four
    // bytes just after the 2-byte zlib header, so only the compressed stream can reject it.
    // 0x7FFFFFFF is the largest height PNG allows.
    const Case cases[] = {
        {"empty", ""},
        {"not a PNG", "GIF89a" + good.substr(6)},
        {"signature only", good.substr(0, 8)},
        {"cut inside the header", good.substr(0, 20)},
        {"cut inside the pixels", good.substr(0, idat + 20)},
        {"image data damaged", [&] { std::string b = good; b[idat + 12] ^= 0x55; return b; }()},
        {"image data damaged, CRC fixed", [&] { std::string b = good; PatchChunk(b, idat, idat + 10, "\xFF\xFF\xFF\xFF"); return b; }()},
        {"width beyond the limit", big(kImageMaxSide + 1, 9)},
        {"height beyond the limit", big(21, 0x7FFFFFFF)},
        {"largest size, few pixels", big(kImageMaxSide, kImageMaxSide)},
        {"width 0", big(0, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The good read gives `image` a size first, so the zero checks show that each failed read
        // clears it.
        ASSERT_TRUE(ReadPng(image, Rt(tmp / "good.png"), -1));
        MemoryFile file(c.bytes);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ReadPng(image, file.name, -1));
        // None of these failures may print anything.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
    }
    EXPECT_FALSE(ReadPng(image, Rt(tmp / "missing.png"), -1));
}

// An RGBA file read from memory must give the same pixels as the disk file and still report
// `keyed` as 1.
TEST_F(PngFiles, MemoryFilesReadLikeDiskFiles) {
    std::string file = Make("m.png", {"-alpha", "set", "-channel", "A", "-fx", "j/9", "+channel", "PNG32:"});
    ASSERT_TRUE(ReadPng(image, Rt(file), -1));
    MemoryFile memory(ReadFile(file));
    PixelBuffer fromMemory;
    ASSERT_TRUE(ReadPng(fromMemory, memory.name, -1));
    EXPECT_EQ(Pixels(fromMemory), Pixels(image));
    EXPECT_EQ(fromMemory.keyed, 1);
}

}  // namespace

// image_bmp_test.cpp - the BMP reader against ImageMagick: files of every bit
// depth and both header kinds made by ImageMagick (and turned top-down), the
// pixel rules that matter at the edges, and damaged or hostile headers that
// must fail without reading outside the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/image_files.h"
#include "image_test_oracle.h"
#include "runtime/files/data_packs.h"
#include "test_util.h"

using namespace ztx_test;
using namespace image_test;

namespace {

class BmpFiles : public ::testing::Test {
protected:
    TempDir tmp;
    PixelBuffer image;

    void TearDown() override { DataPacksShutdown(); }

    // Our decoding of a file must equal ImageMagick's (alpha opaque).
    void ExpectSameAsMagick(const std::string& file) {
        ASSERT_TRUE(ReadBmp(image, Rt(file), -1)) << file;
        EXPECT_EQ(image.keyed, 0);
        std::string theirs = MagickRgba(file, tmp / "oracle.rgba", /*opaque=*/true);
        EXPECT_EQ(FirstDifference(Pixels(image), theirs, image.width), "") << file;
    }
};

// A BMP built byte by byte: 40-byte header, the given palette and rows (as
// stored in the file).
std::string Bmp(int32_t width, int32_t height, uint16_t bits, const std::string& palette, const std::string& rows,
                uint32_t compression = 0) {
    std::string b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 2, static_cast<uint32_t>(54 + palette.size() + rows.size()));
    PutU32(b, 10, static_cast<uint32_t>(54 + palette.size()));
    PutU32(b, 14, 40);
    PutU32(b, 18, static_cast<uint32_t>(width));
    PutU32(b, 22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<char>(bits);
    PutU32(b, 30, compression);
    return b + palette + rows;
}

std::string Rgba(std::initializer_list<int> bytes) {
    std::string s;
    for (int v : bytes) s += static_cast<char>(v);
    return s;
}

struct MagickCase {
    const char* name;
    std::vector<std::string> args;  // between the source image and the output
    const char* format;             // BMP3: 40-byte header; BMP2: core header
    int bits;
};

TEST_F(BmpFiles, EveryDepthAndHeaderDecodesAsImageMagickDoes) {
    // Odd widths make every row size need padding.
    const MagickCase cases[] = {
        {"1 bit", {"-colors", "2", "-type", "Palette", "-depth", "1"}, "BMP3", 1},
        {"4 bits", {"-colors", "16", "-type", "Palette", "-compress", "none"}, "BMP3", 4},
        {"8 bits", {"-colors", "200", "-type", "Palette", "-compress", "none"}, "BMP3", 8},
        {"24 bits", {"-type", "TrueColor"}, "BMP3", 24},
        {"32 bits", {"-alpha", "set", "-channel", "A", "-evaluate", "set", "60%", "+channel", "-define",
                     "bmp3:alpha=true"}, "BMP3", 32},
        {"core 1 bit", {"-colors", "2", "-type", "Palette", "-depth", "1"}, "BMP2", 1},
        {"core 4 bits", {"-colors", "16", "-type", "Palette"}, "BMP2", 4},
        {"core 8 bits", {"-colors", "200", "-type", "Palette"}, "BMP2", 8},
        {"core 24 bits", {"-type", "TrueColor"}, "BMP2", 24},
    };
    for (const char* size : {"13x7", "33x5"}) {
        std::string source = tmp / (std::string("source_") + size + ".png");
        MagickRun({"-size", size, "-seed", "7", "plasma:fractal", source});
        for (const MagickCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + size);
            std::string file = tmp / (std::string(c.format) + "_" + std::to_string(c.bits) + "_" + size + ".bmp");
            std::vector<std::string> args = {source};
            args.insert(args.end(), c.args.begin(), c.args.end());
            args.push_back(std::string(c.format) + ":" + file);
            MagickRun(args);
            std::string bytes = ReadFile(file);
            bool core = std::string(c.format) == "BMP2";
            ASSERT_EQ(U32At(bytes, 14), core ? 12u : 40u);
            ASSERT_EQ(static_cast<uint8_t>(bytes[core ? 24 : 28]), c.bits) << "fixture has another depth";
            ExpectSameAsMagick(file);
        }
    }
}

// ImageMagick stores 16-bit files with 5-5-5 pixels but marks them as bit
// fields (without masks): refused as they are, read as uncompressed once the
// mark is cleared.
TEST_F(BmpFiles, SixteenBitPixelsAreFiveBitsPerChannel) {
    std::string marked = tmp / "marked.bmp";
    MagickRun({"-size", "13x7", "-seed", "7", "plasma:fractal", "-define", "bmp:subtype=RGB555", "BMP3:" + marked});
    std::string bytes = ReadFile(marked);
    ASSERT_EQ(static_cast<uint8_t>(bytes[28]), 16);
    ASSERT_EQ(U32At(bytes, 30), 3u);
    EXPECT_FALSE(ReadBmp(image, Rt(marked), -1));

    std::string plain = tmp / "plain.bmp";
    PutU32(bytes, 30, 0);
    WriteFile(plain, bytes);
    ASSERT_TRUE(ReadBmp(image, Rt(plain), -1));
    // ImageMagick scales 5 bits with rounding; ours truncates (v * 255 / 31), so
    // compare within one step.
    std::string theirs = MagickRgba(plain, tmp / "oracle.rgba", true);
    EXPECT_EQ(FirstDifference(Pixels(image), theirs, image.width, 1), "");

    // 0x7FFF is white, 0x0000 black, and bit 15 is ignored.
    std::string rows = Rgba({0xFF, 0x7F, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x80});
    WriteFile(tmp / "words.bmp", Bmp(4, 1, 16, "", rows));
    ASSERT_TRUE(ReadBmp(image, Rt(tmp / "words.bmp"), -1));
    EXPECT_EQ(Pixels(image), Rgba({255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}));
}

TEST_F(BmpFiles, TopDownFilesReadAsImageMagickReadsThem) {
    for (const char* depth : {"1", "8", "24"}) {
        SCOPED_TRACE(depth);
        std::string up = tmp / "up.bmp";
        std::vector<std::string> args = {"-size", "9x5", "-seed", "3", "plasma:fractal"};
        if (std::string(depth) == "1") args.insert(args.end(), {"-colors", "2", "-type", "Palette", "-depth", "1"});
        if (std::string(depth) == "8") args.insert(args.end(), {"-colors", "100", "-type", "Palette", "-compress", "none"});
        if (std::string(depth) == "24") args.insert(args.end(), {"-type", "TrueColor"});
        args.push_back("BMP3:" + up);
        MagickRun(args);
        // Same file with its rows in the other order and a negative height.
        std::string bytes = ReadFile(up);
        uint32_t offset = U32At(bytes, 10);
        int32_t height = static_cast<int32_t>(U32At(bytes, 22));
        size_t rowSize = (bytes.size() - offset) / static_cast<size_t>(height);
        std::string down = bytes.substr(0, offset);
        for (int32_t y = height - 1; y >= 0; --y) down += bytes.substr(offset + static_cast<size_t>(y) * rowSize, rowSize);
        PutU32(down, 22, static_cast<uint32_t>(-height));
        WriteFile(tmp / "down.bmp", down);
        ExpectSameAsMagick(tmp / "down.bmp");
        PixelBuffer upright;
        ASSERT_TRUE(ReadBmp(upright, Rt(up), -1));
        EXPECT_EQ(Pixels(upright), Pixels(image));
    }
    // Height -2: the first row in the file is the top row.
    std::string rows = Rgba({0, 0, 255, 0}) + Rgba({255, 0, 0, 0});  // 1 pixel wide, 4-byte rows
    WriteFile(tmp / "two.bmp", Bmp(1, -2, 24, "", rows));
    ASSERT_TRUE(ReadBmp(image, Rt(tmp / "two.bmp"), -1));
    EXPECT_EQ(Pixels(image), Rgba({255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST_F(BmpFiles, RowsArePaddedToFourBytes) {
    // 24 bits, 5 pixels: 15 bytes of pixels and one of padding per row. The
    // padding bytes are set so that a reader using 15-byte rows sees them.
    std::string row0, row1;
    for (int x = 0; x < 5; ++x) row0 += Rgba({x, 10, 20});
    for (int x = 0; x < 5; ++x) row1 += Rgba({x, 30, 40});
    std::string file = Bmp(5, 2, 24, "", row0 + "\x77" + row1 + "\x77");
    WriteFile(tmp / "wide.bmp", file);
    ASSERT_TRUE(ReadBmp(image, Rt(tmp / "wide.bmp"), -1));
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 2);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(image.data[x * 4 + 2], x);  // top row is the file's last: blue x, green 30, red 40
        EXPECT_EQ(image.data[x * 4 + 1], 30);
        EXPECT_EQ(image.data[x * 4 + 0], 40);
        EXPECT_EQ(image.data[20 + x * 4 + 1], 10);
    }
    // 1 bit, 8 pixels: one byte of pixels, four-byte rows.
    std::string palette = Rgba({0, 0, 0, 0, 255, 255, 255, 0});
    WriteFile(tmp / "bits.bmp", Bmp(8, 2, 1, palette, Rgba({0xF0, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0})));
    ASSERT_TRUE(ReadBmp(image, Rt(tmp / "bits.bmp"), -1));
    std::string top;
    for (int x = 0; x < 8; ++x) top += image.data[x * 4] ? '1' : '0';
    EXPECT_EQ(top, "00001111");
}

TEST_F(BmpFiles, ColourKeyPixelsBecomeTransparent) {
    // Key red 255, green 0, blue 128; the neighbouring colour stays.
    std::string rows = Rgba({128, 0, 255, 129, 0, 255, 0, 0});
    WriteFile(tmp / "key.bmp", Bmp(2, 1, 24, "", rows));
    ASSERT_TRUE(ReadBmp(image, Rt(tmp / "key.bmp"), 0x8000FF));
    EXPECT_EQ(Pixels(image), Rgba({0, 0, 0, 0, 255, 0, 129, 255}));
    ASSERT_TRUE(ReadBmp(image, Rt(tmp / "key.bmp"), -1));
    EXPECT_EQ(Pixels(image), Rgba({255, 0, 128, 255, 255, 0, 129, 255}));
    // Palette entries are keyed too.
    std::string palette = Rgba({128, 0, 255, 0, 1, 2, 3, 0});
    WriteFile(tmp / "keyp.bmp", Bmp(2, 1, 8, palette, Rgba({0, 1, 0, 0})));
    ASSERT_TRUE(ReadBmp(image, Rt(tmp / "keyp.bmp"), 0x8000FF));
    EXPECT_EQ(Pixels(image), Rgba({0, 0, 0, 0, 3, 2, 1, 255}));
}

TEST_F(BmpFiles, IndexBeyondThePaletteReadsBlack) {
    std::string palette = Rgba({10, 20, 30, 0, 40, 50, 60, 0});  // two entries
    WriteFile(tmp / "short.bmp", Bmp(3, 1, 8, palette, Rgba({1, 2, 255, 0})));
    ASSERT_TRUE(ReadBmp(image, Rt(tmp / "short.bmp"), -1));
    EXPECT_EQ(Pixels(image), Rgba({60, 50, 40, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    // A file with no palette at all: every index is black.
    WriteFile(tmp / "none.bmp", Bmp(2, 1, 4, "", Rgba({0x1F, 0, 0, 0})));
    ASSERT_TRUE(ReadBmp(image, Rt(tmp / "none.bmp"), -1));
    EXPECT_EQ(Pixels(image), Rgba({0, 0, 0, 255, 0, 0, 0, 255}));
}

TEST_F(BmpFiles, DamagedAndHostileFilesFailAndLeaveTheBufferEmpty) {
    std::string good = Bmp(2, 2, 24, "", std::string(16, '\x40'));
    auto with = [&](size_t at, uint32_t value) {
        std::string b = good;
        PutU32(b, at, value);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"signature", "BN" + good.substr(2)},
        {"shorter than the headers", good.substr(0, 30)},
        {"header size 20", with(14, 20)},
        {"header past the end", with(14, 4000)},
        {"2 bits per pixel", [&] { std::string b = good; b[28] = 2; return b; }()},
        {"RLE8", with(30, 1)},
        {"RLE4", with(30, 2)},
        {"bit fields", with(30, 3)},
        {"width 0", with(18, 0)},
        {"negative width", with(18, 0xFFFFFFFE)},
        {"height 0", with(22, 0)},
        {"most negative height", with(22, 0x80000000)},
        {"width times height overflows", [&] { std::string b = with(18, 0x7FFFFFFF); PutU32(b, 22, 0x7FFFFFFF); return b; }()},
        {"side beyond the limit", with(18, kImageMaxSide + 1)},
        {"pixel offset past the end", with(10, 0xFFFFFFF0)},
        {"last row cut short", good.substr(0, good.size() - 1)},
        {"rows past the end", with(22, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(tmp / "seed.bmp", good);
        ASSERT_TRUE(ReadBmp(image, Rt(tmp / "seed.bmp"), -1));  // the buffer holds an image first
        MemoryFile file(c.bytes);
        EXPECT_FALSE(ReadBmp(image, file.name, -1));
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
    }
    EXPECT_FALSE(ReadBmp(image, Rt(tmp / "missing.bmp"), -1));
    EXPECT_FALSE(ReadBmp(image, Rt(tmp.path), -1));  // a folder
    // ImageMagick's own RLE file is refused too.
    std::string rle = tmp / "rle.bmp";
    MagickRun({"-size", "13x7", "plasma:fractal", "-colors", "50", "-type", "Palette", "-compress", "RLE", "BMP3:" + rle});
    ASSERT_NE(U32At(ReadFile(rle), 30), 0u);
    EXPECT_FALSE(ReadBmp(image, Rt(rle), -1));
}

TEST_F(BmpFiles, MemoryFilesAndPackMembersReadLikeDiskFiles) {
    std::string file = tmp / "sprite.bmp";
    MagickRun({"-size", "11x6", "-seed", "5", "plasma:fractal", "-type", "TrueColor", "BMP3:" + file});
    ASSERT_TRUE(ReadBmp(image, Rt(file), -1));
    std::string expected = Pixels(image);

    MemoryFile memory(ReadFile(file));
    PixelBuffer fromMemory;
    ASSERT_TRUE(ReadBmp(fromMemory, memory.name, -1));
    EXPECT_EQ(Pixels(fromMemory), expected);

    std::string pack = tmp / "pack.bin";
    RunResult r = ztx_test::Run({BuiltProgram("ztxpack"), "build", pack, file});
    ASSERT_EQ(r.status, 0) << r.err;
    SetDataPacks(Rt(pack), Rt(pack));
    PixelBuffer fromPack;
    // Not on disk under this name: the pack's member of the same file name.
    ASSERT_TRUE(ReadBmp(fromPack, Rt(tmp / "Media\\SPRITE.bmp"), -1));
    EXPECT_EQ(Pixels(fromPack), expected);
}

}  // namespace

// texture_pixels_test.cpp - the CPU side of textures: sizes, bleeding, region
// placement, normal maps, mipmap halving, and reading texture backup records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/sprites.h"

namespace {

// Four bytes in RGBA order, so a pixel buffer can be viewed as an array of Px.
struct Px {
    uint8_t r, g, b, a;
    bool operator==(const Px&) const = default;
};
// Lets gtest print pixels in failure messages.
std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

// A buffer from rows of pixels, top row first.
void Fill(PixelBuffer& image, int32_t w, int32_t h, const std::vector<Px>& pixels) {
    // Expects w * h pixels; the ASSERT returns from Fill early if the resize fails.
    ASSERT_TRUE(PixelBufferResize(image, w, h));
    memcpy(image.data, pixels.data(), pixels.size() * 4);
}
Px At(const uint8_t* texels, int32_t w, int32_t x, int32_t y) {
    // Texels are row-major, four bytes each; the size_t casts keep the offset from overflowing
    // int.
    const uint8_t* p = texels + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(TexturePixels, TextureSideIsThePowerOfTwoFromSixteenThatHoldsTheSize) {
    // The side is never below 16 and grows by doubling: 17 needs 32 and 640 needs 1024.
    const std::pair<int32_t, int32_t> cases[] = {{1, 16}, {10, 16}, {16, 16}, {17, 32}, {20, 32},
                                                 {100, 128}, {128, 128}, {129, 256}, {640, 1024}};
    for (auto [size, side] : cases) EXPECT_EQ(TextureSide(size), side) << "size " << size;
}

TEST(TexturePixels, AlphaBleedAveragesOpaqueInnerNeighboursOnly) {
    const Px O{0, 0, 0, 0};
    // 4 x 4: the border holds a bright frame that must not bleed; the inner
    // (1,1) is transparent with inner opaque neighbours (2,1), (1,2), (2,2).
    const Px F{255, 255, 255, 255};
    PixelBuffer image;
    Fill(image, 4, 4,
         {F, F, F, F,
          F, O, {30, 60, 90, 255}, F,
          F, {10, 20, 30, 255}, {20, 40, 60, 200}, F,
          F, F, F, O});
    // Only pixels with alpha 0 change; any non-zero alpha, 200 included, counts as a neighbour,
    // and border pixels never do.
    AlphaBleed(image);
    const Px* p = reinterpret_cast<const Px*>(image.data);
    // (1,1) averages (30,60,90), (10,20,30) and (20,40,60): 60/3, 120/3 and 180/3 give (20,40,60).
    EXPECT_EQ(p[5], (Px{20, 40, 60, 0})) << "average of three inner neighbours, alpha stays 0";
    // The corner (3,3) has border neighbours that do not count, leaving only (2,2).
    EXPECT_EQ(p[15], (Px{20, 40, 60, 0})) << "the corner sees only the inner (2,2)";
    EXPECT_EQ(p[6], (Px{30, 60, 90, 255})) << "opaque pixels are untouched";
}

TEST(TexturePixels, AlphaBleedBlackensPixelsWithNoCountingNeighbour) {
    PixelBuffer image;
    Fill(image, 3, 3, {{9, 9, 9, 255}, {9, 9, 9, 255}, {9, 9, 9, 255},
                       {9, 9, 9, 255}, {50, 50, 50, 0}, {9, 9, 9, 255},
                       {9, 9, 9, 255}, {9, 9, 9, 255}, {9, 9, 9, 255}});
    AlphaBleed(image);
    // Every neighbour of the centre is on the border, so none counts and the colour drops to
    // black.
    EXPECT_EQ(reinterpret_cast<const Px*>(image.data)[4], (Px{0, 0, 0, 0}));
}

TEST(TexturePixels, PlaceRegionPutsTheTopRowHighestAndLeavesTheRestTransparent) {
    PixelBuffer image;
    Fill(image, 3, 2, {{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255},
                       {4, 0, 0, 255}, {5, 0, 0, 255}, {6, 0, 0, 255}});
    // Filled with 0xEE, so any texel left untouched by PlaceRegion would show.
    std::vector<uint8_t> t(16 * 16 * 4, 0xEE);
    // Region x 1, y 0, 2 x 2: image pixels 2 and 3 go to texture row 1, and 5 and 6 to row 0.
    PlaceRegion(image, 1, 0, 2, 2, t.data(), 16, 16);
    EXPECT_EQ(At(t.data(), 16, 0, 1), (Px{2, 0, 0, 255})) << "image row 0 goes to texture row 1 (top of the region)";
    EXPECT_EQ(At(t.data(), 16, 1, 1), (Px{3, 0, 0, 255}));
    EXPECT_EQ(At(t.data(), 16, 0, 0), (Px{5, 0, 0, 255}));
    EXPECT_EQ(At(t.data(), 16, 2, 0), (Px{0, 0, 0, 0})) << "outside the region";
    EXPECT_EQ(At(t.data(), 16, 15, 15), (Px{0, 0, 0, 0}));

    // A region reaching past the image: the missing pixels are transparent black.
    PlaceRegion(image, 2, 1, 4, 3, t.data(), 16, 16);
    EXPECT_EQ(At(t.data(), 16, 0, 2), (Px{6, 0, 0, 255})) << "region row 0 goes to texture row 3-1-0";
    EXPECT_EQ(At(t.data(), 16, 1, 2), (Px{0, 0, 0, 0})) << "column 3 is past the image";
    EXPECT_EQ(At(t.data(), 16, 0, 1), (Px{0, 0, 0, 0})) << "image row 2 does not exist";
    EXPECT_EQ(At(t.data(), 16, 0, 0), (Px{0, 0, 0, 0}));
}

TEST(TexturePixels, NormalMapOfAFlatFieldPointsStraightUpAndASlopeTilts) {
    std::vector<uint8_t> flat(4 * 4 * 4, 0);
    // Blue holds the height, here 200 everywhere, and alpha 77 must come through unchanged.
    for (size_t i = 0; i < flat.size(); i += 4) flat[i + 2] = 200, flat[i + 3] = 77;
    NormalMap(flat.data(), 4, 4);
    EXPECT_EQ(At(flat.data(), 4, 2, 2), (Px{127, 127, 255, 77})) << "alpha is kept";

    // Heights rising to the right (blue = 0, 51, 102, 153 per column, wrapping
    // back at the edge): x of the normal points left (below 127).
    std::vector<uint8_t> ramp(4 * 4 * 4, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) ramp[(y * 4 + x) * 4 + 2] = static_cast<uint8_t>(x * 51);
    NormalMap(ramp.data(), 4, 4);
    Px p = At(ramp.data(), 4, 1, 1);
    EXPECT_LT(p.r, 127);
    EXPECT_EQ(p.g, 127) << "no slope along the rows";
    // x = -(R - L) = -(4 * 0.4 - 4 * 0) = -1.6, z = 1: (-0.848, 0, 0.530) -> 19, 127, 195.
    EXPECT_EQ(p, (Px{19, 127, 195, 0}));
}

TEST(TexturePixels, HalvingAveragesPairsAndBoxesDownToOnePixel) {
    // Four reds 10, 20, 30, 41 on one row.
    std::vector<uint8_t> t = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 41, 0, 0, 255};
    int32_t w = 4, h = 1;
    HalveWidth(t.data(), &w, h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(At(t.data(), 2, 0, 0), (Px{15, 0, 0, 255}));
    // (30 + 41) / 2 = 35.5 is truncated to 35.
    EXPECT_EQ(At(t.data(), 2, 1, 0), (Px{35, 0, 0, 255})) << "truncated";
    BoxHalve(t.data(), &w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    // The 2 x 1 halves only in width: (15 + 35) / 2 = 25.
    EXPECT_EQ(At(t.data(), 1, 0, 0), (Px{25, 0, 0, 255})) << "a side of 1 stays 1, the other halves";

    std::vector<uint8_t> sq = {0, 0, 0, 0, 40, 0, 0, 0, 80, 0, 0, 0, 120, 0, 0, 0};
    w = 2, h = 2;
    BoxHalve(sq.data(), &w, &h);
    // (0 + 40 + 80 + 120) / 4 = 60.
    EXPECT_EQ(At(sq.data(), 1, 0, 0), (Px{60, 0, 0, 0}));
    std::vector<uint8_t> tall = {8, 0, 0, 0, 4, 0, 0, 0};
    w = 1, h = 2;
    HalveHeight(tall.data(), w, &h);
    EXPECT_EQ(h, 1);
    // (8 + 4) / 2 = 6.
    EXPECT_EQ(tall[0], 6);
}

// ---- texture backup records -------------------------------------------------

struct Bytes {
    std::string data;
    // Read position into data.
    size_t at = 0;
};
int64_t ReadBytes(void* context, void* out, size_t n) {
    auto* b = static_cast<Bytes*>(context);
    // What is left, so a read at the end returns 0.
    size_t k = std::min(n, b->data.size() - b->at);
    // Hands out at most 5 bytes at a time: records must survive short reads.
    k = std::min<size_t>(k, 5);
    memcpy(out, b->data.data() + b->at, k);
    b->at += k;
    return static_cast<int64_t>(k);
}
std::string Le(int32_t v) {
    std::string s(4, 0);
    // Little-endian: Le(7) is 07 00 00 00, and -1 becomes four 0xFF bytes through the unsigned
    // cast.
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return s;
}
struct Made {
    int32_t sprite, width, height;
    std::string pixels;
};
std::vector<Made> gMade;
// Copies width * height * 4 bytes of each delivered image, together with its sprite number.
void Collect(int32_t sprite, const PixelBuffer& image) {
    gMade.push_back({sprite, image.width, image.height,
                     std::string(reinterpret_cast<const char*>(image.data), static_cast<size_t>(image.width * image.height * 4))});
}

TEST(TextureBackupRecords, WholeRecordsAreReadAndABadOrCutRecordEndsTheFile) {
    const std::string px2x1 = "\x01\x02\x03\x04\x05\x06\x07\x08";
    // A record is sprite, width and height as little-endian int32, then width * height * 4 pixel
    // bytes: sprite 7, 2 x 1, eight bytes.
    const std::string good = Le(7) + Le(2) + Le(1) + px2x1;
    // 65535 is accepted as a sprite number, while 65536 below is not.
    const std::string last = Le(65535) + Le(1) + Le(1) + std::string("\xAA\xBB\xCC\xDD");
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int32_t> sprites;
    } cases[] = {
        {"empty file", "", {}},
        {"two records", good + last, {7, 65535}},
        {"cut in the pixels", good + Le(3) + Le(2) + Le(2) + "abc", {7}},
        {"cut in the header", good + Le(3) + Le(2), {7}},
        {"sprite number too large", Le(65536) + Le(1) + Le(1) + "abcd" + good, {}},
        {"negative sprite", Le(-1) + Le(1) + Le(1) + "abcd", {}},
        {"zero width", good + Le(3) + Le(0) + Le(1), {7}},
        {"width beyond any image", Le(3) + Le(16385) + Le(1) + "abcd", {}},
        {"huge height", Le(3) + Le(1) + Le(0x7FFFFFFF) + "abcd", {}},
    };
    for (const Case& c : cases) {
        gMade.clear();
        Bytes b{c.bytes};
        // Returns the number of records handed to Collect.
        int32_t n = BackupReadRecords(ReadBytes, &b, Collect);
        std::vector<int32_t> got;
        for (const Made& m : gMade) got.push_back(m.sprite);
        EXPECT_EQ(got, c.sprites) << c.name;
        EXPECT_EQ(n, static_cast<int32_t>(c.sprites.size())) << c.name;
    }
    gMade.clear();
    Bytes b{good};
    BackupReadRecords(ReadBytes, &b, Collect);
    ASSERT_EQ(gMade.size(), 1u);
    EXPECT_EQ(gMade[0].width, 2);
    EXPECT_EQ(gMade[0].height, 1);
    // The twenty-byte record arrives in five-byte pieces, yet its pixels come through whole.
    EXPECT_EQ(gMade[0].pixels, px2x1);
}

}  // namespace

// Text 3D object files: the first word, versions, comments, corners with and
// without normals, fan markers, texture coordinates, the built palette, and
// files that are cut short or hold indices outside their lists.
#include <cmath>

#include "ddd_fixture.h"

namespace ztx_test {
namespace {

// Version 1.0, no texture coordinates, one red triangle, one frame of three corners.
const char kTriangle[] =
    "DDDA 1.0\n"
    "0\n"
    "1\n"
    "255 0 0  3  0 0  1 0  2 0\n"
    "1\n"
    "3  0 0 0  1 0 0  0 1 0\n";

// The loader puts a fan marker before each polygon's corners, so one triangle becomes four
// vertices. The marker keeps a zero position and white rgba. The three corners take the polygon
// colour, and their normals and texture coordinates stay zero because a version 1.0 file carries
// neither.
TEST_F(DddTest, OneRedTriangleGivesAMarkerAndThreeRedCorners) {
    ASSERT_TRUE(LoadBytes("tri.ddd", kTriangle));
    ASSERT_EQ(object.frames.size(), 1u);
    const auto& v = object.frames[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].colour, kMarkerFan);
    for (float c : v[0].rgba) EXPECT_EQ(c, 1.0f);
    for (float p : v[0].position) EXPECT_EQ(p, 0.0f);
    const float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // Colours pack as r | g << 8 | b << 16, so "255 0 0" becomes 0x0000FF even though rgba[0],
        // the red channel, is the one at 1.
        EXPECT_EQ(v[i].colour, 0x0000FFu);
        EXPECT_EQ(v[i].rgba[0], 1.0f);
        EXPECT_EQ(v[i].rgba[1], 0.0f);
        EXPECT_EQ(v[i].rgba[2], 0.0f);
        EXPECT_EQ(v[i].rgba[3], 1.0f);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(v[i].position[k], positions[i - 1][k]);
            EXPECT_EQ(v[i].normal[k], 0.0f);
        }
        EXPECT_EQ(v[i].u, 0.0f);
        EXPECT_EQ(v[i].v, 0.0f);
    }
    // The palette begins with the marker colour at index 0, and each new polygon colour follows
    // it. That gives the marker index 0 and the red corners index 1.
    EXPECT_EQ(object.palette, (std::vector<uint32_t>{kMarkerFan, 0x0000FF}));
    EXPECT_EQ(v[0].paletteIndex, 0u);
    EXPECT_EQ(v[3].paletteIndex, 1u);
    // A file that loads writes nothing to the log.
    EXPECT_EQ(Log(), "");
}

// One row of a table-driven test: a label for SCOPED_TRACE, the file text, and whether the load
// should succeed. The header table and the index table both use it.
struct HeaderCase {
    const char* what;
    std::string text;
    bool loads;
};

TEST_F(DddTest, TheFirstWordMustBeDddaWhateverTheCommentsSay) {
    // substr(4) drops exactly the four letters, so each case can put its own prefix in front of
    // the rest of the triangle file.
    const std::string body = std::string(kTriangle).substr(4);  // after "DDDA"
    const HeaderCase cases[] = {
        {"plain", kTriangle, true},
        {"comment before", "# made by hand\nDDDA" + body, true},
        {"DDDA only in a comment", "# DDDA\n" + body, false},
        {"comment naming DDDA before the word", "# a DDDA file\r\n\tDDDA" + body, true},
        {"comment right after the word", "DDDA# note\n" + body, true},
        {"lower case", "ddda" + body, false},
        {"longer word", "DDDAX" + body, false},
        {"empty file", "", false},
        {"only the word", "DDDA", false},
        {"binary-looking start", std::string("\x17\xB3\xC6", 3), false},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The log folder lasts for the whole test, so the log grows from case to case. Taking a
        // snapshot first lets the check see only the lines this load added.
        std::string before = Log();
        EXPECT_EQ(LoadBytes("h.ddd", c.text), c.loads);
        if (!c.loads) {
            // A refused file adds exactly two lines, the read-error line and the file's path, and
            // nothing else.
            EXPECT_EQ(Log().substr(before.size()), ReadErrorLines("h.ddd"));
        }
    }
}

// Version 1.1: two texture coordinates, one quad (two corners used twice) over
// two frames that carry normals.
std::string QuadFile(const char* version, bool normals) {
    // With normals off, n1 and n2 are empty, so one corner list serves both layouts. Frame 0's
    // normals are (0,0,1) and frame 1's are (0,1,0).
    std::string n1 = normals ? " 0 0 1" : "", n2 = normals ? " 0 1 0" : "";
    return std::string("DDDA ") + version +
           "\n2  0.25 0.5  0.75 1\n"
           "1  10 20 30  4  0 0  1 1  2 0  3 1\n"
           "2\n"
           "4  0 0 0" + n1 + "  1 0 0" + n1 + "  1 1 0" + n1 + "  0 1 0" + n1 + "\n"
           "4  0 0 5" + n2 + "  1 0 5" + n2 + "  1 1 5" + n2 + "  0 1 5" + n2 + "\n";
}

TEST_F(DddTest, VersionOnePointOneReadsNormalsAndTextureCoordinatesNegateV) {
    ASSERT_TRUE(LoadBytes("quad.ddd", QuadFile("1.1", true)));
    ASSERT_EQ(object.frames.size(), 2u);
    for (size_t f = 0; f < 2; ++f) {
        const auto& v = object.frames[f].vertices;
        ASSERT_EQ(v.size(), 5u);
        EXPECT_EQ(v[0].colour, kMarkerFan);
        // The corners' texture indices are 0, 1, 0, 1, so they pick (0.25, 0.5) and (0.75, 1) in
        // turn. v is stored negated, so 0.5 becomes -0.5.
        const float u[4] = {0.25f, 0.75f, 0.25f, 0.75f}, vv[4] = {-0.5f, -1.0f, -0.5f, -1.0f};
        const float x[4] = {0, 1, 1, 0}, y[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            // f * 10 + i labels the corners 0 to 3 in frame 0 and 10 to 13 in frame 1.
            SCOPED_TRACE(f * 10 + i);
            const Vertex3D& c = v[i + 1];
            EXPECT_EQ(c.position[0], x[i]);
            EXPECT_EQ(c.position[1], y[i]);
            EXPECT_EQ(c.position[2], f == 0 ? 0.0f : 5.0f);
            EXPECT_EQ(c.normal[1], f == 0 ? 0.0f : 1.0f);
            EXPECT_EQ(c.normal[2], f == 0 ? 1.0f : 0.0f);
            EXPECT_EQ(c.u, u[i]);
            EXPECT_EQ(c.v, vv[i]);
            // 10 | 20 << 8 | 30 << 16 is the packed "10 20 30", and each rgba channel is its byte
            // over 255.
            EXPECT_EQ(c.colour, 10u | 20u << 8 | 30u << 16);
            EXPECT_FLOAT_EQ(c.rgba[1], 20 / 255.0f);
            EXPECT_EQ(c.paletteIndex, 1u);
        }
    }
}

// Versions up to 1.1 load, and a sign is allowed. Text after the number, a value just above 1.1,
// and "nan" are refused. Only the 1.1 rows are written with normals.
TEST_F(DddTest, VersionsAboveOnePointOneAreRefusedAndEarlierOnesHaveNoNormals) {
    struct Case {
        const char* version;
        bool normals;
        bool loads;
    };
    const Case cases[] = {
        {"1.0", false, true}, {"1.05", false, true}, {"1.1", true, true}, {"+1.1", true, true},
        {"1.1000001", true, false}, {"1.2", false, false}, {"2", false, false}, {"nan", false, false},
        {"1.1x", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(LoadBytes("ver.ddd", QuadFile(c.version, c.normals)), c.loads);
        if (c.loads) {
            // Corner 1's z normal is 1 only when the version made the loader read normals;
            // otherwise it stays 0.
            EXPECT_EQ(object.frames[0].vertices[1].normal[2], c.normals ? 1.0f : 0.0f);
        }
    }
}

// The header and the first polygon share one line, and the corner rows use the 3e2, 1e39 and 7.
// forms, which shows that tokens are split on any whitespace, not by line.
TEST_F(DddTest, NumbersAreReadAsDecimalTextOfAnyForm) {
    const char text[] =
        "DDDA 1.0 0 1  255 0 0  3  0 0 1 0 2 0  1  3\n"
        "+1.5 -.25 3e2\n"
        "1e39 -1e39 1e-50\n"
        "7. 0x10 0\n";
    // "0x10" is not decimal text: refused.
    EXPECT_FALSE(LoadBytes("forms.ddd", text));
    std::string decimal = text;
    // Only the hex token changes, so the earlier refusal came from that token alone.
    decimal.replace(decimal.find("0x10"), 4, "16");
    ASSERT_TRUE(LoadBytes("forms.ddd", decimal));
    const auto& v = object.frames.at(0).vertices;
    // 1e39 is beyond float range and becomes plus or minus infinity, while 1e-50 underflows to 0.
    const float expected[3][3] = {{1.5f, -0.25f, 300.0f}, {INFINITY, -INFINITY, 0.0f}, {7.0f, 16.0f, 0.0f}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(v[1 + i].position[k], expected[i][k]) << i << " " << k;
}

// The polygons are blue, green, blue. The third reuses the first blue entry instead of adding a
// duplicate, and "0 0 255" packs to 0xFF0000.
TEST_F(DddTest, ThePaletteListsColoursInOrderOfFirstAppearance) {
    const char text[] =
        "DDDA 1.0 0\n"
        "3\n"
        "0 0 255  3  0 0 1 0 2 0\n"
        "0 255 0  3  0 0 1 0 2 0\n"
        "0 0 255  3  0 0 1 0 2 0\n"
        "1  3  0 0 0 1 0 0 0 1 0\n";
    ASSERT_TRUE(LoadBytes("pal.ddd", text));
    EXPECT_EQ(object.palette, (std::vector<uint32_t>{kMarkerFan, 0xFF0000, 0x00FF00}));
    // Each polygon gives a marker at index 0 and then three corners at its colour's index, which
    // makes 3 × 4 = 12 vertices.
    const uint32_t expected[] = {0, 1, 1, 1, 0, 2, 2, 2, 0, 1, 1, 1};
    const auto& v = object.frames[0].vertices;
    ASSERT_EQ(v.size(), std::size(expected));
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i].paletteIndex, expected[i]) << i;
        // Every vertex's index, the markers' included, points back at that vertex's own colour.
        EXPECT_EQ(object.palette[v[i].paletteIndex], v[i].colour) << i;
    }
}

// Texture indices are checked only when a texture list exists. Fractional counts such as 1.9 and
// 3.2 are cut down to 1 and 3. A count that needs more data than the file holds, or that is above
// the int32 range, is refused.
TEST_F(DddTest, TextFilesWithIndicesOutsideTheirListsAreRefused) {
    const HeaderCase cases[] = {
        {"corner index past the corners", "DDDA 1.0 0 1  1 2 3  3  0 0 1 0 3 0  1  3  0 0 0 1 0 0 0 1 0", false},
        {"a later frame with fewer corners", "DDDA 1.0 0 1  1 2 3  3  0 0 1 0 2 0  2  3  0 0 0 1 0 0 0 1 0  2  0 0 0 1 0 0", false},
        {"texture index past the list", "DDDA 1.0 1 0 0 1  1 2 3  3  0 0 1 1 2 0  1  3  0 0 0 1 0 0 0 1 0", false},
        {"texture index without a list is unused", "DDDA 1.0 0 1  1 2 3  3  0 7 1 7 2 7  1  3  0 0 0 1 0 0 0 1 0", true},
        {"colour above 255", "DDDA 1.0 0 1  256 2 3  3  0 0 1 0 2 0  1  3  0 0 0 1 0 0 0 1 0", false},
        {"negative colour", "DDDA 1.0 0 1  -1 2 3  3  0 0 1 0 2 0  1  3  0 0 0 1 0 0 0 1 0", false},
        {"negative corner index", "DDDA 1.0 0 1  1 2 3  3  0 0 -1 0 2 0  1  3  0 0 0 1 0 0 0 1 0", false},
        {"a word where a number belongs", "DDDA 1.0 0 1  1 2 3  3  0 0 1 0 2 0  1  3  0 0 zero 1 0 0 0 1 0", false},
        {"fractional counts are truncated", "DDDA 1.0 0 1.9  1 2 3  3.2  0 0 1 0 2 0  1  3  0 0 0 1 0 0 0 1 0", true},
        {"frame count far past the file", "DDDA 1.0 0 1  1 2 3  3  0 0 1 0 2 0  2000000000  3  0 0 0 1 0 0 0 1 0", false},
        {"polygon count far past the file", "DDDA 1.0 0 999999999  1 2 3  3  0 0 1 0 2 0", false},
        {"corner count far past the file", "DDDA 1.0 0 1  1 2 3  3  0 0 1 0 2 0  1  99999999  0 0 0", false},
        {"count above int32", "DDDA 1.0 1e12 0 0", false},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string before = Log();
        EXPECT_EQ(LoadBytes("idx.ddd", c.text), c.loads);
        if (!c.loads) {
            // A refused load leaves the object with no frames, even right after a case that
            // loaded, rather than leaving a partial object.
            EXPECT_TRUE(object.frames.empty());
            EXPECT_EQ(Log().substr(before.size()), ReadErrorLines("idx.ddd"));
        }
    }
}

TEST_F(DddTest, ManyFramesOfSharedCornersCannotAskForAHugeObject) {
    // 300 polygons of 300 corners each, all corner 0, then frames of one
    // corner: each frame would add 90,300 vertices for 8 bytes of file.
    std::string text = "DDDA 1.0 0 300\n";
    for (int p = 0; p < 300; ++p) {
        text += "1 2 3 300";
        for (int k = 0; k < 300; ++k) text += " 0 0";
        text += "\n";
    }
    std::string frames;
    for (int f = 0; f < 100000; ++f) frames += " 1 0 0 0";
    // 100000 frames × 90,300 vertices comes to about nine billion vertices from about 800 KB of
    // frame text. The loader must refuse the file rather than try to allocate that much.
    EXPECT_FALSE(LoadBytes("many.ddd", text + "100000" + frames));
    EXPECT_TRUE(object.frames.empty());
    // The same polygons over a handful of frames are an ordinary object.
    EXPECT_TRUE(LoadBytes("few.ddd", text + "3" + frames.substr(0, 3 * 8)));
    EXPECT_EQ(object.frames.size(), 3u);
}

TEST_F(DddTest, EveryTruncationOfATextFileAtATokenIsRefused) {
    const std::string whole = QuadFile("1.1", true);
    // The whole file must load first, so that every refusal below comes from the cut alone.
    ASSERT_TRUE(LoadBytes("whole.ddd", whole));
    // Cut before each token but the last (the last number may end the file).
    for (size_t n = 0; n + 1 < whole.size(); ++n) {
        // A cut counts only at position 0, or at a non-blank character right after a space or a
        // newline. A cut inside a token could leave a shorter number that still reads.
        bool tokenStart = n == 0 || ((whole[n - 1] == ' ' || whole[n - 1] == '\n') && whole[n] != ' ' && whole[n] != '\n');
        if (!tokenStart) continue;
        SCOPED_TRACE(n);
        EXPECT_FALSE(LoadBytes("cut.ddd", whole.substr(0, n)));
        EXPECT_TRUE(object.frames.empty());
    }
}

}  // namespace
}  // namespace ztx_test

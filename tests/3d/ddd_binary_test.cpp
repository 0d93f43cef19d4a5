// Binary 3D object files: versions, both frame layouts, palette colours, the
// normal table, texture coordinates, and files that are cut short or corrupted.
#include <cmath>
#include <ostream>

#include "ddd_fixture.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/memory_files.h"

namespace ztx_test {
namespace {

// One frame of one vertex in the layout the version selects.
std::string OneVertexFile(double version) {
    // The arguments are version, frame count, palette and texture coordinates.
    Bytes b = BinaryHeader(version, 1, {0x000000FF}, {{0.25f, 0.75f}});
    // From version 2.0 positions are floats; below it they are bytes with a per-frame offset and
    // scale, here 0 and 1, so both layouts read back as (1, 2, 3).
    if (version >= 2.0)
        PutFloatFrame(b, {{1, 2, 3, 5, 0}});
    else
        PutByteFrame(b, {0, 0, 0}, {1, 1, 1}, {{1, 2, 3, 5, 0}});
    return b.data;
}

struct VersionCase {
    double version;
    bool loads;
    const char* message;  // the version line logged when refused
};

// Names each parameter by its version in Google Test's failure output.
void PrintTo(const VersionCase& c, std::ostream* out) { *out << "version " << c.version; }

class BinaryVersions : public DddTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(BinaryVersions, OnlyVersionsFrom102To20Load) {
    const VersionCase& c = GetParam();
    // 1.01 and 2.01 lie just outside the accepted range, and NaN fails every comparison but must
    // still be refused.
    EXPECT_EQ(LoadBytes("v.ddd", OneVertexFile(c.version)), c.loads);
    if (c.loads) {
        ASSERT_EQ(object.frames.size(), 1u);
        ASSERT_EQ(object.frames[0].vertices.size(), 1u);
        const Vertex3D& v = object.frames[0].vertices[0];
        EXPECT_EQ(v.position[0], 1.0f);
        EXPECT_EQ(v.position[1], 2.0f);
        EXPECT_EQ(v.position[2], 3.0f);
        // A successful load writes nothing to the log.
        EXPECT_EQ(Log(), "");
    } else {
        // A refused file leaves the object empty and logs the version line, with two decimals,
        // followed by the file's read error lines.
        EXPECT_TRUE(object.frames.empty());
        EXPECT_TRUE(object.palette.empty());
        EXPECT_EQ(Log(), std::string(c.message) + ReadErrorLines("v.ddd"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BinaryVersions,
                         ::testing::Values(VersionCase{1.01, false, "Wrong .ddd version: 1.01. Can use 1.02-2.00\n"},
                                           VersionCase{1.02, true, ""}, VersionCase{1.5, true, ""},
                                           VersionCase{2.0, true, ""},
                                           VersionCase{2.01, false, "Wrong .ddd version: 2.01. Can use 1.02-2.00\n"},
                                           VersionCase{-3.0, false, "Wrong .ddd version: -3.00. Can use 1.02-2.00\n"},
                                           VersionCase{NAN, false, "Wrong .ddd version: nan. Can use 1.02-2.00\n"}));

TEST_F(DddTest, QuantisedPositionsAreByteMinusOffsetTimesScale) {
    Bytes b = BinaryHeader(1.5, 1, {0x000000FF}, {{0, 0}, {0, 0}});
    // Each byte has the offset subtracted and is then scaled: (20 - 10) * 0.5 = 5, and (255 - 10)
    // * 0.5 = 122.5.
    PutByteFrame(b, {10, 10, 10}, {0.5f, 0.5f, 0.5f}, {{10, 20, 30, 0, 0}, {0, 255, 12, 0, 0}});
    ASSERT_TRUE(LoadBytes("q.ddd", b.data));
    const auto& v = object.frames[0].vertices;
    EXPECT_EQ(v[0].position[0], 0.0f);
    EXPECT_EQ(v[0].position[1], 5.0f);
    EXPECT_EQ(v[0].position[2], 10.0f);
    EXPECT_EQ(v[1].position[0], -5.0f);
    EXPECT_EQ(v[1].position[1], 122.5f);
    EXPECT_EQ(v[1].position[2], 1.0f);
}

TEST_F(DddTest, TextureCoordinatesFollowTheVertexIndexAndOldVersionsNegateV) {
    for (double version : {1.5, 2.0}) {
        // There are three texture coordinates for two vertices; more than the vertices is
        // accepted, fewer is refused below.
        Bytes b = BinaryHeader(version, 2, {0x000000FF}, {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}});
        for (int f = 0; f < 2; ++f) {
            if (version >= 2.0)
                PutFloatFrame(b, {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
            else
                PutByteFrame(b, {0, 0, 0}, {1, 1, 1}, {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
        }
        ASSERT_TRUE(LoadBytes("t.ddd", b.data)) << version;
        float sign = version >= 2.0 ? 1.0f : -1.0f;
        // Both frames carry the same coordinates, since the coordinates follow the vertex index,
        // not the frame.
        for (const Frame3D& frame : object.frames) {
            ASSERT_EQ(frame.vertices.size(), 2u);
            EXPECT_EQ(frame.vertices[0].u, 0.1f);
            EXPECT_EQ(frame.vertices[0].v, sign * 0.2f) << version;
            EXPECT_EQ(frame.vertices[1].u, 0.3f);
            EXPECT_EQ(frame.vertices[1].v, sign * 0.4f) << version;
        }
    }
}

struct ColourCase {
    uint32_t colour;
    float r, g, b;
};

// The low byte is red: 0x00336699 gives red 0x99 and blue 0x33; 0xFFFFFFFB keeps red at 251/255,
// yet the next four values, whose low bytes are even higher, all become plain white.
TEST_F(DddTest, PaletteColoursBecomeFloatsAndTheFourTopValuesWhite) {
    const ColourCase cases[] = {
        {0x00000000, 0, 0, 0},
        {0x00336699, 0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f},
        {0xAB0000FF, 1, 0, 0},  // the high byte is not used
        {0xFFFFFFFB, 251 / 255.0f, 1, 1},
        {0xFFFFFFFC, 1, 1, 1},
        {0xFFFFFFFD, 1, 1, 1},
        {0xFFFFFFFE, 1, 1, 1},
        {0xFFFFFFFF, 1, 1, 1},
    };
    std::vector<uint32_t> palette;
    std::vector<FloatVertex> vertices;
    std::vector<std::array<float, 2>> texture;
    for (const ColourCase& c : cases) {
        // Vertex i uses palette entry i, and there is one texture coordinate per vertex.
        vertices.push_back({0, 0, 0, 0, static_cast<uint8_t>(palette.size())});
        palette.push_back(c.colour);
        texture.push_back({0, 0});
    }
    Bytes b = BinaryHeader(2.0, 1, palette, texture);
    PutFloatFrame(b, vertices);
    ASSERT_TRUE(LoadBytes("c.ddd", b.data));
    EXPECT_EQ(object.palette, palette);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Vertex3D& v = object.frames[0].vertices[i];
        SCOPED_TRACE(i);
        // colour keeps the raw palette value, high byte included; only rgba is converted.
        EXPECT_EQ(v.colour, cases[i].colour);
        EXPECT_EQ(v.paletteIndex, i);
        EXPECT_FLOAT_EQ(v.rgba[0], cases[i].r);
        EXPECT_FLOAT_EQ(v.rgba[1], cases[i].g);
        EXPECT_FLOAT_EQ(v.rgba[2], cases[i].b);
        // Alpha is always 1.
        EXPECT_EQ(v.rgba[3], 1.0f);
    }
}

TEST_F(DddTest, NormalIndicesSelectTheUnitNormalTableAndZeroBeyondIt) {
    struct NormalCase {
        uint8_t index;
        float x, y, z;
    };
    // Entries of the published table, and indices past its 162 entries.
    const NormalCase cases[] = {
        {0, -0.525731f, 0.0f, 0.850651f}, {5, 0, 0, 1}, {161, -0.688191f, -0.587785f, -0.425325f},
        {162, 0, 0, 0},                   {200, 0, 0, 0}, {255, 0, 0, 0},
    };
    std::vector<FloatVertex> vertices;
    std::vector<std::array<float, 2>> texture;
    for (const NormalCase& c : cases) {
        // The fourth field is the normal index and the fifth the palette index.
        vertices.push_back({0, 0, 0, c.index, 0});
        texture.push_back({0, 0});
    }
    Bytes b = BinaryHeader(2.0, 1, {0x000000FF}, texture);
    PutFloatFrame(b, vertices);
    ASSERT_TRUE(LoadBytes("n.ddd", b.data));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Vertex3D& v = object.frames[0].vertices[i];
        SCOPED_TRACE(static_cast<int>(cases[i].index));
        // The comparison is exact, so the loader's entries must equal these float literals.
        EXPECT_EQ(v.normal[0], cases[i].x);
        EXPECT_EQ(v.normal[1], cases[i].y);
        EXPECT_EQ(v.normal[2], cases[i].z);
    }
}

TEST_F(DddTest, EveryTableNormalHasUnitLength) {
    std::vector<FloatVertex> vertices;
    std::vector<std::array<float, 2>> texture;
    for (int i = 0; i < 162; ++i) {
        vertices.push_back({0, 0, 0, static_cast<uint8_t>(i), 0});
        texture.push_back({0, 0});
    }
    // A one-entry palette with every vertex on index 0, so only the normals vary.
    Bytes b = BinaryHeader(2.0, 1, {0}, texture);
    PutFloatFrame(b, vertices);
    ASSERT_TRUE(LoadBytes("u.ddd", b.data));
    for (int i = 0; i < 162; ++i) {
        const float* n = object.frames[0].vertices[static_cast<size_t>(i)].normal;
        // The table holds six decimal places, hence the tolerance of 2e-6.
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 2e-6) << i;
    }
}

// A valid two-frame file in the quantised layout: every shorter prefix of it
// is refused.
std::string TwoFrameFile() {
    // Version 1.5, two frames of three vertices, a two-entry palette used by indices 0 and 1, and
    // a second frame with offset 1 and scale 2.
    Bytes b = BinaryHeader(1.5, 2, {0x00112233, 0xFFFFFFFF}, {{0, 0}, {1, 0}, {0, 1}});
    PutByteFrame(b, {0, 0, 0}, {1, 1, 1}, {{1, 2, 3, 4, 0}, {5, 6, 7, 8, 1}, {9, 10, 11, 12, 0}});
    PutByteFrame(b, {1, 1, 1}, {2, 2, 2}, {{1, 2, 3, 4, 0}, {5, 6, 7, 8, 1}, {9, 10, 11, 12, 0}});
    return b.data;
}

TEST_F(DddTest, EveryTruncationOfAValidFileIsRefused) {
    const std::string whole = TwoFrameFile();
    // The whole file loads, so each failure below comes from the cut alone.
    ASSERT_TRUE(LoadBytes("whole.ddd", whole));
    ASSERT_EQ(object.frames.size(), 2u);
    // Four bytes or more keep the magic; shorter ones read as text and fail there.
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        // The log only grows, so each step compares just what it added.
        std::string before = Log();
        EXPECT_FALSE(LoadBytes("cut.ddd", whole.substr(0, n)));
        EXPECT_TRUE(object.frames.empty());
        // A cut adds only the read error lines, never the version line.
        EXPECT_EQ(Log().substr(before.size()), ReadErrorLines("cut.ddd"));
    }
}

struct CorruptCase {
    const char* what;
    std::string bytes;
};

std::vector<CorruptCase> CorruptFiles() {
    std::vector<CorruptCase> cases;
    // The header is taken by value, so each case appends a frame to its own copy.
    auto frame = [](Bytes b, std::vector<FloatVertex> v) {
        PutFloatFrame(b, v);
        return b.data;
    };
    // The palette has entries 0 and 1, so index 2 is one past it.
    cases.push_back({"palette index past the palette", frame(BinaryHeader(2.0, 1, {1, 2}, {{0, 0}}), {{0, 0, 0, 0, 2}})});
    cases.push_back({"empty palette", frame(BinaryHeader(2.0, 1, {}, {{0, 0}}), {{0, 0, 0, 0, 0}})});
    // One texture coordinate for two vertices.
    cases.push_back({"fewer texture coordinates than vertices",
                     frame(BinaryHeader(2.0, 1, {1}, {{0, 0}}), {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}})});
    cases.push_back({"negative frame count", frame(BinaryHeader(2.0, -1, {1}, {{0, 0}}), {{0, 0, 0, 0, 0}})});
    // 0x7FFFFFFF frames are claimed while one follows.
    cases.push_back({"frame count past the end", frame(BinaryHeader(2.0, 0x7FFFFFFF, {1}, {{0, 0}}), {{0, 0, 0, 0, 0}})});
    Bytes hugePalette;
    // The bytes are written by hand so a count can claim far more entries than the bytes that
    // follow.
    hugePalette.I32(13021975).F64(2.0).I32(1).I32(0x7FFFFFFF).I32(1).U32(0);
    cases.push_back({"palette count past the end", hugePalette.data});
    Bytes negativeTexture;
    negativeTexture.I32(13021975).F64(2.0).I32(0).I32(0).I32(-5);
    cases.push_back({"negative texture coordinate count", negativeTexture.data});
    Bytes hugeTexture;
    // 0x10000000 pairs of 4-byte floats would take 2^31 bytes, one past the largest int32, while
    // one pair follows.
    hugeTexture.I32(13021975).F64(2.0).I32(0).I32(0).I32(0x10000000).F32(0).F32(0);
    cases.push_back({"texture coordinate count past the end", hugeTexture.data});
    Bytes hugeFrame = BinaryHeader(2.0, 1, {1}, {{0, 0}});
    // One vertex of three floats and two bytes follows a count of 0x7FFFFFFF.
    hugeFrame.I32(0x7FFFFFFF).F32(0).F32(0).F32(0).U8(0).U8(0);
    cases.push_back({"vertex count past the end", hugeFrame.data});
    Bytes negativeFrame = BinaryHeader(2.0, 1, {1}, {{0, 0}});
    // A vertex count of -1 with nothing after it.
    negativeFrame.I32(-1);
    cases.push_back({"negative vertex count", negativeFrame.data});
    return cases;
}

TEST_F(DddTest, CorruptedCountsAndIndicesAreRefused) {
    for (const CorruptCase& c : CorruptFiles()) {
        SCOPED_TRACE(c.what);
        std::string before = Log();
        // Every corrupt file is refused, leaving the object and its palette empty and logging only
        // the read error lines.
        EXPECT_FALSE(LoadBytes("bad.ddd", c.bytes));
        EXPECT_TRUE(object.frames.empty());
        EXPECT_TRUE(object.palette.empty());
        EXPECT_EQ(Log().substr(before.size()), ReadErrorLines("bad.ddd"));
    }
}

TEST_F(DddTest, AFailedLoadEmptiesAnObjectThatHeldFrames) {
    ASSERT_TRUE(LoadBytes("good.ddd", TwoFrameFile()));
    ASSERT_FALSE(object.frames.empty());
    // The first 40 bytes of a file that loaded are refused, and the frames of the earlier load go
    // as well.
    EXPECT_FALSE(LoadBytes("bad.ddd", TwoFrameFile().substr(0, 40)));
    EXPECT_TRUE(object.frames.empty());
    EXPECT_TRUE(object.palette.empty());
}

TEST_F(DddTest, AFileThatCannotBeOpenedFailsWithoutALogLine) {
    EXPECT_FALSE(LoadDddObject(object, Rt(files / "missing.ddd")));
    // Neither a missing file nor a folder writes a log line, unlike a file that opens but is
    // corrupt.
    EXPECT_FALSE(LoadDddObject(object, Rt(files.path)));  // a folder
    EXPECT_EQ(Log(), "");
}

TEST_F(DddTest, MemoryFileNamesAndBackslashPathsLoad) {
    std::string bytes = TwoFrameFile();
    // The registered bytes get a name that LoadDddObject accepts like a path.
    RtString name = MemoryFileRegister(bytes.data(), bytes.size());
    EXPECT_TRUE(LoadDddObject(object, name));
    EXPECT_EQ(object.frames.size(), 2u);
    // Unregistering is keyed by the data pointer; after it the same name no longer loads.
    MemoryFileUnregister(bytes.data());
    EXPECT_FALSE(LoadDddObject(object, name));  // no longer registered

    WriteFile(files / "slash.ddd", bytes);
    std::string backslashed = files / "slash.ddd";
    // Every separator is turned into a backslash, and the same file still loads.
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    EXPECT_TRUE(LoadDddObject(object, Rt(backslashed)));
    EXPECT_EQ(object.frames.size(), 2u);
}

TEST_F(DddTest, FilesNotOnDiskAreTakenFromTheDataPack) {
    WriteFile(files / "ship.ddd", TwoFrameFile());
    WriteFile(files / "ship.txt", "DDDA 1.0 0 1 255 0 0 3 0 0 1 0 2 0 1 3 0 0 0 1 0 0 0 1 0");
    std::string pack = files / "pack.bin";
    // The pack is built by the ztxpack program from the binary file and the text file.
    RunResult r = ztx_test::Run({BuiltProgram("ztxpack"), "build", pack, files / "ship.ddd", files / "ship.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    DataPacksCreate();
    SetDataPacks(Rt(pack), Rt(pack));
    // Not on disk under these names: the pack's members of the same file names.
    EXPECT_TRUE(LoadDddObject(object, Rt(files / "Media\\SHIP.DDD")));
    EXPECT_EQ(object.frames.size(), 2u);
    EXPECT_TRUE(LoadDddObject(object, Rt(files / "models/ship.txt")));
    // The text file gives one frame of four vertices.
    EXPECT_EQ(object.frames.at(0).vertices.size(), 4u);
    // A name that is neither on disk nor in the pack fails.
    EXPECT_FALSE(LoadDddObject(object, Rt(files / "Media/boat.ddd")));
    DataPacksShutdown();
}

}  // namespace
}  // namespace ztx_test

// The mesh converter: OBJ meshes to binary 3D object files, and those to the
// text encoding, checked by loading what it wrote with the engine's loader.
#include "ddd_fixture.h"

namespace ztx_test {
namespace {

// Material library that kObj names with its mtllib line; WriteMesh stores it as parts.mtl beside
// the OBJ so the relative name resolves. The Kd colours are the ones the first test finds packed:
// red as 0xFF, and teal's 0.5 components as 128 each.
const char kMtl[] =
    "# two materials\n"
    "newmtl red\n"
    "Ka 0 0 0\n"
    "Kd 1 0 0\n"
    "newmtl teal\n"
    "Kd 0 0.5 0.5\n";

// A red textured quad facing +z and a teal triangle without normals (its face
// normal then points along -x), using the corner forms v/vt/vn, v//vn, v and
// negative indices.
const char kObj[] =
    "# test mesh\n"
    "mtllib parts.mtl\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\n"
    "o quad\n"
    "usemtl red\n"
    "f 1/1/1 2/2/1 3/3/1 4/4/1\n"
    "v 0 0 5\r\nv 0 2 5\nv 0 0 7\n"
    "usemtl teal\n"
    "s off\n"
    "f -3 -1 -2\n";

// Runs the built ztxmesh program inside the fixture's files folder and reads what it wrote back
// through the engine's own loader.
class Converter : public DddTest {
protected:
    // The program path goes first, so args hold only the command words; relative names such as
    // mesh.obj resolve against files.path, the working folder handed to Run.
    RunResult Mesh(const std::vector<std::string>& args) {
        std::vector<std::string> argv{BuiltProgram("ztxmesh")};
        argv.insert(argv.end(), args.begin(), args.end());
        return ztx_test::Run(argv, files.path);
    }
    // Loads and prepares a file; empty object on failure.
    Object3D Prepared(const std::string& path) {
        Object3D o;
        EXPECT_TRUE(LoadDddObject(o, Rt(path))) << path;
        // ObjectPrepare runs even after a failed load, so a failure yields a prepared empty
        // object; the tests read the triangle lists it leaves in subMeshes.
        ObjectPrepare(o);
        return o;
    }
    void WriteMesh() {
        WriteFile(files / "parts.mtl", kMtl);
        WriteFile(files / "mesh.obj", kObj);
    }
};

// Compares the prepared triangles of two objects with exact equality, since both conversion routes
// must reproduce the values bit for bit. Each object must hold exactly one submesh; a failed
// ASSERT returns from this helper only, so the caller carries on.
void ExpectSameTriangles(const Object3D& a, const Object3D& b, bool compareNormals) {
    ASSERT_EQ(a.subMeshes.size(), 1u);
    ASSERT_EQ(b.subMeshes.size(), 1u);
    const auto& fa = a.subMeshes[0].frames;
    const auto& fb = b.subMeshes[0].frames;
    ASSERT_EQ(fa.size(), fb.size());
    for (size_t f = 0; f < fa.size(); ++f) {
        ASSERT_EQ(fa[f].vertices.size(), fb[f].vertices.size()) << f;
        for (size_t i = 0; i < fa[f].vertices.size(); ++i) {
            const Vertex3D& x = fa[f].vertices[i];
            const Vertex3D& y = fb[f].vertices[i];
            // Frame and vertex in one number: frame 1, vertex 7 is shown as 1007, which stays
            // unambiguous while a frame has fewer than 1000 vertices.
            SCOPED_TRACE(f * 1000 + i);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(x.position[k], y.position[k]);
                if (compareNormals) {
                    EXPECT_EQ(x.normal[k], y.normal[k]);
                }
            }
            EXPECT_EQ(x.u, y.u);
            EXPECT_EQ(x.v, y.v);
            EXPECT_EQ(x.colour, y.colour);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(x.rgba[k], y.rgba[k]);
        }
        // The radius is compared per frame, so a lost frame bound shows up even when every vertex
        // matches.
        EXPECT_EQ(fa[f].radius, fb[f].radius);
    }
}

TEST_F(Converter, ObjBecomesABinaryFileWithColoursTexturesAndTableNormals) {
    WriteMesh();
    RunResult r = Mesh({"to-binary", "mesh.obj", "mesh.ddd"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string bytes = ReadFile(files / "mesh.ddd");
    // The version is an 8-byte double at offset 4, so at least 12 bytes are needed before reading
    // it.
    ASSERT_GE(bytes.size(), 12u);
    double version;
    // memcpy reads the double without an aligned access into the string's bytes; it is taken in
    // host byte order.
    std::memcpy(&version, bytes.data() + 4, 8);
    EXPECT_EQ(version, 2.0);

    Object3D o = Prepared(files / "mesh.ddd");
    ASSERT_EQ(o.frames.size(), 1u);
    const auto& v = o.frames[0].vertices;
    // The triangle first (list mode), then the quad as a fan.
    ASSERT_EQ(v.size(), 3u + 1u + 4u);
    // Colours pack red in the low byte, green in the next and blue in the third, so Kd 0 0.5 0.5
    // gives 128 in green and blue.
    const uint32_t teal = 0 | 128u << 8 | 128u << 16, red = 0xFF;
    // Face "f -3 -1 -2" counts back from the last of the seven positions: -3 is position 5
    // (0,0,5), -1 is position 7 (0,0,7) and -2 is position 6 (0,2,5). The edges (0,0,2) and
    // (0,2,0) cross to (-4,0,0), hence the -x normal.
    const float triangle[3][3] = {{0, 0, 5}, {0, 0, 7}, {0, 2, 5}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].colour, teal);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(v[i].position[k], triangle[i][k]);
        // Face normal (-1, 0, 0) is one of the table's normals.
        EXPECT_EQ(v[i].normal[0], -1.0f);
        EXPECT_EQ(v[i].normal[1], 0.0f);
        EXPECT_EQ(v[i].normal[2], 0.0f);
    }
    // v[3] is a marker record whose colour kMarkerFan switches to fan mode; the quad's four
    // corners follow it.
    EXPECT_EQ(v[3].colour, kMarkerFan);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Vertex3D& c = v[4 + i];
        EXPECT_EQ(c.colour, red);
        EXPECT_EQ(c.u, uv[i][0]);
        // The loader stores v negated, so vt 1 1 comes out as u 1, v -1.
        EXPECT_EQ(c.v, -uv[i][1]);
        EXPECT_EQ(c.normal[2], 1.0f);
    }
    // The palette lists teal, the fan marker and red in the order the vertex list above first uses
    // them.
    EXPECT_EQ(o.palette, (std::vector<uint32_t>{teal, kMarkerFan, red}));
    // One triangle and the quad's two.
    EXPECT_EQ(o.subMeshes[0].frames[0].vertices.size(), 9u);
}

TEST_F(Converter, BinaryToTextAndObjToTextLoadAsTheSameTriangles) {
    WriteMesh();
    ASSERT_EQ(Mesh({"to-binary", "mesh.obj", "mesh.ddd"}).status, 0);
    RunResult r = Mesh({"to-text", "mesh.ddd", "mesh.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The text encoding starts with the four characters DDDA.
    ASSERT_EQ(ReadFile(files / "mesh.txt").substr(0, 4), "DDDA");
    Object3D binary = Prepared(files / "mesh.ddd");
    // The text file must load to exactly the triangles of the binary it came from, normals
    // included.
    ExpectSameTriangles(binary, Prepared(files / "mesh.txt"), true);

    // Straight from the OBJ: the same triangles (normals here are not rounded
    // to the table, and these ones are in it).
    ASSERT_EQ(Mesh({"to-text", "mesh.obj", "direct.txt"}).status, 0);
    ExpectSameTriangles(binary, Prepared(files / "direct.txt"), true);
    // None of the loads or preparations above may have written to the fixture's log.
    EXPECT_EQ(Log(), "");
}

TEST_F(Converter, StripsAndSeveralFramesSurviveTheTextRoundTrip) {
    // Two frames: a strip of five corners, then a list triangle, moved in frame 1.
    std::vector<std::array<float, 2>> texture;
    // Ten texture pairs, (0,0), (0.1,0.2) up to (0.9,1.8).
    for (int i = 0; i < 10; ++i) texture.push_back({i * 0.1f, i * 0.2f});
    // Palette entries 0 to 3 are the strip marker, a colour, the list marker and white. In the
    // records below, the last field picks one of them: 0 and 2 for the markers, 1 for the five
    // strip corners and 3 for the triangle.
    Bytes withCorner = BinaryHeader(2.0, 2, {kMarkerStrip, 0x102030, kMarkerList, 0x00FFFFFF}, texture);
    // Frame 0 keeps z as given, and frame 1 moves every corner by 3 in z; the marker records stay
    // at the origin.
    for (float dz : {0.0f, 3.0f}) {
        PutFloatFrame(withCorner, {{0, 0, 0, 0, 0}, {0, 0, dz, 5, 1}, {1, 0, dz, 5, 1}, {0, 1, dz, 5, 1},
                                   {1, 1, dz, 5, 1}, {0, 2, dz, 5, 1}, {0, 0, 0, 0, 2}, {4, 4, dz, 200, 3},
                                   {5, 4, dz + 1, 7, 3}, {4, 5, dz, 9, 3}});
    }
    WriteFile(files / "strip.ddd", withCorner.data);
    RunResult r = Mesh({"to-text", "strip.ddd", "strip.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    Object3D binary = Prepared(files / "strip.ddd");
    // A strip of five corners makes 5 - 2 = 3 triangles, and the list adds one, giving 12 vertices
    // in frame 1.
    ASSERT_EQ(binary.subMeshes[0].frames[1].vertices.size(), 3u * 3u + 3u);
    ExpectSameTriangles(binary, Prepared(files / "strip.txt"), true);
}

// One failing invocation: args are the command words, obj is written to in.obj when not empty,
// status is the expected exit status.
struct FailureCase {
    const char* what;
    std::vector<std::string> args;
    std::string obj;
    int status;
    const char* message;  // part of standard error
};

TEST_F(Converter, BadUsageAndBadInputFailWithAMessage) {
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // 300 materials of distinct colours, one triangle each.
    std::string mtl, faces;
    // i % 20 runs over 0..19 and i / 20 over 0..14, so the 300 (red, green) pairs in steps of 1/19
    // are all distinct colours.
    for (int i = 0; i < 300; ++i) {
        mtl += "newmtl m" + std::to_string(i) + "\nKd " + std::to_string((i % 20) / 19.0) + " " +
               std::to_string((i / 20) / 19.0) + " 0\n";
        // Every face reuses the same triangle with its own material, so each adds one more colour.
        faces += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
    }
    WriteFile(files / "many.mtl", mtl);
    // Usage errors exit with 2 and input errors with 1.
    const FailureCase cases[] = {
        {"no arguments", {}, "", 2, "Usage"},
        {"unknown command", {"to-png", "a.obj", "b"}, "", 2, "Usage"},
        {"to-binary from a non-OBJ", {"to-binary", "a.ddd", "b"}, "", 2, "OBJ"},
        {"missing input", {"to-binary", "none.obj", "b.ddd"}, "", 1, "none.obj: cannot be read"},
        {"face index past the positions", {"to-binary", "in.obj", "b.ddd"}, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", 1,
         "in.obj:4: bad face corner \"4\""},
        {"face of two corners", {"to-binary", "in.obj", "b.ddd"}, "v 0 0 0\nv 1 0 0\nf 1 2\n", 1, "in.obj:3: a face needs"},
        {"bad number", {"to-binary", "in.obj", "b.ddd"}, "v 0 zero 0\n", 1, "in.obj:1: v needs three numbers"},
        {"no faces", {"to-binary", "in.obj", "b.ddd"}, "v 0 0 0\n", 1, "no faces"},
        {"missing material library", {"to-binary", "in.obj", "b.ddd"}, "mtllib gone.mtl\n", 1, "gone.mtl: cannot be read"},
        {"more colours than a palette holds", {"to-binary", "in.obj", "b.ddd"}, "mtllib many.mtl\n" + triangle + faces,
         1, "more than 256 distinct colours"},
        {"to-text from an unreadable object file", {"to-text", "junk.ddd", "b.txt"}, "", 1, "junk.ddd: not a readable"},
    };
    // The content is plain text, so the last case sees a file that exists but is no object file.
    WriteFile(files / "junk.ddd", "not a mesh");
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // in.obj is only rewritten for cases that carry OBJ text; the cases without it name other
        // inputs.
        if (!c.obj.empty()) WriteFile(files / "in.obj", c.obj);
        RunResult r = Mesh(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // No failing case may leave a b.ddd output behind.
        EXPECT_FALSE(FileExists(files / "b.ddd"));
    }
    // Within 256 colours the same faces convert.
    faces.resize(faces.find("usemtl m256"));
    WriteFile(files / "in.obj", "mtllib many.mtl\n" + triangle + faces);
    EXPECT_EQ(Mesh({"to-binary", "in.obj", "ok.ddd"}).status, 0);
}

// Help goes to standard output with status 0.
TEST_F(Converter, HelpDescribesTheCommands) {
    RunResult r = Mesh({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("ztxmesh to-binary MODEL.obj OUTPUT"), std::string::npos);
    EXPECT_NE(r.out.find("ztxmesh to-text INPUT OUTPUT"), std::string::npos);
}

}  // namespace
}  // namespace ztx_test

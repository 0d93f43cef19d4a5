// The 3D view drawn into a real window and read back: lights, fog, culling,
// object drawing (colours, texture, blended frames), world-space marks and the
// stencil shadow pass with its end in ShowScreen; a view on an offscreen
// surface and the shader samplers a view sets.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/3d/objects3d.h"
#include "engine/3d/view3d.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/gl_extensions.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/pixel_buffer.h"
#include "engine/gfx/shaders.h"
#include "engine/gfx/sprites.h"
#include "engine/gfx/surfaces.h"
#include "runtime/core/project_settings.h"
#include "gfx_fixture.h"

namespace gfx_test {
namespace {

using P3 = std::array<float, 3>;

struct Scene3DTest : WindowTest {
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        View3DStartup(gMeridian);
        ClearScreen(0);
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    void TearDown() override {
        View3DShutdown();
        Objects3DShutdown();
        WindowTest::TearDown();
    }
    // The window pixel where a world point lands.
    Rgb At(float x, float y, float z) {
        double sx = 0, sy = 0, depth = 0;
        WorldToScreen(x, y, z, &sx, &sy, &depth);
        return ReadWindow().At(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
    }
};

Vertex3D V(P3 p, P3 normal, uint32_t colour, float u = 0, float v = 0) {
    Vertex3D out{};
    for (int k = 0; k < 3; ++k) {
        out.position[k] = p[k];
        out.normal[k] = normal[k];
    }
    out.u = u;
    out.v = v;
    out.colour = colour;
    out.rgba[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    out.rgba[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out.rgba[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    out.rgba[3] = 1.0f;
    return out;
}

// A square in the plane z = 0 (side 2s, centre (cx, cy)), counter-clockwise
// seen from +z unless turned round.
std::vector<Vertex3D> Square(float cx, float cy, float s, uint32_t colour, bool clockwise = false) {
    const P3 n = {0, 0, clockwise ? -1.0f : 1.0f};
    Vertex3D a = V({cx - s, cy - s, 0}, n, colour, 0, 0), b = V({cx + s, cy - s, 0}, n, colour, 1, 0),
             c = V({cx + s, cy + s, 0}, n, colour, 1, 1), d = V({cx - s, cy + s, 0}, n, colour, 0, 1);
    if (clockwise) return {a, c, b, a, d, c};
    return {a, b, c, a, c, d};
}

// A cube (half side h, centre c) wound counter-clockwise seen from outside.
std::vector<Vertex3D> Cube(P3 c, float h, uint32_t colour) {
    std::vector<Vertex3D> out;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            P3 n{};
            n[axis] = side;
            auto corner = [&](float a, float b) {
                P3 p = c;
                p[axis] += side * h;
                p[u] += a * h;
                p[v] += b * h * side;  // mirrored on the negative side keeps the outside winding
                return V(p, n, colour);
            };
            const Vertex3D p00 = corner(-1, -1), p10 = corner(1, -1), p11 = corner(1, 1), p01 = corner(-1, 1);
            for (const Vertex3D& x : {p00, p10, p11, p00, p11, p01}) out.push_back(x);
        }
    return out;
}

void MakeObject(int32_t slot, const std::vector<std::vector<Vertex3D>>& frames) {
    if (gObjects3D.slots.empty()) gObjects3D.slots.resize(kObjectSlots);
    Object3D& o = gObjects3D.slots[static_cast<size_t>(slot)];
    ObjectReset(o);
    for (const auto& f : frames) o.frames.push_back({f});
    ObjectPrepare(o);
}

bool Near(Rgb got, Rgb want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

constexpr uint32_t kWhite = 0xFFFFFF;

struct LightCase {
    const char* what;
    int32_t colour;
    P3 position, direction;
    double cutoff;
    Rgb want;
};

TEST_F(Scene3DTest, LightsColourTheSquareByTheirKind) {
    MakeObject(1, {Square(0, 0, 3, kWhite)});
    // Lit by one light: its colour on the white material, plus the model's 0.2 x 0.2 ambient.
    // Lighting is computed at the corners, so the placed lights stand far off.
    const LightCase cases[] = {
        {"directional along -z", 0x0000FF, {0, 0, 0}, {0, 0, -1}, 180, {255, 10, 10}},
        {"directional along +z: the back is lit, the front dark", 0x0000FF, {0, 0, 0}, {0, 0, 1}, 180, {10, 10, 10}},
        {"ambient-like (no position, no direction)", 0x00FF00, {0, 0, 0}, {0, 0, 0}, 45, {10, 255, 10}},
        {"a point light far in front", 0xFF0000, {0, 0, 50}, {0, 0, 0}, 120, {10, 10, 255}},
        {"a spot light turned away", 0xFFFFFF, {0, 0, 50}, {0, 0, 1}, 45, {10, 10, 10}},
        {"a spot light turned toward it", 0xFFFFFF, {0, 0, 50}, {0, 0, -1}, 45, {255, 255, 255}},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClearScreen(0);
        Make3D(1, 100, 60);
        Camera(0, 0, 10, 0, 0, 0);
        Light(0, c.colour, c.position[0], c.position[1], c.position[2], c.direction[0], c.direction[1], c.direction[2],
              c.cutoff);
        Movement(0, 0, 0);
        DrawObject(1, 0, -1);
        const Rgb got = At(0, 0, 0);
        EXPECT_TRUE(Near(got, c.want, 6)) << got;
        Light(0, 0, 0, 0, 0, 0, 0, 0, 0);  // off: lighting goes with the last light
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    }
}

TEST_F(Scene3DTest, LinearFogBlendsTowardItsColourBetweenStartAndEnd) {
    MakeObject(1, {Square(0, 0, 3, kWhite)});
    struct FogCase {
        const char* what;
        double start, end;
        Rgb want;
    } cases[] = {
        {"halfway between 5 and 15", 5, 15, {128, 255, 128}},
        {"before the start", 12, 30, {255, 255, 255}},
        {"past the end", 2, 8, {0, 255, 0}},
        {"0 and 0: near and far of the view (1, 19)", 0, 0, {128, 255, 128}},
    };
    for (const FogCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClearScreen(0);
        Make3D(1, 19, 60);
        Camera(0, 0, 10, 0, 0, 0);
        Fog(0x00FF00, 0, c.start, c.end);
        Movement(0, 0, 0);
        DrawObject(1, 0, -1);
        const Rgb got = At(0, 0, 0);
        EXPECT_TRUE(Near(got, c.want, 6)) << got;
        Fog(-1, 0, 0, 0);
    }
}

TEST_F(Scene3DTest, CullModeDropsTheBackFaceOnly) {
    MakeObject(1, {Square(0, 0, 3, 0x00FF00, /*clockwise=*/true)});
    struct CullCase {
        int32_t mode;
        bool visible;
    } cases[] = {{0, true}, {-1, false}, {1, true}, {7, true}, {-7, false}};
    for (const CullCase& c : cases) {
        SCOPED_TRACE(c.mode);
        ClearScreen(0);
        Make3D(1, 100, 60);
        Camera(0, 0, 10, 0, 0, 0);
        CullMode(c.mode);
        Movement(0, 0, 0);
        DrawObject(1, 0, -1);
        EXPECT_EQ(At(0, 0, 0), (c.visible ? Rgb{0, 255, 0} : Rgb{0, 0, 0}));
    }
}

TEST_F(Scene3DTest, ObjectsDrawWithTextureTransformAndBlendedFrames) {
    // Frame 0 on the left, frame 1 on the right: frame 0.5 lies in the middle.
    MakeObject(1, {Square(-4, 0, 1, kWhite), Square(4, 0, 1, kWhite)});
    RtArray<int32_t> pixels;
    Dim(pixels, 16);
    for (int i = 0; i < 16; ++i) ::At(pixels, i) = 0xFF0000 | 0xFF000000;  // blue, opaque
    ASSERT_TRUE(MemoryToSprite(pixels, 5, 4, 4));
    Make3D(1, 100, 60);
    Camera(0, 0, 10, 0, 0, 0);
    Movement(0, 0, 0);
    DrawObject(1, 0.5, 5);
    EXPECT_EQ(At(0, 0, 0), (Rgb{0, 0, 255})) << "the blended frame, textured";
    EXPECT_EQ(At(-4, 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(4, 0, 0), (Rgb{0, 0, 0}));
    Movement(0, 3, 0);
    DrawObject(1, 1, -1);  // frame 1, moved up, untextured: its white vertex colour
    EXPECT_EQ(At(4, 3, 0), (Rgb{255, 255, 255}));
    DrawObject(1, 2, -1);  // past the last frame: back to frame 0
    EXPECT_EQ(At(-4, 3, 0), (Rgb{255, 255, 255}));
}

TEST_F(Scene3DTest, PointsAndLinesLandWhereTheWorldPointsProject) {
    Make3D(1, 100, 60);
    Camera(0, 0, 10, 0, 0, 0);
    Dot3D(-2, 1, 0, 12, 0x00FFFF);  // yellow
    Line3D(1, -2, 0, 3, -2, 0, 5, 0xFF00FF);  // magenta
    EXPECT_EQ(At(-2, 1, 0), (Rgb{255, 255, 0}));
    EXPECT_EQ(At(2, -2, 0), (Rgb{255, 0, 255}));
    EXPECT_EQ(At(0, 0, 0), (Rgb{0, 0, 0}));
}

// On a turned screen, points convert to and from the logical screen the
// program draws on and reads the pointer in.
TEST_F(Scene3DTest, WorldAndScreenPointsMeetOnATurnedScreen) {
    for (int32_t turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE("orientation " + std::to_string(turn));
        SetOrientation(turn);
        ClearScreen(0);
        Make3D(1, 100, 60);
        Camera(0, 0, 10, 0, 0, 0);
        const P3 points[] = {{-2, 1, 0}, {3, 2, -1}, {1, -3, 2}};
        for (const P3& p : points) {
            Dot3D(p[0], p[1], p[2], 6, 0x00FFFF);
            double sx = 0, sy = 0, depth = 0;
            WorldToScreen(p[0], p[1], p[2], &sx, &sy, &depth);
            EXPECT_EQ(FromEngineColour(GetPixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy))),
                      (Rgb{255, 255, 0}))
                << "at " << sx << "," << sy;
            // A row read back from the bottom of the window is one row off the
            // projected one; the world point comes back from one row higher.
            double x = 0, y = 0, z = 0;
            ScreenToWorld(sx, sy - 1.0, depth, &x, &y, &z);
            EXPECT_NEAR(x, p[0], 0.02);
            EXPECT_NEAR(y, p[1], 0.02);
            EXPECT_NEAR(z, p[2], 0.05);
        }
        Make2D();
    }
    SetOrientation(0);
}

TEST_F(Scene3DTest, Make3DSetsTheStateOfAFreshView) {
    for (GlCap cap : {kCapStencilTest, kCapLighting, kCapFog}) GlEnable(cap);
    Make3D(1, 100, 60);
    struct Cap {
        GLenum cap;
        bool on;
        const char* what;
    } caps[] = {{GL_DEPTH_TEST, true, "depth test"}, {GL_CULL_FACE, false, "culling (cull mode 0)"},
                {GL_LIGHTING, false, "lighting"},    {GL_FOG, false, "fog"},
                {GL_STENCIL_TEST, false, "stencil"}, {GL_DITHER, true, "dithering"},
                {GL_NORMALIZE, false, "normalising"}, {GL_TEXTURE_2D, false, "texturing"}};
    for (const Cap& c : caps) EXPECT_EQ(glIsEnabled(c.cap) == GL_TRUE, c.on) << c.what;
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    Make2D();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "back in 2D";
}

struct DebugRayCase {
    const char* what;
    P3 start, direction;
    P3 probe;  // a point on the drawn line, away from the square
    Rgb colour;
};

TEST_F(Scene3DTest, ADebugBuildDrawsWhatTheQueriesTested) {
    MakeObject(1, {Square(0, 0, 1, kWhite)});
    const int32_t oldDebug = gSettings.debugMode;
    gSettings.debugMode = 1;
    const DebugRayCase cases[] = {
        {"a hit ahead: green up to the hit", {-3, 0, 0}, {1, 0, 0}, {-2, 0, 0}, {0, 255, 0}},
        {"the nearest behind: yellow back to it", {3, 0, 0}, {1, 0, 0}, {2, 0, 0}, {255, 255, 0}},
        {"a miss: red, 1000 units on", {-3, 2, 0}, {1, 0, 0}, {3, 2, 0}, {255, 0, 0}},
    };
    for (const DebugRayCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClearScreen(0);
        Make3D(1, 100, 60);
        Camera(0, 0, 10, 0, 0, 0);
        Movement(0, 0, 0);
        Rotation(90, 0, 1, 0);  // the square now faces +x, standing in x = 0
        CollideRay(1, 0, c.start[0], c.start[1], c.start[2], c.direction[0], c.direction[1], c.direction[2]);
        // Smoothed lines cover a thin line's pixels only in part: the hue is what counts.
        const Rgb got = At(c.probe[0], c.probe[1], c.probe[2]);
        const uint8_t want[3] = {c.colour.r, c.colour.g, c.colour.b}, have[3] = {got.r, got.g, got.b};
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(want[k] ? have[k] >= 100 : have[k] <= 40) << got;
    }
    ClearScreen(0);
    Make3D(1, 100, 60);
    Camera(0, 0, 10, 0, 0, 0);
    Movement(0, 0, 0);
    EXPECT_TRUE(CollideSphere(1, 0, 2, 0, 0, 0.5));
    int red = 0;
    const Pixels p = ReadWindow();
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) red += p.At(x, y) == Rgb{255, 0, 0};
    EXPECT_GT(red, 500) << "the hit sphere's thick red wire frame";
    gSettings.debugMode = oldDebug;
}

// A white ground square, a red cube above it, the shadow light straight above both.
void ShadowScene() {
    MakeObject(1, {Square(0, 0, 5, kWhite)});
    MakeObject(2, {Cube({0, 1.5f, 0}, 0.5f, 0x0000FF)});
    Make3D(1, 100, 60);
    Camera(0, 8, 8, 0, 0, 0);
    Movement(0, 0, 0);
    Rotation(-90, 1, 0, 0);  // the square now lies in y = 0, facing up
    DrawObject(1, 0, -1);
    Movement(0, 0, 0);
    DrawObject(2, 0, -1);
    Light(-3, 0x000000, 0, 10, 0, 0, 0, 0, 1);  // begins the shadow pass
    Movement(0, 0, 0);
    DrawObject(2, 0, -1);  // its shadow volume
}

TEST_F(Scene3DTest, ShadowPassDarkensOnlyWhatTheCubeHides) {
    ShadowScene();
    EXPECT_TRUE(gMeridian3D->shadowPassActive);
    FinishShadows();
    EXPECT_FALSE(gMeridian3D->shadowPassActive);
    Make3D(1, 100, 60);  // the same view again, to project the test points
    Camera(0, 8, 8, 0, 0, 0);
    const Rgb shadowed = At(0, 0, 0), open = At(3, 0, 3), top = At(0, 2, 0);
    EXPECT_TRUE(Near(shadowed, {128, 128, 128}, 4)) << shadowed;
    EXPECT_EQ(open, (Rgb{255, 255, 255}));
    EXPECT_EQ(top, (Rgb{255, 0, 0})) << "the lit top of the cube is not shadowed";
    // The top (half side 0.5, 8 below the light) casts a square of half side 0.625.
    EXPECT_TRUE(Near(At(0.58f, 0, 0), {128, 128, 128}, 4)) << "the shadow spreads from a near light";
    EXPECT_EQ(At(0.68f, 0, 0), (Rgb{255, 255, 255}));
}

TEST_F(Scene3DTest, ShowScreenEndsTheShadowPassAndClearsTheStencil) {
    ShadowScene();
    ShowScreen();
    EXPECT_FALSE(gMeridian3D->shadowPassActive);
    std::vector<uint8_t> stencil(640 * 480, 0xAA);
    glReadPixels(0, 0, 640, 480, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    EXPECT_EQ(std::count(stencil.begin(), stencil.end(), 0), 640 * 480);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]) << "colours are written again";
}

TEST_F(Scene3DTest, ViewportAndOrientationChangesEndTheShadowPass) {
    ShadowScene();
    SetViewport(0, 0, 0, 0);
    EXPECT_FALSE(gMeridian3D->shadowPassActive);
    ShadowScene();
    SetOrientation(0);
    EXPECT_FALSE(gMeridian3D->shadowPassActive);
    ShadowScene();
    Light(-3, 0, 0, 0, 0, 0, 0, 0, 0);  // shadows off: the pass ends too
    EXPECT_FALSE(gMeridian3D->shadowPassActive);
}

TEST_F(Scene3DTest, AViewOnASurfaceIsNeverTurned) {
    // The screen is turned a quarter; the surface's picture must not be.
    MakeObject(1, {Square(2, 0, 1, kWhite)});  // right of the centre
    SetOrientation(1);
    ASSERT_TRUE(CreateScreen(0, 20, 64, 64));
    UseScreen(0);
    Make3D(1, 100, 90);
    Camera(0, 0, 5, 0, 0, 0);
    Movement(0, 0, 0);
    DrawObject(1, 0, -1);
    UseScreen(-1);
    SetOrientation(0);
    PixelBuffer image;
    ASSERT_TRUE(GetSpritePixels(20, image));
    // Seen from 5 away with a 90 degree view, x = 1..3 lands on columns 38..51
    // and y = -1..1 on rows 26..38 of the 64 x 64 surface.
    auto red = [&](int32_t x, int32_t y) { return image.data[(static_cast<size_t>(y) * 64 + x) * 4]; };
    EXPECT_EQ(red(45, 32), 255) << "the square right of the centre";
    EXPECT_EQ(red(19, 32), 0);
    EXPECT_EQ(red(32, 19), 0) << "turned a quarter it would be above the centre";
    EXPECT_EQ(red(32, 45), 0) << "or below it";
    ReleaseSurface(0);
}

TEST_F(Scene3DTest, AViewPointsTheShadersSamplersAtUnitsZeroAndOne) {
    if (!gGlExt.uniform1i) GTEST_SKIP() << "no shader support";
    const std::string vertex = "void main() { gl_Position = ftransform(); }\n";
    const std::string both =
        "uniform sampler2D TextureID1;\nuniform sampler2D TextureID2;\n"
        "void main() { gl_FragColor = texture2D(TextureID1, vec2(0.5)) + texture2D(TextureID2, vec2(0.5)); }\n";
    const std::string one = "uniform sampler2D TextureID1;\nvoid main() { gl_FragColor = texture2D(TextureID1, vec2(0.5)); }\n";
    auto write = [&](const char* name, const std::string& text) {
        ztx_test::WriteFile(tmp / name, text);
        return RtString((tmp / name).c_str());
    };
    static std::vector<std::string> messages;
    messages.clear();
    gShaders.message = [](const char* text) { messages.emplace_back(text); };
    ASSERT_TRUE(LoadShader(4, write("v.vert", vertex), write("both.frag", both)));
    ASSERT_TRUE(LoadShader(5, write("v.vert", vertex), write("one.frag", one)));
    auto unit = [](int32_t slot, const char* name) {
        const GLuint program = gShaders.slots[slot].program;
        GLint value = -1;
        glGetUniformiv(program, glGetUniformLocation(program, name), &value);
        return value;
    };
    UseShader(4);
    SetShaderInt("TextureID1", 5);
    SetShaderInt("TextureID2", 6);
    Make3D(1, 100, 60);
    EXPECT_EQ(unit(4, "TextureID1"), 0);
    EXPECT_EQ(unit(4, "TextureID2"), 1);
    UseShader(5);
    SetShaderInt("TextureID1", 3);
    Make3D(1, 100, 60);
    EXPECT_EQ(unit(5, "TextureID1"), 0);
    EXPECT_TRUE(messages.empty()) << "a shader without the second sampler is not a fault: " << messages.front();
    UseShader(kShaderNone);
    gShaders.message = nullptr;
}

}  // namespace
}  // namespace gfx_test

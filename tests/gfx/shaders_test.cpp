// shaders_test.cpp - shader pairs on a real context: a tinting shader read
// back from the window, unknown uniform names, compile and link failures with
// their logs, memory-file sources, returning to fixed-function drawing and
// the missing-support message.
#include <GL/gl.h>

#include <string>
#include <vector>

#include "engine/gfx/gl_extensions.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/shaders.h"
#include "runtime/files/memory_files.h"
#include "sprite_test_util.h"

using namespace gfx_test;
using ztx_test::Rt;

namespace {

constexpr int32_t kGreen = 0x00FF00;

const char kVertex[] =
    "void main() {\n"
    "    gl_Position = ftransform();\n"
    "    gl_FrontColor = gl_Color;\n"
    "}\n";
// Keeps green from the drawing colour, takes red from "tint" and blue from "shade".
const char kTint[] =
    "uniform float tint;\n"
    "uniform float shade;\n"
    "void main() {\n"
    "    gl_FragColor = vec4(tint, gl_Color.g, shade, 1.0);\n"
    "}\n";

std::vector<std::string> gMessages;
void Collect(const char* text) { gMessages.emplace_back(text); }

struct Shaders : WindowTest {
    void SetUp() override {
        WindowTest::SetUp();
        gMessages.clear();
        gShaders.message = Collect;
        SetClearColour(0x302010);
    }
    void TearDown() override {
        gShaders.message = nullptr;
        WindowTest::TearDown();
    }
    RtString Write(const char* name, const std::string& text) {
        ztx_test::WriteFile(tmp / name, text);
        return Rt(tmp / name);
    }
    // The colour a rectangle drawn in green shows now.
    static Rgb Drawn() {
        DrawRect(10, 10, 20, 20, kGreen);
        return ReadWindow().At(20, 20);
    }
};

TEST_F(Shaders, ATintShaderColoursDrawingUntilFixedFunctionReturns) {
    ASSERT_TRUE(LoadShader(3, Write("tint.vert", kVertex), Write("tint.frag", kTint))) << testing::PrintToString(gMessages);
    EXPECT_TRUE(gMessages.empty());
    EXPECT_NE(gShaders.slots[3].program, 0u);
    UseShader(3);
    EXPECT_EQ(gShaders.current, 3);
    SetShaderFloat(Rt("tint"), 1.0);
    SetShaderFloat(Rt("shade"), 0.0);
    EXPECT_EQ(Drawn(), (Rgb{255, 255, 0}));
    SetShaderFloat(Rt("tint"), 0.0);
    SetShaderFloat(Rt("shade"), 0.5);
    EXPECT_EQ(Drawn().b, 128);
    EXPECT_EQ(Drawn().r, 0);
    // A misspelled name: two messages, and nothing changes.
    SetShaderFloat(Rt("tnit"), 1.0);
    EXPECT_EQ(gMessages, (std::vector<std::string>{"undefined uniform:", "tnit"}));
    EXPECT_EQ(Drawn(), (Rgb{0, 255, 128}));
    for (int32_t none : {255, 1000, -1}) {
        UseShader(3);
        UseShader(none);
        EXPECT_EQ(gShaders.current, -1);
        EXPECT_EQ(Drawn(), (Rgb{0, 255, 0})) << none;
    }
    // With no shader selected, setting a uniform does nothing and says nothing.
    gMessages.clear();
    SetShaderFloat(Rt("tint"), 1.0);
    SetShaderFloat(Rt("missing"), 1.0);
    EXPECT_TRUE(gMessages.empty());
    // Frame resets (the modal dialogs' start of a pass) select none as well.
    UseShader(3);
    ResetFrameState();
    EXPECT_EQ(gShaders.current, -1);
    EXPECT_EQ(Drawn(), (Rgb{0, 255, 0}));
}

TEST_F(Shaders, AFragmentShaderAloneAndSourcesFromMemoryFiles) {
    const std::string source = kTint;
    const RtString name = MemoryFileRegister(source.data(), source.size());
    ASSERT_TRUE(LoadShader(0, Rt(""), name)) << testing::PrintToString(gMessages);
    MemoryFileUnregister(source.data());
    EXPECT_EQ(gShaders.slots[0].vertex, 0u);
    UseShader(0);
    SetShaderFloat(Rt("tint"), 1.0);
    SetShaderFloat(Rt("shade"), 1.0);
    EXPECT_EQ(Drawn(), (Rgb{255, 255, 255}));
    // The integer and attribute setters share the lookup and its messages.
    SetShaderInt("nothing", 1);
    SetShaderAttribFloat("nothing", 1.0);
    EXPECT_EQ(gMessages, (std::vector<std::string>{"undefined uniform:", "nothing", "undefined attribute:", "nothing"}));
}

TEST_F(Shaders, FailuresReportTheirLogsAndLeaveNoProgram) {
    struct Case {
        const char* vertex;
        const char* fragment;
        std::vector<std::string> last;  // the closing messages
    } cases[] = {
        {"void main() { gl_Position = undefined_thing; }", kTint, {"vertex shader failed"}},
        {kVertex, "void main() { gl_FragColor = 1.0 +; }", {"fragment shader failed"}},
        {kVertex, "uniform float tint; float helper() { return tint; }", {"link shader failed"}},
    };
    for (const Case& c : cases) {
        gMessages.clear();
        EXPECT_FALSE(LoadShader(5, Write("a.vert", c.vertex), Write("a.frag", c.fragment))) << c.last[0];
        ASSERT_GE(gMessages.size(), 2u) << c.last[0];
        EXPECT_EQ(gMessages.back(), c.last[0]);
        EXPECT_FALSE(gMessages[gMessages.size() - 2].empty()) << "the driver's log comes first";
        EXPECT_EQ(gShaders.slots[5].program, 0u);
        EXPECT_EQ(gShaders.slots[5].vertex, 0u);
        EXPECT_EQ(gShaders.slots[5].fragment, 0u);
        UseShader(5);
        EXPECT_EQ(Drawn(), (Rgb{0, 255, 0})) << "a slot without a program draws fixed-function";
        UseShader(kShaderNone);
    }
    // A file that cannot be read fails with its name.
    gMessages.clear();
    EXPECT_FALSE(LoadShader(5, Rt(tmp / "missing.vert"), Write("b.frag", kTint)));
    EXPECT_EQ(gMessages.front(), "shader file not found: " + (tmp / "missing.vert"));
    EXPECT_EQ(gShaders.slots[5].program, 0u);
    // Slots outside 0..254 and an empty pair fail without a word.
    gMessages.clear();
    EXPECT_FALSE(LoadShader(255, Write("c.vert", kVertex), Rt("")));
    EXPECT_FALSE(LoadShader(-1, Write("c.vert", kVertex), Rt("")));
    EXPECT_FALSE(LoadShader(6, Rt(""), Rt("")));
    EXPECT_TRUE(gMessages.empty());
}

TEST_F(Shaders, ReloadingASlotReplacesItsProgram) {
    ASSERT_TRUE(LoadShader(7, Write("t.vert", kVertex), Write("t.frag", kTint)));
    UseShader(7);
    SetShaderFloat(Rt("tint"), 1.0);
    EXPECT_EQ(Drawn().r, 255);
    ASSERT_TRUE(LoadShader(7, Write("t.vert", kVertex),
                           Write("u.frag", "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }")));
    UseShader(7);
    EXPECT_EQ(Drawn(), (Rgb{0, 0, 255}));
    UseShader(254);  // never loaded: program 0
    EXPECT_EQ(gShaders.current, 254);
    EXPECT_EQ(Drawn(), (Rgb{0, 255, 0}));
}

TEST_F(Shaders, WithoutShaderSupportTheFirstLoadSaysSoOnce) {
    const GlVoidFunction create = gGlExt.createShaderObject;
    gGlExt.createShaderObject = nullptr;
    gShaders.supportMessagePending = true;
    EXPECT_FALSE(LoadShader(1, Write("x.vert", kVertex), Rt("")));
    EXPECT_FALSE(LoadShader(1, Write("x.vert", kVertex), Rt("")));
    gGlExt.createShaderObject = create;
    EXPECT_EQ(gMessages, (std::vector<std::string>{"No OpenGL 2.0 Shader Support"}));
}

}  // namespace

// gl_names_test.cpp - reading the context's names: whole-word extension
// tests, BGRA detection, software renderers and the failed-function log line.
#include <gtest/gtest.h>

#include "engine/gfx/gl_extensions.h"
#include "engine/gfx/meridian.h"

namespace {

// A name counts only when spaces or the ends of the list bound it: "_x" after it or "X" before it
// means no match. A later whole copy is still found after a partial one.
TEST(ExtensionNames, WholeWordMatchesOnlyAtWordBoundaries) {
    struct Case {
        const char* list;
        bool found;
    };
    for (const Case& c : {Case{"GL_ARB_multisample", true}, Case{"GL_A GL_ARB_multisample GL_B", true},
                          Case{"GL_A GL_ARB_multisample", true}, Case{"GL_ARB_multisample_x GL_B", false},
                          Case{"XGL_ARB_multisample", false}, Case{"GL_ARB_multisample_x GL_ARB_multisample", true},
                          Case{"", false}})
        EXPECT_EQ(ExtensionListHasWord(c.list, "GL_ARB_multisample"), c.found) << "\"" << c.list << "\"";
}

// A substring test, not a whole word, since "GL_EXT_bgra_extra" matches. The last case shows that
// "GL_EXT_abgr" and "GL_EXT_BGRA" are not enough.
TEST(ExtensionNames, BgraIsFoundAnywhereInTheList) {
    EXPECT_TRUE(ExtensionListHasBgra("GL_A GL_EXT_bgra GL_B"));
    EXPECT_TRUE(ExtensionListHasBgra("GL_EXT_bgra_extra"));
    EXPECT_TRUE(ExtensionListHasBgra("GL_APPLE_texture_format_BGRA8888"));
    EXPECT_FALSE(ExtensionListHasBgra("GL_EXT_abgr GL_EXT_BGRA"));
}

TEST(ExtensionNames, FailedLinePadsTheNameToThirtyFiveAndHasNoLineFeed) {
    // 18 is the length of "glActiveTextureARB": the name is padded with spaces to 35 characters,
    // then "   [FAILED]" follows.
    EXPECT_EQ(std::string(ExtensionFailedLine("glActiveTextureARB").c_str()),
              "ext: glActiveTextureARB" + std::string(35 - 18, ' ') + "   [FAILED]");
    std::string longName(40, 'g');
    // A name longer than 35 is kept whole with no padding.
    EXPECT_EQ(std::string(ExtensionFailedLine(longName.c_str()).c_str()), "ext: " + longName + "   [FAILED]");
}

TEST(ExtensionNames, WithoutAContextNoFunctionIsKnown) {
    // No context is made in this test, so every function lookup fails.
    EXPECT_FALSE(GlFunctionKnown("glActiveTextureARB"));
    EXPECT_FALSE(GlFunctionKnown("wglSwapIntervalEXT"));
}

TEST(SoftwareRenderer, MesasSoftwareRenderersCountAsSoftware) {
    struct Case {
        const char* renderer;
        bool software;
    };
    // Only whole renderer names count: "Mesa Windows GDI Driver" counts as software, but the same
    // name with " v2" after it does not. Mesa drivers for real GPUs and an empty name count as
    // hardware.
    for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
                          Case{"Mesa X11 swrast", true}, Case{"Mesa Windows GDI Driver", true},
                          Case{"Mesa Windows GDI Driver v2", false}, Case{"AMD Radeon RX 6600 (radeonsi)", false},
                          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false}, Case{"", false}})
        EXPECT_EQ(GfxIsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

}  // namespace

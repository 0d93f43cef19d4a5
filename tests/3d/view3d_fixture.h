// view3d_fixture.h - the 3D state for tests without a window: bound to a
// renderer object that has a 640 x 480 screen but no window, so every command
// keeps its state and issues no OpenGL call.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/3d/view3d.h"
#include "engine/gfx/meridian.h"
#include "test_util.h"

namespace ztx_test {

struct View3DTest : ::testing::Test {
    TempDir tmp;
    OpenGLMeridian* renderer = nullptr;
    std::string oldTmp;
    void SetUp() override {
        const char* old = getenv("TMPDIR");
        oldTmp = old ? old : "";
        setenv("TMPDIR", tmp.path.c_str(), 1);
        renderer = new OpenGLMeridian();
        renderer->width = 640;
        renderer->height = 480;
        renderer->viewportWidth = 640;
        renderer->viewportHeight = 480;
        View3DStartup(renderer);
    }
    void TearDown() override {
        View3DShutdown();
        delete renderer;
        if (oldTmp.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", oldTmp.c_str(), 1);
    }
};

}  // namespace ztx_test

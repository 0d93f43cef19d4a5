// bench_window.h - the unpaced 640 x 480 window the drawing benchmarks measure
// in, and the end of one of their frames.
#pragma once

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "engine/gfx/meridian.h"

namespace ztx_bench {

// Starts the display connection and opens the renderer's window; ends the
// process with status 1 when either cannot be had.
inline void OpenBenchWindow() {
    if (!GfxStartVideo()) {
        fprintf(stderr, "no video driver\n");
        exit(1);
    }
    gMeridian = new OpenGLMeridian();
    if (!gMeridian->CreateWindowAndContext(nullptr, 640, 480, 0, 0, 0)) {
        fprintf(stderr, "no window\n");
        exit(1);
    }
    gMeridian->EnterWindowedMode();
}

// Ends a frame as a program's does, unpaced: presents it, clears the next and
// takes the window's waiting events.
inline void EndFrame() {
    HostSwapBuffers(gMeridian->window);
    glClear(GL_COLOR_BUFFER_BIT);
    HostEvent e;
    while (HostNextEvent(&e, true)) {
    }
}

}  // namespace ztx_bench

// screen_grab.cpp - reading the frame being drawn back from OpenGL, for
// screenshots and checks.
//
// OpenGL counts rows from the bottom; the engine's window pixels count from
// the top, so rows are flipped while reading.
#include <GL/gl.h>

#include <cstdio>
#include <vector>

#include "engine/gfx/gfx_state.h"

bool GfxReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba) {
    if (!gMeridian || !gMeridian->window || width <= 0 || height <= 0) return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    const int32_t bottom = gMeridian->height - y - height;
    for (int32_t row = 0; row < height; ++row)
        glReadPixels(x, bottom + row, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba + static_cast<size_t>(height - 1 - row) * static_cast<size_t>(width) * 4);
    return glGetError() == GL_NO_ERROR;
}

bool GfxSaveScreenshot(const char* path) {
    if (!gMeridian) return false;
    const int32_t w = gMeridian->width, h = gMeridian->height;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (!GfxReadPixels(0, 0, w, h, rgba.data())) return false;
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    bool ok = true;
    for (size_t i = 0; i < rgba.size() && ok; i += 4) ok = fwrite(&rgba[i], 1, 3, f) == 3;
    return fclose(f) == 0 && ok;
}

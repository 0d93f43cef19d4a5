// sprite_grab.cpp - copying a rectangle of the screen into a sprite.
//
// The plain case copies on the device. A turned screen (or a multisampled one)
// is read back instead: each logical pixel is fetched from the window pixel it
// shows on, which turns the picture back upright. On that path the colour key
// becomes transparent again; it is measured as the display shows it, since a
// display with fewer colour bits rounds it.
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/gfx/gfx_state.h"
#include "engine/gfx/sprite_state.h"

namespace {

bool SampleBuffers() {
    if (gSprites.sampleBuffers < 0) {
        GLint n = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &n);
        gSprites.sampleBuffers = n;
    }
    return gSprites.sampleBuffers > 0;
}

// Reads one window pixel (top-based) as r, g, b.
void ReadWindowPixel(int32_t x, int32_t y, uint8_t (&p)[4]) {
    glReadPixels(x, gMeridian->height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
}

// The key colour as the back buffer holds it: drawn into window pixel (4, 4),
// read back, and the old pixel put back.
uint32_t MeasureKey(uint32_t key) {
    uint8_t old[4], seen[4];
    ReadWindowPixel(4, 4, old);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glEnable(GL_SCISSOR_TEST);
    glScissor(4, gMeridian->height - 5, 1, 1);
    glClearColor(static_cast<float>(key & 0xFF) / 255.0f, static_cast<float>((key >> 8) & 0xFF) / 255.0f,
                 static_cast<float>((key >> 16) & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ReadWindowPixel(4, 4, seen);
    glClearColor(old[0] / 255.0f, old[1] / 255.0f, old[2] / 255.0f, old[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    return static_cast<uint32_t>(seen[0] | seen[1] << 8 | seen[2] << 16);
}

// Reads the logical rectangle pixel by pixel from the window into image.
void ReadTurned(int32_t x, int32_t y, int32_t w, int32_t h, PixelBuffer& image) {
    const int32_t W = gMeridian->width, H = gMeridian->height;
    std::vector<uint8_t> window(static_cast<size_t>(W) * static_cast<size_t>(H) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
    memset(image.data, 0, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int32_t ly = 0; ly < h; ++ly) {
        for (int32_t lx = 0; lx < w; ++lx) {
            int32_t wx = x + lx, wy = y + ly;
            MapPointToWindow(&wx, &wy);
            if (wx < 0 || wy < 0 || wx >= W || wy >= H) continue;
            const uint8_t* src = &window[(static_cast<size_t>(H - 1 - wy) * static_cast<size_t>(W) + static_cast<size_t>(wx)) * 4];
            memcpy(image.data + (static_cast<size_t>(ly) * static_cast<size_t>(w) + static_cast<size_t>(lx)) * 4, src, 4);
        }
    }
}

}  // namespace

void GrabSprite(int32_t sprite, int32_t x, int32_t y, int32_t width, int32_t height) {
    SpriteRecord* r = SpriteSlot(sprite);
    if (!r || !gMeridian || !gMeridian->window) return;
    r->frameWidth = r->frameHeight = 0;
    free(gSprites.alphaMasks[sprite]);
    gSprites.alphaMasks[sprite] = nullptr;
    if (width <= 0 || height <= 0) {
        DeleteSprite(sprite);
        return;
    }
    const int32_t maxSide = GfxMaxTextureSide();
    if (width > maxSide) width = maxSide;
    if (height > maxSide) height = maxSide;
    const int32_t tw = TextureSide(width), th = TextureSide(height);
    const GLenum format = gMeridian->bgraUpload ? GL_BGRA : GL_RGBA;
    if (r->texture != 0 && r->textureWidth == tw && r->textureHeight == th) {
        glBindTexture(GL_TEXTURE_2D, r->texture);
    } else {
        BindSpriteTextures(-1, -1);
        GLuint names[2] = {r->texture, r->mipTexture};
        for (GLuint name : names)
            if (name != 0) glDeleteTextures(1, &name);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        SetWrapAndFilter(false);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, format, GL_UNSIGNED_BYTE, nullptr);
        r->texture = name;
        r->mipTexture = 0;
    }
    r->textureWidth = static_cast<int16_t>(tw);
    r->textureHeight = static_cast<int16_t>(th);
    r->width = static_cast<int16_t>(width);
    r->height = static_cast<int16_t>(height);
    r->uExtent = static_cast<float>(width) / static_cast<float>(tw);
    r->vExtent = static_cast<float>(height) / static_cast<float>(th);

    glReadBuffer(GL_BACK);
    const bool multisampled = SampleBuffers();
    if (!multisampled && gMeridian->orientation == 0) {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, gMeridian->height - y - height, width, height);
        BindSpriteTextures(-1, -1);
        return;
    }
    PixelBuffer& image = gSprites.scratch;
    if (!PixelBufferResize(image, width, height)) {
        DeleteSprite(sprite);
        return;
    }
    ReadTurned(x, y, width, height, image);
    const uint32_t key = gMeridian->colourKey & 0xFFFFFF;
    if (!multisampled && key != 0) {
        const uint32_t shown = MeasureKey(key);
        for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
            uint8_t* p = image.data + i * 4;
            if (static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) == shown) p[3] = 0;
        }
    }
    std::vector<uint8_t>& texels = gSprites.texels;
    texels.resize(static_cast<size_t>(tw) * static_cast<size_t>(th) * 4);
    PlaceRegion(image, 0, 0, width, height, texels.data(), tw, th);
    glBindTexture(GL_TEXTURE_2D, r->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    BindSpriteTextures(-1, -1);
}

// sprite_draw.cpp - drawing sprites and animation frames: whole, stretched,
// turned and zoomed.
//
// Unscaled sprites go through immediate-mode quads; the scaled forms through a
// four-vertex triangle fan from client arrays with clamped texture edges, so a
// stretched edge never samples the opposite side of the texture. Turned forms
// inset their texture coordinates by half a texel for the same reason.
#include <GL/gl.h>

#include <cmath>

#include "engine/gfx/gfx_state.h"
#include "engine/gfx/sprite_state.h"

namespace {

// Texture coordinates as fractions of the texture. v0 < v1, because image rows are stored
// bottom-up.
struct Rect {
    float u0, v0, u1, v1;  // v0 is the image's bottom edge
};

// Binds the sprite alone with the filter of the smooth-filtering flag.
const SpriteRecord& BindForDrawing(int32_t sprite) {
    // Passing -1 leaves the second unit empty, so a texture from earlier drawing is not blended
    // in.
    BindSpriteTextures(sprite, -1);
    ApplySpriteFilter();
    return SpriteAt(sprite);
}

// Corners: bottom-left, bottom-right, top-right, top-left on the screen.
void DrawFan(const float (&xy)[8], const Rect& t) {
    // The texture corners follow the same order as the screen corners. The clamp stays set on the
    // bound texture after the draw.
    const float uv[8] = {t.u0, t.v0, t.u1, t.v0, t.u1, t.v1, t.u0, t.v1};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glTexCoordPointer(2, GL_FLOAT, 0, uv);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The screen's top edge y gets v1 and the bottom edge y + h gets v0, because the texture is stored
// bottom-up.
void ImmediateQuad(int32_t x, int32_t y, int32_t w, int32_t h, const Rect& t) {
    glBegin(GL_QUADS);
    glTexCoord2f(t.u1, t.v1);
    glVertex2i(x + w, y);
    glTexCoord2f(t.u0, t.v1);
    glVertex2i(x, y);
    glTexCoord2f(t.u0, t.v0);
    glVertex2i(x, y + h);
    glTexCoord2f(t.u1, t.v0);
    glVertex2i(x + w, y + h);
    glEnd();
}

void StretchedQuad(float x, float y, float x2, float y2, const Rect& t) {
    // Screen y grows downward, so (x, y2) is the bottom-left corner, the first corner DrawFan
    // expects.
    const float xy[8] = {x, y2, x2, y2, x2, y, x, y};
    DrawFan(xy, t);
}

// The frame's texture rectangle; false when the sprite is not an animation.
bool FrameRect(const SpriteRecord& r, int32_t frame, Rect* t) {
    // A zero frame size means the sprite is not an animation. When perRow is 0 (a frame wider than
    // the image), every frame sits in row 0 at column frame.
    if (r.frameWidth == 0 || r.frameHeight == 0) return false;
    const int32_t perRow = r.width / r.frameWidth;
    const int32_t row = perRow != 0 ? frame / perRow : 0;
    const int32_t column = perRow != 0 ? frame % perRow : frame;
    const float tw = r.textureWidth, th = r.textureHeight;
    t->u0 = static_cast<float>(r.frameWidth * column) / tw;
    t->u1 = t->u0 + static_cast<float>(r.frameWidth) / tw;
    // Rows count from the image top while v counts from the bottom. Example: height 64,
    // frameHeight 32, row 0 gives v0 = 32/th, the top half.
    t->v0 = static_cast<float>(r.height - r.frameHeight * (row + 1)) / th;
    t->v1 = t->v0 + static_cast<float>(r.frameHeight) / th;
    return true;
}

}  // namespace

void DrawSprite(int32_t sprite, int32_t x, int32_t y) {
    const SpriteRecord& r = BindForDrawing(sprite);
    // The quad spans only the image's share of the texture, uExtent by vExtent.
    ImmediateQuad(x, y, r.width, r.height, {0, 0, r.uExtent, r.vExtent});
}

void StretchSprite(int32_t sprite, int32_t x, int32_t y, int32_t width, int32_t height) {
    const SpriteRecord& r = BindForDrawing(sprite);
    StretchedQuad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
                  static_cast<float>(y + height), {0, 0, r.uExtent, r.vExtent});
}

void RotoSprite(int32_t sprite, int32_t x, int32_t y, double angle) { RotoZoomSprite(sprite, x, y, angle, 1.0); }

void RotoZoomSprite(int32_t sprite, int32_t x, int32_t y, double angle, double zoom) {
    const SpriteRecord& r = BindForDrawing(sprite);
    // The half sizes scale with zoom, but the centre uses the unscaled size with integer halves,
    // so zoom grows the sprite about its own centre.
    const float hw = static_cast<float>(zoom * r.width / 2.0), hh = static_cast<float>(zoom * r.height / 2.0);
    const float tw = r.textureWidth, th = r.textureHeight;
    const Rect t{0.5f / tw, 0.5f / th, (static_cast<float>(r.width) - 0.5f) / tw,
                 (static_cast<float>(r.height) - 0.5f) / th};
    glPushMatrix();
    glTranslatef(static_cast<float>(x + r.width / 2), static_cast<float>(y + r.height / 2), 0);
    // The rotation is about -z, applied to the fan at the translated centre and undone by
    // glPopMatrix.
    glRotatef(static_cast<float>(angle), 0, 0, -1);
    const float xy[8] = {-hw, hh, hw, hh, hw, -hh, -hw, -hh};
    DrawFan(xy, t);
    glPopMatrix();
}

void DrawAnim(int32_t sprite, int32_t frame, int32_t x, int32_t y) {
    const SpriteRecord& r = SpriteAt(sprite);
    Rect t;
    if (!FrameRect(r, frame, &t)) return;
    BindForDrawing(sprite);
    ImmediateQuad(x, y, r.frameWidth, r.frameHeight, t);
}

void StretchAnim(int32_t sprite, int32_t frame, int32_t x, int32_t y, int32_t width, int32_t height) {
    const SpriteRecord& r = SpriteAt(sprite);
    Rect t;
    if (!FrameRect(r, frame, &t)) return;
    BindForDrawing(sprite);
    StretchedQuad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width) + 0.1f,
                  static_cast<float>(y + height) + 0.1f, t);
}

void RotoZoomAnim(int32_t sprite, int32_t frame, int32_t x, int32_t y, double angle, double zoom) {
    const SpriteRecord& r = SpriteAt(sprite);
    Rect t;
    if (!FrameRect(r, frame, &t)) return;
    BindForDrawing(sprite);
    const float tw = r.textureWidth, th = r.textureHeight;
    // Half a texel is trimmed from each side of the frame, so turned edges do not sample the
    // neighbouring frame.
    t.u0 += 0.5f / tw;
    t.u1 -= 0.5f / tw;
    t.v0 += 0.5f / th;
    t.v1 -= 0.5f / th;
    // The corners are rotated here in doubles, not through the matrix, so the GL matrix stays
    // untouched.
    const double cx = x + r.frameWidth / 2, cy = y + r.frameHeight / 2;
    const double hw = r.frameWidth * zoom / 2, hh = r.frameHeight * zoom / 2;
    const double c = std::cos(angle * 0.017453292), s = std::sin(angle * 0.017453292);
    const double offsets[4][2] = {{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};
    float xy[8];
    for (int i = 0; i < 4; ++i) {
        const double dx = offsets[i][0], dy = offsets[i][1];
        xy[i * 2] = static_cast<float>(cx + dx * c + dy * s);
        xy[i * 2 + 1] = static_cast<float>(cy - dx * s + dy * c);
    }
    DrawFan(xy, t);
}

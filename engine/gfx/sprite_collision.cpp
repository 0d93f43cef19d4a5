// sprite_collision.cpp - pixel-exact collision of two sprites or animation
// frames: only pixels opaque in both count.
//
// Masks are read from the textures once and kept, so a test touches only
// bytes. The overlap's centre is tried first, then every second row and column
// in four interleaved passes: a hit anywhere in a large overlap is found after
// a coarse sweep, not at the end of a row-by-row scan.
#include "engine/gfx/sprite_state.h"

namespace {

struct Box {
    const uint8_t* mask;
    int32_t textureWidth, height;  // mask row length; image height (rows are bottom-up)
    int32_t originX, originY;      // the frame's top-left pixel in the image
    int32_t x, y;                  // where the frame sits on the screen
};

bool Opaque(const Box& b, int32_t sx, int32_t sy) {
    const int32_t px = b.originX + sx - b.x, py = b.originY + sy - b.y;
    const int32_t row = b.height - 1 - py;
    return b.mask[static_cast<size_t>(row) * static_cast<size_t>(b.textureWidth) + static_cast<size_t>(px)] != 0;
}

bool Overlap(const Box& a, int32_t aw, int32_t ah, const Box& b, int32_t bw, int32_t bh) {
    const int32_t x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
    const int32_t x1 = a.x + aw < b.x + bw ? a.x + aw : b.x + bw;
    const int32_t y1 = a.y + ah < b.y + bh ? a.y + ah : b.y + bh;
    if (x1 <= x0 || y1 <= y0) return false;
    const int32_t cx = x0 + (x1 - x0) / 2, cy = y0 + (y1 - y0) / 2;
    if (Opaque(a, cx, cy) && Opaque(b, cx, cy)) return true;
    for (int32_t pass = 0; pass < 4; ++pass) {
        const int32_t rowStart = y0 + (pass >> 1), columnStart = x0 + (pass & 1);
        for (int32_t sy = rowStart; sy < y1; sy += 2)
            for (int32_t sx = columnStart; sx < x1; sx += 2)
                if (Opaque(a, sx, sy) && Opaque(b, sx, sy)) return true;
    }
    return false;
}

// The box of sprite s showing frame (or the whole image when frame < 0).
bool MakeBox(int32_t s, int32_t frame, int32_t x, int32_t y, Box* box, int32_t* w, int32_t* h) {
    const SpriteRecord& r = SpriteAt(s);
    if (r.width <= 0 || r.height <= 0) return false;
    box->mask = SpriteAlphaMask(s);
    if (!box->mask) return false;
    box->textureWidth = r.textureWidth;
    box->height = r.height;
    box->x = x;
    box->y = y;
    box->originX = box->originY = 0;
    *w = r.width;
    *h = r.height;
    if (frame < 0) return true;
    if (r.frameWidth <= 0 || r.frameHeight <= 0) return false;
    int32_t perRow = r.width / r.frameWidth;
    if (perRow < 1) perRow = 1;
    box->originX = r.frameWidth * (frame % perRow);
    box->originY = r.frameHeight * (frame / perRow);
    *w = r.frameWidth;
    *h = r.frameHeight;
    // A frame reaching past the image has no pixels there.
    if (box->originX + *w > r.width) *w = r.width - box->originX;
    if (box->originY + *h > r.height) *h = r.height - box->originY;
    return *w > 0 && *h > 0;
}

}  // namespace

bool SpriteCollision(int32_t a, int32_t ax, int32_t ay, int32_t b, int32_t bx, int32_t by) {
    Box boxA, boxB;
    int32_t aw, ah, bw, bh;
    if (!MakeBox(a, -1, ax, ay, &boxA, &aw, &ah) || !MakeBox(b, -1, bx, by, &boxB, &bw, &bh)) return false;
    return Overlap(boxA, aw, ah, boxB, bw, bh);
}

bool AnimCollision(int32_t a, int32_t frameA, int32_t ax, int32_t ay, int32_t b, int32_t frameB, int32_t bx,
                   int32_t by) {
    Box boxA, boxB;
    int32_t aw, ah, bw, bh;
    if (frameA < 0 || frameB < 0) return false;
    if (!MakeBox(a, frameA, ax, ay, &boxA, &aw, &ah) || !MakeBox(b, frameB, bx, by, &boxB, &bw, &bh)) return false;
    return Overlap(boxA, aw, ah, boxB, bw, bh);
}

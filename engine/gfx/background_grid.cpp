// background_grid.cpp - background images cut into tiles, drawn in place of
// clearing the screen, and the cross-fade from the screen to a new background.
//
// Grid 0 is the screen background presentation draws after every frame;
// grids 1 and 2 hold the two pictures of a fade. An image larger than 8 x 8
// tiles keeps its top-left 8 x 8 tiles: what lies beyond is not drawn.
#include <GL/gl.h>

#include "engine/gfx/gfx_state.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/sprite_state.h"
#include "runtime/diag/errors.h"
#include "runtime/files/data_packs.h"
#include "runtime/platform/timer.h"

namespace {

// Null when the sprite tables do not exist yet or the index is outside 0 to kGridCount - 1; every
// grid command then does nothing.
BackgroundGrid* GridSlot(int32_t grid) {
    if (!gSprites.records || grid < 0 || grid >= kGridCount) return nullptr;
    return &gSprites.grids[grid];
}

// Smallest power of two from 128 up covering the larger window side, capped at the texture limit:
// an 800 x 600 window gives 1024 with a 2048 limit, one tile; with a 512 limit it stops at 512,
// two columns and two rows.
int32_t GrabTileSide() {
    const int32_t larger = gMeridian->width > gMeridian->height ? gMeridian->width : gMeridian->height;
    const int32_t maxSide = GfxMaxTextureSide();
    int32_t side = 128;
    while (side < larger && side < maxSide) side <<= 1;
    return side > maxSide ? maxSide : side;
}

// Reports error 3 and leaves grid 0 empty, so the screen is cleared with colour 0 instead.
void FailBackground() {
    RuntimeError(3);
    EmptyGrid(0);
    SetClearColour(0);
}

}  // namespace

const BackgroundGrid* GridAt(int32_t grid) { return GridSlot(grid); }

void EmptyGrid(int32_t grid) {
    BackgroundGrid* g = GridSlot(grid);
    if (!g) return;
    for (GridCell& c : g->cells)
        if (c.texture != 0) glDeleteTextures(1, &c.texture);
    *g = BackgroundGrid{};
}

bool LoadGridFromFile(int32_t grid, const RtString& path) {
    BackgroundGrid* g = GridSlot(grid);
    if (!g) return false;
    PixelBuffer& image = gSprites.scratch;
    // Decoding comes before emptying, so a file that fails to decode leaves the old tiles in
    // place.
    if (!SpriteDecodeFile(path, image, -1, false)) return false;
    const int32_t maxSide = GfxMaxTextureSide();
    const int32_t tile = maxSide < 512 ? maxSide : 512;
    EmptyGrid(grid);
    // Rounded up to whole tiles: a 1000 x 700 image with 512 tiles takes 2 x 2 full-size tiles.
    int32_t columns = (image.width + tile - 1) / tile, rows = (image.height + tile - 1) / tile;
    if (columns > kGridSide) columns = kGridSide;
    if (rows > kGridSide) rows = kGridSide;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            // Cells are stored column by column, index column * kGridSide + row, as the grab and
            // the drawing read them.
            GridCell& c = g->cells[column * kGridSide + row];
            UploadRegion(image, column * tile, row * tile, tile, tile, &c.texture, nullptr, false, false);
            c.textureWidth = c.textureHeight = c.tileWidth = c.tileHeight = static_cast<int16_t>(tile);
        }
    }
    g->columns = static_cast<uint8_t>(columns);
    g->rows = static_cast<uint8_t>(rows);
    BindSpriteTextures(-1, -1);
    return true;
}

void GrabScreenToGrid(int32_t grid) {
    BackgroundGrid* g = GridSlot(grid);
    if (!g || !gMeridian || !gMeridian->window) return;
    const int32_t W = gMeridian->width, H = gMeridian->height;
    const int32_t side = GrabTileSide();
    const int32_t columns = (W + side - 1) / side, rows = (H + side - 1) / side;
    glReadBuffer(GL_BACK);
    for (int32_t column = 0; column < columns && column < kGridSide; ++column) {
        for (int32_t row = 0; row < rows && row < kGridSide; ++row) {
            GridCell& c = g->cells[column * kGridSide + row];
            const int32_t x = column * side, y = row * side;
            // Edge tiles hold only what is left: 800 wide with 512 tiles gives 512 and 288.
            const int32_t w = W - x < side ? W - x : side, h = H - y < side ? H - y : side;
            // A texture of the right side is reused; otherwise it is remade with empty side x side
            // storage.
            if (c.texture != 0 && c.textureWidth == side && c.textureHeight == side) {
                glBindTexture(GL_TEXTURE_2D, c.texture);
            } else {
                if (c.texture != 0) glDeleteTextures(1, &c.texture);
                glGenTextures(1, &c.texture);
                glBindTexture(GL_TEXTURE_2D, c.texture);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            }
            if (gMeridian->bgraUpload) {
                // GL rows count from the bottom: with H 600 and a 512 tile, the top row of tiles
                // reads from row 88.
                glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, H - y - h, w, h);
            } else {
                std::vector<uint8_t>& texels = gSprites.texels;
                texels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
                glPixelStorei(GL_PACK_ALIGNMENT, 4);
                glReadPixels(x, H - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
                glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            }
            // The tile sizes mark the filled part of the texture, which drawing uses for quad size
            // and texture coordinates.
            c.textureWidth = c.textureHeight = static_cast<int16_t>(side);
            c.tileWidth = static_cast<int16_t>(w);
            c.tileHeight = static_cast<int16_t>(h);
        }
    }
    g->columns = static_cast<uint8_t>(columns < kGridSide ? columns : kGridSide);
    g->rows = static_cast<uint8_t>(rows < kGridSide ? rows : kGridSide);
    BindSpriteTextures(-1, -1);
}

namespace {

// Blended: the fade adds each picture at the global alpha; otherwise the
// tiles replace what is there.
void DrawCells(int32_t grid, bool blended) {
    const BackgroundGrid* g = GridSlot(grid);
    if (!g || !gMeridian) return;
    // Unblended tiles replace the framebuffer; blended ones keep the blend function AlphaMode set,
    // weighted by the colour's alpha.
    if (!blended) GlDisable(kCapBlend);
    GlColour(1, 1, 1, blended ? gMeridian->globalAlpha : 1.0f);
    GlDisable(kCapAlphaTest);
    BindSpriteTextures(0, -1, false, nullptr);  // texturing on unit 0 only
    int32_t x = 0;
    for (int32_t column = 0; column < g->columns; ++column) {
        int32_t y = 0, advance = 0;
        for (int32_t row = 0; row < g->rows; ++row) {
            const GridCell& c = g->cells[column * kGridSide + row];
            if (c.texture != 0 && c.textureWidth > 0 && c.textureHeight > 0) {
                glBindTexture(GL_TEXTURE_2D, c.texture);
                // Nearest filtering per tile; ApplySpriteFilter restores the sprite filtering
                // afterwards.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                // A 288-wide tile in a 512 texture gives u = 0.5625.
                const float u = static_cast<float>(c.tileWidth) / c.textureWidth;
                const float v = static_cast<float>(c.tileHeight) / c.textureHeight;
                glBegin(GL_QUADS);
                // The top edge takes v and the bottom 0, so texture row 0, where the grab puts the
                // lowest screen row, lands at the tile's bottom.
                glTexCoord2f(0, v);
                glVertex2i(x, y);
                glTexCoord2f(u, v);
                glVertex2i(x + c.tileWidth, y);
                glTexCoord2f(u, 0);
                glVertex2i(x + c.tileWidth, y + c.tileHeight);
                glTexCoord2f(0, 0);
                glVertex2i(x, y + c.tileHeight);
                glEnd();
            }
            // The column moves right by its last cell's width; both grab and load give every cell
            // of a column one width.
            y += c.tileHeight;
            advance = c.tileWidth;
        }
        x += advance;
    }
    BindSpriteTextures(-1, -1);
    ApplySpriteFilter();
    GlColour(1, 1, 1, 1);
}

}  // namespace

void DrawGrid(int32_t grid) { DrawCells(grid, false); }

void LoadBackground(const RtString& path) {
    ClearError();
    if (!LoadGridFromFile(0, path)) {
        FailBackground();
        return;
    }
    DrawGrid(0);
}

void GrabBackground() { GrabScreenToGrid(0); }

void FadeToBackground(const RtString& path, int32_t durationMs) {
    ClearError();
    if (!gMeridian) return;
    // The shown screen is grabbed first so the fade starts from it.
    GrabScreenToGrid(2);
    if (!LoadGridFromFile(1, path)) {
        EmptyGrid(2);
        FailBackground();
        return;
    }
    EmptyGrid(0);
    SetClearColour(0);
    // Durations of 0 or less become 1 ms, avoiding a zero divisor.
    const double duration = durationMs > 0 ? durationMs : 1;
    const double end = TimerNow() + duration;
    // remaining is the fraction still to go (250 ms left of 500 gives 0.5); starting at 0.9 draws
    // at least one frame, and the loop ends once it leaves 0 to 1.
    for (double remaining = 0.9; remaining > 0 && remaining < 1;) {
        // Positive alpha blends additively, so weights remaining and 1 - remaining sum to full
        // brightness.
        AlphaMode(remaining);
        DrawCells(2, true);
        AlphaMode(1 - remaining);
        DrawCells(1, true);
        ShowScreen();
        ResetFrameState();
        remaining = (end - TimerNow()) / duration;
    }
    // Blending off, the new picture is drawn opaque and grabbed as the grid 0 background before
    // the fade grids are freed.
    AlphaMode(0);
    DrawGrid(1);
    GrabScreenToGrid(0);
    EmptyGrid(1);
    EmptyGrid(2);
    ShowScreen();
    ResetFrameState();
}

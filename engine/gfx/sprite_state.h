// sprite_state.h - the sprite module's state, shared by the sprite, drawing,
// grid and backup files of the graphics module.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/gfx/sprites.h"

struct SpriteState {
    SpriteRecord* records = nullptr;       // kSpriteRecords, null while there is no renderer
    uint8_t** alphaMasks = nullptr;        // kSpriteRecords pointers, filled on first collision test
    BackgroundGrid grids[kGridCount] = {};
    int32_t boundFirst = -1, boundSecond = -1;
    bool boundMip = false;
    int32_t sampleBuffers = -1;            // GL_SAMPLE_BUFFERS, queried once (-1: not yet)
    std::vector<uint8_t> texels;           // texture-sized scratch for uploads
    std::vector<uint8_t> mipTexels;
    PixelBuffer scratch;                   // decoded images and grabs
};
extern SpriteState gSprites;

// The record to write for a valid number, null otherwise (or with no table).
SpriteRecord* SpriteSlot(int32_t sprite);
// The colour (0xBBGGRR) with the global alpha, alpha 0 for the colour key.
void SpriteSetDrawColour(int32_t colour);
// White with the global alpha.
void SpriteRestoreWhite();

// sprite_files.cpp - sprites from image files and number arrays, and sprites
// and the screen written back to image files.
//
// Images without an alpha channel of their own get the colour key as
// transparency, and their transparent pixels take the colour of their opaque
// neighbours, so filtering shows no fringe. Array pixels are ints with red in
// bits 0-7, green 8-15, blue 16-23 and alpha 24-31.
#include <cstring>

#include "engine/gfx/gfx_state.h"
#include "engine/gfx/image_files.h"
#include "engine/gfx/sprite_state.h"
#include "runtime/diag/errors.h"

namespace {

constexpr int32_t kErrFile = 3;

// Shared by LoadSprite and LoadBumpSprite. The number is deleted before anything is read, so an
// empty path leaves it free with no error, and a failed decode or upload leaves it free and raises
// the error.
void LoadSpriteFile(const RtString& path, int32_t sprite, bool bump) {
    ClearError();
    DeleteSprite(sprite);
    if (path.empty()) return;
    // Only the low 24 bits of the key are passed on. With no renderer state the key is -1, which
    // no masked key can equal.
    const int32_t key = gMeridian ? static_cast<int32_t>(gMeridian->colourKey & 0xFFFFFF) : -1;
    // The same scratch buffer is used by grabs and readbacks, so its contents last only until the
    // next such call.
    PixelBuffer& image = gSprites.scratch;
    if (!SpriteDecodeFile(path, image, key, true) || !CreateSpriteFromPixels(sprite, image, bump))
        RuntimeError(kErrFile);
}

// Bytes r, g, b, a go to bits 0, 8, 16 and 24: bytes 0x11, 0x22, 0x33, 0xFF give 0xFF332211.
uint32_t PackPixel(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Resizes the array to width*height and keeps the buffer's row order, so in a 3 x 2 image element
// 4 is row 1, column 1.
void FillArray(RtArray<int32_t>& pixels, const PixelBuffer& image) {
    const int32_t n = image.width * image.height;
    Dim(pixels, n);
    for (int32_t i = 0; i < n; ++i) pixels.elements[i] = static_cast<int32_t>(PackPixel(image.data + static_cast<size_t>(i) * 4));
}

}  // namespace

// Readers are tried in the order BMP, PNG, JPEG, and the first success wins; the JPEG reader gets
// no colour key. Bleeding runs only when asked and only when the image came back with keyed == 0.
bool SpriteDecodeFile(const RtString& path, PixelBuffer& image, int32_t colourKey, bool bleed) {
    if (!ReadBmp(image, path, colourKey) && !ReadPng(image, path, colourKey) && !ReadJpeg(image, path))
        return false;
    if (bleed && image.keyed == 0) AlphaBleed(image);
    return true;
}

void LoadSprite(const RtString& path, int32_t sprite) { LoadSpriteFile(path, sprite, false); }

void LoadBumpSprite(const RtString& path, int32_t sprite) { LoadSpriteFile(path, sprite, true); }

void LoadAnim(const RtString& path, int32_t sprite, int32_t frameWidth, int32_t frameHeight) {
    LoadSprite(path, sprite);
    // A failed load leaves width 0, so no frame size is set.
    if (SpriteAt(sprite).width > 0) SetSpriteAnim(sprite, frameWidth, frameHeight);
}

bool MemoryToSprite(RtArray<int32_t>& pixels, int32_t sprite, int32_t width, int32_t height) {
    if (!pixels.elements) {
        ArrayIndexFault(pixels, 0, 0, 0, 0);  // a missing array ends the program
        return false;
    }
    // The product is taken in 64 bits so that large sides cannot wrap into a matching count. A 4 x
    // 3 sprite needs exactly 12 elements, and a mismatch returns before the old sprite is touched.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height != pixels.size0) return false;
    PixelBuffer& image = gSprites.scratch;
    if (!PixelBufferResize(image, width, height)) return false;
    image.keyed = 1;
    for (int32_t i = 0; i < width * height; ++i) {
        const auto v = static_cast<uint32_t>(pixels.elements[i]);
        uint8_t* p = image.data + static_cast<size_t>(i) * 4;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
    }
    return CreateSpriteFromPixels(sprite, image, false);
}

bool SpriteToMemory(RtArray<int32_t>& pixels, int32_t sprite) {
    PixelBuffer& image = gSprites.scratch;
    if (!GetSpritePixels(sprite, image)) return false;
    FillArray(pixels, image);
    return true;
}

// Without renderer state the key here is 0x8000FF, not -1 as for sprites. The sizes and the array
// are written only after a successful decode.
bool LoadImageToMemory(const RtString& path, int32_t* width, int32_t* height, RtArray<int32_t>& pixels) {
    ClearError();
    const int32_t key = gMeridian ? static_cast<int32_t>(gMeridian->colourKey & 0xFFFFFF) : 0x8000FF;
    PixelBuffer& image = gSprites.scratch;
    if (!SpriteDecodeFile(path, image, key, true)) {
        RuntimeError(kErrFile);
        return false;
    }
    *width = image.width;
    *height = image.height;
    FillArray(pixels, image);
    return true;
}

void SaveSprite(const RtString& path, int32_t sprite) {
    ClearError();
    PixelBuffer& image = gSprites.scratch;
    if (!GetSpritePixels(sprite, image) || !WriteImage(path, image)) RuntimeError(kErrFile);
}

// Grabs the screen into a temporary free number, saves it and deletes it. With orientation bit 0
// set the sides swap, so an 800 x 600 window turned that way is grabbed as 600 x 800.
void SaveScreen(const RtString& path) {
    ClearError();
    const int32_t sprite = GenerateSpriteIndex();
    if (!gMeridian || sprite < 0) {
        RuntimeError(kErrFile);
        return;
    }
    int32_t w = gMeridian->width, h = gMeridian->height;
    if (gMeridian->orientation & 1) {
        w = gMeridian->height;
        h = gMeridian->width;
    }
    // A grab that leaves the sprite empty shows up as a SaveSprite error, because GetSpritePixels
    // fails on width 0.
    GrabSprite(sprite, 0, 0, w, h);
    SaveSprite(path, sprite);
    DeleteSprite(sprite);
}

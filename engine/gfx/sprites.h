// sprites.h - the sprite table, texture upload and binding, the sprite
// commands, background tile grids, the texture backup and 2D drawing.
//
// Every image the engine draws is a numbered sprite that owns one texture (and
// a second one with a mipmap chain). Textures hold the image bottom-up in the
// lower-left corner of a power-of-two texture: the image's top row sits at
// v = v extent, its bottom row at v = 0.
#pragma once

#include <cstdint>

#include "engine/gfx/pixel_buffer.h"
#include "runtime/core/rt_array.h"
#include "runtime/core/rt_string.h"

constexpr int32_t kSpriteNumbers = 65536;       // valid numbers 0..65535
constexpr int32_t kSpriteRecords = 65537;       // one more slot, as the table always had
constexpr int32_t kFontSpriteBase = 65504;      // sprite of font n is 65504 + n
constexpr int32_t kHighestFreeSprite = 65503;   // free-number searches start here
constexpr int32_t kMinTextureSide = 16;
constexpr int32_t kGridCount = 8;
constexpr int32_t kGridSide = 8;                // at most 8 x 8 tiles

struct SpriteRecord {
    uint32_t texture = 0;
    uint32_t mipTexture = 0;
    float uExtent = 1.0f;   // image width / texture width
    float vExtent = 1.0f;   // image height / texture height
    int16_t textureWidth = -1;
    int16_t textureHeight = -1;
    int16_t width = 0;      // 0: the slot is free
    int16_t height = 0;
    int16_t frameWidth = 0; // 0: not an animation
    int16_t frameHeight = 0;
};

struct GridCell {
    uint32_t texture;
    int16_t textureWidth, textureHeight, tileWidth, tileHeight;
};
struct BackgroundGrid {
    GridCell cells[kGridSide * kGridSide];  // column * 8 + row
    uint8_t columns, rows;
};

// ---- the table (sprite_table.cpp) --------------------------------------------
// Made with the renderer and released with it; every command does nothing
// while there is no table.
void SpriteTableCreate();
void SpriteTableDestroy();
// Deletes every sprite and empties every grid (the window goes away).
void SpriteTableClear();
// The record of a number; numbers outside the table read an empty record.
const SpriteRecord& SpriteAt(int32_t sprite);

void DeleteSprite(int32_t sprite);
bool CreateSpriteFromPixels(int32_t sprite, const PixelBuffer& image, bool bump);
void BindSpriteTextures(int32_t first, int32_t second, bool useMip = false, const uint32_t* names = nullptr);
bool GetSpritePixels(int32_t sprite, PixelBuffer& image);
// The alpha mask of a sprite (texture-sized, rows bottom-up), read once and
// kept until the sprite is deleted; null for a free sprite.
const uint8_t* SpriteAlphaMask(int32_t sprite);
// Sets both filters of the bound texture from the smooth-filtering flag.
void ApplySpriteFilter();

void SetSpriteAnim(int32_t sprite, int32_t frameWidth, int32_t frameHeight);
void SetColourKey(int32_t colour);
void GetSpriteSize(int32_t sprite, int32_t* width, int32_t* height);
void GetSpriteSize(int32_t sprite, double* width, double* height);
uint32_t GetSpriteTexture(int32_t sprite);
int32_t GenerateSpriteIndex();

// ---- texture pixels (texture_pixels.cpp): CPU work, no OpenGL --------------
// The smallest power of two from 16 up that is not below size.
int32_t TextureSide(int32_t size);
// Colours transparent pixels from their opaque inner neighbours.
void AlphaBleed(PixelBuffer& image);
// Copies a region into a zeroed texture-sized buffer, rows turned bottom-up.
void PlaceRegion(const PixelBuffer& image, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint8_t* texels, int32_t textureWidth, int32_t textureHeight);
// Replaces texels by the normal map of their blue channel as a height field.
void NormalMap(uint8_t* texels, int32_t width, int32_t height);
// Halves the width (averaging horizontal pairs) or the height (vertical pairs) in place.
void HalveWidth(uint8_t* texels, int32_t* width, int32_t height);
void HalveHeight(uint8_t* texels, int32_t width, int32_t* height);
// Halves both sides with a 2 x 2 box average (a side of 1 stays 1).
void BoxHalve(uint8_t* texels, int32_t* width, int32_t* height);

// ---- texture upload (texture_upload.cpp) -----------------------------------
// Uploads a region of the buffer (width or height 0: to the edge) into *texture
// (reused when not 0), and a mipmapped copy into *mipTexture when asked.
bool UploadRegion(const PixelBuffer& image, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t* texture, uint32_t* mipTexture, bool bump, bool nearest);
int32_t GfxMaxTextureSide();
// Sets the bound texture to repeat, filtered linearly or (nearest) not at all.
void SetWrapAndFilter(bool nearest);

// ---- sprite commands (sprite_files.cpp) ------------------------------------
void LoadSprite(const RtString& path, int32_t sprite);
void LoadBumpSprite(const RtString& path, int32_t sprite);
void LoadAnim(const RtString& path, int32_t sprite, int32_t frameWidth, int32_t frameHeight);
// Decodes an image as sprite loading does (colour key, alpha bleed).
bool SpriteDecodeFile(const RtString& path, PixelBuffer& image, int32_t colourKey, bool bleed);
bool MemoryToSprite(RtArray<int32_t>& pixels, int32_t sprite, int32_t width, int32_t height);
bool SpriteToMemory(RtArray<int32_t>& pixels, int32_t sprite);
bool LoadImageToMemory(const RtString& path, int32_t* width, int32_t* height, RtArray<int32_t>& pixels);
void SaveSprite(const RtString& path, int32_t sprite);
void SaveScreen(const RtString& path);

// ---- grabbing (sprite_grab.cpp) ---------------------------------------------
void GrabSprite(int32_t sprite, int32_t x, int32_t y, int32_t width, int32_t height);

// ---- collision (sprite_collision.cpp) ---------------------------------------
bool SpriteCollision(int32_t a, int32_t ax, int32_t ay, int32_t b, int32_t bx, int32_t by);
bool AnimCollision(int32_t a, int32_t frameA, int32_t ax, int32_t ay, int32_t b, int32_t frameB, int32_t bx,
                   int32_t by);

// ---- background grids (background_grid.cpp) ---------------------------------
bool LoadGridFromFile(int32_t grid, const RtString& path);
void GrabScreenToGrid(int32_t grid);
void EmptyGrid(int32_t grid);
void DrawGrid(int32_t grid);
const BackgroundGrid* GridAt(int32_t grid);
void LoadBackground(const RtString& path);
void GrabBackground();
void FadeToBackground(const RtString& path, int32_t durationMs);

// ---- texture backup (texture_backup.cpp) ------------------------------------
void BackupTextures(bool restore);
// The backup file's name ("<temp>/ztxtxs<hex>.bin"), made once per process.
const char* TextureBackupPath();
// Removes a stale backup file (never through a link). The first call of the
// process draws the name's number from the renderer's address; renew takes
// the temporary folder again (a new renderer).
void TextureBackupRemove(const void* renderer, bool renew);
// One record header of the backup file; false when it cannot be a record.
struct BackupRecordHeader {
    int32_t sprite, width, height;
};
bool BackupHeaderValid(const uint8_t (&bytes)[12], BackupRecordHeader* header);
// Reads records from a byte source until it ends or a record is bad; calls
// make for each whole record. Returns the number of records read.
using BackupSource = int64_t (*)(void* context, void* data, size_t n);
using BackupSink = void (*)(int32_t sprite, const PixelBuffer& image);
int32_t BackupReadRecords(BackupSource source, void* context, BackupSink make);

// ---- sprite drawing (sprite_draw.cpp) ---------------------------------------
void DrawSprite(int32_t sprite, int32_t x, int32_t y);
void StretchSprite(int32_t sprite, int32_t x, int32_t y, int32_t width, int32_t height);
void RotoSprite(int32_t sprite, int32_t x, int32_t y, double angle);
void RotoZoomSprite(int32_t sprite, int32_t x, int32_t y, double angle, double zoom);
void DrawAnim(int32_t sprite, int32_t frame, int32_t x, int32_t y);
void StretchAnim(int32_t sprite, int32_t frame, int32_t x, int32_t y, int32_t width, int32_t height);
void RotoZoomAnim(int32_t sprite, int32_t frame, int32_t x, int32_t y, double angle, double zoom);

// ---- primitives and drawing state (draw_state.cpp) ---------------------------
void SetPixel(int32_t x, int32_t y, int32_t colour);
void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour);
int32_t GetPixel(int32_t x, int32_t y);
void AlphaMode(double a);
void AlphaTesting(double threshold);
void SmoothShading(int32_t flag);

// ---- polygons (polygons.cpp) -------------------------------------------------
void StartPoly(int32_t sprite, int32_t mode);
void PolyVector(double x, double y, double textureX, double textureY, int32_t colour);
void PolyNewStrip();
void EndPoly();
void PolygonsRelease();

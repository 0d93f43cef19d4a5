// sprite_table.cpp - the 65,537 sprite records, making and deleting sprites,
// binding their textures and reading their pixels back.
//
// Binding remembers the last pair of sprites; with two texture units the first
// sprite goes to unit 1 and the second (or the first alone) to unit 0, which is
// the unit every 2D command draws with.
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/gfx/gfx_state.h"
#include "engine/gfx/gl_extensions.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/sprite_state.h"
#include "engine/gfx/surfaces.h"

// The one shared table: records, alpha masks, grids, the remembered binding and the scratch
// buffers used by the graphics files.
SpriteState gSprites;

namespace {

// SpriteAt returns this for numbers without a slot: width 0 and texture 0, so readers see a free
// sprite.
const SpriteRecord kEmptyRecord{};

using ActiveTextureFunction = void (*)(GLenum);

// Every sprite bind sets repeat wrapping on both axes, whatever the upload chose.
void BindWithRepeat(GLuint name) {
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

}  // namespace

// Does nothing when the table exists already. The nothrow new and calloc can each leave null; the
// masks start null because calloc zeroes them.
void SpriteTableCreate() {
    if (gSprites.records) return;
    gSprites.records = new (std::nothrow) SpriteRecord[kSpriteRecords];
    gSprites.alphaMasks = static_cast<uint8_t**>(calloc(kSpriteRecords, sizeof(uint8_t*)));
    for (BackgroundGrid& g : gSprites.grids) g = BackgroundGrid{};
    gSprites.boundFirst = gSprites.boundSecond = -1;
}

// Sprites and grids are deleted while the records still exist, since SpriteTableClear does nothing
// without them. Resetting sampleBuffers to -1 makes the next renderer query GL_SAMPLE_BUFFERS
// again.
void SpriteTableDestroy() {
    SpriteTableClear();
    PolygonsRelease();
    delete[] gSprites.records;
    gSprites.records = nullptr;
    free(gSprites.alphaMasks);
    gSprites.alphaMasks = nullptr;
    gSprites.texels = {};
    gSprites.mipTexels = {};
    PixelBufferFree(gSprites.scratch);
    gSprites.sampleBuffers = -1;
}

// Only numbers 0..65535 are scanned, not the extra record. A slot counts as used when it has a
// width or a texture name.
void SpriteTableClear() {
    if (!gSprites.records) return;
    // Without a context the names are gone with it; only the records reset.
    for (int32_t n = 0; n < kSpriteNumbers; ++n)
        if (gSprites.records[n].width != 0 || gSprites.records[n].texture != 0) DeleteSprite(n);
    for (int32_t g = 0; g < kGridCount; ++g) EmptyGrid(g);
}

// Accepts 0..kSpriteRecords-1, so the extra slot 65536 is reachable here.
SpriteRecord* SpriteSlot(int32_t sprite) {
    if (!gSprites.records || sprite < 0 || sprite >= kSpriteRecords) return nullptr;
    return &gSprites.records[sprite];
}

const SpriteRecord& SpriteAt(int32_t sprite) {
    const SpriteRecord* r = SpriteSlot(sprite);
    return r ? *r : kEmptyRecord;
}

// The mask is freed and the remembered binding is reset to -1 before the names are deleted. The
// record then returns to its defaults (sides -1, width 0).
void DeleteSprite(int32_t sprite) {
    SpriteRecord* r = SpriteSlot(sprite);
    if (!r) return;
    free(gSprites.alphaMasks[sprite]);
    gSprites.alphaMasks[sprite] = nullptr;
    BindSpriteTextures(-1, -1);
    GLuint names[2] = {r->texture, r->mipTexture};
    for (GLuint name : names)
        if (name != 0) glDeleteTextures(1, &name);
    *r = SpriteRecord{};
}

// The surface drawing into this sprite is found before the deletion and reattached after a
// successful upload, so its framebuffer uses the new texture. A 100 x 30 image gets a 128 x 32
// texture with extents 100/128 = 0.78125 and 30/32 = 0.9375. Font sprites (65504 and up) get no
// mipmapped copy, no bump and nearest filtering. On failure the half-filled record is deleted
// again.
bool CreateSpriteFromPixels(int32_t sprite, const PixelBuffer& image, bool bump) {
    const int32_t surface = SurfaceOfSprite(sprite);
    DeleteSprite(sprite);
    SpriteRecord* r = SpriteSlot(sprite);
    if (!r || image.width <= 0 || image.height <= 0) return false;
    const int32_t maxSide = GfxMaxTextureSide();
    const int32_t w = image.width < maxSide ? image.width : maxSide;
    const int32_t h = image.height < maxSide ? image.height : maxSide;
    const bool font = sprite >= kFontSpriteBase;
    uint32_t texture = 0, mip = 0;
    bool ok = UploadRegion(image, 0, 0, 0, 0, &texture, font ? nullptr : &mip, bump && !font, font);
    r->texture = texture;
    r->mipTexture = mip;
    r->textureWidth = static_cast<int16_t>(TextureSide(w));
    r->textureHeight = static_cast<int16_t>(TextureSide(h));
    r->width = static_cast<int16_t>(w);
    r->height = static_cast<int16_t>(h);
    r->uExtent = static_cast<float>(w) / static_cast<float>(r->textureWidth);
    r->vExtent = static_cast<float>(h) / static_cast<float>(r->textureHeight);
    if (!ok) DeleteSprite(sprite);
    else if (surface >= 0) SurfaceReattach(surface);
    return ok;
}

// When names is given it is indexed by the sprite numbers instead of the records. With two units,
// a pair puts first on unit 1 and second on unit 0, and a single sprite goes to unit 0 with unit 1
// disabled. -1 disables both and leaves unit 0 active. Unit 1 is switched with plain glEnable,
// unit 0 through the cache.
void BindSpriteTextures(int32_t first, int32_t second, bool useMip, const uint32_t* names) {
    auto choice = [&](int32_t s) -> GLuint {
        if (names) return names[s];
        const SpriteRecord& r = SpriteAt(s);
        return useMip ? r.mipTexture : r.texture;
    };
    gSprites.boundFirst = first;
    gSprites.boundSecond = second;
    gSprites.boundMip = useMip;
    if (gGlExt.activeTexture) {
        auto active = reinterpret_cast<ActiveTextureFunction>(gGlExt.activeTexture);
        active(GL_TEXTURE1);
        if (first >= 0 && second >= 0) {
            BindWithRepeat(choice(first));
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        active(GL_TEXTURE0);
        if (first < 0) {
            GlDisable(kCapTexture2D);
            return;
        }
        BindWithRepeat(choice(second >= 0 ? second : first));
        GlEnable(kCapTexture2D);
        return;
    }
    // With a single unit only first is bound, and unbinding also enables colour material.
    if (first < 0) {
        GlDisable(kCapTexture2D);
        GlEnable(kCapColorMaterial);
        return;
    }
    BindWithRepeat(choice(first));
    GlEnable(kCapTexture2D);
}

// Acts on whatever texture is bound at the time.
void ApplySpriteFilter() {
    GLint filter = gMeridian && gMeridian->smoothFiltering ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

bool GetSpritePixels(int32_t sprite, PixelBuffer& image) {
    // Ends any selected surface first, so a sprite that a surface draws into holds its finished
    // contents.
    EndSurface();
    const SpriteRecord& r = SpriteAt(sprite);
    if (r.width <= 0 || r.height <= 0 || r.texture == 0) return false;
    if (!PixelBufferResize(image, r.width, r.height)) return false;
    image.keyed = 1;
    const size_t row = static_cast<size_t>(r.width) * 4;
    memset(image.data, 0, row * static_cast<size_t>(r.height));
    // The whole level is read and its lower-left image area kept, rows turned
    // top to bottom.
    std::vector<uint8_t>& texels = gSprites.texels;
    // The whole level is read because glGetTexImage takes no sub-rectangle. For a 100 x 30 image
    // in a 128 x 32 texture, output row 0 comes from texel row 29 and row 29 from texel row 0, 400
    // bytes each.
    texels.resize(static_cast<size_t>(r.textureWidth) * static_cast<size_t>(r.textureHeight) * 4);
    glBindTexture(GL_TEXTURE_2D, r.texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (int32_t y = 0; y < r.height; ++y)
        memcpy(image.data + static_cast<size_t>(y) * row,
               texels.data() + static_cast<size_t>(r.height - 1 - y) * static_cast<size_t>(r.textureWidth) * 4, row);
    BindSpriteTextures(-1, -1);
    return true;
}

// Numbers without a slot read the empty record and return null before the mask array is indexed.
// The mask covers the whole texture, one byte per texel, and pack alignment 1 keeps rows of any
// width tight. DeleteSprite, GrabSprite and UseScreen free it.
const uint8_t* SpriteAlphaMask(int32_t sprite) {
    const SpriteRecord& r = SpriteAt(sprite);
    if (r.width <= 0 || r.texture == 0) return nullptr;
    uint8_t*& mask = gSprites.alphaMasks[sprite];
    if (mask) return mask;
    mask = static_cast<uint8_t*>(malloc(static_cast<size_t>(r.textureWidth) * static_cast<size_t>(r.textureHeight)));
    if (!mask) return nullptr;
    glBindTexture(GL_TEXTURE_2D, r.texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, mask);
    BindSpriteTextures(-1, -1);
    return mask;
}

// Frame sizes are stored as given and only on a loaded sprite.
void SetSpriteAnim(int32_t sprite, int32_t frameWidth, int32_t frameHeight) {
    SpriteRecord* r = SpriteSlot(sprite);
    if (!r || r->width <= 0) return;
    r->frameWidth = static_cast<int16_t>(frameWidth);
    r->frameHeight = static_cast<int16_t>(frameHeight);
}

// All 32 bits go into both the sprite key and the font key; the readers shown here mask them to
// the low 24 bits.
void SetColourKey(int32_t colour) {
    if (!gMeridian) return;
    gMeridian->colourKey = static_cast<uint32_t>(colour);
    gMeridian->fontColourKey = static_cast<uint32_t>(colour);
}

// Numbers without a slot report 0 x 0.
void GetSpriteSize(int32_t sprite, int32_t* width, int32_t* height) {
    const SpriteRecord& r = SpriteAt(sprite);
    *width = r.width;
    *height = r.height;
}

void GetSpriteSize(int32_t sprite, double* width, double* height) {
    const SpriteRecord& r = SpriteAt(sprite);
    *width = r.width;
    *height = r.height;
}

uint32_t GetSpriteTexture(int32_t sprite) { return SpriteAt(sprite).texture; }

// Searches downward from 65503, so font sprites 65504 and up are never handed out. Returns -1 when
// every slot has a width or there is no table.
int32_t GenerateSpriteIndex() {
    if (!gSprites.records) return -1;
    for (int32_t n = kHighestFreeSprite; n >= 0; --n)
        if (gSprites.records[n].width == 0) return n;
    return -1;
}

void SpriteSetDrawColour(int32_t colour) {
    const float alpha = gMeridian ? gMeridian->globalAlpha : 1.0f;
    // Only the low 24 bits are compared: with key 0xFF00FF, colour 0x12FF00FF matches and draws
    // with alpha 0. Any other colour draws with the global alpha.
    const bool key = gMeridian && static_cast<uint32_t>(colour & 0xFFFFFF) == (gMeridian->colourKey & 0xFFFFFF);
    GlColour(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
             static_cast<float>((colour >> 16) & 0xFF) / 255.0f, key ? 0.0f : alpha);
}

void SpriteRestoreWhite() { GlColour(1, 1, 1, gMeridian ? gMeridian->globalAlpha : 1.0f); }

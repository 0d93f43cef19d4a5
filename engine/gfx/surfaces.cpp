// surfaces.cpp - the 32 offscreen surfaces: framebuffer objects with their
// depth-buffer fallbacks, selecting and ending a surface, and the emulation on
// the back buffer where framebuffer objects are missing.
//
// A depth buffer is asked for at 32 bits, then 24, then 16; a driver that
// refuses every depth buffer still gets a surface without one. A surface is
// never left selected across a frame: presenting ends it first.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>

#include "engine/gfx/gfx_state.h"
#include "engine/gfx/gl_extensions.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/sprite_state.h"
#include "engine/gfx/surfaces.h"
#include "host/host_window.h"
#include "runtime/diag/end_program.h"

// Shared with the drawing code through surfaces.h.
SurfaceState gSurfaces;

namespace {

void LogDimensions(int32_t width, int32_t height) {
    char text[96];
    snprintf(text, sizeof text, "can't create FBO for neg dims %dx%d\n", width, height);
    LogText(text);
}

void LogHex(const char* format, uint32_t value) {
    char text[96];
    snprintf(text, sizeof text, format, value);
    LogText(text);
}

// Null for numbers outside 0..kSurfaceCount-1; every public entry point relies on this as its
// range check.
OffscreenSurface* SurfaceAt(int32_t n) { return n >= 0 && n < kSurfaceCount ? &gSurfaces.surfaces[n] : nullptr; }

template <typename F>
void Fetch(F*& slot, const char* name) {
    // A missing entry point is logged and left null; later code tests each pointer before calling
    // it.
    slot = reinterpret_cast<F*>(HostGlProcAddress(name));
    if (!slot) LogText(ExtensionFailedLine(name).c_str());
}

// Fills a logical rectangle with an opaque colour (0xBBGGRR), blending off for
// the moment, so that even the colour key lands as it is.
void FillOpaque(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
    // The cached blend state is read before disabling, so blending is re-enabled only if the cache
    // held 1. Afterwards the colour returns to white with the global alpha.
    const int32_t blend = gGlCache.caps[kCapBlend];
    GlDisable(kCapBlend);
    BindSpriteTextures(-1, -1);
    GlColour(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
             static_cast<float>((colour >> 16) & 0xFF) / 255.0f, 1.0f);
    // The corners form a fan: for (0, 0, 16, 8) the points are (0,0), (16,0), (16,8), (0,8).
    const GLint xy[8] = {x, y, x + width, y, x + width, y + height, x, y + height};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_INT, 0, xy);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (blend == 1) GlEnable(kCapBlend);
    SpriteRestoreWhite();
}

// Asks for depth storage; true when the driver refused the format as unknown.
bool DepthRefused(uint32_t format, int32_t width, int32_t height) {
    // Needs the renderbuffer bound. Only GL_INVALID_ENUM counts as a refusal, so any other error
    // lets the cascade stop; AttachSurface drains old errors before the first call.
    gSurfaces.fbo.renderbufferStorage(GL_RENDERBUFFER_EXT, format, width, height);
    return glGetError() == GL_INVALID_ENUM;
}

// A texture of the given size, transparent black, linear filtering.
uint32_t TransparentTexture(int32_t width, int32_t height) {
    // The zeroed allocation is transparent black RGBA. If it fails, 0 is returned before any
    // texture name is made.
    void* zero = calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4);
    if (!zero) return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    SetWrapAndFilter(false);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero);
    free(zero);
    return name;
}

// The smallest power of two from 2 up that is not below size.
int32_t SurfaceSide(int32_t size) {
    // Starts at 2 rather than 16 as TextureSide does: 1 gives 2, 3 gives 4, and 100 gives 128.
    int32_t side = 2;
    while (side < size) side *= 2;
    return side;
}

// Emulation on the back buffer. Orientation is saved and cleared so grabs and drawing use unturned
// coordinates. The screen area is saved into the backup sprite, filled with the opaque key colour,
// and the surface's sprite is drawn over it; drawing then lands on the back buffer until
// EndEmulated.
void BeginEmulated(int32_t n, const SpriteRecord& r) {
    OpenGLMeridian& m = *gMeridian;
    gSurfaces.savedOrientation = m.orientation;
    m.orientation = 0;
    m.currentSurface = -1;
    SetViewport(0, 0, r.width, r.height);
    // The screen area is kept as it is, the colour key included.
    const uint32_t key = m.colourKey;
    // GrabSprite makes key-coloured pixels transparent only when the key is not 0, so clearing it
    // for the grab keeps them in the saved screen.
    m.colourKey = 0;
    GrabSprite(kSurfaceBackupSprite, 0, 0, r.width, r.height);
    m.colourKey = key;
    FillOpaque(0, 0, r.width, r.height, key);
    DrawSprite(gSurfaces.surfaces[n].sprite, 0, 0);
    m.currentSurface = n;
}

// Grabs the drawn area back into the surface's sprite, fills the texture-sized area with opaque
// black, draws the saved screen back and restores the orientation. The sizes are copied first
// because GrabSprite rewrites the record.
void EndEmulated(const OffscreenSurface& s) {
    OpenGLMeridian& m = *gMeridian;
    const SpriteRecord& r = SpriteAt(s.sprite);
    const int32_t width = r.width, height = r.height, textureWidth = r.textureWidth, textureHeight = r.textureHeight;
    GrabSprite(s.sprite, 0, 0, width, height);
    FillOpaque(0, 0, textureWidth, textureHeight, 0);
    DrawSprite(kSurfaceBackupSprite, 0, 0);
    m.orientation = gSurfaces.savedOrientation;
}

}  // namespace

// Surfaces count as available when genFramebuffers alone was found; AttachSurface checks the eight
// entry points it calls before using any of them.
void InitFramebufferExtension() {
    FramebufferEntryPoints& f = gSurfaces.fbo;
    Fetch(f.bindRenderbuffer, "glBindRenderbufferEXT");
    Fetch(f.deleteRenderbuffers, "glDeleteRenderbuffersEXT");
    Fetch(f.genRenderbuffers, "glGenRenderbuffersEXT");
    Fetch(f.renderbufferStorage, "glRenderbufferStorageEXT");
    Fetch(f.bindFramebuffer, "glBindFramebufferEXT");
    Fetch(f.deleteFramebuffers, "glDeleteFramebuffersEXT");
    Fetch(f.genFramebuffers, "glGenFramebuffersEXT");
    Fetch(f.checkFramebufferStatus, "glCheckFramebufferStatusEXT");
    Fetch(f.framebufferTexture2D, "glFramebufferTexture2DEXT");
    Fetch(f.framebufferRenderbuffer, "glFramebufferRenderbufferEXT");
    Fetch(f.getFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameterivEXT");
    gSurfaces.available = f.genFramebuffers != nullptr;
    if (!gSurfaces.available) LogText("can't use framebuffer object\n");
}

// Ends the current surface before releasing every slot. Clearing the entry points makes later
// calls fail on the availability flag or on null pointers.
void SurfacesRelease() {
    EndSurface();
    for (int32_t n = 0; n < kSurfaceCount; ++n) ReleaseSurface(n);
    gSurfaces.fbo = FramebufferEntryPoints{};
    gSurfaces.available = false;
}

bool BindSurface(int32_t n) {
    OffscreenSurface* s = SurfaceAt(n);
    if (!s || !gSurfaces.available || !gSurfaces.fbo.bindFramebuffer) return false;
    // savedBinding -1 means not bound. A second bind without an unbind is refused, which keeps the
    // first saved binding intact.
    if (s->savedBinding != -1) {
        LogText("Trying to rebind the same FBO again. Need to end first\n");
        return false;
    }
    GLint current = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &current);
    // The binding current at this moment is saved, so UnbindSurface returns to it rather than to
    // the default framebuffer.
    s->savedBinding = current;
    gSurfaces.fbo.bindFramebuffer(GL_FRAMEBUFFER_EXT, s->framebuffer);
    return true;
}

void UnbindSurface(int32_t n) {
    OffscreenSurface* s = SurfaceAt(n);
    // Does nothing unless BindSurface succeeded for this slot.
    if (!s || !gSurfaces.available || s->savedBinding == -1) return;
    gSurfaces.fbo.bindFramebuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(s->savedBinding));
    s->savedBinding = -1;
}

void ReleaseSurface(int32_t n) {
    OffscreenSurface* s = SurfaceAt(n);
    // Unbinds first. The depth buffer is deleted only when a framebuffer existed, and the slot
    // then returns to its defaults, its sprite included.
    if (!s) return;
    UnbindSurface(n);
    const FramebufferEntryPoints& f = gSurfaces.fbo;
    if (s->framebuffer != 0 && f.deleteFramebuffers) {
        f.deleteFramebuffers(1, &s->framebuffer);
        if (s->depthBuffer != 0 && f.deleteRenderbuffers) f.deleteRenderbuffers(1, &s->depthBuffer);
    }
    *s = OffscreenSurface{};
}

bool AttachSurface(int32_t n, int32_t width, int32_t height, uint32_t texture, bool withDepth) {
    OffscreenSurface* s = SurfaceAt(n);
    if (!s) return false;
    // Releasing first means a second attach replaces the old framebuffer.
    ReleaseSurface(n);                                                         // 1
    if (width < 1 || height < 1) {                                             // 2
        LogDimensions(width, height);
        return false;
    }
    const FramebufferEntryPoints& f = gSurfaces.fbo;                           // 3
    if (!f.genFramebuffers || !f.genRenderbuffers || !f.bindRenderbuffer || !f.renderbufferStorage ||
        !f.checkFramebufferStatus || !f.bindFramebuffer || !f.framebufferTexture2D || !f.framebufferRenderbuffer)
        return false;
    f.genFramebuffers(1, &s->framebuffer);                                     // 4
    if (s->framebuffer == 0) {
        LogText("glGenFramebuffersExt failed\n");
        return false;
    }
    // Saves the binding that step 9 restores.
    BindSurface(n);                                                            // 5
    glBindTexture(GL_TEXTURE_2D, texture);                                     // 6
    f.framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    if (withDepth) {                                                           // 7
        f.genRenderbuffers(1, &s->depthBuffer);
        if (s->depthBuffer == 0) {
            LogText("glGenRenderbuffersExt failed\n");
            ReleaseSurface(n);
            return false;
        }
        f.bindRenderbuffer(GL_RENDERBUFFER_EXT, s->depthBuffer);
        // Drains pending errors so that DepthRefused sees only the error of its own storage call.
        while (glGetError() != GL_NO_ERROR) {
        }
        if (DepthRefused(GL_DEPTH_COMPONENT32, width, height)) {
            LogText("depth 32 failed, try 24\n");
            if (DepthRefused(GL_DEPTH_COMPONENT24, width, height)) {
                LogText("depth 32 failed, try 16\n");
                // The 16-bit result is not tested; the completeness check in step 8 decides.
                DepthRefused(GL_DEPTH_COMPONENT16, width, height);
            }
        }
        f.framebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, s->depthBuffer);
    }
    const uint32_t status = f.checkFramebufferStatus(GL_FRAMEBUFFER_EXT);     // 8
    if (status == 0) LogHex("glCheckFramebufferStatusExt()=0: glError=%x\n", glGetError());
    // Unbinding happens before the status is judged, so neither outcome leaves the surface bound.
    UnbindSurface(n);                                                          // 9
    // Only a complete framebuffer records its size; until then the slot keeps width 0.
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) {                               // 10
        s->width = width;
        s->height = height;
        return true;
    }
    LogHex("glBindRenderbufferExt failed %x\n", status);                      // 11
    ReleaseSurface(n);
    // An incomplete framebuffer with depth gets one retry without it. The retry passes false, so
    // it cannot recurse again.
    if (withDepth) {
        LogText("Trying without a depth buffer as a fallback...\n");
        return AttachSurface(n, width, height, texture, false);
    }
    LogText("CAN'T CREATE FRAMEBUFFER (CREATESCREEN)\n");
    return false;
}

// Sides are checked as requested, but the texture gets SurfaceSide sides: 300 x 200 gives 512 x
// 256 with extents 0.5859375 and 0.78125. A negative sprite has no slot and fails at step 4.
bool CreateScreen(int32_t n, int32_t sprite, int32_t width, int32_t height) {
    if (!SurfaceAt(n) || !gMeridian) return false;                             // 1
    EndSurface();                                                              // 2
    ReleaseSurface(n);                                                         // 3
    if (sprite >= 0) DeleteSprite(sprite);
    SpriteRecord* r = SpriteSlot(sprite);
    const int32_t maxSide = GfxMaxTextureSide();
    if (width <= 0 || height <= 0 || !r || width > maxSide || height > maxSide) {   // 4
        ReleaseSurface(n);
        return false;
    }
    const int32_t tw = SurfaceSide(width), th = SurfaceSide(height);         // 5
    r->texture = TransparentTexture(tw, th);
    // After DeleteSprite the record still has width 0, so the number stays free.
    if (r->texture == 0) return false;
    r->textureWidth = static_cast<int16_t>(tw);
    r->textureHeight = static_cast<int16_t>(th);
    r->width = static_cast<int16_t>(width);
    r->height = static_cast<int16_t>(height);
    r->uExtent = static_cast<float>(width) / static_cast<float>(tw);
    r->vExtent = static_cast<float>(height) / static_cast<float>(th);
    BindSpriteTextures(-1, -1);
    OffscreenSurface& s = gSurfaces.surfaces[n];
    // In emulation the surface records the texture sides, not the requested size.
    if (!gSurfaces.available) {
        // Emulated on the back buffer: the surface is its sprite and nothing more.
        s.width = tw;
        s.height = th;
        s.sprite = sprite;
        return true;
    }
    if (!AttachSurface(n, tw, th, r->texture, true)) return false;            // 6
    // AttachSurface resets the slot through ReleaseSurface, so the sprite number is set only after
    // it returns.
    s.sprite = sprite;
    EndSurface();
    return true;
}

void UseScreen(int32_t n) {
    EndSurface();                                                              // 1
    // Numbers outside 0..31 and surfaces never made leave drawing on the screen.
    const OffscreenSurface* s = SurfaceAt(n);
    if (!s || s->sprite < 0 || !gMeridian) return;
    const SpriteRecord& r = SpriteAt(s->sprite);
    if (r.width <= 0) return;
    gMeridian->currentSurface = n;                                             // 2
    // The viewport is set to the sprite's own size only when the bind succeeds.
    if (gSurfaces.available && s->framebuffer != 0) {                          // 3
        if (BindSurface(n)) SetViewport(0, 0, r.width, r.height);
    } else {
        BeginEmulated(n, r);                                                   // 4
    }
    // Drawing will change the sprite's alpha, so the cached mask is dropped and the next collision
    // test reads it again.
    free(gSprites.alphaMasks[s->sprite]);                                      // 5
    gSprites.alphaMasks[s->sprite] = nullptr;
}

void EndSurface() {
    if (!gMeridian || gMeridian->currentSurface < 0) return;
    const int32_t n = gMeridian->currentSurface;
    const OffscreenSurface* s = SurfaceAt(n);
    // A bound framebuffer is simply unbound. A slot with a sprite and no framebuffer is emulated,
    // and its contents are copied back here.
    if (s && s->savedBinding != -1) UnbindSurface(n);
    else if (s && s->sprite >= 0 && s->framebuffer == 0) EndEmulated(*s);
    gMeridian->currentSurface = -1;
    SetViewport(0, 0, 0, 0);
}

// Searches from the highest slot down; a slot is free when it has no size or its sprite is -1.
int32_t GenerateScreenIndex() {
    for (int32_t n = kSurfaceCount - 1; n >= 0; --n)
        if (gSurfaces.surfaces[n].width == 0 || gSurfaces.surfaces[n].sprite == -1) return n;
    return -1;
}

// Negative numbers never match. The first slot holding the sprite wins.
int32_t SurfaceOfSprite(int32_t sprite) {
    if (sprite < 0) return -1;
    for (int32_t n = 0; n < kSurfaceCount; ++n)
        if (gSurfaces.surfaces[n].sprite == sprite) return n;
    return -1;
}

// Rebuilds the framebuffer around the sprite's current texture at its texture sides, with a depth
// buffer. It runs after CreateSpriteFromPixels replaced that texture.
void SurfaceReattach(int32_t n) {
    OffscreenSurface* s = SurfaceAt(n);
    if (!s || s->sprite < 0) return;
    const int32_t sprite = s->sprite;
    const SpriteRecord& r = SpriteAt(sprite);
    if (r.texture == 0 || !AttachSurface(n, r.textureWidth, r.textureHeight, r.texture, true)) return;
    // AttachSurface cleared the slot's sprite through ReleaseSurface, so it is set again here.
    gSurfaces.surfaces[n].sprite = sprite;
    BindSpriteTextures(-1, -1);
}

bool SurfaceViewportTarget(int32_t* width, int32_t* height, int32_t* targetHeight) {
    if (!gMeridian || gMeridian->currentSurface < 0) return false;
    const OffscreenSurface* s = SurfaceAt(gMeridian->currentSurface);
    if (!s || s->sprite < 0) return false;
    const SpriteRecord& r = SpriteAt(s->sprite);
    *width = r.width;
    *height = r.height;
    *targetHeight = s->savedBinding != -1 ? r.height : gMeridian->height;
    return true;
}

// True only while a real framebuffer is bound; false during emulation.
bool SurfaceBound() {
    if (!gMeridian || gMeridian->currentSurface < 0) return false;
    const OffscreenSurface* s = SurfaceAt(gMeridian->currentSurface);
    return s && s->savedBinding != -1;
}

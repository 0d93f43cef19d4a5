// surfaces.h - offscreen surfaces: 2D drawing redirected into a sprite.
//
// With framebuffer objects a surface is a framebuffer whose colour attachment
// is its sprite's texture (plus a depth renderbuffer when the driver gives
// one). Without them the surface is emulated on the back buffer: selecting it
// saves the screen's top-left area into sprite kSurfaceBackupSprite and paints
// the sprite there; ending it grabs the area back into the sprite and puts the
// saved screen back.
#pragma once

#include <cstdint>

constexpr int32_t kSurfaceCount = 32;
constexpr int32_t kSurfaceBackupSprite = 65503;

struct OffscreenSurface {
    uint32_t framebuffer = 0;
    uint32_t depthBuffer = 0;
    int32_t savedBinding = -1;  // framebuffer to bind again; -1 while not bound
    int32_t width = 0;          // texture size of the attachment
    int32_t height = 0;
    int32_t sprite = -1;        // sprite whose texture is the colour target
};

// The framebuffer-object entry points, fetched by name when the window is made.
struct FramebufferEntryPoints {
    void (*bindRenderbuffer)(uint32_t target, uint32_t name);
    void (*deleteRenderbuffers)(int32_t n, const uint32_t* names);
    void (*genRenderbuffers)(int32_t n, uint32_t* names);
    void (*renderbufferStorage)(uint32_t target, uint32_t format, int32_t width, int32_t height);
    void (*bindFramebuffer)(uint32_t target, uint32_t name);
    void (*deleteFramebuffers)(int32_t n, const uint32_t* names);
    void (*genFramebuffers)(int32_t n, uint32_t* names);
    uint32_t (*checkFramebufferStatus)(uint32_t target);
    void (*framebufferTexture2D)(uint32_t target, uint32_t attachment, uint32_t textureTarget, uint32_t texture,
                                 int32_t level);
    void (*framebufferRenderbuffer)(uint32_t target, uint32_t attachment, uint32_t renderbufferTarget,
                                    uint32_t renderbuffer);
    void (*getFramebufferAttachmentParameteriv)(uint32_t target, uint32_t attachment, uint32_t name, int32_t* value);
};

struct SurfaceState {
    OffscreenSurface surfaces[kSurfaceCount];
    FramebufferEntryPoints fbo{};
    bool available = false;       // framebuffer objects can be made
    int32_t savedOrientation = 0; // while an emulated surface is selected
};
extern SurfaceState gSurfaces;

// Fetches the entry points (logging each one missing) and decides availability.
void InitFramebufferExtension();
// Ends the current surface and releases all 32 (the renderer goes away).
void SurfacesRelease();

bool CreateScreen(int32_t surface, int32_t sprite, int32_t width, int32_t height);
void UseScreen(int32_t surface);
int32_t GenerateScreenIndex();
bool AttachSurface(int32_t surface, int32_t width, int32_t height, uint32_t texture, bool withDepth);
bool BindSurface(int32_t surface);
void UnbindSurface(int32_t surface);
void ReleaseSurface(int32_t surface);
void EndSurface();

// The surface drawing into a sprite, or -1.
int32_t SurfaceOfSprite(int32_t sprite);
// Attaches a surface to its sprite's current texture again (the sprite was made anew).
void SurfaceReattach(int32_t surface);
// While a surface is selected: its size (the sprite's) and the height of what
// is drawn into (the sprite for a framebuffer, the window for an emulated
// surface, which draws in the window's top-left corner). False on the screen.
bool SurfaceViewportTarget(int32_t* width, int32_t* height, int32_t* targetHeight);
// Whether the current surface is a bound framebuffer (reads come from its attachment).
bool SurfaceBound();

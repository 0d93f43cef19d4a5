// window_context.cpp - creating the window and its OpenGL context, the
// windowed, full-screen and hidden modes, teardown and the forced 2D state.
//
// The pixel format is fixed when the window is made, so a multisampled format
// means a new window: each count is tried on a fresh window (halving the count
// after each refusal) before the old window is given up. A context made once
// is kept across re-created windows, and with it every texture. Full screen is
// a state of the same window here (the display mode changes under it), so the
// window is not re-created for it.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/gfx/fonts.h"
#include "engine/gfx/gfx_state.h"
#include "engine/gfx/gl_extensions.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/shaders.h"
#include "engine/gfx/sprites.h"
#include "engine/gfx/surfaces.h"
#include "runtime/diag/end_program.h"
#include "runtime/files/file_channels.h"
#include "runtime/platform/platform_info.h"
#include "runtime/platform/timer.h"

// Creates and tears down the renderer object gMeridian, its window and its OpenGL context, with
// GfxState gGfx holding what outlives a renderer: the video-started flag, the cached renderer
// name, the desktop size and the frame hooks. CreateWindowAndContext runs the start-up in numbered
// steps: start video, make a plain window, make or reuse the context, optionally swap to a
// multisampled window, check for a software renderer, present once, then fetch extensions, log
// limits, hide the window and reset the 2D state. Mode changes go through EnterWindowedMode and
// EnterFullScreenMode. GfxShutdown deletes the renderer before stopping video.
OpenGLMeridian* gMeridian = nullptr;
GfxState gGfx;

// Shown only when the driver note file opens but gives no text; when the file cannot be opened no
// box appears at all.
const char kSoftwareBoxText[] =
    "Please update your GFX adapter's driver\nso it can render OpenGL by HARDWARE\n\n\n"
    "Bitte aktualisieren Sie Ihren\nGrafkkartentreiber, damit er OpenGL\nper HARDWARE unterst\xfctzt!";

namespace {

// The third field is the sample count, as in the multisample candidates, so this format gives a
// window without multisampling.
constexpr HostPixelFormat kPlainFormat = {24, 8, 0};

// Formats up to two integers into 96 bytes; snprintf cuts longer text short. The default b lets
// one-number formats pass a single value.
void LogLine(const char* format, int32_t a, int32_t b = 0) {
    char text[96];
    snprintf(text, sizeof text, format, a, b);
    LogText(text);
}

// The contents of "opengldriver.txt" (at most 2,047 bytes); false when it cannot be opened.
bool ReadDriverNote(char (&text)[2048]) {
    // Zeroing first keeps the text terminated, since at most 2,047 of the 2,048 bytes are read.
    memset(text, 0, sizeof text);
    FileChannel file{-1, nullptr, 0, 0, nullptr};
    if (!ChannelOpenRead(file, RtString("opengldriver.txt"))) return false;
    int64_t n = file.size < 2047 ? file.size : 2047;
    // A failed read still returns true but with empty text, so the caller falls back to its
    // built-in message.
    if (n > 0 && !ChannelReadBytes(file, text, n)) text[0] = 0;
    ChannelClose(file);
    return true;
}

}  // namespace

void GfxSetFrameHooks(const GfxFrameHooks& hooks) { gGfx.hooks = hooks; }

// The started flag is kept, so later calls do not restart video; the display answers are
// registered again on every successful call.
bool GfxStartVideo() {
    if (!gGfx.videoStarted) gGfx.videoStarted = HostVideoStart();
    if (gGfx.videoStarted) SetDisplayAnswers({GfxDisplayDpi, GlFunctionKnown});
    return gGfx.videoStarted;
}

// The renderer goes first because its destructor still calls the host video layer; the cached
// flags are cleared so the next session fetches the name and callback afresh.
void GfxShutdown() {
    delete gMeridian;
    gMeridian = nullptr;
    SetDisplayAnswers({nullptr, nullptr});
    if (gGfx.videoStarted) HostVideoStop();
    gGfx.videoStarted = false;
    gGfx.rendererFetched = false;
    gGfx.callbackLookedUp = false;
    gGfx.messageCallback = nullptr;
}

// Read once and cached until GfxShutdown; if GL_RENDERER gives null, for example with no current
// context, the empty name is what stays cached.
const char* GfxRendererName() {
    if (!gGfx.rendererFetched) {
        const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        snprintf(gGfx.rendererName, sizeof gGfx.rendererName, "%s", s ? s : "");
        gGfx.rendererFetched = true;
    }
    return gGfx.rendererName;
}

// The GDI driver must match exactly, while the others match anywhere in the name, so a name that
// merely contains "llvmpipe" counts as software.
bool GfxIsSoftwareRenderer(const char* renderer) {
    if (strcmp(renderer, "Mesa Windows GDI Driver") == 0) return true;
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (strstr(renderer, name)) return true;
    return false;
}

void GfxArrowPointer() { HostArrowPointer(); }

int32_t GfxDisplayDpi() { return HostDisplayDpi(gMeridian ? gMeridian->window : nullptr); }

void GfxSetWindowTitle(const char* title) {
    if (gMeridian) HostSetWindowTitle(gMeridian->window, title);
}

// The renderer's size follows too, so the next window or mode change uses the notified size.
void NotifyScreenSize(int32_t width, int32_t height) {
    LogLine("ztx_notify_screen_size %dx%d\n", width, height);
    gGfx.desktopWidth = width;
    gGfx.desktopHeight = height;
    if (gGfx.hooks.screenSizeChanged) gGfx.hooks.screenSizeChanged(width, height);
    if (gMeridian) {
        gMeridian->width = width;
        gMeridian->height = height;
    }
}

// Both overloads give the size last stored by HostDesktopSize during start-up or by
// NotifyScreenSize.
void GetDesktopSize(int32_t* width, int32_t* height) {
    *width = gGfx.desktopWidth;
    *height = gGfx.desktopHeight;
}

void GetDesktopSize(double* width, double* height) {
    *width = gGfx.desktopWidth;
    *height = gGfx.desktopHeight;
}

// ---- the renderer -----------------------------------------------------------------

OpenGLMeridian::OpenGLMeridian() {
    TextureBackupRemove(this, true);
    SpriteTableCreate();
    FontTablesReset();
}

// Surfaces and shaders are released while the context still exists. The window then goes, which
// clears sprites and finishes GL work, and the context is deleted last. Extension pointers are
// forgotten so none from the deleted context is called later.
OpenGLMeridian::~OpenGLMeridian() {
    TextureBackupRemove(this, false);
    SurfacesRelease();
    ShadersRelease();
    DestroyWindowAndTextures();
    SpriteTableDestroy();
    if (context) HostDeleteGlContext(context);
    context = nullptr;
    ForgetExtensionEntryPoints();
}

void OpenGLMeridian::SetFrameRate(int32_t framesPerSecond) {
    // The swap interval is set to 0 whatever the rate, so pacing rests on frameDuration alone.
    if (gGlExt.swapInterval) reinterpret_cast<void (*)(int32_t)>(gGlExt.swapInterval)(0);
    // Milliseconds per frame: 60 gives 16.67 ms; zero or a negative rate gives 2 ms.
    frameDuration = framesPerSecond > 0 ? 1000.0 / framesPerSecond : 2.0;
}

bool OpenGLMeridian::MakeWindow() {
    window = HostCreateWindow("Zentrix", width, height, kPlainFormat);
    return window != nullptr;
}

bool OpenGLMeridian::UseMultisampleFormat(int32_t requested) {
    const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // This needs a current context, and returns false with the window untouched when the extension
    // is missing.
    if (!list || !ExtensionListHasWord(list, "GL_ARB_multisample")) return false;
    // The count halves with integer division: 8 tries 8, 4, 2, 1; 6 tries 6, 3, 1.
    for (int32_t count = requested; count > 0; count /= 2) {
        HostWindow candidate = HostCreateWindow("Zentrix", width, height, {24, 8, count});
        if (!candidate) continue;
        HostGlContext fresh = HostCreateGlContext(candidate);
        if (!fresh || !HostMakeCurrent(candidate, fresh)) {
            HostDeleteGlContext(fresh);
            HostDestroyWindow(candidate);
            // The old pair is made current again so a failed candidate leaves rendering where it
            // was.
            HostMakeCurrent(window, context);
            continue;
        }
        // The multisampled window and context replace the plain ones.
        HostGlContext old = context;
        // The context is cleared first so DestroyWindowAndTextures skips the sprite clear and
        // glFinish on the old pair; the size is saved because that call zeroes it.
        context = nullptr;
        int32_t keepWidth = width, keepHeight = height;
        DestroyWindowAndTextures();
        HostDeleteGlContext(old);
        window = candidate;
        context = fresh;
        width = keepWidth;
        height = keepHeight;
        HostMakeCurrent(window, context);
        // The host's reported count wins; otherwise the count that worked is recorded.
        samples = HostContextSamples() > 0 ? HostContextSamples() : count;
        return true;
    }
    return false;
}

void OpenGLMeridian::SoftwareCheck() {
    if (!GfxIsSoftwareRenderer(GfxRendererName())) return;
    LogText("*** OpenGL Software Emulation - update driver!\n");
    // Set even when no box follows, so the caller checks only once per process.
    gGfx.softwareReported = true;
    char note[2048];
    if (!ReadDriverNote(note)) return;
    // Without a display nobody could answer the box: the log line stands alone.
    HostWarningBox(kSoftwareBoxTitle, note[0] ? note : kSoftwareBoxText);
}

bool OpenGLMeridian::CreateWindowAndContext(void* instanceHandle, int32_t requestedWidth,
                                            int32_t requestedHeight, int32_t requestedBits,
                                            int32_t framesPerSecond, int32_t requestedSamples) {
    SetFrameRate(framesPerSecond);                                   // 1
    if (!GfxStartVideo()) return false;                              // 2
    instance = instanceHandle;                                       // 3
    samples = requestedSamples;
    LogText("WIN32 init video\n");
    HostDesktopSize(&gGfx.desktopWidth, &gGfx.desktopHeight);       // 4
    width = requestedWidth;                                          // 5
    height = requestedHeight;
    // With a requested size of 0 the window is made at 0x0, and the client rectangle then supplies
    // the real size.
    if (!MakeWindow()) return false;
    HostRect client = HostWindowClientRect(window);                  // 6
    // A colour depth of 0 takes the desktop's.
    if (requestedBits == 0) requestedBits = HostDesktopBitsPerPixel();
    if (requestedWidth == 0) requestedWidth = client.width;
    if (requestedHeight == 0) requestedHeight = client.height;
    width = requestedWidth;                                          // 7
    height = requestedHeight;
    colourBits = requestedBits;
    fullScreen = 0;
    // A context from an earlier window is reused, keeping its textures; if it cannot be made
    // current it is deleted and a fresh one is made, losing them.
    if (!context) context = HostCreateGlContext(window);             // 8, 9
    if (!context || !HostMakeCurrent(window, context)) {
        HostDeleteGlContext(context);
        context = HostCreateGlContext(window);
        if (!context || !HostMakeCurrent(window, context)) {
            HostDestroyWindow(window);
            window = nullptr;
            return false;
        }
    }
    int32_t wanted = samples;                                        // 10
    samples = 0;
    // samples stays 0 unless the multisampled swap succeeds; the result is not checked.
    if (wanted > 0) UseMultisampleFormat(wanted);
    if (!gGfx.softwareReported) SoftwareCheck();                     // 11
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);              // 12
    // Stored again after the possible swap, which passes through DestroyWindowAndTextures.
    width = requestedWidth;
    height = requestedHeight;
    colourBits = requestedBits;
    fullScreen = 0;
    LogText("get accurate timer - 1st call\n");                      // 13
    // Pacing starts from now so the first frame is not counted late.
    nextFrameDue = TimerNow();
    LogText("flip - 1st call\n");
    PresentFrame(nullptr);
    // Fetched after the swap so the entry points come from the final context.
    FetchExtensionEntryPoints();                                     // 14
    const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));   // 15
    if (!list) list = "";
    bgraUpload = ExtensionListHasBgra(list) ? 1 : 0;
    if (bgraUpload) {
        LogText("BGRA ext supported\n");
    } else {
        RtString line("BGRA ext NOT supported\n");
        // When BGRA upload is missing, the whole extension list is logged with the message.
        line += list;
        line += "\n";
        LogText(line.c_str());
    }
    GLint maxTexture = 0;                                            // 16
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    LogLine("Texture size limit: %d\n", maxTexture);
    LogText("init fbo\n");                                           // 17
    InitFramebufferExtension();
    // The window stays hidden until a mode is entered.
    HostHideWindow(window);                                          // 18
    LogText("2D VP\n");                                              // 19
    Reset2DState();
    LogText("OGMR init [OK]\n");
    return true;
}

bool OpenGLMeridian::EnterWindowedMode() {
    if (fullScreen) {
        HostLeaveFullScreen(window);
        // A 500 ms pause follows leaving full screen before the window is restyled.
        HostSleepMs(500);
    }
    HostSetWindowTopMost(window, false);
    HostSetWindowDecorated(window, true);
    // With a 1920x1040 area and an 800x600 window the position is (560, 220); when the usable area
    // is unknown, the desktop size is used.
    HostRect area{0, 0, 0, 0};
    if (!HostUsableArea(window, &area)) HostDesktopSize(&area.width, &area.height);
    // Centred by the size of the area alone, as the engine has always placed it.
    HostPlaceWindow(window, {(area.width - width) / 2, (area.height - height) / 2, width, height});
    HostShowWindow(window);
    HostRaiseWindow(window);
    SetViewport(0, 0, 0, 0);
    fullScreen = 0;
    return true;
}

bool OpenGLMeridian::EnterFullScreenMode() {
    int32_t desktopBits = HostDesktopBitsPerPixel();
    // Bits 0 keeps the desktop depth: colourBits 16 on a 32-bit desktop tries 16, then the desktop
    // depth.
    int32_t bits = (colourBits != 0 && colourBits != desktopBits) ? colourBits : 0;
    bool reached = HostEnterFullScreen(window, width, height, bits);
    if (!reached && bits != 0) reached = HostEnterFullScreen(window, width, height, 0);
    // On failure it beeps, falls back to windowed mode and returns false.
    if (!reached) {
        HostBeep();
        LogText("No Fullscreen Mode available\n");
        EnterWindowedMode();
        return false;
    }
    SetViewport(0, 0, 0, 0);
    HostShowWindow(window);
    HostRaiseWindow(window);
    HostSetWindowTopMost(window, true);
    fullScreen = 1;
    return true;
}

bool OpenGLMeridian::ChangeScreenMode(int32_t newWidth, int32_t newHeight, int32_t newBits, bool full) {
    // Zero arguments keep the current values.
    if (newWidth != 0) width = newWidth;
    if (newHeight != 0) height = newHeight;
    if (newBits != 0) colourBits = newBits;
    // The window always passes through windowed mode first, so a windowed request runs
    // EnterWindowedMode twice.
    EnterWindowedMode();
    return full ? EnterFullScreenMode() : EnterWindowedMode();
}

bool OpenGLMeridian::HideWindow() {
    if (fullScreen) HostLeaveFullScreen(window);
    HostHideWindow(window);
    fullScreen = 0;
    PumpMessages(nullptr);
    return true;
}

// Only the window goes: the context is kept and unbound. The result is always false.
bool OpenGLMeridian::DestroyWindowAndTextures() {
    if (context) SpriteTableClear();
    // The software driver's drawing threads must be idle before the window and
    // the context go: a frame still being drawn when the driver shuts down can
    // leave one of its threads waiting for another that has already left, and
    // the process then never ends.
    if (context && window && HostMakeCurrent(window, context)) glFinish();
    if (fullScreen) HostLeaveFullScreen(window);
    fullScreen = 0;
    HostMakeCurrent(nullptr, nullptr);
    HostDestroyWindow(window);
    window = nullptr;
    width = height = 0;
    return false;
}

void OpenGLMeridian::Reset2DState() {
    SetViewport(0, 0, 0, 0);                                         // 1
    // Cleared before the capability calls below, which go through it.
    GlCacheForget();                                                 // 2
    GlDisable(kCapDepthTest);                                        // 3
    GlDisable(kCapCullFace);
    glFrontFace(GL_CW);
    GlColour(1, 1, 1, 1);                                            // 4
    for (GlCap cap : {kCapFog, kCapLineSmooth, kCapPointSmooth, kCapStencilTest, kCapNormalize,
                      kCapLighting})                                 // 5
        GlDisable(cap);
    glShadeModel(GL_FLAT);
    for (GlCap cap : {kCapColorMaterial, kCapDither, kCapPolygonSmooth, kCapPolygonOffsetFill,
                      kCapAutoNormal})
        GlDisable(cap);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);              // 6
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    smoothFiltering = 1;                                             // 7
    // Unit 1 is unbound only when the multitexture entry point exists; unit 0 is left active.
    if (gGlExt.activeTexture) {
        auto active = reinterpret_cast<void (*)(GLenum)>(gGlExt.activeTexture);
        active(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        active(GL_TEXTURE0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    GlDisable(kCapAlphaTest);
    // Alpha testing is off, but the reference is still reset to 1.
    alphaTestReference = 1.0f;
    GlEnable(kCapBlend);                                             // 8
    // Standard source-alpha blending for 2D drawing.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    globalAlpha = 1.0f;
    GlColour(1, 1, 1, 1);
}

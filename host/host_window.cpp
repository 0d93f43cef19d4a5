// host_window.cpp - window, OpenGL context, display and events through SDL2.
//
// Typed text arrives from SDL as UTF-8; the engine takes characters one byte
// at a time in Windows-1252, so each text event is split into its characters
// and those outside Latin-1 are dropped. Return, Backspace, Tab and Escape
// give a character as well as a key, as a Windows keyboard does.
#include "host/host_window.h"

#include "host/host_input.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

namespace {

struct VideoState {
    bool started;
    char driver[32];
    uint8_t latched[SDL_NUM_SCANCODES];  // down at the last poll or pressed since
    uint8_t polled[SDL_NUM_SCANCODES];   // what the last poll saw
    int32_t pendingChars[16];            // characters of a text event not yet handed out
    int32_t pendingCount;
    int32_t pendingNext;
};
VideoState gVideo;

SDL_Window* Sdl(HostWindow w) { return reinterpret_cast<SDL_Window*>(w); }

int LatchKeyDown(void* /*unused*/, SDL_Event* e) {
    if (e->type == SDL_KEYDOWN && e->key.keysym.scancode < SDL_NUM_SCANCODES) gVideo.latched[e->key.keysym.scancode] = 1;
    return 1;
}

int32_t EngineKeyOf(SDL_Scancode sc) { return HostEngineKeyOfScancode(sc); }

// Every library loaded so far stays loaded until the process ends. SDL loads
// the GL driver (and with it the driver's threads and caches) on its own and
// would unload it at shutdown; a driver unloaded under its own threads or exit
// handlers can crash the process's end, and what it still holds would look lost.
int PinLibrary(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name && info->dlpi_name[0])
        if (void* h = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
    return 0;
}

void PinLoadedLibraries() { dl_iterate_phdr(PinLibrary, nullptr); }

// Splits UTF-8 text into Latin-1 characters for later hand-out.
void QueueText(const char* text) {
    gVideo.pendingCount = gVideo.pendingNext = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p && gVideo.pendingCount < 16) {
        uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= 0x3Fu >> extra;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) c = (c << 6) | (*p++ & 0x3Fu);
        if (extra == 0 && c < 256) gVideo.pendingChars[gVideo.pendingCount++] = static_cast<int32_t>(c);
    }
}

int32_t CharOfKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_RETURN: return 13;
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_ESCAPE: return 27;
        default: return 0;
    }
}

HostEvent Translate(const SDL_Event& e, bool remove) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) return {kHostEventFocusGained, 0};
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return {kHostEventFocusLost, 0};
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return {kHostEventClose, 0};
            return {kHostEventOther, 0};
        case SDL_KEYDOWN: {
            int32_t key = EngineKeyOf(e.key.keysym.scancode);
            if (e.key.keysym.mod & KMOD_ALT) return {kHostEventSysKeyDown, key};
            if (remove) {
                gVideo.pendingCount = gVideo.pendingNext = 0;
                if (int32_t c = CharOfKey(e.key.keysym.sym)) gVideo.pendingChars[gVideo.pendingCount++] = c;
            }
            return {kHostEventKeyDown, key};
        }
        default:
            return {kHostEventOther, 0};
    }
}

}  // namespace

// ---- video --------------------------------------------------------------------------

namespace {
bool TryDriver(const char* name) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name, SDL_HINT_OVERRIDE);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool EnvSet(const char* name) {
    const char* v = getenv(name);
    return v && *v;
}

// The user's choice of driver when there is one; else the display the session
// names (a busy X server sometimes refuses a first connection, so it is asked
// again), and the offscreen driver when there is none.
bool StartSomeDriver() {
    if (EnvSet("SDL_VIDEODRIVER")) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (EnvSet("WAYLAND_DISPLAY") && EnvSet("XDG_RUNTIME_DIR") && TryDriver("wayland")) return true;
    if (EnvSet("DISPLAY")) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (TryDriver("x11")) return true;
            SDL_Delay(20);
        }
    }
    return TryDriver("offscreen");
}
}  // namespace

bool HostVideoStart() {
    if (gVideo.started) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!StartSomeDriver()) return false;
    gVideo.started = true;
    const char* name = SDL_GetCurrentVideoDriver();
    strncpy(gVideo.driver, name ? name : "", sizeof gVideo.driver - 1);
    SDL_DisableScreenSaver();
    SDL_AddEventWatch(LatchKeyDown, nullptr);
    return true;
}

void HostVideoStop() {
    if (!gVideo.started) return;
    SDL_DelEventWatch(LatchKeyDown, nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    gVideo = VideoState{};
}

const char* HostVideoDriver() { return gVideo.driver; }

bool HostHasDisplay() { return gVideo.started && strcmp(gVideo.driver, "offscreen") != 0; }

// ---- window and context ------------------------------------------------------------

HostWindow HostCreateWindow(const char* title, int32_t width, int32_t height, const HostPixelFormat& format) {
    if (!gVideo.started) return nullptr;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, format.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, format.samples > 0 ? format.samples : 0);
    SDL_Window* w = SDL_CreateWindow(title, 0, 0, width > 0 ? width : 1, height > 0 ? height : 1,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    return reinterpret_cast<HostWindow>(w);
}

void HostDestroyWindow(HostWindow window) {
    if (window) SDL_DestroyWindow(Sdl(window));
}

HostGlContext HostCreateGlContext(HostWindow window) {
    if (!window) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(Sdl(window));
    if (context) PinLoadedLibraries();
    return reinterpret_cast<HostGlContext>(context);
}

void HostDeleteGlContext(HostGlContext context) {
    if (context) SDL_GL_DeleteContext(reinterpret_cast<SDL_GLContext>(context));
}

bool HostMakeCurrent(HostWindow window, HostGlContext context) {
    if (!gVideo.started) return false;
    if (!window || !context) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    return SDL_GL_MakeCurrent(Sdl(window), reinterpret_cast<SDL_GLContext>(context)) == 0;
}

void HostSwapBuffers(HostWindow window) {
    if (window) SDL_GL_SwapWindow(Sdl(window));
}

bool HostSetSwapInterval(int32_t interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

void* HostGlProcAddress(const char* name) { return gVideo.started ? SDL_GL_GetProcAddress(name) : nullptr; }

int32_t HostContextSamples() {
    int v = 0;
    if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &v) != 0) return 0;
    return v;
}

// ---- placement ------------------------------------------------------------------

void HostSetWindowTitle(HostWindow window, const char* title) {
    if (window) SDL_SetWindowTitle(Sdl(window), title);
}

void HostWindowTitle(HostWindow window, char* out, size_t capacity) {
    if (capacity == 0) return;
    out[0] = 0;
    if (!window) return;
    strncpy(out, SDL_GetWindowTitle(Sdl(window)), capacity - 1);
    out[capacity - 1] = 0;
}

void HostShowWindow(HostWindow window) {
    if (window) SDL_ShowWindow(Sdl(window));
}

void HostHideWindow(HostWindow window) {
    if (window) SDL_HideWindow(Sdl(window));
}

bool HostWindowVisible(HostWindow window) {
    return window && (SDL_GetWindowFlags(Sdl(window)) & SDL_WINDOW_SHOWN) != 0;
}

void HostRaiseWindow(HostWindow window) {
    if (window) SDL_RaiseWindow(Sdl(window));
}

void HostSetWindowDecorated(HostWindow window, bool decorated) {
    if (window) SDL_SetWindowBordered(Sdl(window), decorated ? SDL_TRUE : SDL_FALSE);
}

void HostSetWindowTopMost(HostWindow window, bool topMost) {
    if (window) SDL_SetWindowAlwaysOnTop(Sdl(window), topMost ? SDL_TRUE : SDL_FALSE);
}

void HostPlaceWindow(HostWindow window, const HostRect& client) {
    if (!window) return;
    SDL_SetWindowSize(Sdl(window), client.width > 0 ? client.width : 1, client.height > 0 ? client.height : 1);
    SDL_SetWindowPosition(Sdl(window), client.x, client.y);
}

HostRect HostWindowClientRect(HostWindow window) {
    HostRect r{0, 0, 0, 0};
    if (!window) return r;
    SDL_GetWindowPosition(Sdl(window), &r.x, &r.y);
    SDL_GetWindowSize(Sdl(window), &r.width, &r.height);
    return r;
}

bool HostUsableArea(HostWindow window, HostRect* area) {
    int display = window ? SDL_GetWindowDisplayIndex(Sdl(window)) : 0;
    if (display < 0) display = 0;
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(display, &r) != 0) return false;
    *area = {r.x, r.y, r.w, r.h};
    return true;
}

void HostDesktopSize(int32_t* width, int32_t* height) {
    SDL_DisplayMode m;
    if (gVideo.started && SDL_GetDesktopDisplayMode(0, &m) == 0) {
        *width = m.w;
        *height = m.h;
    } else {
        *width = *height = 0;
    }
}

int32_t HostDesktopBitsPerPixel() {
    SDL_DisplayMode m;
    if (!gVideo.started || SDL_GetDesktopDisplayMode(0, &m) != 0) return 32;
    int bits = static_cast<int>(SDL_BITSPERPIXEL(m.format));
    return bits > 0 ? bits : 32;
}

int32_t HostDisplayDpi(HostWindow window) {
    if (!gVideo.started) return 0;
    int display = window ? SDL_GetWindowDisplayIndex(Sdl(window)) : 0;
    float h = 0;
    if (SDL_GetDisplayDPI(display < 0 ? 0 : display, nullptr, &h, nullptr) != 0) return 0;
    return static_cast<int32_t>(h + 0.5f);
}

bool HostEnterFullScreen(HostWindow window, int32_t width, int32_t height, int32_t bitsPerPixel) {
    if (!window) return false;
    int display = SDL_GetWindowDisplayIndex(Sdl(window));
    if (display < 0) return false;
    // Only a mode the display really has: the size exactly, and the depth when asked.
    int n = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
        if (m.w != width || m.h != height) continue;
        if (bitsPerPixel != 0 && static_cast<int>(SDL_BITSPERPIXEL(m.format)) != bitsPerPixel) continue;
        if (SDL_SetWindowDisplayMode(Sdl(window), &m) != 0) continue;
        if (SDL_SetWindowFullscreen(Sdl(window), SDL_WINDOW_FULLSCREEN) == 0) return true;
    }
    return false;
}

void HostLeaveFullScreen(HostWindow window) {
    if (window) SDL_SetWindowFullscreen(Sdl(window), 0);
}

void HostArrowPointer() {
    if (!gVideo.started) return;
    if (SDL_Cursor* c = SDL_GetDefaultCursor()) SDL_SetCursor(c);
}

void HostBeep() {}

bool HostWarningBox(const char* title, const char* text) {
    if (!HostHasDisplay()) return false;
    // Windows-1252 text to UTF-8 (Latin-1 positions; the 0x80-0x9F block as '?').
    size_t n = strlen(text);
    char* utf8 = static_cast<char*>(malloc(n * 2 + 1));
    if (!utf8) return false;
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            utf8[o++] = static_cast<char>(c);
        } else if (c < 0xA0) {
            utf8[o++] = '?';
        } else {
            utf8[o++] = static_cast<char>(0xC0 | (c >> 6));
            utf8[o++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    utf8[o] = 0;
    bool shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title, utf8, nullptr) == 0;
    free(utf8);
    return shown;
}

// ---- events -------------------------------------------------------------------------

bool HostNextEvent(HostEvent* event, bool remove) {
    if (!gVideo.started) return false;
    if (gVideo.pendingNext < gVideo.pendingCount) {
        *event = {kHostEventChar, gVideo.pendingChars[gVideo.pendingNext]};
        if (remove) ++gVideo.pendingNext;
        return true;
    }
    SDL_Event e;
    int got = SDL_PeepEvents(&e, 1, remove ? SDL_GETEVENT : SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (got <= 0) {
        SDL_PumpEvents();
        got = SDL_PeepEvents(&e, 1, remove ? SDL_GETEVENT : SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (got <= 0) return false;
    }
    if (e.type == SDL_TEXTINPUT) {
        // The characters are handed out one by one, starting with this call.
        QueueText(e.text.text);
        if (gVideo.pendingCount == 0) {
            *event = {kHostEventOther, 0};
            return true;
        }
        *event = {kHostEventChar, gVideo.pendingChars[0]};
        if (remove) gVideo.pendingNext = 1;
        else gVideo.pendingCount = 0;  // peeked only: the event stays queued
        return true;
    }
    *event = Translate(e, remove);
    return true;
}

void HostSleepMs(uint32_t milliseconds) { SDL_Delay(milliseconds); }

// ---- keyboard ---------------------------------------------------------------------

void HostPollKeys() {
    if (!gVideo.started) return;
    SDL_PumpEvents();
    int n = 0;
    const uint8_t* now = SDL_GetKeyboardState(&n);
    // A key counts as down when it was down at any moment since the previous
    // poll: down then, pressed since, or down now.
    for (int i = 0; i < SDL_NUM_SCANCODES; ++i) {
        uint8_t down = i < n && now[i];
        gVideo.polled[i] = static_cast<uint8_t>(down || gVideo.latched[i]);
        gVideo.latched[i] = down;
    }
}

bool HostKeyDown(int32_t engineKey) {
    int32_t sc = HostScancodeOfEngineKey(engineKey);
    return sc >= 0 && sc < SDL_NUM_SCANCODES && gVideo.polled[sc] != 0;
}

// host_input.cpp - keyboard, mouse and game controllers through SDL2.
//
// Engine key numbers are the PC keyboard's set-1 scan codes, with the extended
// keys (arrows, the right-hand Ctrl and Alt, ...) at 128 + their code; the
// table below gives them for SDL's scancodes, which name the physical key
// whatever the layout.
//
// The pointer is asked of the X server itself where there is one: SDL keeps a
// cached global position that is not renewed while the pointer is outside the
// window, and the engine reads positions outside the window too (and clamps
// them). Relative mode holds the pointer hidden and confined in the window and
// puts it back at the window's centre after each read, measuring the movement
// from there; it needs no motion events, so synthetic input (test servers)
// reads exactly like a real mouse.
#include "host/host_input.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <array>
#include <cstring>

namespace {

// One row of the key table: the physical SDL scancode and the engine key number it reports as.
struct KeyPair {
    SDL_Scancode scancode;
    int32_t engineKey;
};
constexpr KeyPair kKeyTable[] = {
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5}, {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9}, {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11}, {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50}, {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53}, {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56}, {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_F1, 59}, {SDL_SCANCODE_F2, 60}, {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62}, {SDL_SCANCODE_F5, 63}, {SDL_SCANCODE_F6, 64}, {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66}, {SDL_SCANCODE_F9, 67}, {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76}, {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78}, {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82}, {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F11, 87}, {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100}, {SDL_SCANCODE_F14, 101}, {SDL_SCANCODE_F15, 102},
    {SDL_SCANCODE_KP_EQUALS, 141}, {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197}, {SDL_SCANCODE_HOME, 199}, {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_LEFT, 203}, {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207}, {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210}, {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220}, {SDL_SCANCODE_APPLICATION, 221},
};

// Engine key number -> scancode (-1: no key).
constexpr auto kScancodeOfKey = [] {
    // Entries not named by the table keep the -1 fill, e.g. engine key 84 has no scancode; engine
    // key 200 holds SDL_SCANCODE_UP.
    std::array<int16_t, 256> a{};
    a.fill(-1);
    for (const KeyPair& k : kKeyTable) a[static_cast<size_t>(k.engineKey)] = static_cast<int16_t>(k.scancode);
    return a;
}();

constexpr int32_t kMaxVirtual = 10;
// One slot per attached virtual controller, up to kMaxVirtual at once.
struct VirtualJoystick {
    int32_t index;  // device index; -1 when the slot is free
    // A null handle marks a free slot; FindVirtual and HostAttachVirtualJoystick test this rather
    // than index.
    SDL_Joystick* handle;
    HostVirtualRumble* rumble;
};

// One zero-initialised global holds all input state; HostInputStop resets it whole.
struct InputHostState {
    bool started;
    SDL_Window* relativeWindow;  // the window holding the pointer in relative mode
    // Gates every controller call: counts, opens and reads return nothing until the joystick
    // subsystem started.
    bool joysticksStarted;
    // True while WatchMouse is installed, so it is added and removed at most once.
    bool watching;
    uint32_t latchedButtons;  // SDL button masks pressed since the last read
    int32_t wheel;            // wheel steps since the last read
    VirtualJoystick virtuals[kMaxVirtual];
};
InputHostState gInputHost;

// Runs as each event is queued, so a button pressed and released between two reads is still seen
// down at the next read.
int WatchMouse(void*, SDL_Event* e) {
    // Button numbers 1 to 32 keep the SDL_BUTTON shift within the 32-bit mask.
    if (e->type == SDL_MOUSEBUTTONDOWN && e->button.button >= 1 && e->button.button <= 32)
        gInputHost.latchedButtons |= SDL_BUTTON(e->button.button);
    if (e->type == SDL_MOUSEWHEEL)
        gInputHost.wheel += e->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e->wheel.y : e->wheel.y;
    return 1;
}

// Host handles are the SDL pointers under opaque types; these casts only convert them back.
SDL_Window* Sdl(HostWindow w) { return reinterpret_cast<SDL_Window*>(w); }
SDL_Joystick* Joy(HostJoystick j) { return reinterpret_cast<SDL_Joystick*>(j); }

// Window and pointer calls are skipped unless SDL video is initialised.
bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// The pointer's screen position and SDL button mask: from the X server when
// the window lives on one, else SDL's own idea of it.
uint32_t QueryPointer(SDL_Window* window, int* x, int* y) {
    SDL_SysWMinfo info;
    // The version must be filled in before SDL_GetWindowWMInfo, or the call fails.
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        Display* d = info.info.x11.display;
        ::Window root, child;
        int rx = 0, ry = 0, cx = 0, cy = 0;
        unsigned int mask = 0;
        // rx and ry are relative to the root window, so they are screen coordinates; the
        // child-relative cx and cy are not used.
        if (XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &cx, &cy, &mask)) {
            *x = rx;
            *y = ry;
            // Only the three main X buttons are translated into SDL's mask; other mask bits are
            // dropped.
            return ((mask & Button1Mask) ? SDL_BUTTON_LMASK : 0) | ((mask & Button2Mask) ? SDL_BUTTON_MMASK : 0) |
                   ((mask & Button3Mask) ? SDL_BUTTON_RMASK : 0);
        }
    }
    // Used with no window, on a display that is not X11, or when the X query fails.
    return SDL_GetGlobalMouseState(x, y);
}

// Picks the window to query in this order: the relative-mode window, the keyboard focus, the mouse
// focus, then the window with ID 1, which may be null.
SDL_Window* AnyWindow() {
    if (gInputHost.relativeWindow) return gInputHost.relativeWindow;
    if (SDL_Window* w = SDL_GetKeyboardFocus()) return w;
    if (SDL_Window* w = SDL_GetMouseFocus()) return w;
    return SDL_GetWindowFromID(1);
}

// Screen position of the window's centre, e.g. a 640 by 480 window at (100, 50) gives (420, 290).
void Centre(SDL_Window* w, int* x, int* y) {
    int wx = 0, wy = 0, ww = 0, wh = 0;
    SDL_GetWindowPosition(w, &wx, &wy);
    SDL_GetWindowSize(w, &ww, &wh);
    *x = wx + ww / 2;
    *y = wy + wh / 2;
}

// Buttons down now or pressed since the last read, and the wheel's direction;
// both latches restart.
void TakeButtonsAndWheel(uint32_t now, HostMouseRead* r) {
    // A button counts as down if it is down now or the watch latched a press since the last read.
    uint32_t b = now | gInputHost.latchedButtons;
    gInputHost.latchedButtons = 0;
    r->left = (b & SDL_BUTTON_LMASK) != 0;
    r->right = (b & SDL_BUTTON_RMASK) != 0;
    r->middle = (b & SDL_BUTTON_MMASK) != 0;
    // The summed steps collapse to their sign, e.g. three steps up and one down give 2, reported
    // as 1.
    r->wheel = gInputHost.wheel > 0 ? 1 : gInputHost.wheel < 0 ? -1 : 0;
    gInputHost.wheel = 0;
}

SDL_Keycode KeycodeOfVirtualKey(int32_t vk) {
    // SDL keycodes for letters are the lowercase characters, e.g. 65 'A' gives 'a'.
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
    if (vk >= '0' && vk <= '9') return vk;
    // Relies on SDL's F1 to F12 keycodes being consecutive: 115 gives SDLK_F1 + 3.
    if (vk >= 112 && vk <= 123) return SDLK_F1 + (vk - 112);
    // 97 to 105 map onto keypad 1 to 9; 96 is handled in the switch because keypad 0 does not
    // precede keypad 1 in SDL's order.
    if (vk >= 97 && vk <= 105) return SDLK_KP_1 + (vk - 97);
    switch (vk) {
        case 8: return SDLK_BACKSPACE;
        case 9: return SDLK_TAB;
        case 13: return SDLK_RETURN;
        case 17: return SDLK_LCTRL;
        case 16: return SDLK_LSHIFT;
        case 18: return SDLK_LALT;
        case 27: return SDLK_ESCAPE;
        case 32: return SDLK_SPACE;
        case 33: return SDLK_PAGEUP;
        case 34: return SDLK_PAGEDOWN;
        case 35: return SDLK_END;
        case 36: return SDLK_HOME;
        case 37: return SDLK_LEFT;
        case 38: return SDLK_UP;
        case 39: return SDLK_RIGHT;
        case 40: return SDLK_DOWN;
        case 45: return SDLK_INSERT;
        case 46: return SDLK_DELETE;
        case 96: return SDLK_KP_0;
        case 106: return SDLK_KP_MULTIPLY;
        case 107: return SDLK_KP_PLUS;
        case 109: return SDLK_KP_MINUS;
        case 110: return SDLK_KP_PERIOD;
        case 111: return SDLK_KP_DIVIDE;
        case 144: return SDLK_NUMLOCKCLEAR;
        case 145: return SDLK_SCROLLLOCK;
        default: return SDLK_UNKNOWN;
    }
}

// Counts rumble requests and keeps the last pair of motor strengths in the caller's struct; 0
// tells SDL the request succeeded.
int SDLCALL VirtualRumble(void* userdata, Uint16 low, Uint16 high) {
    auto* r = static_cast<HostVirtualRumble*>(userdata);
    ++r->calls;
    r->low = low;
    r->high = high;
    return 0;
}

// Finds only occupied slots, so an index that was detached or never attached gives null.
VirtualJoystick* FindVirtual(int32_t index) {
    for (VirtualJoystick& v : gInputHost.virtuals)
        if (v.handle && v.index == index) return &v;
    return nullptr;
}

}  // namespace

bool HostInputStart() {
    if (!gInputHost.joysticksStarted) {
        // Hints are set before the subsystem starts, when SDL reads them.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Controllers are read when asked, not only when events are pumped.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // On failure the flag stays false, so a later call tries again.
        gInputHost.joysticksStarted = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    // The mouse watch needs video; a call made after video starts adds it then.
    if (!gInputHost.watching && VideoUp()) {
        SDL_AddEventWatch(WatchMouse, nullptr);
        gInputHost.watching = true;
    }
    gInputHost.started = true;
    // Reports only whether controllers started, not whether the mouse watch is installed.
    return gInputHost.joysticksStarted;
}

void HostInputStop() {
    // The grab is released before the state reset forgets which window held it.
    if (gInputHost.relativeWindow && VideoUp()) SDL_SetWindowMouseGrab(gInputHost.relativeWindow, SDL_FALSE);
    if (gInputHost.watching && VideoUp()) SDL_DelEventWatch(WatchMouse, nullptr);
    // Virtual controllers are detached while the joystick subsystem is still running.
    for (VirtualJoystick& v : gInputHost.virtuals)
        if (v.handle) HostDetachVirtualJoystick(v.index);
    if (gInputHost.joysticksStarted) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    gInputHost = InputHostState{};
}

// ---- keyboard ---------------------------------------------------------------------

bool HostWindowActive(HostWindow window) {
    // False for a null window or before video starts.
    return window && VideoUp() && (SDL_GetWindowFlags(Sdl(window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void HostReadKeys(uint8_t (&state)[256]) {
    memset(state, 0, sizeof state);
    // Each table key is asked of HostKeyDown; keys outside the table stay 0.
    for (const KeyPair& k : kKeyTable)
        if (HostKeyDown(k.engineKey)) state[k.engineKey] = 0x80;
}

bool HostVirtualKeyDown(int32_t virtualKey) {
    if (!VideoUp()) return false;
    // Numbers 1 to 4 are mouse buttons: 1 left, 2 right, 4 middle; 3 is never reported down.
    if (virtualKey >= 1 && virtualKey <= 4) {
        int x, y;
        uint32_t b = QueryPointer(AnyWindow(), &x, &y);
        uint32_t mask = virtualKey == 1 ? SDL_BUTTON_LMASK : virtualKey == 2 ? SDL_BUTTON_RMASK : SDL_BUTTON_MMASK;
        return virtualKey != 3 && (b & mask) != 0;
    }
    SDL_Keycode key = KeycodeOfVirtualKey(virtualKey);
    if (key == SDLK_UNKNOWN) return false;
    // Pumping refreshes SDL's keyboard state before it is read.
    SDL_PumpEvents();
    int n = 0;
    const uint8_t* now = SDL_GetKeyboardState(&n);
    SDL_Scancode sc = SDL_GetScancodeFromKey(key);
    // sc > 0 rules out SDL_SCANCODE_UNKNOWN, and sc < n keeps the index inside the state array.
    bool down = sc > 0 && sc < n && now[sc];
    // The generic Shift, Ctrl and Alt keys stand for either side.
    if (virtualKey == 16) down = down || now[SDL_SCANCODE_RSHIFT];
    if (virtualKey == 17) down = down || now[SDL_SCANCODE_RCTRL];
    if (virtualKey == 18) down = down || now[SDL_SCANCODE_RALT];
    return down;
}

int32_t HostEngineKeyOfScancode(int32_t scancode) {
    // Linear search; 0 means none, since no table row uses engine key 0.
    for (const KeyPair& k : kKeyTable)
        if (k.scancode == scancode) return k.engineKey;
    return 0;
}

int32_t HostScancodeOfEngineKey(int32_t engineKey) {
    // Numbers outside 0 to 255 give -1, as do unused entries inside the range.
    return engineKey >= 0 && engineKey < 256 ? kScancodeOfKey[static_cast<size_t>(engineKey)] : -1;
}

// ---- mouse ------------------------------------------------------------------------

HostMouseRead HostReadPointer(HostWindow window) {
    HostMouseRead r{};
    if (!VideoUp()) return r;
    // Pumping lets the event watch latch presses queued since the last read.
    SDL_PumpEvents();
    int gx = 0, gy = 0, wx = 0, wy = 0;
    uint32_t buttons = QueryPointer(Sdl(window), &gx, &gy);
    // Subtracting the window position turns screen coordinates into client ones, e.g. pointer
    // (500, 300) with the window at (100, 50) gives (400, 250); a null window leaves screen
    // coordinates.
    if (window) SDL_GetWindowPosition(Sdl(window), &wx, &wy);
    r.x = gx - wx;
    r.y = gy - wy;
    TakeButtonsAndWheel(buttons, &r);
    return r;
}

bool HostSetRelativeMouse(HostWindow window, bool on) {
    if (!VideoUp() || !window) return false;
    SDL_Window* w = Sdl(window);
    if (!on) {
        // Releases the grab on the window that holds relative mode, which need not be the window
        // passed in.
        if (gInputHost.relativeWindow) SDL_SetWindowMouseGrab(gInputHost.relativeWindow, SDL_FALSE);
        gInputHost.relativeWindow = nullptr;
        return true;
    }
    gInputHost.relativeWindow = w;
    SDL_SetWindowMouseGrab(w, SDL_TRUE);
    int cx, cy;
    Centre(w, &cx, &cy);
    // Starting at the centre makes the first HostReadRelative measure from the same point it warps
    // back to.
    SDL_WarpMouseGlobal(cx, cy);
    return true;
}

HostMouseRead HostReadRelative() {
    HostMouseRead r{};
    SDL_Window* w = gInputHost.relativeWindow;
    if (!VideoUp() || !w) return r;
    SDL_PumpEvents();
    int gx = 0, gy = 0, cx = 0, cy = 0;
    uint32_t buttons = QueryPointer(w, &gx, &gy);
    Centre(w, &cx, &cy);
    // Movement is the offset from the centre, e.g. pointer (430, 285) and centre (420, 290) give
    // (10, -5).
    r.x = gx - cx;
    r.y = gy - cy;
    // The warp back consumes the movement, so each read reports only what happened since the
    // previous one; a still pointer is not warped.
    if (r.x != 0 || r.y != 0) SDL_WarpMouseGlobal(cx, cy);
    TakeButtonsAndWheel(buttons, &r);
    return r;
}

void HostGlobalPointer(int32_t* x, int32_t* y) {
    int gx = 0, gy = 0;
    // Both coordinates stay 0 before video starts.
    if (VideoUp()) QueryPointer(AnyWindow(), &gx, &gy);
    *x = gx;
    *y = gy;
}

void HostWarpGlobalPointer(int32_t x, int32_t y) {
    if (VideoUp()) SDL_WarpMouseGlobal(x, y);
}

void HostWarpPointer(HostWindow window, int32_t x, int32_t y) {
    if (!VideoUp() || !window) return;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(Sdl(window), &wx, &wy);
    // Client coordinates become screen ones by adding the window position.
    SDL_WarpMouseGlobal(wx + x, wy + y);
}

void HostShowPointer(bool shown) {
    if (VideoUp()) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// ---- controllers ------------------------------------------------------------------

int32_t HostJoystickCount() {
    if (!gInputHost.joysticksStarted) return 0;
    int n = SDL_NumJoysticks();
    // SDL returns a negative count on error; it is reported as no controllers.
    return n > 0 ? n : 0;
}

HostJoystick HostOpenJoystick(int32_t index) {
    if (!gInputHost.joysticksStarted) return nullptr;
    return reinterpret_cast<HostJoystick>(SDL_JoystickOpen(index));
}

void HostCloseJoystick(HostJoystick joystick) {
    if (joystick) SDL_JoystickClose(Joy(joystick));
}

void HostJoystickName(HostJoystick joystick, char* out, int32_t capacity) {
    // A capacity of 0 or less writes nothing, not even a terminator.
    if (capacity <= 0) return;
    out[0] = 0;
    const char* name = joystick ? SDL_JoystickName(Joy(joystick)) : nullptr;
    if (!name) return;
    // At most capacity - 1 bytes are copied, then terminated: capacity 8 keeps the first 7
    // characters of a longer name.
    strncpy(out, name, static_cast<size_t>(capacity) - 1);
    out[capacity - 1] = 0;
}

bool HostReadJoystick(HostJoystick joystick, HostJoystickState* state) {
    *state = HostJoystickState{};
    // Cleared and centred before any check, so a false return still leaves a defined state.
    for (uint32_t& h : state->hats) h = 0xFFFFFFFFu;
    if (!joystick) return false;
    SDL_Joystick* j = Joy(joystick);
    // Refreshes every opened controller so the reads below are current.
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(j)) return false;
    int axes = SDL_JoystickNumAxes(j);
    // Axes beyond the first eight are ignored; SDL's signed 16-bit values are stored as they are.
    for (int a = 0; a < axes && a < kHostJoystickAxes; ++a) state->axes[a] = SDL_JoystickGetAxis(j, a);
    int hats = SDL_JoystickNumHats(j);
    for (int h = 0; h < hats && h < 4; ++h) {
        // Each direction becomes hundredths of a degree clockwise from up, in 45-degree steps:
        // right-down gives 13500.
        switch (SDL_JoystickGetHat(j, h)) {
            case SDL_HAT_UP: state->hats[h] = 0; break;
            case SDL_HAT_RIGHTUP: state->hats[h] = 4500; break;
            case SDL_HAT_RIGHT: state->hats[h] = 9000; break;
            case SDL_HAT_RIGHTDOWN: state->hats[h] = 13500; break;
            case SDL_HAT_DOWN: state->hats[h] = 18000; break;
            case SDL_HAT_LEFTDOWN: state->hats[h] = 22500; break;
            case SDL_HAT_LEFT: state->hats[h] = 27000; break;
            case SDL_HAT_LEFTUP: state->hats[h] = 31500; break;
            default: break;  // centred
        }
    }
    int buttons = SDL_JoystickNumButtons(j);
    // Only the first 32 buttons are read.
    for (int b = 0; b < buttons && b < 32; ++b) state->buttons[b] = SDL_JoystickGetButton(j, b) ? 128 : 0;
    return true;
}

bool HostJoystickHasRumble(HostJoystick joystick) {
    return joystick && SDL_JoystickHasRumble(Joy(joystick)) == SDL_TRUE;
}

bool HostJoystickRumble(HostJoystick joystick, uint16_t strength, uint32_t milliseconds) {
    // The same strength drives both motors.
    return joystick && SDL_JoystickRumble(Joy(joystick), strength, strength, milliseconds) == 0;
}

// ---- virtual controllers --------------------------------------------------------

int32_t HostAttachVirtualJoystick(const char* name, int32_t axes, int32_t buttons, int32_t hats,
                                  HostVirtualRumble* rumble) {
    // Starts input itself, so controllers can be attached without an earlier HostInputStart.
    if (!HostInputStart()) return -1;
    VirtualJoystick* slot = nullptr;
    // The loop keeps the last free slot it finds.
    for (VirtualJoystick& v : gInputHost.virtuals)
        if (!v.handle) slot = &v;
    if (!slot) return -1;
    SDL_VirtualJoystickDesc desc;
    memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;  // a plain joystick: every axis starts centred
    // Counts are narrowed to Uint16 as SDL's descriptor takes them.
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.name = name;
    if (rumble) {
        // SDL calls VirtualRumble with the caller's struct, so *rumble must outlive the
        // attachment.
        desc.userdata = rumble;
        desc.Rumble = VirtualRumble;
    }
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return -1;
    SDL_Joystick* handle = SDL_JoystickOpen(index);
    // A controller that attached but cannot be opened is detached again rather than left in SDL.
    if (!handle) {
        SDL_JoystickDetachVirtual(index);
        return -1;
    }
    *slot = {index, handle, rumble};
    return index;
}

void HostDetachVirtualJoystick(int32_t index) {
    VirtualJoystick* v = FindVirtual(index);
    if (!v) return;
    // The handle is closed before the device is detached.
    SDL_JoystickClose(v->handle);
    SDL_JoystickDetachVirtual(index);
    *v = VirtualJoystick{};
}

void HostVirtualJoystickAxis(int32_t index, int32_t axis, int16_t value) {
    // Indexes of controllers not attached here are ignored, as in the button and hat setters.
    if (VirtualJoystick* v = FindVirtual(index)) SDL_JoystickSetVirtualAxis(v->handle, axis, value);
}

void HostVirtualJoystickButton(int32_t index, int32_t button, bool down) {
    if (VirtualJoystick* v = FindVirtual(index))
        SDL_JoystickSetVirtualButton(v->handle, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void HostVirtualJoystickHat(int32_t index, int32_t hat, uint8_t bits) {
    if (VirtualJoystick* v = FindVirtual(index)) SDL_JoystickSetVirtualHat(v->handle, hat, bits);
}

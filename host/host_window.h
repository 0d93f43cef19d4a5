// host_window.h - the main window, its OpenGL context, the display and the
// window's events, in the engine's terms.
//
// Video starts once per process and stays silent: unless the user chose a
// driver, the real display is tried first and SDL's offscreen driver (a GL
// context without any display) takes over when there is none. The process's
// signals stay the process's own (Ctrl+C still ends a program that never pumps
// events). Key-down events are latched as they arrive, so that a key pressed
// and released between two polls is still seen down by the next poll, and a
// combination (Alt+F4) split across two polls is still seen whole.
#pragma once

#include <cstddef>
#include <cstdint>

using HostWindow = struct HostWindowRecord*;
using HostGlContext = struct HostGlContextRecord*;

// ---- video --------------------------------------------------------------------
bool HostVideoStart();
void HostVideoStop();
// "x11", "offscreen", ...; "" before HostVideoStart succeeded.
const char* HostVideoDriver();
// False while the only display is the offscreen one (nobody can see a window).
bool HostHasDisplay();

// ---- window and context ----------------------------------------------------------
struct HostPixelFormat {
    int32_t depthBits;
    int32_t stencilBits;
    int32_t samples;  // 0: no multisampling
};
// A hidden window able to take an OpenGL context, client area width x height.
// Null when the window (or its pixel format) cannot be made.
HostWindow HostCreateWindow(const char* title, int32_t width, int32_t height, const HostPixelFormat& format);
void HostDestroyWindow(HostWindow window);
// A compatibility-profile context for the window's pixel format; null on failure.
HostGlContext HostCreateGlContext(HostWindow window);
void HostDeleteGlContext(HostGlContext context);
// Makes context current on window; window or context null releases the current one.
bool HostMakeCurrent(HostWindow window, HostGlContext context);
void HostSwapBuffers(HostWindow window);
// Swap control of the current context (0: no wait for the display); false when
// the context offers none.
bool HostSetSwapInterval(int32_t interval);
// Address of a GL function by name from the current context's library; null when unknown.
void* HostGlProcAddress(const char* name);
// The multisample count the current context really has.
int32_t HostContextSamples();

// ---- placement ------------------------------------------------------------------
struct HostRect {
    int32_t x, y, width, height;
};
void HostSetWindowTitle(HostWindow window, const char* title);
// Copies the title into out (capacity bytes, always terminated).
void HostWindowTitle(HostWindow window, char* out, size_t capacity);
void HostShowWindow(HostWindow window);
void HostHideWindow(HostWindow window);
bool HostWindowVisible(HostWindow window);
void HostRaiseWindow(HostWindow window);
void HostSetWindowDecorated(HostWindow window, bool decorated);
void HostSetWindowTopMost(HostWindow window, bool topMost);
// Client area placement and size, in desktop pixels.
void HostPlaceWindow(HostWindow window, const HostRect& client);
HostRect HostWindowClientRect(HostWindow window);
// Usable area (without panels) of the display nearest the window; false when unknown.
bool HostUsableArea(HostWindow window, HostRect* area);
// Size and bits per pixel of the desktop (primary display).
void HostDesktopSize(int32_t* width, int32_t* height);
int32_t HostDesktopBitsPerPixel();
// Horizontal dots per inch of the display the window is on (0 when unknown).
int32_t HostDisplayDpi(HostWindow window);
// Switches the display to width x height (bitsPerPixel 0: keep the current
// depth) with the window covering it; false when no such mode can be set.
bool HostEnterFullScreen(HostWindow window, int32_t width, int32_t height, int32_t bitsPerPixel);
void HostLeaveFullScreen(HostWindow window);
// The standard arrow pointer.
void HostArrowPointer();
// The warning sound; the desktop has none of its own, so the terminal bell stands in.
void HostBeep();
// A blocking warning box with one button; false when it cannot be shown (no display).
bool HostWarningBox(const char* title, const char* text);

// ---- events -------------------------------------------------------------------------
enum HostEventKind {
    kHostEventOther,
    kHostEventFocusGained,
    kHostEventFocusLost,
    kHostEventClose,    // the user asked to close the window
    kHostEventChar,     // a typed character, code = its byte (Windows-1252)
    kHostEventKeyDown,  // code = engine key number (0 when the key has none)
    kHostEventSysKeyDown,  // a key pressed while Alt is held
};
struct HostEvent {
    HostEventKind kind;
    int32_t code;
};
// Takes (remove) or looks at (!remove) the next waiting event; false when none waits.
bool HostNextEvent(HostEvent* event, bool remove);

// Waits the given milliseconds.
void HostSleepMs(uint32_t milliseconds);

// ---- keyboard ---------------------------------------------------------------------
// Reads the keyboard: afterwards HostKeyDown tells whether each key was down at
// any moment since the previous poll.
void HostPollKeys();
// Engine key numbers (1 Escape, 28 Return, 56 left Alt, 57 Space, 62 F4, ...).
bool HostKeyDown(int32_t engineKey);

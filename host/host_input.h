// host_input.h - keyboard, mouse and game controllers, in the engine's terms.
//
// Key numbers are the engine's (PC keyboard scan codes: 1 Escape, 28 Return,
// 200 Up ...). The keyboard is read through the window's key latch
// (HostPollKeys in host_window.h), so a key tapped between two polls is still
// seen. Mouse buttons are latched the same way, and wheel steps are summed
// between reads. Controllers are numbered in the order they were found.
#pragma once

#include <cstdint>

#include "host/host_window.h"

// Starts the controller and event services input needs (video must be started
// for the keyboard and mouse; controllers work without it). Safe to repeat.
bool HostInputStart();
void HostInputStop();

// ---- keyboard ---------------------------------------------------------------------
// True while the window has the keyboard focus.
bool HostWindowActive(HostWindow window);
// The state of every engine key at the last HostPollKeys: 0x80 when down, else 0.
void HostReadKeys(uint8_t (&state)[256]);
// The live state of a virtual-key number (65 'A', 13 Return, 37 Left, ...);
// the path used when there is no keyboard device.
bool HostVirtualKeyDown(int32_t virtualKey);
// The engine key number of a host key code (SDL scancode); 0 when it has none.
int32_t HostEngineKeyOfScancode(int32_t scancode);
// The host key code of an engine key number; -1 when none.
int32_t HostScancodeOfEngineKey(int32_t engineKey);

// ---- mouse ------------------------------------------------------------------------
struct HostMouseRead {
    int32_t x, y;  // pointer position (absolute reads) or movement (relative reads)
    bool left, right, middle;
    int32_t wheel;  // sign of the wheel movement since the last read: -1, 0, 1
};
// Pointer position in the window's client coordinates, buttons and wheel.
// Buttons pressed since the last read count as down.
HostMouseRead HostReadPointer(HostWindow window);
// Relative mode: the pointer is hidden and held by the window; movement is
// reported in place of positions. False when the display cannot do it.
bool HostSetRelativeMouse(HostWindow window, bool on);
// Movement since the last read in relative mode, buttons and wheel.
HostMouseRead HostReadRelative();
// Pointer position in screen coordinates.
void HostGlobalPointer(int32_t* x, int32_t* y);
void HostWarpGlobalPointer(int32_t x, int32_t y);
// Places the pointer at a client position of the window.
void HostWarpPointer(HostWindow window, int32_t x, int32_t y);
void HostShowPointer(bool shown);

// ---- controllers ------------------------------------------------------------------
constexpr int32_t kHostJoystickAxes = 8;  // X, Y, Z, RX, RY, RZ, two sliders
struct HostJoystickState {
    int32_t axes[kHostJoystickAxes];
    uint32_t hats[4];  // hundredths of a degree clockwise from up; 0xFFFFFFFF when centred
    uint8_t buttons[32];  // 128 when pressed
};
using HostJoystick = struct HostJoystickRecord*;
int32_t HostJoystickCount();
// Opens controller `index` (0-based, in the order found); null on failure.
HostJoystick HostOpenJoystick(int32_t index);
void HostCloseJoystick(HostJoystick joystick);
// Copies the controller's name into out (capacity bytes, always terminated).
void HostJoystickName(HostJoystick joystick, char* out, int32_t capacity);
// Reads the controller's current state; false when it is gone.
bool HostReadJoystick(HostJoystick joystick, HostJoystickState* state);
bool HostJoystickHasRumble(HostJoystick joystick);
// Both motors at `strength` (0 ... 65535) for `milliseconds`; false when refused.
bool HostJoystickRumble(HostJoystick joystick, uint16_t strength, uint32_t milliseconds);

// ---- virtual controllers (tests and examples without real hardware) --------------
struct HostVirtualRumble {
    int32_t calls;
    uint16_t low, high;
};
// Attaches a virtual controller with the given axes, buttons and hats; its
// index among the controllers, or -1. Rumble requests land in *rumble when given.
int32_t HostAttachVirtualJoystick(const char* name, int32_t axes, int32_t buttons, int32_t hats,
                                  HostVirtualRumble* rumble);
void HostDetachVirtualJoystick(int32_t index);
// Sets an input of an attached virtual controller (seen at the next read).
void HostVirtualJoystickAxis(int32_t index, int32_t axis, int16_t value);
void HostVirtualJoystickButton(int32_t index, int32_t button, bool down);
// hat: the window system's direction bits (1 up, 2 right, 4 down, 8 left; 0 centred).
void HostVirtualJoystickHat(int32_t index, int32_t hat, uint8_t bits);

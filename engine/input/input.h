// input.h - the keyboard, the mouse and up to ten game controllers: the one
// InputContext, its engine-side operations and the program's input commands.
//
// The frame creates the context before the window, initialises it once the
// window exists and shuts it down at the end; ShowScreen and the idle step
// poll it through the hooks the frame registers with the graphics module.
// Nothing here reports an error to the program: a missing device reads as
// nothing pressed and no movement.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host_input.h"
#include "runtime/core/rt_string.h"

constexpr int32_t kMaxJoysticks = 10;
constexpr int32_t kJoystickNameSize = 522;
constexpr int32_t kMaxPendingChars = 16;
constexpr int32_t kKeyPollEvery = 128;  // KeyState polls again after this many calls

struct MouseRecord {
    int32_t currentX, currentY;
    int32_t reportedX, reportedY;
    int32_t wheel;  // accumulated by reads that do not consume
};

struct MouseReport {
    int16_t left, right, middle;
    int16_t moveX, moveY;
    int16_t wheel;
};

struct JoystickReading {
    int32_t x, y, z, rx, ry, rz;
    int32_t sliders[2];
    uint32_t hats[4];  // hundredths of a degree clockwise from up; 0xFFFFFFFF centred
    uint8_t buttons[32];
};

struct InputContext {
    // Typed characters not yet read (never more than kMaxPendingChars).
    std::vector<uint8_t> chars;
    std::vector<MouseRecord> mice;  // only record 0 is used
    int32_t activeMouse = 0;
    bool deviceLayer = false;       // the device services started
    bool keyboardDevice = false;    // keys come from the window's keyboard state
    bool mouseDevice = false;       // relative mouse: made when the pointer starts hidden
    HostJoystick joysticks[kMaxJoysticks] = {};
    char joystickNames[kMaxJoysticks][kJoystickNameSize] = {};
    uint8_t keyState[256] = {};     // bit 7 set: down
    HostWindow window = nullptr;
    bool pointerShown = false;
    int32_t mouseCooperation = 6;   // 5 exclusive (hidden pointer), 6 shared
    int32_t joystickCount = 0;
    uint16_t scanCodeTable[256] = {};  // key -> virtual key, without a keyboard device
    int32_t keyStateCalls = 0;      // KeyState calls since the last poll
    bool stoppedInDebugger = false; // the debugger stopped the program; drop movement once
    // Buttons seen by the last poll (frame or idle step): a click that came and
    // went within one frame still reads as down until the next poll.
    uint8_t polledButtons = 0;      // bit 0 left, 1 right, 2 middle
};

// Null until CreateInput; the frame owns it.
extern InputContext* gInput;

// ---- life ---------------------------------------------------------------------------
// Makes the empty context: one mouse record {0, 0, 100, 100, 0}, no devices.
void CreateInput();
// Binds the window and opens the devices (window may be null: no keyboard or mouse device).
void InitInput(HostWindow window, void* instance, int32_t pointerHidden);
// Gives the context the renderer's (possibly new) window and reapplies the pointer state.
void InputTakeWindow(HostWindow window);
void ShutdownInput();
// The table used without a keyboard device: key code -> virtual key (255: none).
uint16_t FallbackVirtualKey(int32_t keyCode);

// ---- keyboard and characters ---------------------------------------------------------
void PollKeyboard();
int32_t KeyState(int32_t keyCode);
void PushChar(int32_t code);
int32_t PopChar();
bool TakeChar();
RtString InKey();
void KeyWait();
// Edits text on screen until Return; integer and float forms start empty.
void InputText(RtString& text, int32_t x, int32_t y, int32_t kerning);
void InputText(int32_t& value, int32_t x, int32_t y, int32_t kerning);
void InputText(double& value, int32_t x, int32_t y, int32_t kerning);

// What InputText draws: the screen behind the text kept as a background and
// drawn again each pass, and the text printed with the current font. The
// graphics modules that own backgrounds and fonts register these; until then
// they do nothing.
struct InputTextDrawing {
    void (*grabBackground)();   // the screen as it is now, as the background
    void (*drawBackground)();
    void (*print)(const RtString& text, int32_t x, int32_t y, int32_t kerning);
    void (*releaseBackground)();
};
void SetInputTextDrawing(const InputTextDrawing& drawing);

// ---- mouse ------------------------------------------------------------------------------
MouseReport ReadMouse(bool consume);
bool AnyMouseButton();
void MouseState(int32_t& x, int32_t& y, int32_t& left, int32_t& right);
void MouseState(double& x, double& y, double& left, double& right);
int32_t MouseAxis(int32_t n);
void SetMouse(int32_t x, int32_t y);
void SystemPointer(double on);
void MouseWait();
int32_t MouseCount();
void SetActiveMouse(int32_t n);
// Window point -> logical screen point for the current orientation.
void MapPointToScreen(int32_t* x, int32_t* y);

// ---- joysticks --------------------------------------------------------------------------
bool ReadJoystick(int32_t index, JoystickReading* state);
int32_t JoystickCount();
RtString JoystickName(int32_t index);
double JoystickX(int32_t index);
double JoystickY(int32_t index);
double JoystickZ(int32_t index);
double JoystickRX(int32_t index);
double JoystickRY(int32_t index);
double JoystickRZ(int32_t index);
int32_t JoystickHatX(int32_t index);
int32_t JoystickHatY(int32_t index);
int32_t JoystickButton(int32_t index, int32_t button);
void JoystickState(int32_t& x, int32_t& y, int32_t& button0, int32_t& button1);
void JoystickState(double& x, double& y, double& button0, double& button1);
void JoystickRumble(int32_t index, int32_t milliseconds, double forceX, double forceY);

// ---- the frame's joins ----------------------------------------------------------------
// Reads every mouse with the consume flag and keeps the buttons for the frame.
void InputPollMice();
// Once per frame: counter reset, keyboard poll, every mouse consumed.
void InputPollFrame();
// The idle step's start: mice consumed and clamped; the starting state kept.
void InputIdleBegin();
// One idle round: poll keyboard and mice; true when keys, mouse or joysticks changed.
bool InputIdleChanged();
// Before the debugger stops the program: the pointer is given back.
void InputDebuggerStop();

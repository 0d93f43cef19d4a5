// input_context.cpp - the input context's life: creation, binding the window
// and opening the devices, the system pointer, and shutdown.
//
// The keyboard "device" is the window's keyboard state: it exists once a
// window does. Without it, keys are read live by their virtual-key numbers
// through the fallback table. The mouse device is the window's relative mode,
// made only when the pointer starts hidden; without it a hidden pointer is
// read by moving it back to (200, 200) on every read.
#include <cstdio>
#include <cstring>

#include "engine/gfx/meridian.h"
#include "engine/input/input.h"
#include "runtime/diag/end_program.h"

InputContext* gInput = nullptr;

namespace {

constexpr uint16_t kNone = 255;

// Key code -> virtual key for the path without a keyboard device. Scan code 21
// gives 90 and 44 gives 89 (a German key layout's Z and Y), and Caps Lock gives
// 0, so that it never reads as pressed.
struct ScanRange {
    uint8_t first;
    uint8_t count;
    uint8_t keys[10];
};
constexpr ScanRange kFallbackRanges[] = {
    {0, 2, {13, 27}},
    {2, 9, {49, 50, 51, 52, 53, 54, 55, 56, 57}},
    {11, 5, {48, 219, 221, 8, 9}},
    {16, 10, {81, 87, 69, 82, 84, 90, 85, 73, 79, 80}},
    {26, 4, {186, 187, 13, 17}},
    {30, 9, {65, 83, 68, 70, 71, 72, 74, 75, 76}},
    {39, 5, {192, 222, 220, 16, 191}},
    {44, 7, {89, 88, 67, 86, 66, 78, 77}},
    {51, 8, {188, 190, 189, 16, 106, 18, 32, 0}},
    {59, 10, {112, 113, 114, 115, 116, 117, 118, 119, 120, 121}},
    {69, 2, {144, 145}},
    {71, 4, {103, 104, 105, 109}},
    {75, 4, {100, 101, 102, 107}},
    {79, 5, {97, 98, 99, 96, 110}},
    {86, 3, {226, 122, 123}},
    {156, 2, {13, 17}},
    {181, 1, {111}},
    {184, 1, {18}},
    {199, 3, {36, 38, 33}},
    {203, 1, {37}},
    {205, 1, {39}},
    {207, 5, {35, 40, 34, 45, 46}},
    {219, 3, {91, 92, 93}},
};

void FillScanCodeTable(bool identity) {
    for (int32_t i = 0; i < 256; ++i) gInput->scanCodeTable[i] = identity ? static_cast<uint16_t>(i) : FallbackVirtualKey(i);
}

void OpenJoysticks() {
    int32_t available = HostJoystickCount();
    for (int32_t i = 0; i < available && gInput->joystickCount < kMaxJoysticks; ++i) {
        HostJoystick j = HostOpenJoystick(i);
        if (!j) continue;  // skipped, as a controller that cannot be opened
        int32_t slot = gInput->joystickCount++;
        gInput->joysticks[slot] = j;
        // The name twice over: the device's own name and its product name are one here.
        char name[kJoystickNameSize / 2 - 2];
        HostJoystickName(j, name, static_cast<int32_t>(sizeof name));
        snprintf(gInput->joystickNames[slot], kJoystickNameSize, "%s, %s", name, name);
    }
}

// Shows or hides the pointer and switches the relative mouse to match.
void ApplyPointer(bool on) {
    InputContext& in = *gInput;
    MouseRecord& m = in.mice[static_cast<size_t>(in.activeMouse)];
    if (in.mouseDevice) {
        in.mouseCooperation = on ? 6 : 5;
        HostSetRelativeMouse(in.window, !on);
    }
    if (on) {
        if (!in.pointerShown) HostWarpPointer(in.window, m.reportedX, m.reportedY);
        HostShowPointer(true);
        HostArrowPointer();
    } else {
        HostShowPointer(false);
    }
    in.pointerShown = on;
}

}  // namespace

uint16_t FallbackVirtualKey(int32_t keyCode) {
    keyCode &= 0xFF;
    for (const ScanRange& r : kFallbackRanges)
        if (keyCode >= r.first && keyCode < r.first + r.count) return r.keys[keyCode - r.first];
    return kNone;
}

void CreateInput() {
    if (gInput) return;
    gInput = new InputContext();
    gInput->chars.reserve(512);
    gInput->mice.reserve(4);
    gInput->mice.push_back({0, 0, 100, 100, 0});
}

void InitInput(HostWindow window, void* /*instance*/, int32_t pointerHidden) {
    if (!gInput) CreateInput();
    InputContext& in = *gInput;
    in.deviceLayer = HostInputStart();
    if (!in.deviceLayer) LogText("No DX_Input\n");
    in.window = window;
    MouseRecord& m = in.mice[static_cast<size_t>(in.activeMouse)];
    HostMouseRead p = HostReadPointer(window);
    m.currentX = m.reportedX = p.x;
    m.currentY = m.reportedY = p.y;
    memset(in.keyState, 0, sizeof in.keyState);
    in.keyboardDevice = window != nullptr;
    FillScanCodeTable(in.keyboardDevice);
    if (pointerHidden) {
        in.mouseDevice = window != nullptr;
        in.mouseCooperation = 5;
        if (!in.mouseDevice) LogText("No DX_Mouse\n");
        else if (!HostSetRelativeMouse(window, true)) LogText("can't aquire mouse - first try\n");
        HostShowPointer(false);
        in.pointerShown = false;
    } else {
        ApplyPointer(true);
    }
    OpenJoysticks();
}

void InputTakeWindow(HostWindow window) {
    if (!gInput) return;
    gInput->window = window;
}

void SystemPointer(double on) {
    if (!gInput) return;
    ApplyPointer(on != 0);
}

void ShutdownInput() {
    if (!gInput) return;
    InputContext& in = *gInput;
    if (in.mouseDevice) HostSetRelativeMouse(in.window, false);
    if (!in.pointerShown && in.window) {
        const MouseRecord& m = in.mice[static_cast<size_t>(in.activeMouse)];
        HostWarpPointer(in.window, m.reportedX, m.reportedY);
    }
    HostShowPointer(true);
    HostArrowPointer();
    for (int32_t i = 0; i < in.joystickCount; ++i) HostCloseJoystick(in.joysticks[i]);
    HostInputStop();
    delete gInput;
    gInput = nullptr;
}

void InputDebuggerStop() {
    if (!gInput) return;
    if (gInput->mouseDevice && !gInput->pointerShown) HostSetRelativeMouse(gInput->window, false);
    gInput->stoppedInDebugger = true;
}

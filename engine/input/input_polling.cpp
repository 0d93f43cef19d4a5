// input_polling.cpp - what input does inside ShowScreen and the idle step.
//
// The idle step waits for "anything to happen": it keeps the state it started
// from (keys, the mouse's position and buttons, every controller) and reports
// a change after each poll.
#include <cstring>

#include "engine/gfx/meridian.h"
#include "engine/input/input.h"

namespace {

struct IdleStart {
    uint8_t keys[256];
    int32_t mouseX, mouseY;
    uint8_t buttons;
    JoystickReading joysticks[kMaxJoysticks];
};
IdleStart gIdle;

void TakeJoysticks(JoystickReading (&out)[kMaxJoysticks]) {
    for (int32_t i = 0; i < kMaxJoysticks; ++i) ReadJoystick(i, &out[i]);
}

void PollKeysAndMice() {
    gInput->keyStateCalls = 0;
    PollKeyboard();
    InputPollMice();
    if (gInput->stoppedInDebugger) {
        // Back from a stop in the debugger: the pointer is taken again and what
        // the mouse did meanwhile is dropped.
        gInput->stoppedInDebugger = false;
        SystemPointer(gInput->pointerShown ? 1 : 0);
        InputPollMice();
    }
}

}  // namespace

void InputPollFrame() {
    if (!gInput) return;
    PollKeysAndMice();
}

void InputIdleBegin() {
    if (!gInput) return;
    int32_t x, y, left, right;
    MouseState(x, y, left, right);
    const MouseRecord& m = gInput->mice[0];
    memcpy(gIdle.keys, gInput->keyState, sizeof gIdle.keys);
    gIdle.mouseX = m.reportedX;
    gIdle.mouseY = m.reportedY;
    gIdle.buttons = static_cast<uint8_t>((left ? 1 : 0) | (right ? 2 : 0));
    TakeJoysticks(gIdle.joysticks);
}

bool InputIdleChanged() {
    if (!gInput) return false;
    PollKeysAndMice();
    const MouseRecord& m = gInput->mice[0];
    if (memcmp(gIdle.keys, gInput->keyState, sizeof gIdle.keys) != 0) return true;
    if (m.reportedX != gIdle.mouseX || m.reportedY != gIdle.mouseY || (gInput->polledButtons & 3) != gIdle.buttons)
        return true;
    JoystickReading now[kMaxJoysticks];
    TakeJoysticks(now);
    return memcmp(now, gIdle.joysticks, sizeof now) != 0;
}

// joystick.cpp - up to ten game controllers: axes scaled to -1 ... 1 and turned
// with the screen, the first hat as directions, raw button bytes, rumble.
//
// An absent controller, or one that cannot be read, reads as nothing: axes 0,
// buttons 0 and the hats centred (an all-zero hat would read as "up").
#include "engine/gfx/meridian.h"
#include "engine/input/input.h"

namespace {

constexpr double kAxisFull = 32767.0;
constexpr int32_t kStateThreshold = 30000;

double Scaled(int32_t axis) {
    double v = axis / kAxisFull;
    return v < -1 ? -1 : v > 1 ? 1 : v;
}

JoystickReading Read(int32_t index) {
    JoystickReading s;
    ReadJoystick(index, &s);
    return s;
}

// The X/Y (or RX/RY) pair turned with the screen.
void Pair(int32_t index, bool rotation, double* x, double* y) {
    JoystickReading s = Read(index);
    int32_t ax = rotation ? s.rx : s.x, ay = rotation ? s.ry : s.y;
    MapVectorToWindow(&ax, &ay);
    *x = Scaled(ax);
    *y = Scaled(ay);
}

// The first hat as a direction: x -1 left ... 1 right, y -1 up ... 1 down.
void Hat(int32_t index, int32_t* x, int32_t* y) {
    uint32_t h = Read(index).hats[0];
    *x = (h == 4500 || h == 9000 || h == 13500) ? 1 : (h == 22500 || h == 27000 || h == 31500) ? -1 : 0;
    *y = (h == 0 || h == 4500 || h == 31500) ? -1 : (h == 13500 || h == 18000 || h == 22500) ? 1 : 0;
    MapVectorToWindow(x, y);
}

// One axis of the turned pair: x, or y when wantY.
double PairAxis(int32_t index, bool rotation, bool wantY) {
    double x, y;
    Pair(index, rotation, &x, &y);
    return wantY ? y : x;
}

}  // namespace

bool ReadJoystick(int32_t index, JoystickReading* state) {
    *state = JoystickReading{};
    for (uint32_t& h : state->hats) h = 0xFFFFFFFFu;
    if (!gInput || index < 0 || index >= gInput->joystickCount) return false;
    HostJoystickState raw;
    if (!HostReadJoystick(gInput->joysticks[index], &raw)) return false;
    state->x = raw.axes[0];
    state->y = raw.axes[1];
    state->z = raw.axes[2];
    state->rx = raw.axes[3];
    state->ry = raw.axes[4];
    state->rz = raw.axes[5];
    state->sliders[0] = raw.axes[6];
    state->sliders[1] = raw.axes[7];
    for (int i = 0; i < 4; ++i) state->hats[i] = raw.hats[i];
    for (int i = 0; i < 32; ++i) state->buttons[i] = raw.buttons[i];
    return true;
}

int32_t JoystickCount() { return gInput ? gInput->joystickCount : 0; }

RtString JoystickName(int32_t index) {
    if (!gInput || index < 0 || index >= gInput->joystickCount) return RtString();
    return RtString(gInput->joystickNames[index]);
}

double JoystickX(int32_t index) { return PairAxis(index, false, false); }
double JoystickY(int32_t index) { return PairAxis(index, false, true); }

double JoystickZ(int32_t index) { return Scaled(Read(index).z); }

double JoystickRX(int32_t index) { return PairAxis(index, true, false); }
double JoystickRY(int32_t index) { return PairAxis(index, true, true); }

double JoystickRZ(int32_t index) { return Scaled(Read(index).rz); }

int32_t JoystickHatX(int32_t index) {
    int32_t x, y;
    Hat(index, &x, &y);
    return x;
}

int32_t JoystickHatY(int32_t index) {
    int32_t x, y;
    Hat(index, &x, &y);
    return y;
}

int32_t JoystickButton(int32_t index, int32_t button) {
    if (button < 0 || button > 31) return 0;
    return Read(index).buttons[button];
}

void JoystickState(int32_t& x, int32_t& y, int32_t& button0, int32_t& button1) {
    JoystickReading s = Read(0);
    x = s.x / kStateThreshold;  // truncated toward zero: -1, 0 or 1
    y = s.y / kStateThreshold;
    button0 = s.buttons[0];
    button1 = s.buttons[1];
}

void JoystickState(double& x, double& y, double& button0, double& button1) {
    int32_t ix, iy, b0, b1;
    JoystickState(ix, iy, b0, b1);
    x = ix;
    y = iy;
    button0 = b0;
    button1 = b1;
}

void JoystickRumble(int32_t index, int32_t milliseconds, double forceX, double forceY) {
    if (!gInput || index < 0 || index >= gInput->joystickCount) return;
    HostJoystick j = gInput->joysticks[index];
    if (!HostJoystickHasRumble(j)) return;
    forceX = forceX < -1 ? -1 : forceX > 1 ? 1 : forceX;
    forceY = forceY < -1 ? -1 : forceY > 1 ? 1 : forceY;
    // Magnitude 0 ... 10000 as a constant force would have; the motors take 0 ... 65535.
    auto magnitude = static_cast<int32_t>((forceX * forceX + forceY * forceY) * 10000 * 0.5);
    auto strength = static_cast<uint16_t>(magnitude * 65535 / 10000);
    HostJoystickRumble(j, strength, milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0);
}

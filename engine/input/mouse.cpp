// mouse.cpp - the mouse: position, movement, wheel and buttons of the one
// mouse record, in window and in logical screen coordinates.
//
// A record's "current" position is where the mouse is now and "reported" where
// it was when its state was last consumed; movement is the difference. With the
// pointer shown the position is the pointer's; with it hidden the mouse is read
// as movement (relative mode, or without it by putting the pointer back at
// (200, 200) after every read) added to the current position.
#include "engine/gfx/meridian.h"
#include "engine/input/input.h"

namespace {

constexpr int32_t kRecentre = 200;

struct RawMouse {
    int32_t x, y;
    uint8_t buttons;  // bit 0 left, 1 right, 2 middle
    int32_t wheel;
};

uint8_t ButtonBits(const HostMouseRead& r) {
    return static_cast<uint8_t>((r.left ? 1 : 0) | (r.right ? 2 : 0) | (r.middle ? 4 : 0));
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// One read of the device starting from (x, y), clamped to the window.
RawMouse ReadDevice(int32_t x, int32_t y) {
    InputContext& in = *gInput;
    RawMouse raw{x, y, 0, 0};
    HostMouseRead r;
    if (in.pointerShown) {
        r = HostReadPointer(in.window);
        raw.x = r.x;
        raw.y = r.y;
    } else if (in.mouseDevice) {
        r = HostReadRelative();
        raw.x += r.x;
        raw.y += r.y;
    } else {
        int32_t gx = 0, gy = 0;
        HostGlobalPointer(&gx, &gy);
        HostWarpGlobalPointer(kRecentre, kRecentre);
        r = HostReadPointer(in.window);
        raw.x += gx - kRecentre;
        raw.y += gy - kRecentre;
    }
    raw.buttons = ButtonBits(r);
    raw.wheel = r.wheel;
    if (gMeridian) {
        raw.x = Clamp(raw.x, 0, gMeridian->width);
        raw.y = Clamp(raw.y, 0, gMeridian->height);
    }
    return raw;
}

// The logical screen's extent for the current orientation.
void ScreenExtent(int32_t* width, int32_t* height) {
    *width = gMeridian ? gMeridian->width : 0;
    *height = gMeridian ? gMeridian->height : 0;
    if (gMeridian && (gMeridian->orientation == 1 || gMeridian->orientation == 3)) {
        int32_t t = *width;
        *width = *height;
        *height = t;
    }
}

// A window movement as seen on the logical screen.
void MapVectorToScreen(int32_t* x, int32_t* y) {
    const int32_t wx = *x, wy = *y;
    switch (gMeridian ? gMeridian->orientation : 0) {
        case 1: *x = wy; *y = -wx; break;
        case 2: *x = -wx; *y = -wy; break;
        case 3: *x = -wy; *y = wx; break;
        default: break;
    }
}

MouseRecord& Active() { return gInput->mice[static_cast<size_t>(gInput->activeMouse)]; }

int16_t Short(int32_t v) { return static_cast<int16_t>(Clamp(v, -32768, 32767)); }

}  // namespace

MouseReport ReadMouse(bool consume) {
    MouseReport report{};
    if (!gInput) return report;
    MouseRecord& m = Active();
    RawMouse raw;
    if (gInput->pointerShown) {
        raw = ReadDevice(m.reportedX, m.reportedY);
        m.currentX = raw.x;
        m.currentY = raw.y;
    } else {
        raw = ReadDevice(m.currentX, m.currentY);
        m.currentX = raw.x;
        m.currentY = raw.y;
    }
    uint8_t buttons = raw.buttons | gInput->polledButtons;
    report.left = buttons & 1;
    report.right = (buttons >> 1) & 1;
    report.middle = (buttons >> 2) & 1;
    report.moveX = Short(m.currentX - m.reportedX);
    report.moveY = Short(m.currentY - m.reportedY);
    int32_t wheel = m.wheel + raw.wheel;
    report.wheel = Short(wheel);
    if (consume) {
        m.reportedX = m.currentX;
        m.reportedY = m.currentY;
        m.wheel = 0;
    } else {
        m.wheel = wheel;
    }
    return report;
}

void MapPointToScreen(int32_t* x, int32_t* y) {
    if (!gMeridian) return;
    const int32_t W = gMeridian->width, H = gMeridian->height, wx = *x, wy = *y;
    switch (gMeridian->orientation) {
        case 1: *x = wy; *y = W - 1 - wx; break;
        case 2: *x = W - 1 - wx; *y = H - 1 - wy; break;
        case 3: *x = H - 1 - wy; *y = wx; break;
        default: break;
    }
}

bool AnyMouseButton() {
    if (!gInput) return false;
    ReadMouse(true);  // every record; there is only the one
    MouseReport r = ReadMouse(false);
    return r.left || r.right || r.middle;
}

void MouseState(int32_t& x, int32_t& y, int32_t& left, int32_t& right) {
    x = y = left = right = 0;
    if (!gInput) return;
    MouseReport r = ReadMouse(true);
    MouseRecord& m = Active();
    int32_t sx = m.reportedX, sy = m.reportedY;
    MapPointToScreen(&sx, &sy);
    int32_t width = 0, height = 0;
    ScreenExtent(&width, &height);
    sx = Clamp(sx, 0, width);
    sy = Clamp(sy, 0, height);
    int32_t wx = sx, wy = sy;
    MapPointToWindow(&wx, &wy);
    m.reportedX = wx;
    m.reportedY = wy;
    x = sx;
    y = sy;
    left = r.left;
    right = r.right;
}

void MouseState(double& x, double& y, double& left, double& right) {
    int32_t ix, iy, il, ir;
    MouseState(ix, iy, il, ir);
    x = ix;
    y = iy;
    left = il;
    right = ir;
}

int32_t MouseAxis(int32_t n) {
    if (!gInput) return 0;
    MouseReport r = ReadMouse(false);
    int32_t mx = r.moveX, my = r.moveY;
    MapVectorToScreen(&mx, &my);
    switch (n) {
        case 0: return mx;
        case 1: return my;
        case 2: return r.wheel;
        case 3: return r.left;
        case 4: return r.right;
        case 5: return r.middle;
        default: return 0;
    }
}

void SetMouse(int32_t x, int32_t y) {
    if (!gInput) return;
    MapPointToWindow(&x, &y);
    MouseRecord& m = Active();
    m.currentX = m.reportedX = x;
    m.currentY = m.reportedY = y;
    // A shown pointer is where the mouse is read from: it moves too.
    if (gInput->pointerShown) HostWarpPointer(gInput->window, x, y);
}

void MouseWait() {
    if (!gInput) return;
    while (AnyMouseButton()) IdleStep();
    while (!AnyMouseButton()) IdleStep();
    while (AnyMouseButton()) IdleStep();
}

int32_t MouseCount() { return 1; }

void SetActiveMouse(int32_t /*n*/) {
    if (gInput) gInput->activeMouse = 0;
}

// Every poll (frame or idle step) consumes the mouse and keeps its buttons.
void InputPollMice() {
    if (!gInput) return;
    gInput->polledButtons = 0;
    MouseReport r = ReadMouse(true);
    gInput->polledButtons = static_cast<uint8_t>((r.left ? 1 : 0) | (r.right ? 2 : 0) | (r.middle ? 4 : 0));
}

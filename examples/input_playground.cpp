// input_playground.cpp - an engine program as the compiler emits it: asks for
// a name with InputText, then moves a square with the arrow keys, the mouse
// (hold the left button) or the first joystick (stick or hat); the wheel grows
// and shrinks it, Space rumbles the joystick, Escape ends.
//
// Text is shown in the window's title while the font module is not part of the
// engine yet, and the square is a plain OpenGL quad until the 2D drawing
// commands are: both are the stand-ins of this example, not of the engine.
//
// Started with "screenshot=FILE" it skips the name, plays a short scripted
// run and saves its last frame to FILE (a PPM image).
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/gfx/meridian.h"
#include "engine/input/input.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"

namespace {

DebugProgramStart gStaticInit;

struct Square {
    double x = 320, y = 240;
    double size = 60;
};

void ShowInTitle(const RtString& text, int32_t, int32_t, int32_t) {
    RtString title("Your name: ");
    title += text;
    GfxSetWindowTitle(title.c_str());
}

void DrawSquare(const Square& s, int32_t colour) {
    glDisable(GL_TEXTURE_2D);
    glColor3ub(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    double h = s.size / 2;
    glBegin(GL_QUADS);
    glVertex2d(s.x - h, s.y - h);
    glVertex2d(s.x + h, s.y - h);
    glVertex2d(s.x + h, s.y + h);
    glVertex2d(s.x - h, s.y + h);
    glEnd();
}

double Clamp(double v, double low, double high) { return v < low ? low : v > high ? high : v; }

// One frame of play: keys, mouse and joystick move the square.
void Move(Square& s) {
    constexpr double kStep = 4;
    if (KeyState(203)) s.x -= kStep;
    if (KeyState(205)) s.x += kStep;
    if (KeyState(200)) s.y -= kStep;
    if (KeyState(208)) s.y += kStep;
    int32_t mx, my, left, right;
    MouseState(mx, my, left, right);
    if (left) {
        s.x = mx;
        s.y = my;
    }
    s.size = Clamp(s.size + 6 * MouseAxis(2), 10, 200);
    if (JoystickCount() > 0) {
        s.x += kStep * 2 * JoystickX(0) + kStep * JoystickHatX(0);
        s.y += kStep * 2 * JoystickY(0) + kStep * JoystickHatY(0);
        if (KeyState(57)) JoystickRumble(0, 200, 0.5, 0.5);
    }
    s.x = Clamp(s.x, 0, 640);
    s.y = Clamp(s.y, 0, 480);
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "inputplayground";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    const RtString commandLine = CommandLine();  // the name below points into it
    const char* shot = strstr(commandLine.c_str(), "screenshot=");
    RtString name("Ada");
    if (!shot) {
        SetInputTextDrawing({nullptr, nullptr, ShowInTitle, nullptr});
        name = "";
        ClearScreen(0x302010);
        InputText(name, 10, 10, 0);
    }
    Square square;
    if (shot) SetMouse(480, 150);
    char title[160];
    for (int32_t frame = 1;; ++frame) {
        ClearScreen(0x302010);
        Move(square);
        if (shot) {
            // The script: drift up-left as the Left and Up keys would, and grow once.
            square.x -= 2;
            square.y -= 1;
            if (frame == 30) square.size = 90;
        }
        DrawSquare(square, 0x40C0FF);
        snprintf(title, sizeof title, "%s at %d,%d - arrows, mouse, wheel or joystick; Escape ends", name.c_str(),
                 static_cast<int>(square.x), static_cast<int>(square.y));
        GfxSetWindowTitle(title);
        if (shot && frame == 60) {
            GfxSaveScreenshot(shot + strlen("screenshot="));
            StopProgram();
        }
        ShowScreen();
    }
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

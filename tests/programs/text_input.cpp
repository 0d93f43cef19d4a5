// text_input.cpp - a program as the compiler emits it that types "Hi" and
// Return into InputText at (100, 100) with the built-in font at scale 2,
// prints what InputText returned ("text=..."), and saves the screen to the
// file named by "screenshot=FILE" on its command line.
//
// The screen is never cleared between frames, so the last frame InputText
// drew ("Hi_" over the kept background) is still on it when it returns.
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/gfx/fonts.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"
#include "engine/input/input.h"

void ProgramSetup() {
    gSettings.projectName = "textinput";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 1;
}

int32_t ProgramMain() {
    const RtString commandLine = CommandLine();
    const char* shot = strstr(commandLine.c_str(), "screenshot=");
    SetClearColour(-1);
    DrawRect(0, 0, 640, 480, 0x402010);
    DrawRect(96, 96, 8, 8, 0x00FF00);
    SetFont(0, 2);
    for (char c : {'H', 'i', '\r'}) PushChar(c);
    RtString text;
    InputText(text, 100, 100, 0);
    printf("text=%s font=%d\n", text.c_str(), GetFont());
    fflush(stdout);
    if (shot) SaveScreen(RtString(shot + strlen("screenshot=")));
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

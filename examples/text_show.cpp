// text_show.cpp - an engine program as the compiler emits it: the built-in
// font at several scales, a font file made at run time (the built-in glyphs
// doubled and coloured, saved as PNG and loaded), fixed and proportional
// text, text measured to centre it, and half-transparent text, until Escape
// (or closing the window).
//
// Started with "screenshot=FILE" it saves frame 30 to FILE (PNG) and ends.
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/gfx/fonts.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"
#include "runtime/files/filesystem.h"
#include "runtime/platform/platform_info.h"

namespace {

DebugProgramStart gStaticInit;
RtArray<int32_t> glyphs;
RtArray<int32_t> big;

int32_t Argb(int32_t r, int32_t g, int32_t b, int32_t a) { return r | g << 8 | b << 16 | a << 24; }

// Font 1: every pixel of the built-in font (sprite 65504) doubled, white turned
// into a gradient from yellow to orange down each cell, the outline brown.
void MakeBigFont(const RtString& path) {
    SpriteToMemory(glyphs, kFontSpriteBase);
    const int32_t w = 128, h = 64;
    Dim(big, w * 2 * h * 2);
    for (int32_t y = 0; y < h * 2; ++y)
        for (int32_t x = 0; x < w * 2; ++x) {
            const uint32_t p = static_cast<uint32_t>(At(glyphs, (y / 2) * w + x / 2));
            int32_t colour = 0;
            if ((p >> 24) != 0 && (p & 0xFF) == 255) {
                const int32_t row = y % 16;
                colour = Argb(255, 240 - row * 8, 60, 255);
            } else if ((p >> 24) != 0) {
                colour = Argb(70, 30, 10, 255);
            }
            At(big, y * w * 2 + x) = colour;
        }
    MemoryToSprite(big, 200, w * 2, h * 2);
    SaveSprite(path, 200);
    DeleteSprite(200);
    LoadFont(path, 1);
}

void Centred(const char* text, int32_t y) {
    const int32_t width = GetTextWidth(RtString(text), 1);
    const int32_t x = (640 - width) / 2;
    PrintText(RtString(text), x, y, 1);
    DrawRect(x, y + 34, width, 2, 0x40C0FF);
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "textshow";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    const RtString commandLine = CommandLine();
    const char* shot = strstr(commandLine.c_str(), "screenshot=");
    RtString key("TEMP");
    RtString path = PlatformInfo(key);
    if (!path.empty() && path.c_str()[path.length - 1] != '/') path += "/";
    path += "ztx_text_show_font.png";
    MakeBigFont(path);
    KillFile(path);
    RtString printable;
    for (int32_t c = 32; c < 128; ++c) printable += static_cast<char>(c);
    for (int32_t frame = 0;; ++frame) {
        ClearScreen(0x302018);
        SetFont(1, 1);
        PrintText(RtString("Zentrix bitmap fonts"), 20, 14, 1);
        SetFont(1, 0.75);
        PrintText(RtString("Fixed cells:  Willow lilies"), 20, 62, 0);
        PrintText(RtString("Proportional: Willow lilies"), 20, 90, 1);
        SetFont(0, 1);
        PrintText(RtString("The built-in 8 x 8 font needs no file."), 20, 132, 0);
        PrintText(RtString(printable.c_str(), 48), 20, 146, 0);
        PrintText(RtString(printable.c_str() + 48, 48), 20, 156, 0);
        SetFont(0, 2);
        PrintText(RtString("Scale 2"), 20, 176, 0);
        SetFont(0, 4);
        PrintText(RtString("Scale 4"), 20, 200, 0);
        SetFont(1, 1);
        Centred("Centred by its width", 270);
        // Half-transparent text over a bar.
        DrawRect(0, 340, 640, 40, 0x206020);
        AlphaMode(-0.5);
        PrintText(RtString("Half transparent over a bar"), 40, 344, 1);
        AlphaMode(-1);
        SetFont(0, 2);
        char counter[32];
        snprintf(counter, sizeof counter, "frame %d", frame);
        PrintText(RtString(counter), 20, 420, 0);
        if (shot && frame == 30) {
            SaveScreen(RtString(shot + strlen("screenshot=")));
            StopProgram();
        }
        ShowScreen();
    }
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

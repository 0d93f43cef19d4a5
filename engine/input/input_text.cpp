// input_text.cpp - InputText: a line of text edited on screen until Return.
//
// The screen behind the text is kept as a background and drawn again every
// pass, so the text never smears; backgrounds and fonts belong to the graphics
// modules, which register how to grab, draw and print (SetInputTextDrawing).
// The cursor "_" blinks: it flips after more than 20 passes without a key.
#include "engine/gfx/meridian.h"
#include "engine/input/input.h"

namespace {

constexpr int32_t kBlinkPasses = 20;

struct InputTextState {
    InputTextDrawing drawing;
};
InputTextState gInputText;

void Grab() {
    if (gInputText.drawing.grabBackground) gInputText.drawing.grabBackground();
}
void Draw() {
    if (gInputText.drawing.drawBackground) gInputText.drawing.drawBackground();
}
void Print(const RtString& text, int32_t x, int32_t y, int32_t kerning) {
    if (gInputText.drawing.print) gInputText.drawing.print(text, x, y, kerning);
}
void Release() {
    if (gInputText.drawing.releaseBackground) gInputText.drawing.releaseBackground();
}

}  // namespace

void SetInputTextDrawing(const InputTextDrawing& drawing) { gInputText.drawing = drawing; }

void InputText(RtString& text, int32_t x, int32_t y, int32_t kerning) {
    Grab();
    Draw();
    Print(text, x, y, kerning);
    ShowScreen();
    bool cursor = true;
    int32_t idle = 0;
    for (;;) {
        ResetFrameState();
        PollKeyboard();
        int32_t c = PopChar();
        if (c == 10 || c == 13) break;
        if (c == 8) {
            if (text.length > 0) Truncate(text, text.length - 1);
        } else if (c != 0) {
            text += static_cast<char>(c);
        } else if (++idle > kBlinkPasses) {
            cursor = !cursor;
            idle = 0;
        }
        Draw();
        if (cursor) Print(text + "_", x, y, kerning);
        else Print(text, x, y, kerning);
        ShowScreen();
    }
    Release();
}

void InputText(int32_t& value, int32_t x, int32_t y, int32_t kerning) {
    RtString text;
    InputText(text, x, y, kerning);
    value = TextToInt32(text);
}

void InputText(double& value, int32_t x, int32_t y, int32_t kerning) {
    RtString text;
    InputText(text, x, y, kerning);
    value = TextToDouble(text);
}

// frame_text.cpp - how InputText draws: the screen behind the text kept in
// background grid 3, and the text printed with the current font.
//
// The input module edits the text; the graphics module owns grids and fonts.
// Neither links the other for this, so the frame joins them.
#include "app/frame/frame.h"
#include "engine/gfx/fonts.h"
#include "engine/gfx/sprites.h"
#include "engine/input/input.h"

namespace {

constexpr int32_t kTextGrid = 3;

void GrabBehindText() { GrabScreenToGrid(kTextGrid); }
// The grid is drawn opaque and leaves blending off; the text is blended over it
// again, or every cell would show as a black box.
void DrawBehindText() {
    DrawGrid(kTextGrid);
    AlphaMode(-1);
}
void ReleaseBehindText() { EmptyGrid(kTextGrid); }
void PrintTyped(const RtString& text, int32_t x, int32_t y, int32_t kerning) { PrintText(text, x, y, kerning); }

}  // namespace

void FrameJoinInputText() {
    SetInputTextDrawing({GrabBehindText, DrawBehindText, PrintTyped, ReleaseBehindText});
}

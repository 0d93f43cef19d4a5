// presentation.cpp - ShowScreen, the event pump, presenting and pacing frames,
// clearing, and the waits of a paused program.
//
// Key-down state is read before the pump runs, so a key pressed during a frame
// acts in the next ShowScreen; the host latches short presses so none is lost.
#include <GL/gl.h>

#include <cstdio>

#include "engine/gfx/frame_pacer.h"
#include "engine/gfx/gfx_state.h"
#include "engine/gfx/gl_extensions.h"
#include "engine/gfx/gl_state_cache.h"
#include "engine/gfx/shaders.h"
#include "engine/gfx/sprites.h"
#include "engine/gfx/surfaces.h"
#include "runtime/diag/end_program.h"
#include "runtime/diag/errors.h"
#include "runtime/platform/timer.h"

namespace {

// Engine key codes as HostKeyDown takes them; KeySnapshot treats codes 0 to kKeyCount-1 as the
// whole key range.
constexpr int32_t kKeyEscape = 1;
constexpr int32_t kKeyEscapeAlternate = 129;
constexpr int32_t kKeyLeftAlt = 56;
constexpr int32_t kKeyF4 = 62;
constexpr int32_t kKeyCount = 256;

// Escape ends the program only while AllowEscape has left the flag set, and either of the two
// escape codes counts.
bool EscapeDown() {
    return gGfx.allowEscape && (HostKeyDown(kKeyEscapeAlternate) || HostKeyDown(kKeyEscape));
}

// With no paused hook the program is never paused, so the pause loops in ShowScreen and IdleStep
// end at once.
bool Paused() { return gGfx.hooks.paused && gGfx.hooks.paused(); }

// Both lines are flushed together, so a process reading stdout sees the whole exchange. Clearing
// the request last means one RequestActivation gives one activation, at the next ShowScreen.
void Activate() {
    fputs("activate\n", stdout);
    if (gMeridian) {
        HostShowWindow(gMeridian->window);
        HostRaiseWindow(gMeridian->window);
    }
    fputs("ok\n", stdout);
    fflush(stdout);
    gGfx.activationRequest = 0;
}

// Drawing the background image, or clearing, for the next frame.
void PrepareNextFrame(OpenGLMeridian& m) {
    // When grid 0 has columns it is drawn in place of the colour clear, and only a pending depth
    // clear runs before it. The depth request is consumed on both paths.
    const BackgroundGrid* background = GridAt(0);
    if (background && background->columns > 0) {
        if (m.clearDepthNextFrame) glClear(GL_DEPTH_BUFFER_BIT);
        m.clearDepthNextFrame = 0;
        DrawGrid(0);
        return;
    }
    // Example: clearEachFrame 0 with clearDepthNextFrame 1 builds a mask of GL_DEPTH_BUFFER_BIT
    // alone, so the colour buffer keeps last frame's pixels.
    if (!m.clearEachFrame && !m.clearDepthNextFrame) return;
    GLbitfield mask = m.clearEachFrame ? GL_COLOR_BUFFER_BIT : 0;
    if (m.clearDepthNextFrame) mask |= GL_DEPTH_BUFFER_BIT;
    m.clearDepthNextFrame = 0;
    glClear(mask);
}

// These adapters let PaceFrame reach the timer, the sleep and the pump through plain function
// pointers. The void* carries ShowScreen's message callback, so pumping while waiting calls the
// same program function.
double ClockNow(void*) { return TimerNow(); }
void ClockSleep(void*, uint32_t ms) { HostSleepMs(ms); }
void ClockPump(void* callback) { PumpMessages(reinterpret_cast<GfxProgramFunction>(callback)); }

// Which engine keys are down, for noticing any change while idle.
void KeySnapshot(bool (&keys)[kKeyCount]) {
    for (int32_t k = 0; k < kKeyCount; ++k) keys[k] = HostKeyDown(k);
}

// Only the low byte of a character is passed on, to the input hooks' pushChar if set, otherwise to
// the program hooks' one. Every event, characters included, then reaches GfxHandleEvent.
void HandleMessage(const HostEvent& e) {
    if (e.kind == kHostEventChar && gGfx.input.pushChar) gGfx.input.pushChar(e.code & 0xFF);
    else if (e.kind == kHostEventChar && gGfx.hooks.pushChar) gGfx.hooks.pushChar(e.code & 0xFF);
    GfxHandleEvent(e);
}

}  // namespace

// The lookup runs once and its result is cached even when it is null, so a program without the
// function is not searched again on each frame.
GfxProgramFunction GfxMessageCallback() {
    if (!gGfx.callbackLookedUp) {
        gGfx.messageCallback = gGfx.hooks.findFunction ? gGfx.hooks.findFunction("ZTX_WIN32_MSG") : nullptr;
        gGfx.callbackLookedUp = true;
    }
    return gGfx.messageCallback;
}

void GfxEndProgram() {
    RuntimeError(0);
    EndProgram();
}

void RequestActivation() { gGfx.activationRequest = 1; }

void GfxSetInputHooks(const GfxInputHooks& hooks) { gGfx.input = hooks; }

void GfxSetShadowFinish(void (*finish)()) { gGfx.finishShadows = finish; }
void GfxSetMusicService(void (*service)()) { gGfx.serviceMusic = service; }

void GfxServiceMusic() {
    if (gGfx.serviceMusic) gGfx.serviceMusic();
}

// With both times equal, GetFrameTime returns 1.0 until the next ShowScreen records a real gap.
void ResetShowTimes(double now) { gGfx.previousShowTime = gGfx.currentShowTime = now; }

void GfxHandleEvent(const HostEvent& e) {
    switch (e.kind) {
        case kHostEventClose:
            EndProgram();
            break;
        case kHostEventFocusGained:
        case kHostEventFocusLost:
            if (gGfx.hooks.focusChanged) gGfx.hooks.focusChanged(e.kind == kHostEventFocusGained);
            break;
        default:
            break;
    }
}

void ShowScreen() {
    // The show times are recorded before the pause wait, so the frame after a pause reports a
    // frame time that includes the whole pause.
    if (gGfx.activationRequest) Activate();                          // 1
    gGfx.previousShowTime = gGfx.currentShowTime;                    // 2
    gGfx.currentShowTime = TimerNow();
    while (Paused()) IdleStep();                                     // 3
    // Input is polled here, before the quit check, so Escape or Alt+F4 held this frame ends the
    // program without presenting it.
    if (gGfx.input.pollFrame) gGfx.input.pollFrame();                // 4
    else HostPollKeys();
    if (EscapeDown() || (HostKeyDown(kKeyLeftAlt) && HostKeyDown(kKeyF4))) {   // 5
        GfxEndProgram();
        return;
    }
    // The shadow and music work runs before the pump and the present, so its drawing lands in the
    // back buffer that is about to be swapped.
    if (gGfx.finishShadows) gGfx.finishShadows();                    // 6
    GfxServiceMusic();                                               // 7
    GfxProgramFunction callback = GfxMessageCallback();              // 8
    PumpMessages(callback);                                          // 9
    if (PresentFrame(callback) == 0) GfxEndProgram();
}

// Without a callback the queue is drained with HostNextEvent(&e, true). With one, each round calls
// HostNextEvent with false, runs the program's callback, then fetches with true and handles any
// event. The loop stops once the false call reports nothing. The result is 1 on both paths.
int32_t PumpMessages(GfxProgramFunction callback) {
    HostEvent e;
    if (!callback) {
        while (HostNextEvent(&e, true)) HandleMessage(e);
        return 1;
    }
    while (HostNextEvent(&e, false)) {
        callback();
        if (HostNextEvent(&e, true)) HandleMessage(e);
    }
    return 1;
}

int32_t PresentFrame(GfxProgramFunction callback) {
    if (!gMeridian) return 1;
    OpenGLMeridian& m = *gMeridian;
    // The current surface is ended before the swap. PrepareNextFrame runs after the swap, so the
    // clear or background belongs to the coming frame. Pacing runs last and updates
    // m.nextFrameDue.
    EndSurface();
    HostSwapBuffers(m.window);
    PrepareNextFrame(m);
    FrameClock clock{ClockNow, ClockSleep, ClockPump, reinterpret_cast<void*>(callback)};
    PaceFrame(&m.nextFrameDue, m.frameDuration, clock);
    return 1;
}

void SetClearColour(int32_t colour) {
    if (!gMeridian) return;
    // Passing -1 stops clearing on each frame and leaves the clear colour untouched. Any other
    // value is read as red in the low byte, then green, then blue, so 0x0000FF gives (1, 0, 0).
    // The screen is also cleared at once.
    if (colour == -1) {
        gMeridian->clearEachFrame = 0;
        return;
    }
    gMeridian->clearEachFrame = 1;
    glClearColor(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                 static_cast<float>((colour >> 16) & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void ClearScreen(int32_t colour) {
    // The background grid is emptied first; otherwise PrepareNextFrame would keep drawing it
    // instead of clearing.
    EmptyGrid(0);
    SetClearColour(colour);
}

int32_t AllowEscape(int32_t flag) {
    gGfx.allowEscape = flag != 0 ? 1 : 0;
    return gGfx.allowEscape;
}

bool EscapeAllowed() { return gGfx.allowEscape != 0; }

// A gap of zero or less (two shows in one timer tick, or after ResetShowTimes) is reported as 1.0,
// so the result is always positive.
double GetFrameTime() {
    double d = gGfx.currentShowTime - gGfx.previousShowTime;
    return d > 0 ? d : 1.0;
}

// Keys are snapshotted, or the idleBegin hook runs instead. Up to 15 rounds then service music,
// pump, and stop early when the pause ends or any key changes; each round sleeps 5 ms. Escape ends
// the program inside this loop. If the program is still paused after that, a 500 ms wait repeats
// until it is not, with one log line at the end.
void IdleStep() {
    bool start[kKeyCount] = {};
    if (gGfx.input.idleBegin) gGfx.input.idleBegin();                // 1
    else KeySnapshot(start);
    for (int round = 0; round < 15; ++round) {                       // 2
        GfxServiceMusic();
        PumpMessages(GfxMessageCallback());
        if (Paused()) break;
        bool changed = false;
        if (gGfx.input.idleChanged) {
            changed = gGfx.input.idleChanged();
        } else {
            HostPollKeys();
            bool now[kKeyCount];
            KeySnapshot(now);
            for (int32_t k = 0; k < kKeyCount && !changed; ++k) changed = now[k] != start[k];
        }
        if (EscapeDown()) EndProgram();
        if (changed) break;
        HostSleepMs(5);
    }
    bool waited = false;                                             // 3
    while (Paused()) {
        waited = true;
        GfxServiceMusic();
        PumpMessages(GfxMessageCallback());
        HostSleepMs(500);
    }
    if (waited) LogText("pause loop ended\n");
}

// Puts drawing back to the frame's defaults: clear or background, standard alpha blending, global
// alpha 1, a white colour, the 2D state and no shader.
void ResetFrameState() {
    if (!gMeridian) return;
    PrepareNextFrame(*gMeridian);
    GlDisable(kCapAlphaTest);
    GlEnable(kCapBlend);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gMeridian->globalAlpha = 1.0f;
    GlColour(1, 1, 1, 1);
    gMeridian->Reset2DState();
    UseShader(kShaderNone);
}

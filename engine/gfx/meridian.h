// meridian.h - the renderer object that owns the main window and the OpenGL
// context, the window's presentation modes, frame presentation and pacing,
// clearing, the 2D viewport and the window's events.
//
// The frame (a higher layer) tells the renderer what focus changes mean and
// where the program's named functions are through GfxSetFrameHooks.
#pragma once

#include <cstdint>

#include "host/host_window.h"

class OpenGLMeridian {
public:
    OpenGLMeridian();
    virtual ~OpenGLMeridian();
    OpenGLMeridian(const OpenGLMeridian&) = delete;
    OpenGLMeridian& operator=(const OpenGLMeridian&) = delete;

    bool CreateWindowAndContext(void* instance, int32_t width, int32_t height, int32_t colourBits,
                                int32_t framesPerSecond, int32_t samples);
    bool EnterWindowedMode();
    bool EnterFullScreenMode();
    bool ChangeScreenMode(int32_t width, int32_t height, int32_t colourBits, bool fullScreen);
    bool HideWindow();
    bool DestroyWindowAndTextures();
    void Reset2DState();

    // Fields of later modules (sprites, fonts, surfaces) join as those land.
    float globalAlpha = 0.0f;
    float alphaTestReference = 0.0f;
    uint8_t clearEachFrame = 1;
    uint8_t clearDepthNextFrame = 1;
    uint8_t bgraUpload = 0;
    int32_t currentSurface = -1;  // -1: the screen
    uint8_t smoothFiltering = 1;
    HostWindow window = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t colourBits = 0;
    uint8_t fullScreen = 0;
    int32_t samples = 0;
    int32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    int32_t orientation = 0;
    uint32_t colourKey = 0x008000FF;
    uint32_t fontColourKey = 0;
    double nextFrameDue = 0;
    double frameDuration = 0;
    void* instance = nullptr;
    HostGlContext context = nullptr;

private:
    void SetFrameRate(int32_t framesPerSecond);
    bool MakeWindow();
    bool UseMultisampleFormat(int32_t requested);
    void SoftwareCheck();
};

// The one renderer, null until start-up makes it.
extern OpenGLMeridian* gMeridian;

using GfxProgramFunction = void (*)();
struct GfxFrameHooks {
    void (*focusChanged)(bool gained);               // the window gained or lost focus
    bool (*paused)();                                // the program is paused
    GfxProgramFunction (*findFunction)(const char* name);  // a program function by name
    void (*pushChar)(int32_t code);                  // a typed character for the input queue
    void (*screenSizeChanged)(int32_t width, int32_t height);  // the project's screen size
};
void GfxSetFrameHooks(const GfxFrameHooks& hooks);
// What the input module does inside ShowScreen and the idle step (registered
// by the frame once input exists; without it the window's own key poll runs).
struct GfxInputHooks {
    void (*pollFrame)();     // once per frame: the keyboard and every mouse
    void (*idleBegin)();     // the idle step keeps the state it starts from
    bool (*idleChanged)();   // one idle poll: true when anything changed since
    void (*pushChar)(int32_t code);  // a typed character for the input queue
};
void GfxSetInputHooks(const GfxInputHooks& hooks);
// The 3D module's end of its shadow pass: ShowScreen, SetViewport and
// SetOrientation call it first (null: none).
void GfxSetShadowFinish(void (*finish)());
// The music service (restarting looping music when due), registered by the
// frame once sound exists; ShowScreen, the idle step and the key wait run it.
void GfxSetMusicService(void (*service)());
void GfxServiceMusic();

// ---- window and display (window_context.cpp) ---------------------------------------
// Starts the display connection; false when no display (not even an offscreen one) exists.
bool GfxStartVideo();
// Deletes the renderer (if any) and closes the display connection.
void GfxShutdown();
void NotifyScreenSize(int32_t width, int32_t height);
void GetDesktopSize(int32_t* width, int32_t* height);
void GetDesktopSize(double* width, double* height);
void GfxSetWindowTitle(const char* title);
// The OpenGL renderer string of the context, fetched once.
const char* GfxRendererName();
// Whether a renderer string names a software implementation.
bool GfxIsSoftwareRenderer(const char* renderer);
// The warning texts shown for a software implementation.
constexpr const char* kSoftwareBoxTitle = "No OpenGL Hardware Drivers";
extern const char kSoftwareBoxText[];
// The window system's standard arrow pointer.
void GfxArrowPointer();
// Dots per inch of the display the window is on (0 when unknown).
int32_t GfxDisplayDpi();

// ---- presentation (presentation.cpp) ------------------------------------------------
void ShowScreen();
int32_t PresentFrame(GfxProgramFunction callback);
int32_t PumpMessages(GfxProgramFunction callback);
void SetClearColour(int32_t colour);
void ClearScreen(int32_t colour);
void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void GetViewport(double* x, double* y, double* width, double* height);
void SetOrientation(int32_t orientation);
int32_t GetOrientation();
int32_t AllowEscape(int32_t flag);
// Whether Escape (and the commands that leave the program) may end it.
bool EscapeAllowed();
double GetFrameTime();
void MapPointToWindow(int32_t* x, int32_t* y);
void MapVectorToWindow(int32_t* x, int32_t* y);
void IdleStep();
void ResetFrameState();
// Sets the previous and current show times (start-up).
void ResetShowTimes(double now);
// The debugger asks for the window to come to the front at the next ShowScreen.
void RequestActivation();
// Copies window pixels (top-based rows) of the frame being drawn as RGBA.
bool GfxReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba);
// Writes the frame being drawn to path as a binary PPM image.
bool GfxSaveScreenshot(const char* path);
// Handles one window event as the window procedure does.
void GfxHandleEvent(const HostEvent& event);

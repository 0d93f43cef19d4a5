// glowcatch.cpp - a small complete game, written as the engine's compiler emits
// a program: its globals registered for the debugger and LineHook before every
// numbered source line. A cart at the bottom of a night sky catches falling
// orbs (10 points each) and dodges rocks (three of them end the game).
//
// Controls: Left/Right arrows or the first controller's stick (or hat) steer;
// Space, Return or the controller's first button start a round; Escape ends
// the program. Losing the window's focus pauses the game and its music.
//
// Media (sprites, font, sounds) are read by name: from the Media folder beside
// the program or, in the one-file build, from the data pack appended to it.
//
// The numbered lines a debugger sees (file 0):
//     1..13   ProgramMain: load the media, seed, the frame loop
//    20..25   StepGame: one tick of the world
//    40..47   CatchOrb: score += 10, sound, sparks
//    50..55   HitCart: lives -= 1, sound, the game may end
//    61..66   DrawScene
//
// Options on the command line (for demos, tests and measurements):
//   seed=N         the random sequence starts from N (default: the engine's seed)
//   hold=T,T,...   at each tick T the world stands still until the steering or
//                  start keys change (a script can then act exactly at T)
//   shots=T,T,...  saves the screen of tick T as shot_T.png in the start folder
//   pad=T:A,...    replays a controller through a virtual one: at tick T the stick
//                  goes to A = left, right or none, or the first button is
//                  pressed (fire)
//   bench=N        runs N frames of the busiest scene unpaced and prints the
//                  frame times; bench=empty measures an empty frame instead
//   end=T          ends the program at tick T, as Escape would
//   nomusic        leaves the music out (the effects alone reach the sound device)
//   trace          prints the game's events (spawn, start, catch, hit, over) by tick
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/audio/music.h"
#include "engine/audio/sound.h"
#include "engine/gfx/fonts.h"
#include "engine/gfx/meridian.h"
#include "engine/gfx/sprites.h"
#include "engine/input/input.h"
#include "runtime/core/numbers.h"
#include "runtime/core/rt_array.h"
#include "runtime/diag/debug.h"
#include "runtime/platform/timer.h"

namespace {

DebugProgramStart gStaticInit;

// ---- the program's constants ----------------------------------------------------
constexpr int32_t kCart = 2, kOrb = 3, kRock = 4, kHeart = 5, kSpark = 6;
constexpr int32_t kFont = 1;  // font 0 stays the engine's own
constexpr int32_t kSoundStart = 1, kSoundCatch = 2, kSoundHit = 3, kSoundOver = 4;
constexpr int32_t kTitle = 0, kPlay = 1, kOver = 2;
constexpr int32_t kMaxThings = 24, kMaxSparks = 64;
constexpr int32_t kCartY = 418, kCartW = 32, kThingSize[3] = {0, 24, 28};
constexpr int32_t kKeyLeft = 203, kKeyRight = 205, kKeySpace = 57, kKeyReturn = 28;

// ---- the line table: what each numbered line does, for a debugger -------------------
constexpr const char* kMain = "ProgramMain";
constexpr DebugLineText kLineTexts[] = {
    {0, 1, kMain, "LoadMedia"},
    {0, 2, kMain, "seed the random numbers when asked"},
    {0, 3, kMain, "ResetWorld"},
    {0, 4, kMain, "measure instead of playing when asked"},
    {0, 5, kMain, "ReadControls (and the replayed controller)"},
    {0, 6, kMain, "held := HeldStill()"},
    {0, 7, kMain, "If Not held Then StepGame"},
    {0, 8, kMain, "DrawScene"},
    {0, 9, kMain, "save the screen of a listed tick"},
    {0, 10, kMain, "ShowScreen"},
    {0, 11, kMain, "report the first frame"},
    {0, 12, kMain, "If Not held Then tick := tick + 1"},
    {0, 13, kMain, "end at the end tick"},
    {0, 20, "StepGame", "pressed := fire And Not fireBefore"},
    {0, 21, "StepGame", "Select state"},
    {0, 22, "StepGame", "title: start a round"},
    {0, 23, "StepGame", "play: StepPlay"},
    {0, 24, "StepGame", "over: back to the title"},
    {0, 25, "StepGame", "StepSparks"},
    {0, 40, "CatchOrb", "score := score + 10"},
    {0, 41, "CatchOrb", "If score > hiScore Then hiScore := score"},
    {0, 42, "CatchOrb", "PlaySound catch, panned to the orb"},
    {0, 43, "CatchOrb", "Sparks"},
    {0, 44, "CatchOrb", "thingKind(i) := 0"},
    {0, 45, "CatchOrb", "Trace \"catch\""},
    {0, 50, "HitCart", "lives := lives - 1"},
    {0, 51, "HitCart", "PlaySound hit, panned to the rock"},
    {0, 52, "HitCart", "thingKind(i) := 0: hurtUntil := tick + 60"},
    {0, 53, "HitCart", "Trace \"hit\""},
    {0, 54, "HitCart", "If lives <= 0"},
    {0, 55, "HitCart", "the game is over"},
    {0, 61, "DrawScene", "DrawThings"},
    {0, 62, "DrawScene", "the cart, blinking while hurt"},
    {0, 63, "DrawScene", "DrawSparks, the red flash of a hit"},
    {0, 64, "DrawScene", "the title's texts, or the score and lives"},
    {0, 65, "DrawScene", "the texts of a game over"},
    {0, 66, "DrawScene", "AlphaMode 0"},
};
DebugLineTableStart gLineTable(kLineTexts, static_cast<int32_t>(std::size(kLineTexts)));

// ---- globals, as the compiler emits them ------------------------------------------
int32_t state = kTitle;
int32_t tick = 0;        // world time: advances once per frame unless held
int32_t score = 0;
int32_t hiScore = 0;
int32_t lives = 3;
int32_t cartX = 304;
int32_t steer = 0;       // -1 left, 0, 1 right (this tick's controls)
int32_t fire = 0;        // the start control is down
int32_t fireBefore = 0;  // ... and was down the tick before
int32_t stateTick = 0;   // the tick the current state began
int32_t hurtUntil = 0;   // the cart blinks and cannot be hit until this tick
int32_t nextSpawn = 0;
RtArray<int32_t> thingKind;  // 0 free, 1 orb, 2 rock
RtArray<double> thingX, thingY, thingSpeed;
RtArray<double> sparkX, sparkY, sparkDX, sparkDY;
RtArray<int32_t> sparkLife;

DebugRegistration gRegState(&gDebugGlobals, "state", kDebugInteger, &state);
DebugRegistration gRegTick(&gDebugGlobals, "tick", kDebugInteger, &tick);
DebugRegistration gRegScore(&gDebugGlobals, "score", kDebugInteger, &score);
DebugRegistration gRegHiScore(&gDebugGlobals, "hiScore", kDebugInteger, &hiScore);
DebugRegistration gRegLives(&gDebugGlobals, "lives", kDebugInteger, &lives);
DebugRegistration gRegCartX(&gDebugGlobals, "cartX", kDebugInteger, &cartX);
DebugRegistration gRegKind(&gDebugGlobals, "thingKind", kDebugIntArray, &thingKind);
DebugRegistration gRegX(&gDebugGlobals, "thingX", kDebugNumberArray, &thingX);
DebugRegistration gRegY(&gDebugGlobals, "thingY", kDebugNumberArray, &thingY);

// ---- the command-line options (not part of the game's own state) -------------------
constexpr int32_t kMaxListed = 64;
struct Options {
    int32_t holds[kMaxListed];
    int32_t holdCount;
    int32_t shots[kMaxListed];
    int32_t shotCount;
    int32_t padTicks[kMaxListed];
    char padMoves[kMaxListed];  // 'l', 'r', 'n' or 'f'
    int32_t padCount;
    int32_t pad;                // index of the virtual controller, or -1
    int32_t bench;              // frames to measure, 0 when not measuring
    int32_t end;                // the tick the program ends at, or -1
    bool benchEmpty;
    bool trace;
};
Options gOpt = {{}, 0, {}, 0, {}, {}, 0, -1, 0, -1, false, false};

// The text after "name=" on the command line, or null.
const char* Option(const char* name) {
    static RtString line;
    line = CommandLine();
    const char* s = line.c_str();
    const size_t n = strlen(name);
    for (const char* p = strstr(s, name); p; p = strstr(p + 1, name))
        if ((p == s || p[-1] == ' ') && p[n] == '=') return p + n + 1;
    return nullptr;
}

bool Flag(const char* name) {
    RtString line = CommandLine();
    const char* s = line.c_str();
    const size_t n = strlen(name);
    for (const char* p = strstr(s, name); p; p = strstr(p + 1, name))
        if ((p == s || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
    return false;
}

// Reads "T,T,..." (at most kMaxListed numbers) into out; with moves, "T:word,...".
int32_t ReadList(const char* text, int32_t* out, char* moves) {
    int32_t count = 0;
    while (text && *text && *text != ' ' && count < kMaxListed) {
        char* end = nullptr;
        long t = strtol(text, &end, 10);
        if (end == text || t < 0 || t > 10000000) break;
        text = end;
        if (moves) {
            if (*text != ':') break;
            ++text;
            moves[count] = *text;
            while (*text && *text != ',' && *text != ' ') ++text;
        }
        out[count++] = static_cast<int32_t>(t);
        if (*text != ',') break;
        ++text;
    }
    return count;
}

bool Listed(const int32_t* list, int32_t count, int32_t t) {
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == t) return true;
    return false;
}

void Trace(const char* event) {
    if (!gOpt.trace) return;
    printf("%s tick=%d score=%d lives=%d\n", event, tick, score, lives);
    fflush(stdout);
}

// ---- the replayed controller --------------------------------------------------------
void PadAct() {
    if (gOpt.pad < 0) return;
    for (int32_t i = 0; i < gOpt.padCount; ++i) {
        if (gOpt.padTicks[i] != tick) continue;
        const char m = gOpt.padMoves[i];
        HostVirtualJoystickAxis(gOpt.pad, 0, m == 'l' ? -32767 : m == 'r' ? 32767 : 0);
        HostVirtualJoystickButton(gOpt.pad, 0, m == 'f');
    }
}

// ---- controls ---------------------------------------------------------------------------
// This tick's steering and start control from the keyboard and the first controller.
void ReadControls() {
    int32_t left = KeyState(kKeyLeft) ? 1 : 0, right = KeyState(kKeyRight) ? 1 : 0;
    if (JoystickCount() > 0) {
        const double x = JoystickX(0);
        const int32_t hat = JoystickHatX(0);
        if (x < -0.4 || hat < 0) left = 1;
        if (x > 0.4 || hat > 0) right = 1;
    }
    steer = right - left;
    fireBefore = fire;
    fire = (KeyState(kKeySpace) || KeyState(kKeyReturn) || (JoystickCount() > 0 && JoystickButton(0, 0))) ? 1 : 0;
}

// The held tick: the world waits at a listed tick until the controls change.
struct Hold {
    int32_t index = 0;
    bool waiting = false;
    int32_t steerAt = 0, fireAt = 0;
};
Hold gHold;

bool HeldStill() {
    if (gHold.index >= gOpt.holdCount || gOpt.holds[gHold.index] != tick) return false;
    if (!gHold.waiting) {
        gHold.waiting = true;
        gHold.steerAt = steer;
        gHold.fireAt = fire;
        printf("hold %d\n", tick);
        fflush(stdout);
        return true;
    }
    if (steer == gHold.steerAt && fire == gHold.fireAt) return true;
    gHold.waiting = false;
    ++gHold.index;
    printf("go %d\n", tick);
    fflush(stdout);
    return false;
}

// ---- media ---------------------------------------------------------------------------
void LoadMedia() {
    LoadBackground(RtString("Media/sky.png"));  // drawn by every ShowScreen for the next frame
    LoadAnim(RtString("Media/cart.png"), kCart, 32, 32);
    LoadAnim(RtString("Media/orb.png"), kOrb, 24, 24);
    LoadAnim(RtString("Media/rock.png"), kRock, 28, 28);  // one frame: collides as the cart's frames do
    LoadSprite(RtString("Media/heart.png"), kHeart);
    LoadSprite(RtString("Media/spark.png"), kSpark);
    LoadFont(RtString("Media/glowfont.png"), kFont);
    LoadSound(RtString("Media/start.wav"), kSoundStart, 1);
    LoadSound(RtString("Media/catch.wav"), kSoundCatch, 4);
    LoadSound(RtString("Media/hit.wav"), kSoundHit, 2);
    LoadSound(RtString("Media/over.wav"), kSoundOver, 1);
    if (Flag("nomusic")) return;
    PlayMusic(RtString("Media/tune.wav"), 1);  // looped by ShowScreen from now on
    if (gOpt.trace) printf("music playing=%d\n", MusicPlaying());
}

// ---- text --------------------------------------------------------------------------------
// Every text of the game is drawn here, in the game's own font, spaced by the
// widths of its letters; `scale` enlarges it.
void Text(const RtString& text, int32_t x, int32_t y, bool centred, double scale = 1) {
    SetFont(kFont, scale);
    if (centred) x -= GetTextWidth(text, 1) / 2;
    PrintText(text, x, y, 1);
}

// ---- the world ----------------------------------------------------------------------------
void ResetWorld() {
    Dim(thingKind, kMaxThings);
    Dim(thingX, kMaxThings);
    Dim(thingY, kMaxThings);
    Dim(thingSpeed, kMaxThings);
    Dim(sparkX, kMaxSparks);
    Dim(sparkY, kMaxSparks);
    Dim(sparkDX, kMaxSparks);
    Dim(sparkDY, kMaxSparks);
    Dim(sparkLife, kMaxSparks);
    score = 0;
    lives = 3;
    cartX = 304;
    hurtUntil = 0;
    nextSpawn = tick + 30;
}

// Each orb pulses a little out of step with the others.
int32_t OrbFrame(int32_t i) { return (tick + i * 2) / 5 % 6; }

void Spawn(int32_t kind) {
    for (int32_t i = 0; i < kMaxThings; ++i) {
        if (At(thingKind, i) != 0) continue;
        At(thingKind, i) = kind;
        At(thingX, i) = 8 + Random(640 - 16 - kThingSize[kind]);
        At(thingY, i) = -kThingSize[kind];
        At(thingSpeed, i) = 1.5 + Random(100) / 60.0 + score / 200.0;
        if (gOpt.trace) printf("spawn tick=%d kind=%d x=%d speed=%.2f\n", tick, kind, static_cast<int32_t>(At(thingX, i)), At(thingSpeed, i));
        fflush(stdout);
        return;
    }
}

void Sparks(double x, double y, int32_t count) {
    for (int32_t i = 0; i < kMaxSparks && count > 0; ++i) {
        if (At(sparkLife, i) > 0) continue;
        const double a = (Random(359) + count * 45) * 3.14159265 / 180;
        const double v = 1.0 + Random(20) / 10.0;
        At(sparkX, i) = x;
        At(sparkY, i) = y;
        At(sparkDX, i) = v * std::cos(a);
        At(sparkDY, i) = v * std::sin(a) - 1.5;
        At(sparkLife, i) = 24 + Random(12);
        --count;
    }
}

DebugVariableTable gNoLocals;  // routines without locals share one empty frame

void CatchOrb(int32_t i) {
    DebugEnterRoutine();
    LineHook(0, 40, &gNoLocals);
    score = score + 10;
    LineHook(0, 41, &gNoLocals);
    if (score > hiScore) hiScore = score;
    LineHook(0, 42, &gNoLocals);
    PlaySound(kSoundCatch, (At(thingX, i) - 320) / 320, 1.0);
    LineHook(0, 43, &gNoLocals);
    Sparks(At(thingX, i) + 12, At(thingY, i) + 12, 10);
    LineHook(0, 44, &gNoLocals);
    At(thingKind, i) = 0;
    LineHook(0, 45, &gNoLocals);
    Trace("catch");
    DebugLeaveRoutine();
}

void HitCart(int32_t i) {
    DebugEnterRoutine();
    LineHook(0, 50, &gNoLocals);
    lives = lives - 1;
    LineHook(0, 51, &gNoLocals);
    PlaySound(kSoundHit, (At(thingX, i) - 320) / 320, 1.0);
    LineHook(0, 52, &gNoLocals);
    At(thingKind, i) = 0;
    hurtUntil = tick + 60;
    LineHook(0, 53, &gNoLocals);
    Trace("hit");
    LineHook(0, 54, &gNoLocals);
    if (lives <= 0) {
        LineHook(0, 55, &gNoLocals);
        state = kOver;
        stateTick = tick;
        PlaySound(kSoundOver, 0, 1.0);
        Trace("over");
    }
    DebugLeaveRoutine();
}

void StepPlay() {
    cartX = std::clamp(cartX + steer * 5, 0, 640 - kCartW);
    if (tick >= nextSpawn) {
        Spawn(Random(99) < 68 ? 1 : 2);
        nextSpawn = tick + std::max(14, 40 - score / 25);
    }
    const int32_t cartFrame = steer != 0 ? tick / 4 % 4 : 0;
    for (int32_t i = 0; i < kMaxThings; ++i) {
        const int32_t kind = At(thingKind, i);
        if (kind == 0) continue;
        At(thingY, i) = At(thingY, i) + At(thingSpeed, i);
        const int32_t x = static_cast<int32_t>(At(thingX, i)), y = static_cast<int32_t>(At(thingY, i));
        if (y > 460) {
            At(thingKind, i) = 0;
            continue;
        }
        if (kind == 1 && AnimCollision(kCart, cartFrame, cartX, kCartY, kOrb, OrbFrame(i), x, y)) {
            CatchOrb(i);
        } else if (kind == 2 && tick >= hurtUntil && AnimCollision(kCart, cartFrame, cartX, kCartY, kRock, 0, x, y)) {
            HitCart(i);
            if (state != kPlay) return;
        }
    }
}

void StepSparks() {
    for (int32_t i = 0; i < kMaxSparks; ++i) {
        if (At(sparkLife, i) <= 0) continue;
        At(sparkX, i) = At(sparkX, i) + At(sparkDX, i);
        At(sparkY, i) = At(sparkY, i) + At(sparkDY, i);
        At(sparkDY, i) = At(sparkDY, i) + 0.12;
        At(sparkLife, i) = At(sparkLife, i) - 1;
    }
}

// One tick of the world.
void StepGame() {
    DebugEnterRoutine();
    LineHook(0, 20, &gNoLocals);
    const bool pressed = fire && !fireBefore;
    LineHook(0, 21, &gNoLocals);
    if (state == kTitle && pressed) {
        LineHook(0, 22, &gNoLocals);
        ResetWorld();
        state = kPlay;
        stateTick = tick;
        PlaySound(kSoundStart, 0, 1.0);
        Trace("start");
    } else if (state == kPlay) {
        LineHook(0, 23, &gNoLocals);
        StepPlay();
    } else if (state == kOver && pressed && tick - stateTick > 60) {
        LineHook(0, 24, &gNoLocals);
        state = kTitle;
        stateTick = tick;
    }
    LineHook(0, 25, &gNoLocals);
    StepSparks();
    DebugLeaveRoutine();
}

// ---- drawing -----------------------------------------------------------------------------
void DrawThings() {
    for (int32_t i = 0; i < kMaxThings; ++i) {
        const int32_t kind = At(thingKind, i);
        const int32_t x = static_cast<int32_t>(At(thingX, i)), y = static_cast<int32_t>(At(thingY, i));
        if (kind == 1) DrawAnim(kOrb, OrbFrame(i), x, y);
        if (kind == 2) RotoSprite(kRock, x + 14, y + 14, (tick * 3 + i * 40) % 360);
    }
}

// All sparks in one textured polygon of separate triangles (one draw, not one
// per spark), added to the light behind them and dimmer as they die.
void DrawSparks() {
    AlphaMode(1);
    StartPoly(kSpark, 1);
    for (int32_t i = 0; i < kMaxSparks; ++i) {
        const int32_t life = At(sparkLife, i);
        if (life <= 0) continue;
        const double x = At(sparkX, i) - 4, y = At(sparkY, i) - 4;
        const int32_t level = std::min(255, life * 10);
        const int32_t colour = level | level << 8 | level << 16;
        PolyVector(x, y, 0, 0, colour);
        PolyVector(x + 8, y, 8, 0, colour);
        PolyVector(x + 8, y + 8, 8, 8, colour);
        PolyVector(x, y, 0, 0, colour);
        PolyVector(x + 8, y + 8, 8, 8, colour);
        PolyVector(x, y + 8, 0, 8, colour);
    }
    EndPoly();
    AlphaMode(-1);
}

void DrawHud() {
    Text(RtString("SCORE ") + score, 12, 10, false);
    Text(RtString("BEST ") + hiScore, 320, 10, true);
    for (int32_t i = 0; i < std::min(lives, 5); ++i) DrawSprite(kHeart, 600 - i * 20, 10);
}

void DrawScene() {
    DebugEnterRoutine();
    LineHook(0, 61, &gNoLocals);
    AlphaMode(-1);
    DrawThings();
    LineHook(0, 62, &gNoLocals);
    const bool blink = tick < hurtUntil && tick / 4 % 2 == 0;
    if (state != kTitle && !blink) DrawAnim(kCart, steer != 0 ? tick / 4 % 4 : 0, cartX, kCartY);
    LineHook(0, 63, &gNoLocals);
    DrawSparks();
    if (state == kPlay && tick < hurtUntil - 50) {  // a rock hit: the screen flashes red
        AlphaMode(-0.35);
        DrawRect(0, 0, 640, 480, 0x3030FF);
        AlphaMode(-1);
    }
    LineHook(0, 64, &gNoLocals);
    if (state == kTitle) {
        RotoZoomAnim(kOrb, tick / 5 % 6, 320, 150, 0, 3.0 + 0.3 * std::sin(tick / 20.0));
        Text(RtString("GLOWCATCH"), 320, 206, true, 2);
        Text(RtString("catch the orbs, dodge the rocks"), 320, 260, true);
        if (tick / 30 % 2 == 0) Text(RtString("press SPACE or FIRE to start"), 320, 300, true);
        Text(RtString("BEST ") + hiScore, 320, 340, true);
    } else {
        DrawHud();
    }
    LineHook(0, 65, &gNoLocals);
    if (state == kOver) {
        Text(RtString("GAME OVER"), 320, 190, true, 2);
        Text(RtString("score ") + score, 320, 240, true);
        if (tick - stateTick > 60) Text(RtString("press SPACE or FIRE"), 320, 280, true);
    }
    LineHook(0, 66, &gNoLocals);
    AlphaMode(0);
    DebugLeaveRoutine();
}

// ---- measuring -----------------------------------------------------------------------------
// The busiest scene: every orb, rock and spark in flight; the world keeps moving.
void FillScene() {
    for (int32_t i = 0; i < kMaxThings; ++i) {
        if (At(thingKind, i) == 0) Spawn(i % 3 == 0 ? 2 : 1);
    }
    for (int32_t i = 0; i < kMaxSparks; ++i)
        if (At(sparkLife, i) <= 0) Sparks(40 + Random(560), 100 + Random(300), 1);
}

void Bench() {
    ResetWorld();
    state = gOpt.benchEmpty ? kTitle : kPlay;
    double worst = 0, total = 0, last = TimerNow();
    int32_t over = 0;  // frames longer than a 60 fps frame
    for (int32_t f = 0; f < gOpt.bench; ++f) {
        if (gOpt.benchEmpty) {
            ClearScreen(0);
        } else {
            FillScene();
            lives = 3;  // rocks hit the cart, but the round never ends
            state = kPlay;
            steer = tick / 90 % 2 == 0 ? 1 : -1;
            StepPlay();
            StepSparks();
            DrawScene();
        }
        ShowScreen();
        ++tick;
        const double now = TimerNow();
        total += now - last;
        worst = std::max(worst, now - last);
        if (now - last > 1000.0 / 60) ++over;
        last = now;
    }
    printf("bench %s frames=%d mean=%.3f ms worst=%.3f ms over=%d\n", gOpt.benchEmpty ? "empty" : "busiest",
           gOpt.bench, total / gOpt.bench, worst, over);
    fflush(stdout);
}

void OnPause() {
    StopAllSounds();
    PauseMusic(1);
    Trace("pause");
}

void OnResume() {
    PauseMusic(0);
    Trace("resume");
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "glowcatch";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = Option("bench") ? 10000 : 60;  // measuring: as fast as it goes
    gSettings.debugMode = 0;  // a release build: losing the focus pauses the game
    gOpt.holdCount = ReadList(Option("hold"), gOpt.holds, nullptr);
    gOpt.shotCount = ReadList(Option("shots"), gOpt.shots, nullptr);
    gOpt.padCount = ReadList(Option("pad"), gOpt.padTicks, gOpt.padMoves);
    if (const char* b = Option("bench")) {
        gOpt.benchEmpty = strncmp(b, "empty", 5) == 0;
        gOpt.bench = gOpt.benchEmpty ? 600 : std::clamp(atoi(b), 1, 100000);
    }
    gOpt.trace = Flag("trace");
    if (const char* e = Option("end")) gOpt.end = std::max(0, atoi(e));
    // The replayed controller must exist before start-up opens the controllers.
    if (gOpt.padCount > 0) gOpt.pad = HostAttachVirtualJoystick("glowcatch replay", 2, 4, 1, nullptr);
}

int32_t ProgramMain() {
    DebugEnterRoutine();
    DebugVariableTable frame;
    frame.count = 0;
    LineHook(0, 1, &frame);
    LoadMedia();
    LineHook(0, 2, &frame);
    if (const char* s = Option("seed")) SeedRandom(atoi(s));
    LineHook(0, 3, &frame);
    ResetWorld();
    LineHook(0, 4, &frame);
    if (gOpt.bench > 0) {
        Bench();
        DebugLeaveRoutine();
        return 0;
    }
    for (bool first = true;; first = false) {
        LineHook(0, 5, &frame);
        PadAct();
        ReadControls();
        LineHook(0, 6, &frame);
        const bool held = HeldStill();
        LineHook(0, 7, &frame);
        if (!held) StepGame();
        LineHook(0, 8, &frame);
        DrawScene();
        LineHook(0, 9, &frame);
        if (!held && Listed(gOpt.shots, gOpt.shotCount, tick)) SaveScreen(StartFolder() + "shot_" + tick + ".png");
        LineHook(0, 10, &frame);
        ShowScreen();
        LineHook(0, 11, &frame);
        if (first) Trace("shown");
        LineHook(0, 12, &frame);
        if (!held) tick = tick + 1;
        LineHook(0, 13, &frame);
        if (tick == gOpt.end) break;
    }
    DebugLeaveRoutine();
    return 0;
}

const FunctionEntry FunctionTable[] = {
    {OnPause, "ZTX_ON_PAUSE"},
    {OnResume, "ZTX_ON_RESUME"},
    {nullptr, nullptr},
};

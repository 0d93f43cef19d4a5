// input_probe.cpp - a program as the compiler emits it that reports what input
// it sees, for tests that drive it with real key presses. Its mode is its
// command-line word:
//   keys   prints "down K" / "up K" when KeyState of a key changes, and
//          "char C" for every typed character (InKey), each frame
//   queue  reads no characters until F2 is down, then prints them all as
//          "queue=..." (at most 16 wait)
//   text   edits a name with InputText and prints "text=[...]", then whether
//          the cursor was drawn and whether it blinked
//   keywait   waits with KeyWait, then prints what is left queued: "left=[...]"
//   mousewait waits with MouseWait for a full click, then prints "clicked"
// It prints "ready" once its loop runs.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/frame/frame.h"
#include "engine/gfx/meridian.h"
#include "engine/input/input.h"

namespace {
bool Asked(const char* word) { return strstr(CommandLine().c_str(), word) != nullptr; }

void Say(const char* text) {
    fputs(text, stdout);
    fflush(stdout);
}

constexpr int32_t kKeyF2 = 60;

void Keys() {
    int32_t was[256] = {};
    for (;;) {
        for (int32_t k = 1; k < 256; ++k) {
            int32_t now = KeyState(k);
            if (now != was[k]) printf("%s %d\n", now ? "down" : "up", k);
            was[k] = now;
        }
        for (RtString c = InKey(); !c.empty(); c = InKey()) printf("char %d\n", static_cast<unsigned char>(c.buffer[0]));
        fflush(stdout);
        ShowScreen();
    }
}

void Queue() {
    while (!KeyState(kKeyF2)) ShowScreen();
    std::string all;
    for (RtString c = InKey(); !c.empty(); c = InKey()) all += c.buffer[0];
    printf("queue=%s\n", all.c_str());
    fflush(stdout);
}

struct Drawn {
    int prints = 0;
    bool cursor = false;   // some pass printed the text with "_"
    bool blinked = false;  // a later pass printed it without
};
Drawn gDrawn;

void RecordPrint(const RtString& text, int32_t, int32_t, int32_t) {
    ++gDrawn.prints;
    bool underscore = text.length > 0 && text.buffer[text.length - 1] == '_';
    if (underscore) gDrawn.cursor = true;
    else if (gDrawn.cursor) gDrawn.blinked = true;
}

void Text() {
    SetInputTextDrawing({nullptr, nullptr, RecordPrint, nullptr});
    RtString name("Al");
    InputText(name, 10, 10, 0);
    printf("text=[%s]\ncursor=%d blinked=%d\n", name.c_str(), gDrawn.cursor ? 1 : 0, gDrawn.blinked ? 1 : 0);
    fflush(stdout);
}
}  // namespace

void ProgramSetup() {
    gSettings.projectName = "inputprobe";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 1;
}

int32_t ProgramMain() {
    AllowEscape(0);  // Escape is a key like the others here; Alt+F4 still ends
    ShowScreen();
    Say("ready\n");
    if (Asked(" keys")) Keys();
    if (Asked(" queue")) Queue();
    if (Asked(" text")) Text();
    if (Asked(" keywait")) {
        KeyWait();
        printf("left=[%s]\n", InKey().c_str());
    }
    if (Asked(" mousewait")) {
        MouseWait();
        Say("clicked\n");
    }
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

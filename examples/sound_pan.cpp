// sound_pan.cpp - an engine program as the compiler emits it: loads a WAV file
// into sound slot 1 with two voices and plays it five times, from the far
// left to the far right, each play waited for while frames are presented. It
// prints the channel each play returned, or the error when the load failed.
//
// The file is "Media/beep.wav" beside the program (or in its data pack), or
// the one named by "sound=FILE" on the command line.
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/audio/sound.h"
#include "engine/gfx/meridian.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/errors.h"

namespace {
DebugProgramStart gStaticInit;

RtString SoundFile() {
    RtString line = CommandLine();
    const char* named = strstr(line.c_str(), "sound=");
    if (!named) return RtString("Media/beep.wav");
    named += strlen("sound=");
    return RtString(named, static_cast<uint32_t>(strcspn(named, " ")));
}
}  // namespace

void ProgramSetup() {
    gSettings.projectName = "soundpan";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    LoadSound(SoundFile(), 1, 2);
    if (gError.lastErrorCode != 0) {
        printf("load: %s\n", ErrorText().c_str());
        return 0;
    }
    for (int32_t step = 0; step < 5; ++step) {
        int32_t channel = PlaySound(1, -1.0 + step * 0.5, 1.0);
        printf("pan %.1f: channel %d\n", -1.0 + step * 0.5, channel);
        fflush(stdout);
        while (channel >= 0 && SoundPlaying(channel)) {
            ClearScreen(0x204080 + step * 0x200000);
            ShowScreen();
        }
    }
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

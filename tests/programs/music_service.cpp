// music_service.cpp - a program as the compiler emits it that plays the
// looping music named by "music=FILE" and then waits in one of the engine's
// waits for 1250 ms, as its command line asks:
//   show   ShowScreen again and again
//   idle   the idle step again and again
// It prints how often the engine started the music again meanwhile
// ("restarts N"), read from the music state, or the error of PlayMusic.
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/audio/music.h"
#include "engine/gfx/meridian.h"
#include "runtime/diag/errors.h"
#include "runtime/platform/timer.h"

namespace {
RtString Word(const char* key) {
    RtString line = CommandLine();
    const char* at = strstr(line.c_str(), key);
    if (!at) return RtString();
    at += strlen(key);
    return RtString(at, static_cast<uint32_t>(strcspn(at, " ")));
}
}  // namespace

void ProgramSetup() {
    gSettings.projectName = "musicservice";
    gSettings.screenWidth = 320;
    gSettings.screenHeight = 240;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    PlayMusic(Word("music="), 1);
    if (gError.lastErrorCode != 0) {
        printf("music: %s\n", ErrorText().c_str());
        return 0;
    }
    bool idle = strstr(CommandLine().c_str(), "idle") != nullptr;
    int32_t restarts = 0;
    double last = gMusic.restartTime;
    double until = TimerNow() + 1250;
    while (TimerNow() < until) {
        if (idle) IdleStep();
        else ShowScreen();
        if (gMusic.restartTime != last) ++restarts;
        last = gMusic.restartTime;
    }
    printf("restarts %d playing %d\n", restarts, MusicPlaying());
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

// movie_music.cpp - an engine program as the compiler emits it: starts looping
// music, shows two seconds of frames while the music plays (the frames keep
// the loop going), then plays a movie over the window to its end or until a
// key or a mouse button, and shows two more seconds of frames.
//
// The files are "Media/music.wav" and "Media/movie.mkv" beside the program (or
// in its data pack), or those named by "music=FILE" and "movie=FILE" on the
// command line. It prints what each step gave.
#include <cstdio>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/audio/music.h"
#include "engine/gfx/meridian.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/errors.h"
#include "runtime/platform/timer.h"

namespace {
DebugProgramStart gStaticInit;

RtString Named(const char* key, const char* otherwise) {
    RtString line = CommandLine();
    const char* named = strstr(line.c_str(), key);
    if (!named) return RtString(otherwise);
    named += strlen(key);
    return RtString(named, static_cast<uint32_t>(strcspn(named, " ")));
}

// Frames for `ms` milliseconds, the colour drifting from blue to purple.
void Frames(double ms) {
    double start = TimerNow();
    for (double t = 0; t < ms; t = TimerNow() - start) {
        int32_t red = static_cast<int32_t>(t / ms * 160);
        ClearScreen(0x602000 + red);
        ShowScreen();
    }
}
}  // namespace

void ProgramSetup() {
    gSettings.projectName = "moviemusic";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    PlayMusic(Named("music=", "Media/music.wav"), 1);
    printf("music: %s\n", ErrorText().c_str());
    fflush(stdout);
    Frames(2000);
    printf("music playing: %d\n", MusicPlaying());
    MusicVolume(0.5);
    int32_t result = PlayMovie(Named("movie=", "Media/movie.mkv"), 0);
    printf("movie: %d\n", result);
    fflush(stdout);
    MusicVolume(1);
    Frames(2000);
    printf("music playing: %d\n", MusicPlaying());
    StopMusic();
    printf("music stopped: %d\n", MusicPlaying());
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

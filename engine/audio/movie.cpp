// movie.cpp - movies over the engine window, fitted and centred, until their
// end, a typed character or a mouse button.
//
// The movie is drawn into the window's own back buffer and shown with the
// window's swap, each time the player has a new picture; between pictures the
// loop waits a few milliseconds, pumping the window's messages and serving the
// music, so a movie costs no busy loop.
#include <cstdint>

#include "engine/audio/music.h"
#include "engine/gfx/gfx_state.h"
#include "engine/input/input.h"
#include "runtime/files/data_packs.h"

namespace {

constexpr uint32_t kMovieWaitMs = 4;

HostRect MovieClient() { return HostWindowClientRect(gMeridian->window); }

void MovieEmptyQueue() {
    while (TakeChar()) {
    }
}

// A mouse button is down, or was pressed since the last poll (a click
// shorter than one pass of the loop still counts).
bool ButtonDown() {
    InputPollMice();
    return gInput && (gInput->polledButtons & 7) != 0;
}

// The user ended the movie: a typed character (taken) or a mouse button.
bool MovieInterrupted() { return TakeChar() || ButtonDown(); }

void WaitButtonsUp() {
    while (ButtonDown()) {
        PumpMessages(GfxMessageCallback());
        HostSleepMs(kMovieWaitMs);
    }
}

}  // namespace

MovieRect MovieFit(int32_t movieWidth, int32_t movieHeight, int32_t windowWidth, int32_t windowHeight) {
    if (movieWidth <= 0 || movieHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return {0, 0, 0, 0};
    // d = min(W / w, H / h), the sides trunc(d * w) and trunc(d * h), in whole
    // numbers: the side that limits is the window's exactly.
    int64_t w = movieWidth, h = movieHeight, W = windowWidth, H = windowHeight;
    MovieRect r;
    if (W * h <= H * w) {
        r.width = windowWidth;
        r.height = static_cast<int32_t>(W * h / w);
    } else {
        r.height = windowHeight;
        r.width = static_cast<int32_t>(H * w / h);
    }
    r.x = (windowWidth - r.width) / 2;
    r.y = (windowHeight - r.height) / 2;
    return r;
}

HostMedia MovieOpen(const RtString& file) {
    char path[kPathMax];
    if (!gMeridian || !gMeridian->window) return nullptr;
    if (!DataPackLookup(gDataPacks.media, file, path, false)) return nullptr;
    HostMedia movie = HostMediaOpen(path, true);
    if (!movie) return nullptr;
    int32_t width = 0, height = 0;
    HostMediaSourceSize(movie, &width, &height);  // a movie without a picture only sounds
    HostRect client = MovieClient();
    MovieRect r = MovieFit(width, height, client.width, client.height);
    HostMediaSetDestination(movie, r.x, r.y, r.width, r.height);
    return movie;
}

void MovieDraw(HostMedia movie) {
    HostRect client = MovieClient();
    HostMediaDraw(movie, client.width, client.height);
}

void MovieClose(HostMedia movie) {
    if (movie == gMusic.movie) gMusic.movie = nullptr;
    HostMediaStop(movie);
    HostMediaClose(movie);
}

int32_t PlayMovie(const RtString& file, int32_t loop) {
    HostMedia movie = MovieOpen(file);
    if (!movie) return 3;
    gMusic.movie = movie;  // closed by shutdown should the window's close end the program here
    double end = HostMediaLength(movie);
    MovieEmptyQueue();
    WaitButtonsUp();
    HostMediaSetLooping(movie, loop != 0);  // the player loops without a break
    if (HostMediaPlay(movie)) {
        for (;;) {
            double position = HostMediaPosition(movie);
            if (position >= end && !loop) break;
            if (MovieInterrupted()) break;
            ServiceMusic();
            PumpMessages(GfxMessageCallback());
            if (gMusic.movie != movie) return 0;  // the program's end closed it
            if (HostMediaFrameWaiting(movie)) {
                MovieDraw(movie);
                HostSwapBuffers(gMeridian->window);
            } else {
                HostSleepMs(kMovieWaitMs);
            }
            if (position >= end) {  // looping, should the player still stop at the end
                HostMediaSeekStart(movie);
                HostMediaPlay(movie);
            }
        }
    }
    MovieClose(movie);
    return 0;
}

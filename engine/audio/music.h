// music.h - the one music player of the program, and movies shown over the
// window until they end or the user presses a key or a mouse button.
//
// Looping music is restarted by the engine itself: ShowScreen, the key wait
// and the movie loop call ServiceMusic, which plays the file again from its
// start once its length (at least 500 ms) has passed since the last start.
// Music and movie names not found on disk are looked up in the media data
// pack, whose members are written to temporary files for the player.
#pragma once

#include <cstdint>

#include "host/host_media.h"
#include "runtime/core/rt_string.h"

constexpr double kMusicShortestLoop = 500.0;  // ms between restarts, at least

struct MusicState {
    HostMedia player = nullptr;
    // > 0: clock value at which looping music starts again; 0: not looping;
    // < 0: looping but paused (the restart time, negated).
    double restartTime = 0;
    double pausedAt = 0;              // clock value when looping music was paused
    double volume = -1;               // last volume set; -1 none yet
    double (*clock)() = nullptr;      // milliseconds; null: the engine's timer
    HostMedia movie = nullptr;        // the movie PlayMovie shows, while it does
};
extern MusicState gMusic;

// ---- music ---------------------------------------------------------------------------
// Starts the file from its beginning at volume 1; runtime error 3 (and no
// music) when the file is not found or cannot be played.
void PlayMusic(const RtString& file, int32_t loop);
// Restarts looping music when it is due.
void ServiceMusic();
int32_t StopMusic();
// Nonzero pauses, zero resumes; a pause moves the next restart by its length.
void PauseMusic(int32_t flag);
// 1 while music plays (always while looping and not paused).
int32_t MusicPlaying();
// 1 is the file's own level; a change is sent to the player as thousandths.
void MusicVolume(double volume);
// Shutdown: the music player closed, and a movie still showing (the program
// ended from inside PlayMovie) closed while the window's context exists.
void ShutdownMusic();
// Replaces the clock the music service reads (null: the engine's timer).
void MusicSetClock(double (*clock)());

// ---- movies ------------------------------------------------------------------------------
struct MovieRect {
    int32_t x, y, width, height;
};
// The largest rectangle of the movie's shape that fits the window, centred.
MovieRect MovieFit(int32_t movieWidth, int32_t movieHeight, int32_t windowWidth, int32_t windowHeight);
// Plays the movie over the window to its end (again and again with loop set)
// or until a typed character (taken from the queue) or a mouse button; 0 when
// it played, 3 when it is not found or cannot be opened (or there is no window).
int32_t PlayMovie(const RtString& file, int32_t loop);

// A movie opened and fitted to the window, for drawing one picture at a time
// (PlayMovie is built on these). Null as MovieOpen gives for 3.
HostMedia MovieOpen(const RtString& file);
// Draws the movie's current picture into the back buffer (black around it).
void MovieDraw(HostMedia movie);
void MovieClose(HostMedia movie);

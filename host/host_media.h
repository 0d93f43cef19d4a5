// host_media.h - media players for music and movies: one player per opened
// file, driven by play, pause, resume, stop and seek-to-start, asked for its
// length and position in milliseconds, its volume set in thousandths.
//
// A movie player draws into the engine's own OpenGL context (current on the
// calling thread when it is opened, drawn and closed): the movie goes into its
// destination rectangle and the rest of the window is black. Decoding runs on
// the player's own threads; every call here returns at once, except opening,
// which waits (a few seconds at most) until the file is known to play or not.
// Players decode in software and never wait for a sound device: without one
// their sound goes nowhere and time runs on. Every call takes a null player
// and then does nothing (a player that could not open the file is null).
#pragma once

#include <cstdint>

struct HostMediaPlayer;
using HostMedia = HostMediaPlayer*;

// Opens the file paused at its start; null when it cannot be opened or holds
// nothing playable. A movie (video true) needs the OpenGL context current.
HostMedia HostMediaOpen(const char* path, bool video);
// Stops playing and frees the player (for a movie: with the context current).
void HostMediaClose(HostMedia media);

// Plays from where the position is; false when the player refuses.
bool HostMediaPlay(HostMedia media);
// Halts playing and keeps the position (stop and pause alike).
void HostMediaStop(HostMedia media);
void HostMediaPause(HostMedia media);
void HostMediaResume(HostMedia media);
void HostMediaSeekStart(HostMedia media);
// Plays the file again and again without a break (the end is then never reached).
void HostMediaSetLooping(HostMedia media, bool looping);

// Length in milliseconds (0 when unknown).
double HostMediaLength(HostMedia media);
// Position in milliseconds; the length once playing has reached the end.
double HostMediaPosition(HostMedia media);
// Volume in thousandths of the file's own level, 0 ... 1000 (clamped).
void HostMediaSetVolume(HostMedia media, int32_t thousandths);
// The player's volume in thousandths (-1 for no player).
int32_t HostMediaVolume(HostMedia media);

// The movie's picture size; false when there is no picture.
bool HostMediaSourceSize(HostMedia media, int32_t* width, int32_t* height);
// Where the movie goes, in top-based window pixels.
void HostMediaSetDestination(HostMedia media, int32_t x, int32_t y, int32_t width, int32_t height);
// True when the player has a new picture to draw (or none was drawn yet).
bool HostMediaFrameWaiting(HostMedia media);
// Draws the current picture into the window's back buffer (window size in
// pixels): black around the destination rectangle. OpenGL state is kept.
void HostMediaDraw(HostMedia media, int32_t windowWidth, int32_t windowHeight);

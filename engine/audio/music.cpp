// music.cpp - the music player: playing, looping by restarts, pause, volume.
//
// The player itself keeps the file at its end once played through; looping is
// the engine's restart schedule (restartTime), so a paused loop must move its
// schedule by the length of the pause. The volume is sent only when it
// changes, and forgotten whenever the player is closed.
#include "engine/audio/music.h"

#include <cmath>

#include "runtime/diag/errors.h"
#include "runtime/files/data_packs.h"
#include "runtime/platform/timer.h"

MusicState gMusic;

namespace {

double MusicNow() { return gMusic.clock ? gMusic.clock() : TimerNow(); }

void MusicClose() {
    if (!gMusic.player) return;
    HostMediaStop(gMusic.player);
    HostMediaClose(gMusic.player);
    gMusic.player = nullptr;
}

double LoopLength(HostMedia player) {
    double length = HostMediaLength(player);
    return length < kMusicShortestLoop ? kMusicShortestLoop : length;
}

}  // namespace

void MusicSetClock(double (*clock)()) { gMusic.clock = clock; }

void PlayMusic(const RtString& file, int32_t loop) {
    ClearError();
    gMusic.volume = -1;
    gMusic.restartTime = 0;
    MusicClose();
    char path[kPathMax];
    if (!DataPackLookup(gDataPacks.media, file, path, false)) {
        RuntimeError(3);
        return;
    }
    gMusic.player = HostMediaOpen(path, false);
    if (!gMusic.player) {
        RuntimeError(3);
        return;
    }
    gMusic.restartTime = loop ? MusicNow() + LoopLength(gMusic.player) : 0;
    HostMediaSeekStart(gMusic.player);
    HostMediaPlay(gMusic.player);
    if (gMusic.volume != 1) {
        gMusic.volume = 1;
        HostMediaSetVolume(gMusic.player, 1000);
    }
}

void ServiceMusic() {
    if (gMusic.restartTime <= 0 || !gMusic.player) return;
    double now = MusicNow();
    if (now < gMusic.restartTime) return;
    gMusic.restartTime = now + LoopLength(gMusic.player);
    HostMediaPlay(gMusic.player);
    HostMediaSeekStart(gMusic.player);
    HostMediaPlay(gMusic.player);
}

int32_t StopMusic() {
    gMusic.volume = -1;
    gMusic.restartTime = 0;
    MusicClose();
    return 0;
}

void PauseMusic(int32_t flag) {
    if (!gMusic.player) return;
    if (flag) {
        if (gMusic.restartTime > 0) {
            gMusic.restartTime = -gMusic.restartTime;
            gMusic.pausedAt = MusicNow();
        }
        HostMediaPause(gMusic.player);
        return;
    }
    if (gMusic.restartTime < 0) gMusic.restartTime = MusicNow() - gMusic.pausedAt - gMusic.restartTime;
    HostMediaResume(gMusic.player);
}

int32_t MusicPlaying() {
    if (!gMusic.player) return 0;
    if (gMusic.restartTime > 0) return 1;
    return HostMediaPosition(gMusic.player) < HostMediaLength(gMusic.player) ? 1 : 0;
}

void MusicVolume(double volume) {
    if (volume == gMusic.volume) return;
    gMusic.volume = volume;
    if (!gMusic.player) return;
    double thousandths = std::trunc(volume * 1000.0);
    if (!(thousandths > 0)) thousandths = 0;  // NaN too
    if (thousandths > 1000) thousandths = 1000;
    HostMediaSetVolume(gMusic.player, static_cast<int32_t>(thousandths));
}

void ShutdownMusic() {
    StopMusic();
    if (gMusic.movie) MovieClose(gMusic.movie);
}

// host_audio.cpp - the sound device through SDL2's audio output.
//
// When the user names no driver, the drivers SDL offers are tried in its own
// order, each opened for real before it is kept, so that a driver that loads
// but has no device behind it (a sound server library with no server) does not
// end the search. The file and null drivers are left to an explicit choice;
// the drivers that go to the sound hardware (ALSA, sndio, OSS) are tried only
// where the machine has sound cards (/dev/snd), since the ALSA library, which
// they end up in, prints its failures to standard error itself. PulseAudio is
// always tried; PipeWire only where its server's socket is there (its library,
// installed without the server, prints its missing configuration). SDL's
// own notices about audio are turned off: the engine's start-up prints nothing.
#include "host/host_audio.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct HostAudioState {
    SDL_AudioDeviceID device = 0;
    bool driverUp = false;   // SDL_AudioInit succeeded and awaits SDL_AudioQuit
    HostAudioMixer mix = nullptr;
    void* user = nullptr;
};
HostAudioState gHostAudio;

void HostAudioCallback(void* user, Uint8* stream, int len) {
    (void)user;
    int32_t frames = len / 4;
    gHostAudio.mix(gHostAudio.user, reinterpret_cast<int16_t*>(stream), frames);
}

// Opens the device of the driver that is up; false when it has none.
bool HostAudioOpen() {
    SDL_AudioSpec want;
    std::memset(&want, 0, sizeof want);
    want.freq = kHostAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;  // about 23 ms a period
    want.callback = HostAudioCallback;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to whatever the hardware takes.
    gHostAudio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    return gHostAudio.device != 0;
}

bool HostAudioTry(const char* driver) {
    if (SDL_AudioInit(driver) != 0) return false;
    if (HostAudioOpen()) {
        gHostAudio.driverUp = true;
        return true;
    }
    SDL_AudioQuit();
    return false;
}

// A PipeWire server to talk to: a remote named, or the socket in the runtime folder.
bool PipeWireServer() {
    const char* remote = std::getenv("PIPEWIRE_REMOTE");
    if (remote && *remote) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    std::string socket = std::string(runtime) + "/pipewire-0";
    return access(socket.c_str(), F_OK) == 0;
}

bool HostAudioChooseDriver() {
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    if (chosen && *chosen) return HostAudioTry(nullptr);  // SDL reads the choice itself
    bool cards = access("/dev/snd", F_OK) == 0;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* name = SDL_GetAudioDriver(i);
        if (std::strcmp(name, "disk") == 0 || std::strcmp(name, "dummy") == 0) continue;
        bool hardware = std::strcmp(name, "alsa") == 0 || std::strcmp(name, "sndio") == 0 ||
                        std::strcmp(name, "dsp") == 0;
        if (hardware && !cards) continue;
        if (std::strcmp(name, "pipewire") == 0 && !PipeWireServer()) continue;
        if (HostAudioTry(name)) return true;
    }
    return false;
}

}  // namespace

bool HostAudioStart(HostAudioMixer mix, void* user) {
    if (gHostAudio.device != 0) return true;
    SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
    gHostAudio.mix = mix;
    gHostAudio.user = user;
    if (!HostAudioChooseDriver()) return false;
    SDL_PauseAudioDevice(gHostAudio.device, 0);
    return true;
}

void HostAudioStop() {
    if (gHostAudio.device != 0) SDL_CloseAudioDevice(gHostAudio.device);
    if (gHostAudio.driverUp) SDL_AudioQuit();
    gHostAudio = HostAudioState{};
}

const char* HostAudioDriver() {
    if (gHostAudio.device == 0) return "";
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

void HostAudioLock() {
    if (gHostAudio.device != 0) SDL_LockAudioDevice(gHostAudio.device);
}

void HostAudioUnlock() {
    if (gHostAudio.device != 0) SDL_UnlockAudioDevice(gHostAudio.device);
}

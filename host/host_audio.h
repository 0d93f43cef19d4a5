// host_audio.h - the sound device: one output stream at 22050 Hz, 16-bit
// stereo, filled by a mixing function the engine hands over.
//
// The mixing function runs on the device's own thread. Everything it reads is
// guarded by the device lock: the engine takes HostAudioLock around every
// change to what is playing, and the function is never called while the lock
// is held elsewhere. Start-up stays silent on the terminal and never waits for
// a device: without one (no sound server, no sound card) HostAudioStart simply
// answers false.
#pragma once

#include <cstdint>

constexpr int32_t kHostAudioRate = 22050;

// Fills `frames` stereo frames (left, right interleaved) at `out`.
using HostAudioMixer = void (*)(void* user, int16_t* out, int32_t frames);

// Opens the device and starts calling `mix`; false (nothing open) when there
// is no device. The user's choice of driver (SDL_AUDIODRIVER) is honoured.
bool HostAudioStart(HostAudioMixer mix, void* user);
// Stops the calls and closes the device; nothing when none is open.
void HostAudioStop();
// The name of the driver in use, "" when no device is open.
const char* HostAudioDriver();
// Holds the mixing function off while the caller changes what it reads.
void HostAudioLock();
void HostAudioUnlock();

// sound.h - sound effects: WAV files in 4096 numbered slots, each with one to
// four voices sharing one sample buffer, played with pan and volume.
//
// A channel number names one voice: slot x 256 + voice (0 ... 1048575). The
// voices are mixed on the sound device's thread; every command here takes the
// device lock for the short time it changes a voice. Without a device the
// sound system stays silent: every load fails with error 3 and nothing plays.
#pragma once

#include <cstdint>

#include "engine/audio/sound_mixer.h"
#include "runtime/core/rt_string.h"

constexpr int32_t kSoundSlots = 4096;
constexpr int32_t kSoundMaxVoices = 4;
constexpr int32_t kSoundLastChannel = kSoundSlots * 256 - 1;

// All bytes zero is the empty slot: the table is one zeroed block whose pages
// the system maps only when a slot is first used, so start-up stays cheap.
struct SoundSlot {
    int32_t voiceCount;            // 0 (empty) to 4
    int32_t currentVoice;          // the voice the next play tries first
    char* fileName;                // name used while loading (malloc'd), or null
    SoundSample sample;            // held by voice 0, shared by the others
    SoundVoice voices[kSoundMaxVoices];
};

struct SoundSystem {
    bool device = false;           // the device is open
    const void* window = nullptr;  // the window the sound system is bound to
    SoundSlot* slots = nullptr;    // kSoundSlots records, null before SoundCreate
    int32_t slotsTouched = 0;      // slots below this one were loaded at some time
    SoundVoice** mixList = nullptr;  // voices the mixer visits (kSoundSlots x 4 room)
    int32_t mixCount = 0;
};
extern SoundSystem gSound;

// ---- engine start-up and shutdown ------------------------------------------------
// The sound system and its empty slot table.
void SoundCreate();
// Opens the sound device; without one the system stays silent (no error).
void StartSound(const void* window);
// Binds the sound system to the window (at start-up and after a screen mode
// change). The device plays whatever window has the focus; only the binding
// is kept.
void BindSoundWindow(const void* window);
// Every slot stopped and released, last to first, then the device closed and
// the table freed.
void ShutdownSound();

// ---- commands --------------------------------------------------------------------
// Runtime error 7 for a slot outside 0 ... 4095, 3 when the file cannot be
// found or loaded (or there is no device). Voices are clamped to 1 ... 4.
void LoadSound(const RtString& file, int32_t slot, int32_t voices);
// Pan -1 ... 1, volume 0 ... 1 (clamped). Returns the channel, or a negative
// number when nothing could be played; runtime error 7 (result 0) for a slot
// out of range.
int32_t PlaySound(int32_t slot, double pan, double volume);
// 1 while the voice plays; runtime error 7 (result 0) for a channel outside
// 0 ... 1048575; 0 for a voice the slot does not have.
int32_t SoundPlaying(int32_t channel);
// Stops and rewinds the voice; a voice number the slot does not have stops
// all its voices; channels outside 0 ... 1048575 do nothing.
void StopSound(int32_t channel);
void StopAllSounds();

// The attenuation PlaySound gives a volume, in hundredths of a decibel.
int32_t SoundVolumeAttenuation(double volume);
// The pan PlaySound gives a pan position, -10000 ... 10000.
int32_t SoundPanValue(double pan);

// ---- within the module -------------------------------------------------------------
// Stops the slot's voices and frees its sample and name; the slot becomes empty.
void SoundReleaseSlot(SoundSlot& slot);
// Puts a voice into the mixer's list (device lock held).
void SoundListVoice(SoundVoice& voice);

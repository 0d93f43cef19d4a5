// sound_system.cpp - the sound system's lifetime: the slot table, the device
// and the mixing function the device calls.
//
// The device thread mixes the voices in gSound.mixList. A voice enters the
// list when it starts playing and leaves it at the next period after it
// stopped, so the thread visits only voices that play or just did; the list
// has room for every voice, so adding never allocates.
#include "engine/audio/sound.h"

#include <cstdlib>
#include <type_traits>

#include "engine/audio/wav_file.h"
#include "host/host_audio.h"
#include "runtime/diag/check.h"

SoundSystem gSound;

static_assert(std::is_trivially_copyable_v<SoundSlot> && std::is_trivially_destructible_v<SoundSlot>,
              "the slot table is a zeroed block");

namespace {

void SoundDeviceMix(void* user, int16_t* out, int32_t frames) {
    (void)user;
    SoundMix(gSound.mixList, gSound.mixCount, out, frames);
    int32_t kept = 0;
    for (int32_t i = 0; i < gSound.mixCount; ++i) {
        SoundVoice* voice = gSound.mixList[i];
        if (voice->playing) gSound.mixList[kept++] = voice;
        else voice->listed = false;
    }
    gSound.mixCount = kept;
}

}  // namespace

void SoundCreate() {
    if (gSound.slots) return;
    gSound.slots = static_cast<SoundSlot*>(std::calloc(kSoundSlots, sizeof(SoundSlot)));
    if (!gSound.slots) return;  // no table: loads fail with error 3
    gSound.mixList = new SoundVoice*[kSoundSlots * kSoundMaxVoices];
    gSound.mixCount = 0;
}

void StartSound(const void* window) {
    gSound.window = window;
    gSound.device = HostAudioStart(SoundDeviceMix, nullptr);
}

void BindSoundWindow(const void* window) {
    gSound.window = window;
}

void SoundReleaseSlot(SoundSlot& slot) {
    HostAudioLock();
    for (SoundVoice& voice : slot.voices) {
        voice.playing = false;
        voice.position = 0;
        voice.sample = nullptr;
    }
    WavFree(slot.sample);
    HostAudioUnlock();
    slot.voiceCount = 0;
    std::free(slot.fileName);
    slot.fileName = nullptr;
}

void ShutdownSound() {
    if (!gSound.slots) return;
    // Slots never loaded are still all zero (and unmapped): nothing to release.
    for (int32_t i = gSound.slotsTouched - 1; i >= 0; --i) SoundReleaseSlot(gSound.slots[i]);
    HostAudioStop();
    std::free(gSound.slots);
    delete[] gSound.mixList;
    gSound = SoundSystem{};
}

void SoundListVoice(SoundVoice& voice) {
    if (voice.listed) return;
    ZTX_ASSERT(gSound.mixCount < kSoundSlots * kSoundMaxVoices);
    voice.listed = true;
    gSound.mixList[gSound.mixCount++] = &voice;
}

// sound_commands.cpp - the program's sound commands: loading into slots,
// playing with pan and volume, asking, stopping.
//
// A play never waits: a one-voice sound that is still playing answers -1 and
// goes on undisturbed, a sound with more voices takes its next voice, cutting
// that one short when it still plays. Every change to a voice happens under
// the device lock, so the mixing thread sees a voice either before or after.
#include <cmath>
#include <cstring>

#include "engine/audio/sound.h"
#include "engine/audio/wav_file.h"
#include "host/host_audio.h"
#include "host/host_files.h"
#include "host/host_paths.h"
#include "runtime/diag/errors.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/memory_files.h"

namespace {

// RAII for the device lock.
struct SoundLock {
    SoundLock() { HostAudioLock(); }
    ~SoundLock() { HostAudioUnlock(); }
    SoundLock(const SoundLock&) = delete;
    SoundLock& operator=(const SoundLock&) = delete;
};

bool SoundSlotInRange(int32_t slot) { return slot >= 0 && slot < kSoundSlots; }
bool SoundChannelInRange(int32_t channel) { return channel >= 0 && channel <= kSoundLastChannel; }

// A memory file (checked when it is read) or something on disk that is not a folder.
bool SoundFileFound(const RtString& name) {
    if (IsMemoryFileName(name.c_str())) return true;
    char host[kPathMax];
    return HostPath(name.c_str(), name.length, host) && HostIsExistingFile(host) && !HostIsFolder(host);
}

void SoundStopVoice(SoundVoice& voice) {
    voice.playing = false;
    voice.position = 0;
}

}  // namespace

int32_t SoundVolumeAttenuation(double volume) {
    double v = volume * 100.0;
    if (!(v > 0.0)) v = 0.0;  // NaN too
    if (v > 100.0) v = 100.0;
    int32_t percent = static_cast<int32_t>(v);
    if (percent < 1) return kSoundSilence;
    return static_cast<int32_t>(std::trunc(std::log10(percent / 100.0) * 2000.0));
}

int32_t SoundPanValue(double pan) {
    if (std::isnan(pan)) return 0;
    if (pan < -1.0) pan = -1.0;
    if (pan > 1.0) pan = 1.0;
    return static_cast<int32_t>(std::trunc(pan * 10000.0));
}

void LoadSound(const RtString& file, int32_t slot, int32_t voices) {
    if (!SoundSlotInRange(slot)) {
        RuntimeError(kErrOutOfMemory);
        return;
    }
    RtString name = ResolveReadPath(file);
    if (!SoundFileFound(name) || !gSound.slots) {  // a missing file leaves the slot as it was
        RuntimeError(kErrNoSuchFile);
        return;
    }
    SoundSlot& s = gSound.slots[slot];
    if (slot >= gSound.slotsTouched) gSound.slotsTouched = slot + 1;
    SoundReleaseSlot(s);
    s.currentVoice = 0;
    s.fileName = strdup(file.c_str());
    int32_t count = voices < 1 ? 1 : (voices > kSoundMaxVoices ? kSoundMaxVoices : voices);
    if (!gSound.device || !WavLoad(name, s.sample)) {
        RuntimeError(kErrNoSuchFile);
        return;
    }
    SoundLock lock;  // the mixer may still be looking at these voices' flags
    for (int32_t v = 0; v < count; ++v) SoundVoiceAttach(s.voices[v], &s.sample);
    s.voiceCount = count;
}

int32_t PlaySound(int32_t slot, double pan, double volume) {
    if (!SoundSlotInRange(slot)) {
        RuntimeError(kErrOutOfMemory);
        return 0;
    }
    int32_t panValue = SoundPanValue(pan);
    int32_t attenuation = SoundVolumeAttenuation(volume);
    if (!gSound.slots || !gSound.device) return -1;
    SoundSlot& s = gSound.slots[slot];
    if (s.voiceCount == 0) return -1;
    SoundLock lock;
    SoundVoice* voice = &s.voices[s.currentVoice];
    if (voice->playing) {
        if (s.voiceCount == 1) return -1;
        s.currentVoice = (s.currentVoice + 1) % s.voiceCount;
        voice = &s.voices[s.currentVoice];
        if (voice->playing) SoundStopVoice(*voice);
    }
    SoundSetVolumePan(*voice, attenuation, panValue);
    voice->playing = true;
    SoundListVoice(*voice);
    return slot * 256 + s.currentVoice;
}

int32_t SoundPlaying(int32_t channel) {
    if (!SoundChannelInRange(channel)) {
        RuntimeError(kErrOutOfMemory);
        return 0;
    }
    if (!gSound.slots) return 0;
    const SoundSlot& s = gSound.slots[channel / 256];
    int32_t voice = channel % 256;
    if (voice >= s.voiceCount) return 0;
    SoundLock lock;
    return s.voices[voice].playing ? 1 : 0;
}

void StopSound(int32_t channel) {
    if (!SoundChannelInRange(channel) || !gSound.slots) return;
    SoundSlot& s = gSound.slots[channel / 256];
    int32_t voice = channel % 256;
    SoundLock lock;
    if (voice < s.voiceCount) {
        SoundStopVoice(s.voices[voice]);
        return;
    }
    for (int32_t v = 0; v < s.voiceCount; ++v) SoundStopVoice(s.voices[v]);
}

void StopAllSounds() {
    if (!gSound.slots) return;
    SoundLock lock;
    for (int32_t i = 0; i < gSound.slotsTouched; ++i)
        for (int32_t v = 0; v < gSound.slots[i].voiceCount; ++v) SoundStopVoice(gSound.slots[i].voices[v]);
}

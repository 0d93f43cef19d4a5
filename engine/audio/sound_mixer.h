// sound_mixer.h - voices and the mixing of the playing ones into the device's
// 22050 Hz, 16-bit stereo stream.
//
// A voice plays its sample once from its position and then stops with the
// position back at 0; stopping it elsewhere leaves the position where it is
// (the caller rewinds). Volume and pan are attenuations in hundredths of a
// decibel: volume -10000 ... 0 on both sides, pan -10000 ... 10000 attenuating
// the opposite side only (pan 10000 silences the left side). An attenuation of
// -10000 or less is silence.
#pragma once

#include <cstdint>

constexpr int32_t kSoundRate = 22050;
constexpr int32_t kSoundSilence = -10000;   // hundredths of a decibel

// The samples of one loaded sound: PCM as the file holds them (8-bit unsigned
// or 16-bit signed little-endian, one or two channels interleaved), in a block
// aligned for 16-bit reads.
struct SoundSample {
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
    uint32_t frames = 0;       // whole frames in data
    int32_t channels = 0;      // 1 or 2
    int32_t bits = 0;          // 8 or 16
    int32_t rate = 0;          // frames per second
};

struct SoundVoice {
    const SoundSample* sample = nullptr;  // shared by the voices of one slot
    uint64_t position = 0;     // in frames, 32.32 fixed point
    uint64_t step = 0;         // position advance per output frame, 32.32
    int32_t gainLeft = 0;      // 1.0 = 65536
    int32_t gainRight = 0;
    bool playing = false;
    bool listed = false;       // in the mixer's list of voices to visit
};

// Linear gain of an attenuation in hundredths of a decibel, 1.0 = 65536
// (0 at kSoundSilence or below).
int32_t SoundGain(int32_t hundredthsDb);
// Sets the voice's side gains from volume and pan (hundredths of a decibel).
void SoundSetVolumePan(SoundVoice& voice, int32_t volume, int32_t pan);
// Attaches the sample: position 0, the step of its rate, not playing.
void SoundVoiceAttach(SoundVoice& voice, const SoundSample* sample);

// Writes `frames` stereo frames at `out`: the sum of the playing voices,
// clipped to 16 bits. Voices that reach their end stop and rewind to 0.
void SoundMix(SoundVoice* const* voices, int32_t count, int16_t* out, int32_t frames);

// sound_mixer.cpp - mixing the playing voices into the device's stream.
//
// The device thread calls this for every period, so it allocates nothing: the
// sum is kept per block of frames on the stack. Each voice is read in the
// format it was loaded in (no conversion at load time, so loading stays one
// read); a sample at the device's rate is copied frame by frame, any other rate
// is resampled by linear interpolation between neighbouring frames.
#include "engine/audio/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

constexpr int32_t kBlock = 512;  // frames summed at a time (one usual device period)

template <int Bits>
inline int32_t SoundRead(const uint8_t* data, uint32_t index) {
    if constexpr (Bits == 8) {
        return (static_cast<int32_t>(data[index]) - 128) * 256;
    } else {
        int16_t v;
        std::memcpy(&v, data + 2 * static_cast<size_t>(index), 2);
        return v;
    }
}

// Adds up to `frames` frames of the voice into sum (interleaved left, right);
// returns false when the voice reached its end.
template <int Channels, int Bits, bool Resample>
bool SoundAddVoice(SoundVoice& voice, int32_t* sum, int32_t frames) {
    const SoundSample& s = *voice.sample;
    const uint8_t* data = s.data;
    const uint32_t last = s.frames - 1;
    const int32_t gl = voice.gainLeft;
    const int32_t gr = voice.gainRight;
    if constexpr (!Resample) {
        // Straight copy at the device's rate: plain pointer walks the compiler
        // can vectorise.
        uint32_t at = static_cast<uint32_t>(voice.position >> 32);
        int32_t n = static_cast<int32_t>(std::min<uint64_t>(frames, uint64_t{s.frames} - at));
        using Raw = std::conditional_t<Bits == 8, uint8_t, int16_t>;
        const Raw* p = reinterpret_cast<const Raw*>(data) + static_cast<size_t>(at) * Channels;
        for (int32_t i = 0; i < n; ++i) {
            int32_t l = Bits == 8 ? (p[Channels * i] - 128) * 256 : p[Channels * i];
            int32_t r = Channels == 2 ? (Bits == 8 ? (p[Channels * i + 1] - 128) * 256 : p[Channels * i + 1]) : l;
            sum[2 * i] += (l * gl) >> 16;
            sum[2 * i + 1] += (r * gr) >> 16;
        }
        voice.position += static_cast<uint64_t>(n) << 32;
        return at + static_cast<uint32_t>(n) < s.frames;
    } else {
        uint64_t pos = voice.position;
        const uint64_t end = uint64_t{s.frames} << 32;
        int32_t i = 0;
        for (; i < frames && pos < end; ++i) {
            uint32_t at = static_cast<uint32_t>(pos >> 32);
            uint32_t next = at < last ? at + 1 : at;
            int32_t frac = static_cast<int32_t>((pos >> 17) & 0x7FFF);  // 15 bits
            int32_t l0 = SoundRead<Bits>(data, at * Channels);
            int32_t l1 = SoundRead<Bits>(data, next * Channels);
            int32_t l = l0 + (((l1 - l0) * frac) >> 15);
            int32_t r = l;
            if constexpr (Channels == 2) {
                int32_t r0 = SoundRead<Bits>(data, at * Channels + 1);
                int32_t r1 = SoundRead<Bits>(data, next * Channels + 1);
                r = r0 + (((r1 - r0) * frac) >> 15);
            }
            sum[2 * i] += (l * gl) >> 16;
            sum[2 * i + 1] += (r * gr) >> 16;
            pos += voice.step;
        }
        voice.position = pos;
        return pos < end;
    }
}

using AddFunction = bool (*)(SoundVoice&, int32_t*, int32_t);

AddFunction SoundAdder(const SoundVoice& voice) {
    const SoundSample& s = *voice.sample;
    bool resample = s.rate != kSoundRate;
    bool stereo = s.channels == 2;
    if (s.bits == 8) {
        if (stereo) return resample ? SoundAddVoice<2, 8, true> : SoundAddVoice<2, 8, false>;
        return resample ? SoundAddVoice<1, 8, true> : SoundAddVoice<1, 8, false>;
    }
    if (stereo) return resample ? SoundAddVoice<2, 16, true> : SoundAddVoice<2, 16, false>;
    return resample ? SoundAddVoice<1, 16, true> : SoundAddVoice<1, 16, false>;
}

}  // namespace

int32_t SoundGain(int32_t hundredthsDb) {
    if (hundredthsDb <= kSoundSilence) return 0;
    if (hundredthsDb >= 0) return 65536;
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}

void SoundSetVolumePan(SoundVoice& voice, int32_t volume, int32_t pan) {
    int32_t left = volume - std::max(pan, 0);
    int32_t right = volume + std::min(pan, 0);
    voice.gainLeft = SoundGain(left);
    voice.gainRight = SoundGain(right);
}

void SoundVoiceAttach(SoundVoice& voice, const SoundSample* sample) {
    voice.sample = sample;
    voice.position = 0;
    voice.step = (static_cast<uint64_t>(sample->rate) << 32) / kSoundRate;
    voice.playing = false;
}

void SoundMix(SoundVoice* const* voices, int32_t count, int16_t* out, int32_t frames) {
    int32_t sum[2 * kBlock];
    for (int32_t done = 0; done < frames; done += kBlock) {
        int32_t n = std::min(kBlock, frames - done);
        std::memset(sum, 0, sizeof(int32_t) * 2 * static_cast<size_t>(n));
        for (int32_t v = 0; v < count; ++v) {
            SoundVoice& voice = *voices[v];
            if (!voice.playing) continue;
            if (!SoundAdder(voice)(voice, sum, n)) {
                voice.playing = false;
                voice.position = 0;
            }
        }
        int16_t* o = out + 2 * static_cast<size_t>(done);
        for (int32_t i = 0; i < 2 * n; ++i) o[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
    }
}

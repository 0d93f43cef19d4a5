// mixer_test.cpp - the mixer on samples held in memory, and the volume and pan
// values the play command derives from its arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/audio/sound_mixer.h"

namespace {

// Owns the sample bytes and points its SoundSample at them, so the default copy would leave the
// copy's sample pointing into the original's vector. Frames come from bytes over bytes per frame:
// four bytes of stereo 8-bit give 4 / (2 * 8 / 8) = 2 frames.
struct HeldSample {
    std::vector<uint8_t> bytes;
    SoundSample sample;
    HeldSample(std::vector<uint8_t> data, int32_t channels, int32_t bits, int32_t rate) : bytes(std::move(data)) {
        sample.data = bytes.data();
        sample.bytes = static_cast<uint32_t>(bytes.size());
        sample.channels = channels;
        sample.bits = bits;
        sample.rate = rate;
        sample.frames = sample.bytes / static_cast<uint32_t>(channels * bits / 8);
    }
};

// Copies the values in host byte order, which the mixer reads back as 16-bit samples.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& values) {
    std::vector<uint8_t> b(values.size() * 2);
    std::memcpy(b.data(), values.data(), b.size());
    return b;
}

// Plays the voices from the start for `frames` output frames.
std::vector<int16_t> Mix(std::vector<SoundVoice*> voices, int32_t frames) {
    // The buffer starts as 12345 everywhere, so any entry the mixer leaves unwritten shows up in
    // the comparisons, which expect zeros after a sound ends.
    std::vector<int16_t> out(2 * static_cast<size_t>(frames), 12345);
    SoundMix(voices.data(), static_cast<int32_t>(voices.size()), out.data(), frames);
    return out;
}

// Volume and pan are hundredths of a decibel, as the SoundValues tests derive them; 0 and 0 mean
// full volume and centred.
SoundVoice Playing(const SoundSample& sample, int32_t volume = 0, int32_t pan = 0) {
    SoundVoice v;
    SoundVoiceAttach(v, &sample);
    SoundSetVolumePan(v, volume, pan);
    v.playing = true;
    return v;
}

TEST(SoundValues, VolumeBecomesHundredthsOfADecibel) {
    const struct {
        double volume;
        int32_t attenuation;
    } cases[] = {{1.0, 0}, {0.5, -602}, {0.25, -1204}, {0.1, -2000}, {0.01, -4000}, {0.0099, -10000},
                 {0.0, -10000}, {-3.0, -10000}, {2.0, 0}, {0.999, -8}, {NAN, -10000}};
    for (const auto& c : cases) EXPECT_EQ(SoundVolumeAttenuation(c.volume), c.attenuation) << c.volume;
}

TEST(SoundValues, PanIsClampedAndScaled) {
    const struct {
        double pan;
        int32_t value;
    } cases[] = {{0.0, 0}, {1.0, 10000}, {-1.0, -10000}, {5.0, 10000}, {-5.0, -10000}, {0.5, 5000},
                 {-0.12345, -1234}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(SoundPanValue(c.pan), c.value) << c.pan;
}

TEST(SoundValues, GainFollowsTheDecibels) {
    // Gain is fixed point, with 65536 meaning unity, and anything at or below kSoundSilence gives
    // zero.
    EXPECT_EQ(SoundGain(0), 65536);
    EXPECT_EQ(SoundGain(kSoundSilence), 0);
    EXPECT_EQ(SoundGain(-20000), 0);
    EXPECT_NEAR(SoundGain(-602) / 65536.0, 0.5, 0.0005);
    EXPECT_NEAR(SoundGain(-2000) / 65536.0, 0.1, 0.0005);
}

TEST(SoundMixer, PlaysAMonoSampleOnBothSidesAtFullVolume) {
    HeldSample s(Pcm16({1000, -2000, 32767, -32768}), 1, 16, kSoundRate);
    SoundVoice v = Playing(s.sample);
    std::vector<int16_t> out = Mix({&v}, 6);
    // The four frames are copied unchanged to both sides, and the two frames past the end are
    // written as silence.
    EXPECT_EQ(out, (std::vector<int16_t>{1000, 1000, -2000, -2000, 32767, 32767, -32768, -32768, 0, 0, 0, 0}));
    EXPECT_FALSE(v.playing);
    EXPECT_EQ(v.position, 0u);  // rewound at its end
}

TEST(SoundMixer, PanAttenuatesTheOppositeSideOnly) {
    HeldSample s(Pcm16({20000}), 1, 16, kSoundRate);
    // 6.02 dB down is 20000 x 10^(-6.02 / 20) = 10001.4; the mixer truncates.
    const struct {
        int32_t pan;
        double left, right;
    } cases[] = {{10000, 0, 20000}, {-10000, 20000, 0}, {-602, 20000, 10001.4}, {602, 10001.4, 20000},
                 {0, 20000, 20000}, {-2000, 20000, 2000}};
    for (const auto& c : cases) {
        SoundVoice v = Playing(s.sample, 0, c.pan);
        std::vector<int16_t> out = Mix({&v}, 1);
        EXPECT_NEAR(out[0], c.left, 1.5) << c.pan;
        EXPECT_NEAR(out[1], c.right, 1.5) << c.pan;
    }
}

TEST(SoundMixer, VolumeAndPanAttenuationsAdd) {
    HeldSample s(Pcm16({20000}), 1, 16, kSoundRate);
    // The attenuations add per side. Left gets -602 - 602 = -1204, a quarter: 5000. Right gets
    // only the volume's -602, a half: 10000.
    SoundVoice v = Playing(s.sample, -602, 602);  // left 12.04 dB down, right 6.02 dB
    std::vector<int16_t> out = Mix({&v}, 1);
    EXPECT_NEAR(out[0], 5000, 2);
    EXPECT_NEAR(out[1], 10000, 2);
    // Left gets -9000 - 2000 = -11000, past kSoundSilence, so the gain and the output are zero.
    v = Playing(s.sample, -9000, 2000);  // left beyond silence
    out = Mix({&v}, 1);
    EXPECT_EQ(out[0], 0);
}

TEST(SoundMixer, KeepsStereoAndEightBitSamples) {
    // Unsigned 8-bit: 128 is silence.
    HeldSample s({255, 0, 128, 192}, 2, 8, kSoundRate);
    SoundVoice v = Playing(s.sample);
    std::vector<int16_t> out = Mix({&v}, 2);
    // Each byte becomes (b - 128) * 256, so 255 gives 127 * 256, 0 gives -128 * 256 and 128 gives
    // 0. The two channels stay on their own sides.
    EXPECT_EQ(out, (std::vector<int16_t>{127 * 256, -128 * 256, 0, 64 * 256}));
}

TEST(SoundMixer, SumsVoicesAndClipsTheSum) {
    HeldSample a(Pcm16({30000, -30000, 100}), 1, 16, kSoundRate);
    HeldSample b(Pcm16({30000, -30000, -300}), 1, 16, kSoundRate);
    SoundVoice va = Playing(a.sample);
    SoundVoice vb = Playing(b.sample);
    SoundVoice idle = Playing(b.sample);
    idle.playing = false;
    std::vector<int16_t> out = Mix({&va, &idle, &vb}, 3);
    // 30000 + 30000 saturates at 32767 instead of wrapping, and -60000 saturates at -32768. The
    // idle voice adds nothing, so the last frame is 100 - 300 = -200.
    EXPECT_EQ(out, (std::vector<int16_t>{32767, 32767, -32768, -32768, -200, -200}));
}

TEST(SoundMixer, ResamplesOtherRatesByInterpolation) {
    // 11025 Hz: every frame covers two output frames, the second halfway to the next.
    HeldSample half(Pcm16({0, 1000, -1000}), 1, 16, kSoundRate / 2);
    SoundVoice v = Playing(half.sample);
    std::vector<int16_t> out = Mix({&v}, 7);
    std::vector<int16_t> left;
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    // The last source frame is repeated rather than blended with anything past the end, and the
    // seventh frame is silent.
    EXPECT_EQ(left, (std::vector<int16_t>{0, 500, 1000, 0, -1000, -1000, 0}));
    EXPECT_FALSE(v.playing);

    // 44100 Hz stereo: every other frame.
    HeldSample twice(Pcm16({1, -1, 2, -2, 3, -3, 4, -4, 5, -5}), 2, 16, kSoundRate * 2);
    v = Playing(twice.sample);
    out = Mix({&v}, 4);
    // At twice the output rate every second frame is taken, so 1, 3 and 5 play. Five frames take
    // only three output frames.
    EXPECT_EQ(out, (std::vector<int16_t>{1, -1, 3, -3, 5, -5, 0, 0}));
}

TEST(SoundMixer, CarriesAVoiceAcrossPeriodsAndBlocks) {
    std::vector<int16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 7 - 3000);
    for (int32_t rate : {kSoundRate, 8000, 44100}) {
        HeldSample s(Pcm16(ramp), 1, 16, rate);
        SoundVoice whole = Playing(s.sample);
        SoundVoice pieces = Playing(s.sample);
        std::vector<int16_t> expected = Mix({&whole}, 3000);
        std::vector<int16_t> got;
        // Periods 1 + 255 + 257 + 300 + 2187 sum to 3000, so matching the single 3000-frame mix
        // shows that position and fraction carry over between calls.
        for (int32_t period : {1, 255, 257, 300, 2187}) {
            std::vector<int16_t> part = Mix({&pieces}, period);
            got.insert(got.end(), part.begin(), part.end());
        }
        EXPECT_EQ(got, expected) << rate;
        // The sound lasts its frames at its own rate.
        size_t last = 0;
        for (size_t i = 0; i < expected.size(); i += 2)
            if (expected[i] != 0) last = i / 2;
        // 1000 frames at rate r last 1000 * kSoundRate / r output frames, within one frame.
        EXPECT_NEAR(static_cast<double>(last + 1), 1000.0 * kSoundRate / rate, 1.0) << rate;
    }
}

}  // namespace

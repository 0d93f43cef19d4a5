// sound_device_test.cpp - the sound commands on a real SDL sound device: SDL's
// "disk" driver writes everything mixed to a file, and the samples in it are
// checked against the sound files (decoded by sox). The device runs five
// times faster than real time (5 ms a 23 ms period), and wherever several
// commands must land within one period the test holds the device lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "audio_support.h"
#include "engine/audio/sound.h"
#include "host/host_audio.h"
#include "runtime/diag/errors.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/memory_files.h"

using namespace ztx_audio_test;
using ztx_test::Rt;
using ztx_test::RunResult;
using ztx_test::TempDir;

namespace {

class DiskDevice : public ::testing::Test {
protected:
    TempDir tmp;
    std::string output = tmp / "mixed.raw";

    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);
        SoundCreate();
        StartSound(nullptr);
        ASSERT_TRUE(gSound.device);
        ASSERT_STREQ(HostAudioDriver(), "disk");
        ClearError();
    }
    void TearDown() override {
        ShutdownSound();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        ClearError();
    }

    // A sound file made by sox: "-n" options and effects as given.
    std::string Make(const std::string& name, const std::vector<std::string>& format,
                     const std::vector<std::string>& synth) {
        std::string wav = tmp / name;
        std::vector<std::string> args = {"-n"};
        args.insert(args.end(), format.begin(), format.end());
        args.push_back(wav);
        args.insert(args.end(), synth.begin(), synth.end());
        Sox(args);
        return wav;
    }
    // Mono 16-bit noise at the device's rate, the given seconds long.
    std::string Noise(const std::string& name, const char* seconds) {
        return Make(name, {"-c", "1", "-b", "16", "-r", "22050"},
                    {"synth", seconds, "whitenoise", "vol", "0.25", "repeat", "0"});
    }
    std::vector<int16_t> Expected(const std::string& wav, int rate = kSoundRate) {
        return SoxSamples(wav, wav + ".raw", 2, rate);
    }

    static void WaitWhilePlaying(int32_t channel) {
        for (int i = 0; i < 4000 && SoundPlaying(channel) == 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(SoundPlaying(channel), 0) << "channel " << channel << " still plays";
    }
    // Closes the device and reads what it played.
    std::vector<int16_t> Played() {
        ShutdownSound();
        return ReadSamples(output);
    }
};

// Index of the first sample that is not 0 (the size when there is none).
size_t FirstSound(const std::vector<int16_t>& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == 0) ++i;
    return i;
}

// The played stream from where the sound starts (the frame of the expected
// stream's first non-zero sample), `count` samples long.
std::vector<int16_t> Aligned(const std::vector<int16_t>& played, const std::vector<int16_t>& expected,
                             size_t count) {
    size_t lead = FirstSound(expected) & ~size_t{1};
    size_t start = FirstSound(played) & ~size_t{1};
    if (start < lead || start - lead + count > played.size()) return {};
    return std::vector<int16_t>(played.begin() + static_cast<long>(start - lead),
                                played.begin() + static_cast<long>(start - lead + count));
}

double Rms(const std::vector<int16_t>& s, size_t first, size_t step) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = first; i < s.size(); i += step, ++n) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0;
}

TEST_F(DiskDevice, PlaysASoundOnceAsTheFileHoldsIt) {
    std::string wav = Noise("noise.wav", "0.3");
    std::vector<int16_t> expected = Expected(wav);
    LoadSound(Rt(wav), 7, 1);
    ASSERT_EQ(gError.lastErrorCode, 0);
    int32_t channel = PlaySound(7, 0.0, 1.0);
    EXPECT_EQ(channel, 7 * 256);
    WaitWhilePlaying(channel);
    std::vector<int16_t> played = Played();
    EXPECT_EQ(Aligned(played, expected, expected.size()), expected);
    // Nothing after the sound.
    size_t start = FirstSound(played);
    for (size_t i = start + expected.size(); i < played.size(); ++i) ASSERT_EQ(played[i], 0) << i;
}

TEST_F(DiskDevice, HalfVolumeIsSixDecibelsDown) {
    std::string wav = Make("tone.wav", {"-c", "1", "-b", "16", "-r", "22050"}, {"synth", "0.3", "sine", "440"});
    std::vector<int16_t> expected = Expected(wav);
    LoadSound(Rt(wav), 1, 1);
    int32_t channel = PlaySound(1, 0.0, 0.5);
    WaitWhilePlaying(channel);
    std::vector<int16_t> played = Played();
    ASSERT_LT(FirstSound(played), played.size());
    double db = 20 * std::log10(Rms(played, 0, 1) * std::sqrt(played.size()) /
                                (Rms(expected, 0, 1) * std::sqrt(expected.size())));
    EXPECT_NEAR(db, -6.02, 0.01);
}

TEST_F(DiskDevice, PanToOneSideSilencesTheOther) {
    std::string wav = Noise("noise.wav", "0.2");
    std::vector<int16_t> expected = Expected(wav);
    LoadSound(Rt(wav), 2, 1);
    for (double pan : {1.0, -1.0}) {
        int32_t channel = PlaySound(2, pan, 1.0);
        WaitWhilePlaying(channel);
    }
    std::vector<int16_t> played = Played();
    // The first play: left silent, right as the file.
    size_t start = FirstSound(played) & ~size_t{1};
    ASSERT_LT(start, played.size());
    size_t n = expected.size();
    ASSERT_LE(start + n, played.size());
    double quiet = Rms(std::vector<int16_t>(played.begin() + long(start), played.begin() + long(start + n)), 0, 2);
    EXPECT_EQ(quiet, 0.0);
    for (size_t i = 1; i < n; i += 2) ASSERT_EQ(played[start + i], expected[i]) << i;
    // The second: right silent, left as the file.
    std::vector<int16_t> rest(played.begin() + long(start + n), played.end());
    size_t second = FirstSound(rest) & ~size_t{1};
    ASSERT_LE(second + n, rest.size());
    for (size_t i = 0; i < n; i += 2) {
        ASSERT_EQ(rest[second + i], expected[i]) << i;
        ASSERT_EQ(rest[second + i + 1], 0) << i;
    }
}

TEST_F(DiskDevice, AOneVoiceSoundStillPlayingIsNotRestarted) {
    std::string wav = Noise("noise.wav", "1.5");
    std::vector<int16_t> expected = Expected(wav);
    LoadSound(Rt(wav), 3, 1);
    int32_t channel = PlaySound(3, 0.0, 1.0);
    ASSERT_EQ(channel, 3 * 256);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // some periods into it
    HostAudioLock();
    bool playing = SoundPlaying(channel) == 1;
    int32_t again = PlaySound(3, 0.0, 1.0);
    HostAudioUnlock();
    ASSERT_TRUE(playing);
    EXPECT_LT(again, 0);
    EXPECT_EQ(gError.lastErrorCode, 0);
    WaitWhilePlaying(channel);
    std::vector<int16_t> played = Played();
    EXPECT_EQ(Aligned(played, expected, expected.size()), expected);
    size_t start = FirstSound(played);
    for (size_t i = start + expected.size(); i < played.size(); ++i) ASSERT_EQ(played[i], 0) << i;
}

TEST_F(DiskDevice, AFourthPlayOfAThreeVoiceSoundRestartsTheVoiceAfterTheCurrent) {
    std::string wav = Noise("noise.wav", "1.5");
    std::vector<int16_t> expected = Expected(wav);
    LoadSound(Rt(wav), 4, 3);
    EXPECT_EQ(PlaySound(4, 0.0, 1.0), 4 * 256 + 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The next three plays land in one period: voices 1 and 2 start, then
    // voice 0, still playing, is cut and starts again with them.
    HostAudioLock();
    bool first = SoundPlaying(4 * 256 + 0) == 1;
    int32_t second = PlaySound(4, 0.0, 1.0);
    int32_t third = PlaySound(4, 0.0, 1.0);
    int32_t fourth = PlaySound(4, 0.0, 1.0);
    HostAudioUnlock();
    ASSERT_TRUE(first);
    EXPECT_EQ(second, 4 * 256 + 1);
    EXPECT_EQ(third, 4 * 256 + 2);
    EXPECT_EQ(fourth, 4 * 256 + 0);
    for (int32_t v = 0; v < 3; ++v) WaitWhilePlaying(4 * 256 + v);
    std::vector<int16_t> played = Played();

    // The stream: the start of the sound once, up to where it was cut, then
    // three copies of the whole sound in step.
    size_t start = FirstSound(played) & ~size_t{1};
    size_t lead = FirstSound(expected) & ~size_t{1};
    ASSERT_GE(start, lead);
    std::vector<int16_t> from(played.begin() + long(start - lead), played.end());
    size_t cut = 0;
    while (cut < expected.size() && cut < from.size() && from[cut] == expected[cut]) ++cut;
    cut &= ~size_t{1};
    ASSERT_GT(cut, 0u);
    ASSERT_LT(cut, expected.size());
    ASSERT_LE(cut + expected.size(), from.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        int32_t triple = std::clamp(3 * int32_t{expected[i]}, -32768, 32767);
        ASSERT_EQ(from[cut + i], triple) << "sample " << i << " after the cut at " << cut;
    }
}

TEST_F(DiskDevice, AStereoEightBitFilePlaysAsStereo) {
    // Left and right differ: a tone on the left, noise on the right.
    std::string wav = Make("st8.wav", {"-c", "2", "-b", "8", "-r", "22050"},
                           {"synth", "0.2", "sine", "330", "whitenoise", "vol", "0.5"});
    std::vector<int16_t> expected = Expected(wav);
    LoadSound(Rt(wav), 5, 2);
    ASSERT_EQ(gSound.slots[5].sample.channels, 2);
    ASSERT_EQ(gSound.slots[5].sample.bits, 8);
    int32_t channel = PlaySound(5, 0.0, 1.0);
    WaitWhilePlaying(channel);
    std::vector<int16_t> played = Played();
    EXPECT_EQ(Aligned(played, expected, expected.size()), expected);
}

TEST_F(DiskDevice, OtherRatesAreResampledToTheDevice) {
    // sox's own resampling is the reference; linear interpolation is close to it.
    const struct {
        int rate;
        const char* channels;
    } cases[] = {{44100, "1"}, {11025, "2"}, {8000, "1"}};
    for (const auto& c : cases) {
        std::string wav = Make("r" + std::to_string(c.rate) + ".wav", {"-c", c.channels, "-b", "16", "-r",
                               std::to_string(c.rate)}, {"synth", "0.25", "sine", "500", "vol", "0.5"});
        std::vector<int16_t> expected = Expected(wav);
        LoadSound(Rt(wav), 6, 1);
        ASSERT_EQ(gError.lastErrorCode, 0);
        WaitWhilePlaying(PlaySound(6, 0.0, 1.0));
    }
    // Played one after another; each check finds its sound after the previous one.
    std::vector<int16_t> played = Played();
    size_t at = 0;
    for (const auto& c : cases) {
        std::string wav = tmp / ("r" + std::to_string(c.rate) + ".wav");
        std::vector<int16_t> expected = Expected(wav);
        std::vector<int16_t> rest(played.begin() + long(at), played.end());
        size_t start = FirstSound(rest) & ~size_t{1};
        ASSERT_LE(start + expected.size(), rest.size()) << c.rate;
        double error = 0, signal = 0;
        // The first sample of a sine is 0 in both; compare frame by frame.
        for (size_t i = 0; i < expected.size(); ++i) {
            double d = double(rest[start + i]) - expected[i];
            error += d * d;
            signal += double(expected[i]) * expected[i];
        }
        EXPECT_GT(10 * std::log10(signal / error), 30.0) << c.rate << " Hz: too far from sox's resampling";
        at += start + expected.size();
    }
}

TEST_F(DiskDevice, VoicesAreClampedToOneToFour) {
    std::string wav = Noise("noise.wav", "0.5");
    const struct {
        int32_t asked, voices;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {4, 4}, {9, 4}};
    for (const auto& c : cases) {
        LoadSound(Rt(wav), 10, c.asked);
        ASSERT_EQ(gSound.slots[10].voiceCount, c.voices) << c.asked;
        // Plays in one period: each voice once, then one more.
        std::vector<int32_t> channels;
        HostAudioLock();
        for (int32_t i = 0; i <= c.voices; ++i) channels.push_back(PlaySound(10, 0.0, 1.0));
        HostAudioUnlock();
        for (int32_t i = 0; i < c.voices; ++i) EXPECT_EQ(channels[i], 10 * 256 + i) << c.asked;
        if (c.voices == 1) EXPECT_LT(channels[1], 0) << c.asked;
        else EXPECT_EQ(channels[c.voices], 10 * 256 + 0) << c.asked;
        StopSound(10 * 256 + 255);
        for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(SoundPlaying(10 * 256 + v), 0) << c.asked << " voice " << v;
    }
}

TEST_F(DiskDevice, StatusAndStopAddressVoicesByChannel) {
    std::string wav = Noise("noise.wav", "2");
    LoadSound(Rt(wav), 4095, 2);
    LoadSound(Rt(wav), 0, 2);
    HostAudioLock();
    int32_t a = PlaySound(4095, -0.5, 1.0);
    int32_t b = PlaySound(4095, 0.5, 1.0);
    int32_t c = PlaySound(0, 0.0, 1.0);
    HostAudioUnlock();
    EXPECT_EQ(a, 4095 * 256);
    EXPECT_EQ(b, 4095 * 256 + 1);
    EXPECT_EQ(SoundPlaying(b), 1);
    EXPECT_EQ(SoundPlaying(4095 * 256 + 3), 0);  // the slot has two voices
    EXPECT_EQ(gError.lastErrorCode, 0);
    StopSound(b);
    EXPECT_EQ(SoundPlaying(b), 0);
    EXPECT_EQ(SoundPlaying(a), 1);
    EXPECT_EQ(gSound.slots[4095].voices[1].position, 0u);
    StopSound(-1);  // nothing
    StopSound(kSoundLastChannel + 1);
    EXPECT_EQ(SoundPlaying(a), 1);
    StopSound(4095 * 256 + 2);  // a voice it does not have: all of them
    EXPECT_EQ(SoundPlaying(a), 0);
    EXPECT_EQ(SoundPlaying(c), 1);
    StopAllSounds();
    EXPECT_EQ(SoundPlaying(c), 0);
    EXPECT_EQ(gSound.slots[0].voices[0].position, 0u);
    EXPECT_EQ(gError.lastErrorCode, 0);
    // Played again, a stopped voice starts from the beginning.
    EXPECT_EQ(PlaySound(0, 0.0, 1.0), 0);
}

TEST_F(DiskDevice, NumbersOutOfRangeAreRuntimeErrorSeven) {
    std::string wav = Noise("noise.wav", "0.1");
    const struct {
        const char* what;
        std::function<int32_t()> call;
    } cases[] = {
        {"LoadSound slot -1", [&] { LoadSound(Rt(wav), -1, 1); return 0; }},
        {"LoadSound slot 4096", [&] { LoadSound(Rt(wav), 4096, 1); return 0; }},
        {"PlaySound slot -1", [] { return PlaySound(-1, 0, 1); }},
        {"PlaySound slot 4096", [] { return PlaySound(4096, 0, 1); }},
        {"SoundPlaying -1", [] { return SoundPlaying(-1); }},
        {"SoundPlaying 1048576", [] { return SoundPlaying(kSoundLastChannel + 1); }},
    };
    for (const auto& c : cases) {
        ClearError();
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(gError.lastErrorCode, kErrOutOfMemory) << c.what;
    }
    ClearError();
    EXPECT_EQ(SoundPlaying(kSoundLastChannel), 0);
    EXPECT_EQ(PlaySound(4095, 0, 1), -1);  // empty slot: nothing to play, no error
    EXPECT_EQ(gError.lastErrorCode, 0);
}

TEST_F(DiskDevice, FilesThatCannotBeLoadedAreRuntimeErrorThree) {
    std::string wav = Noise("noise.wav", "0.5");
    LoadSound(Rt(wav), 8, 2);
    ASSERT_EQ(gSound.slots[8].voiceCount, 2);
    // A missing file leaves the slot as it was.
    LoadSound(Rt(tmp / "missing.wav"), 8, 1);
    EXPECT_EQ(gError.lastErrorCode, kErrNoSuchFile);
    EXPECT_EQ(gSound.slots[8].voiceCount, 2);
    // A file that is not a sound empties it, stopping what it played.
    ClearError();
    int32_t channel = PlaySound(8, 0, 1);
    ztx_test::WriteFile(tmp / "text.wav", "RIFX plainly not a sound file");
    LoadSound(Rt(tmp / "text.wav"), 8, 1);
    EXPECT_EQ(gError.lastErrorCode, kErrNoSuchFile);
    EXPECT_EQ(gSound.slots[8].voiceCount, 0);
    EXPECT_EQ(SoundPlaying(channel), 0);
    EXPECT_LT(PlaySound(8, 0, 1), 0);
    // Loading again works.
    ClearError();
    LoadSound(Rt(wav), 8, 1);
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_EQ(PlaySound(8, 0, 1), 8 * 256);
}

TEST_F(DiskDevice, LoadsMemoryFilesAndDataPackMembers) {
    std::string wav = Noise("noise.wav", "0.1");
    std::string bytes = ztx_test::ReadFile(wav);
    std::vector<uint8_t> block(bytes.begin(), bytes.end());
    RtString name = MemoryFileRegister(block.data(), block.size());
    LoadSound(name, 11, 1);
    MemoryFileUnregister(block.data());
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_EQ(gSound.slots[11].sample.frames, 2205u);

    // A pack made by the pack tool, holding the sound under a folder name.
    std::string media = tmp / "Media";
    ztx_test::Run({"/bin/mkdir", "-p", media});
    ztx_test::WriteFile(media + "/bang.wav", bytes);
    std::string pack = tmp / "sounds.pack";
    RunResult r = ztx_test::Run({ztx_test::BuiltProgram("ztxpack"), "build", pack, media + "/bang.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    DataPacksCreate();
    SetDataPacks(Rt(pack), Rt(pack));
    LoadSound(Rt("Media/bang.wav"), 12, 1);
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_EQ(gSound.slots[12].sample.frames, 2205u);
    LoadSound(Rt("Media/none.wav"), 13, 1);
    EXPECT_EQ(gError.lastErrorCode, kErrNoSuchFile);
    DataPacksShutdown();
}

// Without a device the commands answer as for a failed one, at once.
TEST(NoSoundDevice, LoadsFailAndNothingPlays) {
    TempDir tmp;
    std::string wav = tmp / "noise.wav";
    Sox({"-n", "-c", "1", "-b", "16", "-r", "22050", wav, "synth", "0.1", "whitenoise"});
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto before = std::chrono::steady_clock::now();
    SoundCreate();
    StartSound(nullptr);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(gSound.device);
    EXPECT_LT(seconds, 1.0);
    ClearError();
    LoadSound(Rt(wav), 1, 1);
    EXPECT_EQ(gError.lastErrorCode, kErrNoSuchFile);
    EXPECT_EQ(gSound.slots[1].voiceCount, 0);
    ClearError();
    EXPECT_LT(PlaySound(1, 0, 1), 0);
    EXPECT_EQ(SoundPlaying(256), 0);
    StopSound(256);
    StopAllSounds();
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_EQ(PlaySound(4096, 0, 1), 0);
    EXPECT_EQ(gError.lastErrorCode, kErrOutOfMemory);
    ShutdownSound();
    ClearError();
}

}  // namespace

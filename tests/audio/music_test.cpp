// music_test.cpp - the music player on real files made by sox: looping by
// restarts on a clock the test drives, pausing that moves the restart,
// the playing query, volume sent only on change, names found in a data pack,
// and files that are missing or cannot be played.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "audio_support.h"
#include "background_program.h"
#include "engine/audio/music.h"
#include "runtime/diag/errors.h"
#include "runtime/files/data_packs.h"

using namespace ztx_audio_test;
using ztx_test::TempDir;

namespace {

double gNow = 0;
double FakeNow() { return gNow; }

RtString Rt(const std::string& s) { return RtString(s.c_str()); }

struct Music : ::testing::Test {
    TempDir tmp;
    std::string tone;  // 300 ms

    void SetUp() override {
        setenv("TMPDIR", tmp.path.c_str(), 1);
        tone = tmp / "tone.wav";
        Sox({"-n", "-r", "44100", "-c", "2", tone, "synth", "0.3", "sine", "440"});
        DataPacksCreate();
        gNow = 1000;
        MusicSetClock(FakeNow);
    }
    void TearDown() override {
        StopMusic();
        MusicSetClock(nullptr);
        DataPacksShutdown();
        unsetenv("TMPDIR");
    }
    // Waits (real time) until the player has reached the end of the file.
    bool PlayedThrough() {
        return ztx_test::WaitFor([] { return HostMediaPosition(gMusic.player) >= HostMediaLength(gMusic.player); },
                                 5);
    }
    // Waits until the player is back before the end: it was started again.
    bool PlayingAgain() {
        return ztx_test::WaitFor([] { return HostMediaPosition(gMusic.player) < HostMediaLength(gMusic.player); },
                                 5);
    }
};

TEST_F(Music, AShortLoopingToneRestartsEvery500Milliseconds) {
    PlayMusic(Rt(tone), 1);
    ASSERT_EQ(gError.lastErrorCode, 0);
    ASSERT_NE(gMusic.player, nullptr);
    EXPECT_EQ(HostMediaLength(gMusic.player), 300);
    EXPECT_EQ(gMusic.restartTime, 1500);  // the shortest loop, not the file's 300 ms
    for (double start : {1500.0, 2000.0, 2500.0}) {
        ASSERT_TRUE(PlayedThrough()) << "before " << start;
        EXPECT_EQ(MusicPlaying(), 1);  // looping: always playing
        gNow = start - 1;
        ServiceMusic();
        EXPECT_EQ(gMusic.restartTime, start);
        EXPECT_EQ(HostMediaPosition(gMusic.player), 300) << "not yet due at " << gNow;
        gNow = start;
        ServiceMusic();
        EXPECT_EQ(gMusic.restartTime, start + 500);
        EXPECT_TRUE(PlayingAgain()) << "restarted at " << start;
    }
    // The player keeps real time: the last start takes most of the 300 ms to play.
    auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(PlayedThrough());
    EXPECT_GT(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), 0.15);
}

TEST_F(Music, PausingMovesTheNextRestartByTheLengthOfThePause) {
    PlayMusic(Rt(tone), 1);
    ASSERT_EQ(gMusic.restartTime, 1500);
    gNow = 1200;
    PauseMusic(1);
    EXPECT_EQ(gMusic.restartTime, -1500);
    gNow = 5000;
    ServiceMusic();  // paused: never restarted
    EXPECT_EQ(gMusic.restartTime, -1500);
    gNow = 11200;  // 10 s later
    PauseMusic(0);
    EXPECT_EQ(gMusic.restartTime, 11500);
    ASSERT_TRUE(PlayedThrough());
    gNow = 11499;
    ServiceMusic();
    EXPECT_EQ(gMusic.restartTime, 11500);
    gNow = 11500;
    ServiceMusic();
    EXPECT_EQ(gMusic.restartTime, 12000);
    EXPECT_TRUE(PlayingAgain());
    // Resuming what is not paused changes nothing; pausing twice keeps the first pause.
    PauseMusic(0);
    EXPECT_EQ(gMusic.restartTime, 12000);
    gNow = 11600;
    PauseMusic(1);
    gNow = 11700;
    PauseMusic(1);
    EXPECT_EQ(gMusic.pausedAt, 11600);
}

TEST_F(Music, PausedLoopingMusicReportsWhereThePlayerIs) {
    PlayMusic(Rt(tone), 1);
    ASSERT_TRUE(PlayedThrough());
    EXPECT_EQ(MusicPlaying(), 1);
    PauseMusic(1);
    EXPECT_EQ(MusicPlaying(), 0);  // at the end, not the looping 1
    gNow = 3000;
    PauseMusic(0);
    EXPECT_EQ(MusicPlaying(), 1);

    // Paused early in the file: still before the end.
    PlayMusic(Rt(tone), 1);
    PauseMusic(1);
    EXPECT_EQ(MusicPlaying(), 1);
}

TEST_F(Music, MusicThatDoesNotLoopPlaysOnceThenStops) {
    PlayMusic(Rt(tone), 0);
    EXPECT_EQ(gMusic.restartTime, 0);
    EXPECT_EQ(MusicPlaying(), 1);
    ASSERT_TRUE(PlayedThrough());
    EXPECT_EQ(MusicPlaying(), 0);
    gNow = 100000;
    ServiceMusic();  // nothing to restart
    EXPECT_EQ(MusicPlaying(), 0);
    EXPECT_EQ(StopMusic(), 0);
    EXPECT_EQ(gMusic.player, nullptr);
    EXPECT_EQ(MusicPlaying(), 0);
    PauseMusic(1);  // without music: nothing
    EXPECT_EQ(gMusic.restartTime, 0);
}

TEST_F(Music, VolumeIsSentOnlyWhenItChanges) {
    PlayMusic(Rt(tone), 1);
    EXPECT_EQ(gMusic.volume, 1);
    EXPECT_EQ(HostMediaVolume(gMusic.player), 1000);
    MusicVolume(0.5);
    EXPECT_EQ(HostMediaVolume(gMusic.player), 500);
    // Something else moves the player's volume; the same 0.5 again sends nothing.
    HostMediaSetVolume(gMusic.player, 300);
    MusicVolume(0.5);
    EXPECT_EQ(HostMediaVolume(gMusic.player), 300);
    MusicVolume(0.2509);
    EXPECT_EQ(HostMediaVolume(gMusic.player), 250);  // thousandths, cut toward zero
    MusicVolume(7);
    EXPECT_EQ(HostMediaVolume(gMusic.player), 1000);
    MusicVolume(-1);
    EXPECT_EQ(HostMediaVolume(gMusic.player), 0);
    // A new file starts at the normal volume again.
    PlayMusic(Rt(tone), 0);
    EXPECT_EQ(HostMediaVolume(gMusic.player), 1000);
    EXPECT_EQ(gMusic.volume, 1);
}

TEST_F(Music, AFileThatCannotBePlayedGivesError3AndLeavesNoMusic) {
    ztx_test::WriteFile(tmp / "noise.ogg", std::string(4000, '\x5a'));
    ztx_test::WriteFile(tmp / "empty.mp3", "");
    for (std::string name : {tmp / "missing.wav", tmp / "noise.ogg", tmp / "empty.mp3", std::string()}) {
        PlayMusic(Rt(tone), 1);
        ASSERT_NE(gMusic.player, nullptr);
        auto before = std::chrono::steady_clock::now();
        PlayMusic(Rt(name), 1);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        EXPECT_EQ(gError.lastErrorCode, 3) << name;
        EXPECT_EQ(gMusic.player, nullptr) << name;
        EXPECT_EQ(gMusic.restartTime, 0) << name;
        EXPECT_EQ(MusicPlaying(), 0) << name;
        EXPECT_LT(seconds, 6.0) << name;
    }
    // The next good file clears the error.
    PlayMusic(Rt(tone), 0);
    EXPECT_EQ(gError.lastErrorCode, 0);
}

TEST_F(Music, ANameNotOnDiskIsPlayedFromTheMediaPack) {
    std::string media = tmp / "Media";
    ztx_test::Run({"/bin/mkdir", "-p", media});
    ztx_test::Run({"/bin/cp", tone, media + "/tune.wav"});
    std::string pack = tmp / "music.pack";
    ztx_test::RunResult r = ztx_test::Run({ztx_test::BuiltProgram("ztxpack"), "build", pack, media + "/tune.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    ztx_test::Run({"/bin/rm", "-r", media});
    SetDataPacks(Rt(""), Rt(pack));
    PlayMusic(Rt("Media/tune.wav"), 0);
    EXPECT_EQ(gError.lastErrorCode, 0);
    ASSERT_NE(gMusic.player, nullptr);
    EXPECT_EQ(HostMediaLength(gMusic.player), 300);
    EXPECT_NE(gDataPacks.media.extractedFile[0], '\0');  // played from a temporary file
    PlayMusic(Rt("Media/other.wav"), 0);
    EXPECT_EQ(gError.lastErrorCode, 3);
}

}  // namespace

namespace {

// The peak of the sound the player really sends, caught by SDL's file driver.
// The player opens SDL's sound on a thread of its own, whose data SDL keeps
// until the process ends: the capture runs in a child process that ends
// without the exit-time checks (-1 when it fails).
int32_t CapturedPeak(const std::string& tone, const std::string& raw, int32_t thousandths) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);
        HostMedia m = HostMediaOpen(tone.c_str(), false);
        int32_t peak = -1;
        if (m) {
            HostMediaSetVolume(m, thousandths);
            HostMediaPlay(m);
            ztx_test::WaitFor([&] { return HostMediaPosition(m) >= HostMediaLength(m); }, 10);
            HostMediaClose(m);
            peak = 0;
            for (int16_t v : ReadSamples(raw)) peak = v > peak ? v : peak;
        }
        ssize_t n = write(fds[1], &peak, sizeof peak);
        _exit(n == sizeof peak ? 0 : 1);
    }
    close(fds[1]);
    int32_t peak = -1;
    if (read(fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return peak;
}

TEST(MusicOutput, HalfVolumeHalvesTheAmplitudeOfWhatIsPlayed) {
    TempDir tmp;
    std::string tone = tmp / "tone.wav";
    Sox({"-n", "-r", "44100", "-c", "2", tone, "synth", "0.5", "sine", "440", "vol", "0.5"});
    int32_t full = CapturedPeak(tone, tmp / "full.raw", 1000);
    int32_t half = CapturedPeak(tone, tmp / "half.raw", 500);
    ASSERT_GT(full, 0) << "nothing was played";
    ASSERT_GT(half, 0) << "nothing was played";
    EXPECT_NEAR(full, 16384, 300);  // the file's own level: half of full scale
    EXPECT_NEAR(double(half) / full, 0.5, 0.02);
}

}  // namespace

// music_programs_test.cpp - music and movies in programs started as users
// start them, with no display and no sound device: the engine's waits keep
// looping music going, and the example plays its music and movie from files
// named on its command line or packed into its executable.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "audio_support.h"

using namespace ztx_audio_test;
using ztx_test::BuiltProgram;
using ztx_test::RunResult;
using ztx_test::TempDir;

namespace {

void Ffmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/ffmpeg", "-v", "error", "-y"});
    RunResult r = ztx_test::Run(args, "", {}, 120);
    ASSERT_EQ(r.status, 0) << r.err;
}

// The example's media: a 1 s two-note tune and a 2 s test picture with a tone.
void MakeMedia(const std::string& folder) {
    std::filesystem::create_directories(folder);
    Sox({"-n", "-r", "44100", "-c", "2", folder + "/music.wav", "synth", "0.5", "sine", "523", "synth", "0.5",
         "sine", "659", ":", "synth", "0.5", "sine", "659"});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=2", "-f", "lavfi", "-i", "sine=f=330:d=2", "-c:v",
            "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le", folder + "/movie.mkv"});
}

TEST(MusicPrograms, LoopingMusicIsStartedAgainByShowScreenAndTheIdleStep) {
    TempDir tmp;
    std::string tone = tmp / "tone.wav";
    Sox({"-n", "-r", "44100", "-c", "2", tone, "synth", "0.3", "sine", "440"});
    for (const char* wait : {"show", "idle"}) {
        RunResult r = ztx_test::Run({BuiltProgram("prog_music_service"), wait, "music=" + tone}, tmp.path,
                                    {"TMPDIR=" + tmp.path}, 60);
        EXPECT_EQ(r.status, 0) << wait << ": " << r.err;
        // 1250 ms of waiting: started again at about 500 and 1000 ms.
        EXPECT_EQ(r.out, "restarts 2 playing 1\nexit\n") << wait;
        EXPECT_EQ(r.err, "") << wait;
    }
}

TEST(MusicPrograms, TheExamplePlaysItsMusicAndMovieFromFilesOrFromItsPack) {
    TempDir tmp;
    std::string media = tmp / "Media";
    MakeMedia(media);
    const std::string expected =
        "music: 0000 success\nmusic playing: 1\nmovie: 0\nmusic playing: 1\nmusic stopped: 0\nexit\n";

    auto before = std::chrono::steady_clock::now();
    RunResult r = ztx_test::Run({BuiltProgram("example_movie_music"), "music=" + media + "/music.wav",
                                 "movie=" + media + "/movie.mkv"},
                                tmp.path, {"TMPDIR=" + tmp.path}, 60);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_GT(seconds, 5.5);  // 2 s of frames, the 2 s movie, 2 s of frames

    // Packed into the executable, with no media folder on disk.
    TempDir dist;
    std::string exe = dist / "moviemusic";
    std::filesystem::copy_file(BuiltProgram("example_movie_music"), exe);
    r = ztx_test::Run({BuiltProgram("ztxpack"), "build", "--append", exe, media + "/music.wav", media + "/movie.mkv"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::filesystem::remove_all(media);
    r = ztx_test::Run({exe}, dist.path, {"TMPDIR=" + tmp.path}, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

TEST(MusicPrograms, TheExampleReportsMissingFiles) {
    TempDir tmp;
    RunResult r = ztx_test::Run({BuiltProgram("example_movie_music")}, tmp.path, {"TMPDIR=" + tmp.path}, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "music: 0003 no such file\nmusic playing: 0\nmovie: 3\nmusic playing: 0\nmusic stopped: 0\nexit\n");
}

}  // namespace

// frame_test.cpp - the process frame as a user sees it: working folder, command
// line, loop functions, exit status, "exit" and the log's start and end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "test_util.h"

using namespace ztx_test;

namespace {

// The program is copied into its own folder and started from another, so a test can tell that it
// switches to its executable's folder.
struct FrameRun : ::testing::Test {
    TempDir tmp;      // TMPDIR of the program: its ErrorLog.txt lands here
    TempDir exeDir;   // the program is copied here
    TempDir startDir; // and started from here
    std::string exe;

    void SetUp() override {
        exe = exeDir / "frameloops";
        std::filesystem::copy_file(BuiltProgram("prog_frame_loops"), exe);
        // Gives the owner read, write and execute rights so the copy can be started.
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    }
    RunResult Start(const std::vector<std::string>& args) {
        std::vector<std::string> argv{exe};
        argv.insert(argv.end(), args.begin(), args.end());
        // Setting TMPDIR puts this run's ErrorLog.txt in tmp, where the log tests read it.
        return ztx_test::Run(argv, startDir.path, {"TMPDIR=" + tmp.path});
    }
};

TEST_F(FrameRun, RunsFromTheExecutablesFolderWithItsCommandLine) {
    RunResult r = Start({"plain", "two words", "say \"hi\""});
    ASSERT_EQ(r.status, 0) << r.err;
    // The path is made canonical because the program reports its folder with links resolved.
    std::string realExeDir = std::filesystem::canonical(exeDir.path).string();
    EXPECT_NE(r.out.find("cwd=" + realExeDir + "\n"), std::string::npos) << r.out;
    // The command line is rebuilt with quotes: an argument with a space is quoted, and inner
    // quotes get backslashes, so say "hi" becomes "say \"hi\"".
    EXPECT_NE(r.out.find("cmd=" + exe + " plain \"two words\" \"say \\\"hi\\\"\"\n"), std::string::npos)
        << r.out;
}

TEST_F(FrameRun, LoopFunctionsSwitchOnTheNextTurnAndTheStatusIgnoresMainsResult) {
    RunResult r = Start({});
    EXPECT_EQ(r.status, 0);  // ProgramMain returned 5
    std::string expected =
        "main loop\nA1\nA2\nA3\nA still running after the switch request\nB1\nB2\n";
    // Output before "main loop" is cut off; after it, A must run once more after asking to switch
    // before B takes over, and the whole must end with exit.
    std::string loops = r.out.substr(r.out.find("main loop"));
    EXPECT_EQ(loops, expected + "exit\n");
}

TEST_F(FrameRun, LogStartsAnewAndEndsWithTheEndRecord) {
    WriteFile(tmp / "ErrorLog.txt", "old run\n");
    RunResult r = Start({});
    ASSERT_EQ(r.status, 0);
    std::string realExeDir = std::filesystem::canonical(exeDir.path).string();
    std::string log = ReadFile(tmp / "ErrorLog.txt");
    // Without a display the window and its context are made offscreen.
    std::string expected = "Start new log\\.\\.\\.\ntimer\nmrdn\nmrdn init\nWIN32 init video\n"
                           "\\*\\*\\* OpenGL Software Emulation - update driver!\n"
                           "get accurate timer - 1st call\nflip - 1st call\nBGRA ext supported\n"
                           "Texture size limit: [0-9]+\ninit fbo\n2D VP\nOGMR init \\[OK\\]\nCptn\nNetwork\nInput\nWindow mode\n"
                           "Create DXin\nreptr\ngetexe\ncd\nexepath=curdir= " + realExeDir +
                           "\nshoeboxing\\.\\.\\.\ninit gettimer\nclear screen\nflip\nmk2D\nfinding font\\.\\.\\.\n"
                           "Init Finalized\n-End On Line\n0\n-1\n3\n0\nShut down ZTX\nztx is shut down\n";
    // regex_match must cover the whole log, so any leftover "old run" text fails the test; dots
    // and stars are escaped, and the texture limit matches any number.
    EXPECT_TRUE(std::regex_match(log, std::regex(expected))) << log;
}

TEST_F(FrameRun, ADirectoryInThePlaceOfTheLogIsRemoved) {
    std::filesystem::create_directory(tmp / "ErrorLog.txt");
    RunResult r = Start({});
    ASSERT_EQ(r.status, 0);
    // rfind with position 0 tests only for a prefix: the directory was replaced by a log file that
    // begins a new log.
    EXPECT_EQ(ReadFile(tmp / "ErrorLog.txt").rfind("Start new log...\n", 0), 0u);
}

TEST_F(FrameRun, ALinkInThePlaceOfTheLogIsNeverFollowed) {
    std::string victim = tmp / "victim.txt";
    WriteFile(victim, "keep me");
    ASSERT_EQ(symlink(victim.c_str(), (tmp / "ErrorLog.txt").c_str()), 0);
    RunResult r = Start({});
    ASSERT_EQ(r.status, 0);
    // The link's target stays untouched, and the link itself gives way to an ordinary log file.
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(tmp / "ErrorLog.txt"));
    EXPECT_EQ(ReadFile(tmp / "ErrorLog.txt").rfind("Start new log...\n", 0), 0u);
}

}  // namespace

namespace {

TEST(FrameStartup, EachRunSeedsTheGeneratorDifferently) {
    TempDir tmp;
    std::string program = BuiltProgram("prog_random_seed");
    RunResult first = ztx_test::Run({program}, "", {"TMPDIR=" + tmp.path});
    // The two runs are 50 ms apart and share only TMPDIR; different output shows the seed changes
    // from run to run.
    usleep(50 * 1000);
    RunResult second = ztx_test::Run({program}, "", {"TMPDIR=" + tmp.path});
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 0);
    EXPECT_NE(first.out, second.out);
}

// A write past the file-size limit fails like any other write: the file
// commands report it and the program ends with status 3, not killed by the
// limit's signal without a word.
TEST(FileSizeLimit, AWritePastTheLimitEndsWithStatusThreeAndAMessage) {
    TempDir dir, tmp;
    std::string exe = dir / "linkatlasbuilder";
    std::filesystem::copy_file(BuiltProgram("linkatlasbuilder"), exe);
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    std::string list;
    // Two thousand addresses make the sitemap large enough to pass the file-size limit.
    for (int i = 0; i < 2000; ++i) list += "example.com/page" + std::to_string(i) + "\n";
    WriteFile(dir / "urllist.txt", list);
    // With sh -c, the word after the script becomes $0, so exec replaces the shell with the copied
    // program, which inherits the limit set by ulimit -f 64.
    RunResult r = ztx_test::Run({"/bin/sh", "-c", "ulimit -f 64 && exec \"$0\"", exe}, dir.path,
                                {"TMPDIR=" + tmp.path});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

}  // namespace

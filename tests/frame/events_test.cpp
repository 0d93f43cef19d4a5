// events_test.cpp - event functions and calls by name in real programs: the
// pause and resume functions called on changes only, the quit function once
// at the end, exact-case lookup, and what an attached debugger hears of
// missing functions.
#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

using namespace ztx_test;

namespace {

TEST(EventFunctions, PauseResumeAndQuitRunOnChangesOnly) {
    TempDir tmp;
    RunResult r = ztx_test::Run({BuiltProgram("prog_events")}, "", {"TMPDIR=" + tmp.path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "custom\nfound=1\n"
              "lower=0\n"             // names keep their case
              "prefix=0\n"            // and their length
              "pause paused=1\n"      // the function sees the new state; the second SetPaused(1) calls nothing
              "after two pauses paused=1\n"
              "resume paused=0\n"
              "after two resumes paused=0\n"
              "pause paused=1\n"
              "resume paused=0\n"     // AutoPause(0) resumes
              "after AutoPause 0 paused=0\n"
              "pausing forbidden paused=0\n"
              "pause paused=1\n"
              "pausing allowed again paused=1\n"
              "quit\n"                // once, before the end's "exit"
              "exit\n");
}

TEST(EventFunctions, AProgramWithoutThemRunsUnchanged) {
    TempDir tmp;
    RunResult r = ztx_test::Run({BuiltProgram("prog_events_none")}, "", {"TMPDIR=" + tmp.path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "quit=0\nmessage=0\nmissing=0\npaused=1\nexit\n");
}

TEST(EventFunctions, AnAttachedDebuggerHearsOfMissingFunctionsButNotOfTheQuietEvents) {
    TempDir tmp;
    std::string script = tmp / "commands.txt";
    WriteFile(script, "continue\n");
    RunResult r = ztx_test::Run({BuiltProgram("ztxdbg"), "--script", script, BuiltProgram("prog_events_none")}, "",
                      {"TMPDIR=" + tmp.path}, 60);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string missing = "TX: CALLBYNAME \\\"Missing\\\" *** failed ***\n";
    const std::string pause = "TX: CALLBYNAME \\\"ZTX_ON_PAUSE\\\" *** failed ***\n";
    size_t at = r.out.find(missing);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(pause, at), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ZTX_ON_QUIT"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ZTX_WIN32_MSG"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("paused=1\n"), std::string::npos) << r.out;
}

}  // namespace

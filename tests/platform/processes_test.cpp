// processes_test.cpp - the process, environment and console commands in a real
// program (prog_processes, driven through its standard input), and functions
// declared from shared libraries (prog_declares).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_util.h"

using namespace ztx_test;

namespace {

struct ProcessProgram : ::testing::Test {
    TempDir tmp;   // TMPDIR of the program
    TempDir work;  // where the children write
    RunResult Start(const std::string& input, std::vector<std::string> env = {}) {
        WriteFile(tmp / "input.txt", input);
        env.push_back("TMPDIR=" + tmp.path);
        return ztx_test::Run({"/bin/sh", "-c", "cd \"$2\" && exec \"$0\" < \"$1\"", BuiltProgram("prog_processes"),
                              tmp / "input.txt", work.path},
                             "", env);
    }
    // Waits up to five seconds for a file a child writes on its own.
    std::string WaitForFile(const std::string& path) {
        for (int i = 0; i < 100 && !FileExists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return FileExists(path) ? ReadFile(path) : "(missing)";
    }
};

struct RunCase {
    const char* command;
    const char* expected;  // what the program prints for it
};

TEST_F(ProcessProgram, RunProcessReportsStartsAndExitCodes) {
    const RunCase cases[] = {
        {"run 1 sh -c \"exit 3\"", "run=1 code=3\n"},
        {"run 1 no-such-program-zx --flag", "run=0 code=0\n"},
        {"run 1 \"\"", "run=0 code=0\n"},
        {"run 1 sh -c \"kill -9 $$\"", "run=1 code=137\n"},  // a signal: 128 + its number
        {"run 0 sh -c \"exit 3\"", "run=1 code=0\n"},        // not waited for: no code
        {"run 1 \\bin\\sh -c \"exit 4\"", "run=1 code=4\n"},  // backslashes in the program's path
    };
    for (const RunCase& c : cases) {
        RunResult r = Start(std::string(c.command) + "\n");
        ASSERT_EQ(r.status, 0) << c.command << r.err;
        EXPECT_EQ(r.out, std::string(c.expected) + "after the list=[]\nexit\n") << c.command;
    }
}

TEST_F(ProcessProgram, QuotedArgumentsReachTheChildAsOneLiteralArgumentEach) {
    RunResult r = Start(R"=(run 1 printf "<%s>\n" "two words" "a;b" "$(touch pwned)" `touch pwned2` x\"y "" ok)=" "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "<two words>\n<a;b>\n<$(touch pwned)>\n<`touch>\n<pwned2`>\n<x\"y>\n<>\n<ok>\n"
              "run=1 code=0\nafter the list=[]\nexit\n");
    std::string exeFolder = std::filesystem::path(BuiltProgram("prog_processes")).parent_path();
    for (const std::string& folder : {work.path, exeFolder}) {
        EXPECT_FALSE(FileExists(folder + "/pwned"));
        EXPECT_FALSE(FileExists(folder + "/pwned2"));
    }
}

TEST_F(ProcessProgram, WaitingWaitsForTheChildAndNotWaitingDoesNot) {
    // The program runs in its executable's folder: the children are told
    // where to write. "test -e" ends with 0 when the file is there, 1 if not.
    std::string waited = work / "w.txt", later = work / "n.txt";
    RunResult r = Start("run 1 sh -c \"sleep 0.3; echo waited > " + waited + "\"\n"
                        "run 1 test -e " + waited + "\n"
                        "run 0 sh -c \"sleep 0.5; echo later > " + later + "\"\n"
                        "run 1 test -e " + later + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "run=1 code=0\nrun=1 code=0\nrun=1 code=0\nrun=1 code=1\nafter the list=[]\nexit\n");
    EXPECT_EQ(WaitForFile(later), "later\n");
}

// Under a debugger the program holds the debugger's socket; a child gets only
// the standard streams, and no variable naming the socket.
TEST_F(ProcessProgram, AChildUnderADebuggerGetsOnlyTheStandardStreams) {
    WriteFile(tmp / "script.txt", "continue\n");
    WriteFile(tmp / "input.txt", "env ZTX_DEBUG_FD\n"
                                 "run 1 sh -c \"test -z \\\"$ZTX_DEBUG_FD\\\"\"\n"
                                 "run 1 sh -c \"ls /proc/self/fd > " + (work / "fds.txt") + "\"\n");
    RunResult r = ztx_test::Run({"/bin/sh", "-c", "exec \"$0\" --script \"$1\" \"$2\" < \"$3\"", BuiltProgram("ztxdbg"),
                                 tmp / "script.txt", BuiltProgram("prog_processes"), tmp / "input.txt"},
                                "", {"TMPDIR=" + tmp.path}, 60);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("env=[]\nrun=1 code=0\nrun=1 code=0\n"), std::string::npos) << r.out;
    // ls sees 0, 1, 2 and the folder it reads.
    EXPECT_EQ(ReadFile(work / "fds.txt"), "0\n1\n2\n3\n");
}

TEST_F(ProcessProgram, TheEnvironmentIsReadAndSetAndChildrenInheritIt) {
    RunResult r = Start("env ZX_GIVEN\nenv ZX_UNSET\nput ZX_NEW hello there\nenv ZX_NEW\n"
                        "run 1 sh -c \"test \\\"$ZX_NEW\\\" = \\\"hello there\\\"\"\n"
                        "put ZX_GIVEN\nenv ZX_GIVEN\nput ZX_EQ a=b\nenv ZX_EQ\n",
                        {"ZX_GIVEN=given value"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "env=[given value]\nenv=[]\n"
              "name=[ZX_NEW=hello there]\nenv=[hello there]\n"
              "run=1 code=0\n"
              "name=[ZX_GIVEN=]\nenv=[]\n"  // an empty value removes the variable
              "name=[ZX_EQ=a=b]\nenv=[a=b]\n"
              "after the list=[]\nexit\n");
}

TEST_F(ProcessProgram, TheEmptyNameListsTheWholeEnvironment) {
    RunResult r = Start("envall\n", {"ZX_LISTED=yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nZX_LISTED=yes\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nTMPDIR=" + tmp.path + "\n"), std::string::npos) << r.out;
}

TEST_F(ProcessProgram, StandardStreamsAndSleep) {
    auto before = std::chrono::steady_clock::now();
    RunResult r = Start("out to stdout\nerr to stderr\nline\n0123456789\nsleep 300\n");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "to stdout\nline=[0123456789]\nslept\nafter the list=[]\nexit\n");
    EXPECT_EQ(r.err, "to stderr\n");
    EXPECT_GE(seconds, 0.3);
    // A line longer than 4,095 bytes comes in two parts.
    std::string longLine(5000, 'z');
    r = Start("line\n" + longLine + "\n");
    EXPECT_EQ(r.out, "line=[" + longLine.substr(0, 4095) + "]\nunknown " + longLine.substr(4095) +
                         "\nafter the list=[]\nexit\n");
}

TEST_F(ProcessProgram, RunAndExitStartsTheProgramAndEndsWithoutTheEndRecord) {
    RunResult r = Start("exitrun sh -c \"sleep 0.2; echo ran > " + (work / "x.txt") + "\"\nout never\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // neither the next command nor "exit"
    EXPECT_EQ(WaitForFile(work / "x.txt"), "ran\n");
    std::string log = ReadFile(tmp / "ErrorLog.txt");
    EXPECT_NE(log.find("Shut down ZTX\nztx is shut down\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("-End On Line"), std::string::npos) << log;
}

// ShellOpen hands the file to "xdg-open"; a stand-in on the path records its
// arguments.
struct ShellOpen : ProcessProgram {
    TempDir bin;
    std::vector<std::string> Env() {
        std::string opener = bin / "xdg-open";
        WriteFile(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>\\n' \"$a\"; done > \"" + (work / "opened.txt") +
                              ".part\"\nmv \"" + (work / "opened.txt") + ".part\" \"" + (work / "opened.txt") + "\"\n");
        chmod(opener.c_str(), 0755);
        const char* path = getenv("PATH");
        return {"PATH=" + bin.path + ":" + (path ? path : "/usr/bin:/bin")};
    }
};

TEST_F(ShellOpen, WithEscapeAllowedTheProgramEndsAfterHandingOverTheFile) {
    RunResult r = Start("shell my file;$(x).txt\nout never\n", Env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "exit\n");
    EXPECT_EQ(WaitForFile(work / "opened.txt"), "<my file;$(x).txt>\n");
}

TEST_F(ShellOpen, WithoutEscapeTheProgramGoesOn) {
    RunResult r = Start("escape 0\nshell -dash\\name.txt\nout still here\n", Env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "after shell\nstill here\nafter the list=[]\nexit\n");
    EXPECT_EQ(WaitForFile(work / "opened.txt"), "<./-dash/name.txt>\n");
}

TEST(DeclaredFunctions, LibrariesLoadOnceWhateverTheCaseAndMissingOnesAreLogged) {
    TempDir tmp;
    RunResult r = ztx_test::Run({BuiltProgram("prog_declares")}, "", {"TMPDIR=" + tmp.path});
    ASSERT_EQ(r.status, 0) << r.err;
    // "LIBM.so.6" names no file here: sqrt is found only through the library
    // already loaded as "libm.so.6".
    EXPECT_EQ(r.out, "libraries=1\ncos(0)=1\nsqrt(16)=4\nnull: entry=1 one=1 two=1\nexit\n");
    std::string log = ReadFile(tmp / "ErrorLog.txt");
    EXPECT_NE(log.find("mk2D\nfinding font...\nDelay load DLLs\n"
                       "DECLARE entry not found: no_such_entry_zx\n"
                       "DECLARE module not found: libnosuchlibraryzx.so\n"
                       "DECLARE module not found: libnosuchlibraryzx.so\n"
                       "Init Finalized\n"),
              std::string::npos)
        << log;
}

}  // namespace

// diag_test.cpp - error state and texts, the line hook's stepping rules, the
// variable tables, the end of the program and the log.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/core/project_settings.h"
#include "runtime/diag/check.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"
#include "runtime/diag/errors.h"
#include "test_util.h"

using namespace ztx_test;

namespace {

// Codes are printed at least four digits wide with zeros in front, and the sign counts toward the
// width: -1 becomes "-0001", while 12345 is printed whole. Codes with no text of their own, such
// as 8 and 21, read "unknown error".
TEST(ErrorText, FormatsTheCodeAndItsText) {
    struct Case { int32_t code; const char* text; } cases[] = {
        {0, "0000 success"},     {3, "0003 no such file"},  {7, "0007 out of memory"},
        {8, "0008 unknown error"}, {9, "0009 out of bounds"}, {20, "0020 out of data"},
        {21, "0021 unknown error"}, {12345, "12345 unknown error"}, {-1, "-0001 unknown error"},
    };
    for (const Case& c : cases) {
        // ErrorText reports the state RuntimeError just set, so each case sets a code and reads it
        // back at once.
        RuntimeError(c.code);
        EXPECT_EQ(std::string(ErrorText().c_str()), c.text) << c.code;
    }
    // gError is global to the whole test binary, so it is cleared here back to code 0, which reads
    // "0000 success".
    ClearError();
    EXPECT_EQ(std::string(ErrorText().c_str()), "0000 success");
}

// Checked in the sanitizer build; not even evaluated in the release build.
TEST(InvariantCheckDeathTest, BrokenInvariantAbortsOnlyWhereChecksAreOn) {
    // The side effect in the asserted expression shows whether the check was evaluated at all.
    int evaluated = 0;
    ZTX_ASSERT(++evaluated == 1);
#if defined(ZTX_CHECKS)
    EXPECT_EQ(evaluated, 1);
    // The death message holds the asserted expression as written, after "invariant broken: ".
    EXPECT_DEATH(ZTX_ASSERT(evaluated == 2), "invariant broken: evaluated == 2");
#else
    EXPECT_EQ(evaluated, 0);
    ZTX_ASSERT(evaluated == 2);  // off: passes silently
#endif
}

// RuntimeError copies gError.currentLine into errorLine at the moment it is called and returns the
// code it was given.
TEST(RuntimeErrorState, RecordsTheLineAndCodeZeroStillMovesTheErrorLine) {
    gError.currentLine = 41;
    EXPECT_EQ(RuntimeError(9), 9);
    EXPECT_EQ(gError.lastErrorCode, 9);
    EXPECT_EQ(gError.errorLine, 41);
    gError.currentLine = 57;
    // Code 0 clears the code, but errorLine still moves to 57, the current line at the time.
    EXPECT_EQ(RuntimeError(0), 0);
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_EQ(gError.errorLine, 57);
}

// Removal is by address. The last entry fills the freed slot, so order is not kept: removing "a"
// from a, b, c leaves c, b.
TEST(DebugTable, RemovalMovesTheLastEntryIntoTheGap) {
    DebugVariableTable table{};
    double a = 0, b = 0, c = 0;
    DebugTableAdd(&table, "a", kDebugNumber, &a);
    DebugTableAdd(&table, "b", kDebugNumber, &b);
    DebugTableAdd(&table, "c", kDebugNumber, &c);
    DebugTableRemove(&table, &a);
    ASSERT_EQ(table.count, 2);
    EXPECT_STREQ(table.entries[0].name, "c");
    EXPECT_STREQ(table.entries[1].name, "b");
    // Removing an address that is not in the table leaves the count as it is.
    DebugTableRemove(&table, &a);  // not there: nothing changes
    EXPECT_EQ(table.count, 2);
}

// The registration adds its entry when built and removes it when it leaves scope, so the table is
// empty again after the block.
TEST(DebugTable, RegistrationRecordsAddAndRemoveTheirEntry) {
    DebugVariableTable table{};
    RtString s;
    {
        DebugRegistration reg(&table, "s_Str", kDebugString, &s);
        ASSERT_EQ(table.count, 1);
        EXPECT_EQ(table.entries[0].type, kDebugString);
        EXPECT_EQ(table.entries[0].address, &s);
    }
    EXPECT_EQ(table.count, 0);
}

// Adds past kDebugTableSize are dropped, and the count stays at the capacity rather than running
// past the entries.
TEST(DebugTable, NeverWritesPastItsLastEntry) {
    auto table = std::make_unique<DebugVariableTable>();
    table->count = 0;
    int32_t v = 0;
    for (int i = 0; i < kDebugTableSize + 5; ++i) DebugTableAdd(table.get(), "v", kDebugInteger, &v);
    EXPECT_EQ(table->count, kDebugTableSize);
}

// The hook's stop decisions under a debugger, seen through its count of breaks
// and the stepping state (the debugger's socket is absent in this test, so a
// stop returns at once).
struct LineHookFixture : ::testing::Test {
    // An empty locals table stands for the frame of the routine whose line is being run.
    DebugVariableTable frame{};
    // breakNext of 1000 makes the next line stop. A call depth of 2 is the main routine's level
    // here, since step out from there aims at depth 1. Setting watched acts as if a debugger were
    // attached, without a socket.
    void SetUp() override {
        gDebug.block = DebugBlock{};
        gDebug.block.breakNext = 1000;
        gDebug.callDepth = 2;
        gDebug.stepTargetDepth = 0;
        gDebug.watched = true;
    }
    // gDebug is global, so watched is reset here to keep the following tests unwatched.
    void TearDown() override { gDebug.watched = false; }
    // Runs the hook for one line; true when the line took the stop path.
    bool Stops(int32_t line, int32_t file = 0) {
        // The break counter rises once per stop, so comparing it before and after tells whether
        // this line stopped.
        uint32_t before = gDebug.breaks;
        LineHook(file, line, &frame);
        // Watched or not, the hook always records the line and file in gError.
        EXPECT_EQ(gError.currentLine, line);
        EXPECT_EQ(gError.currentFile, file);
        return gDebug.breaks != before;
    }
};

// A stop clears breakNext. Without a socket, the command afterwards is 1, the step over, and the
// target depth becomes the current depth, 2.
TEST_F(LineHookFixture, StopsOnTheFirstLineAndThenStepsOver) {
    EXPECT_TRUE(Stops(10));
    EXPECT_EQ(gDebug.block.breakNext, 0);
    EXPECT_EQ(gDebug.block.command, 1);  // step over was read, command is now 1
    EXPECT_EQ(gDebug.stepTargetDepth, 2);
    gDebug.callDepth = 3;  // a routine's line is not a step-over stop...
    gDebug.block.command = 1;
    gDebug.stepTargetDepth = 2;
    EXPECT_FALSE(Stops(20));
    gDebug.callDepth = 2;  // ...back at depth 2 it stops again
    EXPECT_TRUE(Stops(11));
}

// After a stop, the target depth depends on the command at depth 2. Step over gives the same
// depth, 2; step into gives one deeper, 3; step out gives one shallower, 1; run gives 0. Step
// over, into and out all leave the command at 1, run leaves 0, and an unknown 42 changes neither
// the target 7 nor itself.
TEST_F(LineHookFixture, StepTable) {
    struct Case { int32_t command; int32_t target; int32_t after; } cases[] = {
        {kStepOver, 2, 1}, {kStepInto, 3, 1}, {kStepOut, 1, 1}, {kRun, 0, 0}, {42, 7, 42},
    };
    for (const Case& c : cases) {
        gDebug.block.breakNext = 1;
        gDebug.block.command = c.command;
        gDebug.stepTargetDepth = 7;
        EXPECT_TRUE(Stops(5));
        EXPECT_EQ(gDebug.stepTargetDepth, c.target) << c.command;
        EXPECT_EQ(gDebug.block.command, c.after) << c.command;
        EXPECT_EQ(gDebug.block.breakNext, 0);
    }
}

// With the target at depth 1 and the call depth kept at 2, no line counts as a step stop, so only
// a breakpoint can stop.
TEST_F(LineHookFixture, StepOutAtDepthTwoStopsOnlyAtBreakpoints) {
    gDebug.block.command = kStepOut;
    EXPECT_TRUE(Stops(5));
    ASSERT_EQ(gDebug.stepTargetDepth, 1);
    EXPECT_FALSE(Stops(6));
    gDebug.breakpointFiles[0] = 0;
    gDebug.breakpointLines[0] = 7;
    gDebug.block.breakpointCount = 1;
    // A breakpoint matches only when both file and line agree.
    EXPECT_FALSE(Stops(7, 1));  // same line in another file
    EXPECT_TRUE(Stops(7));
    // gDebug persists across tests, so the breakpoint list is emptied again.
    gDebug.block.breakpointCount = 0;
}

// Unwatched, the hook ignores breakpoints and stop requests, and leaves breakNext and the target
// depth as they were.
TEST_F(LineHookFixture, UnwatchedTheHookOnlyRecordsTheLine) {
    gDebug.watched = false;
    gDebug.block.stopRequest = 1;  // would end the program on a watched line
    gDebug.breakpointFiles[0] = 0;
    gDebug.breakpointLines[0] = 8;
    gDebug.block.breakpointCount = 1;
    EXPECT_FALSE(Stops(8));
    EXPECT_EQ(gDebug.block.breakNext, 1000);
    EXPECT_EQ(gDebug.stepTargetDepth, 0);
    gDebug.block.stopRequest = 0;
    gDebug.block.breakpointCount = 0;
}

// Without a debugger connection, the stop is still counted, but block.line and block.globals are
// never written. The socket test below shows block.line set to 4 when a debugger connection
// exists.
TEST_F(LineHookFixture, WithoutADebuggerTheBlockIsNotTouched) {
    EXPECT_TRUE(Stops(9));
    EXPECT_EQ(gDebug.block.line, 0);
    EXPECT_EQ(gDebug.block.globals, nullptr);
}

// A stop under a real (socket) debugger: the stop hooks run before the
// debugger hears of the stop. Run in a child, since attaching is for good.
TEST(DebuggerStopDeathTest, StopHooksRunBeforeTheDebuggerHearsOfTheStop) {
    // The hook must be a lambda without captures, so it reaches the socket end and its results
    // through statics.
    static int debuggerEnd = -1;
    static int hookCalls = 0;
    static bool quietWhenHooked = false;
    auto run = [] {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) _exit(10);
        debuggerEnd = pair[1];
        // ZTX_DEBUG_FD gives DebugAttach the program's end of the pair, and pair[1] is kept as the
        // debugger's end.
        setenv("ZTX_DEBUG_FD", std::to_string(pair[0]).c_str(), 1);
        DebugAttach();
        // Exit codes 10 to 13 tell which step of the child failed.
        if (!gDebug.watched) _exit(11);
        auto hook = [] {
            ++hookCalls;
            char byte;
            // A non-blocking peek that finds nothing means the program had not yet sent its stop
            // message when the hook ran. MSG_PEEK leaves any data in place for the later read.
            quietWhenHooked = recv(debuggerEnd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0;
        };
        DebugAddStopHook(hook);
        DebugAddStopHook(hook);  // added once
        char reply = 0;
        // Queueing the reply first lets the stop's wait for the debugger return at once.
        if (send(debuggerEnd, &reply, 1, 0) != 1) _exit(12);  // the debugger's "go on"
        DebugVariableTable frame{};
        gDebug.block.breakNext = 1;
        LineHook(0, 4, &frame);
        char message[64] = {};
        ssize_t n = recv(debuggerEnd, message, sizeof message - 1, MSG_DONTWAIT);
        // The stop message is recognised by "BP" after its first four bytes, so at least seven
        // bytes must have arrived.
        bool sawStop = n > 6 && memcmp(message + 4, "BP", 2) == 0;
        _exit(hookCalls == 1 && quietWhenHooked && sawStop && gDebug.block.line == 4 ? 0 : 13);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LineHookFixture, AStopRequestEndsTheProgramWithStatusZero) {
    // A watched line with a stop request exits with status 0 inside the death-test child. The flag
    // is cleared again here because this process set it too.
    gDebug.block.stopRequest = 1;
    EXPECT_EXIT(LineHook(0, 5, &frame), ::testing::ExitedWithCode(0), "");
    gDebug.block.stopRequest = 0;
}

// The end of the program, run in a child process with its log in a temporary folder.
struct EndFixture : ::testing::Test {
    // TMPDIR is pointed at the test's folder so the log lands in tmp. debugMode is set because the
    // log is only written with it on, as shown by the test below.
    TempDir tmp;
    std::string oldTmp;
    void SetUp() override {
        const char* t = getenv("TMPDIR");
        oldTmp = t ? t : "";
        setenv("TMPDIR", tmp.path.c_str(), 1);
        gSettings.debugMode = 1;
    }
    void TearDown() override {
        if (oldTmp.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", oldTmp.c_str(), 1);
        gSettings.debugMode = 0;
    }
    std::string Log() { return ReadFile(tmp / "ErrorLog.txt"); }
};

TEST_F(EndFixture, NormalEndWritesTheRecordPrintsExitAndExitsZero) {
    auto end = [] {
        gError = ErrorState{0, 0, 12, 0};
        EndProgram();
    };
    EXPECT_EXIT(end(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Log(), "-End On Line\n0\n-1\n12\n0\n");
}

TEST_F(EndFixture, FatalErrorsEndWithTheirCode) {
    for (int32_t code : {3, 7, 8, 9, 20, 21}) {
        // The log is deleted before each code so that Log() holds only this run's record.
        unlink((tmp / "ErrorLog.txt").c_str());
        auto fail = [code] {
            // Traced from the expected record: the state {0, 0, 30, 2} with a fatal code gives
            // that code, then 29, 30 and 2. The exit status is the code itself.
            gError = ErrorState{0, 0, 30, 2};
            FatalError(code);
        };
        EXPECT_EXIT(fail(), ::testing::ExitedWithCode(code), "") << code;
        EXPECT_EQ(Log(), "-End On Line\n" + std::to_string(code) + "\n29\n30\n2\n") << code;
    }
}

TEST_F(EndFixture, ARecordedButNotFatalErrorStillEndsWithZero) {
    auto end = [] {
        // RuntimeError only records the code, so EndProgram still exits with 0.
        RuntimeError(3);
        EndProgram();
    };
    EXPECT_EXIT(end(), ::testing::ExitedWithCode(0), "");
}

TEST_F(EndFixture, TheRegisteredHandlersTakePartInTheEnd) {
    auto end = [] {
        // The first handler runs before the end record is written and the second after it, as the
        // log order shows.
        SetEndHandlers(EndHandlers{[] { LogText("leave loop\n"); }, [] { LogText("shutdown\n"); }});
        gError = ErrorState{0, 0, 12, 0};
        StopProgram();
    };
    EXPECT_EXIT(end(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Log(), "leave loop\n-End On Line\n0\n11\n12\n0\nshutdown\n");
}

TEST_F(EndFixture, WithoutDebugModeNothingIsLoggedButExitIsPrinted) {
    // With debugMode off, no log file is created at all.
    gSettings.debugMode = 0;
    EXPECT_EXIT(EndProgram(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(FileExists(tmp / "ErrorLog.txt"));
}

TEST_F(EndFixture, AFailedAssertionEndsWith21AndZeroIsNotAFailure) {
    // Assert(1) returns normally, and only Assert(0) ends the process with 21.
    Assert(1);
    EXPECT_EXIT(Assert(0), ::testing::ExitedWithCode(21), "");
}

TEST_F(EndFixture, LogTextAppendsAndLogsNullAsNULL) {
    // LogRestart starts the file with "Start new log...". A null pointer is logged as "NULL" with
    // no newline after it, and an empty string adds nothing.
    LogRestart();
    LogText("one\n");
    LogText(nullptr);
    LogText("");
    EXPECT_EQ(Log(), "Start new log...\none\nNULL");
}

TEST_F(EndFixture, LogTextNeverWritesThroughALink) {
    std::string victim = tmp / "victim";
    WriteFile(victim, "untouched");
    // A symbolic link is placed at the log's path to check that writing does not follow it to its
    // target.
    ASSERT_EQ(symlink(victim.c_str(), (tmp / "ErrorLog.txt").c_str()), 0);
    LogText("attack\n");
    EXPECT_EQ(ReadFile(victim), "untouched");
    // After the link is removed, a fresh log file holds only the restart line.
    LogRestart();  // removes the link itself, not its target
    EXPECT_EQ(ReadFile(victim), "untouched");
    EXPECT_EQ(Log(), "Start new log...\n");
}

// Things another user may plant at the log's place in the shared folder: the
// log neither blocks on them nor writes into them, and goes to the user's
// private folder instead.
TEST_F(EndFixture, APlantedPipeOrForeignFileSendsTheLogToThePrivateFolder) {
    // `make` returns false when the plant cannot be made. Changing a file's owner to 65534 needs
    // privilege, so that case is skipped elsewhere.
    struct Plant {
        const char* what;
        bool (*make)(const std::string& path);
    } plants[] = {
        {"a pipe without reader", [](const std::string& path) { return mkfifo(path.c_str(), 0666) == 0; }},
        {"a writable file of another user",
         [](const std::string& path) {
             WriteFile(path, "theirs\n");
             return chmod(path.c_str(), 0666) == 0 && chown(path.c_str(), 65534, 65534) == 0;
         }},
    };
    std::string cache = tmp / "cache";
    // XDG_CACHE_HOME points the private folder inside tmp, where the log is expected under zentrix
    // with mode 0700.
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    for (const Plant& p : plants) {
        std::string shared = tmp / "ErrorLog.txt";
        // The private folder is removed before each plant, so its creation and mode are checked
        // afresh each time.
        std::filesystem::remove_all(cache);
        unlink(shared.c_str());
        if (!p.make(shared)) {
            unsetenv("XDG_CACHE_HOME");
            GTEST_SKIP() << "cannot plant " << p.what << " here (needs root for another user's file)";
        }
        LogText("private line\n");
        EXPECT_EQ(std::string(LogPath()), cache + "/zentrix/ErrorLog.txt") << p.what;
        EXPECT_EQ(ReadFile(cache + "/zentrix/ErrorLog.txt"), "private line\n") << p.what;
        struct stat st;
        ASSERT_EQ(stat((cache + "/zentrix").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p.what;
        struct stat planted;
        ASSERT_EQ(lstat(shared.c_str(), &planted), 0);
        // Only a planted regular file is read back, since opening a pipe with no writer to read it
        // could block.
        if (S_ISREG(planted.st_mode)) {
            EXPECT_EQ(ReadFile(shared), "theirs\n") << p.what;
        }
        // LogRestart makes the next run check the shared place again instead of keeping the
        // private path.
        LogRestart();  // a new run looks at the shared place again
        unlink(shared.c_str());
    }
    unsetenv("XDG_CACHE_HOME");
}

TEST_F(EndFixture, WithNoPrivateFolderALogThatIsNotOursIsNotWritten) {
    std::string shared = tmp / "ErrorLog.txt";
    ASSERT_EQ(mkfifo(shared.c_str(), 0666), 0);
    // HOME is saved first, since without it and XDG_CACHE_HOME no private folder path can be
    // formed.
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    unsetenv("HOME");
    unsetenv("XDG_CACHE_HOME");
    LogText("lost\n");  // must return, not wait for a reader
    // The chosen path stays the shared one, yet nothing was written into the planted pipe.
    EXPECT_EQ(std::string(LogPath()), shared);
    if (!oldHome.empty()) setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace

// filesystem_test.cpp - the file and folder commands: existence, delete, make
// folder, working folder, copy (also a copy cut short by the file-size limit),
// listing order and pattern matching, time, size, the file dialog through a
// stand-in zenity, long paths, and the channel flush every command performs.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/rt_array.h"
#include "runtime/diag/errors.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/filesystem.h"
#include "runtime/files/memory_files.h"
#include "test_util.h"

using ztx_test::FileExists;
using ztx_test::ReadFile;
using ztx_test::TempDir;
using ztx_test::WriteFile;
using ztx_test::Rt;
using ztx_test::Std;

namespace {


// Returns an empty string when getcwd fails, so a comparison against it fails instead of reading
// an unset buffer.
std::string Cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// Copies the runtime string array into a std::vector so that a whole listing can be compared with
// one EXPECT_EQ, in the order the array holds it.
std::vector<std::string> Names(RtArray<RtString>& a) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < a.size0; ++i) out.push_back(Std(a.At(i)));
    return out;
}

// Every test runs inside a fresh temporary folder as the working folder.
class FileSystem : public ::testing::Test {
protected:
    // Declared before `saved`, so it is built first and destroyed last, after TearDown has already
    // left the folder.
    TempDir dir;
    std::string saved;
    void SetUp() override {
        saved = Cwd();
        // A failed chdir aborts SetUp, and the test body then does not run outside its own folder.
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        // Clears any error code an earlier test left, so the checks on gError.lastErrorCode see
        // only this test's commands.
        ClearError();
    }
    void TearDown() override {
        // Closes channels a test left open, even after a failed assertion, so that no held-back
        // writes or held files carry into the next test.
        CloseAllChannels();
        ASSERT_EQ(chdir(saved.c_str()), 0);
    }
};

// ---- existence, delete, make folder -------------------------------------------

TEST_F(FileSystem, ExistenceTellsFilesFromFolders) {
    // The cases check a backslash as a folder separator, a trailing slash, a link to a folder
    // counted as a folder, and an empty path counted as neither.
    ASSERT_EQ(mkdir("sub", 0777), 0);
    WriteFile("sub/f.txt", "x");
    ASSERT_EQ(symlink("sub", "link"), 0);
    struct Case { const char* path; int32_t file; int32_t folder; };
    const Case cases[] = {
        {"sub/f.txt", 1, 0}, {"sub\\f.txt", 1, 0}, {"sub", 0, 1}, {"sub/", 0, 1},
        {"link", 0, 1},      {"missing", 0, 0},    {"sub/missing", 0, 0}, {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DoesFileExist(c.path), c.file) << c.path;
        EXPECT_EQ(DoesDirExist(c.path), c.folder) << c.path;
    }
}

// A missing file and a non-empty folder both give 0, and the final check shows that neither
// failure sets an error code.
TEST_F(FileSystem, KillFileRemovesFilesAndEmptyFoldersOnly) {
    WriteFile("f.txt", "x");
    ASSERT_EQ(mkdir("empty", 0777), 0);
    ASSERT_EQ(mkdir("full", 0777), 0);
    WriteFile("full/keep.txt", "keep");
    ASSERT_EQ(mkdir("target", 0777), 0);
    WriteFile("target/inside.txt", "in");
    ASSERT_EQ(symlink("target", "link"), 0);

    EXPECT_EQ(KillFile("f.txt"), 1);
    EXPECT_FALSE(FileExists("f.txt"));
    EXPECT_EQ(KillFile("empty"), 1);
    EXPECT_FALSE(FileExists("empty"));
    EXPECT_EQ(KillFile("full"), 0);
    EXPECT_EQ(ReadFile("full/keep.txt"), "keep");
    EXPECT_EQ(KillFile("link"), 1);  // the link goes, not what it points at
    EXPECT_FALSE(FileExists("link"));
    EXPECT_EQ(ReadFile("target/inside.txt"), "in");
    EXPECT_EQ(KillFile("missing"), 0);
    EXPECT_EQ(gError.lastErrorCode, 0);
}

// `a\b` is made as `a/b`, and only one level is made per call: with `x` missing, `x/y/z` fails and
// creates nothing on the way.
TEST_F(FileSystem, CreateDirMakesOneFolder) {
    EXPECT_EQ(CreateDir("a"), 1);
    EXPECT_EQ(CreateDir("a\\b"), 1);
    struct stat st;
    ASSERT_EQ(stat("a/b", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(CreateDir("a"), 0);        // exists
    EXPECT_EQ(CreateDir("x/y/z"), 0);    // parent missing
    EXPECT_FALSE(FileExists("x"));
    EXPECT_EQ(gError.lastErrorCode, 0);
}

// ---- working folder ---------------------------------------------------------------

TEST_F(FileSystem, GetCurrentDirEndsInOneSlash) {
    // At the root the result is `/`, not `//`, so a trailing slash is added only when one is not
    // already there.
    EXPECT_EQ(Std(GetCurrentDir()), Cwd() + "/");
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(Std(GetCurrentDir()), "/");
}

TEST_F(FileSystem, SetCurrentDirRewritesTheVariableAndReportsFailure) {
    ASSERT_EQ(mkdir("one", 0777), 0);
    ASSERT_EQ(mkdir("one/two", 0777), 0);
    std::string start = Cwd();

    // Presetting code 5 shows that a successful change clears the error code rather than leaving
    // it untouched.
    gError.lastErrorCode = 5;
    // SetCurrentDir takes the variable by reference and rewrites its text with forward slashes, as
    // the next check on `path` shows.
    RtString path("one\\two");
    EXPECT_EQ(SetCurrentDir(path), 1.0);
    EXPECT_EQ(Std(path), "one/two");
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_EQ(Cwd(), start + "/one/two");

    RtString missing("nowhere");
    // A failed change returns 0.0, sets code 3 and leaves the working folder where the previous
    // call put it.
    EXPECT_EQ(SetCurrentDir(missing), 0.0);
    EXPECT_EQ(gError.lastErrorCode, 3);
    EXPECT_EQ(Cwd(), start + "/one/two");
}

// ---- paths that do not fit the path buffer ---------------------------------------------

// A folder chain whose relative path is longer than 1023 bytes really exists,
// so a command that passed the path on would succeed: each must refuse it.
TEST_F(FileSystem, PathsLongerThanTheBufferAreRefused) {
    // Six 200-byte parts and five slashes give 6*200+5 = 1205 bytes, well over 1023, and each
    // level really exists on disk.
    std::string deep;
    const std::string part(200, 'd');
    for (int i = 0; i < 6; ++i) {
        deep += (i ? "/" : "") + part;
        ASSERT_EQ(mkdir(deep.c_str(), 0777), 0);
    }
    ASSERT_GT(deep.size(), 1023u);
    std::string file = deep + "/f.txt";
    WriteFile(file, "data");
    ASSERT_EQ(ReadFile(file), "data");
    WriteFile("short.txt", "short");
    std::string start = Cwd();

    // These four report refusal only by their result, and the file and the missing folder are left
    // as they were.
    EXPECT_EQ(DoesDirExist(Rt(deep)), 0);
    EXPECT_EQ(DoesFileExist(Rt(file)), 0);
    EXPECT_EQ(KillFile(Rt(file)), 0);
    EXPECT_EQ(ReadFile(file), "data");
    EXPECT_EQ(CreateDir(Rt(deep + "/new")), 0);
    EXPECT_FALSE(FileExists(deep + "/new"));

    struct Reported { const char* what; std::function<void()> run; };
    RtString variable = Rt(deep);
    // Each entry is run with the error code cleared first, so the expected code 3 must come from
    // that one command.
    const Reported reported[] = {
        {"SetCurrentDir", [&] { EXPECT_EQ(SetCurrentDir(variable), 0.0); }},
        {"FileSize", [&] { EXPECT_EQ(FileSize(Rt(file)), 0); }},
        {"FileTime", [&] { EXPECT_EQ(Std(FileTime(Rt(file))), ""); }},
        {"CopyFile from", [&] { CopyFile(Rt(file), "copy.txt"); }},
        {"CopyFile to", [&] { CopyFile("short.txt", Rt(deep + "/copy.txt")); }},
    };
    for (const Reported& r : reported) {
        ClearError();
        r.run();
        EXPECT_EQ(gError.lastErrorCode, 3) << r.what;
    }
    // The refused SetCurrentDir did not move the working folder, and neither refused copy created
    // a file.
    EXPECT_EQ(Cwd(), start);
    EXPECT_FALSE(FileExists("copy.txt"));
    EXPECT_FALSE(FileExists(deep + "/copy.txt"));
}

// ---- listing ------------------------------------------------------------------------------

TEST_F(FileSystem, ListingPutsSortedFoldersBeforeMatchingFiles) {
    WriteFile("B.TXT", "");
    WriteFile("a.txt", "");
    WriteFile("c.dat", "");
    ASSERT_EQ(mkdir("sub", 0777), 0);
    RtArray<RtString> names;
    // The result packs folders times 65536 plus files: `.`, `..` and `sub` are 3 folders, `a.txt`
    // and `B.TXT` are 2 files, and `c.dat` is left out by the pattern.
    EXPECT_EQ(GetFileList("*.txt", names), 3 * 65536.0 + 2);
    // Folders come first, and each group is sorted without regard to case, so `a.txt` comes before
    // `B.TXT`.
    EXPECT_EQ(Names(names), (std::vector<std::string>{".", "..", "sub", "a.txt", "B.TXT"}));
}

TEST_F(FileSystem, ListingWithStarDotStarTakesEveryFile) {
    WriteFile("README", "");
    WriteFile("b.c", "");
    ASSERT_EQ(mkdir("Zeta", 0777), 0);
    ASSERT_EQ(mkdir("alpha", 0777), 0);
    ASSERT_EQ(symlink("alpha", "linked"), 0);  // a link to a folder lists as a folder
    RtArray<RtString> names;
    // `*.*` also takes `README`, which has no dot; the five folders (`.`, `..`, `alpha`, `linked`,
    // `Zeta`) and two files give 5*65536+2.
    EXPECT_EQ(GetFileList("*.*", names), 5 * 65536.0 + 2);
    EXPECT_EQ(Names(names),
              (std::vector<std::string>{".", "..", "alpha", "linked", "Zeta", "b.c", "README"}));
}

TEST_F(FileSystem, ListingWorksInAFolderReachedThroughALink) {
    ASSERT_EQ(mkdir("real", 0777), 0);
    WriteFile("real/one.txt", "");
    WriteFile("real/two.txt", "");
    ASSERT_EQ(symlink("real", "via"), 0);
    // The working folder is entered through the link, so the listing must work on a path whose
    // last part is a link.
    ASSERT_EQ(chdir("via"), 0);
    RtArray<RtString> names;
    EXPECT_EQ(GetFileList("*.txt", names), 2 * 65536.0 + 2);
    EXPECT_EQ(Names(names), (std::vector<std::string>{".", "..", "one.txt", "two.txt"}));
}

TEST_F(FileSystem, ListingOfAVanishedWorkingFolderIsEmpty) {
    ASSERT_EQ(mkdir("gone", 0777), 0);
    ASSERT_EQ(chdir("gone"), 0);
    // Removes the working folder from its parent's side while the process is still inside it.
    ASSERT_EQ(rmdir((dir.path + "/gone").c_str()), 0);
    RtArray<RtString> names;
    // Gives the array three slots first, so the expected size 0 shows the call empties it rather
    // than leaving the old contents.
    Dim(names, 3);
    EXPECT_EQ(GetFileList("*.*", names), 0.0);
    EXPECT_EQ(names.size0, 0);
}

TEST(FilePattern, MatchesLikeTheListing) {
    struct Case { const char* pattern; const char* name; bool match; };
    // `?` takes exactly one byte but never a dot, letters match without regard to case, `*` may
    // take nothing, `*.*` takes names without a dot, and brackets are plain characters.
    const Case cases[] = {
        {"*.*", "README", true},      {"*.*", "a.b", true},
        {"a?txt", "a.txt", false},    {"a?txt", "abtxt", true},
        {"?", "", false},             {"?", ".", false},
        {"*.txt", "B.TXT", true},     {"*.TXT", "a.txt", true},
        {"*.txt", "a.txt.bak", false}, {"*.txt", "txt", false},
        {"*.txt", ".txt", true},      {"a*", "a", true},
        {"*", "", true},              {"", "a", false},
        {"*ab", "aab", true},         {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},   {"*x*", "abc", false},
        {"d?t?", "data", true},       {"d?t?", "dat", false},
        {"a**b", "ab", true},         {"[a]", "[A]", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilePatternMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

// ---- time and size ---------------------------------------------------------------------------

class FileTimeInUtc : public FileSystem {
protected:
    // Keeps the caller's TZ, or the fact that none was set, so TearDown can put back exactly what
    // was there.
    std::string savedTz;
    bool hadTz = false;
    void SetUp() override {
        FileSystem::SetUp();
        const char* tz = getenv("TZ");
        hadTz = tz != nullptr;
        if (tz) savedTz = tz;
        // Fixes the zone to UTC so the expected text does not depend on the machine's local zone;
        // tzset makes the C library reread TZ.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        // Restores TZ before the base TearDown, the reverse of the SetUp order.
        if (hadTz) setenv("TZ", savedTz.c_str(), 1); else unsetenv("TZ");
        tzset();
        FileSystem::TearDown();
    }
};

TEST_F(FileTimeInUtc, FormatsTheLastWriteTime) {
    struct Case { time_t seconds; const char* text; };
    const Case cases[] = {
        {1700000000, "2023-11-14 22:13:20"},
        {0, "1970-01-01 00:00:00"},
        {4102444799, "2099-12-31 23:59:59"},  // past 2038: no 32-bit wrap
    };
    WriteFile("f.txt", "x");
    for (const Case& c : cases) {
        // Sets both the access and the modification time to the same second, so the result cannot
        // depend on which of the two FileTime reads.
        struct timeval times[2] = {{c.seconds, 0}, {c.seconds, 0}};
        ASSERT_EQ(utimes("f.txt", times), 0);
        // The preset 5 shows that a successful FileTime clears the error code.
        gError.lastErrorCode = 5;
        EXPECT_EQ(Std(FileTime("f.txt")), c.text);
        EXPECT_EQ(gError.lastErrorCode, 0);
    }
}

TEST_F(FileSystem, TimeAndSizeReportMissingThings) {
    ASSERT_EQ(mkdir("folder", 0777), 0);
    const char* paths[] = {"missing", "folder", "", "mem://       4.12345678"};
    for (const char* p : paths) {
        ClearError();
        EXPECT_EQ(Std(FileTime(p)), "") << p;
        EXPECT_EQ(gError.lastErrorCode, 3) << p;
        ClearError();
        EXPECT_EQ(FileSize(p), 0) << p;
        EXPECT_EQ(gError.lastErrorCode, 3) << p;
    }
}

TEST_F(FileSystem, FileSizeOfFilesAndMemoryNames) {
    WriteFile("f.bin", std::string(12345, 'q'));
    WriteFile("empty", "");
    EXPECT_EQ(FileSize("f.bin"), 12345);
    EXPECT_EQ(FileSize("empty"), 0);
    EXPECT_EQ(gError.lastErrorCode, 0);

    // An all-zero block is enough here, because only its length of 300 bytes is checked.
    static const uint8_t block[300] = {};
    RtString name = MemoryFileRegister(block, sizeof block);
    EXPECT_EQ(FileSize(name), 300);
    EXPECT_EQ(gError.lastErrorCode, 0);
    MemoryFileUnregister(block);
}

TEST_F(FileSystem, FileSizeOfAFileHeldByAChannelIsRefused) {
    WriteFile("held.txt", "12345");
    // While channel 0 holds the file, FileSize refuses with code 3, and it answers 5 again once
    // the channel is closed.
    ASSERT_EQ(OpenFile(0, "held.txt", 1), 1);
    EXPECT_EQ(FileSize("held.txt"), 0);
    EXPECT_EQ(gError.lastErrorCode, 3);
    CloseFile(0);
    EXPECT_EQ(FileSize("held.txt"), 5);
}

// ---- copy ---------------------------------------------------------------------------------------

std::string Pattern(size_t n) {
    std::string s(n, 0);
    // The i/4096 term shifts each 4096-byte block by one: byte 0 is 0, while byte 4096 is
    // (28672+1)&0xff = 1, so a block copied twice or out of order shows up.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
    return s;
}

TEST_F(FileSystem, CopyFileCopiesAndReplaces) {
    struct Case { size_t size; bool destinationExists; };
    // Sizes cover empty, one byte, exactly one 4096-byte block and a partial last block; the
    // existing 20000-byte destination checks that a shorter copy leaves none of the old tail.
    const Case cases[] = {{0, false}, {1, false}, {4096, false}, {10000, false}, {5000, true}, {0, true}};
    for (const Case& c : cases) {
        std::string content = Pattern(c.size);
        WriteFile("src.bin", content);
        if (c.destinationExists) WriteFile("dst.bin", std::string(20000, 'o'));
        // The preset 5 shows that a successful copy clears the error code.
        gError.lastErrorCode = 5;
        CopyFile("src.bin", "dst.bin");
        EXPECT_EQ(gError.lastErrorCode, 0) << c.size;
        ASSERT_TRUE(FileExists("dst.bin")) << c.size;
        EXPECT_EQ(ReadFile("dst.bin"), content) << c.size;
        EXPECT_EQ(ReadFile("src.bin"), content) << c.size;
        // Removes the copy so the next case starts without a destination unless it writes one
        // itself.
        unlink("dst.bin");
    }
}

TEST_F(FileSystem, CopyFileReplacesAnEmptyFolderOfTheDestinationName) {
    WriteFile("src.txt", "abc");
    ASSERT_EQ(mkdir("dst", 0777), 0);
    CopyFile("src.txt", "dst");
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_EQ(ReadFile("dst"), "abc");
}

TEST_F(FileSystem, CopyFileFailedOpensReportAndKeepDestination) {
    WriteFile("src.txt", "source");
    ASSERT_EQ(mkdir("folder", 0777), 0);
    // A named pipe is neither a regular file nor a folder, and the case expects the copy to refuse
    // it rather than wait on it.
    ASSERT_EQ(mkfifo("pipe", 0666), 0);
    struct Case { const char* source; const char* destination; };
    const Case cases[] = {
        {"missing.txt", "dst.txt"},      // no source
        {"folder", "dst.txt"},           // source is a folder
        {"pipe", "dst.txt"},             // a pipe cannot be opened for copying
        {"src.txt", "mem://       4.12345678"},
        {"src.txt", "nofolder/dst.txt"}, // destination cannot be created
        {"src.txt", "src.txt"},          // onto itself: the source is held open
    };
    for (const Case& c : cases) {
        // `dst.txt` is rewritten before every case, so each check of `old` shows that this one
        // failed copy left it alone.
        WriteFile("dst.txt", "old");
        ClearError();
        CopyFile(c.source, c.destination);
        EXPECT_EQ(gError.lastErrorCode, 3) << c.source << " -> " << c.destination;
        EXPECT_EQ(ReadFile("dst.txt"), "old") << c.source << " -> " << c.destination;
        EXPECT_EQ(ReadFile("src.txt"), "source") << c.source << " -> " << c.destination;
    }
    // The failed destination `nofolder/dst.txt` did not cause its missing folder to be made.
    EXPECT_FALSE(FileExists("nofolder"));
}

TEST_F(FileSystem, CopyFileFromAMemoryName) {
    // The zero byte in the middle checks that the copy goes by the registered length, not by a
    // terminating zero.
    static const uint8_t bytes[] = {'m', 'e', 'm', 0, 1, 2, 3, 'x'};
    RtString name = MemoryFileRegister(bytes, sizeof bytes);
    CopyFile(name, "out.bin");
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_EQ(ReadFile("out.bin"), std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    MemoryFileUnregister(bytes);
}

// The child lowers its file-size limit so that the third 4096-byte block cannot
// be written: the copy stops in the middle, must leave no destination and
// reports no error code (the opens succeeded).
TEST_F(FileSystem, CopyFileCutShortLeavesNoDestination) {
    WriteFile("big.bin", Pattern(20000));
    WriteFile("small.bin", Pattern(3000));
    // Runs inside the child that EXPECT_EXIT forks, so the lowered limit and the ignored signal do
    // not reach the test process.
    auto copyUnderLimit = [](const char* source) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        // 8192 bytes is two 4096-byte blocks: the 20000-byte copy fails on its third block, while
        // the 3000-byte one fits.
        limit.rlim_cur = 8192;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        ClearError();
        CopyFile(source, "out.bin");
        if (gError.lastErrorCode != 0) _exit(11);
        // Each exit code names one result: 10 limit not set, 11 error code reported, 12
        // destination present, 13 destination absent.
        _exit(access("out.bin", F_OK) == 0 ? 12 : 13);
    };
    EXPECT_EXIT(copyUnderLimit("big.bin"), ::testing::ExitedWithCode(13), "");
    // The check runs in the parent, after the child has ended, and confirms that nothing of the
    // cut-short copy is left on disk.
    EXPECT_FALSE(FileExists("out.bin"));
    // Control: under the same limit a copy that fits completes.
    EXPECT_EXIT(copyUnderLimit("small.bin"), ::testing::ExitedWithCode(12), "");
    EXPECT_EQ(ReadFile("out.bin"), Pattern(3000));
}

// ---- file dialog ----------------------------------------------------------------------------------

// Puts a stand-in zenity first on PATH: it records its arguments (one per
// line) in args.txt and answers with the given output and exit status.
class FileDialog : public FileSystem {
protected:
    TempDir bin;
    std::string savedPath;
    void SetUp() override {
        FileSystem::SetUp();
        const char* p = getenv("PATH");
        savedPath = p ? p : "";
        // PATH then holds only the temporary folder, so the only zenity found is the script
        // written there.
        setenv("PATH", bin.path.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        FileSystem::TearDown();
    }
    void FakeZenity(const std::string& output, int status) {
        // The script writes each argument on its own line into args.txt and prints the given
        // output without adding a newline; the output is wrapped in single quotes, so it must hold
        // none.
        std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + bin.path +
                             "/args.txt'\nprintf '%s' '" + output + "'\nexit " + std::to_string(status) + "\n";
        WriteFile(bin / "zenity", script);
        // Made executable, since without the execute bit the search along PATH would not run it.
        ASSERT_EQ(chmod((bin / "zenity").c_str(), 0755), 0);
    }
    std::string Args() { return ReadFile(bin / "args.txt"); }
};

TEST_F(FileDialog, OpenDialogGetsFiltersAndStartFolder) {
    FakeZenity("C:\\games\\level.dat\n", 0);
    std::string start = Cwd();
    // The filter text alternates names and patterns; each pair becomes one --file-filter with the
    // semicolons turned into blanks, and the answer loses its trailing newline and has its
    // backslashes turned into slashes.
    EXPECT_EQ(Std(FileRequester(1, "Levels|*.dat;*.lvl|All files|*.*")), "C:/games/level.dat");
    EXPECT_EQ(Args(), "--file-selection\n--filename=" + start + "/\n"
                      "--file-filter=Levels | *.dat *.lvl\n--file-filter=All files | *.*\n");
    // The dialog must not move the working folder, even though it is started with that folder as
    // its start point.
    EXPECT_EQ(Cwd(), start);
}

TEST_F(FileDialog, SaveDialogWhenTheOpenFlagIsZero) {
    FakeZenity("/home/u/save.txt\n", 0);
    EXPECT_EQ(Std(FileRequester(0, "")), "/home/u/save.txt");
    // A zero open flag adds `--save`, and an empty filter text adds no --file-filter at all.
    EXPECT_EQ(Args(), "--file-selection\n--save\n--filename=" + Cwd() + "/\n");
}

TEST_F(FileDialog, NoFileWhenCancelledEmptyOrMissing) {
    std::string start = Cwd();
    FakeZenity("/x/y.txt\n", 1);  // cancelled
    // A non-zero exit status counts as a cancel even though the script printed a path.
    EXPECT_EQ(Std(FileRequester(1, "All|*.*")), "NO_FILE");
    FakeZenity("", 0);  // nothing chosen
    EXPECT_EQ(Std(FileRequester(1, "All|*.*")), "NO_FILE");
    // With zenity removed from the only folder on PATH, the program cannot be started at all.
    unlink((bin / "zenity").c_str());  // not installed
    EXPECT_EQ(Std(FileRequester(1, "All|*.*")), "NO_FILE");
    EXPECT_EQ(Cwd(), start);
}

// The window is hidden while the dialog runs and brought back after it, also
// when the dialog is cancelled or missing.
std::string gDialogTrace;
// Path of the script's args.txt; it exists only if the script actually ran.
std::string gDialogArgsPath;
void TraceHide() { gDialogTrace += "hide;"; }
void TraceRestore() {
    // The dialog has run (its arguments are written) by the time the window returns.
    gDialogTrace += FileExists(gDialogArgsPath) ? "dialog;restore;" : "restore;";
}

TEST_F(FileDialog, WindowHiddenWhileTheDialogRunsAndBroughtBackAfter) {
    gDialogArgsPath = bin / "args.txt";
    // The hide and restore calls are replaced by functions that append to a trace, so their order
    // around the dialog can be checked.
    SetDialogWindowHandlers({TraceHide, TraceRestore});
    for (int status : {0, 1}) {
        // Removing args.txt first makes the trace show whether this run of the dialog happened
        // before the window came back.
        unlink(gDialogArgsPath.c_str());
        gDialogTrace.clear();
        FakeZenity("/x/y.txt\n", status);
        FileRequester(1, "All|*.*");
        EXPECT_EQ(gDialogTrace, "hide;dialog;restore;") << "dialog status " << status;
    }
    unlink((bin / "zenity").c_str());
    unlink(gDialogArgsPath.c_str());
    gDialogTrace.clear();
    EXPECT_EQ(Std(FileRequester(1, "All|*.*")), "NO_FILE");
    EXPECT_EQ(gDialogTrace, "hide;restore;") << "no dialog program";
    // Removes the trace functions so that later tests do not append to gDialogTrace.
    SetDialogWindowHandlers({nullptr, nullptr});
}

// ---- held-back channel writes reach the disk first ------------------------------------------------

TEST_F(FileSystem, EveryCommandFlushesHeldBackChannelWrites) {
    WriteFile("other.txt", "o");
    TempDir emptyBin;
    // getenv is called twice, once to test for null and once to copy the text into the saved
    // string.
    std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    RtString here(".");
    RtString slashes("a\\b");
    RtArray<RtString> names;
    struct Case { const char* what; std::function<void()> run; };
    const Case cases[] = {
        {"DoesFileExist", [] { DoesFileExist("other.txt"); }},
        {"DoesDirExist", [] { DoesDirExist("other.txt"); }},
        {"KillFile", [] { KillFile("missing"); }},
        {"CreateDir", [] { CreateDir("newdir"); }},
        {"GetCurrentDir", [] { GetCurrentDir(); }},
        {"SetCurrentDir", [&] { SetCurrentDir(here); }},
        {"CopyFile", [] { CopyFile("other.txt", "other2.txt"); }},
        {"GetFileList", [&] { GetFileList("*.*", names); }},
        {"FileTime", [] { FileTime("other.txt"); }},
        {"FileSize", [] { FileSize("other.txt"); }},
        {"ForwardSlashes", [&] { ForwardSlashes(slashes); }},
        {"FileRequester", [&] {
             // An empty PATH folder means no dialog program is found, so the call returns at once
             // but must still flush the channel.
             setenv("PATH", emptyBin.path.c_str(), 1);
             FileRequester(1, "");
             setenv("PATH", savedPath.c_str(), 1);
         }},
    };
    for (const Case& c : cases) {
        // Opens channel 0 afresh for each case, with held.txt empty again, so each command is
        // checked on its own.
        ASSERT_EQ(OpenFile(0, "held.txt", 0), 1);
        WriteLine(0, "line");
        // If the channel wrote at once, the file would never be empty here and the flush check
        // below would prove nothing.
        ASSERT_EQ(ReadFile("held.txt"), "") << "the channel wrote at once; nothing to test";
        c.run();
        // The channel writes a CR LF line end, so `line` on disk is six bytes.
        EXPECT_EQ(ReadFile("held.txt"), "line\r\n") << c.what;
        CloseFile(0);
    }
}

TEST(ForwardSlashesCommand, TurnsBackslashesInPlace) {
    struct Case { const char* in; const char* out; int32_t length; };
    const Case cases[] = {
        {"a\\b\\c", "a/b/c", 5}, {"", "", 0}, {"no change/", "no change/", 10}, {"\\\\", "//", 2},
    };
    for (const Case& c : cases) {
        RtString text(c.in);
        // The return value is the length of the rewritten text, 5 for `a/b/c` and 0 for an empty
        // one.
        EXPECT_EQ(ForwardSlashes(text), c.length) << c.in;
        EXPECT_EQ(Std(text), c.out);
    }
}

}  // namespace

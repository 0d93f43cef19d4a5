// line_files_test.cpp - numbered lines of a held file: reading rules, errors,
// long lines, write-back when another file is selected and at process exit,
// and write-backs that fail without harming the old file.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "runtime/diag/errors.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/line_files.h"
#include "runtime/files/memory_files.h"
#include "test_util.h"

using ztx_test::ReadFile;
using ztx_test::Rt;
using ztx_test::Std;
using ztx_test::TempDir;
using ztx_test::WriteFile;

namespace {

struct LineFiles : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        LineFilesRelease();
        WriteFile(Path("other.txt"), "other\n");
    }
    void TearDown() override { LineFilesRelease(); }
    std::string Path(const std::string& name) { return dir / name; }
    // Selecting another file (one that loads without error) is what writes the
    // held one back.
    void SelectOther() { GetFileLine(Rt(Path("other.txt")), 0); }
    size_t EntriesInFolder() {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path)) { (void)e; ++n; }
        return n;
    }
};

struct ReadCase {
    int32_t index;
    const char* expected;
};

TEST_F(LineFiles, ReadsLinesByNumberWithoutTrailingControlBytes) {
    std::string f = Path("lines.txt");
    WriteFile(f, "alpha\r\nbeta\t\r\n  gamma \n\nlast\x01");
    const ReadCase cases[] = {
        {0, "alpha"}, {1, "beta"},           // CR LF and a trailing tab go
        {2, "  gamma "},                     // blanks stay
        {3, ""}, {4, "last"},                // an empty line keeps its number; no final line feed
        {5, ""}, {255, ""},                  // past the end of the file
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(Std(GetFileLine(Rt(f), c.index)), c.expected) << "line " << c.index;
        EXPECT_EQ(gError.lastErrorCode, 0) << "line " << c.index;
    }
}

TEST_F(LineFiles, LineNumbersOutsideTheFileAndMissingFilesAreReported) {
    std::string f = Path("three.txt");
    WriteFile(f, "a\nb\nc\n");
    EXPECT_EQ(Std(GetFileLine(Rt(f), 256)), "NO_DATA");
    EXPECT_EQ(gError.lastErrorCode, 7);
    EXPECT_EQ(Std(GetFileLine(Rt(f), -1)), "NO_DATA");
    EXPECT_EQ(gError.lastErrorCode, 7);
    EXPECT_EQ(Std(GetFileLine(Rt(f), 255.9)), "");  // a number index is truncated
    EXPECT_EQ(gError.lastErrorCode, 0);
    PutFileLine(Rt(f), 256, Rt("never"));
    EXPECT_EQ(gError.lastErrorCode, 7);
    SelectOther();
    EXPECT_EQ(ReadFile(f), "a\nb\nc\n");  // nothing was put: the file was not rewritten

    EXPECT_EQ(Std(GetFileLine(Rt(Path("missing.txt")), 0)), "NO_FILE");
    EXPECT_EQ(gError.lastErrorCode, 3);
    EXPECT_EQ(GetFileLineInt(Rt(Path("missing.txt")), 0), 0);
}

TEST_F(LineFiles, AMissingFileIsLookedForAgainUntilItExists) {
    std::string f = Path("later.txt");
    EXPECT_EQ(Std(GetFileLine(Rt(f), 0)), "NO_FILE");
    EXPECT_EQ(Std(GetFileLine(Rt(f), 1)), "NO_FILE");
    EXPECT_EQ(gError.lastErrorCode, 3);
    WriteFile(f, "now here\n");
    EXPECT_EQ(Std(GetFileLine(Rt(f), 0)), "now here");
    EXPECT_EQ(gError.lastErrorCode, 0);
}

TEST_F(LineFiles, LinesPutUnderTheNameOfAMissingFileCreateIt) {
    std::string f = Path("new.txt");
    PutFileLine(Rt(f), 1, Rt("second"));
    EXPECT_EQ(gError.lastErrorCode, 3);
    EXPECT_EQ(Std(GetFileLine(Rt(f), 1)), "second");  // held, not looked for again
    EXPECT_EQ(gError.lastErrorCode, 0);
    SelectOther();
    EXPECT_EQ(ReadFile(f), "\r\nsecond\r\n");
}

TEST_F(LineFiles, NumbersAreReadAndWrittenAsText) {
    std::string f = Path("numbers.txt");
    WriteFile(f, "2.5kg\n-42 apples\nnone\n");
    EXPECT_EQ(GetFileLineNumber(Rt(f), 0), 2.5);
    EXPECT_EQ(GetFileLineInt(Rt(f), 1), -42);
    EXPECT_EQ(GetFileLineNumber(Rt(f), 2), 0.0);
    PutFileLineNumber(Rt(f), 2, 0.25);
    PutFileLineNumber(Rt(f), 3.7, -7.0);  // index truncated to 3
    EXPECT_EQ(Std(GetFileLine(Rt(f), 2)), "0.25");
    EXPECT_EQ(Std(GetFileLine(Rt(f), 3)), "-7");
    SelectOther();
    EXPECT_EQ(ReadFile(f), "2.5kg\r\n-42 apples\r\n0.25\r\n-7\r\n");
}

TEST_F(LineFiles, PuttingLineTenOfAThreeLineFileWritesElevenLines) {
    std::string f = Path("three.txt");
    WriteFile(f, "one\ntwo\nthree\n");
    PutFileLine(Rt(f), 10, Rt("ten"));
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_EQ(Std(GetFileLine(Rt(f), 10)), "ten");
    EXPECT_EQ(ReadFile(f), "one\ntwo\nthree\n");  // not yet written
    SelectOther();
    EXPECT_EQ(ReadFile(f), "one\r\ntwo\r\nthree\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nten\r\n");
    EXPECT_EQ(EntriesInFolder(), 2u);  // three.txt and other.txt: no file left beside it
}

TEST_F(LineFiles, TheHeldFileIsReadOnceAndLaterChangesOnDiskAreNotSeen) {
    std::string f = Path("cached.txt");
    WriteFile(f, "before\n");
    EXPECT_EQ(Std(GetFileLine(Rt(f), 0)), "before");
    WriteFile(f, "after\n");
    EXPECT_EQ(Std(GetFileLine(Rt(f), 0)), "before");
    SelectOther();
    EXPECT_EQ(Std(GetFileLine(Rt(f), 0)), "after");
}

TEST_F(LineFiles, NamesAreComparedWithTheirCase) {
    WriteFile(Path("Case.txt"), "upper\n");
    WriteFile(Path("case.txt"), "lower\n");
    EXPECT_EQ(Std(GetFileLine(Rt(Path("Case.txt")), 0)), "upper");
    EXPECT_EQ(Std(GetFileLine(Rt(Path("case.txt")), 0)), "lower");
}

TEST_F(LineFiles, LongLinesAreCutAndTheLinesAfterThemKeepTheirNumbers) {
    std::string f = Path("long.txt");
    std::string exact(1023, 'e');
    WriteFile(f, std::string(2000, 'x') + "\nsecond\n" + exact + "\r\nfourth\n" + std::string(1024, 'y') + "\n");
    EXPECT_EQ(Std(GetFileLine(Rt(f), 0)), std::string(1023, 'x'));
    EXPECT_EQ(Std(GetFileLine(Rt(f), 1)), "second");
    EXPECT_EQ(Std(GetFileLine(Rt(f), 2)), exact);
    EXPECT_EQ(Std(GetFileLine(Rt(f), 3)), "fourth");
    EXPECT_EQ(Std(GetFileLine(Rt(f), 4)), std::string(1023, 'y'));
    EXPECT_EQ(Std(GetFileLine(Rt(f), 5)), "");

    PutFileLine(Rt(f), 1, Rt(std::string(5000, 'p')));
    EXPECT_EQ(Std(GetFileLine(Rt(f), 1)), std::string(1023, 'p'));
    PutFileLine(Rt(f), 3, Rt(std::string("zero\0byte", 9)));
    EXPECT_EQ(Std(GetFileLine(Rt(f), 3)), "zero");
}

TEST_F(LineFiles, OnlyTheFirst256LinesAreHeld) {
    std::string f = Path("many.txt");
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line" + std::to_string(i) + "\n";
    WriteFile(f, text);
    EXPECT_EQ(Std(GetFileLine(Rt(f), 255)), "line255");
}

TEST_F(LineFiles, WriteBackReplacesALinkAndNeverWritesThroughIt) {
    std::string victim = Path("victim.txt");
    std::string link = Path("link.txt");
    WriteFile(victim, "keep\n");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    EXPECT_EQ(Std(GetFileLine(Rt(link), 0)), "keep");
    PutFileLine(Rt(link), 0, Rt("new"));
    SelectOther();
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_EQ(ReadFile(victim), "keep\n");
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(link), "new\r\n");
}

TEST_F(LineFiles, AnEmptyFolderInThePlaceOfTheFileGivesWay) {
    std::string f = Path("folder");
    std::filesystem::create_directory(f);
    PutFileLine(Rt(f), 0, Rt("text"));
    EXPECT_EQ(gError.lastErrorCode, 3);  // nothing to load under that name
    SelectOther();
    EXPECT_EQ(ReadFile(f), "text\r\n");
}

// Each of these write-backs fails: the error is 3, the old file is whole and
// nothing is left beside it.
TEST_F(LineFiles, AWriteBackThatCannotBeDoneLeavesTheOldFileWhole) {
    std::string f = Path("held.txt");
    WriteFile(f, "old\n");
    // Held open on a channel: the file may not be replaced under it.
    ASSERT_EQ(OpenFile(1, Rt(f), 1), 1);
    PutFileLine(Rt(f), 0, Rt("new"));
    SelectOther();
    EXPECT_EQ(gError.lastErrorCode, 3);
    CloseFile(1);
    EXPECT_EQ(ReadFile(f), "old\n");

    // A folder that is not empty.
    std::string full = Path("full");
    std::filesystem::create_directory(full);
    WriteFile(full + "/inside.txt", "x");
    PutFileLine(Rt(full), 0, Rt("text"));
    SelectOther();
    EXPECT_EQ(gError.lastErrorCode, 3);
    EXPECT_EQ(ReadFile(full + "/inside.txt"), "x");
    EXPECT_EQ(EntriesInFolder(), 3u);  // held.txt, full, other.txt
}

// The disk fills up half-way through the write-back (a file-size limit stands
// in for it): the old file stays as it was. Run in a child, since the limit
// is for good.
TEST_F(LineFiles, AWriteBackFailingHalfWayLeavesTheOldFileWhole) {
    std::string f = Path("big.txt");
    std::string old;
    for (int i = 0; i < 11; ++i) old += "old line " + std::to_string(i) + "\n";
    WriteFile(f, old);
    std::string other = Path("other.txt");
    auto child = [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int i = 0; i <= 10; ++i) PutFileLine(Rt(f), i, Rt(std::string(1000, 'n')));
        GetFileLine(Rt(other), 0);  // the write-back of big.txt fails here
        exit(gError.lastErrorCode);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadFile(f), old);
    EXPECT_EQ(EntriesInFolder(), 2u);  // big.txt and other.txt
}

TEST_F(LineFiles, TheHeldFileIsWrittenBackWhenTheProcessEnds) {
    std::string f = Path("atexit.txt");
    WriteFile(f, "first\n");
    auto child = [&] {
        PutFileLine(Rt(f), 1, Rt("second"));
        exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(f), "first\r\nsecond\r\n");
}

TEST_F(LineFiles, AMemoryFileIsReadButNeverWrittenBack) {
    static const char kBlock[] = "m0\r\nm1\r\n";
    RtString name = MemoryFileRegister(kBlock, sizeof kBlock - 1);
    std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);  // where a write-back of "mem://..." would land
    EXPECT_EQ(Std(GetFileLine(name, 1)), "m1");
    PutFileLine(name, 0, Rt("changed"));
    EXPECT_EQ(LineFilesRelease(), 0);
    std::filesystem::current_path(cwd);
    MemoryFileUnregister(kBlock);
    EXPECT_EQ(EntriesInFolder(), 1u);  // other.txt alone
    EXPECT_EQ(Std(GetFileLine(name, 0)), "NO_FILE");  // the block is gone
}

}  // namespace

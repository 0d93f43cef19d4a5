// channels_test.cpp - the numbered file channels: line reading and writing,
// binary forms, open modes and their errors, seeking, memory channels, the
// record operations the loaders use, and that held-back writes are on disk
// whenever anything could look (close, other opens, fatal ends, full disks).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/diag/end_program.h"
#include "runtime/diag/errors.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/memory_files.h"
#include "test_util.h"

using namespace ztx_test;

namespace {

// Passes the string's bytes with its full size, so a zero byte inside, as in "x\0y", is part of
// the text rather than its end.
RtString R(const std::string& s) { return RtString(s.data(), static_cast<uint32_t>(s.size())); }
// Builds the std::string from the buffer and the stored length, so zero bytes inside a read line
// or a read string survive the comparison.
std::string S(const RtString& s) { return std::string(s.buffer, s.length); }

// The channel numbers are shared by the whole process, so every test leaves them as it found them:
// a channel left open or an error code left set would change the next test's opens and checks.
class Channels : public ::testing::Test {
protected:
    TempDir tmp;
    // Closing comes first so that any error the closes set is cleared too.
    void TearDown() override {
        CloseAllChannels();
        ClearError();
    }
    // Writes `bytes` to a fresh file and opens it for reading on `channel`.
    std::string OpenWith(uint32_t channel, const std::string& bytes, const char* name = "in.txt") {
        // The file is written before the open because mode 1 opens for reading only and fails on a
        // missing file, and OpenWith expects the open to report 1.
        std::string path = tmp / name;
        WriteFile(path, bytes);
        EXPECT_EQ(OpenFile(channel, R(path), 1), 1) << path;
        return path;
    }
};

// ---- reading lines ---------------------------------------------------------

struct LineStep {
    std::string text;
    // Counts every byte consumed, line ending included. For "a\r\nb\nc" the reads leave 3, 5 and
    // then 7, which is one past the size of 6 when the last line has no ending.
    int64_t position;  // after the read
};

TEST_F(Channels, ReadLineSplitsLinesAndTracksPositions) {
    // Lengths sit on the edges the reader keeps: a line is handed out in pieces of at most 1,024
    // bytes. For 1,500 x plus LF, the first read gives 1,024 at position 1024 with no ending
    // consumed, and the second gives 476 at 1501.
    std::string x1500(1500, 'x'), y1024(1024, 'y'), z63(63, 'z'), w64(64, 'w'), v128(128, 'v');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<LineStep> steps;
    } cases[] = {
        {"mixed endings, last line without one", "a\r\nb\nc", {{"a", 3}, {"b", 5}, {"c", 7}}},
        {"empty lines", "\n\r\n", {{"", 1}, {"", 3}}},
        {"1500 characters come as 1024 then 476", x1500 + "\n", {{std::string(1024, 'x'), 1024}, {std::string(476, 'x'), 1501}}},
        {"exactly 1024 then the line feed alone", y1024 + "\n", {{y1024, 1024}, {"", 1025}}},
        {"63 characters + CR LF: CR ends the first piece", z63 + "\r\n", {{z63, 65}}},
        {"last line of 64 without ending", "a\n" + w64, {{"a", 2}, {w64, 67}}},
        {"last line of 128 without ending", v128, {{v128, 129}}},
        {"last line ending in CR alone", "abc\r", {{"abc", 5}}},
        {"a zero byte ends the text", std::string("ab\0cd\nef\n", 9), {{"ab", 6}, {"ef", 9}}},
        {"CR not before LF stays", "a\rb\n", {{"a\rb", 4}}},
    };
    // Every case reuses channel 2 and closes it at the end, so the next OpenWith starts on a
    // closed channel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWith(2, c.bytes);
        RtString line;
        for (const LineStep& step : c.steps) {
            // Checked before each read because a read at the end of the file ends the program with
            // code 3.
            ASSERT_EQ(EndOfFile(2), 0);
            ReadLine(2, line);
            EXPECT_EQ(S(line), step.text);
            // A zero byte ends the text but not the read. With "ab\0cd\nef\n" the first line is
            // "ab", yet the position is 6 because "cd" and the LF are consumed as well.
            EXPECT_EQ(FilePosition(2), step.position);
        }
        // End of file is reported both at the exact size and one past it, after a last line with
        // no ending.
        EXPECT_EQ(EndOfFile(2), 1);
        EXPECT_EQ(CloseFile(2), 1);
    }
}

// What the text cannot show: a line cut at 1,024 bytes, and a zero byte that
// ended the text (also where the two meet at the end of a piece).
TEST_F(Channels, LastLineShapeTellsCutLinesAndZeroBytes) {
    // A 1,022-byte and a 1,023-byte run put the zero byte just inside, or at the very end of, a
    // 1,024-byte piece.
    std::string a1022(1022, 'a'), b1023(1023, 'b');
    const std::string zero(1, '\0');
    struct Step { bool cut; bool zeroByte; };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Step> steps;
    } cases[] = {
        {"plain lines", "abc\r\nd\n", {{false, false}, {false, false}}},
        {"zero last before CR LF", "abc" + zero + "\r\nd", {{false, true}, {false, false}}},
        {"zero first", zero + "abc\n", {{false, true}}},
        {"1023 bytes with a zero at 1022, then LF", a1022 + zero + "\nx\n", {{false, true}, {false, false}}},
        {"1024 bytes with a zero at 1023 go on", b1023 + zero + "tail\n", {{true, true}, {false, false}}},
        {"1024 bytes with a zero at 1022 go on", a1022 + zero + "ztail\n", {{true, true}, {false, false}}},
        {"2000 bytes", std::string(2000, 'c') + "\n", {{true, false}, {false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWith(2, c.bytes);
        RtString line;
        for (const Step& step : c.steps) {
            ASSERT_EQ(EndOfFile(2), 0);
            ReadLine(2, line);
            // The shape describes only the read just made, so it is taken right after each
            // ReadLine.
            LineReadShape shape = LastLineShape(2);
            EXPECT_EQ(shape.cut, step.cut);
            EXPECT_EQ(shape.zeroByte, step.zeroByte);
        }
        EXPECT_EQ(EndOfFile(2), 1);
        EXPECT_EQ(CloseFile(2), 1);
    }
}

TEST_F(Channels, ReadLineAtTheEndEndsTheProgramWithCode3) {
    OpenWith(0, "one\n");
    RtString line;
    ReadLine(0, line);
    // EXPECT_EXIT runs the fatal read in a child process, so channel 0 in this process stays open
    // until TearDown.
    EXPECT_EXIT(ReadLine(0, line), ::testing::ExitedWithCode(3), "");
    // A last line without ending leaves the position past the size: also fatal.
    OpenWith(1, "tail", "b.txt");
    // "tail" is four bytes, and the read leaves the position at 5, past the size.
    ReadLine(1, line);
    EXPECT_EQ(S(line), "tail");
    EXPECT_EXIT(ReadLine(1, line), ::testing::ExitedWithCode(3), "");
}

// A pipe reports no size: its lines are read until the writer closes it, past
// the 64 KiB read-ahead, the last line without an ending included; an empty
// pipe is at its end at once.
TEST_F(Channels, APipeIsReadToItsEnd) {
    // About 200 KB of lines, far more than the 64 KiB read-ahead, so the reader must refill many
    // times from a pipe that reports no size.
    std::string lots;
    for (int i = 0; i < 20000; ++i) lots += "line " + std::to_string(i) + "\n";
    for (const std::string& bytes : {lots + "last without ending", std::string()}) {
        SCOPED_TRACE(bytes.size());
        int fds[2];
        // The writer is a forked child that sends the bytes in 1,000-byte pieces and leaves with
        // _exit. It therefore runs none of this process's exit handling, so nothing it inherited
        // is flushed or closed twice.
        ASSERT_EQ(pipe(fds), 0);
        pid_t writer = fork();
        if (writer == 0) {
            close(fds[0]);
            size_t done = 0;
            while (done < bytes.size()) {  // in small pieces, so reads find the pipe empty at times
                size_t n = std::min<size_t>(1000, bytes.size() - done);
                if (write(fds[1], bytes.data() + done, n) != static_cast<ssize_t>(n)) _exit(1);
                done += n;
            }
            _exit(0);
        }
        // The parent's write end must be closed: otherwise the pipe never reports end of input,
        // and EndOfFile would never become 1.
        close(fds[1]);
        // OpenFile takes a name, so the pipe's read end is reached through its /proc/self/fd
        // entry.
        ASSERT_EQ(OpenFile(1, R("/proc/self/fd/" + std::to_string(fds[0])), 1), 1);
        std::string got;
        RtString line;
        int lines = 0;
        // The limit of 20,001 lines stops the loop even if the end is never reported.
        while (EndOfFile(1) == 0 && lines <= 20001) {
            ReadLine(1, line);
            got += S(line) + "\n";
            ++lines;
        }
        CloseFile(1);
        close(fds[0]);
        waitpid(writer, nullptr, 0);
        // There are 20,000 numbered lines plus "last without ending". Each read line is given back
        // an LF, so the text collected equals the bytes sent plus one LF.
        EXPECT_EQ(lines, bytes.empty() ? 0 : 20001);
        EXPECT_TRUE(got == (bytes.empty() ? std::string() : bytes + "\n"));
    }
}

TEST_F(Channels, ReadLineIntAndNumberTakeTheLeadingNumber) {
    // Leading spaces are skipped and reading stops at the first character that cannot continue the
    // number. "-3.5e1x" gives -35, and "nothing" gives 0 without failing.
    OpenWith(0, "  42abc\n-3.5e1x\nnothing\n");
    EXPECT_EQ(ReadLineInt(0), 42);
    EXPECT_DOUBLE_EQ(ReadLineNumber(0), -35.0);
    EXPECT_EQ(ReadLineInt(0), 0);
}

TEST_F(Channels, ManyLinesAcrossTheReadAheadComeBackIntact) {
    std::string all, path = tmp / "many.txt";
    std::vector<std::string> lines;
    // Line lengths cycle from 0 to 96 plus the number. Every third line, where i % 3 is 0, ends in
    // a lone LF and the others in CR LF, so both endings fall across refill boundaries.
    for (int i = 0; i < 5000; ++i) {
        lines.push_back(std::string(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26)) + std::to_string(i));
        all += lines.back() + (i % 3 ? "\r\n" : "\n");
    }
    WriteFile(path, all);
    ASSERT_EQ(OpenFile(0, R(path), 1), 1);
    RtString line;
    for (const std::string& expected : lines) {
        ASSERT_EQ(EndOfFile(0), 0);
        ReadLine(0, line);
        ASSERT_EQ(S(line), expected);
    }
    EXPECT_EQ(EndOfFile(0), 1);
    // The last line has an ending, so the final position equals the size exactly.
    EXPECT_EQ(FilePosition(0), static_cast<int64_t>(all.size()));
}

// ---- writing ---------------------------------------------------------------

TEST_F(Channels, WriteLineEndsWithCrLfAndWriteStringWritesBytesOnly) {
    std::string path = tmp / "out.txt";
    // Mode 0 opens for writing and truncates.
    ASSERT_EQ(OpenFile(0, R(path), 0), 1);
    WriteLine(0, R(""));
    WriteLine(0, R("abc"));
    WriteString(0, R(std::string("x\0y", 3)));
    WriteString(0, R(""));
    EXPECT_EQ(FilePosition(0), 0);  // writes do not move the tracked position
    EXPECT_EQ(EndOfFile(0), 1);
    ASSERT_EQ(CloseFile(0), 1);
    // The expected 10 bytes are CR LF (2), then "abc" with CR LF (5), then x, a zero byte and y
    // (3). The empty WriteString adds nothing.
    EXPECT_EQ(ReadFile(path), std::string("\r\nabc\r\nx\0y", 10));
}

TEST_F(Channels, WriteModeTruncatesAndAppendModeAppends) {
    std::string path = tmp / "f.txt";
    WriteFile(path, "old\r\n");
    // Mode -1 appends after the existing bytes.
    ASSERT_EQ(OpenFile(0, R(path), -1), 1);
    WriteLine(0, R("new"));
    CloseFile(0);
    EXPECT_EQ(ReadFile(path), "old\r\nnew\r\n");
    ASSERT_EQ(OpenFile(0, R(path), 0), 1);
    EXPECT_EQ(ReadFile(path), "");  // emptied at open, before any write
    WriteLine(0, R("fresh"));
    CloseFile(0);
    EXPECT_EQ(ReadFile(path), "fresh\r\n");
    std::string created = tmp / "created.txt";
    ASSERT_EQ(OpenFile(0, R(created), -1), 1);  // append creates a missing file
    WriteString(0, R("z"));
    CloseFile(0);
    EXPECT_EQ(ReadFile(created), "z");
    // Write mode removes an empty folder of that name; a folder with contents stays.
    std::string empty = tmp / "empty", full = tmp / "full";
    ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
    WriteFile(full + "/inside", "i");
    ASSERT_EQ(OpenFile(0, R(empty), 0), 1);
    WriteString(0, R("now a file"));
    CloseFile(0);
    EXPECT_EQ(ReadFile(empty), "now a file");
    ClearError();
    // ClearError first, so the code 3 that is checked comes from this refused open.
    EXPECT_EQ(OpenFile(0, R(full), 0), 0);
    EXPECT_EQ(gError.lastErrorCode, 3);
}

TEST_F(Channels, BinaryWritesAreLittleEndianOfTheStatedSize) {
    struct Case {
        void (*write)(uint32_t, int32_t);
        int32_t value;
        std::string bytes;
    } cases[] = {
        {WriteUInt8, 300, "\x2c"},
        {WriteInt8, -1, "\xff"},
        {WriteInt16, -2, "\xfe\xff"},
        {WriteUInt16, 0x12345, "\x45\x23"},
        {WriteInt32, 0x01020304, "\x04\x03\x02\x01"},
        {WriteUInt32, -2, "\xfe\xff\xff\xff"},
    };
    std::string path = tmp / "bin";
    std::string expected;
    ASSERT_EQ(OpenFile(0, R(path), 0), 1);
    for (const Case& c : cases) {
        c.write(0, c.value);
        expected += c.bytes;
    }
    // 1.5 as an IEEE single is 0x3fc00000, and -2.0 as a double is 0xc000000000000000. Both are
    // stored low byte first.
    WriteFloat(0, 1.5);
    expected += std::string("\x00\x00\xc0\x3f", 4);
    WriteDouble(0, -2.0);
    expected += std::string("\x00\x00\x00\x00\x00\x00\x00\xc0", 8);
    CloseFile(0);
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(Channels, BinaryReadsExtendAsTheirTypeSays) {
    std::string bytes("\xfe\xff\xfe\xff\xff\xff\x80\x80\xfe\xff\xff\xff", 12);
    bytes += std::string("\x00\x00\xc0\x3f", 4) + std::string("\x00\x00\x00\x00\x00\x00\x00\xc0", 8);
    OpenWith(0, bytes);
    // The same bytes give different values by type: fe ff is -2 signed and 65534 unsigned, and 80
    // is 128 unsigned and -128 signed.
    EXPECT_EQ(ReadInt16(0), -2);
    EXPECT_EQ(ReadUInt16(0), 65534);
    EXPECT_EQ(ReadUInt8(0), 255);
    EXPECT_EQ(ReadInt8(0), -1);
    EXPECT_EQ(ReadUInt8(0), 128);
    EXPECT_EQ(ReadInt8(0), -128);
    EXPECT_EQ(ReadUInt32(0), -2);
    EXPECT_DOUBLE_EQ(ReadFloat(0), 1.5);
    EXPECT_DOUBLE_EQ(ReadDouble(0), -2.0);
    // The position adds up as 2+2+1+1+1+1+4+4+8 = 24, the whole file, so the next read ends the
    // program.
    EXPECT_EQ(FilePosition(0), 24);
    EXPECT_EXIT(ReadInt8(0), ::testing::ExitedWithCode(3), "");
}

TEST_F(Channels, ReadStringGivesExactlyCountBytes) {
    OpenWith(0, std::string("ab\0cdef", 7));
    RtString out("keep");
    // Channel 99 is out of range. The read does not end the program only because a count of zero
    // or less returns an empty string first.
    ReadString(99, 0, out);  // count <= 0: empty at once, channel never checked
    EXPECT_EQ(out.length, 0u);
    ReadString(0, 4, out);
    EXPECT_EQ(S(out), std::string("ab\0c", 4));
    EXPECT_EQ(FilePosition(0), 4);
    // The fatal read runs in a child, so the position here is still 4 and the three bytes that are
    // left can still be read.
    EXPECT_EXIT(ReadString(0, 4, out), ::testing::ExitedWithCode(3), "");
    ReadString(0, 3, out);
    EXPECT_EQ(S(out), "def");
}

// ---- opening -----------------------------------------------------------------

TEST_F(Channels, OpenFailuresReportTheRightCode) {
    std::string held = tmp / "held.txt";
    WriteFile(held, "x\n");
    // Channel 0 holds the file open for reading for the whole table, which is what the "held by
    // another channel" cases run into.
    ASSERT_EQ(OpenFile(0, R(held), 1), 1);
    struct Case {
        const char* name;
        std::string path;
        int32_t mode;
        int32_t code;
    } cases[] = {
        {"missing file for reading", tmp / "missing.txt", 1, 3},
        {"folder for reading", tmp.path, 1, 3},
        {"file held by another channel, reading", held, 1, 0},
        {"file held by another channel, writing", held, 0, 3},
        {"file held by another channel, appending", held, -1, 3},
        {"memory name for writing", "mem://       4.12345678", 0, 3},
        {"memory name for appending", "mem://       4.12345678", -1, 3},
        {"missing folder for writing", tmp / "no/such/file", 0, 3},
        {"path of 1024 bytes", tmp.path + "/" + std::string(1100, 'p'), 1, 3},
        {"empty path", "", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each open starts from code 99, so the check shows the code that open set. A read of the
        // held file fails with the code set to 0.
        RuntimeError(99);
        EXPECT_EQ(OpenFile(1, R(c.path), c.mode), 0);
        EXPECT_EQ(gError.lastErrorCode, c.code);
    }
    EXPECT_EQ(ReadFile(held), "x\n");  // refused writes did not touch it
    // Opening a channel that is already open closes it first, so reopening channel 0 on the same
    // file succeeds.
    EXPECT_EQ(OpenFile(0, R(held), 1), 1);  // the same channel reopens: it closes first
    // After all the refusals, channel 1 still opens normally.
    EXPECT_EQ(OpenFile(1, R(tmp / "other.txt"), 0), 1);
}

TEST_F(Channels, BackslashesBecomeSlashes) {
    WriteFile(tmp / "b.txt", "hello\n");
    ASSERT_EQ(OpenFile(0, R(tmp.path + "\\b.txt"), 1), 1);
    RtString line;
    ReadLine(0, line);
    EXPECT_EQ(S(line), "hello");
}

TEST_F(Channels, ChannelNumbersAboveSeven) {
    RtString line;
    EXPECT_EQ(OpenFile(8, R("x"), 1), 0);
    EXPECT_EQ(gError.lastErrorCode, 7);
    // The channel is unsigned, so -1 arrives as 0xffffffff and is refused like any number above 7.
    EXPECT_EQ(OpenFile(0xffffffffu, R("x"), 1), 0);  // a negative number is out of range too
    EXPECT_EQ(gError.lastErrorCode, 7);
    // End of file on an out-of-range channel answers 1 and lets the program go on, while the other
    // operations below end it with code 7.
    EXPECT_EQ(EndOfFile(8), 1);
    EXPECT_EQ(EndOfFile(0xffffffffu), 1);
    EXPECT_EXIT(CloseFile(8), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(WriteLine(8, R("a")), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(ReadLine(9, line), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(SeekFile(8, 0, 0), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(FilePosition(0x80000000u), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(ReadInt32(8), ::testing::ExitedWithCode(7), "");
}

TEST_F(Channels, ClosedChannels) {
    RtString line;
    // A closed channel answers the queries quietly: close gives 0, end gives 1, seek gives 0 and
    // position gives 0. Moving data ends the program with code 3.
    EXPECT_EQ(CloseFile(3), 0);
    EXPECT_EQ(EndOfFile(3), 1);
    EXPECT_EQ(SeekFile(3, 10, 0), 0);
    EXPECT_EQ(FilePosition(3), 0);
    WriteString(3, R(""));  // an empty text never fails
    EXPECT_EXIT(WriteString(3, R("a")), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(WriteLine(3, R("")), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(ReadLine(3, line), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(ReadUInt8(3), ::testing::ExitedWithCode(3), "");
    OpenWith(3, "r\n");
    EXPECT_EXIT(WriteLine(3, R("no")), ::testing::ExitedWithCode(3), "");  // read-only channel
}

TEST_F(Channels, FreeChannelIsTheLowestWithoutDiskHandle) {
    EXPECT_EQ(FreeChannel(), 0);
    OpenWith(0, "a", "a");
    OpenWith(1, "b", "b");
    static const uint8_t block[4] = {'m', 'e', 'm', '\n'};
    RtString name = MemoryFileRegister(block, sizeof block);
    ASSERT_EQ(OpenFile(2, name, 1), 1);
    // A channel on a memory block has no disk handle, so FreeChannel still offers 2 while it is
    // open.
    EXPECT_EQ(FreeChannel(), 2);  // a memory channel counts as free
    // Opening channels 2 to 7 on files first closes the memory channel on 2, which leaves all
    // eight held, so FreeChannel answers -1.
    for (uint32_t ch = 2; ch < 8; ++ch) OpenWith(ch, "x", ("f" + std::to_string(ch)).c_str());
    EXPECT_EQ(FreeChannel(), -1);
    CloseFile(5);
    EXPECT_EQ(FreeChannel(), 5);
    MemoryFileUnregister(block);
}

// ---- seeking -------------------------------------------------------------------

TEST_F(Channels, SeekMovesFromStartCurrentAndEnd) {
    // The size is 15: "0123456789" with LF is 11 bytes and "abc" with LF is 4. Origin 0 counts
    // from the start, 1 from the current position and -1 from the end. The result is the new
    // position.
    OpenWith(0, "0123456789\nabc\n");
    struct Case {
        int64_t offset;
        int32_t origin;
        int32_t result;
        int64_t position;
    } cases[] = {
        {4, 0, 4, 4},     // from the start
        {3, 1, 7, 7},     // from the current position
        {-4, -1, 11, 11}, // from the end (size 15)
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeekFile(0, c.offset, c.origin), c.result) << c.offset;
        EXPECT_EQ(FilePosition(0), c.position);
    }
    RtString line;
    SeekFile(0, 8, 0);
    ReadLine(0, line);
    // Seeking to 8 and reading gives "89", because the LF at 10 ends the line and leaves the
    // position at 11.
    EXPECT_EQ(S(line), "89");
    SeekFile(0, -2, 1);  // back inside what was read ahead
    ReadLine(0, line);
    EXPECT_EQ(S(line), "9");
    SeekFile(0, 100, 0);  // no bounds: the position goes past the end
    EXPECT_EQ(FilePosition(0), 100);
    EXPECT_EQ(EndOfFile(0), 1);
    // A negative target is refused with -1, yet FilePosition then reports -5, and a read from
    // there ends the program.
    EXPECT_EQ(SeekFile(0, -5, 0), -1);  // refused by the platform, position kept as asked
    EXPECT_EQ(FilePosition(0), -5);
    EXPECT_EXIT(ReadLine(0, line), ::testing::ExitedWithCode(3), "");
}

TEST_F(Channels, WriteSeekReadOnOneWriteChannel) {
    std::string path = tmp / "rw.txt";
    ASSERT_EQ(OpenFile(0, R(path), 0), 1);
    WriteLine(0, R("one"));
    WriteLine(0, R("two"));
    EXPECT_EQ(SeekFile(0, 0, 0), 0);
    RtString line;
    ReadLine(0, line);  // mode 0 opens for reading and writing
    EXPECT_EQ(S(line), "one");
    // The read of "one" left the file pointer at 5, so "TW" with CR LF overwrites "two\r". The
    // original final LF remains, which gives "one\r\nTW\r\n\n".
    WriteLine(0, R("TW"));  // written where the read left the file pointer
    SeekFile(0, 0, 0);
    ReadLine(0, line);
    ReadLine(0, line);
    EXPECT_EQ(S(line), "TW");
    CloseFile(0);
    EXPECT_EQ(ReadFile(path), "one\r\nTW\r\n\n");
}

// ---- memory channels ---------------------------------------------------------------

TEST_F(Channels, MemoryChannelReadsARegisteredBlock) {
    static const char text[] = "a\r\nb\nc";
    const auto* block = reinterpret_cast<const uint8_t*>(text);
    RtString name = MemoryFileRegister(block, 6);
    ASSERT_EQ(std::string(name.c_str(), 15).substr(0, 14), "mem://       6");
    ASSERT_EQ(OpenFile(4, name, 1), 1);
    RtString line;
    std::vector<std::string> got;
    while (!EndOfFile(4)) {
        ReadLine(4, line);
        got.push_back(S(line));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
    // Unlike a disk file, where the same "a\r\nb\nc" ends at 7, the memory channel's last line
    // without an ending leaves the position at 6, the size.
    EXPECT_EQ(FilePosition(4), 6);
    EXPECT_EXIT(ReadLine(4, line), ::testing::ExitedWithCode(3), "");
    SeekFile(4, -2, -1);
    // Two bytes from the end are LF and 'c', read low byte first.
    EXPECT_EQ(ReadUInt16(4), '\n' | ('c' << 8));
    EXPECT_EQ(ReadInt32(4), 0);  // at the very end a value reads as 0
    SeekFile(4, 4, 0);
    RtString out;
    ReadString(4, 5, out);  // padded with zero bytes
    // Reading 5 bytes from position 4, where only 2 remain, gives LF and 'c' followed by three
    // zero bytes instead of ending the program.
    EXPECT_EQ(S(out), std::string("\nc\0\0\0", 5));
    SeekFile(4, 7, 0);
    EXPECT_EXIT(ReadUInt8(4), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(WriteLine(4, R("x")), ::testing::ExitedWithCode(3), "");
    MemoryFileUnregister(block);
}

TEST_F(Channels, MemoryNamesOfUnknownBlocksAreNotFound) {
    static uint8_t block[16] = {'o', 'k', '\n'};
    RtString name = MemoryFileRegister(block, sizeof block);
    char forged[64];
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"address one past the block", (snprintf(forged, sizeof forged, "mem://%8x.%016" PRIxPTR, 16u, reinterpret_cast<uintptr_t>(block + 1)), forged)},
        {"size larger than the block", (snprintf(forged, sizeof forged, "mem://%8x.%016" PRIxPTR, 17u, reinterpret_cast<uintptr_t>(block)), forged)},
        {"no address", "mem://      10."},
        {"not hexadecimal", "mem://      1g.12345678"},
        {"arbitrary address", "mem://     100.00001000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearError();
        EXPECT_EQ(OpenFile(0, R(c.text), 1), 0);
        EXPECT_EQ(gError.lastErrorCode, 3);
    }
    ASSERT_EQ(OpenFile(0, name, 1), 1);
    RtString line;
    ReadLine(0, line);
    EXPECT_EQ(S(line), "ok");
    MemoryFileUnregister(block);
    // The channel stands on a block that is gone: it reads nothing more.
    EXPECT_EXIT(ReadLine(0, line), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(ReadUInt8(0), ::testing::ExitedWithCode(3), "");
    ClearError();
    EXPECT_EQ(OpenFile(1, name, 1), 0);
    EXPECT_EQ(gError.lastErrorCode, 3);
}

// ---- record operations -----------------------------------------------------------------

TEST_F(Channels, RecordOperationsReportInsteadOfEnding) {
    std::string path = tmp / "rec.txt";
    WriteFile(path, "abcdef\ngh\r\nij");
    // Starts with a disk handle of -1, the same value ChannelClose leaves behind.
    FileChannel record{-1, nullptr, 0, 0, nullptr};
    EXPECT_FALSE(ChannelOpenRead(record, R("")));
    EXPECT_FALSE(ChannelOpenRead(record, R(tmp / "missing")));
    ASSERT_TRUE(ChannelOpenRead(record, R(path)));
    char buffer[16];
    // Filled with 'Z' so the checks can see whether a terminator was written.
    memset(buffer, 'Z', sizeof buffer);
    // With a maximum of 4 the line is cut after "abcd" with no zero byte written, and the next
    // read goes on with "ef".
    EXPECT_TRUE(ChannelReadLine(record, buffer, 4));  // maximum reached: no terminator
    EXPECT_EQ(std::string(buffer, 5), "abcdZ");
    EXPECT_TRUE(ChannelReadLine(record, buffer, 16));
    EXPECT_STREQ(buffer, "ef");
    // A maximum of zero still reports success, and the following read gets "gh".
    EXPECT_TRUE(ChannelReadLine(record, buffer, 0));
    EXPECT_TRUE(ChannelReadLine(record, buffer, 16));
    EXPECT_STREQ(buffer, "gh");
    char two[2];
    EXPECT_TRUE(ChannelReadBytes(record, two, 2));
    EXPECT_EQ(std::string(two, 2), "ij");
    // Only two bytes were left, so a one-byte read after them reports false instead of ending the
    // program.
    EXPECT_FALSE(ChannelReadBytes(record, two, 1));
    EXPECT_FALSE(ChannelReadLine(record, buffer, 16));
    // A disk channel has nothing to hand back, so ChannelClose gives nullptr and leaves the handle
    // at -1.
    EXPECT_EQ(ChannelClose(record), nullptr);
    EXPECT_EQ(record.diskHandle, -1);

    static const uint8_t block[3] = {'m', '\n', 'n'};
    RtString name = MemoryFileRegister(block, sizeof block);
    ASSERT_TRUE(ChannelOpenRead(record, name));
    EXPECT_TRUE(ChannelReadLine(record, buffer, 16));
    EXPECT_STREQ(buffer, "m");
    EXPECT_TRUE(ChannelReadLine(record, buffer, 16));
    EXPECT_STREQ(buffer, "n");
    EXPECT_FALSE(ChannelReadLine(record, buffer, 16));
    // For a memory channel, ChannelClose returns the block it read from.
    EXPECT_EQ(ChannelClose(record), block);  // handed back to its owner
    MemoryFileUnregister(block);
}

// ---- held-back writes ----------------------------------------------------------------------

std::string Lines(int count) {
    std::string all;
    // The bytes WriteLines leaves on disk, since each WriteLine ends with CR LF.
    for (int i = 0; i < count; ++i) all += "line " + std::to_string(i) + "\r\n";
    return all;
}

void WriteLines(uint32_t channel, int count) {
    for (int i = 0; i < count; ++i) WriteLine(channel, R("line " + std::to_string(i)));
}

TEST_F(Channels, HeldBackWritesAreOnDiskWhenAnotherOpenLooks) {
    std::string path = tmp / "w.txt";
    ASSERT_EQ(OpenFile(0, R(path), 0), 1);
    WriteLines(0, 10);
    // The file is held: a second open fails, but it comes after the flush.
    ClearError();
    // The open fails, with code 0 as in the held-file case of the open table, but it flushes
    // channel 0's pending lines first, so the file already holds all 10 lines.
    EXPECT_EQ(OpenFile(1, R(path), 1), 0);
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_EQ(ReadFile(path), Lines(10));
    WriteLines(0, 3);
    ChannelsFlushAll();
    // insert puts Lines(10) in front of Lines(3), giving the ten lines followed by the three.
    EXPECT_EQ(ReadFile(path), Lines(3).insert(0, Lines(10)));
    WriteString(0, R("x"));
    // A position query is also a flush point, so the "x" is on disk afterwards.
    FilePosition(0);
    EXPECT_EQ(ReadFile(path).back(), 'x');
}

TEST_F(Channels, ManyWritesPastTheBufferArriveInOrder) {
    std::string path = tmp / "big.txt";
    ASSERT_EQ(OpenFile(0, R(path), 0), 1);
    WriteLines(0, 20000);
    std::string large(200000, 'L');
    // 200,000 bytes in a single write must arrive after the 20,000 held-back lines, not before
    // them.
    WriteString(0, R(large));  // larger than any buffer
    WriteLine(0, R("end"));
    CloseFile(0);
    EXPECT_EQ(ReadFile(path), Lines(20000) + large + "end\r\n");
}

// ---- compressed output ----------------------------------------------------------

// gzip itself decompresses what a compressing channel wrote: the bytes written
// before CompressChannel stay plain, everything after comes back exactly,
// across many buffers and past a write larger than the buffer.
TEST_F(Channels, ACompressingChannelWritesAGzipFileGzipReadsBack) {
    std::string path = tmp / "out.gz";
    std::string large(300000, 'L');
    // The one 'M' in the middle would show if a piece of the large write were dropped or repeated.
    large[150000] = 'M';
    struct Case { const char* name; int32_t level; int lines; bool large; } cases[] = {
        {"nothing written", 6, 0, false},
        {"a few lines", 6, 3, false},
        {"many buffers and one large write", 6, 40000, true},
        {"fastest level", 1, 5000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is reused and mode 0 truncates it, so every case decompresses only its own
        // output.
        ASSERT_EQ(OpenFile(0, R(path), 0), 1);
        EXPECT_EQ(CompressChannel(0, c.level), 1);
        // A second CompressChannel on a channel that already compresses reports 0.
        EXPECT_EQ(CompressChannel(0, c.level), 0);  // compressing already
        WriteLines(0, c.lines);
        if (c.large) WriteString(0, R(large));
        WriteLine(0, R("end"));
        EXPECT_EQ(CloseFile(0), 1);
        std::string expected = Lines(c.lines) + (c.large ? large : "") + "end\r\n";
        RunResult d = ztx_test::Run({"/bin/sh", "-c", "gzip -d -c '" + path + "'"});
        ASSERT_EQ(d.status, 0) << d.err;
        EXPECT_TRUE(d.out == expected) << d.out.size() << " bytes, expected " << expected.size();
        if (c.lines > 1000) {
            // Above 1,000 lines the repetitive text must shrink to less than a third of its size.
            EXPECT_LT(ReadFile(path).size() * 3, expected.size());
        }
    }
    // Plain bytes first: appending a compressed part to a text file.
    ASSERT_EQ(OpenFile(0, R(path), 0), 1);
    WriteString(0, R("plain"));
    ASSERT_EQ(CompressChannel(0, 6), 1);
    WriteLine(0, R("packed"));
    CloseFile(0);
    std::string whole = ReadFile(path);
    ASSERT_EQ(whole.substr(0, 5), "plain");
    // The bytes after the 5 plain ones form a gzip stream of their own, which gzip decompresses
    // alone.
    WriteFile(tmp / "part.gz", whole.substr(5));
    RunResult d = ztx_test::Run({"/bin/sh", "-c", "gzip -d -c '" + tmp / "part.gz" + "'"});
    EXPECT_EQ(d.out, "packed\r\n");
}

TEST_F(Channels, ACompressingChannelRefusesReadsAndSeeksAndOnlyWriteChannelsCompress) {
    std::string path = tmp / "out.gz";
    ASSERT_EQ(OpenFile(0, R(path), 0), 1);
    ASSERT_EQ(CompressChannel(0, 6), 1);
    WriteLine(0, R("data"));
    // A seek on a compressing channel is refused with -1.
    EXPECT_EQ(SeekFile(0, 0, 0), -1);
    CloseFile(0);
    OpenWith(1, "text\n");
    EXPECT_EQ(CompressChannel(1, 6), 0);  // open for reading
    EXPECT_EQ(CompressChannel(2, 6), 0);  // closed
    RtString line;
    ReadLine(1, line);
    EXPECT_EQ(S(line), "text");
    auto readBack = [&] {
        OpenFile(0, R(path), 0);
        CompressChannel(0, 6);
        WriteLine(0, R("data"));
        RtString text;
        ReadLine(0, text);  // compressed output cannot be read back
        // The _exit(0) is reached only if the read did not end the program, and the check then
        // fails because it expects code 3.
        _exit(0);
    };
    EXPECT_EXIT(readBack(), ::testing::ExitedWithCode(3), "");
}

// A compressed file that cannot reach the disk ends the program with code 3,
// as a plain one does.
TEST_F(Channels, ACompressedWriteThatCannotReachTheDiskEndsWithCode3) {
    auto run = [] {
        // Writes to /dev/full fail with no space left. Exit code 50 separates a failed setup from
        // the code 3 being checked.
        if (OpenFile(0, R("/dev/full"), 0) != 1 || CompressChannel(0, 6) != 1) _exit(50);
        WriteLine(0, R("lost"));
        CloseFile(0);
        _exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(3), "");
}

TEST_F(Channels, HeldBackWritesSurviveAFatalEnd) {
    std::string path = tmp / "fatal.txt";
    auto run = [&] {
        OpenFile(0, R(path), 0);
        WriteLines(0, 100);
        // The program ends with code 9, yet all 100 held-back lines are on disk.
        FatalError(9);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(9), "");
    EXPECT_EQ(ReadFile(path), Lines(100));
}

TEST_F(Channels, AWriteThatCannotReachTheDiskEndsWithCode3) {
    struct Case {
        const char* name;
        void (*finish)();
    } cases[] = {
        {"at close", [] { CloseFile(0); }},
        {"at the end of the program", [] {
             // CloseAllChannels is given as the second end handler, so EndProgram closes the
             // channels, and their failed flush decides the status.
             SetEndHandlers(EndHandlers{nullptr, CloseAllChannels});  // as the frame's shutdown
             EndProgram();
         }},
        {"at an exit that skips the shutdown", [] { exit(0); }},
        {"at another open", [] { OpenFile(1, R("/nonexistent-dir/x"), 1); }},
        {"at a flush point", [] { ChannelsFlushAll(); }},
        {"at a position query", [] { FilePosition(0); }},
        {"when the buffer fills", [] { WriteLines(0, 1000000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = [&] {
            if (OpenFile(0, R("/dev/full"), 0) != 1) _exit(50);
            WriteLine(0, R("lost"));
            c.finish();
            // _exit skips all exit handling, so a write left unflushed by finish would end with 0
            // and fail the check.
            _exit(0);  // must not get here
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(3), "");
    }
}

}  // namespace

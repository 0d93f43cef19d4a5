// ini_test.cpp - the INI file: loading rules (sections, keys, white space,
// comments, over-long lines), lookups, the changes IniPut makes, and
// write-back on the next IniOpen and at the end of the process.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/diag/end_program.h"
#include "runtime/diag/errors.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/ini.h"
#include "runtime/files/memory_files.h"
#include "test_util.h"

using ztx_test::FileExists;
using ztx_test::ReadFile;
using ztx_test::TempDir;
using ztx_test::WriteFile;
using ztx_test::Rt;
using ztx_test::Std;

namespace {


// The whole in-memory INI as "[name]key=value;key=value|" per section.
std::string Dump() {
    std::string out;
    const IniState& ini = Ini();
    for (uint32_t s = 0; s < ini.sections.count; ++s) {
        const IniSection& section = ini.sections.items[s];
        out += "[" + Std(section.name) + "]";
        for (uint32_t e = 0; e < section.entries.count; ++e) {
            if (e) out += ";";
            out += Std(section.entries.items[e].key) + "=" + Std(section.entries.items[e].value);
        }
        out += "|";
    }
    return out;
}

class IniFile : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Leaves no selected or changed INI behind for the next test.
    static void Reset() {
        Ini().dirty = false;
        IniOpen(RtString());
    }
    std::string Load(const std::string& text, const std::string& name = "test.ini") {
        std::string path = dir / name;
        WriteFile(path, text);
        IniOpen(Rt(path));
        return path;
    }
};

// ---- loading ------------------------------------------------------------------

TEST_F(IniFile, LoadingRules) {
    struct Case { const char* text; const char* dump; };
    const Case cases[] = {
        {"[A]\n[B]\nk=v\n", "[B]k=v|"},                    // a section without entries is dropped
        {"k=v\n[S]\nx=1\n", "[]k=v|[S]x=1|"},              // keys before any header: unnamed section
        {"k = v\r\nj=w\r\n", "[]k=v;j=w|"},                 // white space around "=", CR LF lines
        {"k v\nk=\nk=v ; c\n", "[]k=v ; c|"},               // no "=", empty value, no comments after values
        {"k=v  \t\n", "[]k=v  |"},                          // trailing blanks stay, trailing tab goes
        {"  ; note\n\t[ Sec ]\n\tk=1\n", "[Sec]k=1|"},      // comments, indentation, blanks inside brackets
        {"[A]\nk=1\n[]\nj=2\n", "[A]k=1|[A]j=2|"},         // an empty header keeps the previous name
        {"[A]\nk=1\n[a]\nk=2\n", "[A]k=1|[a]k=2|"},        // a repeated header makes a second section
        {"[A=B]\nk=1\n", "[A]k=1|"},                        // the name stops at "="
        {"[My Section]\nk=1\n", "[My]k=1|"},                // ... and at a blank
        {"[A]]\nk=1\n", "[A]]k=1|"},                        // only one "]" is dropped
        {"=v\n", "[]=v|"},                                  // an empty key is stored
        {"k=\"quoted\"\n", "[]k=\"quoted\"|"},              // quotes are part of the value
        {"k=a=b\n", "[]k=a=b|"},
        {"[A]\nk=v", "[A]k=v|"},                            // last line without an ending
        {"k\n=\n\n;x=1\n", ""},
    };
    for (const Case& c : cases) {
        Load(c.text);
        EXPECT_EQ(Dump(), c.dump) << c.text;
        EXPECT_FALSE(Ini().dirty);
    }
}

// Lines of up to 1023 bytes (line end not counted) load; longer ones are passed
// over whole, and nothing of their tail is taken for a line of its own.
TEST_F(IniFile, OverLongLinesAreSkippedWhole) {
    struct Case { size_t length; const char* ending; bool kept; };
    const Case cases[] = {
        {1023, "\n", true}, {1023, "\r\n", true}, {1024, "\n", false},
        {1024, "\r\n", false}, {1025, "\r\n", false}, {2048, "\n", false}, {3000, "\r\n", false},
    };
    for (const Case& c : cases) {
        // "k=" + x...x + "q=1": cut after 1024 bytes the tail would read as q=1.
        std::string line = "k=" + std::string(c.length - 5, 'x') + "q=1";
        ASSERT_EQ(line.size(), c.length);
        Load("[S]\n" + line + c.ending + "z=2\n");
        std::string expect = c.kept ? "[S]k=" + line.substr(2) + ";z=2|" : "[S]z=2|";
        EXPECT_EQ(Dump(), expect) << c.length << (c.ending[0] == '\r' ? " CR LF" : " LF");
    }
    Load("[S]\na=1\n" + std::string(1024, 'y'));  // over-long last line without an ending
    EXPECT_EQ(Dump(), "[S]a=1|");
    // A 1023-byte header without its "]" fits, but "[name]" would not: passed over.
    Load("[S]\na=1\n[" + std::string(1022, 'n') + "\nb=2\n[" + std::string(1021, 'm') + "\nc=3\n");
    EXPECT_EQ(Dump(), "[S]a=1;b=2|[" + std::string(1021, 'm') + "]c=3|");
}

// A zero byte anywhere in an over-long line, even where the first piece of
// 1,024 bytes ends, must not let the rest of the line pass for a line.
TEST_F(IniFile, ZeroBytesDoNotSplitOverLongLines) {
    const std::string zero(1, '\0');
    struct Case { size_t at; size_t length; const char* ending; };
    const Case cases[] = {
        {2, 1100, "\n"}, {1000, 1100, "\r\n"}, {1021, 1100, "\n"}, {1022, 1100, "\n"}, {1023, 1100, "\n"},
        {1023, 1024, "\n"}, {1022, 1023, "\r\r\n"}, {1500, 2100, "\n"},
    };
    for (const Case& c : cases) {
        // The tail "injected=1" would load as a key if the line were split.
        std::string line = "k=" + std::string(c.length - 12, 'x') + "injected=1";
        line[c.at] = '\0';
        Load("[S]\n" + line + c.ending + "z=2\n");
        EXPECT_EQ(Dump(), "[S]z=2|") << "zero at " << c.at << " of " << c.length;
    }
    // A line that fits keeps its text up to the zero byte, as channel lines do.
    Load("[S]\nk=ab" + zero + "cd\nz=2\n");
    EXPECT_EQ(Dump(), "[S]k=ab;z=2|");
}

// Values made only of control bytes keep them, so that writing back gives a
// file that loads the same entries again.
TEST_F(IniFile, ControlByteValuesSurviveWritingBack) {
    struct Case { std::string text; std::string dump; } cases[] = {
        {"[S]\nk=\x01\n", "[S]k=\x01|"},
        {"[S]\nk=\x01\x1f\r\n", "[S]k=\x01\x1f|"},
        {"[S]\nk= \x02\t\n", "[S]k=\x02\t|"},
        {"[S]\nk=v\x01\n", "[S]k=v|"},  // after other bytes, trailing control bytes still go
    };
    for (const Case& c : cases) {
        std::string path = Load(c.text);
        ASSERT_EQ(Dump(), c.dump) << c.text;
        Ini().dirty = true;
        IniOpen(Rt(path));  // writes back, then loads what was written
        EXPECT_EQ(Dump(), c.dump) << c.text;
    }
}

TEST_F(IniFile, MissingFileLoadsEmptyUnderItsName) {
    std::string path = dir / "none.ini";
    IniOpen(Rt(path));
    EXPECT_EQ(Dump(), "");
    EXPECT_EQ(Std(Ini().name), path);
    EXPECT_EQ(gError.lastErrorCode, 0);
}

// ---- lookups and changes ---------------------------------------------------------

TEST_F(IniFile, GetComparesNamesWithoutCase) {
    Load("[A]\nkey=one\n[B]\nkey=two\n");
    struct Case { const char* section; const char* key; const char* value; };
    const Case cases[] = {
        {"a", "KEY", "one"}, {"A", "key", "one"}, {"b", "Key", "two"},
        {"A", "missing", "default"}, {"C", "key", "default"}, {"", "key", "default"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Std(IniGet(c.section, c.key, "default")), c.value) << c.section << "/" << c.key;
}

TEST_F(IniFile, PutRules) {
    struct Step { const char* section; const char* key; const char* value; const char* dump; bool dirty; };
    // Each step starts from the INI below, loaded clean.
    const char* start = "[A]\na=1\nb=2\nc=3\n[B]\nx=9\n[C]\ny=8\n";
    const Step steps[] = {
        {"a", "B", "20", "[A]a=1;b=20;c=3|[B]x=9|[C]y=8|", true},     // replace
        {"A", "b", "2", "[A]a=1;b=2;c=3|[B]x=9|[C]y=8|", true},       // replace by the same value
        {"B", "new", "n", "[A]a=1;b=2;c=3|[B]x=9;new=n|[C]y=8|", true}, // append
        {"A", "a", "", "[A]c=3;b=2|[B]x=9|[C]y=8|", true},            // delete: the last key moves up
        {"a", "", "", "[C]y=8|[B]x=9|", true},                         // delete a section: the last moves up
        {"Z", "", "", "[A]a=1;b=2;c=3|[B]x=9|[C]y=8|", false},        // deleting a missing section
        {"Z", "k", "", "[A]a=1;b=2;c=3|[B]x=9|[C]y=8|[Z]|", false},   // empty section created, not dirty
        {"Z", "k", "v", "[A]a=1;b=2;c=3|[B]x=9|[C]y=8|[Z]k=v|", true},
        {"A", "missing", "", "[A]a=1;b=2;c=3|[B]x=9|[C]y=8|", false},
    };
    for (const Step& s : steps) {
        Reset();  // drop the previous step's changes unwritten
        Load(start);
        IniPut(s.section, s.key, s.value);
        EXPECT_EQ(Dump(), s.dump) << s.section << "/" << s.key << "=" << s.value;
        EXPECT_EQ(Ini().dirty, s.dirty) << s.section << "/" << s.key << "=" << s.value;
    }
}

TEST_F(IniFile, ChangesWorkWithNoFileSelected) {
    IniPut("S", "k", "v");
    EXPECT_EQ(Std(IniGet("s", "K", "d")), "v");
    IniOpen(RtString());  // an unnamed INI is never written
    EXPECT_EQ(Dump(), "");
}

// ---- writing back ----------------------------------------------------------------------

TEST_F(IniFile, ChangedIniIsWrittenOnTheNextOpen) {
    std::string path = Load("k=v\n[S]\n; comment\nx = 1\n");
    IniPut("S", "y", "2");
    IniPut("T", "e", "");  // bare header
    IniOpen(Rt(dir / "other.ini"));
    EXPECT_EQ(ReadFile(path), "[]\r\nk=v\r\n[S]\r\nx=1\r\ny=2\r\n[T]\r\n");
    IniOpen(Rt(path));  // reads back into the same sections; the bare header is dropped
    EXPECT_EQ(Dump(), "[]k=v|[S]x=1;y=2|");
}

TEST_F(IniFile, ReopeningTheSameNameWritesThenReloads) {
    std::string path = Load("[S]\nk=old\n");
    IniPut("S", "k", "new");
    IniOpen(Rt(path));
    EXPECT_EQ(ReadFile(path), "[S]\r\nk=new\r\n");
    EXPECT_EQ(Dump(), "[S]k=new|");
    EXPECT_FALSE(Ini().dirty);
}

TEST_F(IniFile, CleanIniIsNeverWritten) {
    const std::string text = "; keep me\n[S]\nk = v\n";
    std::string path = Load(text);
    EXPECT_EQ(Std(IniGet("S", "k", "")), "v");
    IniOpen(RtString());
    EXPECT_EQ(ReadFile(path), text);
}

TEST_F(IniFile, MemoryNamesLoadButAreNeverWritten) {
    static const char text[] = "[A]\nk=v\n";
    RtString name = MemoryFileRegister(text, sizeof text - 1);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    IniOpen(name);
    EXPECT_EQ(Dump(), "[A]k=v|");
    IniPut("A", "k", "changed");
    IniOpen(RtString());
    EXPECT_EQ(std::string(text), "[A]\nk=v\n");
    EXPECT_EQ(ztx_test::Run({"/bin/ls", "-A", dir.path}).out, "");  // nothing was created
    ASSERT_EQ(chdir(cwd), 0);
    MemoryFileUnregister(text);
}

TEST_F(IniFile, UnwritableNameLosesTheChangesQuietly) {
    IniOpen(Rt(dir / "no/such/folder.ini"));
    IniPut("S", "k", "v");
    ClearError();
    IniOpen(RtString());
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_FALSE(FileExists(dir / "no"));
    EXPECT_EQ(Dump(), "");
}

TEST_F(IniFile, WriteBackReplacesAnEmptyFolderOfThatName) {
    std::string path = dir / "ini";
    IniOpen(Rt(path));
    ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
    IniPut("S", "k", "v");
    IniOpen(RtString());
    EXPECT_EQ(ReadFile(path), "[S]\r\nk=v\r\n");
}

// ---- the end of the process ----------------------------------------------------------------

// Each child ends through EndProgram; the INI it leaves behind is written (or
// not) by the state's destruction at exit.
TEST_F(IniFile, DirtyIniIsWrittenAtTheEndOfTheProcess) {
    std::string path = dir / "exit.ini";
    WriteFile(path, "[S]\nk=v\n");
    EXPECT_EXIT(
        {
            IniOpen(Rt(path));
            IniPut("S", "k2", "v2");
            EndProgram();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(path), "[S]\r\nk=v\r\nk2=v2\r\n");
}

TEST_F(IniFile, CleanOrMemoryIniIsNotWrittenAtTheEnd) {
    std::string path = dir / "clean.ini";
    const std::string text = "[S]\nk=v\n";
    WriteFile(path, text);
    EXPECT_EXIT(
        {
            IniOpen(Rt(path));
            IniGet("S", "k", "");
            EndProgram();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(path), text);

    EXPECT_EXIT(
        {
            static const char block[] = "[S]\nk=v\n";
            if (chdir(dir.path.c_str()) != 0) _exit(9);
            IniOpen(MemoryFileRegister(block, sizeof block - 1));
            IniPut("S", "k", "changed");
            EndProgram();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ztx_test::Run({"/bin/ls", "-A", dir.path}).out, "clean.ini\n");
}

}  // namespace

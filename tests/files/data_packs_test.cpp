// data_packs_test.cpp - files read from data packs: packs made by the ztxpack
// tool (standalone and appended), the disk-first rule, name matching, memory
// and temporary-file extraction and their release, channels keeping a
// released block alive, every reader going through the lookup, and broken
// packs (cut, patched, lying about lengths) being "not found".
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/diag/errors.h"
#include "runtime/files/data_pack_format.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/filesystem.h"
#include "runtime/files/ini.h"
#include "runtime/files/memory_files.h"
#include "test_util.h"

using namespace ztx_test;

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// Bytes that compress but are not trivial: numbered lines.
std::string Lines(int count, const std::string& tag) {
    std::string text;
    for (int i = 0; i < count; ++i) text += tag + " line " + std::to_string(i) + "\r\n";
    return text;
}

// A directory entry as the test reads it from the pack bytes on its own.
struct RawEntry {
    std::string name;
    int32_t a;
    int32_t b;
    size_t at;  // where the entry starts in the file
};

int32_t Int32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

void PutInt32(std::string& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
}

int32_t TrailerOffset(const std::string& pack) { return Int32At(pack, pack.size() - 4); }

std::vector<RawEntry> Directory(const std::string& pack) {
    int32_t d = TrailerOffset(pack);
    size_t at = d >= 0 ? static_cast<size_t>(d) : pack.size() - static_cast<size_t>(-static_cast<int64_t>(d));
    std::vector<RawEntry> entries;
    while (static_cast<uint8_t>(pack[at]) != 0) {
        size_t n = static_cast<uint8_t>(pack[at]);
        entries.push_back({pack.substr(at + 1, n), Int32At(pack, at + 1 + n), Int32At(pack, at + 5 + n), at});
        at += 1 + n + 8;
    }
    return entries;
}

size_t MemberAt(const std::string& pack, const RawEntry& e) {
    return TrailerOffset(pack) >= 0 ? static_cast<size_t>(e.a) : pack.size() - static_cast<size_t>(-static_cast<int64_t>(e.a));
}

class DataPacks : public ::testing::Test {
protected:
    TempDir tmp;
    int serial = 0;

    void TearDown() override {
        CloseAllChannels();
        IniOpen(RtString());
        DataPacksShutdown();
        ClearError();
    }

    // Writes the members into a fresh folder and runs ztxpack on it.
    RunResult Build(const Members& members, const std::string& output, const std::vector<std::string>& options) {
        std::string source = tmp / ("src" + std::to_string(++serial));
        ztx_test::Run({"/bin/mkdir", "-p", source});
        std::vector<std::string> argv = {BuiltProgram("ztxpack"), "build"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(output);
        for (const auto& [name, bytes] : members) {
            WriteFile(source + "/" + name, bytes);
            argv.push_back(source + "/" + name);
        }
        return ztx_test::Run(argv);
    }

    // A standalone pack of the members; returns its path.
    std::string Standalone(const Members& members, const std::string& name = "pack.bin") {
        std::string path = tmp / name;
        RunResult r = Build(members, path, {});
        EXPECT_EQ(r.status, 0) << r.err;
        return path;
    }

    // The members appended to a file that starts with other bytes.
    std::string Appended(const Members& members, const std::string& name = "program") {
        std::string path = tmp / name;
        WriteFile(path, std::string("\x7f" "ELF pretend program ", 20) + Lines(50, "code"));
        RunResult r = Build(members, path, {"--append"});
        EXPECT_EQ(r.status, 0) << r.err;
        return path;
    }

    static std::string Lookup(const std::string& path, bool* found, bool memoryMode = true,
                              DataPackContext& context = gDataPacks.files) {
        char result[kPathMax];
        *found = DataPackLookup(context, Rt(path), result, memoryMode);
        return result;
    }

    // The bytes behind a name the lookup gave: a live memory file or a file.
    static bool Contents(const std::string& name, std::string* bytes) {
        if (name.rfind("mem://", 0) == 0) {
            const uint8_t* data = nullptr;
            int64_t size = 0;
            if (!MemoryFileResolve(name.c_str(), &data, &size)) return false;
            bytes->assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
            return true;
        }
        if (!FileExists(name)) return false;
        *bytes = ReadFile(name);
        return true;
    }

    static std::string Member(const std::string& path) {
        bool found = false;
        std::string name = Lookup(path, &found);
        std::string bytes;
        if (!found || !Contents(name, &bytes)) return "<not found>";
        return bytes;
    }
};

// ---- finding members ----------------------------------------------------------------

TEST_F(DataPacks, MembersAreFoundWithEitherOffsetSign) {
    const Members members = {{"a.txt", Lines(300, "a")}, {"empty.dat", ""}, {"b.txt", "short"}};
    for (bool appended : {false, true}) {
        SCOPED_TRACE(appended ? "appended" : "standalone");
        std::string pack = appended ? Appended(members) : Standalone(members);
        std::string bytes = ReadFile(pack);
        // The tool writes positive offsets for a pack of its own, negative ones when appending.
        EXPECT_EQ(TrailerOffset(bytes) < 0, appended);
        for (const RawEntry& e : Directory(bytes)) EXPECT_EQ(e.a < 0, appended) << e.name;
        SetDataPacks(Rt(pack), Rt(pack));
        for (const auto& [name, contents] : members) EXPECT_EQ(Member(tmp / ("nowhere/" + name)), contents) << name;
        EXPECT_EQ(Member("missing.txt"), "<not found>");
    }
}

TEST_F(DataPacks, NamesMatchByLastComponentWithoutRegardToCase) {
    std::string pack = Standalone({{"A.PNG", "upper"}, {"b.png.bak", "backup"}, {"c", "short name"}});
    SetDataPacks(Rt(pack), Rt(pack));
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"Media/a.png", "upper"},
        {"Media\\A.png", "upper"},
        {"deep/er/than/that/a.PnG", "upper"},
        {"a.png", "upper"},
        {"b.png", "<not found>"},          // a member is not found by a prefix of its name
        {"b.png.bak.old", "<not found>"},  // nor by a longer name
        {"C", "short name"},
        {"Media/", "<not found>"},
        {"a.png/", "<not found>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Member(c.path), c.expected) << c.path;
    bool found = true;
    EXPECT_EQ(Lookup("", &found), "");
    EXPECT_FALSE(found);
}

TEST_F(DataPacks, DiskFilesComeFirstAndKeepTheirName) {
    std::string pack = Standalone({{"data.txt", "from the pack"}});
    SetDataPacks(Rt(pack), Rt(pack));
    WriteFile(tmp / "data.txt", "from the disk");
    bool found = false;
    EXPECT_EQ(Lookup(tmp / "data.txt", &found), tmp / "data.txt");
    EXPECT_TRUE(found);
    // A folder of that name is no file: the member is taken.
    ztx_test::Run({"/bin/mkdir", tmp / "folder"});
    ztx_test::Run({"/bin/mkdir", tmp / "folder/data.txt"});
    EXPECT_EQ(Member(tmp / "folder/data.txt"), "from the pack");
}

TEST_F(DataPacks, FailedLookupLeavesThePathAsTheName) {
    std::string pack = Standalone({{"x", "x"}});
    SetDataPacks(Rt(pack), Rt(pack));
    bool found = true;
    EXPECT_EQ(Lookup("some/where/else.txt", &found), "some/where/else.txt");
    EXPECT_FALSE(found);
    // Too long for the 1024-byte buffer: nothing usable can be handed back.
    EXPECT_EQ(Lookup(std::string(1100, 'x'), &found), "");
    EXPECT_FALSE(found);
}

TEST_F(DataPacks, EmptyPackPathDisablesTheContextUntilSetAgain) {
    std::string pack = Standalone({{"m.txt", "member"}});
    SetDataPacks(RtString(), RtString());
    EXPECT_TRUE(gDataPacks.files.enabled);
    EXPECT_EQ(Member("m.txt"), "<not found>");
    EXPECT_FALSE(gDataPacks.files.enabled);
    EXPECT_TRUE(gDataPacks.media.enabled);  // only the context that looked
    SetDataPacks(Rt(pack), RtString());
    EXPECT_EQ(Member("m.txt"), "member");
}

TEST_F(DataPacks, PackCanItselfBeAMemoryFile) {
    std::string bytes = ReadFile(Standalone({{"inner.txt", Lines(20, "inner")}}));
    RtString name = MemoryFileRegister(bytes.data(), bytes.size());
    SetDataPacks(name, name);
    EXPECT_EQ(Member("inner.txt"), Lines(20, "inner"));
    MemoryFileUnregister(bytes.data());
    EXPECT_EQ(Member("inner.txt"), "<not found>");
}

TEST_F(DataPacks, MemberCompressedWithTheBestLevelReadsTheSame) {
    std::string path = tmp / "best.bin";
    std::string text = Lines(2000, "best");
    ASSERT_EQ(Build({{"t.txt", text}}, path, {"--best"}).status, 0);
    std::string fast = Standalone({{"t.txt", text}}, "fast.bin");
    EXPECT_LT(ReadFile(path).size(), ReadFile(fast).size());
    SetDataPacks(Rt(path), Rt(path));
    EXPECT_EQ(Member("t.txt"), text);
}

// ---- extraction and its release -----------------------------------------------------

TEST_F(DataPacks, EachLookupReleasesTheContextsPreviousBlock) {
    std::string pack = Standalone({{"one.txt", "first"}, {"two.txt", "second"}});
    SetDataPacks(Rt(pack), Rt(pack));
    bool found = false;
    std::string first = Lookup("one.txt", &found);
    ASSERT_TRUE(found);
    std::string bytes;
    ASSERT_TRUE(Contents(first, &bytes));
    std::string second = Lookup("two.txt", &found);
    EXPECT_FALSE(Contents(first, &bytes)) << "the first block outlived the next lookup";
    EXPECT_TRUE(Contents(second, &bytes));
    // A lookup that finds a disk file releases too, and so does SetDataPacks.
    WriteFile(tmp / "disk.txt", "d");
    Lookup(tmp / "disk.txt", &found);
    EXPECT_FALSE(Contents(second, &bytes));
    std::string third = Lookup("one.txt", &found);
    SetDataPacks(Rt(pack), Rt(pack));
    EXPECT_FALSE(Contents(third, &bytes));
    // The two contexts own their extractions separately.
    std::string media = Lookup("two.txt", &found, true, gDataPacks.media);
    std::string files = Lookup("one.txt", &found, true, gDataPacks.files);
    EXPECT_TRUE(Contents(media, &bytes));
    EXPECT_EQ(bytes, "second");
    EXPECT_TRUE(Contents(files, &bytes));
    EXPECT_EQ(bytes, "first");
}

TEST_F(DataPacks, ChannelKeepsAReleasedBlockReadableUntilItCloses) {
    std::string text = Lines(400, "kept");
    std::string pack = Standalone({{"kept.txt", text}, {"other.txt", "other"}});
    SetDataPacks(Rt(pack), Rt(pack));
    ASSERT_EQ(OpenFile(1, "Media/kept.txt", 1), 1);
    EXPECT_EQ(gError.lastErrorCode, 0);
    ASSERT_NE(gChannels[1].memoryData, nullptr);
    const uint8_t* block = gChannels[1].memoryData;
    int64_t size = gChannels[1].size;
    EXPECT_EQ(size, static_cast<int64_t>(text.size()));
    // The next lookups release the context's block; the channel still stands on it.
    EXPECT_EQ(Member("other.txt"), "other");
    EXPECT_EQ(FileSize("other.txt"), 5);
    std::string read;
    RtString line;
    while (!EndOfFile(1)) {
        ReadLine(1, line);
        read += Std(line) + "\r\n";
    }
    EXPECT_EQ(read, text);
    EXPECT_TRUE(MemoryFileAlive(block, size));
    CloseFile(1);
    EXPECT_FALSE(MemoryFileAlive(block, size)) << "the block outlived its last reader";
}

TEST_F(DataPacks, TemporaryFileModeWritesIntoAPrivateFolder) {
    const std::string text = Lines(100, "movie");
    std::string pack = Appended({{"intro.mpg", text}, {"other.mpg", "o"}});
    std::vector<RawEntry> entries = Directory(ReadFile(pack));
    ASSERT_EQ(entries.size(), 2u);
    SetDataPacks(Rt(pack), Rt(pack));
    setenv("TMPDIR", tmp.path.c_str(), 1);
    bool found = false;
    std::string file = Lookup("movies/INTRO.MPG", &found, /*memoryMode=*/false, gDataPacks.media);
    unsetenv("TMPDIR");
    ASSERT_TRUE(found);
    EXPECT_EQ(ReadFile(file), text);
    // "sbx" and two letters from the member's offset and stored length.
    std::string expected = std::string("sbx") + static_cast<char>('A' + (static_cast<uint32_t>(entries[0].a) & 255) % 26) +
                           static_cast<char>('A' + (static_cast<uint32_t>(entries[0].b) & 255) % 26);
    std::string folder = file.substr(0, file.rfind('/'));
    EXPECT_EQ(file.substr(file.rfind('/') + 1), expected);
    EXPECT_EQ(folder.rfind(tmp.path + "/", 0), 0u) << folder;
    EXPECT_NE(folder, tmp.path);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The next lookup removes the file; shutdown removes the folder.
    Lookup("other.mpg", &found, false, gDataPacks.media);
    EXPECT_FALSE(FileExists(file));
    DataPacksShutdown();
    EXPECT_NE(stat(folder.c_str(), &st), 0);
}

// ---- the readers --------------------------------------------------------------------

TEST_F(DataPacks, EveryReaderGoesThroughTheLookup) {
    std::string blob(70000, '\0');
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>((i * 7919) >> 5);
    std::string pack = Appended({{"config.ini", "[video]\r\nwidth=800\r\n"}, {"blob.bin", blob}});
    SetDataPacks(Rt(pack), Rt(pack));

    EXPECT_EQ(FileSize("data/blob.bin"), static_cast<int64_t>(blob.size()));
    EXPECT_EQ(gError.lastErrorCode, 0);

    CopyFile("data/blob.bin", Rt(tmp / "copy.bin"));
    EXPECT_EQ(gError.lastErrorCode, 0);
    EXPECT_EQ(ReadFile(tmp / "copy.bin"), blob);

    // The INI reads the member and writes its changes to disk under its own name.
    std::string ini = tmp / "config.ini";
    IniOpen(Rt(ini));
    EXPECT_EQ(Std(IniGet("video", "width", "")), "800");
    IniPut("video", "width", "1024");
    IniOpen(RtString());
    EXPECT_EQ(ReadFile(ini), "[video]\r\nwidth=1024\r\n");
    IniOpen(Rt(ini));  // the disk file now shadows the member
    EXPECT_EQ(Std(IniGet("video", "width", "")), "1024");

    EXPECT_EQ(OpenFile(2, "nowhere.txt", 1), 0);
    EXPECT_EQ(gError.lastErrorCode, 3);
    EXPECT_EQ(FileSize("nowhere.txt"), 0);
    EXPECT_EQ(gError.lastErrorCode, 3);
}

TEST_F(DataPacks, MemoryNamesPassTheLookupWithoutReleasing) {
    std::string pack = Standalone({{"m.txt", "member"}});
    SetDataPacks(Rt(pack), Rt(pack));
    bool found = false;
    std::string name = Lookup("m.txt", &found);
    ASSERT_TRUE(found);
    // A loader handed a memory name opens it; the lookup inside must not free it first.
    ASSERT_EQ(OpenFile(3, Rt(name), 1), 1);
    EXPECT_EQ(gError.lastErrorCode, 0);
    RtString text;
    ReadString(3, 6, text);
    EXPECT_EQ(Std(text), "member");
    CloseFile(3);
    // Once released by the next lookup, the name is dead. (That lookup finds
    // nothing: a new block of the same size could take the same address and
    // so the same name.)
    Lookup("not-there.txt", &found);
    EXPECT_EQ(OpenFile(3, Rt(name), 1), 0);
    EXPECT_EQ(gError.lastErrorCode, 3);
}

// ---- broken packs -------------------------------------------------------------------

TEST_F(DataPacks, EveryCutOfAPackIsNotFound) {
    std::string full = ReadFile(Standalone({{"a.txt", Lines(40, "a")}, {"b.txt", Lines(10, "b")}}));
    for (size_t n = 0; n < full.size(); ++n) {
        std::string cut = full.substr(0, n);
        RtString name = MemoryFileRegister(cut.data(), cut.size());
        SetDataPacks(name, name);
        EXPECT_EQ(Member("b.txt"), "<not found>") << "cut at " << n;
        MemoryFileUnregister(cut.data());
    }
}

TEST_F(DataPacks, DamagedPacksAreNotFound) {
    const std::string text = Lines(60, "whole");
    const std::string good = ReadFile(Appended({{"x.txt", "x"}, {"whole.txt", text}}));
    const RawEntry entry = Directory(good)[1];
    const size_t member = MemberAt(good, entry);
    const size_t fields = entry.at + 1 + entry.name.size();  // A, then B
    const int32_t n = Int32At(good, member);
    struct Case {
        const char* what;
        void (*patch)(std::string& pack, size_t member, size_t fields, int32_t n);
    } cases[] = {
        {"trailer magic", [](std::string& p, size_t, size_t, int32_t) { p[p.size() - 5] = 'Y'; }},
        {"directory past the end", [](std::string& p, size_t, size_t, int32_t) { PutInt32(p, p.size() - 4, 0x7fffffff); }},
        {"directory before the start", [](std::string& p, size_t, size_t, int32_t) { PutInt32(p, p.size() - 4, -static_cast<int32_t>(p.size()) - 1); }},
        {"directory inside the trailer", [](std::string& p, size_t, size_t, int32_t) { PutInt32(p, p.size() - 4, -3); }},
        {"member before the start", [](std::string& p, size_t, size_t f, int32_t) { PutInt32(p, f, INT32_MIN); }},
        {"member past the end", [](std::string& p, size_t, size_t f, int32_t) { PutInt32(p, f, -2); }},
        {"stored length past the end", [](std::string& p, size_t, size_t f, int32_t) { PutInt32(p, f + 4, 0x7fffffff); }},
        {"stored length negative", [](std::string& p, size_t, size_t f, int32_t) { PutInt32(p, f + 4, -8); }},
        {"stored length too short for its header", [](std::string& p, size_t, size_t f, int32_t) { PutInt32(p, f + 4, 3); }},
        {"length negative", [](std::string& p, size_t m, size_t, int32_t) { PutInt32(p, m, -1); }},
        {"length absurd", [](std::string& p, size_t m, size_t, int32_t) { PutInt32(p, m, 0x7fffffff); }},
        {"length one short", [](std::string& p, size_t m, size_t, int32_t n) { PutInt32(p, m, n - 1); }},
        {"length one long", [](std::string& p, size_t m, size_t, int32_t n) { PutInt32(p, m, n + 1); }},
        {"compressed data overwritten", [](std::string& p, size_t m, size_t, int32_t) { memset(&p[m + 4], 0xff, 16); }},
        {"name length runs past the end", [](std::string& p, size_t, size_t, int32_t) {
             size_t first = p.size() - static_cast<size_t>(-static_cast<int64_t>(Int32At(p, p.size() - 4)));
             p[first] = static_cast<char>(255);  // swallows every later entry and the trailer
         }},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        c.patch(bad, member, fields, n);
        RtString name = MemoryFileRegister(bad.data(), bad.size());
        SetDataPacks(name, name);
        EXPECT_EQ(Member("whole.txt"), "<not found>") << c.what;
        MemoryFileUnregister(bad.data());
    }
    // The unpatched pack reads.
    RtString name = MemoryFileRegister(good.data(), good.size());
    SetDataPacks(name, name);
    EXPECT_EQ(Member("whole.txt"), text);
    MemoryFileUnregister(good.data());
}

TEST(DataPackFormat, DeclaredLengthMustBeReachableFromTheStoredBytes) {
    struct Case {
        int32_t length;
        int64_t stored;
        bool plausible;
    } cases[] = {
        {0, 7, true},
        {-1, 1000, false},
        {100, 3, false},                    // no room for the length itself
        {64 << 20, 300000, true},           // a real 64 MiB member of zeros takes ~300 KB
        {64 << 20, 1000, false},
        {INT32_MAX, 1 << 20, false},        // 2 GiB cannot come out of 1 MiB
        {INT32_MAX, 9 << 20, true},
    };
    for (const Case& c : cases) EXPECT_EQ(PackLengthPlausible(c.length, c.stored), c.plausible) << c.length << " from " << c.stored;
}

// ---- memory files held by count -------------------------------------------------------

int gReleased = 0;
void CountRelease(void*) { ++gReleased; }

TEST(MemoryFileHolds, AdoptedBlockLivesUntilItsLastHoldGoes) {
    static uint8_t block[16] = {1, 2, 3};
    gReleased = 0;
    RtString name;
    uint32_t owner = MemoryFileAdopt(block, sizeof block, CountRelease, &name);
    ASSERT_NE(owner, 0u);
    uint32_t reader = MemoryFileHold(block);
    EXPECT_EQ(reader, owner);  // one block, one ticket
    MemoryFileDrop(owner);
    EXPECT_TRUE(MemoryFileAlive(block, sizeof block));
    MemoryFileUnregister(block);  // not the caller's to forget
    EXPECT_TRUE(MemoryFileAlive(block, sizeof block));
    MemoryFileDrop(reader);
    EXPECT_FALSE(MemoryFileAlive(block, sizeof block));
    EXPECT_EQ(gReleased, 1);
    const uint8_t* data = nullptr;
    int64_t size = 0;
    EXPECT_FALSE(MemoryFileResolve(name.c_str(), &data, &size));
    MemoryFileDrop(reader);  // a stale drop does nothing
    EXPECT_EQ(gReleased, 1);
}

TEST(MemoryFileHolds, StaleHoldNeverReachesALaterBlockAtTheSameAddress) {
    static uint8_t block[8];
    gReleased = 0;
    MemoryFileRegister(block, sizeof block);  // lent, not owned
    uint32_t stale = MemoryFileHold(block);   // a channel stands on it
    MemoryFileUnregister(block);              // the lender takes it back
    RtString name;
    uint32_t owner = MemoryFileAdopt(block, sizeof block, CountRelease, &name);
    ASSERT_NE(owner, 0u);
    MemoryFileDrop(stale);                    // the old channel closes
    EXPECT_TRUE(MemoryFileAlive(block, sizeof block));
    EXPECT_EQ(gReleased, 0);
    MemoryFileDrop(owner);
    EXPECT_EQ(gReleased, 1);
}

// ---- the tool -------------------------------------------------------------------------

TEST_F(DataPacks, ToolRoundTripsFoldersListsAndAppendedPacks) {
    // A folder with a subfolder, and a list file naming more files.
    ztx_test::Run({"/bin/mkdir", "-p", tmp / "media/sub"});
    WriteFile(tmp / "media/one.txt", Lines(30, "one"));
    WriteFile(tmp / "media/sub/Two.DAT", std::string(5000, '\x02'));
    WriteFile(tmp / "three.bin", "3");
    WriteFile(tmp / "list.txt", tmp / "three.bin" + "\r\n\n");
    std::string exe = tmp / "exe";
    WriteFile(exe, "program bytes");
    RunResult r = ztx_test::Run({BuiltProgram("ztxpack"), "build", "--append", "--list", tmp / "list.txt", exe, tmp / "media"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(exe).substr(0, 13), "program bytes");

    RunResult listed = ztx_test::Run({BuiltProgram("ztxpack"), "list", exe});
    ASSERT_EQ(listed.status, 0) << listed.err;
    for (const char* name : {"one.txt", "Two.DAT", "three.bin"}) EXPECT_NE(listed.out.find(name), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(" 5000 "), std::string::npos) << listed.out;

    ztx_test::Run({"/bin/mkdir", tmp / "out"});
    RunResult extracted = ztx_test::Run({BuiltProgram("ztxpack"), "extract", exe, tmp / "out"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(ReadFile(tmp / "out/one.txt"), Lines(30, "one"));
    EXPECT_EQ(ReadFile(tmp / "out/Two.DAT"), std::string(5000, '\x02'));
    EXPECT_EQ(ReadFile(tmp / "out/three.bin"), "3");

    // The engine reads the same pack.
    SetDataPacks(Rt(exe), Rt(exe));
    EXPECT_EQ(Member("two.dat"), std::string(5000, '\x02'));
}

TEST_F(DataPacks, ToolRefusesWhatWouldNotWork) {
    std::string z = BuiltProgram("ztxpack");
    EXPECT_EQ(ztx_test::Run({z, "--help"}).status, 0);
    EXPECT_NE(ztx_test::Run({z, "--help"}).out.find("build"), std::string::npos);
    EXPECT_EQ(ztx_test::Run({z}).status, 2);
    EXPECT_EQ(ztx_test::Run({z, "build", "--fast", "x"}).status, 2);
    // Two files of one name, case ignored, would hide one another.
    ztx_test::Run({"/bin/mkdir", "-p", tmp / "a", tmp / "b"});
    WriteFile(tmp / "a/Same.txt", "1");
    WriteFile(tmp / "b/same.TXT", "2");
    RunResult r = ztx_test::Run({z, "build", tmp / "p.bin", tmp / "a/Same.txt", tmp / "b/same.TXT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("same member"), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(tmp / "p.bin"));
    // Appending needs an existing file without a pack.
    EXPECT_EQ(ztx_test::Run({z, "build", "--append", tmp / "absent", tmp / "a/Same.txt"}).status, 1);
    std::string exe = Appended({{"m", "m"}});
    std::string before = ReadFile(exe);
    EXPECT_EQ(ztx_test::Run({z, "build", "--append", exe, tmp / "a/Same.txt"}).status, 1);
    EXPECT_EQ(ReadFile(exe), before);
    EXPECT_EQ(ztx_test::Run({z, "list", tmp / "a/Same.txt"}).status, 1);
}

}  // namespace

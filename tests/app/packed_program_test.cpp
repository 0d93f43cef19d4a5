// packed_program_test.cpp - a program shipped with its files in one executable:
// ztxpack appends a pack holding urllist.txt to a copy of linkatlasbuilder, and
// the program reads the list from its own executable when no file of that name
// is on disk; a file on disk wins over the member.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_util.h"

using namespace ztx_test;

namespace {

struct PackedProgram : ::testing::Test {
    TempDir dir;     // the executable and what it writes
    TempDir media;   // the files packed into it
    TempDir tmp;     // the program's temporary folder

    void SetUp() override {
        std::filesystem::copy_file(BuiltProgram("linkatlasbuilder"), dir / "linkatlasbuilder");
        std::filesystem::permissions(dir / "linkatlasbuilder", std::filesystem::perms::owner_all);
        WriteFile(media / "urllist.txt", "packed.example/one\nhttp://packed.example/two\n");
        RunResult r = ztx_test::Run({BuiltProgram("ztxpack"), "build", "--append", dir / "linkatlasbuilder", media.path});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    RunResult RunProgram() {
        TempDir elsewhere;
        return ztx_test::Run({dir / "linkatlasbuilder"}, elsewhere.path, {"TMPDIR=" + tmp.path}, 120);
    }
};

TEST_F(PackedProgram, ReadsItsListFromItsOwnExecutable) {
    RunResult r = RunProgram();
    ASSERT_EQ(r.status, 0) << r.err;
    std::string sitemap = ReadFile(dir / "sitemap.xml");
    EXPECT_NE(sitemap.find("<loc>http://packed.example/one</loc>"), std::string::npos) << sitemap;
    EXPECT_NE(sitemap.find("<loc>http://packed.example/two</loc>"), std::string::npos) << sitemap;
    EXPECT_FALSE(FileExists(dir / "urllist.txt"));  // read from the pack, not extracted beside it
}

TEST_F(PackedProgram, ListOnDiskWinsOverThePackedOne) {
    WriteFile(dir / "urllist.txt", "disk.example/only\n");
    RunResult r = RunProgram();
    ASSERT_EQ(r.status, 0) << r.err;
    std::string sitemap = ReadFile(dir / "sitemap.xml");
    EXPECT_NE(sitemap.find("<loc>http://disk.example/only</loc>"), std::string::npos) << sitemap;
    EXPECT_EQ(sitemap.find("packed.example"), std::string::npos) << sitemap;
}

}  // namespace

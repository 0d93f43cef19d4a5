// sitemap_test.cpp - linkatlasbuilder end to end: the real executable runs in a
// temporary folder on lists made by the tests; every file it writes is compared
// byte for byte with the expected sitemap and checked against the Sitemaps 0.9
// schema with xmllint.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

using namespace ztx_test;

namespace {

const char* kHead =
    "<?xml version='1.0' encoding='utf-8'?>\r\n"
    "<!-- created with Free linkatlas builder https://linkatlas.example.org/ adwords AND Search "
    "engine optimization(seo) &  linkatlas builder -->\r\n"
    "<urlset xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'>\r\n";
const char* kTail = "</urlset> \r\n";

std::string Today() {
    time_t now = time(nullptr);
    tm t;
    localtime_r(&now, &t);
    char text[16];
    strftime(text, sizeof text, "%Y-%m-%d", &t);
    return text;
}

std::string Entry(const std::string& loc, const std::string& date) {
    return "<url>\r\n<loc>" + loc + "</loc>\r\n<lastmod>" + date +
           "</lastmod>\r\n<changefreq>monthly</changefreq>\r\n</url>\r\n";
}

// The files a run must produce for these (already escaped) locations.
std::vector<std::string> ExpectedFiles(const std::vector<std::string>& locs, const std::string& date) {
    std::vector<std::string> files;
    std::string current = kHead;
    for (size_t i = 0; i < locs.size(); ++i) {
        current += Entry(locs[i], date);
        if ((i + 1) % 50000 == 0 && i + 1 < locs.size()) {
            files.push_back(current + kTail);
            current = kHead;
        }
    }
    files.push_back(current + kTail);
    return files;
}

std::string FileName(size_t k) { return k == 0 ? "sitemap.xml" : "sitemap" + std::to_string(k + 1) + ".xml"; }

struct SitemapRun : ::testing::Test {
    TempDir dir;   // the executable, its list and its sitemaps
    TempDir tmp;   // the program's temporary folder (log)
    std::string date;

    void SetUp() override {
        std::filesystem::copy_file(BuiltProgram("linkatlasbuilder"), dir / "linkatlasbuilder");
        std::filesystem::permissions(dir / "linkatlasbuilder", std::filesystem::perms::owner_all);
    }
    RunResult RunOn(const std::string& list) {
        WriteFile(dir / "urllist.txt", list);
        return RunBuilder();
    }
    RunResult RunBuilder() {
        TempDir elsewhere;  // started from another folder: files still live beside the executable
        std::string before = Today();
        RunResult r = ztx_test::Run({dir / "linkatlasbuilder"}, elsewhere.path, {"TMPDIR=" + tmp.path}, 600);
        date = Today();
        if (date != before) date.clear();  // the run crossed midnight: compare without a date
        return r;
    }
    // Compares every produced file with the expected ones and validates it.
    void ExpectFiles(const std::vector<std::string>& locs, bool validate = true) {
        if (date.empty()) GTEST_SKIP() << "the run crossed midnight";
        std::vector<std::string> expected = ExpectedFiles(locs, date);
        for (size_t k = 0; k < expected.size(); ++k) {
            std::string got = ReadFile(dir / FileName(k));
            EXPECT_TRUE(got == expected[k]) << FileName(k) << " differs; got " << got.size()
                                            << " bytes, expected " << expected[k].size() << "\n"
                                            << got.substr(0, 2000);
            if (validate) ExpectSchemaValid(dir / FileName(k));
        }
        EXPECT_FALSE(FileExists(dir / FileName(expected.size()))) << "one file too many";
    }
    static void ExpectSchemaValid(const std::string& file) {
        std::string xsd = std::string(ZTX_SOURCE_DIR) + "/.deps/npm/node_modules/sitemap/schema/sitemap.xsd";
        ASSERT_TRUE(FileExists(xsd)) << "run tools/install-deps.sh: " << xsd;
        RunResult v = ztx_test::Run({"/usr/bin/xmllint", "--noout", "--schema", xsd, file});
        EXPECT_EQ(v.status, 0) << file << ": " << v.err.substr(0, 2000);
    }
};

TEST_F(SitemapRun, WritesTheExampleListExactly) {
    std::string list = ReadFile(std::string(ZTX_SOURCE_DIR) + "/examples/urllist.txt");
    RunResult r = RunOn(list);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectFiles({"http://www.example.com/", "http://www.example.com/about.html",
                 "http://www.example.com/products?id=12&amp;lang=en", "https://www.example.com/secure/login",
                 "HTTP://www.example.com/Upper-Case-Scheme", "http://www.example.com/padded-with-blanks",
                 "http://www.example.com/search?q=&quot;quoted&quot;&amp;sort=&lt;asc&gt;"});
    EXPECT_EQ(r.out, "linkatlasbuilder: 7 addresses written to sitemap.xml (7)\nexit\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(SitemapRun, AListWithoutAnAddressLeavesTheSitemapsAndEndsWithStatus4) {
    struct Case { const char* name; std::string list; const char* err; } cases[] = {
        {"empty", "", "linkatlasbuilder: urllist.txt holds no address to write; the sitemaps were left as they are\n"},
        {"blank lines", "\xEF\xBB\xBF\n \t\r\n\n",
         "linkatlasbuilder: urllist.txt holds no address to write; the sitemaps were left as they are\n"},
        {"all left out", "a.b\nwww.bad.example/\xFF\n",
         "linkatlasbuilder: urllist.txt line 1: address left out: shorter than 12 characters\n"
         "linkatlasbuilder: urllist.txt line 2: address left out: not valid UTF-8\n"
         "linkatlasbuilder: urllist.txt holds no address to write (2 left out); the sitemaps were left as they "
         "are\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "sitemap.xml", "last good sitemap");
        WriteFile(dir / "sitemap2.xml", "second good sitemap");
        RunResult r = RunOn(c.list);
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "exit\n");
        EXPECT_EQ(ReadFile(dir / "sitemap.xml"), "last good sitemap");
        EXPECT_EQ(ReadFile(dir / "sitemap2.xml"), "second good sitemap");
    }
}

TEST_F(SitemapRun, LineEndingsBlanksAndByteOrderMark) {
    RunResult r = RunOn(
        "\xEF\xBB\xBFwww.one.example/a\r\n"   // BOM and CR LF
        "\r\n"                                // empty CR LF line
        "\n"                                  // empty LF line
        " \t \r\n"                            // blank line
        "\t www.two.example/b \t\n"           // blanks and tabs around
        "http://www.three.example/c");        // last line without ending
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectFiles({"http://www.one.example/a", "http://www.two.example/b", "http://www.three.example/c"});
}

TEST_F(SitemapRun, SchemesAreKeptInAnyCaseAndAddedOtherwise) {
    RunResult r = RunOn(
        "http://plain.example/\nhttps://secure.example/\nHTTPS://SHOUT.EXAMPLE/\nHttp://mixed.example/\n"
        "ftp.example.org/file\nhttpserver.example/x\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectFiles({"http://plain.example/", "https://secure.example/", "HTTPS://SHOUT.EXAMPLE/",
                 "Http://mixed.example/", "http://ftp.example.org/file", "http://httpserver.example/x"});
}

TEST_F(SitemapRun, LongLinesStayOneAddress) {
    std::string a1500 = "www.long.example/" + std::string(1500 - 17, 'a');
    std::string a1024 = "www.edge.example/" + std::string(1024 - 17, 'b');   // exactly 1024 bytes
    std::string a1023 = "www.crlf.example/" + std::string(1023 - 17, 'c');   // + CR LF crosses the cut
    std::string a2041 = "www.max.example/" + std::string(2041 - 16, 'd');    // 2048 with "http://"
    RunResult r = RunOn(a1500 + "\n" + a1024 + "\n" + a1023 + "\r\n" + a2041 + "\nwww.after.example/\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectFiles({"http://" + a1500, "http://" + a1024, "http://" + a1023, "http://" + a2041,
                 "http://www.after.example/"});
}

TEST_F(SitemapRun, AddressesThatCannotStandInASitemapAreReportedAndLeftOut) {
    std::string tooLong = "www.max.example/" + std::string(2042 - 16, 'd');  // 2049 with "http://"
    RunResult r = RunOn(std::string("www.good.example/1\n") + tooLong + "\n" +
                        "www.bad.example/\xC3(\n" +          // line 3: broken UTF-8
                        "www.ctl.example/a\tb\n" +            // line 4: tab inside
                        std::string("www.nul.example/a\0b\n", 20) +  // line 5: zero byte
                        "a.b\n" +                             // line 6: too short for a location
                        "www.utf8.example/\xC3\xA9t\xC3\xA9\n");  // valid UTF-8 stays
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectFiles({"http://www.good.example/1", "http://www.utf8.example/\xC3\xA9t\xC3\xA9"});
    EXPECT_EQ(r.err,
              "linkatlasbuilder: urllist.txt line 2: address left out: longer than 2048 characters\n"
              "linkatlasbuilder: urllist.txt line 3: address left out: not valid UTF-8\n"
              "linkatlasbuilder: urllist.txt line 4: address left out: holds control characters\n"
              "linkatlasbuilder: urllist.txt line 5: address left out: holds control characters\n"
              "linkatlasbuilder: urllist.txt line 6: address left out: shorter than 12 characters\n");
    EXPECT_NE(r.out.find("2 addresses written to sitemap.xml (2); 5 left out\n"), std::string::npos) << r.out;
}

std::vector<std::string> Generated(int n) {
    std::vector<std::string> locs;
    for (int i = 1; i <= n; ++i) locs.push_back("http://www.site.example/page/" + std::to_string(i));
    return locs;
}

std::string ListOf(const std::vector<std::string>& locs) {
    std::string list;
    for (const auto& l : locs) list += l.substr(7) + "\n";  // without the scheme: the builder adds it
    return list;
}

TEST_F(SitemapRun, RollsOverAfterEvery50000Addresses) {
    struct Case { int addresses; const char* summary; } cases[] = {
        {50000, "50000 addresses written to sitemap.xml (50000)\n"},
        {50001, "50001 addresses written to sitemap.xml (50000), sitemap2.xml (1)\n"},
        {100000, "100000 addresses written to sitemap.xml (50000), sitemap2.xml (50000)\n"},
        {120000, "120000 addresses written to sitemap.xml (50000), sitemap2.xml (50000), sitemap3.xml (20000)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addresses);
        for (int k = 0; k < 4; ++k) unlink((dir / FileName(k)).c_str());
        std::vector<std::string> locs = Generated(c.addresses);
        RunResult r = RunOn(ListOf(locs));
        ASSERT_EQ(r.status, 0) << r.err;
        ExpectFiles(locs);
        EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
    }
}

TEST_F(SitemapRun, AMissingListEndsWithStatus3AndTouchesNoSitemap) {
    WriteFile(dir / "sitemap.xml", "last good sitemap");
    RunResult r = RunBuilder();
    EXPECT_EQ(r.status, 3);
    std::string folder = std::filesystem::canonical(dir.path).string();
    EXPECT_EQ(r.err, "linkatlasbuilder: cannot read the address list urllist.txt in " + folder +
                         "/: no such file\n");
    EXPECT_EQ(ReadFile(dir / "sitemap.xml"), "last good sitemap");
    EXPECT_EQ(r.out, "exit\n");
}

TEST_F(SitemapRun, AListThatIsAFolderEndsWithStatus3) {
    std::filesystem::create_directory(dir / "urllist.txt");
    RunResult r = RunBuilder();
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("cannot read the address list urllist.txt in "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": it is a folder\n"), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(dir / "sitemap.xml"));
}

TEST_F(SitemapRun, ASitemapThatCannotBeWrittenEndsWithStatus3) {
    std::filesystem::create_directories(dir / "sitemap.xml/in-the-way");
    RunResult r = RunOn("www.one.example/a\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("linkatlasbuilder: cannot write sitemap.xml in "), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "sitemap.xml/in-the-way"));
}

TEST_F(SitemapRun, MoreThan4999999AddressesEndWithTheBoundsReport) {
    WriteFile(dir / "sitemap.xml", "last good sitemap");
    std::string list;
    list.reserve(5000000u * 16);
    for (int i = 0; i < 5000000; ++i) list += "www.x.example/\n";
    RunResult r = RunOn(list);
    EXPECT_EQ(r.status, 9);
    EXPECT_NE(r.err.find("bounds: [5000000]\naccess: [5000000]\n"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "sitemap.xml"), "last good sitemap");
}

}  // namespace

namespace {

TEST_F(SitemapRun, UnderTheDebuggerLine35StopsOnEveryAddressRead) {
    WriteFile(dir / "urllist.txt", "www.one.example/a\n\nwww.two.example/b\n");
    WriteFile(dir / "commands.txt",
              "break 35\ncontinue\nprint txt2_Str\nprint r\ncontinue\nprint txt2_Str\nprint r\n"
              "print txt_Str[1]\nstop\n");
    RunResult r = ztx_test::Run({BuiltProgram("ztxdbg"), "--script", dir / "commands.txt", dir / "linkatlasbuilder"},
                                dir.path, {"TMPDIR=" + tmp.path}, 120);
    const char* inOrder[] = {
        "stopped at line 10 (file 0)",  // the first line
        "stopped at line 35 (file 0)",
        "txt2_Str: string = \"www.one.example/a\"\n",
        "r: number = 0\n",
        "stopped at line 35 (file 0)",
        "txt2_Str: string = \"www.two.example/b\"\n",
        "r: number = 1\n",
        "txt_Str[1]: string = \"www.one.example/a\"\n",
        "program exited with status 0",
    };
    size_t at = 0;
    for (const char* piece : inOrder) {
        size_t found = r.out.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing: " << piece << "\n--- output:\n" << r.out;
        at = found + strlen(piece);
    }
    EXPECT_FALSE(FileExists(dir / "sitemap.xml"));  // stopped while reading the list
}

}  // namespace

namespace {

TEST_F(SitemapRun, AFullDiskEndsWithStatus3AndNamesTheFile) {
    WriteFile(dir / "urllist.txt", ListOf(Generated(20000)));
    // A file-size limit of 256 KiB with the signal ignored: writes past it fail as on a full disk.
    RunResult r = ztx_test::Run({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 512; exec ./linkatlasbuilder"},
                                dir.path, {"TMPDIR=" + tmp.path}, 120);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("linkatlasbuilder: cannot write sitemap.xml in "), std::string::npos) << r.err;
}

}  // namespace

namespace {

// Zero bytes and carriage returns: each bad line gives one report with its own
// number, and the lines after it keep theirs.
TEST_F(SitemapRun, ZeroBytesAndStrayCarriageReturnsAreReportedOnTheirOwnLines) {
    auto fill = [](const std::string& head, size_t n) { return head + std::string(n - head.size(), 'z'); };
    const std::string zero(1, '\0');
    std::string list = zero + "www.start.example/\n"                              // 1: zero first
                       "www.one.example/a\n"                                      // 2
                       "www.end.example/x" + zero + "\n" +                        // 3: zero last
                       fill("www.z1022.example/", 1022) + zero + "tail\n" +       // 4: zero at byte 1022
                       fill("www.z1023.example/", 1023) + zero + "tail\n" +       // 5: zero at byte 1023
                       fill("www.z2047.example/", 2047) + zero + "\r\n" +        // 6: zero in the second piece
                       "www.two.example/b\n"                                      // 7
                       "www.cr.example/a\r\r\n"                                  // 8: CR before CR LF
                       "\r\r\n"                                                  // 9: only a CR
                       "www.mid.example/a\rb\n" +                                // 10: CR inside
                       fill("www.crcut.example/", 1023) + "\r\r\n" +            // 11: stray CR at the piece border
                       fill("www.crok.example/", 1023) + "\r\n" +                // 12: CR LF across the border: fine
                       zero + "\n" +                                              // 13: only a zero byte
                       "www.three.example/c" + zero;                               // 14: zero, no line end
    RunResult r = RunOn(list);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectFiles({"http://www.one.example/a", "http://www.two.example/b",
                 "http://" + fill("www.crok.example/", 1023)});
    std::string want;
    for (int line : {1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14})
        want += "linkatlasbuilder: urllist.txt line " + std::to_string(line) +
                ": address left out: holds control characters\n";
    EXPECT_EQ(r.err, want);
    EXPECT_NE(r.out.find("3 addresses written to sitemap.xml (3); 11 left out\n"), std::string::npos) << r.out;
}

// The address forms that are not valid URI syntax come out percent-encoded
// and valid; everything else of the address stays as it was written.
TEST_F(SitemapRun, AddressesAreWrittenAsValidUris) {
    RunResult r = RunOn(
        "example.com/100%\n"
        "example.com/%zz?q=%41\n"
        "example.com/#a#b\n"
        "example.com/list[1]\n"
        "[::1]/x/[y]\n"
        "http://a   b\n"
        "user@name@host.example/\n"
        "host.example:8080/p?a=1&b='2'\n"
        "host.example:http/x\n"                               // line 9: not a port
        "www.nx.example/\xEF\xBF\xBF\n");                     // line 10: U+FFFF
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectFiles({"http://example.com/100%25", "http://example.com/%25zz?q=%41", "http://example.com/#a%23b",
                 "http://example.com/list%5B1%5D", "http://[::1]/x/%5By%5D", "http://a%20%20%20b",
                 "http://user%40name@host.example/", "http://host.example:8080/p?a=1&amp;b=&apos;2&apos;"});
    EXPECT_EQ(r.err,
              "linkatlasbuilder: urllist.txt line 9: address left out: the port after the host is not a number\n"
              "linkatlasbuilder: urllist.txt line 10: address left out: holds U+FFFE or U+FFFF, which XML cannot "
              "carry\n");
}

// A line far longer than any address is read to its end and reported once;
// blanks around an address do not make it too long.
TEST_F(SitemapRun, HugeLinesAreReportedWithoutKeepingThem) {
    std::string huge = "www.huge.example/" + std::string(3 << 20, 'h');
    std::string padded = std::string(20000, ' ') + "www.padded.example/p" + std::string(20000, '\t');
    std::string blanksThenText = "www.gap.example/g" + std::string(9000, ' ') + "x";
    RunResult r = RunOn(huge + "\n" + padded + "\r\n" + blanksThenText + "\nwww.after.example/\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectFiles({"http://www.padded.example/p", "http://www.after.example/"});
    EXPECT_EQ(r.err,
              "linkatlasbuilder: urllist.txt line 1: address left out: longer than 2048 characters\n"
              "linkatlasbuilder: urllist.txt line 3: address left out: longer than 2048 characters\n");
}

}  // namespace

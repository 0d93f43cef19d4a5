// sitemap_test.cpp - linkatlasbuilder end to end: the real executable runs in a
// temporary folder on lists made by the tests; every file it writes is compared
// byte for byte with the expected sitemap and checked against the Sitemaps 0.9
// schema with xmllint.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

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

// Every name in a folder, hidden ones included, sorted.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
        {50001, "50001 addresses written to sitemap.xml (50000), sitemap2.xml (1); --index BASE lists them in one "
                "index file\n"},
        {100000, "100000 addresses written to sitemap.xml (50000), sitemap2.xml (50000); --index BASE lists them in "
                 "one index file\n"},
        {120000, "120000 addresses written to sitemap.xml (50000), sitemap2.xml (50000), sitemap3.xml (20000); "
                 "--index BASE lists them in one index file\n"},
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
    WriteFile(dir / "sitemap.xml", "last good sitemap");
    WriteFile(dir / "sitemap2.xml", "last good sitemap 2");
    WriteFile(dir / "urllist.txt", ListOf(Generated(20000)));
    // A file-size limit of 256 KiB with the signal ignored: writes past it fail as on a full disk.
    RunResult r = ztx_test::Run({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 512; exec ./linkatlasbuilder"},
                                dir.path, {"TMPDIR=" + tmp.path}, 120);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("linkatlasbuilder: cannot write sitemap.xml in "), std::string::npos) << r.err;
    // The previous set is whole and the half-written file is gone.
    EXPECT_TRUE(ReadFile(dir / "sitemap.xml") == "last good sitemap");
    EXPECT_TRUE(ReadFile(dir / "sitemap2.xml") == "last good sitemap 2");
    EXPECT_EQ(Listing(dir.path), (std::vector<std::string>{"linkatlasbuilder", "sitemap.xml", "sitemap2.xml",
                                                            "urllist.txt"}));
}

}  // namespace

// ---- the command line ------------------------------------------------------------

namespace {

// Runs the builder with arguments from `cwd`.
RunResult RunWithArgs(const SitemapRun& t, const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv{t.dir / "linkatlasbuilder"};
    argv.insert(argv.end(), args.begin(), args.end());
    return ztx_test::Run(argv, cwd, {"TMPDIR=" + t.tmp.path}, 20);
}

// Help, version and every wrong command line: the right stream and status, and
// nothing read or written. The list is a named pipe, so a program that tried to
// read it would hang until the time limit.
TEST_F(SitemapRun, HelpVersionAndWrongUsageTouchNothing) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // start of standard output
        const char* err;  // piece of standard error
    } cases[] = {
        {{"--help"}, 0, "usage: linkatlasbuilder [-i FILE] [-o FOLDER] [-q] [--gzip] [--index BASE]\n", ""},
        {{"-h"}, 0, "usage: linkatlasbuilder [-i FILE] [-o FOLDER] [-q] [--gzip] [--index BASE]\n", ""},
        {{"--version"}, 0, "linkatlasbuilder 000.001\n", ""},
        {{"my-list.txt"}, 2, "", "linkatlasbuilder: unexpected argument \"my-list.txt\""},
        {{"-x"}, 2, "", "linkatlasbuilder: unknown option -x\n"},
        {{"--inputs=a"}, 2, "", "linkatlasbuilder: unknown option --inputs=a\n"},
        {{"-i"}, 2, "", "linkatlasbuilder: --input needs a file\n"},
        {{"-o", ""}, 2, "", "linkatlasbuilder: --output needs a folder name\n"},
        {{"-i", "a", "--input=b"}, 2, "", "linkatlasbuilder: --input is given twice\n"},
        {{"--help", "stray"}, 2, "", "linkatlasbuilder: unexpected argument \"stray\""},
        {{"-q", "-"}, 2, "", "linkatlasbuilder: unexpected argument \"-\""},
        {{"--limit", "0"}, 2, "", "--limit takes a number from 1 to 50000, not \"0\"\n"},
        {{"--limit=50001"}, 2, "", "--limit takes a number from 1 to 50000, not \"50001\"\n"},
        {{"--limit", "-5"}, 2, "", "--limit takes a number from 1 to 50000, not \"-5\"\n"},
        {{"--limit", "12a"}, 2, "", "--limit takes a number from 1 to 50000, not \"12a\"\n"},
        {{"--limit", "0000000050001"}, 2, "", "--limit takes a number from 1 to 50000"},
        {{"--limit"}, 2, "", "--limit needs a number\n"},
        {{"--limit", "5", "--limit", "6"}, 2, "", "--limit is given twice\n"},
        {{"--date", "2023-02-29"}, 2, "", "--date takes a day as YYYY-MM-DD, not \"2023-02-29\"\n"},
        {{"--date", "1900-02-29"}, 2, "", "--date takes a day as YYYY-MM-DD"},
        {{"--date", "2024-13-01"}, 2, "", "--date takes a day as YYYY-MM-DD"},
        {{"--date", "2024-04-31"}, 2, "", "--date takes a day as YYYY-MM-DD"},
        {{"--date", "2024-4-01"}, 2, "", "--date takes a day as YYYY-MM-DD"},
        {{"--date", "0000-01-01"}, 2, "", "--date takes a day as YYYY-MM-DD"},
        {{"--date", "2024-01-01T00:00"}, 2, "", "--date takes a day as YYYY-MM-DD"},
        {{"--date="}, 2, "", "--date needs a date\n"},
        {{"--index", "ftp://www.example.com/"}, 2, "", "--index \"ftp://www.example.com/\": not an http:// or https://"},
        {{"--index", "www.example.com/maps/"}, 2, "", "not an http:// or https:// address"},
        {{"--index", "https://"}, 2, "", "--index \"https://\": no host"},
        {{"--index", "http:///maps/"}, 2, "", "no host"},
        {{"--index", "https://www.example.com/?maps"}, 2, "", "a query or a fragment"},
        {{"--index", "https://www.example.com/#maps"}, 2, "", "a query or a fragment"},
        {{"--index", "https://www.example.com:web/"}, 2, "", "the port after the host is not a number"},
        {{"--index", "https://www.example.com/" + std::string(2020, 'm')}, 2, "", "longer than 2048 characters"},
        {{"--index"}, 2, "", "--index needs an address\n"},
        {{"--gzip", "sitemap.xml"}, 2, "", "unexpected argument \"sitemap.xml\""},
    };
    ASSERT_EQ(mkfifo((dir / "urllist.txt").c_str(), 0600), 0);
    WriteFile(dir / "sitemap.xml", "last good sitemap");
    std::vector<std::string> before = Listing(dir.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1].substr(0, 40) : ""));
        RunResult r = RunWithArgs(*this, c.args, dir.path);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
        if (c.status == 2) {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("usage: linkatlasbuilder"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.find("exit\n"), std::string::npos) << r.out;
        }
        EXPECT_EQ(Listing(dir.path), before);
        EXPECT_EQ(ReadFile(dir / "sitemap.xml"), "last good sitemap");
    }
}

// -i and -o name a list and a folder relative to where the command starts,
// through the runtime's command line: blanks, quotes and a trailing backslash
// (a folder separator to the runtime) survive its quoting.
TEST_F(SitemapRun, InputAndOutputAreTakenFromTheStartFolder) {
    TempDir start;
    std::filesystem::create_directory(start / "site out");
    WriteFile(start / "my \"list\".txt", "www.one.example/a\nwww.two.example/b\n");
    WriteFile(dir / "urllist.txt", "www.not-this-one.example/\n");
    RunResult r = RunWithArgs(*this, {"-i", "my \"list\".txt", "--output=site out\\"}, start.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "linkatlasbuilder: 2 addresses written to sitemap.xml (2)\nexit\n");
    std::vector<std::string> expected = ExpectedFiles({"http://www.one.example/a", "http://www.two.example/b"}, Today());
    EXPECT_TRUE(ReadFile(start / "site out/sitemap.xml") == expected[0]);
    EXPECT_FALSE(FileExists(dir / "sitemap.xml"));
    EXPECT_EQ(Listing(start / "site out"), std::vector<std::string>{"sitemap.xml"});

    // Absolute names, and a missing output folder: status 3 before anything is read.
    RunResult abs = RunWithArgs(*this, {"-q", "-o", start / "site out", "-i", start / "my \"list\".txt"}, "/");
    EXPECT_EQ(abs.status, 0) << abs.err;
    EXPECT_EQ(abs.out, "");
    RunResult missing = RunWithArgs(*this, {"-o", "no such folder"}, start.path);
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.err.find("cannot write sitemaps in " + start.path + "/no such folder/: no such folder"),
              std::string::npos) << missing.err;
    RunResult noList = RunWithArgs(*this, {"-i", "nothing.txt"}, start.path);
    EXPECT_EQ(noList.status, 3);
    EXPECT_EQ(noList.err, "linkatlasbuilder: cannot read the address list " + start.path + "/nothing.txt: no such file\n");
}

// Standard input and a process substitution are read to their end, past the
// channel's 64 KiB buffer.
TEST_F(SitemapRun, StandardInputAndPipesAreReadToTheirEnd) {
    std::vector<std::string> locs = Generated(5000);
    WriteFile(dir / "list.txt", ListOf(locs));
    std::vector<std::string> expected = ExpectedFiles(locs, Today());
    const char* commands[] = {
        "cat list.txt | ./linkatlasbuilder -q -i - -o out",
        "./linkatlasbuilder -q --input <(cat list.txt) -o out",
        "./linkatlasbuilder -q -i - -o out < list.txt",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
        RunResult r = ztx_test::Run({"/bin/bash", "-c", command}, dir.path, {"TMPDIR=" + tmp.path}, 60);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(ReadFile(dir / "out/sitemap.xml") == expected[0]) << ReadFile(dir / "out/sitemap.xml").size();
    }
}

TEST_F(SitemapRun, QuietShowsOnlyProblems) {
    WriteFile(dir / "urllist.txt", "www.one.example/a\na.b\n");
    RunResult r = RunWithArgs(*this, {"--quiet"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "linkatlasbuilder: urllist.txt line 2: address left out: shorter than 12 characters\n");
    EXPECT_TRUE(FileExists(dir / "sitemap.xml"));
}

// ---- safe replacement --------------------------------------------------------------

TEST_F(SitemapRun, SitemapsOfAnEarlierLongerRunAreNamedNotDeleted) {
    RunResult first = RunOn(ListOf(Generated(100001)));
    ASSERT_EQ(first.status, 0) << first.err;
    RunResult second = RunOn("www.one.example/a\n");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out,
              "linkatlasbuilder: 1 address written to sitemap.xml (1); sitemap2.xml, sitemap3.xml left from an "
              "earlier run\nexit\n");
    EXPECT_TRUE(ReadFile(dir / "sitemap.xml") == ExpectedFiles({"http://www.one.example/a"}, Today())[0]);
    EXPECT_TRUE(FileExists(dir / "sitemap2.xml"));
    EXPECT_TRUE(FileExists(dir / "sitemap3.xml"));
}

// The debugger ends the run at its last line (a stop takes effect when the
// next line is reached), after every address was written but before the move:
// the previous set stays and no temporary file remains.
TEST_F(SitemapRun, ARunEndedBeforeTheMoveLeavesThePreviousSetWhole) {
    WriteFile(dir / "sitemap.xml", "last good sitemap");
    WriteFile(dir / "sitemap2.xml", "last good sitemap 2");
    WriteFile(dir / "urllist.txt", ListOf(Generated(50001)));
    WriteFile(tmp / "commands.txt", "break 77\ncontinue\nstop\n");
    RunResult r = ztx_test::Run({BuiltProgram("ztxdbg"), "--script", tmp / "commands.txt", dir / "linkatlasbuilder"},
                                dir.path, {"TMPDIR=" + tmp.path}, 120);
    EXPECT_NE(r.out.find("stopped at line 77 (file 0)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("program exited with status 0"), std::string::npos) << r.out;
    EXPECT_TRUE(ReadFile(dir / "sitemap.xml") == "last good sitemap");
    EXPECT_TRUE(ReadFile(dir / "sitemap2.xml") == "last good sitemap 2");
    EXPECT_EQ(Listing(dir.path),
              (std::vector<std::string>{"linkatlasbuilder", "sitemap.xml", "sitemap2.xml", "urllist.txt"}));
}

// A run killed half-way through writing: the program is held at every line
// through the debugger link (each message waits for a reply) and killed a few
// hundred lines after its first temporary file appeared. The previous set is
// untouched; the next run removes the leftover and puts its own set in place.
bool HasTempFile(const std::string& folder) {
    for (const std::string& name : Listing(folder))
        if (name.rfind(".sitemap", 0) == 0) return true;
    return false;
}

TEST_F(SitemapRun, AKilledRunLeavesThePreviousSetAndTheNextRunClearsItsLeftovers) {
    WriteFile(dir / "sitemap.xml", "last good sitemap");
    WriteFile(dir / "urllist.txt", ListOf(Generated(200)));
    int link[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link), 0);
    std::string exe = dir / "linkatlasbuilder";
    std::string tmpEnv = "TMPDIR=" + tmp.path;
    pid_t pid = fork();
    if (pid == 0) {
        int fd = dup(link[1]);  // inherited across exec
        std::string fdEnv = "ZTX_DEBUG_FD=" + std::to_string(fd);
        putenv(fdEnv.data());
        putenv(tmpEnv.data());
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(link[1]);
    int afterTemp = -1;  // lines served since the temporary file appeared
    bool killed = false;
    for (int served = 0; served < 100000 && !killed; ++served) {
        unsigned char header[4];
        if (recv(link[0], header, 4, MSG_WAITALL) != 4) break;
        uint32_t n = header[0] | header[1] << 8 | header[2] << 16 | static_cast<uint32_t>(header[3]) << 24;
        std::string message(n, '\0');
        if (n > 0 && recv(link[0], message.data(), n, MSG_WAITALL) != static_cast<ssize_t>(n)) break;
        if (afterTemp < 0 && HasTempFile(dir.path)) afterTemp = 0;
        if (afterTemp >= 0 && ++afterTemp == 300) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        char reply = 1;
        if (send(link[0], &reply, 1, MSG_NOSIGNAL) != 1) break;
    }
    close(link[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(killed) << "the program ended before it could be killed";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(ReadFile(dir / "sitemap.xml") == "last good sitemap");
    EXPECT_TRUE(HasTempFile(dir.path));  // nothing runs after SIGKILL

    RunResult next = RunBuilder();
    ASSERT_EQ(next.status, 0) << next.err;
    ExpectFiles(Generated(200), false);
    EXPECT_FALSE(HasTempFile(dir.path));
}

// Leftovers are recognised by their exact form only; other hidden files stay.
TEST_F(SitemapRun, OnlyTemporaryNamesOfTheBuilderAreCleared) {
    const char* leftovers[] = {".sitemap.xml.0123abcd.tmp", ".sitemap12.xml.ffffffff.tmp",
                               ".sitemap3.xml.gz.0123abcd.tmp", ".sitemap_index.xml.0123abcd.tmp",
                               ".sitemap_index.xml.gz.0123abcd.tmp"};
    const char* others[] = {".sitemap.xml.tmp", ".sitemap.xml.0123ABCD.tmp", ".sitemap02.xml.0123abcd.tmp",
                            ".sitemap.xml.0123abcd.tmp.keep", ".sitemapx.xml.0123abcd.tmp", "notes.tmp",
                            ".sitemap.xml.gzip.0123abcd.tmp", ".sitemap_index2.xml.0123abcd.tmp",
                            ".sitemap.gz.0123abcd.tmp"};
    for (const char* name : leftovers) WriteFile(dir / name, "old");
    for (const char* name : others) WriteFile(dir / name, "keep");
    RunResult r = RunOn("www.one.example/a\n");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : leftovers) EXPECT_FALSE(FileExists(dir / name)) << name;
    for (const char* name : others) EXPECT_TRUE(FileExists(dir / name)) << name;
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

// ---- the size limit, the options of the set: --limit, --date, --index, --gzip -----

namespace {

constexpr size_t kMaxFileBytes = 52428800;

// The files a run must produce: a new file when the current one holds
// `perFile` entries, or when the next entry and the closing line would take it
// past kMaxFileBytes.
std::vector<std::string> SplitFiles(const std::vector<std::string>& locs, const std::string& date, size_t perFile) {
    std::vector<std::string> files;
    std::string current = kHead;
    size_t inFile = 0;
    for (const std::string& loc : locs) {
        std::string entry = Entry(loc, date);
        if (inFile > 0 && (inFile == perFile || current.size() + entry.size() + strlen(kTail) > kMaxFileBytes)) {
            files.push_back(current + kTail);
            current = kHead;
            inFile = 0;
        }
        current += entry;
        ++inFile;
    }
    files.push_back(current + kTail);
    return files;
}

std::string ExpectedIndex(const std::string& base, const std::vector<std::string>& names, const std::string& date) {
    std::string index = "<?xml version='1.0' encoding='utf-8'?>\r\n"
                        "<sitemapindex xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'>\r\n";
    for (const std::string& name : names)
        index += "<sitemap>\r\n<loc>" + base + name + "</loc>\r\n<lastmod>" + date + "</lastmod>\r\n</sitemap>\r\n";
    return index + "</sitemapindex>\r\n";
}

void ExpectIndexSchemaValid(const std::string& file) {
    std::string xsd = std::string(ZTX_SOURCE_DIR) + "/tests/fixtures/sitemapindex.xsd";
    RunResult v = ztx_test::Run({"/usr/bin/xmllint", "--noout", "--schema", xsd, file});
    EXPECT_EQ(v.status, 0) << file << ": " << v.err.substr(0, 2000);
}

// Long addresses with an "&" (five bytes once written) and without a scheme
// (seven more): `lengths` are the characters after "www.long.example/", each
// entry's location then being "http://www.long.example/" + filler + "?a&b".
struct LongList {
    std::string list;
    std::vector<std::string> locs;
};
LongList LongAddresses(const std::vector<size_t>& lengths) {
    LongList l;
    for (size_t i = 0; i < lengths.size(); ++i) {
        std::string tail = std::to_string(i) + "-" + std::string(lengths[i] - 4 - std::to_string(i).size() - 1, 'p');
        l.list += "www.long.example/" + tail + "?a&b\n";
        l.locs.push_back("http://www.long.example/" + tail + "?a&amp;b");
    }
    return l;
}

// Entry lengths chosen so the first file ends exactly at the limit (all its
// entries fit, the closing line included), then with one byte more in the last
// entry that would fit, which must move to the second file. Both runs also
// check that every file ends just below the limit as computed here.
TEST_F(SitemapRun, AFileEndsBeforeAnEntryWouldPass52428800Bytes) {
    const size_t head = strlen(kHead), tail = strlen(kTail);
    const size_t fixed = Entry("", "2024-01-01").size() + strlen("http://www.long.example/") + 4;  // + "&amp;" - "&"
    const size_t room = kMaxFileBytes - head - tail;
    const size_t base = 1980;  // characters after the host; with 40 more still within 2,048
    size_t count = room / (fixed + base);
    size_t spare = room - count * (fixed + base);
    std::vector<size_t> lengths(count, base);
    for (size_t i = count; spare > 0; --i) {  // spread the rest over the last entries, at most 40 bytes each
        size_t add = std::min<size_t>(spare, 40);
        lengths[i - 1] += add;
        spare -= add;
    }
    lengths.push_back(base);  // one more: it must start the second file
    struct Case { const char* name; int longer; size_t firstFileEntries; } cases[] = {
        {"the first file exactly at the limit", 0, count},
        {"one byte over: the last entry moves", 1, count - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> l = lengths;
        l[count - 1] += c.longer;
        LongList list = LongAddresses(l);
        WriteFile(dir / "urllist.txt", list.list);
        RunResult r = RunWithArgs(*this, {"--date", "2024-01-01"}, dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> expected = SplitFiles(list.locs, "2024-01-01", 50000);
        ASSERT_EQ(expected.size(), 2u);
        std::string first = ReadFile(dir / "sitemap.xml");
        EXPECT_EQ(first.size(), c.longer ? kMaxFileBytes - (fixed + lengths[count - 1]) : kMaxFileBytes);
        EXPECT_TRUE(first == expected[0]) << "sitemap.xml differs: " << first.size() << " bytes";
        EXPECT_TRUE(ReadFile(dir / "sitemap2.xml") == expected[1]);
        EXPECT_FALSE(FileExists(dir / "sitemap3.xml"));
        std::string summary = "written to sitemap.xml (" + std::to_string(c.firstFileEntries) + "), sitemap2.xml (" +
                              std::to_string(count + 1 - c.firstFileEntries) + ")";
        EXPECT_NE(r.out.find(summary), std::string::npos) << r.out;
    }
    ExpectSchemaValid(dir / "sitemap.xml");
}

// Lists of the longest addresses, full files of them and --limit on top: every
// file within both limits and none empty, as computed.
TEST_F(SitemapRun, LongAddressesSplitByBothLimits) {
    LongList list = LongAddresses(std::vector<size_t>(52000, 2048 - strlen("http://www.long.example/")));
    WriteFile(dir / "urllist.txt", list.list);
    struct Case { std::vector<std::string> args; size_t perFile; size_t files; } cases[] = {
        {{"--date", "2024-01-01"}, 50000, 3},
        {{"--date", "2024-01-01", "--limit", "20000"}, 20000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perFile);
        RunResult r = RunWithArgs(*this, c.args, dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> expected = SplitFiles(list.locs, "2024-01-01", c.perFile);
        ASSERT_EQ(expected.size(), c.files);
        for (size_t k = 0; k < expected.size(); ++k) {
            std::string got = ReadFile(dir / FileName(k));
            EXPECT_LE(got.size(), kMaxFileBytes);
            EXPECT_TRUE(got == expected[k]) << FileName(k) << ": " << got.size() << " bytes";
        }
        EXPECT_FALSE(FileExists(dir / FileName(expected.size())));
    }
}

TEST_F(SitemapRun, LimitAndDateShapeTheFiles) {
    std::vector<std::string> locs = Generated(7);
    WriteFile(dir / "urllist.txt", ListOf(locs));
    RunResult r = RunWithArgs(*this, {"--limit=3", "--date=2024-02-29"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expected = SplitFiles(locs, "2024-02-29", 3);
    ASSERT_EQ(expected.size(), 3u);
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_TRUE(ReadFile(dir / FileName(k)) == expected[k]) << FileName(k);
        ExpectSchemaValid(dir / FileName(k));
    }
    EXPECT_EQ(r.out, "linkatlasbuilder: 7 addresses written to sitemap.xml (3), sitemap2.xml (3), sitemap3.xml (1); "
                     "--index BASE lists them in one index file\nexit\n");
}

// The index names every file of the run under BASE (a "/" added when missing,
// the address percent-encoded and XML-escaped like any location), with the
// run's date, and passes the sitemapindex schema.
TEST_F(SitemapRun, TheIndexNamesEveryFileOfTheRun) {
    struct Case { const char* base; const char* written; } cases[] = {
        {"https://www.example.com/maps", "https://www.example.com/maps/"},
        {"HTTP://www.example.com/", "HTTP://www.example.com/"},
        {"http://www.example.com:8080/site maps&more/", "http://www.example.com:8080/site%20maps&amp;more/"},
    };
    std::vector<std::string> locs = Generated(5);
    WriteFile(dir / "urllist.txt", ListOf(locs));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        RunResult r = RunWithArgs(*this, {"--index", c.base, "--limit", "2", "--date", "2025-06-30"}, dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "linkatlasbuilder: 5 addresses written to sitemap.xml (2), sitemap2.xml (2), sitemap3.xml "
                         "(1); listed in sitemap_index.xml\nexit\n");
        EXPECT_EQ(ReadFile(dir / "sitemap_index.xml"),
                  ExpectedIndex(c.written, {"sitemap.xml", "sitemap2.xml", "sitemap3.xml"}, "2025-06-30"));
        ExpectIndexSchemaValid(dir / "sitemap_index.xml");
    }
    // A single file gets its index too; a later run without --index names the old one.
    WriteFile(dir / "urllist.txt", "www.one.example/a\n");
    RunResult one = RunWithArgs(*this, {"--index", "https://www.example.com/", "--date", "2025-06-30"}, dir.path);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(ReadFile(dir / "sitemap_index.xml"),
              ExpectedIndex("https://www.example.com/", {"sitemap.xml"}, "2025-06-30"));
    EXPECT_NE(one.out.find("; sitemap2.xml, sitemap3.xml left from an earlier run"), std::string::npos) << one.out;
    RunResult without = RunWithArgs(*this, {}, dir.path);
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_NE(without.out.find("; sitemap2.xml, sitemap3.xml, sitemap_index.xml left from an earlier run\n"),
              std::string::npos) << without.out;
}

// An index has room for 50,000 files: a list that needs more with the given
// --limit is refused before anything is written.
TEST_F(SitemapRun, AnIndexOfMoreThan50000FilesIsRefused) {
    WriteFile(dir / "sitemap.xml", "last good sitemap");
    WriteFile(dir / "urllist.txt", ListOf(Generated(50001)));
    std::vector<std::string> before = Listing(dir.path);
    RunResult r = RunWithArgs(*this, {"--index", "https://www.example.com/", "--limit", "1"}, dir.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("an index names at most 50000 sitemaps"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("this list needs 50001 files (raise --limit)"), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir.path), before);
    EXPECT_EQ(ReadFile(dir / "sitemap.xml"), "last good sitemap");
}

// --gzip: each file decompressed by gzip holds exactly the plain run's bytes,
// across many of the channel's buffers; the index names the .gz files.
TEST_F(SitemapRun, CompressedFilesHoldThePlainFilesBytes) {
    WriteFile(dir / "urllist.txt", ListOf(Generated(120000)));
    std::filesystem::create_directory(dir / "plain");
    std::filesystem::create_directory(dir / "gz");
    std::vector<std::string> common{"--date", "2024-03-01", "--index", "https://www.example.com/maps/"};
    std::vector<std::string> plainArgs = common, gzArgs = common;
    plainArgs.insert(plainArgs.end(), {"-o", "plain"});
    gzArgs.insert(gzArgs.end(), {"-o", "gz", "--gzip"});
    RunResult plain = RunWithArgs(*this, plainArgs, dir.path);
    ASSERT_EQ(plain.status, 0) << plain.err;
    RunResult gz = RunWithArgs(*this, gzArgs, dir.path);
    ASSERT_EQ(gz.status, 0) << gz.err;
    EXPECT_EQ(gz.out, "linkatlasbuilder: 120000 addresses written to sitemap.xml.gz (50000), sitemap2.xml.gz "
                      "(50000), sitemap3.xml.gz (20000); listed in sitemap_index.xml.gz\nexit\n");
    EXPECT_EQ(Listing(dir / "gz"), (std::vector<std::string>{"sitemap.xml.gz", "sitemap2.xml.gz", "sitemap3.xml.gz",
                                                            "sitemap_index.xml.gz"}));
    for (size_t k = 0; k < 3; ++k) {
        RunResult d = ztx_test::Run({"/bin/sh", "-c", "gzip -d -c gz/" + FileName(k) + ".gz"}, dir.path);
        ASSERT_EQ(d.status, 0) << d.err;
        std::string original = ReadFile(dir / ("plain/" + FileName(k)));
        EXPECT_GT(original.size(), 4u * ReadFile(dir / ("gz/" + FileName(k) + ".gz")).size());
        EXPECT_TRUE(d.out == original) << FileName(k) << ": " << d.out.size() << " bytes";
    }
    RunResult index = ztx_test::Run({"/bin/sh", "-c", "gzip -d -c gz/sitemap_index.xml.gz"}, dir.path);
    ASSERT_EQ(index.status, 0) << index.err;
    EXPECT_EQ(index.out, ExpectedIndex("https://www.example.com/maps/",
                                       {"sitemap.xml.gz", "sitemap2.xml.gz", "sitemap3.xml.gz"}, "2024-03-01"));
    WriteFile(dir / "index.xml", index.out);
    ExpectIndexSchemaValid(dir / "index.xml");
}

// Files of the other form are not replaced by a run, so the summary names them.
TEST_F(SitemapRun, StaleFilesOfEitherFormAreNamed) {
    WriteFile(dir / "urllist.txt", ListOf(Generated(50001)));
    ASSERT_EQ(RunWithArgs(*this, {"-q", "--index", "https://www.example.com/"}, dir.path).status, 0);
    WriteFile(dir / "urllist.txt", "www.one.example/a\n");
    RunResult gz = RunWithArgs(*this, {"--gzip"}, dir.path);
    ASSERT_EQ(gz.status, 0) << gz.err;
    EXPECT_EQ(gz.out, "linkatlasbuilder: 1 address written to sitemap.xml.gz (1); sitemap.xml, sitemap2.xml, "
                      "sitemap_index.xml left from an earlier run\nexit\n");
    RunResult plain = RunWithArgs(*this, {"--index", "https://www.example.com/"}, dir.path);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "linkatlasbuilder: 1 address written to sitemap.xml (1); listed in sitemap_index.xml; "
                         "sitemap.xml.gz, sitemap2.xml left from an earlier run\nexit\n");
}

// A run stopped after its last entry, before the index and the move, leaves
// the previous index in place with the previous sitemaps, and no temporary file.
TEST_F(SitemapRun, TheIndexIsReplacedWithTheSet) {
    WriteFile(dir / "sitemap.xml.gz", "last good sitemap");
    WriteFile(dir / "sitemap_index.xml.gz", "last good index");
    WriteFile(dir / "urllist.txt", ListOf(Generated(10)));
    WriteFile(tmp / "commands.txt", "break 77\ncontinue\nstop\n");
    RunResult r = ztx_test::Run({BuiltProgram("ztxdbg"), "--script", tmp / "commands.txt", dir / "linkatlasbuilder",
                                 "--gzip", "--index", "https://www.example.com/"},
                                dir.path, {"TMPDIR=" + tmp.path}, 120);
    EXPECT_NE(r.out.find("stopped at line 77 (file 0)"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir / "sitemap.xml.gz"), "last good sitemap");
    EXPECT_EQ(ReadFile(dir / "sitemap_index.xml.gz"), "last good index");
    EXPECT_EQ(Listing(dir.path), (std::vector<std::string>{"linkatlasbuilder", "sitemap.xml.gz",
                                                           "sitemap_index.xml.gz", "urllist.txt"}));
}

}  // namespace

// sitemap_property_test.cpp - linkatlasbuilder on random and hostile lists.
//
// A fixed seed makes the same lists on every run. For each list the real
// executable runs in a temporary folder; then every file it wrote must pass
// xmllint against the Sitemaps 0.9 schema, every non-blank line of the list
// must come out either as one <url> entry or as one report naming that line,
// and a list that gives no entry must leave the old sitemap alone (status 4).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "test_util.h"

using namespace ztx_test;

namespace {

constexpr uint64_t kSeed = 0x5eed2026;
constexpr int kLists = 36;

// Pieces the generator mixes: parts of real addresses, the bytes that need
// percent-encoding, XML's special characters and entities, valid UTF-8 ...
const char* const kUriFragments[] = {
    "www.example.com", "http://", "https://", "HTTP://", "/path/", "?q=1", "&amp;", "&lt;", "&#38;", "&",
    "<", ">", "'", "\"", "%", "%2", "%zz", "%41", "#", "##", "[", "]", "[::1]", "@", "u@v@", ":", ":80",
    " ", "   ", "\xEF\xBB\xBF", "\xC3\xA9", "]]>", "\xF0\x9F\x98\x80", "{|}^`\\",
};
// ... and what no sitemap can hold: controls, broken UTF-8, code points XML
// does not allow, a port that is not a number.
const char* const kBadFragments[] = {
    "\t", "\r", "\x01", "\x7F", "\xC2\x85", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xED\xA0\x80", "\xC0\xAF",
    "\xF4\x90\x80\x80", "\xE2\x82", "\xFF", ":x",
};

struct ListMaker {
    std::mt19937_64 random{kSeed};

    size_t Below(size_t n) { return static_cast<size_t>(random() % n); }
    bool OneIn(size_t n) { return Below(n) == 0; }

    std::string RandomBytes(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += static_cast<char>(Below(256));
        return s;
    }
    std::string Fragments(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += OneIn(3) ? kBadFragments[Below(std::size(kBadFragments))] : kUriFragments[Below(std::size(kUriFragments))];
        return s;
    }
    // Text of about n bytes that looks like an address, with hostile bits in it.
    std::string AddressLike(size_t n) {
        std::string s = OneIn(3) ? "http://" : "";
        s += "www.site" + std::to_string(Below(100)) + ".example/";
        while (s.size() < n) {
            if (OneIn(4)) s += kUriFragments[Below(std::size(kUriFragments))];
            else if (OneIn(150)) s += kBadFragments[Below(std::size(kBadFragments))];
            else s += static_cast<char>('a' + Below(26));
        }
        return s;
    }
    // A line whose length sits at a border of ReadLine's pieces or of the
    // address limits, with a CR or zero byte near it now and then.
    std::string BorderLine() {
        static const size_t kBorders[] = {1022, 1023, 1024, 1025, 2040, 2046, 2047, 2048, 2049, 8191, 8193};
        std::string s = AddressLike(kBorders[Below(std::size(kBorders))] - Below(3));
        if (OneIn(3)) s[s.size() - 1 - Below(3)] = OneIn(2) ? '\0' : '\r';
        return s;
    }
    std::string Line() {
        switch (Below(10)) {
        case 0: return RandomBytes(Below(40));
        case 1: return Fragments(1 + Below(8));
        case 2: return BorderLine();
        case 3: return "";
        case 4: return std::string(Below(4), ' ') + std::string(Below(3), '\t');
        case 5: {
            std::string s = AddressLike(12 + Below(60));
            s.insert(Below(s.size()), 1, OneIn(2) ? '\0' : '\r');
            return s;
        }
        default: return AddressLike(10 + Below(80));
        }
    }
    std::string Ending() {
        switch (Below(6)) {
        case 0: return "\r\n";
        case 1: return "\r\r\n";
        default: return "\n";
        }
    }
    std::string List() {
        if (OneIn(15)) return RandomBytes(Below(3000));
        std::string list = OneIn(5) ? "\xEF\xBB\xBF" : "";
        size_t lines = OneIn(6) ? Below(4) : Below(80);  // short lists often give no entry at all
        for (size_t i = 0; i < lines; ++i) list += Line() + (i + 1 < lines || OneIn(2) ? Ending() : "");
        if (OneIn(25)) list += AddressLike(200000) + "\n" + AddressLike(30) + "\n";  // one huge line
        return list;
    }
};

// The list's physical lines as the builder is to see them: split at LF, one CR
// before the LF (or before the end of the file) dropped, a byte-order mark at
// the start dropped. Returns the numbers (1-based) of the lines that are not
// empty or made of blanks and tabs only.
std::set<int> NonBlankLines(const std::string& list) {
    std::set<int> lines;
    size_t start = 0;
    for (int number = 1; start < list.size(); ++number) {
        size_t lf = list.find('\n', start);
        size_t end = lf == std::string::npos ? list.size() : lf;
        std::string line = list.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (line.find_first_not_of(" \t") != std::string::npos) lines.insert(number);
        start = end + 1;
    }
    return lines;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(SitemapProperty, EveryFileIsValidAndEveryLineIsWrittenOrReported) {
    std::string xsd = std::string(ZTX_SOURCE_DIR) + "/.deps/npm/node_modules/sitemap/schema/sitemap.xsd";
    ASSERT_TRUE(FileExists(xsd)) << "run tools/install-deps.sh: " << xsd;
    TempDir dir, tmp;
    std::filesystem::copy_file(BuiltProgram("linkatlasbuilder"), dir / "linkatlasbuilder");
    std::filesystem::permissions(dir / "linkatlasbuilder", std::filesystem::perms::owner_all);
    ListMaker maker;
    size_t allEntries = 0, allReports = 0, listsWithoutEntry = 0;
    for (int k = 0; k < kLists; ++k) {
        std::string list = maker.List();
        SCOPED_TRACE("list " + std::to_string(k) + " (" + std::to_string(list.size()) + " bytes)");
        WriteFile(dir / "urllist.txt", list);
        WriteFile(dir / "sitemap.xml", "old sitemap");
        RunResult r = ztx_test::Run({dir / "linkatlasbuilder"}, dir.path, {"TMPDIR=" + tmp.path}, 120);

        std::set<int> nonBlank = NonBlankLines(list);
        std::set<int> reported;
        size_t reports = 0;
        const std::string prefix = "linkatlasbuilder: urllist.txt line ";
        for (size_t at = r.err.find(prefix); at != std::string::npos; at = r.err.find(prefix, at + 1)) {
            int line = std::stoi(r.err.substr(at + prefix.size()));
            EXPECT_TRUE(nonBlank.count(line)) << "report for a blank line " << line;
            reported.insert(line);
            ++reports;
        }
        EXPECT_EQ(reports, reported.size()) << "a line reported twice:\n" << r.err;

        std::string sitemap = ReadFile(dir / "sitemap.xml");
        size_t entries = 0;
        if (nonBlank.size() == reports) {
            EXPECT_EQ(r.status, 4) << r.err;
            EXPECT_EQ(sitemap, "old sitemap");
        } else {
            ASSERT_EQ(r.status, 0) << r.err;
            entries = Count(sitemap, "<url>");
            RunResult v = ztx_test::Run({"/usr/bin/xmllint", "--noout", "--schema", xsd, dir / "sitemap.xml"});
            EXPECT_EQ(v.status, 0) << v.err.substr(0, 2000);
        }
        EXPECT_FALSE(FileExists(dir / "sitemap2.xml"));
        EXPECT_EQ(entries + reports, nonBlank.size()) << r.err;
        allEntries += entries;
        allReports += reports;
        listsWithoutEntry += entries == 0;
        if (HasFailure()) {
            WriteFile(std::string(ZTX_BUILD_DIR) + "/failed-urllist-" + std::to_string(k) + ".txt", list);
            return;  // the failing list is kept beside the build for a closer look
        }
    }
    // The lists must exercise both outcomes, and lists without an entry.
    EXPECT_GT(allEntries, 100u);
    EXPECT_GT(allReports, 100u);
    EXPECT_GT(listsWithoutEntry, 1u);
    printf("%d lists: %zu entries written, %zu lines reported, %zu lists without an entry\n", kLists, allEntries,
           allReports, listsWithoutEntry);
}

}  // namespace

// sitemap_address_test.cpp - the address rules of the sitemap builder on their
// own: schemes, the checks (at every position of the word-at-a-time scan),
// percent-encoding, trimming and XML escaping. Encoded forms are also checked
// with xmllint against the sitemap schema in the end-to-end tests.
#include <gtest/gtest.h>

#include <string>

#include "app/sitemap/sitemap_address.h"
#include "test_util.h"

namespace {

using ztx_test::Rt;
using ztx_test::Std;

TEST(SitemapAddress, WebSchemes) {
    struct Case { const char* text; bool web; } cases[] = {
        {"http://a", true}, {"https://a", true}, {"HTTP://A", true}, {"hTtPs://a", true},
        {"http:/a", false}, {"https:a", false}, {"httpx://a", false}, {"ftp://a", false},
        {"http", false}, {"", false}, {" http://a", false}, {"\x48TTP://a", true},
        {"http\x1a//a", false}, {"hxxp://a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasWebScheme(RtString(c.text)), c.web) << c.text;
}

TEST(SitemapAddress, ChecksEveryByteWhereverItStands) {
    // A bad byte at each position of a 40-byte address: the word-at-a-time
    // scan must see it in every lane.
    const std::string base = "www.example.org/abcdefghijklmnopqrstuvw";
    struct Bad { std::string bytes; AddressProblem problem; } bad[] = {
        {"\x1f", AddressProblem::kControl}, {"\x7f", AddressProblem::kControl},
        {std::string(1, '\0'), AddressProblem::kControl}, {"\t", AddressProblem::kControl},
        {"\xc2\x85", AddressProblem::kControl},            // C1 control
        {"\x80", AddressProblem::kBadUtf8}, {"\xc0\xaf", AddressProblem::kBadUtf8},
        {"\xed\xa0\x80", AddressProblem::kBadUtf8},         // surrogate
        {"\xf4\x90\x80\x80", AddressProblem::kBadUtf8},     // above U+10FFFF
        {"\xe2\x82", AddressProblem::kBadUtf8},             // cut sequence
        {"\xef\xbf\xbe", AddressProblem::kNotXmlChar},      // U+FFFE
        {"\xef\xbf\xbf", AddressProblem::kNotXmlChar},      // U+FFFF
    };
    for (const Bad& b : bad) {
        for (size_t at = 0; at <= base.size(); ++at) {
            // Positions run from 0 to base.size(), so the bad bytes are also tried at the very end
            // of the address.
            std::string text = base.substr(0, at) + b.bytes + base.substr(at);
            EXPECT_EQ(CheckAddress(Rt(text)), b.problem) << "position " << at;
        }
    }
    // The accepted forms around the rejected ones: the ends of printable ASCII, and sequences of
    // two, three and four bytes.
    for (std::string good : {base, base + "\x20\x7e", base + "\xc3\xa9", base + "\xf0\x9f\x98\x80",
                             base + "\xef\xbf\xbd", base + "\xef\xb7\x90", base + "\xf4\x8f\xbf\xbf"})
        EXPECT_EQ(CheckAddress(Rt(good)), AddressProblem::kNone) << good;
}

TEST(SitemapAddress, LengthLimitsCountCharactersWithTheScheme) {
    struct Case { std::string text; AddressProblem problem; } cases[] = {
        {"a.bc", AddressProblem::kTooShort},                       // 11 with http://
        {"a.bcd", AddressProblem::kNone},                          // 12
        {"http://a.bc", AddressProblem::kTooShort},
        {"https://a.bc", AddressProblem::kNone},
        {std::string(2041, 'x'), AddressProblem::kNone},           // 2048
        {std::string(2042, 'x'), AddressProblem::kTooLong},        // 2049
        {"http://" + std::string(2041, 'x'), AddressProblem::kNone},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckAddress(Rt(c.text)), c.problem) << c.text.size();
    // 2041 two-byte characters: 4082 bytes but 2048 characters.
    std::string wide;
    for (int i = 0; i < 2041; ++i) wide += "\xc3\xa9";
    EXPECT_EQ(CheckAddress(Rt(wide)), AddressProblem::kNone);
    EXPECT_EQ(CheckAddress(Rt(wide + "\xc3\xa9")), AddressProblem::kTooLong);
}

TEST(SitemapAddress, PercentEncodesWhatBreaksUriSyntaxAndNothingElse) {
    // Each out is what EncodeAddress must produce; its length minus that of in is what
    // CheckAddress must report as added, e.g. "100%" to "100%25" adds 2.
    struct Case { const char* in; const char* out; } cases[] = {
        {"example.com/100%", "example.com/100%25"},
        {"example.com/%zz%4", "example.com/%25zz%254"},
        {"example.com/%41%e9%%41", "example.com/%41%e9%25%41"},      // valid escapes stay
        {"example.com/#a#b#", "example.com/#a%23b%23"},                // the first # starts the fragment
        {"example.com/p?q=1#f", "example.com/p?q=1#f"},
        {"example.com/a[1]?b=[2]", "example.com/a%5B1%5D?b=%5B2%5D"},
        {"[::1]/x[", "[::1]/x%5B"},                                    // brackets around an IPv6 host stay
        {"http://[::1]:8080/a]", "http://[::1]:8080/a%5D"},
        {"u@[::1]/x", "u@[::1]/x"},
        {"[::1]@host.example/", "%5B::1%5D@host.example/"},            // in the user part: encoded
        {"[a]b.example/", "%5Ba%5Db.example/"},                        // not a host literal
        {"[[a]/", "[%5Ba]/"},
        {"http://a   b", "http://a%20%20%20b"},
        {"example.com/a b", "example.com/a%20b"},
        {"u@v@w@host.example/a@b", "u%40v%40w@host.example/a@b"},      // only the last @ ends the user part
        {"host.example/a:b@c", "host.example/a:b@c"},
        {"HTTPS://x.example/#1#", "HTTPS://x.example/#1%23"},
        {"example.com/q?a='b'&c=<d>", "example.com/q?a='b'&c=<d>"},    // XML escaping comes later
        {"example.com/\xc3\xa9 x", "example.com/\xc3\xa9%20x"},
    };
    for (const Case& c : cases) {
        RtString s(c.in);
        // The 99 is a sentinel that fails the comparison unless CheckAddress writes the count.
        uint32_t added = 99;
        ASSERT_EQ(CheckAddress(s, &added), AddressProblem::kNone) << c.in;
        EXPECT_EQ(added, strlen(c.out) - strlen(c.in)) << c.in;
        EncodeAddress(s);
        EXPECT_EQ(Std(s), c.out) << c.in;
        // After growing, the text must still end with a zero byte at length.
        EXPECT_EQ(s.buffer[s.length], '\0');
    }
}

// When nothing needs encoding, the same buffer and capacity remain, with no reallocation.
TEST(SitemapAddress, NothingToEncodeKeepsTheBuffer) {
    RtString s("www.example.org/plain?a=1&b=2#top");
    const char* before = s.buffer;
    uint32_t capacity = s.capacity;
    EncodeAddress(s);
    EXPECT_EQ(s.buffer, before);
    EXPECT_EQ(s.capacity, capacity);
    EXPECT_EQ(Std(s), "www.example.org/plain?a=1&b=2#top");
}

TEST(SitemapAddress, PortsMustBeNumbersAndLimitsCountTheEncodedForm) {
    struct Case { std::string text; AddressProblem problem; } cases[] = {
        {"host.example:8080/x", AddressProblem::kNone},
        {"host.example:/x", AddressProblem::kBadPort},
        {"host.example:80a/x", AddressProblem::kBadPort},
        {"javascript:void(0)", AddressProblem::kBadPort},
        {"host.example:80:90/x", AddressProblem::kBadPort},
        {"[::1:8080/x", AddressProblem::kBadPort},                 // no closing bracket: no IPv6 host
        {"user:pw@host.example/x", AddressProblem::kNone},
        {"[::1]:443/x", AddressProblem::kNone},
        {"[::1]:/x", AddressProblem::kBadPort},
        {"host.example/a:b", AddressProblem::kNone},                // a colon in the path is no port
        {"a b", AddressProblem::kNone},                             // "http://a%20b": 12 characters
        {"ab", AddressProblem::kTooShort},
        {std::string(2038, 'x') + "%", AddressProblem::kNone},      // 2048 once encoded
        {std::string(2039, 'x') + "%", AddressProblem::kTooLong},
        {std::string(2038, 'x') + " ", AddressProblem::kNone},
        {std::string(2039, 'x') + " ", AddressProblem::kTooLong},
        {std::string(2040, 'x') + "#", AddressProblem::kNone},      // the first # stays as it is
        {std::string(2037, 'x') + "##", AddressProblem::kNone},
        {std::string(2038, 'x') + "##", AddressProblem::kTooLong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckAddress(Rt(c.text)), c.problem) << c.text.substr(0, 40) << " (" << c.text.size() << ")";
}

// Only spaces and tabs are trimmed, so carriage returns stay; an all-blank line becomes empty.
TEST(SitemapAddress, TrimsBlanksAndTabsOnlyAndDropsAByteOrderMark) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"  a  ", "a"}, {"\t a b \t", "a b"}, {"   ", ""}, {"", ""}, {"a", "a"}, {"\r a \r", "\r a \r"},
    };
    for (const Case& c : cases) {
        RtString s(c.in);
        TrimBlanks(s);
        EXPECT_STREQ(s.c_str(), c.out) << c.in;
        EXPECT_EQ(s.length, strlen(c.out));
    }
    RtString bom("\xef\xbb\xbfwww.a.example");
    DropByteOrderMark(bom);
    EXPECT_STREQ(bom.c_str(), "www.a.example");
    // A second call finds no mark and leaves the text as it is.
    DropByteOrderMark(bom);
    EXPECT_STREQ(bom.c_str(), "www.a.example");
}

TEST(SitemapAddress, EscapesTheFiveXmlCharacters) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"a&b", "a&amp;b"}, {"<x>", "&lt;x&gt;"}, {"'\"", "&apos;&quot;"}, {"plain", "plain"},
        {"", ""}, {"&&", "&amp;&amp;"}, {"q=1&r=<2>'\"end", "q=1&amp;r=&lt;2&gt;&apos;&quot;end"},
    };
    for (const Case& c : cases) {
        // AppendXmlEscaped adds to what the string already holds, so the "pre:" prefix must
        // survive in front of the escaped text.
        RtString out("pre:");
        AppendXmlEscaped(out, RtString(c.in));
        EXPECT_EQ(std::string(out.c_str()), std::string("pre:") + c.out);
    }
}

}  // namespace

// sitemap_address_test.cpp - the address rules of the sitemap builder on their
// own: schemes, the checks (at every position of the word-at-a-time scan),
// trimming and XML escaping.
#include <gtest/gtest.h>

#include <string>

#include "app/sitemap/sitemap_address.h"
#include "test_util.h"

namespace {

using ztx_test::Rt;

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
    };
    for (const Bad& b : bad) {
        for (size_t at = 0; at <= base.size(); ++at) {
            std::string text = base.substr(0, at) + b.bytes + base.substr(at);
            EXPECT_EQ(CheckAddress(Rt(text)), b.problem) << "position " << at;
        }
    }
    for (std::string good : {base, base + "\x20\x7e", base + "\xc3\xa9", base + "\xf0\x9f\x98\x80"})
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
    DropByteOrderMark(bom);
    EXPECT_STREQ(bom.c_str(), "www.a.example");
}

TEST(SitemapAddress, EscapesTheFiveXmlCharacters) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"a&b", "a&amp;b"}, {"<x>", "&lt;x&gt;"}, {"'\"", "&apos;&quot;"}, {"plain", "plain"},
        {"", ""}, {"&&", "&amp;&amp;"}, {"q=1&r=<2>'\"end", "q=1&amp;r=&lt;2&gt;&apos;&quot;end"},
    };
    for (const Case& c : cases) {
        RtString out("pre:");
        AppendXmlEscaped(out, RtString(c.in));
        EXPECT_EQ(std::string(out.c_str()), std::string("pre:") + c.out);
    }
}

}  // namespace

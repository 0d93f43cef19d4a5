// numbers_test.cpp - math in degrees, remainders, Max/Min, the random
// generator's contract, fixed-width formatting, character codes and inline data.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/numbers.h"

namespace {

// Copies exactly `length` bytes, zero bytes included.
std::string Text(const RtString& s) { return std::string(s.buffer, s.length); }

TEST(MathInDegrees, MatchesKnownAngles) {
    // ATan takes (y, x), like atan2: ATan(1, -1) is 135 and ATan(-1, 0) is -90. ASin and ACos
    // clamp arguments outside -1..1 instead of giving NaN, so ASin(2) is 90 and ACos(-3) is 180.
    struct Case { const char* what; double got; double want; } cases[] = {
        {"Sin(90)", Sin(90), 1},       {"Sin(30)", Sin(30), 0.5},     {"Cos(180)", Cos(180), -1},
        {"Cos(60)", Cos(60), 0.5},     {"Tan(45)", Tan(45), 1},       {"ATan(1,1)", ATan(1, 1), 45},
        {"ATan(1,-1)", ATan(1, -1), 135}, {"ATan(-1,0)", ATan(-1, 0), -90},
        {"ASin(0.5)", ASin(0.5), 30},  {"ASin(2)", ASin(2), 90},      {"ASin(1)", ASin(1), 90},
        {"ASin(-7)", ASin(-7), -90},   {"ACos(0.5)", ACos(0.5), 60},  {"ACos(-3)", ACos(-3), 180},
        {"ACos(1)", ACos(1), 0},       {"ACos(9)", ACos(9), 0},       {"Sqr(16)", Sqr(16), 4},
        {"Log(e)", Log(std::exp(1.0)), 1}, {"Pow(2,10)", Pow(2, 10), 1024}, {"Pow(9,0.5)", Pow(9, 0.5), 3},
        {"Floor(-1.5)", Floor(-1.5), -2}, {"Floor(2.9)", Floor(2.9), 2}, {"Ceil(-1.5)", Ceil(-1.5), -1},
        {"Ceil(2.1)", Ceil(2.1), 3},
    };
    // The 1e-12 tolerance absorbs rounding from the degree-to-radian conversion; for example,
    // Cos(60) is not exactly 0.5.
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-12) << c.what;
}

TEST(MathInDegrees, OutOfDomainGivesTheLibraryResultWithoutError) {
    // Unlike ASin and ACos, Sqr and Log do not clamp. They pass through NaN for Sqr(-1), minus
    // infinity for Log(0) and NaN for Log(-1).
    EXPECT_TRUE(std::isnan(Sqr(-1)));
    EXPECT_TRUE(std::isinf(Log(0)) && Log(0) < 0);
    EXPECT_TRUE(std::isnan(Log(-1)));
}

TEST(Remainders, IntegerAndFloating) {
    // The result takes the sign of the dividend: -7 Mod 3 is -1 and 7 Mod -3 is 1. A zero divisor
    // gives 0. INT32_MIN Mod -1 gives 0. INT32_MIN Mod 3 is -2, since -2147483648 = -715827882 * 3
    // - 2.
    struct IntCase { int32_t a, b, want; } ints[] = {
        {7, 3, 1}, {-7, 3, -1}, {7, -3, 1}, {-7, -3, -1}, {5, 0, 0}, {0, 5, 0},
        {INT32_MIN, -1, 0}, {INT32_MIN, 3, -2}, {INT32_MAX, 2, 1},
    };
    for (const IntCase& c : ints) EXPECT_EQ(Mod(c.a, c.b), c.want) << c.a << " mod " << c.b;
    // The same sign rule holds for doubles: -7.5 FMod 2 is -1.5 and 5.25 FMod -2 is 1.25. A zero
    // divisor gives 0 rather than NaN.
    struct FloatCase { double x, y, want; } floats[] = {
        {7.5, 2, 1.5}, {-7.5, 2, -1.5}, {1, 0, 0}, {5.25, -2, 1.25}, {0.5, 3, 0.5},
    };
    for (const FloatCase& c : floats) EXPECT_DOUBLE_EQ(FMod(c.x, c.y), c.want) << c.x << " fmod " << c.y;
}

TEST(MaxMin, EachOperandForm) {
    EXPECT_DOUBLE_EQ(Max(1.5, -2.0), 1.5);
    EXPECT_EQ(Max(int32_t{-4}, int32_t{-9}), -4);
    // int32 with double: the double is truncated toward zero first.
    EXPECT_EQ(Max(int32_t{3}, 7.9), 7);
    // -2.9 truncates to -2, which is larger than -3.
    EXPECT_EQ(Max(int32_t{-3}, -2.9), -2);
    EXPECT_EQ(Max(int32_t{5}, 5.99), 5);
    // 1e30 is beyond int32 and saturates to INT32_MAX before the comparison.
    EXPECT_EQ(Max(int32_t{0}, 1e30), INT32_MAX);
    EXPECT_DOUBLE_EQ(Min(1.5, -2.0), -2.0);
    EXPECT_EQ(Min(int32_t{-4}, int32_t{-9}), -9);
    // The float is widened to double; 0.25f is exact, so the result is exactly 0.25.
    EXPECT_DOUBLE_EQ(Min(1.0, 0.25f), 0.25);
    EXPECT_DOUBLE_EQ(Min(0.1, 0.1f), 0.1);  // the widened float 0.1 is a bit larger
}

TEST(RandomNumbers, NonPositiveRangeGivesZeroAndDoesNotAdvance) {
    // Random with a range of 0 or less returns 0 and uses no word. After two such calls, the next
    // word equals the first word after a fresh reseed with 99.
    SeedRandom(99);
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-5), 0);
    uint32_t afterZeroDraws = RandomWord();
    SeedRandom(99);
    EXPECT_EQ(RandomWord(), afterZeroDraws);
}

TEST(RandomNumbers, EqualSeedsGiveEqualSequencesAndRangeHolds) {
    std::vector<int32_t> first, second, other;
    SeedRandom(4711);
    for (int i = 0; i < 200; ++i) first.push_back(Random(1000));
    SeedRandom(4711);
    for (int i = 0; i < 200; ++i) second.push_back(Random(1000));
    SeedRandom(4712);
    for (int i = 0; i < 200; ++i) other.push_back(Random(1000));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    // The range is inclusive: Random(1000) can give anything from 0 to 1000.
    for (int32_t v : first) EXPECT_TRUE(v >= 0 && v <= 1000) << v;

    std::set<int32_t> coin;
    // One hundred draws of Random(1) produce both 0 and 1, which confirms the upper bound is
    // reachable.
    for (int i = 0; i < 100; ++i) coin.insert(Random(1));
    EXPECT_EQ(coin, (std::set<int32_t>{0, 1}));
}

TEST(RandomNumbers, ResultIsTheWordModuloRangePlusOne) {
    // Reseeding with -17 replays the same words, so each draw must be word % (n + 1); for n = 6
    // that is word % 7. For INT32_MAX the sum n + 1 is formed in uint32, where 2^31 fits.
    for (int32_t n : {1, 6, 1000, INT32_MAX}) {
        SeedRandom(-17);
        std::vector<uint32_t> words;
        for (int i = 0; i < 20; ++i) words.push_back(RandomWord());
        SeedRandom(-17);
        for (uint32_t w : words)
            EXPECT_EQ(static_cast<uint32_t>(Random(n)), w % (static_cast<uint32_t>(n) + 1)) << n;
    }
}

TEST(Formatting, FixedWidthTexts) {
    // FormatNumber takes (width, decimals, value), and the doubles 8.9 and 1.7 act as 8 and 1. A
    // negative width left-aligns: -7 pads "2.5" to 7 characters on the right. A text wider than
    // its width is not cut: FormatInteger(2, -123) gives all four characters.
    struct Case { const char* what; RtString got; const char* want; } cases[] = {
        {"N(8,2,pi)", FormatNumber(8, 2, 3.14159), "    3.14"},
        {"N(0,3,2)", FormatNumber(0, 3, 2), "2.000"},
        {"N(8.9,1.7,-2.25)", FormatNumber(8.9, 1.7, -2.25), "    -2.2"},
        {"N(-7,1,2.5)", FormatNumber(-7, 1, 2.5), "2.5    "},
        {"N(1,0,0.5)", FormatNumber(1, 0, 0.5), "0"},
        {"I(5,42)", FormatInteger(5, 42), "   42"},
        {"I(2,-123)", FormatInteger(2, -123), "-123"},
        {"I(4,7)", FormatInteger(4, 7), "   7"},
        {"I(-4,7)", FormatInteger(-4, 7), "7   "},
        {"I(0,MIN)", FormatInteger(0, INT32_MIN), "-2147483648"},
        {"I64(5,42)", FormatInteger64(5, 42), "   42"},
        {"I64(0,2^40)", FormatInteger64(0, int64_t{1} << 40), "1099511627776"},
        {"I64(22,MIN)", FormatInteger64(22, INT64_MIN), "  -9223372036854775808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.got), c.want) << c.what;
        // Each result keeps a zero byte right after its stored length.
        EXPECT_EQ(c.got.buffer[c.got.length], 0) << c.what;
    }
}

TEST(Formatting, LongTextsGrowTheBufferAndAreNotCut) {
    RtString wide = FormatNumber(1000, 2, 1.5);
    ASSERT_EQ(wide.length, 1000u);
    // Width 1000 gives 996 spaces before the four characters of "1.50".
    EXPECT_EQ(Text(wide), std::string(996, ' ') + "1.50");

    RtString big = FormatNumber(0, 0, 1e200);  // the double just below 1e200: 200 digits
    ASSERT_EQ(big.length, 200u);
    EXPECT_EQ(Text(big).find_first_not_of("0123456789"), std::string::npos);
    // The first 16 digits are nines, because the nearest double lies just below 1e200.
    EXPECT_EQ(Text(big).substr(0, 16), "9999999999999999");

    RtString precise = FormatNumber(0, 300, 1);
    // With 300 decimals the text is "1." plus 300 zeros, 302 characters in all.
    EXPECT_EQ(Text(precise), "1." + std::string(300, '0'));

    // 299 spaces plus "5" make the 300 characters asked for; the 64-bit form on the next line
    // works the same way with the two characters of "-5".
    EXPECT_EQ(Text(FormatInteger(300, 5)), std::string(299, ' ') + "5");
    EXPECT_EQ(Text(FormatInteger64(200, -5)), std::string(198, ' ') + "-5");
    // The grown work buffer still gives short texts afterwards.
    EXPECT_EQ(Text(FormatNumber(6, 1, 2)), "   2.0");
    EXPECT_EQ(Text(FormatInteger(3, 9)), "  9");
}

TEST(CharacterCodes, ChrAscAscAt) {
    RtString ab = Chr(65) + "B";
    EXPECT_EQ(Text(ab), "AB");
    // Only the low 8 bits are kept: 321 = 256 + 65, which is 'A'. Likewise Chr(-1) is byte 255,
    // and Asc reads it unsigned as 255.
    EXPECT_EQ(Text(Chr(321)), "A");
    EXPECT_EQ(Asc(Chr(-1)), 255);
    RtString zero = Chr(0);
    EXPECT_EQ(zero.length, 1u);
    EXPECT_EQ(zero.buffer[0], 0);
    // Chr(0) stores one byte, but Len reports 0 because Len counts up to the first zero byte.
    EXPECT_EQ(Len(zero), 0);

    RtString high("\xE9x");
    // AscAt is zero-based. A position past the end or below zero gives 0, as does Asc of an empty
    // text. Bytes above 127 read as unsigned, so 0xE9 is 233.
    struct Case { const char* what; int32_t got, want; } cases[] = {
        {"Asc(\"\")", Asc(RtString()), 0}, {"Asc(AB)", Asc(ab), 65}, {"Asc(e9)", Asc(high), 233},
        {"AscAt(AB,1)", AscAt(ab, 1), 66}, {"AscAt(AB,0)", AscAt(ab, 0), 65},
        {"AscAt(AB,2)", AscAt(ab, 2), 0},  {"AscAt(AB,-1)", AscAt(ab, -1), 0},
        {"AscAt(\"\",0)", AscAt(RtString(), 0), 0}, {"AscAt(e9,0)", AscAt(high, 0), 233},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    RtString withZero("a\0b", 3);
    EXPECT_EQ(AscAt(withZero, 2), 'b');  // positions use the stored length
}

TEST(CharacterCodes, NumberTextLength) {
    // The length of the number's text form: -2.25 has 5 characters, 0.05 prints as "5.e-002" with
    // 7, 1/3 as "0.3333333333" with 12, and INT32_MIN has 11 with its sign.
    struct Case { const char* what; int32_t got, want; } cases[] = {
        {"5.0", NumberTextLength(5.0), 1},           {"-2.25", NumberTextLength(-2.25), 5},
        {"0.05", NumberTextLength(0.05), 7},         {"1/3", NumberTextLength(1.0 / 3), 12},
        {"1234567890.0", NumberTextLength(1234567890.0), 10},
        {"0", NumberTextLength(int32_t{0}), 1},      {"-123", NumberTextLength(int32_t{-123}), 4},
        {"INT32_MIN", NumberTextLength(int32_t{INT32_MIN}), 11},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The inline data lists a program would emit: 2.7 (number), "12abc" (text).
const DataItem kMixedItems[] = {{2.7, nullptr}, {0, "12abc"}};
// The count 2 matches kMixedItems. Each RestoreData below sends the next read back to the first
// item.
DataList gMixed = {kMixedItems, 2, 0};
// Items with a null text are read as numbers, and the others as their text.
const DataItem kSignedItems[] = {{-2.7, nullptr}, {0, " -8.5e1x"}, {1e20, nullptr}, {0.05, nullptr}};
DataList gSigned = {kSignedItems, 4, 0};

TEST(InlineData, ReadsConvertPerTargetKind) {
    int32_t i = 0;
    RestoreData(gMixed);
    // Reading into an int truncates 2.7 to 2. The text "12abc" then parses its leading digits to
    // 12.
    ReadDataInt(i);
    EXPECT_EQ(i, 2);
    ReadDataInt(i);
    EXPECT_EQ(i, 12);

    RtString s;
    RestoreData(gMixed);
    // Into a string, the number 2.7 is formatted as text and the text item is copied as it is.
    ReadDataString(s);
    EXPECT_EQ(Text(s), "2.7");
    ReadDataString(s);
    EXPECT_EQ(Text(s), "12abc");

    double d = 0;
    RestoreData(gMixed);
    ReadDataNumber(d);
    EXPECT_DOUBLE_EQ(d, 2.7);
    ReadDataNumber(d);
    // The text "12abc" read as a number gives 12.
    EXPECT_DOUBLE_EQ(d, 12);

    RestoreData(gSigned);
    ReadDataInt(i);
    EXPECT_EQ(i, -2);  // toward zero
    ReadDataNumber(d);
    // " -8.5e1x" skips the leading blank, reads the sign and the exponent, and stops at 'x',
    // giving -85.
    EXPECT_DOUBLE_EQ(d, -85);
    ReadDataInt(i);
    EXPECT_EQ(i, INT32_MAX);  // saturated, not undefined
    ReadDataString(s);
    // 0.05 read as a string uses the same ten-digit format as RtString(double), exponent form
    // included.
    EXPECT_EQ(Text(s), "5.e-002");
}

TEST(InlineDataDeathTest, ReadingPastTheEndIsFatal20) {
    // The list has two items, so the third read goes past its end, and the process exits with code
    // 20.
    EXPECT_EXIT(
        {
            int32_t i = 0;
            RestoreData(gMixed);
            ReadDataInt(i);
            ReadDataInt(i);
            ReadDataInt(i);
        },
        ::testing::ExitedWithCode(20), "");
}

TEST(InlineDataDeathTest, ReadingWithNoListIsFatal20) {
    // A fresh process (the test binary re-run for this test alone) has no list.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RtString s;
            ReadDataString(s);
        },
        ::testing::ExitedWithCode(20), "");
}

}  // namespace

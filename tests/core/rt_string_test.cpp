// rt_string_test.cpp - RtString storage rules, number text, the + and
// comparison families, and the string commands (search, replace, trims, case,
// hex, URL, UTF-8, wide text).
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/rt_alloc.h"
#include "runtime/core/rt_string.h"

namespace {

// Copies exactly `length` bytes, so zero bytes in the stored text are kept.
std::string Str(const RtString& s) { return std::string(s.buffer, s.length); }
// Uses the std::string's size, so zero and high bytes pass into the RtString.
RtString Rt(const std::string& s) { return RtString(s.data(), static_cast<uint32_t>(s.size())); }

// Every result must keep the terminator right after its stored bytes.
void ExpectText(const RtString& s, const std::string& want) {
    EXPECT_EQ(Str(s), want);
    EXPECT_EQ(s.buffer[s.length], '\0');
}

// ---- storage ------------------------------------------------------------------

TEST(RtStringStorage, ReserveRoundsCapacityUpInSixteenByteSteps) {
    struct Case { uint32_t n; uint32_t capacity; };
    // Capacity is n + 2 rounded up to a multiple of 16. For example, 14 gives 16, 15 gives 17 and
    // so 32, 30 gives 32, and 31 gives 33 and so 48.
    const Case cases[] = {{1, 16}, {14, 16}, {15, 32}, {16, 32}, {30, 32}, {31, 48}, {100, 112}};
    for (const Case& c : cases) {
        RtString s;
        Reserve(s, c.n, false);
        EXPECT_EQ(s.capacity, c.capacity) << "n = " << c.n;
        EXPECT_EQ(s.length, 0u);
        EXPECT_EQ(s.buffer[0], '\0');
    }
    RtString s;
    Reserve(s, 0, false);
    // Reserving zero bytes allocates nothing; the string stays on the shared empty buffer.
    EXPECT_TRUE(IsShared(s));
}

TEST(RtStringStorage, ReserveKeepsOrDropsTheTextAndNeverShrinks) {
    RtString s("hello");
    // Keeping the text: 40 + 2 rounds up to 48, and "hello" is copied into the new buffer.
    Reserve(s, 40, true);
    EXPECT_EQ(s.capacity, 48u);
    ExpectText(s, "hello");
    Reserve(s, 10, false);  // already room: nothing happens
    EXPECT_EQ(s.capacity, 48u);
    ExpectText(s, "hello");
    RtString t("hello");
    Reserve(t, 40, false);
    // Without keep, the new buffer starts as an empty text.
    EXPECT_EQ(t.buffer[0], '\0');
}

TEST(RtStringStorage, AppendingByteByByteReallocatesEverySixteenBytes) {
    RtString s;
    int moves = 0;
    const char* last = s.buffer;
    for (int i = 0; i < 100; ++i) {
        s += static_cast<char>('a' + i % 26);
        // The first append leaves the shared buffer, so that move is counted too.
        if (s.buffer != last) ++moves;
        last = s.buffer;
    }
    EXPECT_EQ(s.length, 100u);
    EXPECT_EQ(s.capacity, 112u);
    // Growth comes once the length reaches capacity - 1, since n + 2 must fit: 15 characters force
    // 32.
    EXPECT_EQ(moves, 7);  // capacities 16, 32, ..., 112
}

TEST(RtStringStorage, EmptyValuesUseTheSharedBuffer) {
    RtString a, b;
    a += b;
    a += "";
    a += RtString("");
    // Appending empty operands never allocates, so a stays shared with capacity 0.
    EXPECT_TRUE(IsShared(a));
    EXPECT_EQ(a.capacity, 0u);
    EXPECT_TRUE(IsShared(a + b));
    // A null char pointer gives the shared empty value.
    EXPECT_TRUE(IsShared(RtString(static_cast<const char*>(nullptr))));
    RtString c("x");
    Release(c);
    // Release puts c back on the shared buffer with length 0.
    EXPECT_TRUE(IsShared(c));
    EXPECT_EQ(c.length, 0u);
    a = b;  // both shared: nothing happens
    EXPECT_TRUE(IsShared(a));
    // Every empty value reads from this buffer, so a stray write through any of them would show up
    // here as a nonzero byte.
    for (char byte : g_rtEmptyBuffer) EXPECT_EQ(byte, '\0');
}

TEST(RtStringStorage, AssigningEmptyKeepsTheBuffer) {
    RtString s("0123456789abcdefXYZ");
    // 19 characters need 21 bytes, rounded up to 32.
    ASSERT_EQ(s.capacity, 32u);
    s = "";
    // Assigning "" keeps the 32-byte buffer and only empties it, rather than going back to the
    // shared buffer.
    EXPECT_EQ(s.capacity, 32u);
    EXPECT_EQ(s.length, 0u);
    EXPECT_EQ(s.buffer[0], '\0');
    RtString t("0123456789abcdefXYZ");
    t = RtString();
    EXPECT_EQ(t.capacity, 32u);
    EXPECT_EQ(t.buffer[0], '\0');
    RtString u("0123456789abcdefXYZ");
    const char* buffer = u.buffer;
    u = RtString("short");  // fits: the same buffer is reused
    EXPECT_EQ(u.buffer, buffer);
    ExpectText(u, "short");
    u = "tiny";
    EXPECT_EQ(u.buffer, buffer);
    ExpectText(u, "tiny");
    u = u.buffer + 1;  // the source lies in the target's own buffer
    // The source overlaps the target's own bytes, yet the result is "iny" with its terminator.
    ExpectText(u, "iny");
    u = RtString("a text longer than thirty-two bytes");  // grows: the capacity goes up
    // 35 characters need 37 bytes, rounded up to 48.
    EXPECT_EQ(u.capacity, 48u);
    ExpectText(u, "a text longer than thirty-two bytes");
}

TEST(RtStringStorage, CopiesOwnTheirBytes) {
    RtString a("abc");
    RtString b(a);
    b.buffer[0] = 'X';
    // The copy has its own buffer, so writing into b leaves a unchanged.
    ExpectText(a, "abc");
    RtString c;
    c = a;
    // Assignment also copies into a separate buffer.
    EXPECT_NE(c.buffer, a.buffer);
    c = c;  // self-assignment leaves the text alone
    ExpectText(c, "abc");
}

TEST(RtStringStorage, AppendingAStringToItselfDoublesIt) {
    RtString s("0123456789");
    s += s;  // grows past 16: the source lives in the buffer being replaced
    ExpectText(s, "01234567890123456789");
    s += s;
    // 20 characters double to 40, which again needs a larger buffer.
    ExpectText(s, "0123456789012345678901234567890123456789");
    RtString t("0123456789abcdef0123");
    // Assign copies 6 bytes from offset 4 of t's own buffer into t.
    Assign(t, t.buffer + 4, 6);
    ExpectText(t, "456789");
}

TEST(RtStringStorage, ZeroBytesInsideTheText) {
    RtString s("ab\0cd", 5);
    // Len stops at the zero byte, while length holds all 5 stored bytes. Mid, +, copies and ==
    // below all work on the stored bytes.
    EXPECT_EQ(Len(s), 2);
    EXPECT_EQ(s.length, 5u);
    ExpectText(Mid(s, 1, 3), std::string("b\0c", 3));
    ExpectText(s + "e", std::string("ab\0cde", 6));
    ExpectText(RtString(s), std::string("ab\0cd", 5));
    EXPECT_EQ(s == RtString("abcd"), 0);
    EXPECT_EQ(s == "abcd", 0);
    // == returns 1 or 0 and compares stored lengths first, so the 5-byte text differs from "ab".
    EXPECT_EQ(s == "ab", 0);  // stored lengths differ
    EXPECT_EQ(s == RtString("ab\0cd", 5), 1);
    EXPECT_EQ(s != RtString("ab\0ce", 5), 1);
}

TEST(RtStringStorage, WritableBufferThenFixLength) {
    RtString s;
    char* p = WritableBuffer(s, 20);
    // WritableBuffer makes room for 20 characters plus a terminator and returns a raw pointer.
    // FixLength then sets the length from the first zero byte.
    EXPECT_GE(s.capacity, 21u);
    strcpy(p, "written");
    FixLength(s);
    ExpectText(s, "written");
    p = WritableBuffer(s, 20);
    memset(p, 'z', s.capacity);  // no terminator at all
    FixLength(s);
    // With no zero byte anywhere, FixLength caps the length at capacity - 1 and writes a
    // terminator into the last byte.
    EXPECT_EQ(s.length, s.capacity - 1);
    EXPECT_EQ(s.buffer[s.length], '\0');
    RtString e;
    // FixLength on the shared empty value leaves the length at 0.
    FixLength(e);
    EXPECT_EQ(e.length, 0u);
}

TEST(RtStringStorage, TruncateAndStripControlTail) {
    struct Case { const char* text; int64_t n; const char* want; };
    // A count at or beyond the length, or a negative count, leaves the text as it is; 0 empties
    // it.
    const Case truncs[] = {{"abcdef", 3, "abc"}, {"abcdef", 0, ""}, {"abcdef", 6, "abcdef"},
                           {"abcdef", 99, "abcdef"}, {"abcdef", -1, "abcdef"}};
    for (const Case& c : truncs) {
        RtString s(c.text);
        Truncate(s, c.n);
        ExpectText(s, c.want);
    }
    struct Strip { std::string text; std::string want; };
    // Only trailing bytes below a space are removed: CR, LF, tab and 0x1f go, while space, 0x7f
    // and bytes above 127 stay. The case "\xc3\xa9\n" shows that high bytes are compared as
    // unsigned.
    const Strip strips[] = {{"line\r\n", "line"}, {"a\x1f\t", "a"}, {"a b ", "a b "},
                            {"\r\n", ""}, {"x\x7f", "x\x7f"}, {"\xc3\xa9\n", "\xc3\xa9"}};
    for (const Strip& c : strips) {
        RtString s = Rt(c.text);
        StripControlTail(s);
        ExpectText(s, c.want);
    }
}

// ---- numbers to text and back ----------------------------------------------------

TEST(RtStringNumbers, DoublesPrintWithTenSignificantDigits) {
    struct Case { double v; const char* text; };
    const Case cases[] = {
        {5, "5"}, {-2.25, "-2.25"}, {0.5, "0.5"}, {1.0 / 3, "0.3333333333"}, {10.0 / 3, "3.333333333"},
        {1234567890, "1234567890"}, {0.05, "5.e-002"}, {1e10, "1.e+010"}, {1.5e-7, "1.5e-007"},
        {0, "0"}, {-0.05, "-5.e-002"}, {0.1, "0.1"}, {12345678901.0, "1.23456789e+010"},
        {9999999999.6, "1.e+010"}, {0.99999999999, "1"}, {-1e-300, "-1.e-300"}, {1e100, "1.e+100"},
        {123.456, "123.456"}, {2.0 / 3 * 1e-5, "6.666666667e-006"},
    };
    for (const Case& c : cases) {
        ExpectText(RtString(c.v), c.text);
        char out[32];
        // FormatDouble writes into the caller's buffer and returns the character count. The
        // longest case here, "6.666666667e-006", has 16 characters, within the 32 bytes.
        EXPECT_EQ(std::string(out, static_cast<size_t>(FormatDouble(out, c.v))), c.text);
    }
}

TEST(RtStringNumbers, FloatsShowTheirExactDoubleValue) {
    // The float is widened to double before formatting, so 0.1f shows its binary value to ten
    // digits. 2.5f is exact.
    ExpectText(RtString(0.1f), "0.1000000015");
    ExpectText(RtString(2.5f), "2.5");
    RtString s("f=");
    s += 0.1f;
    ExpectText(s, "f=0.1000000015");
}

TEST(RtStringNumbers, IntegersAndTheirReservedCapacity) {
    struct Case32 { int32_t v; const char* text; };
    const Case32 c32[] = {{0, "0"}, {7, "7"}, {-42, "-42"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const Case32& c : c32) {
        RtString s(c.v);
        ExpectText(s, c.text);
        EXPECT_EQ(s.capacity, 32u);  // room for 15 characters: 15 + 1 rounds up to 32
    }
    struct Case64 { int64_t v; const char* text; };
    const Case64 c64[] = {{0, "0"}, {-9000000000LL, "-9000000000"}, {INT64_MAX, "9223372036854775807"},
                          {INT64_MIN, "-9223372036854775808"}};
    for (const Case64& c : c64) {
        RtString s(c.v);
        ExpectText(s, c.text);
        EXPECT_EQ(s.capacity, 80u);  // room for 63 characters
    }
}

TEST(RtStringNumbers, SixtyFourBitParse) {
    struct Case { const char* text; int64_t v; };
    // Leading whitespace (all six kinds) and one sign are skipped; digits are read up to the first
    // non-digit. A sign followed by a blank gives 0. Values past 64 bits wrap: 2^64 - 1 gives -1
    // and 2^64 gives 0.
    const Case cases[] = {
        {"123", 123}, {"  -123x", -123}, {"+5", 5}, {"\t\n\v\f\r 7", 7}, {"", 0}, {"abc", 0}, {"-", 0},
        {"- 5", 0}, {"12 34", 12}, {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
        {"18446744073709551615", -1}, {"18446744073709551616", 0}, {"0009", 9},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseInt64(c.text), c.v) << c.text;
    // A null pointer parses as 0.
    EXPECT_EQ(ParseInt64(nullptr), 0);
}

// ---- the + family -----------------------------------------------------------------

TEST(RtStringConcat, EveryOperandPairKind) {
    const RtString x("x");
    const char* z = "x";
    struct Case { const char* kinds; RtString got; const char* want; };
    // Numbers join as the RtString constructors format them. Concat covers the pairs with no
    // RtString side, since C++ cannot overload + for a pointer and a number alone. A null pointer
    // counts as an empty text.
    const Case cases[] = {
        {"str+str", x + RtString("y"), "xy"},
        {"str+z", x + "y", "xy"},
        {"z+str", "y" + x, "yx"},
        {"rvalue str+str", RtString("a") + RtString("b"), "ab"},
        {"rvalue str+z", RtString("a") + "b", "ab"},
        {"str+int32", x + int32_t{-3}, "x-3"},
        {"str+int64", x + int64_t{9000000000}, "x9000000000"},
        {"str+float", x + 0.1f, "x0.1000000015"},
        {"str+double 1.0", x + 1.0, "x1"},
        {"str+double 0.05", x + 0.05, "x5.e-002"},
        {"int32+str", int32_t{7} + RtString("y"), "7y"},
        {"int64+str", int64_t{-9000000000} + RtString("y"), "-9000000000y"},
        {"float+str", 2.5f + RtString("y"), "2.5y"},
        {"double+str", 1e10 + RtString("y"), "1.e+010y"},
        {"z+z", Concat(z, "y"), "xy"},
        {"z+int32", Concat(z, int32_t{12}), "x12"},
        {"z+int64", Concat(z, int64_t{-1}), "x-1"},
        {"z+float", Concat(z, 0.5f), "x0.5"},
        {"z+double", Concat(z, 1.0 / 3), "x0.3333333333"},
        {"int32+z", Concat(int32_t{7}, "y"), "7y"},
        {"int64+z", Concat(int64_t{INT64_MIN}, "y"), "-9223372036854775808y"},
        {"float+z", Concat(0.1f, "y"), "0.1000000015y"},
        {"double+z", Concat(-2.25, "y"), "-2.25y"},
        {"null z", Concat(static_cast<const char*>(nullptr), "y"), "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds);
        ExpectText(c.got, c.want);
    }
    ExpectText(x, "x");  // operands are left alone
    RtString zeros("a\0b", 3);
    // Concatenation keeps the zero bytes of both operands.
    ExpectText(zeros + zeros, std::string("a\0ba\0b", 6));
}

TEST(RtStringConcat, AppendOperators) {
    RtString s;
    s += RtString("a");
    s += "b";
    s += 'c';
    s += int32_t{-1};
    s += int64_t{20000000000};
    s += 0.25;
    s += 1.5f;
    // The pieces are "a", "b", "c", "-1", "20000000000", "0.25" and "1.5", joined with no
    // separators.
    ExpectText(s, "abc-1200000000000.251.5");
}

// ---- the comparison family ------------------------------------------------------

// The six relations as bits: = <> < > <= >=.
template <class A, class B>
int Relations(const A& a, const B& b) {
    // Bit 5 is ==, bit 4 !=, bit 3 <, bit 2 >, bit 1 <= and bit 0 >=.
    return (a == b) << 5 | (a != b) << 4 | (a < b) << 3 | (a > b) << 2 | (a <= b) << 1 | (a >= b);
}
// kEq sets ==, <= and >=; kLt sets !=, < and <=; kGt sets !=, > and >=.
constexpr int kEq = 0b100011, kLt = 0b011010, kGt = 0b010101;

TEST(RtStringCompare, StringsWithStringsInEveryKind) {
    struct Case { const char* a; const char* b; int want; };
    const Case cases[] = {
        {"abc", "abc", kEq}, {"abc", "abd", kLt}, {"abd", "abc", kGt}, {"ab", "abc", kLt},
        {"abc", "ab", kGt}, {"", "a", kLt}, {"", "", kEq}, {"\xe9", "a", kGt},  // unsigned bytes
        {"B", "a", kLt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        RtString a(c.a), b(c.b);
        EXPECT_EQ(Relations(a, b), c.want);
        EXPECT_EQ(Relations(a, c.b), c.want);
        EXPECT_EQ(Relations(c.a, b), c.want);
        // EqualZ and LessZ return 1 or 0 on C strings. CompareZ is negative exactly when a sorts
        // first.
        EXPECT_EQ(EqualZ(c.a, c.b), (c.want & 0b100000) ? 1 : 0);
        EXPECT_EQ(LessZ(c.a, c.b), (c.want & 0b001000) ? 1 : 0);
        EXPECT_EQ(CompareZ(c.a, c.b) < 0, (c.want & 0b001000) != 0);
    }
}

TEST(RtStringCompare, StringsWithNumbersConvertTheStringFirst) {
    // The text is parsed with the target's rule: leading digits for int32, so "12abc" is 12 and
    // "x" is 0.
    EXPECT_EQ(Relations(RtString("12abc"), int32_t{12}), kEq);          // atoi
    EXPECT_EQ(Relations(int32_t{13}, RtString(" 12")), kGt);
    EXPECT_EQ(Relations(RtString("x"), int32_t{0}), kEq);
    EXPECT_EQ(Relations(RtString("3.5"), 3.5), kEq);                    // atof
    EXPECT_EQ(Relations(RtString("1e3"), 999.0), kGt);
    // Numeric order: 2 < 10, although "10" sorts before "2" as text.
    EXPECT_EQ(Relations(2.0, RtString("10")), kLt);                     // numeric, not text, order
    EXPECT_EQ(Relations(RtString("2.5"), 2.5f), kEq);
    // A float is widened, not the text narrowed: 0.1 as text is below 0.1f.
    EXPECT_EQ(Relations(RtString("0.1"), 0.1f), kLt);
    EXPECT_EQ(Relations(0.1f, RtString("0.1")), kGt);
    // int64 operands parse the text with 64 bits, so values beyond int32 compare exactly.
    EXPECT_EQ(Relations(RtString("9000000000"), int64_t{9000000000}), kEq);  // 64-bit parse
    EXPECT_EQ(Relations(RtString(" -12"), int64_t{0}), kLt);
    EXPECT_EQ(Relations(int64_t{INT64_MIN}, RtString("-9223372036854775808")), kEq);
}

// ---- commands ----------------------------------------------------------------------

TEST(RtStringCommands, LenAndMid) {
    EXPECT_EQ(Len(RtString("abcdef")), 6);
    EXPECT_EQ(Len(RtString()), 0);
    struct Case { int32_t start, count; const char* want; };
    // Mid takes a zero-based start. A negative count means "to the end". A start below zero or at
    // or past the end gives "". Counts past the end are clipped, and INT32_MAX as start or count
    // causes no overflow.
    const Case cases[] = {{2, 3, "cde"}, {4, 10, "ef"}, {2, -1, "cdef"}, {6, 1, ""}, {-1, 3, ""},
                          {0, 6, "abcdef"}, {0, 0, ""}, {5, 1, "f"}, {INT32_MAX, 5, ""}, {1, INT32_MAX, "bcdef"}};
    const RtString s("abcdef");
    for (const Case& c : cases) ExpectText(Mid(s, c.start, c.count), c.want);
}

// Horspool against a plain scan over random texts on a small alphabet, so that
// repeats, partial matches and every shift distance occur.
TEST(RtStringCommands, FindBytesAgreesWithAPlainScan) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        // The third alphabet holds a zero byte and 0x80, so raw and high byte values are matched
        // too.
        const char* alphabet = round % 3 == 0 ? "ab" : round % 3 == 1 ? "abc\xff" : "a\0\x80z";
        size_t letters = round % 3 == 0 ? 2 : 4;
        // The haystack has 0 to 39 bytes and the needle 1 to 6, so needles longer than the
        // haystack also occur.
        std::string hay(rng() % 40, ' '), needle(1 + rng() % 6, ' ');
        for (char& c : hay) c = alphabet[rng() % letters];
        for (char& c : needle) c = alphabet[rng() % letters];
        size_t want = hay.find(needle);
        int64_t got = FindBytes(hay.data(), static_cast<uint32_t>(hay.size()), needle.data(),
                                static_cast<uint32_t>(needle.size()));
        ASSERT_EQ(got, want == std::string::npos ? -1 : static_cast<int64_t>(want))
            << "hay '" << hay << "' needle '" << needle << "'";
    }
}

TEST(RtStringCommands, FindBytesEdges) {
    struct Case { std::string hay, needle; int64_t want; };
    // An empty needle gives -1, unlike std::string::find, which would return 0.
    const Case cases[] = {
        {"abc", "", -1}, {"", "a", -1}, {"ab", "abc", -1}, {"abc", "abc", 0}, {"abc", "abd", -1},
        {"xxabc", "abc", 2}, {"abcabc", "cab", 2}, {"aaab", "aab", 1}, {"\xe9\xe8\xe9", "\xe8\xe9", 1},
        {std::string("a\0b\0c", 5), std::string("b\0c", 3), 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindBytes(c.hay.data(), static_cast<uint32_t>(c.hay.size()), c.needle.data(),
                            static_cast<uint32_t>(c.needle.size())),
                  c.want)
            << c.hay << " / " << c.needle;
    }
}

TEST(RtStringCommands, InStrAndRevInStr) {
    struct Case { std::string s, find; int32_t start, want; };
    // Start is the zero-based position where the search begins, and a negative start counts as 0.
    // A start at or past the last possible match, or an empty find, gives -1.
    const Case in[] = {
        {"abcabc", "bc", 2, 4}, {"abc", "", 0, -1}, {"abcabc", "bc", 0, 1}, {"abcabc", "bc", 5, -1},
        {"abcabc", "bc", 6, -1}, {"abcabc", "bc", 99, -1}, {"abcabc", "bc", -5, 1},  // negative: from 0
        {"abcabc", "x", 0, -1}, {std::string("ab\0cd", 5), "cd", 0, -1},  // stops at the zero byte
        {"abcabc", std::string("bc\0x", 4), 2, 4},                         // find stops there too
    };
    for (const Case& c : in) EXPECT_EQ(InStr(Rt(c.s), Rt(c.find), c.start), c.want) << c.s << " " << c.start;
    // A start of -1 searches from the end. Otherwise the match must begin at or before start:
    // start 3 finds 1 and start 4 finds 4. The last case returns 0, not 3, because the search
    // reads only up to the zero byte.
    const Case rev[] = {
        {"abcabc", "bc", -1, 4}, {"abcabc", "bc", 3, 1}, {"abcabc", "bc", 4, 4}, {"abcabc", "bc", 0, -1},
        {"abcabc", "bc", 1, 1}, {"abcabc", "bc", 99, 4}, {"abcabc", "", -1, -1}, {"ab", "abc", -1, -1},
        {"aaaa", "aa", -1, 2}, {"aaaa", "aa", 1, 1}, {std::string("bc\0bc", 5), "bc", -1, 0},
    };
    for (const Case& c : rev) EXPECT_EQ(RevInStr(Rt(c.s), Rt(c.find), c.start), c.want) << c.s << " " << c.start;
}

TEST(RtStringCommands, FindAnyOfAndNoneOf) {
    struct Case { std::string s, set; int32_t any, none; };
    // FindAnyOf gives the first byte in the set, and FindNoneOf the first byte not in it; -1 means
    // none. With an empty set, none matches and every byte is "none of". A zero byte works as a
    // set member.
    const Case cases[] = {
        {"hello world", " o", 4, 0}, {"  x", " ", 0, 2}, {"abc", "", -1, 0}, {"", "a", -1, -1},
        {"aaa", "a", 0, -1}, {std::string("ab\0c", 4), std::string("\0", 1), 2, 0},
        {"x\xe9y", "\xe9", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindAnyOf(Rt(c.s), Rt(c.set)), c.any) << c.s;
        EXPECT_EQ(FindNoneOf(Rt(c.s), Rt(c.set)), c.none) << c.s;
    }
}

TEST(RtStringCommands, Replace) {
    struct Case { std::string s, find, with, want; };
    // Matches are replaced left to right without overlap, and the search resumes after the
    // inserted text, so "aaa" with a to aa gives six a's. An empty find changes nothing.
    const Case cases[] = {
        {"aaaa", "aa", "a", "aa"}, {"abc", "b", "xyz", "axyzc"}, {"a.b.c", ".", "", "abc"},
        {"abab", "ab", "ba", "baba"}, {"aaa", "a", "aa", "aaaaaa"},  // inserted text is not searched again
        {"abc", "", "x", "abc"}, {"abc", "x", "y", "abc"}, {"", "a", "b", ""}, {"xyz", "xyz", "", ""},
        {"a-b", "-", "+", "a+b"}, {std::string("a\0b\0", 4), std::string("\0", 1), "/", "a/b/"},
        {"startmidend", "start", "S", "Smidend"},
    };
    for (const Case& c : cases) ExpectText(Replace(Rt(c.s), Rt(c.find), Rt(c.with)), c.want);
    const RtString s("keep");
    RtString r = Replace(s, RtString("e"), RtString("E"));
    ExpectText(r, "kEEp");
    // Replace returns a new string and leaves its operand as it was.
    ExpectText(s, "keep");
}

TEST(RtStringCommands, TrimLeftAndRight) {
    struct Case { std::string s, set, left, right; };
    // Leading or trailing bytes found in the set are removed; an empty set changes nothing. A zero
    // byte can be trimmed too.
    const Case cases[] = {
        {"  x ", " ", "x ", "  x"}, {"  ", " ", "", ""}, {"abc", "", "abc", "abc"}, {"", " ", "", ""},
        {"\t x\r\n", " \t\r\n", "x\r\n", "\t x"}, {"xyx", "x", "yx", "xy"},
        {std::string("\0a\0", 3), std::string("\0", 1), std::string("a\0", 2), std::string("\0a", 2)},
    };
    for (const Case& c : cases) {
        ExpectText(TrimLeft(Rt(c.s), Rt(c.set)), c.left);
        ExpectText(TrimRight(Rt(c.s), Rt(c.set)), c.right);
    }
    // A fully trimmed result uses the shared empty buffer.
    EXPECT_TRUE(IsShared(TrimLeft(RtString("  "), RtString(" "))));
}

TEST(RtStringCommands, CaseMappingTouchesOnlyAsciiLetters) {
    // '@' and '[' border 'A' to 'Z', and '`' and '{' border 'a' to 'z'. Those, the high bytes and
    // the zero byte stay as they are. The 'q' after the zero byte still changes, so the mapping
    // runs over the stored length.
    const std::string mixed = std::string("aZ09@[`{\xe9\xc9", 10) + std::string("\0q", 2);
    ExpectText(Upper(Rt(mixed)), std::string("AZ09@[`{\xe9\xc9\0Q", 12));
    ExpectText(Lower(Rt(mixed)), std::string("az09@[`{\xe9\xc9\0q", 12));
    RtString s("MiXeD");
    UpperInPlace(s);
    ExpectText(s, "MIXED");
    LowerInPlace(s);
    ExpectText(s, "mixed");
    RtString empty;
    UpperInPlace(empty);
    // Case mapping in place on an empty value does not allocate.
    EXPECT_TRUE(IsShared(empty));
}

TEST(RtStringCommands, HexTexts) {
    struct Case { int32_t v; const char* want; };
    // The value is printed as unsigned 32 bits in lower case without leading zeros: -1 gives
    // ffffffff and INT32_MIN gives 80000000.
    const Case cases[] = {{0, "0"}, {9, "9"}, {255, "ff"}, {0x1234abcd, "1234abcd"}, {-1, "ffffffff"},
                          {INT32_MIN, "80000000"}, {16, "10"}};
    for (const Case& c : cases) ExpectText(HexOfInt(c.v), c.want);
    const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    // Two digits per byte, with the bool choosing upper or lower case. A zero count gives the
    // shared empty value.
    ExpectText(BytesToHex(bytes, 4, true), "000FA5FF");
    ExpectText(BytesToHex(bytes, 4, false), "000fa5ff");
    EXPECT_TRUE(IsShared(BytesToHex(bytes, 0, false)));
}

TEST(RtStringCommands, UrlEncode) {
    struct Case { std::string s, want; };
    // Only ASCII letters and digits stay; every other byte becomes a lower-case %xx, '-', '_', '.'
    // and '~' included. Bytes 0x80 to 0xFF are first written as two-byte UTF-8: 0xE9 becomes
    // %c3%a9 and 0x80 becomes %c2%80.
    const Case cases[] = {
        {" ", "%20"}, {"\xe9", "%c3%a9"}, {"a-b", "a%2db"}, {"AZaz09", "AZaz09"}, {"_.~", "%5f%2e%7e"},
        {"\x80", "%c2%80"}, {"\xbf", "%c2%bf"}, {"\xc0", "%c3%80"}, {"\xff", "%c3%bf"}, {"", ""},
        {std::string("\0\x7f", 2), "%00%7f"}, {"a/b?c=d&e", "a%2fb%3fc%3dd%26e"},
    };
    for (const Case& c : cases) ExpectText(UrlEncode(Rt(c.s)), c.want);
}

TEST(RtStringCommands, UrlDecode) {
    struct Case { std::string s, want; };
    // '+' becomes a space, but a decoded %2b stays '+'. The escapes %c3%a9 and %C3%A9 both decode
    // back to the single byte 0xE9. Broken escapes lose the '%' as the examples show: "a%2Gb"
    // gives "aGb" and "%%41" gives "41", and a trailing "%" or "%4" is dropped.
    const Case cases[] = {
        {"a%2Gb", "aGb"}, {"a+b%41", "a bA"}, {"%c3%a9", "\xe9"}, {"%C3%A9", "\xe9"}, {"%", ""},
        {"ab%", "ab"}, {"ab%4", "ab"}, {"%%41", "41"}, {"100%", "100"}, {"%00x", std::string("\0x", 2)},
        {"plain", "plain"}, {"", ""}, {"%2b+", "+ "},
    };
    for (const Case& c : cases) ExpectText(UrlDecode(Rt(c.s)), c.want);
    // Every byte value survives an encode and decode.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // All 256 byte values survive UrlEncode followed by UrlDecode.
    ExpectText(UrlDecode(UrlEncode(Rt(all))), all);
}

TEST(RtStringCommands, Utf8Decode) {
    struct Case { std::string s, want; };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9", "caf\xe9"},                 // two bytes: low 8 bits of the code point
        {"\xe2\x82\xac", "\xac"},                    // three bytes (U+20AC): low 8 bits
        {"\xf0\x9f\x98\x80", "\xb0"},               // four bytes: ((0x98 << 6) | 0) - 80, low 8 bits
        {"a\xc3", "a"},                              // two-byte lead at the end ends the text
        {"a\xe2" "A", "aA"},                         // short three-byte: lead dropped, rest goes on
        {"\xf0\xc3\xa9", "\xe9"},                    // short four-byte: the same
        {"a\xe2\x82", "a"},                          // ... and a continuation left alone is dropped
        {"\x80x\xbf", "x"},                          // stray continuation bytes dropped
        {"\xf8\xffz", "z"},                          // 248 and above dropped
        {std::string("\0\xc2\xa0", 3), std::string("\0\xa0", 2)},
        {"", ""},
    };
    for (const Case& c : cases) {
        RtString s = Rt(c.s);
        // Utf8Decode rewrites s in place, one byte per decoded character.
        Utf8Decode(s);
        ExpectText(s, c.want);
    }
}

// The wide-text helpers, under the "C" locale every program starts in and
// under a UTF-8 locale (restored afterwards).
class RtStringWide : public ::testing::Test {
protected:
    // Puts back the "C" locale, so a test that switched to UTF-8 does not change later tests.
    void TearDown() override { setlocale(LC_CTYPE, "C"); }
};

TEST_F(RtStringWide, CLocaleKeepsEveryByte) {
    setlocale(LC_CTYPE, "C");
    EXPECT_EQ(std::wstring(ToWide(RtString("abc"))), L"abc");
    std::string all;
    // Byte 0 is left out because the conversion ends at the first zero byte.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const wchar_t* w = ToWide(Rt(all));
    ASSERT_EQ(wcslen(w), 255u);
    // In the "C" locale each byte maps to the wide character of the same value, and AssignWide
    // maps it back.
    EXPECT_EQ(w[0xe9 - 1], L'\xe9');
    RtString back;
    AssignWide(back, w);
    ExpectText(back, all);
    EXPECT_EQ(std::wstring(ToWide(Rt(std::string("ab\0c", 4)))), L"ab");  // up to the first zero
}

TEST_F(RtStringWide, TheBufferIsSharedByConversions) {
    // ToWide returns a pointer into one buffer that every call reuses, so a result must be copied
    // before the next call.
    const wchar_t* first = ToWide(RtString("first"));
    std::wstring copy = first;
    const wchar_t* second = ToWide(RtString("2nd"));
    EXPECT_EQ(copy, L"first");
    EXPECT_EQ(std::wstring(second), L"2nd");
    EXPECT_EQ(std::wstring(first), L"2nd");  // overwritten in place
    std::string longText(500, 'q');
    // 500 characters make the shared wide buffer grow, and the text still arrives whole.
    EXPECT_EQ(std::wstring(ToWide(Rt(longText))), std::wstring(500, L'q'));
}

TEST_F(RtStringWide, AssignWideKeepsCapacityAndHandlesEmpty) {
    RtString s("0123456789abcdefXYZ");
    // AssignWide reuses the existing 32-byte buffer.
    AssignWide(s, L"hi");
    EXPECT_EQ(s.capacity, 32u);
    ExpectText(s, "hi");
    AssignWide(s, L"");
    ExpectText(s, "");
    // A null wide pointer gives an empty text, like L"".
    AssignWide(s, nullptr);
    ExpectText(s, "");
    RtString c;
    AssignWide(c, L"\x20ac");  // no byte for it in the "C" locale
    // A character with no byte in the locale becomes '?'.
    ExpectText(c, "?");
}

TEST_F(RtStringWide, Utf8LocaleUsesMultibyteText) {
    // The test is skipped on systems without that locale.
    if (!setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(std::wstring(ToWide(RtString("caf\xc3\xa9"))), L"caf\xe9");
    // The invalid byte 0xFF comes through as L'\xff' instead of ending the conversion.
    EXPECT_EQ(std::wstring(ToWide(RtString("a\xff" "b"))), L"a\xff" L"b");  // invalid byte kept
    // Each of these characters takes two or three bytes: more than wide length + 1.
    std::wstring wide;
    std::string bytes;
    // 20 three-byte and 20 two-byte characters give 100 bytes, while the wide length plus one is
    // only 41.
    for (int i = 0; i < 40; ++i) {
        wide += i % 2 ? L'\xe9' : L'\x20ac';
        bytes += i % 2 ? "\xc3\xa9" : "\xe2\x82\xac";
    }
    RtString s;
    AssignWide(s, wide.c_str());
    ExpectText(s, bytes);
}

// ---- failures ----------------------------------------------------------------------

TEST(RtStringDeath, FailedAllocationEndsWithOutOfMemory) {
    // "start" plus 32 dots is 37 characters, more than the 16-byte buffer. After
    // RtAllocFailNext(1, 1) that growth fails, and the process exits with code 7.
    EXPECT_EXIT(
        {
            RtString s("start");
            RtAllocFailNext(1, 1);
            s += "................................";
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(RtStringDeath, TextTooLongForAStringEndsWithOutOfMemory) {
    // UINT32_MAX - 8 plus 2 is 4294967289, and its next multiple of 16 is 2^32, which does not fit
    // in 32 bits, so Reserve exits with code 7.
    EXPECT_EXIT(
        {
            RtString s;
            Reserve(s, UINT32_MAX - 8, false);
        },
        ::testing::ExitedWithCode(7), "");
    // (UINT32_MAX - 5) + 10 wraps to 4 in 32 bits; the exit must come before that short length is
    // used.
    EXPECT_EXIT(
        {
            // A string claiming nearly 4 GiB: the joined length would wrap
            // around 32 bits; the end must come before any byte is written.
            RtString s("abc");
            s.length = UINT32_MAX - 5;
            s += "0123456789";
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace

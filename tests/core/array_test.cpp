// array_test.cpp - RtArray shapes and capacities, storage reuse, Redim,
// DimPush, bulk copies, SplitString, the bounds report and the fatal paths
// (bad index 9, push onto two dimensions 8, allocation and oversize shapes 7).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/rt_alloc.h"
#include "runtime/core/rt_array.h"

namespace {

// Copies exactly length bytes, so the result does not depend on a terminator in the buffer.
std::string Text(const RtString& s) { return std::string(s.buffer, s.length); }

std::vector<std::string> Texts(const RtArray<RtString>& a) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < a.size0; ++i) out.push_back(Text(a.elements[i]));
    return out;
}

// Reads the int32 stored just before the first element. The tests expect it to equal capacity,
// e.g. 5000064 after Dim of 5000000 strings, and 128 after the 64th push.
int32_t StoredCount(const RtArray<RtString>& a) { return reinterpret_cast<const int32_t*>(a.elements)[-1]; }

// A fresh array is used, so the result is the capacity chosen by a first Dim rather than kept from
// earlier storage.
template <class A>
int32_t CapacityAfterDim(int32_t total) {
    A a;
    Dim(a, total);
    return a.capacity;
}

// Growing kinds round total up to the next multiple of a block, strictly above total: 8 for int32
// and double, 64 for bytes and strings. For example int32 8 gives 16, double 17 gives 24 and
// string 63 gives 64. At total 0, bytes and strings get no storage while int32 and double still
// get 8 slots. RtExact allocates exactly total.
TEST(ArrayDim, CapacityByElementKind) {
    struct Case { const char* kind; int32_t total; int32_t got; int32_t want; } cases[] = {
        {"int32", 0, CapacityAfterDim<RtArray<int32_t>>(0), 8},
        {"int32", 1, CapacityAfterDim<RtArray<int32_t>>(1), 8},
        {"int32", 8, CapacityAfterDim<RtArray<int32_t>>(8), 16},
        {"int32", 15, CapacityAfterDim<RtArray<int32_t>>(15), 16},
        {"double", 0, CapacityAfterDim<RtArray<double>>(0), 8},
        {"double", 17, CapacityAfterDim<RtArray<double>>(17), 24},
        {"byte", 0, CapacityAfterDim<RtArray<uint8_t>>(0), 0},
        {"byte", 1, CapacityAfterDim<RtArray<uint8_t>>(1), 64},
        {"byte", 64, CapacityAfterDim<RtArray<uint8_t>>(64), 128},
        {"string", 0, CapacityAfterDim<RtArray<RtString>>(0), 0},
        {"string", 63, CapacityAfterDim<RtArray<RtString>>(63), 64},
        {"string", 64, CapacityAfterDim<RtArray<RtString>>(64), 128},
        {"exact int32", 0, CapacityAfterDim<RtArray<int32_t, RtExact>>(0), 0},
        {"exact int32", 13, CapacityAfterDim<RtArray<int32_t, RtExact>>(13), 13},
        {"exact double", 7, CapacityAfterDim<RtArray<double, RtExact>>(7), 7},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.kind << " total " << c.total;

    RtArray<RtString> none;
    Dim(none, 0);
    EXPECT_EQ(none.elements, nullptr);
    RtArray<double, RtExact> exactNone;
    Dim(exactNone, 0);
    EXPECT_EQ(exactNone.elements, nullptr);
}

// 5000000 is exactly 78125 blocks of 64, so the rule of rounding strictly above gives 5000064
// rather than 5000000.
TEST(ArrayDim, FiveMillionStringsAreAllEmpty) {
    RtArray<RtString> a;
    Dim(a, 5000000, 0, 0, 0);
    EXPECT_EQ(a.capacity, 5000064);
    EXPECT_EQ(StoredCount(a), 5000064);
    EXPECT_EQ(Bounds(a, 0), 5000000);
    EXPECT_EQ(a.total, 5000000);
    EXPECT_EQ(a.dimensions, 1);
    int32_t nonEmpty = 0;
    // All slots up to capacity are scanned, not only up to total. A slot counts as non-empty if it
    // has any length or IsShared is false for it.
    for (int32_t i = 0; i < a.capacity; ++i) nonEmpty += a.elements[i].length != 0 || !IsShared(a.elements[i]);
    EXPECT_EQ(nonEmpty, 0);
}

TEST(ArrayDim, ShapeFieldsAndElementPlacement) {
    RtArray<int32_t> a;
    // The strides are cumulative products of the sizes: stride1 = 3, stride2 = 3 * 4 = 12, and
    // stride3 = 12 * 2 = 24. The unused fourth dimension leaves total at 24.
    Dim(a, 3, 4, 2);
    EXPECT_EQ(a.stride1, 3);
    EXPECT_EQ(a.stride2, 12);
    EXPECT_EQ(a.stride3, 24);
    EXPECT_EQ(a.total, 24);
    EXPECT_EQ(a.dimensions, 3);
    // dimensions is the position of the last nonzero size. An inner size of 0 does not shrink
    // total: {4,0,3,0} has 3 dimensions and 4 * 3 = 12 elements. Any negative size, as in {-3,4},
    // makes total 0.
    struct Case { int32_t q0, q1, q2, q3, dims, total; } shapes[] = {
        {5, 0, 0, 0, 1, 5}, {5, 2, 0, 0, 2, 10}, {2, 2, 2, 2, 4, 16}, {0, 0, 0, 0, 0, 0},
        {-3, 4, 0, 0, 2, 0}, {4, 0, 3, 0, 3, 12},
    };
    for (const Case& s : shapes) {
        RtArray<double> b;
        Dim(b, s.q0, s.q1, s.q2, s.q3);
        EXPECT_EQ(b.dimensions, s.dims) << s.q0 << "," << s.q1 << "," << s.q2 << "," << s.q3;
        EXPECT_EQ(b.total, s.total) << s.q0 << "," << s.q1 << "," << s.q2 << "," << s.q3;
        // Bounds returns the size of the given dimension, and 0 for a dimension number outside
        // 0..3.
        EXPECT_EQ(Bounds(b, 1), s.q1);
        EXPECT_EQ(Bounds(b, 4), 0);
        EXPECT_EQ(Bounds(b, -1), 0);
    }
    // Every element of a 3-D shape has its own slot, first index fastest.
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t j = 0; j < 4; ++j)
            for (int32_t i = 0; i < 3; ++i) At(a, i, j, k) = i + 10 * j + 100 * k;
    // Slot 1 + 2*3 + 1*12 = 19 is position (1,2,1). It holds 1 + 10*2 + 100*1 = 121.
    EXPECT_EQ(a.elements[1 + 2 * 3 + 1 * 12], 121);
    EXPECT_EQ(a.elements[23], 2 + 30 + 100);
    // With the first index -1 counting from the end, the call reaches (2,3,1), the same last slot
    // that holds 132.
    EXPECT_EQ(At(a, -1, 3, 1, 0), 132);
}

TEST(ArrayDim, ReuseKeepsStorageAndStringBuffers) {
    RtArray<RtString> a;
    Dim(a, 10);
    for (int32_t i = 0; i < 10; ++i) At(a, i) = "text";
    RtString* storage = a.elements;
    char* buffer3 = a.elements[3].buffer;
    // The new total of 6 fits the capacity of 64, so the storage stays. Only the first 6 strings
    // are emptied.
    Dim(a, 6, 0, 0, 0);
    EXPECT_EQ(a.elements, storage);
    EXPECT_EQ(a.capacity, 64);
    EXPECT_EQ(a.elements[3].buffer, buffer3);  // kept, only emptied
    EXPECT_EQ(a.elements[3].length, 0u);
    EXPECT_EQ(a.elements[3].buffer[0], 0);
    EXPECT_EQ(Text(a.elements[8]), "text");  // past the new total: left alone

    Dim(a, 0);  // size 0 below 1: storage is released
    EXPECT_EQ(a.elements, nullptr);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.size0, 0);
    EXPECT_EQ(a.dimensions, 0);

    RtArray<int32_t> n;
    Dim(n, 5);
    At(n, 4) = 9;
    // Unlike the strings beyond total above, a numeric element within the new total is cleared on
    // re-Dim, even though the storage of 8 is reused.
    Dim(n, 7);
    EXPECT_EQ(At(n, 4), 0);
}

TEST(ArrayAccess, NegativeFirstIndexCountsFromTheEnd) {
    RtArray<int32_t> a;
    Dim(a, 10);
    for (int32_t i = 0; i < 10; ++i) At(a, i) = i * i;
    // The first index -n refers to element size0 - n. With size 10, -1 reads slot 9 (81) and -10
    // reads slot 0 (0).
    EXPECT_EQ(At(a, -1), 81);
    EXPECT_EQ(At(a, -10), 0);
    EXPECT_EQ(a.At(-2), 64);
}

// Sizes and indexes are right-aligned to width 4 inside brackets. A wider number such as 100000
// prints in full, and a negative index keeps its sign.
TEST(ArrayAccess, BoundsReportText) {
    struct Case { int32_t size; int32_t index; const char* want; } cases[] = {
        {5, 7, "bounds: [   5]\naccess: [   7]\n"},
        {12, 12, "bounds: [  12]\naccess: [  12]\n"},
        {10, -11, "bounds: [  10]\naccess: [ -11]\n"},
        {100000, 123456, "bounds: [100000]\naccess: [123456]\n"},
    };
    for (const Case& c : cases) {
        RtArray<RtString> a;
        Dim(a, c.size);
        ::testing::internal::CaptureStderr();
        ReportBadIndex(a, c.index, 3);  // string arrays show the first index only
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.want);
    }
    RtArray<int32_t> m;
    Dim(m, 3, 4, 0, 2);
    ::testing::internal::CaptureStderr();
    ReportBadIndex(m, 1, 4, 0, 1);  // stops at the first unused dimension
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "bounds: [   3][   4]\naccess: [   1][   4]\n");
    RtArray<double> d;
    Dim(d, 2, 3, 4, 5);
    ::testing::internal::CaptureStderr();
    ReportBadIndex(d, 1, 2, 3, 5);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "bounds: [   2][   3][   4][   5]\naccess: [   1][   2][   3][   5]\n");
}

// A bad index prints the bounds report to stderr and ends the process with code 9. The patterns
// escape brackets because EXPECT_EXIT matches a regular expression.
TEST(ArrayAccessDeathTest, BadIndexReportsAndEndsWithNine) {
    RtArray<RtString> s;
    Dim(s, 5);
    EXPECT_EXIT(At(s, 7) = "x", ::testing::ExitedWithCode(9), "bounds: \\[   5\\]\naccess: \\[   7\\]\n");
    RtArray<int32_t> a;
    Dim(a, 10);
    EXPECT_EXIT(At(a, -11)++, ::testing::ExitedWithCode(9), "bounds: \\[  10\\]\naccess: \\[ -11\\]");
    EXPECT_EXIT(At(a, 10)++, ::testing::ExitedWithCode(9), "access: \\[  10\\]");
    RtArray<double> m;
    Dim(m, 3, 4);
    EXPECT_EXIT(At(m, 0, 4) += 1, ::testing::ExitedWithCode(9), "bounds: \\[   3\\]\\[   4\\]");
    EXPECT_EXIT(At(m, 0, -1) += 1, ::testing::ExitedWithCode(9), "access: \\[   0\\]\\[  -1\\]");
    // An unused dimension has the single position 0: nothing past the storage.
    EXPECT_EXIT(At(a, 2, 1)++, ::testing::ExitedWithCode(9), "bounds: \\[  10\\]\n");
    // m is 3 by 4, so its third dimension is unused and allows only position 0. Index 1 there
    // fails.
    EXPECT_EXIT(At(m, 0, 0, 1, 0) += 1, ::testing::ExitedWithCode(9), "");
    RtArray<int32_t> empty;
    Dim(empty, 0, 0, 0, 0);
    EXPECT_EQ(empty.total, 0);
    // An array with a Dim of all zeros still reports a bound of 0, and no index is valid.
    EXPECT_EXIT(At(empty, 0)++, ::testing::ExitedWithCode(9), "bounds: \\[   0\\]");
    RtArray<uint8_t> never;
    // An array that was never given a Dim has no storage, yet access still exits with 9 instead of
    // reading through a null pointer.
    EXPECT_EXIT(At(never, 0)++, ::testing::ExitedWithCode(9), "");
}

TEST(ArrayAccessDeathTest, ADimensionOfNegativeSizeHasNoValidIndex) {
    RtArray<int32_t> a;
    Dim(a, 3, -2);
    // A negative second size makes total 0, so even (0,0) is refused. The expected report lists
    // only the first dimension.
    EXPECT_EXIT(At(a, 0, 0)++, ::testing::ExitedWithCode(9), "bounds: \\[   3\\]\naccess: \\[   0\\]\n");
    EXPECT_EXIT(At(a, 0, 1)++, ::testing::ExitedWithCode(9), "bounds: ");
    RtArray<double> b;
    Dim(b, 2, 2, -1);
    EXPECT_EXIT(At(b, 1, 1, 0) += 1, ::testing::ExitedWithCode(9), "bounds: ");
    RtArray<RtString> c;
    Dim(c, 2, 1, 1, -3);
    EXPECT_EXIT(At(c, 0, 0, 0, 0) = "x", ::testing::ExitedWithCode(9), "bounds: ");
    // A dimension of size 0 is unused: its single position 0 stays valid.
    RtArray<int32_t> d;
    // The shape is 3 by 1 by 2, so total is 6 and (2,0,1) is the last slot.
    Dim(d, 3, 0, 2);
    At(d, 2, 0, 1) = 7;
    EXPECT_EQ(At(d, 2, 0, 1), 7);
}

TEST(ArrayRedim, KeepsWhatFitsOfTheFirstTwoDimensions) {
    RtArray<RtString> a;
    Dim(a, 3, 2);
    for (int32_t j = 0; j < 2; ++j)
        for (int32_t i = 0; i < 3; ++i) At(a, i, j) = RtString(int32_t{10 * i + j});
    // An element is kept only where both i < 5 and j < 1. Column 0 holds 10*i + 0, giving "0",
    // "10" and "20", and slots 3 and 4 are new and empty.
    Redim(a, 5, 1);
    EXPECT_EQ(a.size0, 5);
    EXPECT_EQ(a.size1, 1);
    std::vector<std::string> want = {"0", "10", "20", "", ""};
    EXPECT_EQ(Texts(a), want);

    RtArray<int32_t> b;
    Dim(b, 2, 3);
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 2; ++i) At(b, i, j) = 1 + i + 10 * j;
    Redim(b, 3, 2);
    // In the expected table, row i = 2 is new and zeroed. The old column j = 2 (values 21 and 22)
    // no longer fits and is dropped.
    int32_t expected[3][2] = {{1, 11}, {2, 12}, {0, 0}};
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 2; ++j) EXPECT_EQ(At(b, i, j), expected[i][j]) << i << "," << j;

    // Third-dimension elements are not carried over.
    RtArray<double> c;
    Dim(c, 2, 1, 2);
    At(c, 1, 0, 0) = 5;
    At(c, 1, 0, 1) = 7;
    Redim(c, 2, 1, 2);
    EXPECT_EQ(At(c, 1, 0, 0), 5);
    EXPECT_EQ(At(c, 1, 0, 1), 0);

    // A one-dimensional array shrinks and grows keeping its prefix.
    RtArray<RtString> d;
    Dim(d, 4);
    for (int32_t i = 0; i < 4; ++i) At(d, i) = RtString(int32_t{i});
    Redim(d, 2);
    EXPECT_EQ(Texts(d), (std::vector<std::string>{"0", "1"}));
    Redim(d, 3);
    EXPECT_EQ(Texts(d), (std::vector<std::string>{"0", "1", ""}));
}

// Unlike Dim(a, 0), which releases the storage, Redim to a size below one zeroes every shape field
// but keeps elements and capacity.
TEST(ArrayRedim, SizeBelowOneEmptiesTheShapeButKeepsStorage) {
    RtArray<RtString> a;
    Dim(a, 3, 2);
    RtString* storage = a.elements;
    Redim(a, 0);
    EXPECT_EQ(a.elements, storage);
    EXPECT_EQ(a.capacity, 64);
    EXPECT_EQ(a.size0, 0);
    EXPECT_EQ(a.size1, 0);
    EXPECT_EQ(a.total, 0);
    EXPECT_EQ(a.dimensions, 0);
    EXPECT_EQ(a.stride1, 0);
}

TEST(ArrayPush, GrowsInBlocksAndKeepsOrder) {
    RtArray<RtString> a;
    DimPush(a, "first");
    EXPECT_EQ(a.size0, 1);
    EXPECT_EQ(a.capacity, 64);
    EXPECT_EQ(a.dimensions, 1);
    for (int32_t i = 1; i < 63; ++i) DimPush(a, RtString(i));
    EXPECT_EQ(a.capacity, 64);
    // The 64th push makes size equal to capacity. Capacity then grows to the next block, 128,
    // consistent with rounding strictly above the total.
    DimPush(a, "sixty-fourth");
    EXPECT_EQ(a.size0, 64);
    EXPECT_EQ(a.capacity, 128);
    EXPECT_EQ(StoredCount(a), 128);
    EXPECT_EQ(Text(At(a, 0)), "first");
    EXPECT_EQ(Text(At(a, 62)), "62");
    EXPECT_EQ(Text(At(a, -1)), "sixty-fourth");
    for (int32_t i = 64; i < 1000; ++i) DimPush(a, RtString(i));
    EXPECT_EQ(a.total, 1000);
    // Index 0 holds "first" and index 63 holds "sixty-fourth", so only those two are skipped.
    for (int32_t i = 1; i < 1000; ++i)
        if (i != 63) {
            ASSERT_EQ(Text(At(a, i)), std::to_string(i));
        }

    RtArray<int32_t> n;
    for (int32_t i = 0; i < 20; ++i) DimPush(n, i * 3);
    EXPECT_EQ(n.size0, 20);
    EXPECT_EQ(n.capacity % 8, 0);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(At(n, i), i * 3);

    // After an emptying Redim, pushing starts again at element 0.
    Redim(n, 0);
    DimPush(n, 42);
    EXPECT_EQ(n.size0, 1);
    EXPECT_EQ(At(n, 0), 42);
    EXPECT_EQ(n.dimensions, 1);
}

TEST(ArrayPush, ValueMayBeAnElementOfTheSameArray) {
    RtArray<RtString> a;
    for (int32_t i = 0; i < 63; ++i) DimPush(a, RtString(i));
    // Before the push there are 63 elements. The pushed value refers into the old storage, and it
    // must still read "0" after the array reallocates.
    DimPush(a, At(a, 0));  // this push moves the storage
    ASSERT_EQ(a.size0, 64);
    EXPECT_EQ(Text(At(a, 63)), "0");
    DimPush(a, At(a, 5));
    EXPECT_EQ(Text(At(a, 64)), "5");

    RtArray<double, RtExact> e;
    DimPush(e, 1.5);
    DimPush(e, At(e, 0));
    // An exact array grows by exactly one element per push.
    EXPECT_EQ(e.capacity, 2);
    EXPECT_EQ(At(e, 1), 1.5);
}

TEST(ArrayPushDeathTest, PushOntoTwoDimensionsIsFatal8) {
    RtArray<int32_t> a;
    Dim(a, 3, 2);
    // Pushing is allowed only on one-dimensional arrays and exits with code 8 otherwise. The
    // second case shows an unused middle dimension still makes a three-dimensional shape.
    EXPECT_EXIT(DimPush(a, 1), ::testing::ExitedWithCode(8), "");
    RtArray<RtString> s;
    Dim(s, 3, 0, 2);
    EXPECT_EXIT(DimPush(s, "x"), ::testing::ExitedWithCode(8), "");
}

TEST(ArrayCopy, FillFromListAndAssignment) {
    const int32_t values[] = {4, 8, 15, 16, 23, 42};
    RtArray<int32_t> a;
    FillFromList(a, 6, values);
    EXPECT_EQ(a.size0, 6);
    EXPECT_EQ(At(a, 5), 42);
    const char* const words[] = {"alpha", "", "gamma"};
    RtArray<RtString> w;
    FillFromList(w, 3, words);
    EXPECT_EQ(Texts(w), (std::vector<std::string>{"alpha", "", "gamma"}));

    RtArray<double> src;
    Dim(src, 2, 3);
    At(src, 1, 2) = 6.5;
    RtArray<double> dst;
    Dim(dst, 50);
    At(dst, 0) = 1;
    // ArrayAssign replaces both shape and contents. dst drops its 50 elements and becomes 2 by 3,
    // so the 1 written at slot 0 is gone.
    ArrayAssign(dst, src);
    EXPECT_EQ(dst.size0, 2);
    EXPECT_EQ(dst.size1, 3);
    EXPECT_EQ(dst.total, 6);
    EXPECT_EQ(At(dst, 1, 2), 6.5);
    EXPECT_EQ(At(dst, 0, 0), 0);

    RtArray<RtString> copy;
    // Copy assignment duplicates the strings, so later changes to w do not reach copy.
    copy = w;
    At(w, 0) = "changed";
    EXPECT_EQ(Texts(copy), (std::vector<std::string>{"alpha", "", "gamma"}));
    RtArray<RtString>& alias = copy;
    ArrayAssign(copy, alias);  // an array assigned to itself stays as it is
    EXPECT_EQ(Texts(copy), (std::vector<std::string>{"alpha", "", "gamma"}));
    RtArray<RtString> moved(std::move(copy));
    EXPECT_EQ(Texts(moved).size(), 3u);
    // Moving leaves the source without storage.
    EXPECT_EQ(copy.elements, nullptr);
}

TEST(ArraySplit, CutsAtEveryDelimiterByte) {
    struct Case { const char* text; const char* delimiters; bool skipEmpty; std::vector<std::string> want; };
    // A trailing delimiter adds no empty piece after it. "a,," gives 2 pieces, ",,," gives 3 empty
    // pieces rather than 4, and "" gives none. Each byte of delimiters separates pieces on its
    // own.
    const Case cases[] = {
        {"a,,b", ",", false, {"a", "", "b"}},
        {",a", ",", false, {"", "a"}},
        {"a,,", ",", false, {"a", ""}},
        {"a,,b", ",", true, {"a", "b"}},
        {"a,,", ",", true, {"a"}},
        {",,a", ",", true, {"a"}},
        {",,,", ",", true, {}},
        {",,,", ",", false, {"", "", ""}},
        {"", ",", false, {}},
        {"abc", ",", false, {"abc"}},
        {"a b;c", " ;", false, {"a", "b", "c"}},
        {"key=value; x", "=; ", true, {"key", "value", "x"}},
        {"abc", "", false, {"abc"}},  // no delimiters: the whole text is one piece
        {"", "", true, {}},
    };
    RtArray<RtString> parts;
    // This starts as a 2 by 2 shape. Every split must leave parts one-dimensional, with size1 = 0.
    Dim(parts, 2, 2);  // any previous shape is replaced
    for (const Case& c : cases) {
        int32_t n = SplitString(RtString(c.text), parts, RtString(c.delimiters), c.skipEmpty);
        EXPECT_EQ(n, static_cast<int32_t>(c.want.size())) << c.text;
        EXPECT_EQ(Texts(parts), c.want) << "\"" << c.text << "\" by \"" << c.delimiters << "\"";
        EXPECT_EQ(parts.size1, 0);
    }
}

TEST(ArraySplit, TextAndDelimitersMayBeElementsOfTheParts) {
    RtArray<RtString> parts;
    DimPush(parts, "x,y,z,w");
    DimPush(parts, ",");
    // The text and the delimiter are both elements of parts, which the split overwrites. They must
    // still act as the original "x,y,z,w" and ",".
    EXPECT_EQ(SplitString(At(parts, 0), parts, At(parts, 1), false), 4);
    EXPECT_EQ(Texts(parts), (std::vector<std::string>{"x", "y", "z", "w"}));
    RtString original("1|2");
    SplitString(original, parts, RtString("|"), false);
    // The source string passed in is left unchanged by the split.
    EXPECT_EQ(Text(original), "1|2");
}

TEST(ArrayAllocationDeathTest, FailuresAndOversizeShapesEndWithSeven) {
    RtArray<RtString> s;
    // Each injected allocation failure runs inside EXPECT_EXIT, so the failure and the exit with
    // code 7 happen in the child process. The parent's arrays are untouched.
    EXPECT_EXIT(
        {
            RtAllocFailNext(1, 1);
            Dim(s, 100);
        },
        ::testing::ExitedWithCode(7), "");
    RtArray<int32_t> a;
    Dim(a, 8);
    EXPECT_EXIT(
        {
            RtAllocFailNext(1, 1);
            Redim(a, 100);
        },
        ::testing::ExitedWithCode(7), "");
    // a has total 8 and capacity 16. Nine pushes take it to 17 elements, so one growth is needed,
    // and the failure strikes there.
    EXPECT_EXIT(
        {
            RtAllocFailNext(1, 1);
            for (int32_t i = 0; i < 9; ++i) DimPush(a, i);
        },
        ::testing::ExitedWithCode(7), "");
    // Element count beyond 32 bits.
    EXPECT_EXIT(Dim(a, 100000, 100000), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(Dim(a, 65536, 65536, 2, 2), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(Dim(s, INT32_MAX), ::testing::ExitedWithCode(7), "");
    // Count fits but the byte size does not.
    EXPECT_EXIT(Dim(a, 1 << 30), ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(Dim(s, 300000000), ::testing::ExitedWithCode(7), "");
    RtArray<uint8_t> bytes;
    EXPECT_EXIT(Dim(bytes, INT32_MAX), ::testing::ExitedWithCode(7), "");
}

}  // namespace

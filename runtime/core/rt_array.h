// rt_array.h - RtArray, the runtime's resizable array of up to four
// dimensions, and the element access generated code uses.
//
// The record is read from memory by the external debugger, so its fields and
// their order are fixed: elements, stride1..3, size0..3, total, dimensions,
// capacity (48 bytes). Element (i0, i1, i2, i3) lives at
// elements[i0 + i1*stride1 + i2*stride2 + i3*stride3]; the first index varies
// fastest.
//
// Element kinds: int32_t, double, uint8_t and RtString with block growth
// (Dim allocates total rounded down to a multiple of the block, plus one
// block: 8 elements for int32/double, 64 for bytes and strings), and the exact
// forms RtArray<int32_t, RtExact> and RtArray<double, RtExact>, which allocate
// exactly total elements. A string array's allocation carries a 32-bit count
// of allocated elements directly in front of the first element.
//
// Indexing: a negative first index counts from the end. An index in a later
// dimension of size 0 must be 0 (an unused dimension has one position); in a
// dimension of negative size no index is valid. So no valid index reaches
// outside the storage. A bad index writes the bounds report and ends the
// program with code 9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/core/rt_string.h"

struct RtBlock {};  // capacity grows in blocks (the usual arrays)
struct RtExact {};  // capacity is exactly the element count

template <class T, class Growth = RtBlock>
struct RtArray {
    T* elements;
    int32_t stride1, stride2, stride3;
    int32_t size0, size1, size2, size3;
    int32_t total;
    int32_t dimensions;
    int32_t capacity;

    RtArray() noexcept
        : elements(nullptr), stride1(0), stride2(0), stride3(0), size0(0), size1(0),
          size2(0), size3(0), total(0), dimensions(0), capacity(0) {}
    RtArray(const RtArray& other);
    RtArray(RtArray&& other) noexcept;
    RtArray& operator=(const RtArray& other);
    RtArray& operator=(RtArray&& other) noexcept;
    ~RtArray();

    // The same tested access as the free At() below.
    T& At(int32_t i0);
    T& At(int32_t i0, int32_t i1);
    T& At(int32_t i0, int32_t i1, int32_t i2);
    T& At(int32_t i0, int32_t i1, int32_t i2, int32_t i3);
};

static_assert(sizeof(RtArray<RtString>) == 48);
static_assert(offsetof(RtArray<RtString>, stride1) == 8);
static_assert(offsetof(RtArray<RtString>, size0) == 20);
static_assert(offsetof(RtArray<RtString>, total) == 36);
static_assert(offsetof(RtArray<RtString>, capacity) == 44);
static_assert(sizeof(RtArray<int32_t, RtExact>) == 48);

// ---- commands --------------------------------------------------------------
// Give the array a shape and clear every element. Storage is reused when it
// holds the new total (string elements keep their buffers), and released when
// size0 < 1. A shape whose element count or byte size does not fit 32 bits,
// or a failed allocation, is fatal error 7.
template <class T, class G>
void Dim(RtArray<T, G>& a, int32_t q0, int32_t q1 = 0, int32_t q2 = 0, int32_t q3 = 0);
// Give the array a shape keeping what fits of the first two dimensions.
template <class T, class G>
void Redim(RtArray<T, G>& a, int32_t q0, int32_t q1 = 0, int32_t q2 = 0, int32_t q3 = 0);
// Append one element to a one-dimensional array (fatal error 8 otherwise).
template <class T, class G>
void DimPush(RtArray<T, G>& a, const std::type_identity_t<T>& value);
void DimPush(RtArray<RtString>& a, const char* bytes, uint32_t n);
// Size of dimension 0..3; 0 for any other dimension number.
template <class T, class G>
int32_t Bounds(const RtArray<T, G>& a, int32_t dimension);
// Dim(count) and copy count values in.
template <class T, class G>
void FillFromList(RtArray<T, G>& a, int32_t count, const T* values);
void FillFromList(RtArray<RtString>& a, int32_t count, const char* const* values);
// Dim to the source's shape, then copy its elements. Assigning an array to
// itself leaves it as it is.
template <class T, class G>
void ArrayAssign(RtArray<T, G>& target, const RtArray<T, G>& source);
// Cut text at every byte of the delimiter set; the pieces become the array's
// elements. Returns the new size 0.
int32_t SplitString(const RtString& text, RtArray<RtString>& parts, const RtString& delimiters,
                    bool skipEmpty);
// The two report lines ("bounds: ..." and "access: ...") to an attached
// debugger and to standard error. String arrays use the one-dimensional form.
template <class T, class G>
void ReportBadIndex(const RtArray<T, G>& a, int32_t i0, int32_t i1 = 0, int32_t i2 = 0,
                    int32_t i3 = 0);
// ReportBadIndex, then fatal error 9. Returns (a scratch element) only when an
// end of the program is already in progress.
template <class T, class G>
T& ArrayIndexFault(RtArray<T, G>& a, int32_t i0, int32_t i1, int32_t i2, int32_t i3);

// ---- tested element access ---------------------------------------------------
namespace rt_array_detail {
// Index valid in a later dimension of this size: 0..size-1; only 0 when the
// size is 0 (unused); none when the size is negative.
inline bool InDim(int32_t i, int32_t size) {
    uint32_t positions = size == 0 ? 1u : (size < 0 ? 0u : static_cast<uint32_t>(size));
    return static_cast<uint32_t>(i) < positions;
}
}  // namespace rt_array_detail

template <class T, class G>
inline T& At(RtArray<T, G>& a, int32_t i0) {
    int32_t k = i0 < 0 ? i0 + a.size0 : i0;
    if (a.elements && static_cast<uint32_t>(k) < static_cast<uint32_t>(a.size0)) [[likely]]
        return a.elements[k];
    return ArrayIndexFault(a, i0, 0, 0, 0);
}

template <class T, class G>
inline T& At(RtArray<T, G>& a, int32_t i0, int32_t i1) {
    int32_t k = i0 < 0 ? i0 + a.size0 : i0;
    if (a.elements && static_cast<uint32_t>(k) < static_cast<uint32_t>(a.size0) &&
        rt_array_detail::InDim(i1, a.size1)) [[likely]]
        return a.elements[k + i1 * a.stride1];
    return ArrayIndexFault(a, i0, i1, 0, 0);
}

template <class T, class G>
inline T& At(RtArray<T, G>& a, int32_t i0, int32_t i1, int32_t i2) {
    int32_t k = i0 < 0 ? i0 + a.size0 : i0;
    if (a.elements && static_cast<uint32_t>(k) < static_cast<uint32_t>(a.size0) &&
        rt_array_detail::InDim(i1, a.size1) && rt_array_detail::InDim(i2, a.size2)) [[likely]]
        return a.elements[k + i1 * a.stride1 + i2 * a.stride2];
    return ArrayIndexFault(a, i0, i1, i2, 0);
}

template <class T, class G>
inline T& At(RtArray<T, G>& a, int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
    int32_t k = i0 < 0 ? i0 + a.size0 : i0;
    if (a.elements && static_cast<uint32_t>(k) < static_cast<uint32_t>(a.size0) &&
        rt_array_detail::InDim(i1, a.size1) && rt_array_detail::InDim(i2, a.size2) &&
        rt_array_detail::InDim(i3, a.size3)) [[likely]]
        return a.elements[k + i1 * a.stride1 + i2 * a.stride2 + i3 * a.stride3];
    return ArrayIndexFault(a, i0, i1, i2, i3);
}

template <class T, class G>
inline T& RtArray<T, G>::At(int32_t i0) { return ::At(*this, i0); }
template <class T, class G>
inline T& RtArray<T, G>::At(int32_t i0, int32_t i1) { return ::At(*this, i0, i1); }
template <class T, class G>
inline T& RtArray<T, G>::At(int32_t i0, int32_t i1, int32_t i2) { return ::At(*this, i0, i1, i2); }
template <class T, class G>
inline T& RtArray<T, G>::At(int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
    return ::At(*this, i0, i1, i2, i3);
}

// The instances the runtime provides (rt_array.cpp).
#define ZTX_RT_ARRAY_EXTERN(T, G) extern template struct RtArray<T, G>;
ZTX_RT_ARRAY_EXTERN(int32_t, RtBlock)
ZTX_RT_ARRAY_EXTERN(double, RtBlock)
ZTX_RT_ARRAY_EXTERN(uint8_t, RtBlock)
ZTX_RT_ARRAY_EXTERN(RtString, RtBlock)
ZTX_RT_ARRAY_EXTERN(int32_t, RtExact)
ZTX_RT_ARRAY_EXTERN(double, RtExact)
#undef ZTX_RT_ARRAY_EXTERN

// rt_array.cpp - storage, shapes and bulk operations of RtArray: Dim, Redim,
// DimPush, Bounds, FillFromList, ArrayAssign, SplitString and the bounds
// report.
//
// Capacity: when Dim must allocate, block arrays take total rounded down to a
// multiple of the block plus one block (a total of 0 allocates nothing for
// byte and string arrays, 8 elements for int32 and double arrays); exact arrays
// take total. DimPush grows a full array to at least twice its capacity
// (rounded the same way), so appending n elements moves O(n) elements in all;
// from an empty string array the first push gives capacity 64 and the 64th
// gives 128, as with Dim. Element counts and byte sizes must fit 32 bits;
// anything larger is fatal error 7, as is a failed allocation.
//
// String storage: an 8-byte prefix whose last four bytes hold the number of
// allocated elements, then the RtString records. Growing relocates the records
// bytewise (an RtString holds no pointer to itself), so string buffers are
// never copied.
#include "runtime/core/rt_array.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "runtime/core/numbers.h"
#include "runtime/core/rt_alloc.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/errors.h"

namespace {

template <class T, class G>
struct Kind {
    static constexpr bool kStrings = std::is_same_v<T, RtString>;
    static constexpr bool kExact = std::is_same_v<G, RtExact>;
    static constexpr int64_t kBlock = (kStrings || std::is_same_v<T, uint8_t>) ? 64 : 8;
    static constexpr bool kEmptyAllocatesNothing = kStrings || std::is_same_v<T, uint8_t>;
    static constexpr int64_t kHeader = kStrings ? 8 : 0;
};

// Capacity Dim gives a total, by the element kind's rule.
template <class T, class G>
int64_t TableCapacity(int64_t total) {
    using K = Kind<T, G>;
    if (K::kExact) return total;
    if (total == 0 && K::kEmptyAllocatesNothing) return 0;
    return (total & ~(K::kBlock - 1)) + K::kBlock;
}

// True when `capacity` elements can be counted and addressed in 32 bits.
template <class T, class G>
bool CapacityFits(int64_t capacity) {
    return capacity <= INT32_MAX &&
           capacity * static_cast<int64_t>(sizeof(T)) + Kind<T, G>::kHeader <= INT64_C(0xFFFFFFFF);
}

inline int32_t& StringCount(RtString* elements) { return reinterpret_cast<int32_t*>(elements)[-1]; }

// Raw storage for `capacity` elements (no element constructed); null for 0.
template <class T, class G>
T* AllocateRaw(int64_t capacity) {
    if (capacity == 0) return nullptr;
    size_t bytes = static_cast<size_t>(capacity) * sizeof(T) + Kind<T, G>::kHeader;
    char* base = static_cast<char*>(RtAlloc(bytes));
    T* elements = reinterpret_cast<T*>(base + Kind<T, G>::kHeader);
    if constexpr (Kind<T, G>::kStrings) StringCount(elements) = static_cast<int32_t>(capacity);
    return elements;
}

template <class T>
void ClearNew(T* from, int64_t count) {
    if (count <= 0) return;
    if constexpr (std::is_same_v<T, RtString>) {
        for (int64_t i = 0; i < count; ++i) new (&from[i]) RtString();
    } else {
        std::memset(static_cast<void*>(from), 0, static_cast<size_t>(count) * sizeof(T));
    }
}

// Clears elements that stay allocated; a string keeps its buffer.
template <class T>
void ClearKept(T* from, int64_t count) {
    if (count <= 0) return;
    if constexpr (std::is_same_v<T, RtString>) {
        for (int64_t i = 0; i < count; ++i) {
            RtString& s = from[i];
            s.length = 0;
            if (!IsShared(s)) s.buffer[0] = 0;
        }
    } else {
        std::memset(static_cast<void*>(from), 0, static_cast<size_t>(count) * sizeof(T));
    }
}

template <class T, class G>
void FreeRaw(T* elements) {
    if (elements) RtFree(reinterpret_cast<char*>(elements) - Kind<T, G>::kHeader);
}

// Destroys every allocated element and releases the storage; no storage after.
template <class T, class G>
void ReleaseStorage(RtArray<T, G>& a) {
    if (!a.elements) return;
    if constexpr (Kind<T, G>::kStrings) {
        int32_t count = StringCount(a.elements);
        for (int32_t i = 0; i < count; ++i) a.elements[i].~RtString();
    }
    FreeRaw<T, G>(a.elements);
    a.elements = nullptr;
    a.capacity = 0;
}

// Stride of a dimension: the product of the sizes before it. For a dimension
// in use whose earlier sizes are not all positive, the unused ones count as 1
// so that the dimension's indices land on distinct elements inside total.
int32_t StrideFor(int32_t m, const int32_t* before, int count, int32_t sizeOfThisDim) {
    bool plain = true;
    for (int k = 0; k < count; ++k) plain = plain && before[k] > 0;
    uint32_t stride = static_cast<uint32_t>(m);
    for (int k = 0; k < count; ++k) {
        int32_t f = before[k];
        if (!plain && sizeOfThisDim > 0 && f < 1) f = 1;
        stride *= static_cast<uint32_t>(f);  // wraps like 32-bit code only when unused
    }
    return static_cast<int32_t>(stride);
}

template <class T, class G>
void SetShape(RtArray<T, G>& a, int32_t m, int32_t q1, int32_t q2, int32_t q3, int32_t total) {
    const int32_t before[3] = {q1, q2, q3};
    a.size0 = m;
    a.size1 = q1;
    a.size2 = q2;
    a.size3 = q3;
    a.stride1 = m;
    a.stride2 = StrideFor(m, before, 1, q2);
    a.stride3 = StrideFor(m, before, 2, q3);
    a.total = total;
    a.dimensions = q3 != 0 ? 4 : q2 != 0 ? 3 : q1 != 0 ? 2 : m != 0 ? 1 : 0;
}

template <class T, class G>
void ClearShape(RtArray<T, G>& a) {
    a.stride1 = a.stride2 = a.stride3 = 0;
    a.size0 = a.size1 = a.size2 = a.size3 = 0;
    a.total = 0;
    a.dimensions = 0;
}

// Element count of a shape, or -1 when it does not fit 32 bits.
int64_t ShapeTotal(int32_t m, int32_t q1, int32_t q2, int32_t q3) {
    int64_t total = m;
    for (int32_t q : {q1, q2, q3}) {
        total *= q > 1 ? q : 1;
        if (total > INT32_MAX) return -1;
    }
    return total;
}

// Makes room for element size0 of a one-dimensional array and sets the shape
// to size0 + 1. False after a fatal error.
template <class T, class G>
bool PushSlot(RtArray<T, G>& a) {
    if (a.size1 != 0 || a.size2 != 0 || a.size3 != 0) {
        FatalError(kErrArrayAppend);
        return false;
    }
    if (a.size0 == INT32_MAX) {
        FatalError(kErrOutOfMemory);
        return false;
    }
    int32_t n = a.size0 + 1;
    if (n >= a.capacity) {
        int64_t wanted = Kind<T, G>::kExact ? n : TableCapacity<T, G>(
            std::max<int64_t>(n, 2 * static_cast<int64_t>(a.capacity) - 1));
        if (!CapacityFits<T, G>(wanted)) wanted = TableCapacity<T, G>(n);
        if (!CapacityFits<T, G>(wanted)) {
            FatalError(kErrOutOfMemory);
            return false;
        }
        // Keep the elements the old storage holds (including stale ones past
        // size0 that still own buffers) by moving their records over.
        int32_t keep = a.capacity;
        T* fresh = AllocateRaw<T, G>(wanted);
        if (keep > 0) std::memcpy(static_cast<void*>(fresh), a.elements, sizeof(T) * keep);
        ClearNew(fresh + keep, wanted - keep);
        FreeRaw<T, G>(a.elements);
        a.elements = fresh;
        a.capacity = static_cast<int32_t>(wanted);
    }
    SetShape(a, n, 0, 0, 0, n);
    return true;
}

template <class T, class G>
void MoveElement(T& to, T& from) {
    if constexpr (Kind<T, G>::kStrings) Swap(to, from);
    else to = from;
}

struct SplitState {
    RtString work;
};
SplitState gSplit;

}  // namespace

// ---- the record --------------------------------------------------------------

template <class T, class G>
RtArray<T, G>::RtArray(const RtArray& other) : RtArray() { ArrayAssign(*this, other); }

template <class T, class G>
RtArray<T, G>::RtArray(RtArray&& other) noexcept : RtArray() {
    *this = std::move(other);  // swaps: `other` is left empty
}

template <class T, class G>
RtArray<T, G>& RtArray<T, G>::operator=(const RtArray& other) {
    ArrayAssign(*this, other);
    return *this;
}

template <class T, class G>
RtArray<T, G>& RtArray<T, G>::operator=(RtArray&& other) noexcept {
    if (this != &other) {
        std::swap(elements, other.elements);
        std::swap(stride1, other.stride1);
        std::swap(stride2, other.stride2);
        std::swap(stride3, other.stride3);
        std::swap(size0, other.size0);
        std::swap(size1, other.size1);
        std::swap(size2, other.size2);
        std::swap(size3, other.size3);
        std::swap(total, other.total);
        std::swap(dimensions, other.dimensions);
        std::swap(capacity, other.capacity);
    }
    return *this;
}

template <class T, class G>
RtArray<T, G>::~RtArray() {
    ReleaseStorage(*this);
}

// ---- commands ------------------------------------------------------------------

template <class T, class G>
void Dim(RtArray<T, G>& a, int32_t q0, int32_t q1, int32_t q2, int32_t q3) {
    int32_t m = q0 < 1 ? 0 : q0;
    int64_t total = ShapeTotal(m, q1, q2, q3);
    if (total < 0) {
        FatalError(kErrOutOfMemory);
        return;
    }
    if (q0 < 1 || a.capacity < total) {
        int64_t capacity = TableCapacity<T, G>(total);
        if (!CapacityFits<T, G>(capacity)) {
            FatalError(kErrOutOfMemory);
            return;
        }
        ReleaseStorage(a);
        ClearShape(a);
        a.elements = AllocateRaw<T, G>(capacity);
        ClearNew(a.elements, capacity);
        a.capacity = static_cast<int32_t>(capacity);
    } else {
        ClearKept(a.elements, total);
    }
    SetShape(a, m, q1, q2, q3, static_cast<int32_t>(total));
}

template <class T, class G>
void Redim(RtArray<T, G>& a, int32_t q0, int32_t q1, int32_t q2, int32_t q3) {
    if (q0 < 1) {
        ClearShape(a);
        return;
    }
    RtArray<T, G> fresh;
    Dim(fresh, q0, q1, q2, q3);
    if (!fresh.elements || !a.elements) {
        a = std::move(fresh);
        return;
    }
    int32_t rows = std::min(q0, a.size0);
    bool both = a.size1 > 0 && q1 > 0;
    int32_t cols = both ? std::min(q1, a.size1) : 1;
    for (int32_t j = 0; j < cols; ++j)
        for (int32_t i = 0; i < rows; ++i)
            MoveElement<T, G>(fresh.elements[i + j * fresh.stride1], a.elements[i + j * a.stride1]);
    a = std::move(fresh);  // the old storage goes with `fresh`
}

template <class T, class G>
void DimPush(RtArray<T, G>& a, const std::type_identity_t<T>& value) {
    if constexpr (Kind<T, G>::kStrings) {
        // The value may be one of the array's own elements, which growing moves.
        if (a.elements && &value >= a.elements && &value < a.elements + a.capacity) {
            RtString copy(value);
            if (PushSlot(a)) At(a, a.size0 - 1) = std::move(copy);
            return;
        }
        if (PushSlot(a)) At(a, a.size0 - 1) = value;
    } else {
        T copy = value;
        if (PushSlot(a)) At(a, a.size0 - 1) = copy;
    }
}

void DimPush(RtArray<RtString>& a, const char* bytes, uint32_t n) {
    if (PushSlot(a)) Assign(At(a, a.size0 - 1), bytes, n);
}

template <class T, class G>
int32_t Bounds(const RtArray<T, G>& a, int32_t dimension) {
    switch (dimension) {
    case 0: return a.size0;
    case 1: return a.size1;
    case 2: return a.size2;
    case 3: return a.size3;
    default: return 0;
    }
}

template <class T, class G>
void FillFromList(RtArray<T, G>& a, int32_t count, const T* values) {
    Dim(a, count);
    for (int32_t i = 0; i < a.size0; ++i) a.elements[i] = values[i];
}

void FillFromList(RtArray<RtString>& a, int32_t count, const char* const* values) {
    Dim(a, count);
    for (int32_t i = 0; i < a.size0; ++i) a.elements[i] = values[i];
}

template <class T, class G>
void ArrayAssign(RtArray<T, G>& target, const RtArray<T, G>& source) {
    if (&target == &source) return;
    Dim(target, source.size0, source.size1, source.size2, source.size3);
    int32_t count = std::min(target.total, source.total);
    if (count > 0 && !source.elements) count = 0;
    for (int32_t i = 0; i < count; ++i) target.elements[i] = source.elements[i];
}

int32_t SplitString(const RtString& text, RtArray<RtString>& parts, const RtString& delimiters,
                    bool skipEmpty) {
    bool isDelimiter[256] = {};
    uint32_t delimiterCount = static_cast<uint32_t>(Len(delimiters));
    for (uint32_t i = 0; i < delimiterCount; ++i)
        isDelimiter[static_cast<unsigned char>(delimiters.buffer[i])] = true;

    // The text may be one of the parts: work on a copy of it.
    uint32_t length = static_cast<uint32_t>(Len(text));
    Assign(gSplit.work, text.buffer, length);
    ClearShape(parts);

    const unsigned char* s = reinterpret_cast<const unsigned char*>(gSplit.work.buffer);
    const unsigned char* end = s + length;
    while (s < end) {
        if (skipEmpty) {
            const unsigned char* t = s;
            while (t < end && isDelimiter[*t]) ++t;
            if (t < end) s = t;
        }
        const unsigned char* p = s;
        while (p < end && !isDelimiter[*p]) ++p;
        if (p == end) {
            DimPush(parts, reinterpret_cast<const char*>(s), static_cast<uint32_t>(end - s));
            break;
        }
        if (p != s || !skipEmpty)
            DimPush(parts, reinterpret_cast<const char*>(s), static_cast<uint32_t>(p - s));
        s = p + 1;
    }
    return parts.size0;
}

// ---- bad indices --------------------------------------------------------------------

namespace {
void ReportLine(const char* label, const RtString& text) {
    RtString line = label + text + "\n";
    DebugOutput(line);
    std::fwrite(line.buffer, 1, line.length, stderr);
    std::fflush(stderr);
}

RtString Bracketed(int32_t v) { return "[" + FormatInteger(4, v) + "]"; }
}  // namespace

template <class T, class G>
void ReportBadIndex(const RtArray<T, G>& a, int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
    RtString bounds = Bracketed(a.size0);
    RtString access = Bracketed(i0);
    if constexpr (!Kind<T, G>::kStrings) {
        const int32_t sizes[3] = {a.size1, a.size2, a.size3};
        const int32_t indices[3] = {i1, i2, i3};
        for (int k = 0; k < 3 && sizes[k] > 0; ++k) {
            bounds += Bracketed(sizes[k]);
            access += Bracketed(indices[k]);
        }
    }
    ReportLine("bounds: ", bounds);
    ReportLine("access: ", access);
}

template <class T, class G>
[[gnu::cold, gnu::noinline]] T& ArrayIndexFault(RtArray<T, G>& a, int32_t i0, int32_t i1,
                                                 int32_t i2, int32_t i3) {
    ReportBadIndex(a, i0, i1, i2, i3);
    FatalError(kErrOutOfBounds);
    // Only reached while the program is already ending: hand out a scratch element.
    static T scratch{};
    scratch = T{};
    return scratch;
}

// ---- instances -------------------------------------------------------------------------

#define ZTX_RT_ARRAY_INSTANCE(T, G)                                                          \
    template struct RtArray<T, G>;                                                           \
    template void Dim(RtArray<T, G>&, int32_t, int32_t, int32_t, int32_t);                   \
    template void Redim(RtArray<T, G>&, int32_t, int32_t, int32_t, int32_t);                 \
    template void DimPush(RtArray<T, G>&, const std::type_identity_t<T>&);                   \
    template int32_t Bounds(const RtArray<T, G>&, int32_t);                                  \
    template void FillFromList(RtArray<T, G>&, int32_t, const T*);                           \
    template void ArrayAssign(RtArray<T, G>&, const RtArray<T, G>&);                         \
    template void ReportBadIndex(const RtArray<T, G>&, int32_t, int32_t, int32_t, int32_t);  \
    template T& ArrayIndexFault(RtArray<T, G>&, int32_t, int32_t, int32_t, int32_t);

ZTX_RT_ARRAY_INSTANCE(int32_t, RtBlock)
ZTX_RT_ARRAY_INSTANCE(double, RtBlock)
ZTX_RT_ARRAY_INSTANCE(uint8_t, RtBlock)
ZTX_RT_ARRAY_INSTANCE(RtString, RtBlock)
ZTX_RT_ARRAY_INSTANCE(int32_t, RtExact)
ZTX_RT_ARRAY_INSTANCE(double, RtExact)

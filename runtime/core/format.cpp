// format.cpp - FormatNumber, FormatInteger and FormatInteger64: fixed-width
// number text through one process-wide work buffer per command.
//
// Each command prints with the C library into its own work buffer (at least
// 128 bytes, grown to the text's length for longer texts, so nothing is cut
// or overrun) and returns a copy. Width and decimals are truncated to
// integers; a negative width left-aligns, a negative number of decimals is
// treated as "not given" (six decimals), as the C library does for a
// precision passed as an argument.
//
// Text that cannot be held is error 7.
#include <cinttypes>
#include <cstdio>

#include "runtime/core/numbers.h"
#include "runtime/diag/errors.h"

namespace {

struct FormatBuffers {
    RtString number;
    RtString integer;
    RtString integer64;
};
FormatBuffers gFormat;

// Prints into `work`, growing it when the text does not fit, and returns a copy.
template <class... Args>
RtString PrintInto(RtString& work, const char* format, Args... args) {
    Reserve(work, 128, false);
    int n = std::snprintf(work.buffer, work.capacity, format, args...);
    if (n < 0) {
        // Longer than the C library can count (more than 2 GiB of text).
        FatalError(kErrOutOfMemory);
        return RtString();
    }
    if (static_cast<uint32_t>(n) >= work.capacity) {
        Reserve(work, static_cast<uint32_t>(n), false);
        std::snprintf(work.buffer, work.capacity, format, args...);
    }
    FixLength(work);
    return work;
}

}  // namespace

RtString FormatNumber(double width, double decimals, double value) {
    return PrintInto(gFormat.number, "%*.*f", TruncToInt32(width), TruncToInt32(decimals), value);
}

RtString FormatInteger(double width, int32_t value) {
    return PrintInto(gFormat.integer, "%*d", TruncToInt32(width), static_cast<int>(value));
}

RtString FormatInteger64(double width, int64_t value) {
    return PrintInto(gFormat.integer64, "%*" PRId64, TruncToInt32(width), value);
}

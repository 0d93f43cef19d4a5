// values.cpp - reading the program's variables and turning them into text.
//
// Numbers are doubles, integers int32, strings RtString (buffer, capacity,
// length) and arrays RtArray headers (elements, strides, sizes, total,
// dimensions, capacity). Every count, length and pointer comes from the
// program and is checked: lengths are capped, unreadable memory is reported as
// such, an array whose header does not hold together is shown as broken.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/ztxdbg/ztxdbg.h"

namespace ztxdbg {

namespace {

std::string Hex(uint64_t v) {
    char text[24];
    snprintf(text, sizeof text, "0x%" PRIx64, v);
    return text;
}

std::string Unreadable(uint64_t address) { return "<unreadable memory at " + Hex(address) + ">"; }

// The bytes of a string variable, at most `limit` of them.
std::string StringValue(pid_t pid, uint64_t address, uint32_t limit) {
    WireString s;
    if (!ReadRemote(pid, address, &s, sizeof s)) return Unreadable(address);
    if (s.length == 0) return "\"\"";
    // The capacity counts the terminator: a length that does not fit it means
    // the record is damaged, and its bytes are not read past the buffer's end.
    if (s.length >= s.capacity) {
        return "<broken string: length " + std::to_string(s.length) + ", capacity " + std::to_string(s.capacity) + ">";
    }
    uint32_t n = s.length < limit ? s.length : limit;
    std::string bytes(n, '\0');
    if (!ReadRemote(pid, s.buffer, bytes.data(), n)) return Unreadable(s.buffer);
    return QuoteBytes(bytes, n < s.length, s.length);
}

size_t ElementSize(int32_t type) {
    switch (type) {
    case kDebugStringArray: return sizeof(WireString);
    case kDebugIntArray: return sizeof(int32_t);
    case kDebugNumberArray: return sizeof(double);
    default: return 0;
    }
}

bool IsArray(int32_t type) { return ElementSize(type) != 0; }

// An element (flat position `i`) of an array whose header was checked.
std::string ElementValue(pid_t pid, int32_t type, const WireArray& a, int64_t i, uint32_t stringLimit) {
    uint64_t at = a.elements + static_cast<uint64_t>(i) * ElementSize(type);
    if (at < a.elements) return Unreadable(a.elements);
    switch (type) {
    case kDebugStringArray: return StringValue(pid, at, stringLimit);
    case kDebugIntArray: {
        int32_t v;
        if (!ReadRemote(pid, at, &v, sizeof v)) return Unreadable(at);
        return std::to_string(v);
    }
    default: {
        double v;
        if (!ReadRemote(pid, at, &v, sizeof v)) return Unreadable(at);
        return FormatNumber(v);
    }
    }
}

// Dimensions as the sizes give them: the last dimension whose size is not 0.
// (The header's own field is not relied on: appending may leave it behind.)
int UsedDimensions(const WireArray& a) {
    for (int d = 3; d >= 0; --d) {
        if (a.size[d] != 0) return d + 1;
    }
    return 0;
}

// Checks an array header; fills `why` when it does not hold together. The
// element count must be size0 x max(1, size1) x ... and fit the capacity.
bool ArrayHeaderOk(const WireArray& a, std::string& why) {
    if (a.size[0] < 0 || a.total < 0 || a.capacity < a.total) {
        why = "size " + std::to_string(a.size[0]) + ", total " + std::to_string(a.total) + ", capacity " +
              std::to_string(a.capacity);
        return false;
    }
    int64_t product = a.size[0];
    for (int d = 1; d < 4 && product <= INT32_MAX; ++d) product *= a.size[d] > 1 ? a.size[d] : 1;
    if (product != a.total) {
        why = "total " + std::to_string(a.total) + " is not the product of the sizes";
        return false;
    }
    if (a.total > 0 && a.elements == 0) {
        why = "no element storage";
        return false;
    }
    return true;
}

std::string ArraySummary(pid_t pid, const Variable& v, bool full) {
    WireArray a;
    if (!ReadRemote(pid, v.address, &a, sizeof a)) return Unreadable(v.address);
    std::string why;
    if (!ArrayHeaderOk(a, why)) return "<broken array: " + why + ">";
    int dims = UsedDimensions(a);
    if (dims == 0) return "<no elements>";
    std::string text = "sizes (";
    for (int d = 0; d < dims; ++d) {
        if (d) text += ", ";
        text += std::to_string(a.size[d]);
    }
    text += "), " + std::to_string(a.total) + " elements";
    if (a.total == 0) return text;
    int64_t shown = full ? kMaxCount : kShownElements;
    if (shown > a.total) shown = a.total;
    text += ": [";
    for (int64_t i = 0; i < shown; ++i) {
        if (i) text += ", ";
        text += ElementValue(pid, v.type, a, i, full ? kMaxStringBytes : kSummaryStringBytes);
    }
    if (shown < a.total) text += ", ... " + std::to_string(a.total - shown) + " more";
    return text + "]";
}

}  // namespace

std::string FormatNumber(double v) {
    char text[40];
    snprintf(text, sizeof text, "%.15g", v);
    if (strtod(text, nullptr) != v) snprintf(text, sizeof text, "%.17g", v);
    return text;
}

void AppendPrintable(std::string& out, unsigned char c) {
    if (c >= 0x20 && c < 0x7f) {
        out += static_cast<char>(c);
        return;
    }
    char esc[8];
    snprintf(esc, sizeof esc, "\\x%02x", c);
    out += esc;
}

std::string QuoteBytes(const std::string& bytes, bool truncated, uint32_t fullLength) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: AppendPrintable(out, static_cast<unsigned char>(c));
        }
    }
    out += '"';
    if (truncated) out += "... (" + std::to_string(fullLength) + " bytes)";
    return out;
}

const char* TypeName(int32_t type) {
    switch (type) {
    case kDebugNumber: return "number";
    case kDebugString: return "string";
    case kDebugStringArray: return "string array";
    case kDebugInteger: return "integer";
    case kDebugIntArray: return "integer array";
    case kDebugNumberArray: return "number array";
    default: return "unknown type";
    }
}

bool ReadTable(pid_t pid, uint64_t entries, int32_t count, std::vector<Variable>& out, std::string& error) {
    out.clear();
    if (count < 0) {
        error = "bad variable count " + std::to_string(count);
        return false;
    }
    if (count > kMaxCount) {
        error = "variable count " + std::to_string(count) + " above " + std::to_string(kMaxCount) +
                "; showing the first " + std::to_string(kMaxCount);
        count = kMaxCount;
    }
    if (count == 0) return true;
    std::vector<WireVariable> raw(static_cast<size_t>(count));
    if (!ReadRemote(pid, entries, raw.data(), raw.size() * sizeof(WireVariable))) {
        error = "cannot read the variable table at " + Hex(entries);
        return false;
    }
    for (const WireVariable& w : raw) {
        Variable v;
        if (!ReadRemoteZ(pid, w.name, kMaxNameBytes, v.name) || v.name.empty()) v.name = "<unnamed at " + Hex(w.name) + ">";
        v.type = w.type;
        v.address = w.address;
        out.push_back(std::move(v));
    }
    return true;
}

std::string DescribeVariable(pid_t pid, const Variable& v, bool full) {
    std::string text = v.name + ": " + TypeName(v.type) + " = ";
    switch (v.type) {
    case kDebugNumber: {
        double d;
        return text + (ReadRemote(pid, v.address, &d, sizeof d) ? FormatNumber(d) : Unreadable(v.address));
    }
    case kDebugInteger: {
        int32_t i;
        return text + (ReadRemote(pid, v.address, &i, sizeof i) ? std::to_string(i) : Unreadable(v.address));
    }
    case kDebugString: return text + StringValue(pid, v.address, full ? kMaxStringBytes : kSummaryStringBytes);
    case kDebugStringArray:
    case kDebugIntArray:
    case kDebugNumberArray: return text + ArraySummary(pid, v, full);
    default: return v.name + ": type code " + std::to_string(v.type) + " at " + Hex(v.address);
    }
}

std::string DescribeElement(pid_t pid, const Variable& v, const std::vector<int64_t>& index) {
    if (!IsArray(v.type)) return v.name + " is not an array";
    WireArray a;
    if (!ReadRemote(pid, v.address, &a, sizeof a)) return v.name + ": " + Unreadable(v.address);
    std::string why;
    if (!ArrayHeaderOk(a, why)) return v.name + ": <broken array: " + why + ">";
    // As the program indexes: element (i0, i1, i2, i3) is at i0 + i1*stride1 +
    // i2*stride2 + i3*stride3; a negative first index counts from the end; a
    // dimension whose size is not positive has the one position 0; indices
    // left out are 0.
    int64_t i[4] = {0, 0, 0, 0};
    std::string label = v.name + "[";
    for (size_t d = 0; d < index.size() && d < 4; ++d) {
        i[d] = index[d];
        if (d) label += ",";
        label += std::to_string(index[d]);
    }
    if (i[0] < 0) i[0] += a.size[0];
    for (int d = 0; d < 4; ++d) {
        int64_t positions = d == 0 ? a.size[0] : (a.size[d] > 0 ? a.size[d] : 1);
        if (i[d] < 0 || i[d] >= positions) {
            return label + "]: index " + std::to_string(index.size() > static_cast<size_t>(d) ? index[d] : 0) +
                   " of dimension " + std::to_string(d + 1) + " outside 0.." + std::to_string(positions - 1);
        }
    }
    int64_t flat = i[0] + i[1] * a.stride[0] + i[2] * a.stride[1] + i[3] * a.stride[2];
    if (flat < 0 || flat >= a.capacity) return label + "]: outside the array's storage";
    std::string elementType = TypeName(v.type);
    elementType.resize(elementType.size() - 6);  // "string array" -> "string"
    return label + "]: " + elementType + " = " + ElementValue(pid, v.type, a, flat, kMaxStringBytes);
}

}  // namespace ztxdbg

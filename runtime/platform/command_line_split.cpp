// command_line_split.cpp - the quoting rules of command_line_split.h.
//
// Every output byte comes from at least one input byte and each argument adds
// one terminator, so the output never holds more than length + arguments
// bytes. Pointers into it are taken only once it is complete.
#include "runtime/platform/command_line_split.h"

#include <cstring>

#include "runtime/diag/check.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int32_t SplitCommandLine(const char* text, uint32_t length, SplitCommand* out) {
    const void* zero = memchr(text, 0, length);
    size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length;
    out->bytes.clear();
    out->argv.clear();
    out->bytes.reserve(n + 2);
    std::vector<size_t> starts;

    size_t i = 0;
    while (i < n && IsBlank(text[i])) ++i;
    if (i == n) {
        out->argv.push_back(nullptr);
        return 0;
    }
    // The program name.
    starts.push_back(0);
    bool quoted = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (c == '"') { quoted = !quoted; continue; }
        if (!quoted && IsBlank(c)) break;
        out->bytes.push_back(c);
    }
    out->bytes.push_back(0);

    // The arguments.
    for (;;) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        starts.push_back(out->bytes.size());
        quoted = false;
        while (i < n) {
            size_t slashes = 0;
            while (i < n && text[i] == '\\') { ++slashes; ++i; }
            if (i < n && text[i] == '"') {
                out->bytes.insert(out->bytes.end(), slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    out->bytes.push_back('"');
                    ++i;
                } else if (quoted && i + 1 < n && text[i + 1] == '"') {
                    out->bytes.push_back('"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            out->bytes.insert(out->bytes.end(), slashes, '\\');
            if (i >= n || (!quoted && IsBlank(text[i]))) break;
            out->bytes.push_back(text[i++]);
        }
        out->bytes.push_back(0);
    }
    ZTX_ASSERT(out->bytes.size() <= n + starts.size());
    for (size_t start : starts) out->argv.push_back(out->bytes.data() + start);
    out->argv.push_back(nullptr);
    return static_cast<int32_t>(starts.size());
}

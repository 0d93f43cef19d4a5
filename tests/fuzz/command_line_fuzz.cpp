// command_line_fuzz.cpp - command lines split into arguments, on any bytes:
// the result stays within its bounds, and arguments quoted the way a caller
// must quote them split back into the same arguments.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/platform/command_line_split.h"

namespace {

using ztx_fuzz::Require;

// Quotes one argument so that the splitting rules give it back unchanged.
std::string Quote(const std::string& arg) {
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') { ++slashes; continue; }
        if (c == '"') out.append(slashes * 2 + 1, '\\');
        else out.append(slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    SplitCommand command;
    int32_t n = SplitCommandLine(text, static_cast<uint32_t>(size), &command);
    Require(n >= 0 && command.argv.size() == static_cast<size_t>(n) + 1 && command.argv[n] == nullptr);
    size_t end = strnlen(text, size);
    size_t bytes = 0;
    for (int32_t i = 0; i < n; ++i) bytes += strlen(command.argv[i]) + 1;
    Require(bytes <= end + static_cast<size_t>(n));
    bool blankOnly = true;
    for (size_t i = 0; i < end; ++i)
        if (text[i] != ' ' && text[i] != '\t') blankOnly = false;
    Require((n == 0) == blankOnly);

    // The arguments after the program name, quoted again, split the same way.
    std::vector<std::string> arguments(command.argv.begin() + (n > 0 ? 1 : 0), command.argv.end() - 1);
    std::string line = "p";
    for (const std::string& a : arguments) line += " " + Quote(a);
    SplitCommand again;
    int32_t m = SplitCommandLine(line.data(), static_cast<uint32_t>(line.size()), &again);
    Require(m == static_cast<int32_t>(arguments.size()) + 1);
    for (int32_t i = 1; i < m; ++i) Require(arguments[i - 1] == again.argv[i]);
    return 0;
}

// test_util.h - helpers shared by the tests: temporary folders, whole-file
// reads and writes, running a program and capturing what it prints.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/rt_string.h"

namespace ztx_test {

// A fresh folder under the temporary folder, removed with its contents on destruction.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

struct RunResult {
    int status = -1;     // exit status, or 128 + signal
    std::string out;     // standard output
    std::string err;     // standard error
};
// Runs argv[0] with the arguments in `cwd`, with extra "NAME=value" environment
// entries; standard input is /dev/null. Gives up after timeoutSeconds.
RunResult Run(const std::vector<std::string>& argv, const std::string& cwd = "",
              const std::vector<std::string>& env = {}, int timeoutSeconds = 120);

// Runtime strings from and to std::string, zero bytes included.
inline RtString Rt(const std::string& s) { return RtString(s.data(), static_cast<uint32_t>(s.size())); }
inline std::string Std(const RtString& s) { return std::string(s.buffer, s.length); }

// Path of a built program (e.g. "linkatlasbuilder", "prog_debug_basic").
std::string BuiltProgram(const std::string& name);

}  // namespace ztx_test

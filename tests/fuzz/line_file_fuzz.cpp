// line_file_fuzz.cpp - line files on any file: every line read fits its slot
// and ends without control bytes, and after a line is put and the file written
// back, every line reads back as it read before.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/diag/errors.h"
#include "runtime/files/line_files.h"

using ztx_fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ztx_fuzz::ScratchFile scratch("fuzz.txt");
    scratch.Hold(data, size);
    RtString name(scratch.path.c_str());
    Require(LineFilesRelease() == 0);  // the file is loaded afresh below

    std::vector<std::string> before;
    for (int32_t i = 0; i < kLineFileLines; ++i) {
        RtString line = GetFileLine(name, i);
        Require(gError.lastErrorCode == 0);
        Require(line.length < static_cast<uint32_t>(kLineFileLineBytes));
        Require(strlen(line.c_str()) == line.length);
        Require(line.length == 0 || static_cast<unsigned char>(line.buffer[line.length - 1]) >= 32);
        before.emplace_back(line.buffer, line.length);
    }
    PutFileLine(name, 0, GetFileLine(name, 0));
    Require(LineFilesRelease() == 0);  // writes the fuzz file back
    for (int32_t i = 0; i < kLineFileLines; ++i) {
        RtString line = GetFileLine(name, i);
        Require(before[i] == std::string(line.buffer, line.length));
    }
    return 0;
}

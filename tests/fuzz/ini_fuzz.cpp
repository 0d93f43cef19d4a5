// ini_fuzz.cpp - INI loading on any file, as a round trip: what a file loads,
// written back, loads again as the same sections and entries in the same order.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/files/ini.h"

namespace {

using ztx_fuzz::Require;

// Every section name, key and value in order, with lengths, so that no two
// different states read alike.
std::string Snapshot() {
    std::string out;
    auto put = [&out](const RtString& s) {
        out += std::to_string(s.length) + ":";
        out.append(s.buffer, s.length);
    };
    const IniState& ini = Ini();
    for (uint32_t s = 0; s < ini.sections.count; ++s) {
        out += "[";
        put(ini.sections.items[s].name);
        for (uint32_t e = 0; e < ini.sections.items[s].entries.count; ++e) {
            put(ini.sections.items[s].entries.items[e].key);
            put(ini.sections.items[s].entries.items[e].value);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ztx_fuzz::ScratchFile scratch("fuzz.ini");
    const std::string& path = scratch.path;
    scratch.Hold(data, size);

    RtString name(path.c_str());
    IniOpen(name);
    std::string loaded = Snapshot();
    Require(!Ini().dirty);
    Ini().dirty = true;
    IniOpen(RtString());  // writes the file back and drops the INI
    IniOpen(name);
    Require(Snapshot() == loaded);
    IniOpen(RtString());
    return 0;
}

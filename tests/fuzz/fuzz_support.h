// fuzz_support.h - what the file-based fuzz targets share: a failed check
// stops the run where libFuzzer sees it, and a private scratch folder holds the
// one file each input is written to.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ztx_fuzz {

inline void Require(bool ok) {
    if (!ok) abort();
}

// A folder of its own under $TMPDIR (else /tmp), holding the file `name`;
// both are removed when the run ends.
struct ScratchFile {
    std::string folder;
    std::string path;
    explicit ScratchFile(const char* name) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ztx-fuzz.XXXXXX";
        if (!mkdtemp(pattern.data())) abort();
        folder = pattern;
        path = folder + "/" + name;
    }
    // Writes the fuzzer's input as the file's whole content.
    void Hold(const uint8_t* data, size_t size) const {
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) abort();
        if (size > 0 && fwrite(data, 1, size, f) != size) abort();
        fclose(f);
    }
    ~ScratchFile() {
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
};

}  // namespace ztx_fuzz

// data_pack_fuzz.cpp - arbitrary bytes as a data pack, read from memory and
// from disk, and as the stored form of one member handed to the decoder.
//
// The names looked up are a few fixed ones and those of the first directory
// entries, so that mutated packs still reach member extraction. Every byte of
// an extraction is read, so a block shorter than its name claims shows up.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/files/data_pack_format.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/memory_files.h"

namespace {

struct FuzzState {
    char folder[64];        // private to this run, removed at exit
    std::string diskPack;   // the file each input is written to
};
FuzzState gFuzz;

void RemoveFolder() {
    DataPacksShutdown();  // its private folder lies inside ours
    unlink(gFuzz.diskPack.c_str());
    rmdir(gFuzz.folder);
}

unsigned Touch(const char* name) {
    const uint8_t* data = nullptr;
    int64_t size = 0;
    if (!MemoryFileResolve(name, &data, &size)) return 0;
    unsigned sum = 0;
    for (int64_t i = 0; i < size; ++i) sum += data[i];
    return sum;
}

// The names of up to three directory entries, when the trailer leads to some.
std::vector<std::string> EntryNames(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    int64_t at = 0;
    bool fromEnd = false;
    if (size < static_cast<size_t>(kPackTrailerBytes) ||
        !PackDirectoryStart(data + size - kPackTrailerBytes, static_cast<int64_t>(size), &at, &fromEnd))
        return names;
    for (int i = 0; i < 3; ++i) {
        PackEntry entry;
        int32_t taken = PackParseEntry(data + at, static_cast<int64_t>(size) - at, &entry);
        if (taken <= 0) break;
        names.emplace_back(entry.name, static_cast<size_t>(entry.nameLength));
        at += taken;
    }
    return names;
}

void LookUpAll(const std::vector<std::string>& names, bool memoryMode) {
    char result[kPathMax];
    for (const std::string& name : names) {
        RtString path(("Media/" + name).c_str());
        DataPackContext& context = memoryMode ? gDataPacks.files : gDataPacks.media;
        if (DataPackLookup(context, path, result, memoryMode) && memoryMode) Touch(result);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    strcpy(gFuzz.folder, "/tmp/ztx-fuzz-XXXXXX");
    if (!mkdtemp(gFuzz.folder)) abort();
    gFuzz.diskPack = std::string(gFuzz.folder) + "/pack.bin";
    setenv("TMPDIR", gFuzz.folder, 1);  // temporary-file mode's private folder goes inside
    atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> names = {"a.txt", "urllist.txt", "B.PNG"};
    for (std::string& n : EntryNames(data, size)) names.push_back(n);

    // The pack in memory (a copy, so that reads past its end are caught).
    std::vector<uint8_t> copy(data, data + size);
    const uint8_t* block = copy.empty() ? reinterpret_cast<const uint8_t*>("") : copy.data();
    RtString memoryPack = MemoryFileRegister(block, size);
    SetDataPacks(memoryPack, memoryPack);
    LookUpAll(names, true);
    SetDataPacks(RtString(), RtString());  // the extraction goes before the pack does
    MemoryFileUnregister(block);

    // The same pack on disk, through the windowed reader and temporary-file mode.
    if (FILE* f = fopen(gFuzz.diskPack.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
        RtString diskPack(gFuzz.diskPack.c_str());
        SetDataPacks(diskPack, diskPack);
        LookUpAll(names, true);
        LookUpAll(names, false);
    }
    SetDataPacks(RtString(), RtString());

    // The input as one member's stored bytes: length, then LZO1X data.
    if (size >= 4) {
        int32_t n = PackInt32(data);
        if (PackLengthPlausible(n, static_cast<int64_t>(size))) {
            std::vector<uint8_t> out(static_cast<size_t>(n));
            PackDecompress(data + 4, static_cast<int64_t>(size) - 4, out.data(), n);
        }
    }
    return 0;
}

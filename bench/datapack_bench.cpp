// datapack_bench.cpp - reading members of data packs, against plain work in
// the same run.
//
// 1. A 64 MiB member extracted in memory mode (pack on disk, page-cached)
//    against lzo1x_decompress_safe of the same compressed bytes, held in
//    memory, into a fresh block of the same size from the same allocator, as
//    any reader of such a member must do (reach: 1.2x). Shown beside it: the
//    decoder into a fresh malloc block (4 KiB page faults) and into a buffer
//    whose pages are already touched (no allocation at all).
// 2. Looking up the last of 10,000 members (the whole directory is scanned),
//    against opening, reading and closing a plain file of the same size.
// Median of several rounds; prints times and ratios.
#include <lzo/lzo1x.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/rt_alloc.h"
#include "runtime/files/data_packs.h"

#include "bench_clock.h"

namespace {

constexpr int kBigBytes = 64 << 20;
constexpr int kBigRounds = 9;
constexpr int kNames = 10000;
constexpr int kLookupRounds = 300;

using ztx_bench::Median;
using ztx_bench::Now;


// Writes the value low byte first, so 0x01020304 becomes the bytes 04 03 02 01, the byte order the
// pack's size and offset fields use here.
void Put32(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
    // The output room is the input size plus a sixteenth plus 67 bytes, enough even for bytes that
    // do not compress; for 64 MiB that is 67,108,864 + 4,194,304 + 67 bytes. The vector is then
    // cut to the length the compressor reports.
    std::vector<uint8_t> out(data.size() + data.size() / 16 + 64 + 3);
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint n = 0;
    lzo1x_1_compress(data.data(), data.size(), out.data(), &n, work.data());
    out.resize(n);
    return out;
}

// A pack of its own (offsets from the start) holding the members.
void WritePack(const std::string& path, const std::vector<std::string>& names,
               const std::vector<std::vector<uint8_t>>& contents) {
    // Each member is stored as a 4-byte uncompressed size followed by its compressed bytes. Its
    // directory entry is a one-byte name length, the name, the member's offset from the start of
    // the pack, and a stored length that counts those 4 size bytes.
    std::vector<uint8_t> pack, directory;
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<uint8_t> compressed = Compress(contents[i]);
        // The length takes one byte, so names here must stay under 256 bytes; the longest used is
        // 16.
        directory.push_back(static_cast<uint8_t>(names[i].size()));
        directory.insert(directory.end(), names[i].begin(), names[i].end());
        Put32(directory, static_cast<int32_t>(pack.size()));
        Put32(directory, static_cast<int32_t>(compressed.size() + 4));
        Put32(pack, static_cast<int32_t>(contents[i].size()));
        pack.insert(pack.end(), compressed.begin(), compressed.end());
    }
    // The directory goes after all members, then a zero byte, three marker bytes and the
    // directory's offset, so the last 4 bytes of the file lead back to it.
    int32_t d = static_cast<int32_t>(pack.size());
    pack.insert(pack.end(), directory.begin(), directory.end());
    pack.push_back(0);
    pack.insert(pack.end(), {'s', 'b', 'X'});
    Put32(pack, d);
    FILE* f = fopen(path.c_str(), "wb");
    // Any failure to open, write fully or close ends the run, so no benchmark ever reads a partial
    // pack.
    if (!f || fwrite(pack.data(), 1, pack.size(), f) != pack.size() || fclose(f) != 0) {
        perror(path.c_str());
        exit(1);
    }
}

// Text-like bytes: numbered lines with repeating words, about 4:1 with LZO1X-1.
std::vector<uint8_t> MediaLikeBytes(int n) {
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(n) + 128);
    char line[128];
    // A fixed seed and 32-bit wrapping arithmetic give the same bytes on every run.
    uint32_t x = 12345;
    // Whole lines are appended until the size reaches n, so at most one line (under 128 bytes, the
    // reserved spare) overshoots, and the resize below cuts it off.
    for (int i = 0; data.size() < static_cast<size_t>(n); ++i) {
        x = x * 1103515245u + 12345u;
        int len = snprintf(line, sizeof line, "frame %d tile %u colour %06x flags %u\n", i, (x >> 8) % 4096,
                           x & 0xffffff, (x >> 20) % 7);
        data.insert(data.end(), line, line + len);
    }
    data.resize(static_cast<size_t>(n));
    return data;
}

void BenchBigMember(const std::string& folder) {
    std::vector<uint8_t> data = MediaLikeBytes(kBigBytes);
    std::string pack = folder + "/big.pack";
    WritePack(pack, {"big.bin"}, {data});
    std::vector<uint8_t> compressed = Compress(data);
    SetDataPacks(RtString(pack.c_str()), RtString(pack.c_str()));

    // A value-initialised vector has every page written before timing starts, which is what the
    // touched-buffer case needs.
    std::vector<uint8_t> warm(data.size());
    std::vector<double> engine, same, fresh, touched;
    char result[kPathMax];
    auto decode = [&](uint8_t* out) {
        // n goes in as the room in the output and comes back as the bytes written, so anything but
        // exactly the original size counts as a failure.
        lzo_uint n = data.size();
        int rc = lzo1x_decompress_safe(compressed.data(), compressed.size(), out, &n, nullptr);
        if (rc != LZO_E_OK || n != data.size()) {
            fputs("datapack_bench: decoding failed\n", stderr);
            exit(1);
        }
    };
    // All four measurements share one round, so they run under the same machine load.
    for (int round = 0; round < kBigRounds; ++round) {
        double t0 = Now();
        uint8_t* block = static_cast<uint8_t*>(RtTryAlloc(data.size()));
        decode(block);
        RtFree(block);
        double t1 = Now();
        block = static_cast<uint8_t*>(malloc(data.size()));
        decode(block);
        free(block);
        double t2 = Now();
        decode(warm.data());
        double t3 = Now();
        // Each lookup also frees the previous round's block, as the baselines free theirs.
        bool found = DataPackLookup(gDataPacks.files, RtString("media/big.bin"), result, true);
        double t4 = Now();
        if (!found) {
            fputs("datapack_bench: extraction failed\n", stderr);
            exit(1);
        }
        same.push_back(t1 - t0);
        fresh.push_back(t2 - t1);
        touched.push_back(t3 - t2);
        // Lookup time is measured last in each round, from t3 to t4.
        engine.push_back(t4 - t3);
    }
    // Clearing the packs after the last lookup keeps this pack out of the next benchmark.
    SetDataPacks(RtString(), RtString());
    double e = Median(engine), a = Median(same), f = Median(fresh), w = Median(touched);
    // The stored size printed is the compressed length plus the 4-byte size prefix, matching the
    // directory entry.
    printf("64 MiB member (%zu bytes stored), median of %d:\n", compressed.size() + 4, kBigRounds);
    printf("  DataPackLookup, memory mode           %8.2f ms\n", e * 1e3);
    // The ratio is engine time over baseline, so 60 ms against 50 ms prints 1.20x, exactly the
    // reach.
    printf("  decode into a fresh block (RtTryAlloc) %7.2f ms   ratio %.2fx (reach 1.2x)\n", a * 1e3, e / a);
    printf("  decode into a fresh block (malloc)    %8.2f ms   ratio %.2fx\n", f * 1e3, e / f);
    printf("  decode into a touched buffer          %8.2f ms   ratio %.2fx\n", w * 1e3, e / w);
}

void BenchManyNames(const std::string& folder) {
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> contents;
    for (int i = 0; i < kNames; ++i) {
        char name[32];
        snprintf(name, sizeof name, "sprite_%05d.png", i);
        names.push_back(name);
        std::vector<uint8_t> bytes(100);
        // Member i holds 100 bytes with byte k equal to (i + k) mod 256, so neighbouring members
        // differ.
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(i + static_cast<int>(k));
        contents.push_back(bytes);
    }
    std::string pack = folder + "/many.pack";
    WritePack(pack, names, contents);
    // The plain file holds the same 100 bytes as the last member, so both paths deliver equal
    // data.
    std::string plain = folder + "/plain.png";
    FILE* f = fopen(plain.c_str(), "wb");
    fwrite(contents.back().data(), 1, contents.back().size(), f);
    fclose(f);
    SetDataPacks(RtString(pack.c_str()), RtString(pack.c_str()));

    // The last name is sprite_09999.png and the middle one sprite_05000.png.
    RtString last(("gfx/" + names.back()).c_str());
    RtString middle(("gfx/" + names[kNames / 2]).c_str());
    char result[kPathMax];
    std::vector<double> lastTimes, middleTimes, plainTimes;
    // The buffer is larger than the file, so one fread returns the whole file and the check below
    // can demand exactly 100 bytes.
    uint8_t buffer[256];
    for (int round = 0; round < kLookupRounds; ++round) {
        double t0 = Now();
        bool a = DataPackLookup(gDataPacks.files, last, result, true);
        double t1 = Now();
        bool b = DataPackLookup(gDataPacks.files, middle, result, true);
        double t2 = Now();
        FILE* p = fopen(plain.c_str(), "rb");
        // When the open fails, got stays 0 and the check below reports a failed lookup.
        size_t got = p ? fread(buffer, 1, sizeof buffer, p) : 0;
        if (p) fclose(p);
        double t3 = Now();
        if (!a || !b || got != 100) {
            fputs("datapack_bench: lookup failed\n", stderr);
            exit(1);
        }
        lastTimes.push_back(t1 - t0);
        middleTimes.push_back(t2 - t1);
        plainTimes.push_back(t3 - t2);
    }
    SetDataPacks(RtString(), RtString());
    double l = Median(lastTimes), m = Median(middleTimes), p = Median(plainTimes);
    printf("Lookup among %d names (100-byte members), median of %d:\n", kNames, kLookupRounds);
    printf("  last name (whole directory)        %8.1f us   ratio %.1fx\n", l * 1e6, l / p);
    printf("  middle name                        %8.1f us   ratio %.1fx\n", m * 1e6, m / p);
    printf("  fopen/fread/fclose of a plain file %8.1f us\n", p * 1e6);
}

}  // namespace

int main() {
    // The LZO library must be initialised before any compress or decompress call.
    if (lzo_init() != LZO_E_OK) return 1;
    const char* t = getenv("TMPDIR");
    std::string templ = std::string(t && *t ? t : "/tmp") + "/ztxbench.XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so the template is copied into a writable,
    // zero-terminated buffer.
    std::vector<char> folder(templ.begin(), templ.end());
    folder.push_back(0);
    if (!mkdtemp(folder.data())) return 1;
    std::string dir = folder.data();
    BenchBigMember(dir);
    BenchManyNames(dir);
    // Cleanup is reached only when both benchmarks succeed; any earlier exit leaves the folder
    // behind.
    unlink((dir + "/big.pack").c_str());
    unlink((dir + "/many.pack").c_str());
    unlink((dir + "/plain.png").c_str());
    rmdir(dir.c_str());
    return 0;
}

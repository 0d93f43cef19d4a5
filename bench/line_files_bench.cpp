// line_files_bench.cpp - line files against what a program would do without
// them, in the same run:
//   - 1,000,000 GetFileLine calls on lines of the held file (256 lines of 100
//     bytes) vs. copying the same lines out of the program's own array of
//     runtime strings (and, for scale, out of a std::vector<std::string>);
//   - changing one line of that file: PutFileLine (which loads it) and the
//     write-back of the 256 lines (selecting another small file) vs. reading
//     the lines with stdio and writing them into a file beside it, fsync and
//     rename (the same safety), and vs. stdio alone (read, then fopen, fputs,
//     fclose over the old file: no safety against a failure half-way).
// Medians of several rounds; prints times and ratios.
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/files/line_files.h"

#include "bench_clock.h"

namespace {

using ztx_bench::Median;
using ztx_bench::Now;

constexpr int kLookups = 1000000;
constexpr int kWrites = 200;
constexpr int kRounds = 5;

std::string Line(int i) {
    std::string s = "line " + std::to_string(i) + " ";
    s.resize(100, static_cast<char>('a' + i % 26));
    return s;
}

void WriteStdio(const std::string& path, const std::vector<std::string>& lines, bool safe) {
    std::string target = safe ? path + ".new" : path;
    FILE* f = fopen(target.c_str(), "wb");
    if (!f) { perror("stdio"); exit(1); }
    for (const std::string& l : lines) {
        fputs(l.c_str(), f);
        fputs("\r\n", f);
    }
    if (safe) {
        fflush(f);
        fsync(fileno(f));
    }
    fclose(f);
    if (safe && rename(target.c_str(), path.c_str()) != 0) { perror("rename"); exit(1); }
}

std::vector<std::string> ReadStdio(const std::string& path) {
    std::vector<std::string> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) { perror("stdio"); exit(1); }
    char line[1100];
    while (fgets(line, sizeof line, f)) out.emplace_back(line);
    fclose(f);
    return out;
}

}  // namespace

int main() {
    char folder[] = "/tmp/ztxlinebench.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::string file = std::string(folder) + "/lines.txt";
    std::string other = std::string(folder) + "/other.txt";
    std::string plain = std::string(folder) + "/plain.txt";
    std::vector<std::string> lines;
    for (int i = 0; i < 256; ++i) lines.push_back(Line(i));
    WriteStdio(file, lines, false);
    WriteStdio(other, {"x"}, false);
    WriteStdio(plain, lines, false);
    RtString name(file.c_str()), otherName(other.c_str());

    std::vector<RtString> own;
    for (const std::string& l : lines) own.emplace_back(l.c_str());
    std::vector<double> cache, array, vector, writeBack, safeStdio, plainStdio;
    size_t sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        double t0 = Now();
        for (int i = 0; i < kLookups; ++i) sink += GetFileLine(name, i & 255).length;
        double t1 = Now();
        for (int i = 0; i < kLookups; ++i) {
            std::string copy = lines[static_cast<size_t>(i & 255)];
            sink += copy.size();
        }
        double t2 = Now();
        for (int i = 0; i < kLookups; ++i) {
            RtString copy = own[static_cast<size_t>(i & 255)];
            sink += copy.length;
        }
        double t3lookup = Now();
        cache.push_back((t1 - t0) / kLookups * 1e9);
        vector.push_back((t2 - t1) / kLookups * 1e9);
        array.push_back((t3lookup - t2) / kLookups * 1e9);

        t0 = Now();
        for (int i = 0; i < kWrites; ++i) {
            PutFileLine(name, i & 255, RtString(lines[static_cast<size_t>(i & 255)].c_str()));
            GetFileLine(otherName, 0);  // write-back
        }
        t1 = Now();
        for (int i = 0; i < kWrites; ++i) {
            std::vector<std::string> read = ReadStdio(file);
            sink += read.size();
            WriteStdio(file, lines, true);
        }
        t2 = Now();
        for (int i = 0; i < kWrites; ++i) {
            std::vector<std::string> read = ReadStdio(plain);
            sink += read.size();
            WriteStdio(plain, lines, false);
        }
        double t3 = Now();
        writeBack.push_back((t1 - t0) / kWrites * 1e6);
        safeStdio.push_back((t2 - t1) / kWrites * 1e6);
        plainStdio.push_back((t3 - t2) / kWrites * 1e6);
    }
    double c = Median(cache), v = Median(vector), a = Median(array);
    double w = Median(writeBack), s = Median(safeStdio), p = Median(plainStdio);
    printf("GetFileLine of the held file: %.1f ns per line vs. runtime string copy %.1f ns (%.2fx); std::string copy %.1f ns\n",
           c, a, c / a, v);
    printf("one line changed in 256 (load and write-back): %.0f us vs. stdio + fsync + rename %.0f us (%.2fx); "
           "stdio in place %.0f us\n", w, s, w / s, p);
    printf("(checksum %zu)\n", sink);
    unlink(file.c_str());
    unlink(other.c_str());
    unlink(plain.c_str());
    unlink((file + ".new").c_str());
    rmdir(folder);
    return 0;
}

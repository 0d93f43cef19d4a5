// channels_bench.cpp - line reading and writing through the file channels
// against a plain C stdio loop doing the same work in the same run.
//
// Reads 1,000,000 lines of about 70 bytes with EndOfFile/ReadLine (stdio:
// fgets), and writes 5,000,000 lines with WriteLine (stdio: fputs of the text
// and CR LF). Best of a few repetitions; prints times and ratios.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/files/file_channels.h"

#include "bench_clock.h"

namespace {

constexpr int kReadLines = 1000000;
constexpr int kWriteLines = 5000000;
constexpr int kRepetitions = 5;

using ztx_bench::Now;

// A line of about 70 bytes, different for each number.
int MakeLine(char* out, int i) {
    // Only the two numbers vary: i % 37 and the seven-digit, zero-padded i keep every line near 70
    // bytes and different from the others.
    return snprintf(out, 96, "https://www.example.org/section-%d/page-%07d.html?ref=abcdefghij", i % 37, i);
}

void MakeInput(const std::string& path) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) { perror("input"); exit(1); }
    char line[96];
    for (int i = 0; i < kReadLines; ++i) {
        int n = MakeLine(line, i);
        fwrite(line, 1, static_cast<size_t>(n), f);
        // Every line ends in CR LF. Both readers must strip it, so their totals count text bytes
        // only and can be compared.
        fputs("\r\n", f);
    }
    fclose(f);
}

size_t ReadChannels(const std::string& path) {
    size_t total = 0;
    RtString line;
    // Channel 0 is opened with mode argument 1; any result other than 1 ends the process before
    // timing could mislead.
    if (OpenFile(0, RtString(path.c_str()), 1) != 1) { fputs("open failed\n", stderr); exit(1); }
    // EndOfFile is tested before each ReadLine, so the loop stops after the last line instead of
    // reading past it.
    while (!EndOfFile(0)) {
        ReadLine(0, line);
        // line is reused across calls and only its length is summed, giving a total that main
        // checks against ReadStdio's.
        total += line.length;
    }
    CloseFile(0);
    return total;
}

size_t ReadStdio(const std::string& path) {
    size_t total = 0;
    // A 1025-byte buffer takes any line shorter than 1024 bytes in one fgets call; the generated
    // lines are far shorter.
    char line[1025];
    FILE* f = fopen(path.c_str(), "rb");
    while (fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        // LF is removed first and then CR, so a CR LF ending leaves the same length that the
        // channel reader reports.
        if (n && line[n - 1] == '\n') --n;
        if (n && line[n - 1] == '\r') --n;
        total += n;
    }
    fclose(f);
    return total;
}

// Both writers take their text from the same kind of string.
void WriteChannels(const std::string& path, const RtString* texts, int distinct) {
    // Channel 1 is opened with mode argument 0 for the output; failure ends the process.
    if (OpenFile(1, RtString(path.c_str()), 0) != 1) { fputs("open failed\n", stderr); exit(1); }
    // i % distinct cycles through the 1024 texts, so the 5,000,000 lines repeat the set about
    // 4,883 times.
    for (int i = 0; i < kWriteLines; ++i) WriteLine(1, texts[i % distinct]);
    CloseFile(1);
}

void WriteStdio(const std::string& path, const RtString* texts, int distinct) {
    FILE* f = fopen(path.c_str(), "wb");
    for (int i = 0; i < kWriteLines; ++i) {
        // The text followed by CR LF is meant to give the same bytes as WriteLine, which the cmp
        // in main checks.
        fputs(texts[i % distinct].c_str(), f);
        fputs("\r\n", f);
    }
    fclose(f);
}

template <typename F>
double Best(F run) {
    double best = 1e30;
    for (int r = 0; r < kRepetitions; ++r) {
        double t0 = Now();
        // run returns nothing; results leave through references captured by the caller's lambdas.
        run();
        double t = Now() - t0;
        if (t < best) best = t;
    }
    return best;
}

}  // namespace

int main() {
    const char* t = getenv("TMPDIR");
    // The folder name carries the process id, so concurrent runs do not share files; TMPDIR is
    // used only when set and non-empty.
    std::string folder = std::string(t && *t ? t : "/tmp") + "/ztx_channels_bench." + std::to_string(getpid());
    std::string mk = "mkdir -p '" + folder + "'";
    if (system(mk.c_str()) != 0) return 1;
    std::string input = folder + "/in.txt", outA = folder + "/a.txt", outB = folder + "/b.txt";
    MakeInput(input);

    size_t a = 0, b = 0;
    double readChannels = Best([&] { a = ReadChannels(input); });
    double readStdio = Best([&] { b = ReadStdio(input); });
    // Equal totals show that both readers saw the same text before their times are compared.
    if (a != b) { fprintf(stderr, "read totals differ: %zu vs %zu\n", a, b); return 1; }

    constexpr int kDistinct = 1024;
    // Static storage keeps the 1024 strings off the stack; they are built once, before any write
    // is timed.
    static RtString texts[kDistinct];
    char line[96];
    // The explicit length returned by MakeLine gives the string exactly the formatted bytes.
    for (int i = 0; i < kDistinct; ++i) texts[i] = RtString(line, static_cast<uint32_t>(MakeLine(line, i)));
    double writeChannels = Best([&] { WriteChannels(outA, texts, kDistinct); });
    double writeStdio = Best([&] { WriteStdio(outB, texts, kDistinct); });
    std::string cmp = "cmp -s '" + outA + "' '" + outB + "'";
    // cmp -s exits 0 only when the files are identical, so same is true only then.
    bool same = system(cmp.c_str()) == 0;

    printf("read  %d lines: channels %.3f s, stdio %.3f s, ratio %.2f\n", kReadLines, readChannels, readStdio,
           readChannels / readStdio);
    printf("write %d lines: channels %.3f s, stdio %.3f s, ratio %.2f (outputs %s)\n", kWriteLines, writeChannels,
           writeStdio, writeChannels / writeStdio, same ? "identical" : "DIFFER");
    std::string rm = "rm -rf '" + folder + "'";
    if (system(rm.c_str()) != 0) return 1;
    // The exit status is 1 when the outputs differ, even though the times are still printed.
    return same ? 0 : 1;
}

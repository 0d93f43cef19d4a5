// array_bench.cpp - RtArray of strings against std::vector<std::string> in the
// same run: Dim of 5,000,000 empty strings, and 1,000,000 appends of a short
// string. Each measurement is repeated and the best time kept; the ratio is
// RtArray time / vector time.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/rt_array.h"

namespace {

// Every measurement runs this many times and only the fastest run is kept, so runs slowed by page
// faults or other load drop out.
constexpr int kRepeats = 5;
constexpr int32_t kDimCount = 5000000;
constexpr int32_t kPushCount = 1000000;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <class F>
double Best(F&& run) {
    // best starts at 1e9 seconds, far above any real run, so the first repetition always replaces
    // it.
    double best = 1e9;
    for (int i = 0; i < kRepeats; ++i) {
        double t = run();
        if (t < best) best = t;
    }
    return best;
}

// Both sides time the building only; releasing happens outside the clock.
double DimStrings() {
    // The array is declared before the clock starts and is destroyed only at return, after t is
    // taken. Dim's work is timed, and freeing is left out.
    RtArray<RtString> a;
    auto start = std::chrono::steady_clock::now();
    Dim(a, kDimCount);
    double t = Seconds(std::chrono::steady_clock::now() - start);
    // The size check runs after the clock stops and only prints a warning; the time is returned
    // either way.
    if (Bounds(a, 0) != kDimCount) std::printf("wrong size\n");
    return t;
}

double VectorStrings() {
    auto start = std::chrono::steady_clock::now();
    // Building a vector with a count makes kDimCount empty strings, the counterpart of Dim above;
    // its destructor runs after t is taken.
    std::vector<std::string> v(kDimCount);
    double t = Seconds(std::chrono::steady_clock::now() - start);
    if (v.size() != static_cast<size_t>(kDimCount)) std::printf("wrong size\n");
    return t;
}

double PushStrings(const RtString& item) {
    RtArray<RtString> a;
    auto start = std::chrono::steady_clock::now();
    // Each DimPush appends one element from item, so the array grows from empty to kPushCount
    // elements inside the timed loop.
    for (int32_t i = 0; i < kPushCount; ++i) DimPush(a, item);
    double t = Seconds(std::chrono::steady_clock::now() - start);
    if (a.size0 != kPushCount || At(a, -1).length != item.length) std::printf("wrong content\n");
    return t;
}

double PushVector(const std::string& item) {
    std::vector<std::string> v;
    auto start = std::chrono::steady_clock::now();
    // push_back copies item each time, so both sides pay for one element per append.
    for (int32_t i = 0; i < kPushCount; ++i) v.push_back(item);
    double t = Seconds(std::chrono::steady_clock::now() - start);
    if (v.size() != static_cast<size_t>(kPushCount) || v.back() != item) std::printf("wrong content\n");
    return t;
}

void Report(const char* what, double ours, double theirs, double target) {
    // A ratio above 1 means RtArray was slower. For example, 30 ms against 20 ms gives 1.50, which
    // still passes the Dim target because the test is <=.
    double ratio = ours / theirs;
    std::printf("%-34s RtArray %8.2f ms   vector %8.2f ms   ratio %5.2f (target <= %.1f) %s\n", what,
                ours * 1e3, theirs * 1e3, ratio, target, ratio <= target ? "ok" : "MISSED");
}

}  // namespace

int main() {
    double dimOurs = Best(DimStrings);
    double dimTheirs = Best(VectorStrings);
    Report("Dim 5,000,000 strings", dimOurs, dimTheirs, 1.5);

    const char* shortText = "item";
    RtString rtItem(shortText);
    std::string stdItem(shortText);
    // The lambdas capture the items by reference, so both strings are built once, outside every
    // timed loop.
    double pushOurs = Best([&] { return PushStrings(rtItem); });
    double pushTheirs = Best([&] { return PushVector(stdItem); });
    Report("DimPush 1,000,000 x \"item\"", pushOurs, pushTheirs, 2.0);
    // The exit status is 0 even when a target prints MISSED; the verdict is only in the printed
    // lines.
    return 0;
}

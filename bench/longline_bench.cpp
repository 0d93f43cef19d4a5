// longline_bench.cpp - linkatlasbuilder on a list holding one huge line, against
// reading the same file with one buffered stream (std::getline) in the same run.
//
// The list is a short address, one line of N MiB (default 64) and another
// short address; the builder must read the huge line to its end, report it and
// write the two addresses. Its time is the whole process (start-up, with its
// 5,000,000-string array, and the sitemap included), best of three runs. The
// baselines read the file in-process, best of three: std::getline into one
// std::string, and an fgets loop through a 64 KiB buffer (which, like the
// builder, does not keep the line). Prints the times and the ratios; the reach
// is at most 3x the faster baseline for the 64 MiB line. The builder's time on
// the list without the huge line is printed too: its start-up alone, which
// dominates for lines of a few MiB.
//
//   build/bench/longline_bench [MiB...]
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_clock.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRounds = 3;
constexpr double kReach = 3.0;

using ztx_bench::Now;

void WriteList(const fs::path& path, size_t mib) {
    std::ofstream out(path, std::ios::binary);
    out << "www.first.example/\n";
    std::string block(1 << 20, 'a');
    for (size_t i = 0; i < mib; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    out << "\nwww.last.example/\n";
    if (!out) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
}

// Runs the builder in its folder with its output thrown away; seconds taken.
double RunBuilder(const fs::path& folder) {
    fflush(stdout);
    double start = Now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        std::string tmp = "TMPDIR=" + folder.string();
        putenv(tmp.data());
        std::string program = (folder / "linkatlasbuilder").string();
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = Now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "linkatlasbuilder failed (status %d)\n", status);
        exit(1);
    }
    return seconds;
}

// Reads every line with one buffered stream; seconds taken.
double ReadWithGetline(const fs::path& path, size_t* bytes) {
    double start = Now();
    std::ifstream in(path, std::ios::binary);
    std::string line;
    size_t total = 0;
    while (std::getline(in, line)) total += line.size();
    *bytes = total;
    return Now() - start;
}

double ReadWithFgets(const fs::path& path, size_t* bytes) {
    static char buffer[64 * 1024];
    double start = Now();
    FILE* in = fopen(path.c_str(), "rb");
    size_t total = 0;
    while (fgets(buffer, sizeof buffer, in)) {
        size_t n = strlen(buffer);
        if (n > 0 && buffer[n - 1] == '\n') --n;
        total += n;
    }
    fclose(in);
    *bytes = total;
    return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes.push_back(64);
    fs::path builder = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "linkatlasbuilder";
    if (!fs::exists(builder)) {
        fprintf(stderr, "build linkatlasbuilder first: %s\n", builder.c_str());
        return 1;
    }
    fs::path folder = fs::temp_directory_path() / ("ztx-longline-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::copy_file(builder, folder / "linkatlasbuilder", fs::copy_options::overwrite_existing);
    bool within = true;
    WriteList(folder / "urllist.txt", 0);
    double startup = 1e9;
    for (int round = 0; round < kRounds; ++round) startup = std::min(startup, RunBuilder(folder));
    printf("linkatlasbuilder on the list without the huge line: %.3f s\n", startup);
    for (size_t mib : sizes) {
        WriteList(folder / "urllist.txt", mib);
        double best = 1e9, getline = 1e9, fgetsLoop = 1e9;
        size_t bytes = 0, fgetsBytes = 0;
        for (int round = 0; round < kRounds; ++round) {
            best = std::min(best, RunBuilder(folder));
            getline = std::min(getline, ReadWithGetline(folder / "urllist.txt", &bytes));
            fgetsLoop = std::min(fgetsLoop, ReadWithFgets(folder / "urllist.txt", &fgetsBytes));
        }
        if (fs::file_size(folder / "sitemap.xml") == 0 || bytes != fgetsBytes) {
            fprintf(stderr, "no sitemap written, or the baselines disagree\n");
            return 1;
        }
        double ratio = best / std::min(getline, fgetsLoop);
        printf("one %zu MiB line: linkatlasbuilder %.3f s; getline %.3f s (%.2fx), fgets %.3f s (%.2fx); "
               "%.2fx the faster (reach for 64 MiB: at most %.0fx)\n",
               mib, best, getline, best / getline, fgetsLoop, best / fgetsLoop, ratio, kReach);
        if (mib >= 64 && ratio > kReach) within = false;
    }
    fs::remove_all(folder);
    return within ? 0 : 2;
}

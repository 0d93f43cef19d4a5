// ddd_load_bench.cpp - loading a 200,000-vertex, 10-frame 3D object file in
// each encoding, against the same work done plainly in the same run:
//
// 1. Binary (version 2.0): LoadDddObject against one fread of the whole file
//    and a plain loop that decodes the same numbers into the same vertices
//    (position, table normal, palette colour, texture coordinate)
//    (reach: at most 1.5x).
// 2. Text (version 1.1): LoadDddObject against one fread of the whole file and
//    a plain loop that parses every number in it with strtof (reach: at most 2x).
//
// Both files are written by this program into a temporary folder and read from
// the page cache. Median of several rounds; prints times and ratios.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/3d/ddd_read.h"
#include "engine/3d/objects3d.h"

#include "bench_clock.h"

namespace {

constexpr int kVertices = 200000;  // per frame
constexpr int kFrames = 10;
constexpr int kRounds = 5;

template <typename T>
void Put(std::string& out, T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.append(raw, sizeof(T));
}

float Wobble(int i, int f) { return static_cast<float>((i * 7919 + f * 104729) % 20011) * 0.001f - 10.0f; }

std::string BinaryFile() {
    std::string out;
    Put<int32_t>(out, 13021975);
    Put<double>(out, 2.0);
    Put<int32_t>(out, kFrames);
    Put<int32_t>(out, 16);
    Put<int32_t>(out, kVertices);
    for (uint32_t c = 0; c < 16; ++c) Put<uint32_t>(out, c * 0x0F0F0F);
    for (int i = 0; i < kVertices; ++i) {
        Put<float>(out, static_cast<float>(i % 512) / 512.0f);
        Put<float>(out, static_cast<float>(i / 512) / 512.0f);
    }
    for (int f = 0; f < kFrames; ++f) {
        Put<int32_t>(out, kVertices);
        for (int i = 0; i < kVertices; ++i) {
            Put<float>(out, Wobble(i, f));
            Put<float>(out, Wobble(i + 1, f));
            Put<float>(out, Wobble(i + 2, f));
            Put<uint8_t>(out, static_cast<uint8_t>(i % 162));
            Put<uint8_t>(out, static_cast<uint8_t>(i % 16));
        }
    }
    return out;
}

// 50,000 triangles of their own three corners: a fan marker and three corners
// each, 200,000 vertices a frame.
std::string TextFile() {
    const int polygons = kVertices / 4, corners = 3 * polygons;
    std::string out = "DDDA 1.1\n" + std::to_string(corners) + "\n";
    char line[160];
    for (int c = 0; c < corners; ++c) {
        std::snprintf(line, sizeof line, "%.4f %.4f\n", (c % 512) / 512.0, (c / 512) / 512.0);
        out += line;
    }
    out += std::to_string(polygons) + "\n";
    for (int p = 0; p < polygons; ++p) {
        int c = 3 * p;
        std::snprintf(line, sizeof line, "%d %d %d 3 %d %d %d %d %d %d\n", p % 256, (p / 7) % 256, 40, c, c, c + 1,
                      c + 1, c + 2, c + 2);
        out += line;
    }
    out += std::to_string(kFrames) + "\n";
    for (int f = 0; f < kFrames; ++f) {
        out += std::to_string(corners) + "\n";
        for (int c = 0; c < corners; ++c) {
            std::snprintf(line, sizeof line, "%.3f %.3f %.3f %.6f %.6f %.6f\n", Wobble(c, f), Wobble(c + 1, f),
                          Wobble(c + 2, f), kDddNormals[c % 162][0], kDddNormals[c % 162][1], kDddNormals[c % 162][2]);
            out += line;
        }
    }
    return out;
}

std::vector<char> ReadWhole(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) std::abort();
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    std::vector<char> bytes(static_cast<size_t>(size) + 1);
    if (std::fread(bytes.data(), 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) std::abort();
    std::fclose(f);
    bytes[static_cast<size_t>(size)] = '\0';
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}

// The plain binary decoder: header fields at fixed places, no checks.
size_t PlainBinary(const std::string& path) {
    std::vector<char> bytes = ReadWhole(path);
    const char* p = bytes.data() + 12;
    int32_t frames, colours, coordinates;
    std::memcpy(&frames, p, 4);
    std::memcpy(&colours, p + 4, 4);
    std::memcpy(&coordinates, p + 8, 4);
    p += 12;
    std::vector<uint32_t> palette(static_cast<size_t>(colours));
    std::memcpy(palette.data(), p, 4 * palette.size());
    p += 4 * palette.size();
    std::vector<float> texture(2 * static_cast<size_t>(coordinates));
    std::memcpy(texture.data(), p, 4 * texture.size());
    p += 4 * texture.size();
    size_t total = 0;
    std::vector<std::vector<Vertex3D>> out(static_cast<size_t>(frames));
    for (auto& frame : out) {
        int32_t n;
        std::memcpy(&n, p, 4);
        p += 4;
        frame.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i, p += 14) {
            Vertex3D& v = frame[static_cast<size_t>(i)];
            std::memcpy(v.position, p, 12);
            std::memcpy(v.normal, kDddNormals[static_cast<uint8_t>(p[12])], 12);
            uint8_t index = static_cast<uint8_t>(p[13]);
            v.colour = palette[index];
            DddColourFloats(v.colour, v.rgba);
            v.paletteIndex = index;
            v.u = texture[2 * static_cast<size_t>(i)];
            v.v = texture[2 * static_cast<size_t>(i) + 1];
        }
        total += frame.size();
    }
    return total;
}

// The plain text parser: every number after the first word, with strtof.
size_t PlainText(const std::string& path) {
    std::vector<char> bytes = ReadWhole(path);
    bytes.push_back('\0');
    const char* p = bytes.data() + 4;
    std::vector<float> numbers;
    numbers.reserve(bytes.size() / 4);
    for (;;) {
        char* end;
        float value = std::strtof(p, &end);
        if (end == p) break;
        numbers.push_back(value);
        p = end;
    }
    return numbers.size();
}

// Rounds of the two alternate, so that both see the same machine load; the
// medians of each.
void TimePair(size_t (*ours)(const std::string&), size_t (*plain)(const std::string&), const std::string& path,
              double* oursTime, double* plainTime, size_t* oursResult, size_t* plainResult) {
    std::vector<double> a, b;
    for (int r = 0; r < kRounds; ++r) {
        double start = ztx_bench::Now();
        *oursResult = ours(path);
        double middle = ztx_bench::Now();
        *plainResult = plain(path);
        b.push_back(ztx_bench::Now() - middle);
        a.push_back(middle - start);
    }
    *oursTime = ztx_bench::Median(a);
    *plainTime = ztx_bench::Median(b);
}

size_t Engine(const std::string& path) {
    Object3D object;
    if (!LoadDddObject(object, RtString(path.c_str()))) std::abort();
    size_t total = 0;
    for (const Frame3D& f : object.frames) total += f.vertices.size();
    return total;
}

void Report(const char* what, double ours, double plain, double reach, size_t vertices, size_t plainCount) {
    std::printf("%s: LoadDddObject %.1f ms (%zu vertices), fread + plain loop %.1f ms (%zu items)\n", what, ours * 1e3,
                vertices, plain * 1e3, plainCount);
    std::printf("  ours / plain = %.3f (reach <= %.1f: %s)\n", ours / plain, reach, ours / plain <= reach ? "met" : "MISSED");
}

}  // namespace

int main() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/ztxdddbench.XXXXXX";
    if (!mkdtemp(folder.data())) return 1;
    std::string binary = folder + "/object.ddd", text = folder + "/object_text.ddd";
    for (auto [path, bytes] : {std::pair{binary, BinaryFile()}, std::pair{text, TextFile()}}) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
        std::fclose(f);
        std::printf("%s: %.1f MB\n", path.c_str(), bytes.size() / 1e6);
    }
    size_t ours = 0, plain = 0;
    double oursTime, plainTime;
    TimePair(Engine, PlainBinary, binary, &oursTime, &plainTime, &ours, &plain);
    Report("binary", oursTime, plainTime, 1.5, ours, plain);
    TimePair(Engine, PlainText, text, &oursTime, &plainTime, &ours, &plain);
    Report("text", oursTime, plainTime, 2.0, ours, plain);
    unlink(binary.c_str());
    unlink(text.c_str());
    rmdir(folder.c_str());
    return 0;
}

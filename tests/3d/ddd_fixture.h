// ddd_fixture.h - a small writer of binary 3D object files for the tests, and a
// fixture that gives each test its own temporary folder and its own log file.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/3d/objects3d.h"
#include "runtime/diag/end_program.h"
#include "test_util.h"

namespace ztx_test {

// Little-endian bytes, appended in order.
struct Bytes {
    std::string data;
    template <typename T>
    Bytes& Put(T value) {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        data.append(raw, sizeof(T));
        return *this;
    }
    Bytes& I32(int32_t v) { return Put(v); }
    Bytes& U32(uint32_t v) { return Put(v); }
    Bytes& F32(float v) { return Put(v); }
    Bytes& F64(double v) { return Put(v); }
    Bytes& U8(uint8_t v) { return Put(v); }
};

// Magic, version, counts, palette and texture coordinates; the caller appends
// `frames` frames.
inline Bytes BinaryHeader(double version, int32_t frames, const std::vector<uint32_t>& palette,
                          const std::vector<std::array<float, 2>>& texture) {
    Bytes b;
    b.I32(13021975).F64(version).I32(frames).I32(static_cast<int32_t>(palette.size()))
        .I32(static_cast<int32_t>(texture.size()));
    for (uint32_t c : palette) b.U32(c);
    for (const auto& t : texture) b.F32(t[0]).F32(t[1]);
    return b;
}

struct FloatVertex {
    float x, y, z;
    uint8_t normal, palette;
};
// A frame of the float layout (version 2.0).
inline void PutFloatFrame(Bytes& b, const std::vector<FloatVertex>& vertices) {
    b.I32(static_cast<int32_t>(vertices.size()));
    for (const FloatVertex& v : vertices) b.F32(v.x).F32(v.y).F32(v.z).U8(v.normal).U8(v.palette);
}

struct ByteVertex {
    uint8_t x, y, z, normal, palette;
};
// A frame of the quantised layout (versions below 2.0).
inline void PutByteFrame(Bytes& b, std::array<float, 3> offset, std::array<float, 3> scale,
                         const std::vector<ByteVertex>& vertices) {
    b.I32(static_cast<int32_t>(vertices.size()));
    for (float f : offset) b.F32(f);
    for (float f : scale) b.F32(f);
    for (const ByteVertex& v : vertices) b.U8(v.x).U8(v.y).U8(v.z).U8(v.normal).U8(v.palette);
}

// Each test: a temporary folder for its files and, as the temporary folder of
// the process, a second one holding the log, so the log holds only what the
// test caused.
class DddTest : public ::testing::Test {
protected:
    TempDir files;
    TempDir logFolder;
    std::string savedTmp;
    bool hadTmp = false;
    Object3D object;

    void SetUp() override {
        const char* t = getenv("TMPDIR");
        hadTmp = t != nullptr;
        if (t) savedTmp = t;
        setenv("TMPDIR", logFolder.path.c_str(), 1);
    }
    void TearDown() override {
        if (hadTmp)
            setenv("TMPDIR", savedTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    std::string Log() const { return FileExists(LogPath()) ? ReadFile(LogPath()) : std::string(); }

    // Writes the bytes as a file of that name and loads it.
    bool LoadBytes(const std::string& name, const std::string& bytes) {
        WriteFile(files / name, bytes);
        return LoadDddObject(object, Rt(files / name));
    }
    // The log lines of a refused file.
    std::string ReadErrorLines(const std::string& name) const { return "# read error\n" + (files / name) + "\n"; }
};

}  // namespace ztx_test

// image_test_oracle.h - ImageMagick as the oracle of the image tests: it makes
// the fixtures and decodes them (and what the engine writes) independently.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gfx/pixel_buffer.h"
#include "runtime/files/memory_files.h"
#include "test_util.h"

namespace image_test {

// Debian's ImageMagick by its own path: a "convert" earlier on PATH may be
// something else.
inline std::string Magick() {
    for (const char* path : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
        if (ztx_test::FileExists(path)) return path;
    return "";
}

// Runs convert with the arguments; the test fails when it does.
inline void MagickRun(const std::vector<std::string>& args) {
    std::string magick = Magick();
    ASSERT_FALSE(magick.empty()) << "ImageMagick is missing (tools/install-deps.sh installs it)";
    std::vector<std::string> argv = {magick};
    argv.insert(argv.end(), args.begin(), args.end());
    ztx_test::RunResult r = ztx_test::Run(argv);
    ASSERT_EQ(r.status, 0) << "convert failed: " << r.err;
}

// ImageMagick's own decoding of a file as 8-bit RGBA, rows top to bottom.
// `opaque`: alpha dropped first (for BMP, whose fourth byte the engine ignores).
inline std::string MagickRgba(const std::string& file, const std::string& scratch, bool opaque = false) {
    std::vector<std::string> args = {file};
    if (opaque) args.push_back("-alpha"), args.push_back("off");
    args.insert(args.end(), {"-depth", "8", "rgba:" + scratch});
    MagickRun(args);
    return ztx_test::ReadFile(scratch);
}

// ImageMagick's answer to an identify format string ("%m %w %h" ...).
inline std::string MagickIdentify(const std::string& file, const std::string& format) {
    std::string magick = Magick();
    std::string identify = magick;
    identify.replace(identify.rfind("convert"), 7, "identify");
    ztx_test::RunResult r = ztx_test::Run({identify, "-format", format, file});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

inline std::string Pixels(const PixelBuffer& image) {
    return std::string(reinterpret_cast<const char*>(image.data), static_cast<size_t>(image.width) * image.height * 4);
}

// Empty when equal; otherwise where the first difference above `tolerance` is.
inline std::string FirstDifference(const std::string& ours, const std::string& theirs, int width, int tolerance = 0) {
    if (ours.size() != theirs.size())
        return "sizes differ: " + std::to_string(ours.size()) + " vs " + std::to_string(theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        int a = static_cast<uint8_t>(ours[i]), b = static_cast<uint8_t>(theirs[i]);
        if (std::abs(a - b) > tolerance) {
            size_t pixel = i / 4;
            return "pixel (" + std::to_string(pixel % static_cast<size_t>(width)) + "," +
                   std::to_string(pixel / static_cast<size_t>(width)) + ") channel " + std::to_string(i % 4) +
                   ": ours " + std::to_string(a) + ", ImageMagick " + std::to_string(b);
        }
    }
    return "";
}

// A block of bytes registered as a memory file for as long as this lives.
struct MemoryFile {
    std::string bytes;
    RtString name;
    explicit MemoryFile(std::string b) : bytes(std::move(b)) {
        name = MemoryFileRegister(bytes.data(), bytes.size());
    }
    ~MemoryFile() { MemoryFileUnregister(bytes.data()); }
};

inline uint32_t U32At(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
inline void PutU32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// A fixture around one 8-bit colour picture that ImageMagick makes at set-up
// (`size`, `seed`); Make writes variants of it. The last argument of a variant
// is the output format prefix ("PNG24:", "JPEG:"), to which the file is added.
class MagickSourceFixture : public ::testing::Test {
protected:
    MagickSourceFixture(const char* size, const char* seed) : size_(size), seed_(seed) {}

    ztx_test::TempDir tmp;
    PixelBuffer image;
    std::string source;

    void SetUp() override {
        source = tmp / "source.png";
        MagickRun({"-size", size_, "-seed", seed_, "plasma:fractal", "-depth", "8", "PNG24:" + source});
    }

    std::string Make(const std::string& name, std::vector<std::string> args) {
        std::string file = tmp / name;
        args.insert(args.begin(), source);
        args.back() += file;
        MagickRun(args);
        return file;
    }

private:
    const char* size_;
    const char* seed_;
};

}  // namespace image_test

// audio_support.h - what the sound tests share: WAV files made by sox (the
// oracle for what a file holds), WAV files built byte by byte for the layouts
// sox never writes, and raw 16-bit sample files read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"

namespace ztx_audio_test {

// Runs sox with the arguments; fails the test when it does not succeed.
inline void Sox(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/sox"};
    argv.insert(argv.end(), args.begin(), args.end());
    ztx_test::RunResult r = ztx_test::Run(argv);
    ASSERT_EQ(r.status, 0) << "sox failed: " << r.err;
}

// The interleaved 16-bit samples of a raw file.
inline std::vector<int16_t> ReadSamples(const std::string& path) {
    std::string bytes = ztx_test::ReadFile(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// What sox makes of a sound file as signed 16-bit samples with the given
// channels and rate: the expected output of the mixer at gain 1.
inline std::vector<int16_t> SoxSamples(const std::string& wav, const std::string& raw, int channels, int rate) {
    Sox({wav, "-t", "raw", "-e", "signed-integer", "-b", "16", "-c", std::to_string(channels), "-r",
         std::to_string(rate), raw});
    return ReadSamples(raw);
}

inline void PutU16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void PutU32(std::string& s, uint32_t v) {
    PutU16(s, v & 0xFFFF);
    PutU16(s, v >> 16);
}

// One chunk: name, size field and body (the size field may lie).
inline std::string Chunk(const char* id, const std::string& body, int64_t sizeField = -1) {
    std::string c(id, 4);
    PutU32(c, sizeField < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(sizeField));
    return c + body;
}

// The 16 bytes of a format chunk's body.
inline std::string Format(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t blockAlign, uint32_t bits) {
    std::string f;
    PutU16(f, tag);
    PutU16(f, channels);
    PutU32(f, rate);
    PutU32(f, rate * blockAlign);
    PutU16(f, blockAlign);
    PutU16(f, bits);
    return f;
}

// "RIFF" + size + "WAVE" + the chunks as given.
inline std::string Riff(const std::string& chunks, const char* form = "WAVE") {
    std::string w = "RIFF";
    PutU32(w, static_cast<uint32_t>(chunks.size() + 4));
    return w + std::string(form, 4) + chunks;
}

}  // namespace ztx_audio_test

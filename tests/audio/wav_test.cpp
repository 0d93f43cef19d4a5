// wav_test.cpp - the WAV reader: layouts built byte by byte (chunks in the
// way, odd sizes with and without their pad byte, lying sizes, absurd
// formats), read from a disk file and from a memory file; and files written by
// sox, whose samples sox itself decodes as the reference.
#include <gtest/gtest.h>

#include "audio_support.h"
#include "engine/audio/wav_file.h"
#include "runtime/files/memory_files.h"

using namespace ztx_audio_test;
using ztx_test::Rt;
using ztx_test::TempDir;
using ztx_test::WriteFile;

namespace {

// Every accepted layout is checked against these eight bytes after loading. They must come back
// unchanged as the first eight sample bytes, whatever chunks surround them.
const std::string kFour16 = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);  // 4 mono 16-bit frames
// Going by the cases below, the arguments are format tag, channels, rate, block align and bits.
// Mono 16-bit has a block align of 2, so kFour16 holds 8 / 2 = 4 frames.
const std::string kMono16 = Format(1, 1, 22050, 2, 16);

// One layout and the result the reader must give for it. For refused layouts the format numbers
// are zero and never read, because ExpectLoad returns before comparing them.
struct WavCase {
    const char* name;
    std::string bytes;
    bool loads;
    int32_t channels, bits, rate;
    uint32_t frames;
};

std::vector<WavCase> Cases() {
    std::string fmt = Chunk("fmt ", kMono16);
    std::string data = Chunk("data", kFour16);
    // Chunk's third argument writes a size field that differs from the payload actually present,
    // which is how the lying-size cases are built. Every accepted case yields 4 frames from the
    // same 8 bytes. Stereo 8-bit also has a block align of 2, so 8 / 2 = 4. A 9-byte data chunk
    // holds 4 whole frames, and its odd byte is dropped.
    return {
        {"plain mono 16-bit", Riff(fmt + data), true, 1, 16, 22050, 4},
        {"a chunk before the format", Riff(Chunk("LIST", "INFOabcd") + fmt + data), true, 1, 16, 22050, 4},
        {"a chunk between format and data", Riff(fmt + Chunk("fact", "\x04\0\0\0") + data), true, 1, 16, 22050, 4},
        {"an odd chunk with its pad byte", Riff(Chunk("junk", "abc") + std::string(1, '\0') + fmt + data), true, 1,
         16, 22050, 4},
        {"an odd chunk without its pad byte", Riff(Chunk("junk", "abc") + fmt + data), true, 1, 16, 22050, 4},
        {"a longer format chunk", Riff(Chunk("fmt ", kMono16 + std::string(2, '\0')) + data), true, 1, 16, 22050, 4},
        {"an odd format chunk with pad", Riff(Chunk("fmt ", kMono16 + "x") + std::string(1, '\0') + data), true, 1, 16,
         22050, 4},
        {"a format tag other than PCM", Riff(Chunk("fmt ", Format(3, 1, 22050, 2, 16)) + data), true, 1, 16, 22050, 4},
        {"stereo 8-bit", Riff(Chunk("fmt ", Format(1, 2, 11025, 2, 8)) + data), true, 2, 8, 11025, 4},
        {"a half frame at the end", Riff(fmt + Chunk("data", kFour16 + "z")), true, 1, 16, 22050, 4},
        {"the samples followed by more chunks", Riff(fmt + data + Chunk("LIST", "more")), true, 1, 16, 22050, 4},
        {"not RIFF", "RIFX" + Riff(fmt + data).substr(4), false, 0, 0, 0, 0},
        {"not WAVE", Riff(fmt + data, "AVI "), false, 0, 0, 0, 0},
        {"an empty file", "", false, 0, 0, 0, 0},
        {"only the header", Riff("").substr(0, 10), false, 0, 0, 0, 0},
        {"no format chunk", Riff(data), false, 0, 0, 0, 0},
        {"no data chunk", Riff(fmt), false, 0, 0, 0, 0},
        {"a skipped chunk running past the file", Riff(Chunk("LIST", "abcd", 1000) + fmt + data), false, 0, 0, 0, 0},
        {"a chunk size of 4 GiB", Riff(Chunk("LIST", "abcd", 0xFFFFFFFF) + fmt + data), false, 0, 0, 0, 0},
        {"data running past the file", Riff(fmt + Chunk("data", kFour16, 9)), false, 0, 0, 0, 0},
        {"data of 4 GiB", Riff(fmt + Chunk("data", kFour16, 0xFFFFFFFE)), false, 0, 0, 0, 0},
        {"empty data", Riff(fmt + Chunk("data", "")), false, 0, 0, 0, 0},
        {"data smaller than a frame", Riff(fmt + Chunk("data", "z")), false, 0, 0, 0, 0},
        {"a format chunk of 14 bytes", Riff(Chunk("fmt ", kMono16.substr(0, 14)) + data), false, 0, 0, 0, 0},
        {"0 channels", Riff(Chunk("fmt ", Format(1, 0, 22050, 2, 16)) + data), false, 0, 0, 0, 0},
        {"4 channels", Riff(Chunk("fmt ", Format(1, 4, 22050, 8, 16)) + data), false, 0, 0, 0, 0},
        {"rate 0", Riff(Chunk("fmt ", Format(1, 1, 0, 2, 16)) + data), false, 0, 0, 0, 0},
        {"rate 10 MHz", Riff(Chunk("fmt ", Format(1, 1, 10000000, 2, 16)) + data), false, 0, 0, 0, 0},
        {"block align of mono for stereo", Riff(Chunk("fmt ", Format(1, 2, 22050, 2, 16)) + data), false, 0, 0, 0, 0},
        {"block align 0", Riff(Chunk("fmt ", Format(1, 1, 22050, 0, 16)) + data), false, 0, 0, 0, 0},
        {"24-bit samples", Riff(Chunk("fmt ", Format(1, 1, 22050, 3, 24)) + data), false, 0, 0, 0, 0},
        {"0-bit samples", Riff(Chunk("fmt ", Format(1, 1, 22050, 0, 0)) + data), false, 0, 0, 0, 0},
    };
}

// Loads once and checks one of two outcomes. A refusal must leave a null data pointer and zero
// frames. A success must report the expected format and hold the first eight sample bytes. WavFree
// is called only on success.
void ExpectLoad(const WavCase& c, const RtString& name, const char* source) {
    SoundSample sample;
    sample.bytes = 77;  // whatever was there before
    bool ok = WavLoad(name, sample);
    ASSERT_EQ(ok, c.loads) << c.name << " from " << source;
    if (!ok) {
        EXPECT_EQ(sample.data, nullptr) << c.name;
        EXPECT_EQ(sample.frames, 0u) << c.name;
        return;
    }
    EXPECT_EQ(sample.channels, c.channels) << c.name;
    EXPECT_EQ(sample.bits, c.bits) << c.name;
    EXPECT_EQ(sample.rate, c.rate) << c.name;
    EXPECT_EQ(sample.frames, c.frames) << c.name;
    // This is an ASSERT rather than an EXPECT because the next check reads 8 bytes from data. That
    // read would run past a shorter buffer.
    ASSERT_GE(sample.bytes, 8u) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sample.data), 8), kFour16) << c.name << " from " << source;
    WavFree(sample);
}

TEST(WavReader, ReadsTheLayoutsItShouldAndRefusesTheRestFromDiskAndMemory) {
    TempDir tmp;
    for (const WavCase& c : Cases()) {
        // The same path is rewritten for every case, so each load sees only that case's bytes.
        std::string path = tmp / "case.wav";
        WriteFile(path, c.bytes);
        ExpectLoad(c, Rt(path), "disk");
        // The memory copy has nothing after it that a read past its end could find.
        std::vector<uint8_t> block(c.bytes.begin(), c.bytes.end());
        // The registered name is opened by WavLoad like a path. The vector must outlive the load
        // and is unregistered by the same pointer before it is destroyed at the end of the
        // iteration.
        RtString name = MemoryFileRegister(block.data(), block.size());
        ExpectLoad(c, name, "memory");
        MemoryFileUnregister(block.data());
    }
}

TEST(WavReader, RefusesWhatIsNotAReadableFile) {
    TempDir tmp;
    SoundSample sample;
    EXPECT_FALSE(WavLoad(Rt(tmp / "missing.wav"), sample));
    EXPECT_FALSE(WavLoad(Rt(tmp.path), sample));                         // a folder
    EXPECT_FALSE(WavLoad(Rt("mem://       8.00000000deadbeef"), sample));  // no such block
    // This checks the state after the last of the three refusals: no sample data was attached.
    EXPECT_EQ(sample.data, nullptr);
}

struct SoxCase {
    const char* name;
    std::vector<std::string> format;  // sox output options
    int32_t channels, bits, rate;
};

// Each case has sox synthesize a quarter-second sweep in a given format. The test then compares
// the reader's samples with sox's own raw conversion of the same file. The expected frame count is
// rate / 4 in integer division, e.g. 22050 / 4 = 5512.
TEST(WavReader, TakesTheSamplesOfFilesWrittenBySox) {
    TempDir tmp;
    const SoxCase cases[] = {
        {"mono 16-bit 22050", {"-c", "1", "-b", "16", "-r", "22050"}, 1, 16, 22050},
        {"stereo 16-bit 44100", {"-c", "2", "-b", "16", "-r", "44100"}, 2, 16, 44100},
        {"mono 8-bit 11025", {"-c", "1", "-b", "8", "-r", "11025"}, 1, 8, 11025},
        {"stereo 8-bit 8000", {"-c", "2", "-b", "8", "-r", "8000"}, 2, 8, 8000},
        // sox adds a LIST chunk of comments before the samples.
        {"with a comment", {"--comment", "odd length", "-c", "1", "-b", "16", "-r", "22050"}, 1, 16, 22050},
    };
    for (const SoxCase& c : cases) {
        std::string wav = tmp / "sox.wav";
        std::vector<std::string> args = {"-n"};
        args.insert(args.end(), c.format.begin(), c.format.end());
        // The null input "-n" means synth generates the audio instead of reading a file.
        args.insert(args.end(), {wav, "synth", "0.25", "sine", "300-900", "vol", "0.7"});
        Sox(args);
        // sox's own view of the samples, in the file's own encoding.
        std::string raw = tmp / "sox.raw";
        // Converting to raw drops every header and chunk, leaving only the sample bytes. The
        // reader's buffer must therefore match it in both length and content.
        Sox({wav, "-t", "raw", raw});
        std::string expected = ztx_test::ReadFile(raw);

        SoundSample sample;
        ASSERT_TRUE(WavLoad(Rt(wav), sample)) << c.name;
        EXPECT_EQ(sample.channels, c.channels) << c.name;
        EXPECT_EQ(sample.bits, c.bits) << c.name;
        EXPECT_EQ(sample.rate, c.rate) << c.name;
        EXPECT_EQ(sample.frames, static_cast<uint32_t>(c.rate / 4)) << c.name;
        // Comparing sample.bytes bytes checks both the byte count the reader reports and every
        // sample, not only a prefix.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(sample.data), sample.bytes), expected) << c.name;
        WavFree(sample);
    }
}

}  // namespace

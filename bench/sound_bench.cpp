// sound_bench.cpp - the sound module against plain C doing the same work in
// the same run:
//  - mixing 64 voices (16-bit, half mono, half stereo, each with its own side
//    gains) for 10 s of 22050 Hz stereo output, in the device's 512-frame
//    periods, against a plain loop summing the same voices with the same gains
//    (reach: at most 1.5x its time); the two outputs must be identical;
//  - loading a 50 MB WAV file against one fread of the whole file into one
//    buffer (reach: at most 1.2x).
// Median of five repetitions; prints times and ratios.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/sound_mixer.h"
#include "engine/audio/wav_file.h"

#include "bench_clock.h"

namespace {

using ztx_bench::Median;
using ztx_bench::Now;

constexpr int kVoices = 64;
constexpr int kSeconds = 10;
constexpr int kFrames = kSoundRate * kSeconds;
constexpr int kPeriod = 512;
constexpr int kRepetitions = 5;

struct BenchVoice {
    std::vector<int16_t> samples;
    SoundSample sample;
    SoundVoice voice;
};

std::vector<BenchVoice> MakeVoices() {
    std::vector<BenchVoice> voices(kVoices);
    uint32_t seed = 12345;
    for (int v = 0; v < kVoices; ++v) {
        BenchVoice& b = voices[v];
        int channels = v % 2 ? 2 : 1;
        b.samples.resize(static_cast<size_t>(kFrames) * channels);
        for (int16_t& s : b.samples) {
            seed = seed * 1664525u + 1013904223u;
            s = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) - 32768) / 16;
        }
        b.sample.data = reinterpret_cast<uint8_t*>(b.samples.data());
        b.sample.bytes = static_cast<uint32_t>(b.samples.size() * 2);
        b.sample.frames = kFrames;
        b.sample.channels = channels;
        b.sample.bits = 16;
        b.sample.rate = kSoundRate;
    }
    return voices;
}

void Start(std::vector<BenchVoice>& voices) {
    for (int v = 0; v < kVoices; ++v) {
        SoundVoiceAttach(voices[v].voice, &voices[v].sample);
        SoundSetVolumePan(voices[v].voice, -(v * 37 % 1200), (v * 311 % 4000) - 2000);
        voices[v].voice.playing = true;
    }
}

double MixEngine(std::vector<BenchVoice>& voices, std::vector<int16_t>& out) {
    Start(voices);
    std::vector<SoundVoice*> list;
    for (BenchVoice& b : voices) list.push_back(&b.voice);
    double t = Now();
    for (int done = 0; done < kFrames; done += kPeriod)
        SoundMix(list.data(), kVoices, out.data() + 2 * static_cast<size_t>(done), std::min(kPeriod, kFrames - done));
    return Now() - t;
}

// The plain loop: per period, every voice's frames times its side gains into
// a 32-bit sum, then clipped.
double MixPlain(std::vector<BenchVoice>& voices, std::vector<int16_t>& out) {
    Start(voices);
    static int32_t sum[2 * kPeriod];
    double t = Now();
    for (int done = 0; done < kFrames; done += kPeriod) {
        int n = std::min(kPeriod, kFrames - done);
        memset(sum, 0, sizeof sum);
        for (int v = 0; v < kVoices; ++v) {
            const int16_t* s = voices[v].samples.data();
            int32_t gl = voices[v].voice.gainLeft, gr = voices[v].voice.gainRight;
            if (voices[v].sample.channels == 1) {
                for (int i = 0; i < n; ++i) {
                    int32_t x = s[done + i];
                    sum[2 * i] += (x * gl) >> 16;
                    sum[2 * i + 1] += (x * gr) >> 16;
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    sum[2 * i] += (s[2 * (done + i)] * gl) >> 16;
                    sum[2 * i + 1] += (s[2 * (done + i) + 1] * gr) >> 16;
                }
            }
        }
        int16_t* o = out.data() + 2 * static_cast<size_t>(done);
        for (int i = 0; i < 2 * n; ++i) o[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
    }
    return Now() - t;
}

void PutU32(FILE* f, uint32_t v) { fwrite(&v, 4, 1, f); }
void PutU16(FILE* f, uint16_t v) { fwrite(&v, 2, 1, f); }

// A 16-bit stereo 22050 Hz WAV file with `bytes` bytes of samples.
void MakeWav(const std::string& path, uint32_t bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) { perror("wav"); exit(1); }
    fwrite("RIFF", 1, 4, f);
    PutU32(f, 36 + bytes);
    fwrite("WAVEfmt ", 1, 8, f);
    PutU32(f, 16);
    PutU16(f, 1);
    PutU16(f, 2);
    PutU32(f, kSoundRate);
    PutU32(f, kSoundRate * 4);
    PutU16(f, 4);
    PutU16(f, 16);
    fwrite("data", 1, 4, f);
    PutU32(f, bytes);
    std::vector<uint8_t> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
    for (uint32_t left = bytes; left > 0;) {
        uint32_t n = std::min<uint32_t>(left, static_cast<uint32_t>(block.size()));
        fwrite(block.data(), 1, n, f);
        left -= n;
    }
    fclose(f);
}

double LoadEngine(const std::string& path) {
    SoundSample sample;
    double t = Now();
    if (!WavLoad(RtString(path.c_str()), sample)) { fputs("load failed\n", stderr); exit(1); }
    t = Now() - t;
    WavFree(sample);
    return t;
}

double LoadFread(const std::string& path) {
    double t = Now();
    FILE* f = fopen(path.c_str(), "rb");
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    void* block = malloc(static_cast<size_t>(size));
    size_t got = fread(block, 1, static_cast<size_t>(size), f);
    fclose(f);
    t = Now() - t;
    if (got != static_cast<size_t>(size)) { fputs("fread failed\n", stderr); exit(1); }
    free(block);
    return t;
}

}  // namespace

int main() {
    std::vector<BenchVoice> voices = MakeVoices();
    std::vector<int16_t> engineOut(2 * static_cast<size_t>(kFrames)), plainOut(2 * static_cast<size_t>(kFrames));
    std::vector<double> engine, plain;
    for (int r = 0; r < kRepetitions; ++r) {
        engine.push_back(MixEngine(voices, engineOut));
        plain.push_back(MixPlain(voices, plainOut));
    }
    if (engineOut != plainOut) { fputs("mix: the outputs differ\n", stderr); return 1; }
    double me = Median(engine), mp = Median(plain);
    printf("mix 64 voices, 10 s: engine %.1f ms, plain loop %.1f ms, ratio %.2f (reach <= 1.5)\n", me * 1e3,
           mp * 1e3, me / mp);

    char folder[] = "/tmp/ztx-soundbench.XXXXXX";
    if (!mkdtemp(folder)) { perror("folder"); return 1; }
    std::string path = std::string(folder) + "/big.wav";
    MakeWav(path, 50u * 1000 * 1000);
    std::vector<double> load, fread;
    LoadFread(path);  // into the page cache for both
    for (int r = 0; r < kRepetitions; ++r) {
        load.push_back(LoadEngine(path));
        fread.push_back(LoadFread(path));
    }
    unlink(path.c_str());
    rmdir(folder);
    double le = Median(load), lf = Median(fread);
    printf("load 50 MB WAV: engine %.1f ms, one fread %.1f ms, ratio %.2f (reach <= 1.2)\n", le * 1e3, lf * 1e3,
           le / lf);
    return 0;
}

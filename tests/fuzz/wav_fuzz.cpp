// wav_fuzz.cpp - arbitrary bytes as a memory file handed to the WAV reader
// behind LoadSound: a load either fails and leaves the sample empty, or gives a
// sample whose format the mixer can play and whose frames lie within the bytes
// it read, every one of which is touched here so that a short fill shows up.
#include <cstdint>
#include <cstdlib>

#include "engine/audio/wav_file.h"
#include "fuzz_support.h"
#include "runtime/files/memory_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using ztx_fuzz::Require;
    RtString file = MemoryFileRegister(data, size);
    SoundSample sample;
    bool ok = WavLoad(file, sample);
    MemoryFileUnregister(data);
    if (!ok) {
        Require(sample.data == nullptr && sample.bytes == 0 && sample.frames == 0);
        return 0;
    }
    Require(sample.channels == 1 || sample.channels == 2);
    Require(sample.bits == 8 || sample.bits == 16);
    Require(sample.rate >= 100 && sample.rate <= 200000);
    Require(sample.frames >= 1 && sample.bytes <= size);
    Require(uint64_t{sample.frames} * static_cast<uint32_t>(sample.channels * sample.bits / 8) <= sample.bytes);
    unsigned sum = 0;
    for (uint32_t i = 0; i < sample.bytes; ++i) sum += sample.data[i];
    Require(sum != 0xFFFFFFFFu);  // keeps the reads
    WavFree(sample);
    return 0;
}

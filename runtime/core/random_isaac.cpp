// random_isaac.cpp - the process-wide ISAAC pseudo-random generator behind
// SeedRandom and Random.
//
// The generator is the published ISAAC (256 result words, 256 memory words,
// accumulators a, b and counter c, all 32-bit unsigned). Every Random draw runs
// one full generation batch and uses the first result word of it.
//
// Seeding: SeedRandom clears the whole state, then runs ISAAC's standard
// initialisation with seed material made of 256 words that are all 0 except
// words 0, 8, 16, ..., 248, which hold the seed (as an unsigned 32-bit value).
// That is: the eight mixing variables start at 0x9E3779B9 and are mixed four
// times; the first pass adds the seed material to the variables (so the seed
// enters the first variable of each group of eight), mixes and stores them in
// the memory words; the second pass does the same with the memory words.
// Seeding generates no batch: the first Random after SeedRandom runs the first
// one. Equal seeds therefore give equal sequences, and the sequence equals
// that of any standard ISAAC seeded with the same 256 words (the batch a
// standard implementation generates right after its initialisation is the
// batch of the first Random).
#include <cstring>

#include "runtime/core/numbers.h"

namespace {

struct IsaacState {
    uint32_t results[256];
    uint32_t memory[256];
    uint32_t a, b, c;
};

IsaacState gIsaac;

// One generation batch: 256 new memory and result words.
void IsaacBatch(IsaacState& s) {
    s.c += 1;
    s.b += s.c;
    uint32_t a = s.a, b = s.b;
    for (int i = 0; i < 256; ++i) {
        uint32_t x = s.memory[i];
        switch (i & 3) {
        case 0: a ^= a << 13; break;
        case 1: a ^= a >> 6; break;
        case 2: a ^= a << 2; break;
        case 3: a ^= a >> 16; break;
        }
        a += s.memory[(i + 128) & 255];
        uint32_t y = s.memory[(x >> 2) & 255] + a + b;
        s.memory[i] = y;
        b = s.memory[(y >> 10) & 255] + x;
        s.results[i] = b;
    }
    s.a = a;
    s.b = b;
}

void Mix(uint32_t v[8]) {
    v[0] ^= v[1] << 11; v[3] += v[0]; v[1] += v[2];
    v[1] ^= v[2] >> 2;  v[4] += v[1]; v[2] += v[3];
    v[2] ^= v[3] << 8;  v[5] += v[2]; v[3] += v[4];
    v[3] ^= v[4] >> 16; v[6] += v[3]; v[4] += v[5];
    v[4] ^= v[5] << 10; v[7] += v[4]; v[5] += v[6];
    v[5] ^= v[6] >> 4;  v[0] += v[5]; v[6] += v[7];
    v[6] ^= v[7] << 8;  v[1] += v[6]; v[7] += v[0];
    v[7] ^= v[0] >> 9;  v[2] += v[7]; v[0] += v[1];
}

// Standard initialisation from seed material held in s.results.
void IsaacInit(IsaacState& s) {
    uint32_t v[8];
    for (uint32_t& w : v) w = 0x9E3779B9u;
    for (int i = 0; i < 4; ++i) Mix(v);
    for (int pass = 0; pass < 2; ++pass) {
        const uint32_t* source = pass == 0 ? s.results : s.memory;
        for (int i = 0; i < 256; i += 8) {
            for (int k = 0; k < 8; ++k) v[k] += source[i + k];
            Mix(v);
            for (int k = 0; k < 8; ++k) s.memory[i + k] = v[k];
        }
    }
}

}  // namespace

void SeedRandom(int32_t seed) {
    std::memset(&gIsaac, 0, sizeof gIsaac);
    for (int i = 0; i < 256; i += 8) gIsaac.results[i] = static_cast<uint32_t>(seed);
    IsaacInit(gIsaac);
    std::memset(gIsaac.results, 0, sizeof gIsaac.results);
}

int32_t Random(int32_t n) {
    if (n <= 0) return 0;
    IsaacBatch(gIsaac);
    uint32_t r = gIsaac.results[0];
    return static_cast<int32_t>(r % (static_cast<uint32_t>(n) + 1u));
}

uint32_t RandomWord() {
    IsaacBatch(gIsaac);
    return gIsaac.results[0];
}

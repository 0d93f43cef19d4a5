// numbers.h - math in degrees, integer and floating remainders, the ISAAC
// random generator, fixed-width formatting, character codes and inline data.
//
// Depends on: runtime/core/rt_string.h, runtime/diag/errors.h.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

int32_t Mod(int32_t a, int32_t b);
void SeedRandom(int32_t seed);
int32_t Random(int32_t n);
// One full generation batch and its first result word, unreduced (what Random
// reduces modulo n + 1).
uint32_t RandomWord();

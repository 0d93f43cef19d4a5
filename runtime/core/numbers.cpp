// numbers.cpp - math in degrees, remainders, rounding, Max/Min, character
// codes and the length of a number's text.
//
// Depends on: runtime/core/numbers.h, runtime/core/rt_string.h (number text).
#include "runtime/core/numbers.h"

int32_t Mod(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return 0;  // INT32_MIN % -1 would trap; the remainder is 0 anyway
    return a % b;
}

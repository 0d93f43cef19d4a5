// numbers.cpp - math in degrees, remainders, rounding, Max/Min, character
// codes and the length of a number's text.
#include "runtime/core/numbers.h"

#include <cmath>

double Sin(double degrees) { return std::sin(degrees * kDegToRad); }
double Cos(double degrees) { return std::cos(degrees * kDegToRad); }
double Tan(double degrees) { return std::tan(degrees * kDegToRad); }

double ASin(double x) {
    // Inputs at or beyond ±1, such as 1.0000001 from rounding, are clamped to the end angles
    // instead of reaching std::asin, which gives NaN outside its domain.
    if (x >= 1) return 90;
    if (x <= -1) return -90;
    return std::asin(x) * kRadToDeg;
}

double ACos(double x) {
    if (x >= 1) return 0;
    if (x <= -1) return 180;
    return std::acos(x) * kRadToDeg;
}

// atan2 keeps the quadrant from both signs, so ATan(1, -1) gives 135 rather than -45.
double ATan(double y, double x) { return std::atan2(y, x) * kRadToDeg; }
double Sqr(double x) { return std::sqrt(x); }
double Log(double x) { return std::log(x); }
double Pow(double base, double exponent) { return std::pow(base, exponent); }

int32_t Mod(int32_t a, int32_t b) {
    // C++ % truncates toward zero, so Mod(-7, 3) is -1 and Mod(7, -3) is 1.
    if (b == 0) return 0;
    if (b == -1) return 0;  // INT32_MIN % -1 traps; the remainder is 0 for every a
    return a % b;
}

// std::fmod also keeps the sign of x; a zero divisor gives 0 instead of NaN.
double FMod(double x, double y) { return y == 0 ? 0 : std::fmod(x, y); }
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }

int32_t TruncToInt32(double v) {
    // NaN is the only value unequal to itself; 3e9 saturates to INT32_MAX, and 7.9 truncates to 7.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

double Max(double a, double b) { return a > b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Max(int32_t a, double b) { return Max(a, TruncToInt32(b)); }
double Min(double a, double b) { return a < b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
double Min(double a, float b) { return Min(a, static_cast<double>(b)); }

RtString Chr(int32_t code) {
    // Only the low byte is kept: Chr(321) gives 321 & 0xFF = 65.
    char byte = static_cast<char>(code & 0xFF);
    return RtString(&byte, 1);
}

int32_t Asc(const RtString& s) {
    // The unsigned char cast makes bytes 128 to 255 come out positive.
    return s.length == 0 ? 0 : static_cast<unsigned char>(s.buffer[0]);
}

int32_t AscAt(const RtString& s, int32_t position) {
    if (position < 0 || static_cast<uint32_t>(position) >= s.length) return 0;
    return static_cast<unsigned char>(s.buffer[position]);
}

int32_t NumberTextLength(double value) {
    char text[32];
    return FormatDouble(text, value);
}

int32_t NumberTextLength(int32_t value) {
    char text[16];
    return FormatInt32(text, value);
}

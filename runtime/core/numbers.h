// numbers.h - math in degrees, integer and floating remainders, the ISAAC
// random generator, fixed-width formatting, character codes and inline data.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

// ---- math (angles in degrees) ----------------------------------------------
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

double Sin(double degrees);
double Cos(double degrees);
double Tan(double degrees);
double ASin(double x);              // 90 for x >= 1, -90 for x <= -1
double ACos(double x);              // 0 for x >= 1, 180 for x <= -1
double ATan(double y, double x);    // atan2 in degrees
double Sqr(double x);
double Log(double x);
double Pow(double base, double exponent);
int32_t Mod(int32_t a, int32_t b);  // sign of a; 0 when b == 0
double FMod(double x, double y);    // 0 when y == 0
double Floor(double x);
double Ceil(double x);

double Max(double a, double b);
int32_t Max(int32_t a, int32_t b);
int32_t Max(int32_t a, double b);   // b truncated to int32 first
double Min(double a, double b);
int32_t Min(int32_t a, int32_t b);
double Min(double a, float b);      // b widened to double

// Saturating truncation toward zero (NaN gives 0); the conversion the commands
// use where a double becomes an int32.
int32_t TruncToInt32(double v);

// ---- random numbers (random_isaac.cpp) ---------------------------------------
void SeedRandom(int32_t seed);
// 0..n inclusive; 0 without advancing the generator when n <= 0.
int32_t Random(int32_t n);
// One full generation batch and its first result word, unreduced (what Random
// reduces modulo n + 1).
uint32_t RandomWord();

// ---- formatting (format.cpp) ---------------------------------------------------
RtString FormatNumber(double width, double decimals, double value);
RtString FormatInteger(double width, int32_t value);
RtString FormatInteger64(double width, int64_t value);

// ---- character codes and text length -------------------------------------------
RtString Chr(int32_t code);                       // one byte: the low 8 bits
int32_t Asc(const RtString& s);                   // first byte, 0 when empty
int32_t AscAt(const RtString& s, int32_t position);
int32_t NumberTextLength(double value);
int32_t NumberTextLength(int32_t value);

// ---- inline data (data_list.cpp) ---------------------------------------------------
struct DataItem {
    double number;
    const char* text;  // null for a number item
};
struct DataList {
    const DataItem* items;
    int32_t count;
    int32_t readIndex;
};
void RestoreData(DataList& list);
// Past the end of the current list, or with none: fatal error 20.
void ReadDataInt(int32_t& target);
void ReadDataNumber(double& target);
void ReadDataString(RtString& target);

// number_text.cpp - numbers to text and text to numbers, as every string
// operation converts them.
//
// Doubles print with 10 significant digits by the classic "gcvt" rules: the
// plain form for decimal exponents -1..9, else one digit, ".", up to nine more
// digits, "e", sign and at least three exponent digits; trailing zeros go; a
// lone ".0" becomes "0" and a trailing "." is removed.
//
// The digits come from the C library's correctly rounded "%.*e" / "%.*f" formatting.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/rt_string.h"

int FormatInt32(char* out, int32_t v) { return FormatInt64(out, v); }

int FormatInt64(char* out, int64_t v) {
    char digits[24];
    int n = 0;
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    int k = 0;
    if (v < 0) out[k++] = '-';
    while (n) out[k++] = digits[--n];
    return k;
}

int FormatDouble(char* out, double v) {
    if (std::isnan(v)) {
        memcpy(out, std::signbit(v) ? "-1.#IND" : "1.#QNAN", 7);
        return 7;
    }
    if (std::isinf(v)) {
        if (v < 0) { memcpy(out, "-1.#INF", 7); return 7; }
        memcpy(out, "1.#INF", 6);
        return 6;
    }
    if (v == 0) { out[0] = '0'; return 1; }
    char e10[32];
    snprintf(e10, sizeof e10, "%.9e", v);  // d.ddddddddde[+-]XX, correctly rounded
    const char* epos = strchr(e10, 'e');
    int exponent = atoi(epos + 1);
    int n = 0;
    if (exponent < -1 || exponent > 9) {
        const char* p = e10;
        if (*p == '-') out[n++] = *p++;
        out[n++] = *p++;  // first digit
        out[n++] = '.';
        ++p;  // the point
        int last = n;
        for (int i = 0; i < 9; ++i) {
            out[n++] = p[i];
            if (p[i] != '0') last = n;
        }
        n = last;
        out[n++] = 'e';
        out[n++] = exponent < 0 ? '-' : '+';
        int a = exponent < 0 ? -exponent : exponent;
        n += snprintf(out + n, 8, "%03d", a);
        return n;
    }
    char plain[40];
    int k = snprintf(plain, sizeof plain, "%.*f", 9 - exponent, v);
    if (strchr(plain, '.')) {
        while (k > 0 && plain[k - 1] == '0') --k;
        if (k > 0 && plain[k - 1] == '.') --k;
    }
    if (k == 2 && plain[0] == '.' && plain[1] == '0') { out[0] = '0'; return 1; }
    memcpy(out, plain, static_cast<size_t>(k));
    return k;
}

int64_t ParseInt64(const char* z) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(z ? z : "");
    while (*p == ' ' || (*p >= 9 && *p <= 13)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    return static_cast<int64_t>(negative ? 0 - v : v);
}

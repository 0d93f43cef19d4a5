// check.cpp - the report of a broken run-time invariant.
#include "runtime/diag/check.h"

#include <cstdio>
#include <cstdlib>

void CheckFailed(const char* condition, const char* file, int line) {
    fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    fflush(stderr);
    abort();
}

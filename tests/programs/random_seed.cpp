// random_seed.cpp - prints three draws of the generator that start-up seeded.
#include <cstdio>

#include "app/frame/frame.h"
#include "runtime/core/numbers.h"
#include "runtime/diag/debug.h"

namespace {
DebugProgramStart gStaticInit;
}  // namespace

void ProgramSetup() {
    gSettings.projectName = "randomseed";
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    printf("%d %d %d\n", Random(1000000000), Random(1000000000), Random(1000000000));
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

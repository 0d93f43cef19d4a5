// declares.cpp - a program as the compiler emits it with functions declared
// from shared libraries: cos from the C math library under two spellings of
// its name, an entry that library lacks, and two functions of a library that
// does not exist. It prints which pointers were filled and calls the ones
// that were.
#include <cstdio>

#include "app/frame/frame.h"
#include "runtime/diag/debug.h"
#include "runtime/platform/declares.h"

namespace {
DebugProgramStart gStaticInit;

double (*cos_lower)(double) = nullptr;
double (*sqrt_upper)(double) = nullptr;
double (*no_entry)(double) = nullptr;
int (*missing_one)() = nullptr;
int (*missing_two)() = nullptr;

// The registrations the compiler emits for the DECLARE lines.
template <typename F>
void** Slot(F*& pointer) { return reinterpret_cast<void**>(&pointer); }
const char* gDeclared[] = {
    RegisterDeclare("libm.so.6", "cos", Slot(cos_lower)),
    RegisterDeclare("LIBM.so.6", "sqrt", Slot(sqrt_upper)),
    RegisterDeclare("libm.so.6", "no_such_entry_zx", Slot(no_entry)),
    RegisterDeclare("libNoSuchLibraryZx.so", "first", Slot(missing_one)),
    RegisterDeclare("libNoSuchLibraryZx.so", "second", Slot(missing_two)),
};
}  // namespace

void ProgramSetup() {
    gSettings.projectName = "declares";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 1;
}

int32_t ProgramMain() {
    printf("libraries=%d\n", DeclaredLibraryCount());
    if (cos_lower) printf("cos(0)=%g\n", cos_lower(0.0));
    if (sqrt_upper) printf("sqrt(16)=%g\n", sqrt_upper(16.0));
    printf("null: entry=%d one=%d two=%d\n", no_entry == nullptr, missing_one == nullptr, missing_two == nullptr);
    return 0;
}

const FunctionEntry FunctionTable[] = {
    {nullptr, nullptr},
};

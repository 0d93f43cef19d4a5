// stub_program.cpp - an empty program for unit tests that link the runtime.
#include "app/frame/frame.h"

void ProgramSetup() {}
int32_t ProgramMain() { return 0; }
const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

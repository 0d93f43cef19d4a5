// declares.h - functions of other shared libraries that a program declares.
//
// The compiled program registers each declared function during its static
// initialisation (RegisterDeclare nulls its pointer variable); engine start-up
// calls LoadDeclares once, which loads each library (once, whatever the letter
// case of its name in the declarations) and fills the pointer variables. A
// library or entry that cannot be found is reported to an attached debugger
// and in the log, and leaves its pointer null. The libraries are released at
// process exit, in the order they were loaded.
#pragma once

#include <cstdint>

const char* RegisterDeclare(const char* module, const char* entry, void** pointerVariable);
void LoadDeclares();
// Libraries loaded so far.
int32_t DeclaredLibraryCount();

// host_library.h - shared libraries loaded at run time.
#pragma once

using HostLibrary = void*;

// Loads a library by the name as given (the platform's search rules apply);
// null when it cannot be loaded.
HostLibrary HostLoadLibrary(const char* name);
// The address of an exported symbol, null when the library has none of that name.
void* HostLibrarySymbol(HostLibrary library, const char* name);
void HostFreeLibrary(HostLibrary library);

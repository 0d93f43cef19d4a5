// host_library.cpp - shared libraries through the dynamic loader.
//
// Every symbol is bound when the library loads, so a library with a missing
// dependency fails here rather than at its first call; its symbols stay local
// to it, so two libraries cannot capture each other's names.
#include "host/host_library.h"

#include <dlfcn.h>

HostLibrary HostLoadLibrary(const char* name) {
    if (!name || !*name) return nullptr;
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* HostLibrarySymbol(HostLibrary library, const char* name) {
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

void HostFreeLibrary(HostLibrary library) {
    if (library) dlclose(library);
}

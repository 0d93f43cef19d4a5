// host_environment.cpp - environment variables on Linux.
#include "host/host_environment.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

const char* HostGetEnv(const char* name) { return getenv(name); }

const char* const* HostEnvironment() {
    // With no environment at all, this is an empty list ended by its null entry, so callers can
    // always walk to the null.
    static const char* const kNone[] = {nullptr};
    return environ ? environ : kNone;
}

bool HostSetEnv(const char* name, const char* value) {
    // Bad names are refused here, before setenv sees them.
    if (!name || !*name || strchr(name, '=')) return false;
    if (!value) return unsetenv(name) == 0;
    return setenv(name, value, 1) == 0;
}

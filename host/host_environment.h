// host_environment.h - the process's environment variables.
#pragma once

// The value of `name`, or null when it is not set.
const char* HostGetEnv(const char* name);
// The process's "name=value" strings, ended by a null entry, in the platform's order.
const char* const* HostEnvironment();
// Sets (copying both texts) or, with a null value, removes a variable. False
// for a name the platform refuses (empty, or holding "=").
bool HostSetEnv(const char* name, const char* value);

// host_paths.h - Linux paths for the engine: the 1024-byte path rule, the
// temporary folder and the executable's path.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kPathMax = 1024;  // path buffers hold 1024 bytes, terminator included

// Copies a program path into out (kPathMax bytes) turning every "\\" into "/".
// Refuses (returns false, out = "") a path that does not fit with its terminator
// or that holds a zero byte inside its length.
bool HostPath(const char* path, size_t length, char* out);
bool HostPathZ(const char* path, char* out);

// $TMPDIR when set and not empty, else "/tmp"; always ends in "/".
const char* HostTempFolder();
// Full path of the running executable ("/proc/self/exe" resolved).
const char* HostExePath();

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
// A folder of this user's that no other user can write to, for files that
// would otherwise go to the shared temporary folder: "zentrix/" under
// $XDG_CACHE_HOME, else under $HOME/.cache, made (mode 0700) when missing.
// Ends in "/"; null when there is no such place (no home, or what stands there
// is not a folder owned by this user).
const char* HostPrivateFolder();
// Full path of the running executable ("/proc/self/exe" resolved).
const char* HostExePath();

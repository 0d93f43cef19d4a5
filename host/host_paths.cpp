// host_paths.cpp - path conversion, temporary folder and executable path on Linux.
#include "host/host_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

bool HostPath(const char* path, size_t length, char* out) {
    out[0] = 0;
    if (length >= kPathMax) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = path[i];
        if (c == 0) { out[0] = 0; return false; }
        out[i] = (c == '\\') ? '/' : c;
    }
    out[length] = 0;
    return true;
}

bool HostPathZ(const char* path, char* out) {
    return HostPath(path, path ? strnlen(path, kPathMax) : 0, out);
}

const char* HostTempFolder() {
    static char folder[kPathMax];
    const char* t = getenv("TMPDIR");
    if (!t || !*t || strlen(t) > kPathMax - 16) t = "/tmp";
    size_t n = strlen(t);
    memcpy(folder, t, n);
    if (folder[n - 1] != '/') folder[n++] = '/';
    folder[n] = 0;
    return folder;
}

const char* HostExePath() {
    static char path[kPathMax];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n < 0) n = 0;
    path[n] = 0;
    return path;
}

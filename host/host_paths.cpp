// host_paths.cpp - path conversion, temporary folder and executable path on Linux.
#include "host/host_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cstdlib>
#include <cstring>

bool HostPath(const char* path, size_t length, char* out) {
    // out is made empty first, so every refusal below leaves "" as the header promises.
    out[0] = 0;
    // The terminator needs a byte. A 1023-byte path fits, and a 1024-byte one is refused.
    if (length >= kPathMax) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = path[i];
        // Bytes before the zero were already copied, so out is cleared again here.
        if (c == 0) { out[0] = 0; return false; }
        out[i] = (c == '\\') ? '/' : c;
    }
    out[length] = 0;
    return true;
}

bool HostPathZ(const char* path, char* out) {
    // strnlen stops at kPathMax. An overlong path therefore gives length 1024, which HostPath
    // refuses. A null path gives length 0, so the result is "" and true.
    return HostPath(path, path ? strnlen(path, kPathMax) : 0, out);
}

const char* HostTempFolder() {
    static char folder[kPathMax];
    const char* t = getenv("TMPDIR");
    // The 16 spare bytes leave room for the added "/" and the terminator.
    if (!t || !*t || strlen(t) > kPathMax - 16) t = "/tmp";
    size_t n = strlen(t);
    memcpy(folder, t, n);
    // n is at least 1 here, because an empty value was replaced by "/tmp".
    if (folder[n - 1] != '/') folder[n++] = '/';
    folder[n] = 0;
    return folder;
}

namespace {

// Makes the folder when missing; true when it is then a real folder (not a
// link) owned by this user.
bool OwnFolder(const char* path, mode_t mode) {
    mkdir(path, mode);
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace

const char* HostPrivateFolder() {
    static char folder[kPathMax];
    char base[kPathMax];
    const char* cache = getenv("XDG_CACHE_HOME");
    const char* home = getenv("HOME");
    if (cache && cache[0] == '/') {
        if (snprintf(base, sizeof base, "%s", cache) >= static_cast<int>(sizeof base)) return nullptr;
    } else if (home && home[0] == '/') {
        if (snprintf(base, sizeof base, "%s/.cache", home) >= static_cast<int>(sizeof base)) return nullptr;
    } else {
        return nullptr;
    }
    // The folder path must stay at least 16 bytes short of the buffer, or no folder is given.
    if (snprintf(folder, sizeof folder, "%s/zentrix/", base) >= static_cast<int>(sizeof folder) - 16) return nullptr;
    mkdir(base, 0700);  // the cache folder itself may be new
    // The trailing "/" is dropped so mkdir and lstat name the folder itself. strcat puts it back
    // whether or not the check passed.
    folder[strlen(folder) - 1] = 0;
    bool ok = OwnFolder(folder, 0700);
    strcat(folder, "/");
    return ok ? folder : nullptr;
}

const char* HostExePath() {
    static char path[kPathMax];
    // readlink writes no terminator, so one byte is kept for it. A failure gives "", and a longer
    // path is cut short.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n < 0) n = 0;
    path[n] = 0;
    return path;
}

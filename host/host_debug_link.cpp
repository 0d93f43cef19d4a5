// host_debug_link.cpp - debugger socket transport.
#include "host/host_debug_link.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

bool gDebuggerAttached = false;

namespace {
int gDebugFd = -1;

void Detach() {
    if (gDebugFd >= 0) close(gDebugFd);
    gDebugFd = -1;
    gDebuggerAttached = false;
}

// Loops until every byte is out, retrying on EINTR; MSG_NOSIGNAL turns a closed peer into an error
// return instead of a SIGPIPE.
bool SendAll(const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = send(gDebugFd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}
}  // namespace

void HostDebugAttach() {
    const char* v = getenv("ZTX_DEBUG_FD");
    if (!v || !*v) return;
    char* end = nullptr;
    long fd = strtol(v, &end, 10);
    // Only a whole decimal number from 0 to 65535 is taken: "7x" leaves end on the 'x' and is
    // refused.
    if (*end != 0 || fd < 0 || fd > 65535) return;
    struct stat st;
    if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) return;
    gDebugFd = static_cast<int>(fd);
    fcntl(gDebugFd, F_SETFD, FD_CLOEXEC);  // not inherited by programs we start
    // Removed so that programs started later do not see the variable.
    unsetenv("ZTX_DEBUG_FD");
    gDebuggerAttached = true;
}

void HostDebugSend(const char* bytes, size_t n) {
    if (!gDebuggerAttached) return;
    uint32_t len = static_cast<uint32_t>(n);
    // The length goes low byte first: a 300-byte message gets the header 44, 1, 0, 0.
    unsigned char header[4] = {static_cast<unsigned char>(len), static_cast<unsigned char>(len >> 8),
                               static_cast<unsigned char>(len >> 16), static_cast<unsigned char>(len >> 24)};
    if (!SendAll(reinterpret_cast<const char*>(header), 4) || !SendAll(bytes, n)) {
        Detach();
        return;
    }
    char reply;
    // Retries only on EINTR; one byte keeps the link whatever its value, while an end of stream or
    // an error detaches.
    for (;;) {
        ssize_t r = recv(gDebugFd, &reply, 1, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r != 1) Detach();
        return;
    }
}

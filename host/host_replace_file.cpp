// host_replace_file.cpp - whole-file rewrites through a file beside the old one.
//
// The new file is created exclusively (never through a link planted under its
// name) with the mode a newly created file gets, written, flushed to the disk
// and renamed over the target; rename replaces a link at the target, not what
// it points to, as deleting and creating anew would. A device, pipe or socket
// at the target is written in place: it has no contents to protect.
#include "host/host_replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/host_files.h"

namespace {

bool IsSpecial(mode_t m) { return S_ISCHR(m) || S_ISBLK(m) || S_ISFIFO(m) || S_ISSOCK(m); }

// Opens a fresh file named target + ".~" + number beside the target.
int CreateBeside(const char* target, char* name) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        int n = snprintf(name, kPathMax, "%s.~%ld.%u", target, static_cast<long>(getpid()), counter++);
        if (n < 0 || static_cast<size_t>(n) >= kPathMax) return -1;
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool HostReplaceBegin(const char* path, HostReplacement* r) {
    r->fd = -1;
    r->direct = false;
    r->failed = false;
    r->temporary[0] = 0;
    if (!path || !*path || strlen(path) >= kPathMax) return false;
    strcpy(r->target, path);
    struct stat st;
    if (lstat(path, &st) == 0) {
        if (IsSpecial(st.st_mode)) {
            // O_NONBLOCK: a pipe without a reader refuses at once instead of hanging.
            r->fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (r->fd < 0) return false;
            fcntl(r->fd, F_SETFL, fcntl(r->fd, F_GETFL) & ~O_NONBLOCK);
            r->direct = true;
            return true;
        }
        if (HostIsHeldOpen(path)) return false;
        // A folder gives way at the commit, and only when it is empty.
    }
    r->fd = CreateBeside(path, r->temporary);
    return r->fd >= 0;
}

void HostReplaceWrite(HostReplacement* r, const void* data, size_t n) {
    if (r->failed || n == 0) return;
    if (r->fd < 0 || !HostWriteAll(r->fd, data, n)) r->failed = true;
}

bool HostReplaceCommit(HostReplacement* r) {
    bool ok = r->fd >= 0 && !r->failed;
    if (!r->direct && ok && fsync(r->fd) != 0) ok = false;
    if (r->fd >= 0 && close(r->fd) != 0) ok = false;
    r->fd = -1;
    if (r->direct) return ok;
    if (ok) {
        struct stat st;
        if (lstat(r->target, &st) == 0 && S_ISDIR(st.st_mode) && rmdir(r->target) != 0) ok = false;
    }
    if (ok && rename(r->temporary, r->target) != 0) ok = false;
    if (!ok && r->temporary[0]) unlink(r->temporary);
    r->temporary[0] = 0;
    return ok;
}

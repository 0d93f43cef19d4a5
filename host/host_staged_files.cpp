// host_staged_files.cpp - temporary files beside their final name, renamed on
// completion.
//
// The suffix holds the process id and a counter; a name already taken (left
// by another process) is skipped, so the temporary file is always new and a
// link planted under that name is never followed.
#include "host/host_staged_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/host_paths.h"

namespace {

struct StagedState {
    uint32_t counter;
};
StagedState gStaged;

constexpr int kAttempts = 64;

bool IsEmptyFolder(const char* path) {
    DIR* d = opendir(path);
    if (!d) return false;
    bool empty = true;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(d);
    return empty;
}

}  // namespace

HostTargetKind HostWriteTarget(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT ? kHostTargetFree : kHostTargetBlocked;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return kHostTargetSpecial;
    if (S_ISDIR(st.st_mode)) return IsEmptyFolder(path) ? kHostTargetFree : kHostTargetBlocked;
    return kHostTargetFree;
}

int HostCreateStaged(const char* path, char* stagedOut) {
    for (int i = 0; i < kAttempts; ++i) {
        int n = snprintf(stagedOut, kPathMax, "%s.%d-%u.part", path, static_cast<int>(getpid()), ++gStaged.counter);
        if (n < 0 || static_cast<size_t>(n) >= kPathMax) break;
        int fd = open(stagedOut, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    stagedOut[0] = 0;
    return -1;
}

bool HostCommitStaged(int fd, const char* staged, const char* path) {
    bool ok = close(fd) == 0;
    struct stat st;
    if (ok && lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) ok = rmdir(path) == 0;
    if (ok) ok = rename(staged, path) == 0;
    if (!ok) unlink(staged);
    return ok;
}

void HostDiscardStaged(int fd, const char* staged) {
    close(fd);
    unlink(staged);
}

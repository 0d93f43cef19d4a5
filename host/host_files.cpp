// host_files.cpp - the process-wide table of files held open "with no sharing".
#include "host/host_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The descriptor finds the entry when closing; device and inode identify the file whatever path
// reached it.
struct HeldFile {
    int fd;
    dev_t dev;
    ino_t ino;
};

// The engine holds few files at once (8 channels, the log, a copy, an INI):
// a small flat table is enough.
constexpr int kMaxHeld = 64;
struct HeldTable {
    HeldFile files[kMaxHeld];
    int count;
};
HeldTable gHeld;

// A linear search by device and inode, so two paths to one file, such as a hard link, match the
// same entry.
bool IsHeld(dev_t dev, ino_t ino) {
    for (int i = 0; i < gHeld.count; ++i)
        if (gHeld.files[i].dev == dev && gHeld.files[i].ino == ino) return true;
    return false;
}

bool IsSpecial(mode_t m) { return S_ISCHR(m) || S_ISBLK(m) || S_ISFIFO(m) || S_ISSOCK(m); }

}  // namespace

bool HostRemoveForCreate(const char* path) {
    struct stat st;
    // lstat, so a symbolic link is removed itself and not its target; a missing path counts as
    // free, any other lstat failure does not.
    if (lstat(path, &st) != 0) return errno == ENOENT;
    if (IsSpecial(st.st_mode)) return true;
    if (S_ISDIR(st.st_mode)) return rmdir(path) == 0;
    return unlink(path) == 0;
}

bool HostIsHeldOpen(const char* path) {
    struct stat st;
    // stat follows links, so a link to a held file also answers true.
    return path && stat(path, &st) == 0 && IsHeld(st.st_dev, st.st_ino);
}

int HostOpenExclusive(const char* path, HostOpenMode mode, HostOpenError* error, bool noFollow) {
    *error = kHostOk;
    if (!path || !*path) { *error = kHostNotFound; return -1; }
    int nf = noFollow ? O_NOFOLLOW : 0;
    struct stat st;
    bool exists = (noFollow ? lstat(path, &st) : stat(path, &st)) == 0;
    // This refusal comes before anything is opened or removed; with kHostCreateAlways a held file
    // would otherwise be deleted first.
    if (exists && !S_ISDIR(st.st_mode) && !IsSpecial(st.st_mode) && IsHeld(st.st_dev, st.st_ino)) {
        *error = kHostShared;
        return -1;
    }
    int fd = -1;
    switch (mode) {
    case kHostOpenRead:
        if (!exists) { *error = kHostNotFound; return -1; }
        if (S_ISDIR(st.st_mode)) { *error = kHostDenied; return -1; }
        fd = open(path, O_RDONLY | O_CLOEXEC | nf);
        if (fd < 0) { *error = kHostDenied; return -1; }
        break;
    case kHostCreateAlways:
        if (exists && IsSpecial(st.st_mode)) {
            fd = open(path, O_RDWR | O_CLOEXEC | nf);
        } else {
            // The old entry goes first; O_EXCL then fails the open rather than reuse anything that
            // appears at the path meanwhile. Both failures are reported as kHostNotFound.
            if (exists && !HostRemoveForCreate(path)) { *error = kHostNotFound; return -1; }
            fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | nf, 0666);
        }
        if (fd < 0) { *error = kHostNotFound; return -1; }
        break;
    case kHostOpenAlways:
        if (exists && S_ISDIR(st.st_mode)) { *error = kHostNotFound; return -1; }
        if (exists) {
            fd = open(path, O_WRONLY | O_CLOEXEC | nf);
        } else {
            fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | nf, 0666);
        }
        if (fd < 0) { *error = kHostNotFound; return -1; }
        break;
    }
    // The file is identified again from the open descriptor; when the table already has 64
    // entries, the descriptor is closed and kHostDenied returned.
    if (fstat(fd, &st) != 0 || gHeld.count >= kMaxHeld) {
        close(fd);
        *error = kHostDenied;
        return -1;
    }
    // Another path to the same file may have been opened in between (a link).
    if (IsSpecial(st.st_mode)) return fd;  // devices and pipes are not held
    if (IsHeld(st.st_dev, st.st_ino)) {
        close(fd);
        *error = kHostShared;
        return -1;
    }
    gHeld.files[gHeld.count++] = HeldFile{fd, st.st_dev, st.st_ino};
    return fd;
}

int HostOpenOwnedForAppend(const char* path, HostOpenError* error) {
    *error = kHostOk;
    if (!path || !*path || gHeld.count >= kMaxHeld) { *error = kHostNotFound; return -1; }
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = open(path, kFlags);
    // Created only when the first open found nothing, and with O_EXCL, so a file or link appearing
    // in between makes it fail.
    if (fd < 0 && errno == ENOENT) fd = open(path, kFlags | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        // A link (ELOOP), a pipe without reader (ENXIO), a file of another
        // user we may not write (EACCES), a folder (EISDIR): not ours.
        *error = (errno == ELOOP || errno == ENXIO || errno == EACCES || errno == EISDIR || errno == EPERM)
                     ? kHostDenied
                     : kHostNotFound;
        return -1;
    }
    struct stat st;
    // A regular file owned by the effective user is required; a FIFO, a device or another user's
    // file is closed and refused.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        *error = kHostDenied;
        return -1;
    }
    if (IsHeld(st.st_dev, st.st_ino)) {
        close(fd);
        *error = kHostShared;
        return -1;
    }
    // F_SETFL replaces the status flags, so setting only O_APPEND clears the O_NONBLOCK used for
    // the open.
    fcntl(fd, F_SETFL, O_APPEND);  // writes to a regular file may block as usual
    gHeld.files[gHeld.count++] = HeldFile{fd, st.st_dev, st.st_ino};
    return fd;
}

int HostCloseExclusive(int fd) {
    for (int i = 0; i < gHeld.count; ++i) {
        if (gHeld.files[i].fd == fd) {
            // The last entry moves into the freed slot, so the table's order is not kept; a
            // descriptor not in the table is simply closed.
            gHeld.files[i] = gHeld.files[--gHeld.count];
            break;
        }
    }
    return close(fd);
}

int64_t HostFileSize(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool HostWriteAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write of zero bytes would repeat forever, so it counts as a failure.
        if (w == 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

int64_t HostRead(int fd, void* data, size_t n) {
    for (;;) {
        ssize_t r = read(fd, data, n);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

int64_t HostSeek(int fd, int64_t offset) {
    if (offset < 0) return -1;
    return static_cast<int64_t>(lseek(fd, static_cast<off_t>(offset), SEEK_SET));
}

int64_t HostSeekEnd(int fd) { return static_cast<int64_t>(lseek(fd, 0, SEEK_END)); }

bool HostIsFolder(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostIsExistingFile(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool HostMakePrivateFolder(const char* parent, const char* prefix, char* out) {
    out[0] = 0;
    char path[1024];
    int n = snprintf(path, sizeof path, "%s%sXXXXXX", parent, prefix);
    // n counts parent, prefix and the six X's; two more bytes are needed for the trailing '/' and
    // the terminator. With "/tmp/" and "run", n is 14, out[14] is '/' and out[15] is 0.
    if (n < 0 || static_cast<size_t>(n) + 2 > sizeof path) return false;
    if (!mkdtemp(path)) return false;  // mode 0700
    memcpy(out, path, static_cast<size_t>(n));
    out[n] = '/';
    out[n + 1] = 0;
    return true;
}

void HostRemovePrivateFolder(const char* path) {
    // O_NOFOLLOW and O_DIRECTORY make the open fail on a link or on anything that is not a folder,
    // and then nothing is removed.
    int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    // On success fdopendir takes over the descriptor and closedir closes it; otherwise it is
    // closed directly.
    if (DIR* listing = fdopendir(folder)) {
        while (const struct dirent* entry = readdir(listing)) {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
            // An entry that cannot be unlinked is tried as a folder; a folder that is not empty
            // stays, and the final rmdir then fails too.
            if (unlinkat(dirfd(listing), entry->d_name, 0) != 0)
                unlinkat(dirfd(listing), entry->d_name, AT_REMOVEDIR);
        }
        closedir(listing);
    } else {
        close(folder);
    }
    rmdir(path);
}

// host_folders.cpp - stat, unlink, rmdir, mkdir, the working folder and
// directory listing on Linux.
#include "host/host_folders.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/host_paths.h"

namespace {

// Maps a stat mode to a node kind: regular file, folder, link, then pipe or socket as a stream,
// and every other kind (character and block devices included) as kHostNodeDevice.
HostNodeKind KindOf(mode_t m) {
    if (S_ISREG(m)) return kHostNodeFile;
    if (S_ISDIR(m)) return kHostNodeFolder;
    if (S_ISLNK(m)) return kHostNodeLink;
    if (S_ISFIFO(m) || S_ISSOCK(m)) return kHostNodeStream;
    return kHostNodeDevice;
}

// rc is the return of stat, lstat or fstat; errno is read here, so nothing may run between that
// call and Fill that could change it. A failure leaves size and time at 0 with kind none.
bool Fill(int rc, const struct stat& st, HostFileInfo* info) {
    if (rc != 0) {
        *info = HostFileInfo{kHostNodeNone, 0, 0, errno};
        return false;
    }
    *info = HostFileInfo{KindOf(st.st_mode), static_cast<int64_t>(st.st_size),
                         static_cast<int64_t>(st.st_mtime), 0};
    return true;
}

// A folder entry, following symbolic links (a link to a folder lists as a folder).
bool IsFolderEntry(int folderFd, const struct dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    // Links and filesystems that report no type need a real status call; any other known type is
    // not a folder.
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat st;
    // Flag 0 follows links, so a dangling link or an entry that cannot be read counts as not a
    // folder.
    return fstatat(folderFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool HostPathInfo(const char* path, HostFileInfo* info) {
    struct stat st;
    return Fill(stat(path, &st), st, info);
}

bool HostLinkInfo(const char* path, HostFileInfo* info) {
    struct stat st;
    return Fill(lstat(path, &st), st, info);
}

bool HostOpenInfo(int fd, HostFileInfo* info) {
    struct stat st;
    return Fill(fstat(fd, &st), st, info);
}

const char* HostErrorText(int32_t error) { return strerror(error); }

bool HostRemoveFolder(const char* path) { return rmdir(path) == 0; }

bool HostRemoveFile(const char* path) { return unlink(path) == 0; }

// The 0777 mode is reduced by the process umask, e.g. umask 022 gives 0755.
bool HostMakeFolder(const char* path) { return mkdir(path, 0777) == 0; }

bool HostWorkingFolder(char* out) {
    // getcwd fails when the path needs more than kPathMax bytes; out is then emptied.
    if (getcwd(out, kPathMax)) return true;
    out[0] = 0;
    return false;
}

bool HostSetWorkingFolder(const char* path) { return chdir(path) == 0; }

bool HostListFolder(const char* path, HostFolderVisitor visit, void* context) {
    DIR* folder = opendir(path);
    if (!folder) return false;
    while (const struct dirent* entry = readdir(folder))
        visit(context, entry->d_name, IsFolderEntry(dirfd(folder), entry));
    closedir(folder);
    return true;
}

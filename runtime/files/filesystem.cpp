// filesystem.cpp - file and folder commands on POSIX: existence, delete, make
// folder, working folder, copy, listing, time, size, the file dialog (zenity as
// a separate process) and slash conversion.
//
// Depends on: runtime/files/filesystem.h, runtime/files/file_channels.h,
// runtime/files/memory_files.h, runtime/core/rt_alloc.h, runtime/diag/errors.h,
// host/host_paths.h, host/host_files.h; zenity at run time for FileRequester (optional).
#include "runtime/files/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "host/host_files.h"
#include "host/host_paths.h"
#include "runtime/core/rt_alloc.h"
#include "runtime/diag/errors.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/memory_files.h"

extern char** environ;

namespace {

constexpr int32_t kCopyBlock = 4096;
constexpr const char kNoFile[] = "NO_FILE";

// ---- paths ------------------------------------------------------------------

// The program's path in the 1024-byte buffer with "/" separators; false when it
// does not fit (or is empty).
bool ToHostPath(const RtString& path, char* out) {
    return path.length > 0 && HostPath(path.buffer, path.length, out);
}

bool IsMemoryName(const RtString& name) { return IsMemoryFileName(name.c_str()); }

// Pipes and sockets cannot be opened for reading without blocking or failing;
// commands that open a file refuse them up front.
bool IsStreamNode(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Opens an existing file for reading with no sharing and takes its status.
bool StatHeldOpen(const RtString& path, struct stat* st) {
    char host[kPathMax];
    if (!ToHostPath(path, host) || IsStreamNode(host)) return false;
    HostOpenError error;
    int fd = HostOpenExclusive(host, kHostOpenRead, &error);
    if (fd < 0) return false;
    bool ok = fstat(fd, st) == 0;
    HostCloseExclusive(fd);
    return ok;
}

// The working folder with a trailing "/" (empty when it does not fit).
RtString WorkingFolder() {
    char folder[kPathMax];
    if (!getcwd(folder, sizeof folder)) return RtString();
    size_t n = strlen(folder);
    if (n == 0 || folder[n - 1] != '/') {
        if (n + 1 >= sizeof folder) return RtString();
        folder[n++] = '/';
        folder[n] = 0;
    }
    return RtString(folder, static_cast<uint32_t>(n));
}

// ---- name matching and slashes ------------------------------------------

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// One pattern character against one name character: "?" takes anything but ".".
bool CharMatches(char p, char c) { return p == '?' ? c != '.' : FoldAscii(p) == FoldAscii(c); }

void SlashesForward(RtString& text) {
    for (uint32_t i = 0; i < text.length; ++i)
        if (text.buffer[i] == '\\') text.buffer[i] = '/';
}

// ---- name list for the listing ---------------------------------------------

// Growable list of names: room for 512, then the next multiple of 128 above
// the count needed.
struct NameList {
    RtString* items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    NameList() = default;
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;
    ~NameList() {
        for (uint32_t i = 0; i < count; ++i) items[i].~RtString();
        RtFree(items);
    }

    void Add(const char* name) {
        if (count == capacity) Grow(count + 1);
        new (&items[count]) RtString(name);
        ++count;
    }

    void Grow(uint32_t needed) {
        uint32_t room = std::max<uint32_t>(512, (needed / 128 + 1) * 128);
        RtString* next = static_cast<RtString*>(RtAlloc(sizeof(RtString) * room));
        for (uint32_t i = 0; i < count; ++i) {
            new (&next[i]) RtString(std::move(items[i]));
            items[i].~RtString();
        }
        RtFree(items);
        items = next;
        capacity = room;
    }

    // Case-insensitive order; names equal but for case fall back to byte order
    // so that the listing is the same on every run.
    void Sort() {
        std::sort(items, items + count, [](const RtString& a, const RtString& b) {
            int c = strcasecmp(a.c_str(), b.c_str());
            return c != 0 ? c < 0 : strcmp(a.c_str(), b.c_str()) < 0;
        });
    }
};

// A folder entry, following symbolic links (a link to a folder lists as a folder).
bool IsFolderEntry(int folderFd, const struct dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat st;
    return fstatat(folderFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// ---- file dialog -------------------------------------------------------------

// Arguments for zenity: program, mode, start folder, one filter per
// "description|pattern" pair of the filter text (";" between patterns becomes
// the blank zenity expects).
struct DialogArguments {
    static constexpr int kMax = 4 + static_cast<int>(kPathMax) / 2 + 1;
    RtString text[kMax];
    char* argv[kMax + 1];
    int count = 0;

    void Add(const RtString& s) {
        if (count < kMax) text[count++] = s;
    }

    void AddFilters(const RtString& filter) {
        char copy[kPathMax + 1];
        uint32_t n = std::min<uint32_t>(filter.length, kPathMax);
        memcpy(copy, filter.buffer, n);
        copy[n] = 0;
        char* cursor = copy;
        while (*cursor) {
            char* description = cursor;
            char* bar = strchr(description, '|');
            if (!bar) break;
            *bar = 0;
            char* pattern = bar + 1;
            char* end = strchr(pattern, '|');
            cursor = end ? end + 1 : pattern + strlen(pattern);
            if (end) *end = 0;
            for (char* p = pattern; *p; ++p)
                if (*p == ';') *p = ' ';
            if (*pattern) Add(RtString("--file-filter=") + description + " | " + pattern);
        }
    }

    char** Build() {
        for (int i = 0; i < count; ++i) argv[i] = text[i].buffer;
        argv[count] = nullptr;
        return argv;
    }
};

// Runs the dialog program and collects what it prints (at most kPathMax bytes
// are kept; *overflow reports more). Returns the exit status, or -1 when the
// program could not be started.
int RunDialog(char** argv, char* out, size_t* outLength, bool* overflow) {
    *outLength = 0;
    *overflow = false;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return -1;
    }
    char chunk[512];
    for (;;) {
        ssize_t r = read(pipeFds[0], chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        size_t take = std::min(static_cast<size_t>(r), kPathMax - *outLength);
        memcpy(out + *outLength, chunk, take);
        *outLength += take;
        if (take < static_cast<size_t>(r)) *overflow = true;
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// ---- existence, delete, make folder -------------------------------------------

int32_t DoesFileExist(const RtString& path) {
    ChannelsFlushAll();
    char host[kPathMax];
    struct stat st;
    if (!ToHostPath(path, host) || stat(host, &st) != 0) return 0;
    return S_ISDIR(st.st_mode) ? 0 : 1;
}

int32_t DoesDirExist(const RtString& path) {
    ChannelsFlushAll();
    char host[kPathMax];
    struct stat st;
    if (!ToHostPath(path, host) || stat(host, &st) != 0) return 0;
    return S_ISDIR(st.st_mode) ? 1 : 0;
}

int32_t KillFile(const RtString& path) {
    ChannelsFlushAll();
    char host[kPathMax];
    struct stat st;
    if (!ToHostPath(path, host) || lstat(host, &st) != 0) return 0;
    int rc = S_ISDIR(st.st_mode) ? rmdir(host) : unlink(host);
    return rc == 0 ? 1 : 0;
}

int32_t RenameFile(const RtString& source, const RtString& destination) {
    ChannelsFlushAll();
    ClearError();
    char from[kPathMax];
    char to[kPathMax];
    struct stat st;
    bool ok = !IsMemoryName(source) && !IsMemoryName(destination) && ToHostPath(source, from) &&
              ToHostPath(destination, to) && lstat(from, &st) == 0 && !S_ISDIR(st.st_mode) &&
              rename(from, to) == 0;
    if (!ok) {
        RuntimeError(kErrNoSuchFile);
        return 0;
    }
    return 1;
}

int32_t CreateDir(const RtString& path) {
    ChannelsFlushAll();
    char host[kPathMax];
    if (!ToHostPath(path, host)) return 0;
    return mkdir(host, 0777) == 0 ? 1 : 0;
}

// ---- working folder -------------------------------------------------------------

RtString GetCurrentDir() {
    ChannelsFlushAll();
    return WorkingFolder();
}

double SetCurrentDir(RtString& path) {
    ChannelsFlushAll();
    ClearError();
    SlashesForward(path);
    char host[kPathMax];
    if (!ToHostPath(path, host) || chdir(host) != 0) {
        RuntimeError(kErrNoSuchFile);
        return 0;
    }
    return 1;
}

// ---- copy ---------------------------------------------------------------------------

void CopyFile(const RtString& source, const RtString& destination) {
    ChannelsFlushAll();
    ClearError();
    FileChannel from{-1, nullptr, 0, 0, nullptr};
    char sourceHost[kPathMax];
    bool sourceOpen = false;
    if (IsMemoryName(source)) {
        sourceOpen = ChannelOpenRead(from, source);
    } else if (ToHostPath(source, sourceHost) && !IsStreamNode(sourceHost)) {
        sourceOpen = ChannelOpenRead(from, RtString(sourceHost));
    }
    int to = -1;
    char destinationHost[kPathMax];
    if (sourceOpen && !IsMemoryName(destination) && ToHostPath(destination, destinationHost)) {
        HostOpenError error;
        to = HostOpenExclusive(destinationHost, kHostCreateAlways, &error);
    }
    if (!sourceOpen || to < 0) {
        RuntimeError(kErrNoSuchFile);
        if (sourceOpen) ChannelClose(from);
        return;
    }

    uint8_t block[kCopyBlock];
    bool complete = true;
    for (int64_t offset = 0; offset < from.size; offset += kCopyBlock) {
        int64_t n = std::min<int64_t>(kCopyBlock, from.size - offset);
        if (!ChannelReadBytes(from, block, n) || !HostWriteAll(to, block, static_cast<size_t>(n))) {
            complete = false;
            break;
        }
    }
    // A destination that is a device or pipe was written as it is and stays.
    struct stat st;
    bool regular = fstat(to, &st) == 0 && S_ISREG(st.st_mode);
    ChannelClose(from);
    HostCloseExclusive(to);
    if (!complete && regular) unlink(destinationHost);
}

// ---- listing --------------------------------------------------------------------------

bool FilePatternMatch(const char* pattern, const char* name) {
    if (strcmp(pattern, "*.*") == 0) return true;
    const char* star = nullptr;    // pattern just after the most recent "*"
    const char* resume = nullptr;  // last name position that "*" was tried at
    while (*name) {
        if (*pattern == '*') {
            star = ++pattern;
            resume = name;
        } else if (*pattern && CharMatches(*pattern, *name)) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

double GetFileList(const RtString& pattern, RtArray<RtString>& names) {
    ChannelsFlushAll();
    NameList folders;
    NameList files;
    RtString here = WorkingFolder();
    DIR* folder = here.empty() ? nullptr : opendir(here.c_str());
    if (!folder) {
        Redim(names, 0, 0, 0, 0);
        return 0;
    }
    while (const struct dirent* entry = readdir(folder)) {
        if (IsFolderEntry(dirfd(folder), entry))
            folders.Add(entry->d_name);
        else if (FilePatternMatch(pattern.c_str(), entry->d_name))
            files.Add(entry->d_name);
    }
    closedir(folder);
    folders.Sort();
    files.Sort();
    int32_t total = static_cast<int32_t>(folders.count + files.count);
    Redim(names, total, 0, 0, 0);
    for (uint32_t i = 0; i < folders.count; ++i) names.At(static_cast<int32_t>(i)) = folders.items[i];
    for (uint32_t i = 0; i < files.count; ++i)
        names.At(static_cast<int32_t>(folders.count + i)) = files.items[i];
    return static_cast<double>(folders.count) * 65536.0 + static_cast<double>(files.count);
}

// ---- time and size -------------------------------------------------------------------

RtString FileTime(const RtString& path) {
    ChannelsFlushAll();
    ClearError();
    struct stat st;
    struct tm local;
    time_t seconds = 0;
    bool ok = !IsMemoryName(path) && StatHeldOpen(path, &st);
    if (ok) {
        seconds = st.st_mtime;
        ok = localtime_r(&seconds, &local) != nullptr;
    }
    if (!ok) {
        RuntimeError(kErrNoSuchFile);
        return RtString();
    }
    char text[64];
    int n = snprintf(text, sizeof text, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return RtString(text, static_cast<uint32_t>(n));
}

int64_t FileSize(const RtString& path) {
    ChannelsFlushAll();
    ClearError();
    if (IsMemoryName(path)) {
        // Only a name of a live block counts; its size is the one in the name.
        const uint8_t* data = nullptr;
        int64_t size = 0;
        if (path.length == strlen(path.c_str()) && MemoryFileResolve(path.c_str(), &data, &size)) return size;
        RuntimeError(kErrNoSuchFile);
        return 0;
    }
    struct stat st;
    if (!StatHeldOpen(path, &st)) {
        RuntimeError(kErrNoSuchFile);
        return 0;
    }
    return static_cast<int64_t>(st.st_size);
}

// ---- file dialog -------------------------------------------------------------------------

RtString FileRequester(int32_t openFlag, const RtString& filter) {
    ChannelsFlushAll();
    char folder[kPathMax];
    bool haveFolder = getcwd(folder, sizeof folder) != nullptr;

    DialogArguments args;
    args.Add("zenity");
    args.Add("--file-selection");
    if (openFlag == 0) args.Add("--save");
    if (haveFolder) args.Add(RtString("--filename=") + folder + "/");
    args.AddFilters(filter);

    char chosen[kPathMax];
    size_t length = 0;
    bool overflow = false;
    int status = RunDialog(args.Build(), chosen, &length, &overflow);

    // The dialog runs in its own process; put the working folder back all the same.
    if (haveFolder && chdir(folder) != 0) { /* the folder is gone; nothing to restore */ }

    while (length > 0 && (chosen[length - 1] == '\n' || chosen[length - 1] == '\r')) --length;
    if (status != 0 || overflow || length == 0) return RtString(kNoFile);
    RtString result(chosen, static_cast<uint32_t>(length));
    SlashesForward(result);
    return result;
}

// ---- slashes --------------------------------------------------------------------------------

int32_t ForwardSlashes(RtString& text) {
    ChannelsFlushAll();
    SlashesForward(text);
    return Len(text);
}

// filesystem.cpp - file and folder commands: existence, delete, make folder,
// working folder, copy, listing, time, size, the file dialog and slash
// conversion.
//
// The file dialog is zenity run as a separate process; without it the dialog
// answers as cancelled.
#include "runtime/files/filesystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/host_clock.h"
#include "host/host_files.h"
#include "host/host_folders.h"
#include "host/host_paths.h"
#include "host/host_process.h"
#include "runtime/core/rt_list.h"
#include "runtime/diag/errors.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/memory_files.h"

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
    HostFileInfo info;
    return HostPathInfo(path, &info) && info.kind == kHostNodeStream;
}

// Opens an existing file for reading with no sharing and takes its status.
bool StatHeldOpen(const RtString& path, HostFileInfo* info) {
    char host[kPathMax];
    if (!ToHostPath(path, host) || IsStreamNode(host)) return false;
    HostOpenError error;
    int fd = HostOpenExclusive(host, kHostOpenRead, &error);
    if (fd < 0) return false;
    bool ok = HostOpenInfo(fd, info);
    HostCloseExclusive(fd);
    return ok;
}

// The working folder with a trailing "/" (empty when it does not fit).
RtString WorkingFolder() {
    char folder[kPathMax];
    if (!HostWorkingFolder(folder)) return RtString();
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

// ---- names for the listing ---------------------------------------------------

// ASCII letters folded, then byte order for names equal but for case, so that
// the listing is the same on every run.
bool NameBefore(const RtString& a, const RtString& b) {
    int c = CompareNoCaseZ(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : strcmp(a.c_str(), b.c_str()) < 0;
}

void SortNames(RtList<RtString>& names) { std::sort(names.items, names.items + names.count, NameBefore); }

struct Listing {
    const char* pattern;
    RtList<RtString> folders;
    RtList<RtString> files;
};

void ListEntry(void* context, const char* name, bool isFolder) {
    Listing& listing = *static_cast<Listing*>(context);
    if (isFolder) listing.folders.Append(RtString(name));
    else if (FilePatternMatch(listing.pattern, name)) listing.files.Append(RtString(name));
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

}  // namespace

// ---- existence, delete, make folder -------------------------------------------

int32_t DoesFileExist(const RtString& path) {
    ChannelsFlushAll();
    char host[kPathMax];
    HostFileInfo info;
    if (!ToHostPath(path, host) || !HostPathInfo(host, &info)) return 0;
    return info.kind == kHostNodeFolder ? 0 : 1;
}

int32_t DoesDirExist(const RtString& path) {
    ChannelsFlushAll();
    char host[kPathMax];
    HostFileInfo info;
    if (!ToHostPath(path, host) || !HostPathInfo(host, &info)) return 0;
    return info.kind == kHostNodeFolder ? 1 : 0;
}

int32_t KillFile(const RtString& path) {
    ChannelsFlushAll();
    char host[kPathMax];
    HostFileInfo info;
    if (!ToHostPath(path, host) || !HostLinkInfo(host, &info)) return 0;
    bool done = info.kind == kHostNodeFolder ? HostRemoveFolder(host) : HostRemoveFile(host);
    return done ? 1 : 0;
}

int32_t RenameFile(const RtString& source, const RtString& destination) {
    ChannelsFlushAll();
    ClearError();
    char from[kPathMax];
    char to[kPathMax];
    HostFileInfo info;
    bool ok = !IsMemoryName(source) && !IsMemoryName(destination) && ToHostPath(source, from) &&
              ToHostPath(destination, to) && HostLinkInfo(from, &info) && info.kind != kHostNodeFolder &&
              HostRename(from, to);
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
    return HostMakeFolder(host) ? 1 : 0;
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
    if (!ToHostPath(path, host) || !HostSetWorkingFolder(host)) {
        RuntimeError(kErrNoSuchFile);
        return 0;
    }
    return 1;
}

// ---- copy ---------------------------------------------------------------------------

void CopyFile(const RtString& sourcePath, const RtString& destination) {
    ChannelsFlushAll();
    ClearError();
    RtString source = ResolveReadPath(sourcePath);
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
    HostFileInfo info;
    bool regular = HostOpenInfo(to, &info) && info.kind == kHostNodeFile;
    ChannelClose(from);
    HostCloseExclusive(to);
    if (!complete && regular) HostRemoveFile(destinationHost);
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
    Listing listing;
    listing.pattern = pattern.c_str();
    RtString here = WorkingFolder();
    if (here.empty() || !HostListFolder(here.c_str(), ListEntry, &listing)) {
        Redim(names, 0, 0, 0, 0);
        return 0;
    }
    RtList<RtString>& folders = listing.folders;
    RtList<RtString>& files = listing.files;
    SortNames(folders);
    SortNames(files);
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
    HostFileInfo info;
    std::tm local;
    bool ok = !IsMemoryName(path) && StatHeldOpen(path, &info) && HostCalendar(info.modified, false, &local);
    if (!ok) {
        RuntimeError(kErrNoSuchFile);
        return RtString();
    }
    char text[64];
    int n = snprintf(text, sizeof text, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return RtString(text, static_cast<uint32_t>(n));
}

int64_t FileSize(const RtString& requested) {
    ChannelsFlushAll();
    ClearError();
    RtString path = ResolveReadPath(requested);
    if (IsMemoryName(path)) {
        // Only a name of a live block counts; its size is the one in the name.
        const uint8_t* data = nullptr;
        int64_t size = 0;
        if (path.length == strlen(path.c_str()) && MemoryFileResolve(path.c_str(), &data, &size)) return size;
        RuntimeError(kErrNoSuchFile);
        return 0;
    }
    HostFileInfo info;
    if (!StatHeldOpen(path, &info)) {
        RuntimeError(kErrNoSuchFile);
        return 0;
    }
    return info.size;
}

// ---- file dialog -------------------------------------------------------------------------

namespace {
DialogWindowHandlers gDialogWindow;
}  // namespace

void SetDialogWindowHandlers(const DialogWindowHandlers& handlers) { gDialogWindow = handlers; }

RtString FileRequester(int32_t openFlag, const RtString& filter) {
    ChannelsFlushAll();
    char folder[kPathMax];
    bool haveFolder = HostWorkingFolder(folder);

    DialogArguments args;
    args.Add("zenity");
    args.Add("--file-selection");
    if (openFlag == 0) args.Add("--save");
    if (haveFolder) args.Add(RtString("--filename=") + folder + "/");
    args.AddFilters(filter);

    char chosen[kPathMax];
    size_t length = 0;
    bool overflow = false;
    if (gDialogWindow.hide) gDialogWindow.hide();
    int32_t status = HostRunCapture(args.Build(), chosen, sizeof chosen, &length, &overflow);

    // The dialog runs in its own process; put the working folder back all the same.
    if (haveFolder && !HostSetWorkingFolder(folder)) { /* the folder is gone; nothing to restore */ }
    if (gDialogWindow.restore) gDialogWindow.restore();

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

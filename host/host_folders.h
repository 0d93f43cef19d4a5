// host_folders.h - what a path names and the folder commands: file status,
// removing, making folders, the working folder and folder listings.
//
// Paths are host paths (HostPath: "/" separators, at most kPathMax bytes).
#pragma once

#include <cstddef>
#include <cstdint>

enum HostNodeKind : uint8_t {
    kHostNodeNone,    // nothing there, or the status cannot be read
    kHostNodeFile,
    kHostNodeFolder,
    kHostNodeLink,    // only from HostLinkInfo
    kHostNodeStream,  // pipe or socket: opening it would block or fail
    kHostNodeDevice,
};

struct HostFileInfo {
    HostNodeKind kind;
    int64_t size;      // bytes
    int64_t modified;  // last write, seconds since 1970-01-01 UTC
    int32_t error;     // the system's error number when kind is kHostNodeNone
};

// Status of what the path names, through links / of the link itself / of an
// open descriptor. False (kind none, error set) when it cannot be read.
bool HostPathInfo(const char* path, HostFileInfo* info);
bool HostLinkInfo(const char* path, HostFileInfo* info);
bool HostOpenInfo(int fd, HostFileInfo* info);
// The system's text for an error number.
const char* HostErrorText(int32_t error);

// Removes an empty folder / a file or link (never what a link points at).
bool HostRemoveFolder(const char* path);
bool HostRemoveFile(const char* path);
// Makes one folder (the parent must exist).
bool HostMakeFolder(const char* path);

// The working folder into out (kPathMax bytes, no trailing "/" but for "/").
bool HostWorkingFolder(char* out);
bool HostSetWorkingFolder(const char* path);

// Calls visit for every entry of the folder ("." and ".." included) in the
// order the system lists them. isFolder follows symbolic links. False when the
// folder cannot be opened.
using HostFolderVisitor = void (*)(void* context, const char* name, bool isFolder);
bool HostListFolder(const char* path, HostFolderVisitor visit, void* context);

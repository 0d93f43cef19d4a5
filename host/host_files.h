// host_files.h - opening files "with no sharing" on Linux.
//
// Linux has no share modes, so the engine keeps a process-wide table of the
// files it holds open (device and inode). An open of a file already in the
// table is refused like a sharing violation. "Delete, then create anew" touches
// regular files, links and empty folders only; devices, pipes and sockets are
// opened as they are.
#pragma once

#include <cstddef>
#include <cstdint>

enum HostOpenMode {
    kHostOpenRead,         // existing file, read only
    kHostCreateAlways,     // remove what the path names (file, link, empty folder), create anew, read+write
    kHostOpenAlways,       // open for writing, create when missing
};

enum HostOpenError {
    kHostOk = 0,
    kHostNotFound,      // nothing there / cannot be created
    kHostShared,        // held open by this process already
    kHostDenied,        // exists but cannot be opened
};

// Returns a file descriptor, or -1 with *error set. noFollow: never through a
// symbolic link (files in shared folders), and a created file is created
// exclusively.
int HostOpenExclusive(const char* path, HostOpenMode mode, HostOpenError* error, bool noFollow = false);
// Opens a file in a folder other users can write to, for appending: never
// through a link and never blocking (a pipe planted there has no reader), and
// only when it is a regular file owned by this user; a missing file is created
// exclusively. Held in the table like HostOpenExclusive's files. -1 with *error:
// kHostDenied when something else stands at the path (the caller should write
// elsewhere), kHostShared when held already, kHostNotFound otherwise.
int HostOpenOwnedForAppend(const char* path, HostOpenError* error);
// Closes a descriptor opened by HostOpenExclusive and drops it from the table.
int HostCloseExclusive(int fd);
// Removes what the path names for a re-create: an empty folder, a file or a link;
// nothing for devices, pipes and sockets. Returns true when the path is free or
// names such a special file.
bool HostRemoveForCreate(const char* path);
// True when the path names a file this process holds open through the table.
bool HostIsHeldOpen(const char* path);
// Size of an open descriptor (-1 on failure).
int64_t HostFileSize(int fd);
// Writes all bytes (retrying short writes); false on failure.
bool HostWriteAll(int fd, const void* data, size_t n);
// Reads up to n bytes (retrying interrupted reads); -1 on failure.
int64_t HostRead(int fd, void* data, size_t n);
// Moves the descriptor's offset to `offset` from the start / to the end;
// returns the new offset, -1 on failure (negative offsets, pipes).
int64_t HostSeek(int fd, int64_t offset);
int64_t HostSeekEnd(int fd);
// True when the path names a folder (through links).
bool HostIsFolder(const char* path);

// True when the path names something that exists and is not a folder (through links).
bool HostIsExistingFile(const char* path);
// Creates a fresh folder only this user can enter, under `parent` (which ends
// in "/"), named `prefix` + six random characters; out (kPathMax bytes) receives
// its path with a trailing "/". False when it cannot be made.
bool HostMakePrivateFolder(const char* parent, const char* prefix, char* out);
// Removes a folder made by HostMakePrivateFolder: the files, links and empty
// folders directly inside it, then the folder itself.
void HostRemovePrivateFolder(const char* path);

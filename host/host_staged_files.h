// host_staged_files.h - files written under a temporary name beside the name
// they are meant for and renamed onto it when complete, so that a reader (or
// a failed writer) never leaves a half file under the final name.
#pragma once

#include <cstdint>

// What stands at a path, for deciding how to write to it.
enum HostTargetKind {
    kHostTargetFree,      // nothing there, a file, a link or an empty folder
    kHostTargetSpecial,   // a device, pipe or socket: written in place, never replaced
    kHostTargetBlocked,   // a folder with entries, or the status cannot be read
};
HostTargetKind HostWriteTarget(const char* path);

// Creates a new, empty file beside `path` (same folder, the name plus a unique
// suffix; created exclusively, never through a link) for reading and writing.
// Its path goes to `stagedOut` (kPathMax bytes). Returns the descriptor, -1
// when it cannot be made (the path is too long, the folder is not writable).
int HostCreateStaged(const char* path, char* stagedOut);
// Closes the staged file and moves it onto `path` in one step (an empty folder
// there is removed first). False, with the staged file removed, on failure.
bool HostCommitStaged(int fd, const char* staged, const char* path);
// Closes and removes a staged file that is not wanted.
void HostDiscardStaged(int fd, const char* staged);

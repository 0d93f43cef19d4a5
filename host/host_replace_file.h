// host_replace_file.h - rewriting a whole file so that it is never left
// half-written: the new text goes into a fresh file beside it, which then
// takes the old file's place in one step. A failure at any point leaves the
// old file as it was.
#pragma once

#include <cstddef>

#include "host/host_paths.h"

struct HostReplacement {
    int fd;                  // where the new text goes; -1 when none
    bool direct;             // a device, pipe or socket: written in place, nothing renamed
    bool failed;             // a write failed; Commit then discards the new file
    char target[kPathMax];
    char temporary[kPathMax];
};

// Starts replacing `path`. Refused (false) when the path names a file this
// process holds open, or no file can be made beside it. An empty folder of
// that name is removed when the new file takes its place; a folder that is not
// empty makes the commit fail.
bool HostReplaceBegin(const char* path, HostReplacement* r);
// Appends bytes; a failure is remembered for Commit.
void HostReplaceWrite(HostReplacement* r, const void* data, size_t n);
// Puts the new file in place; false (the old file whole, the new one gone)
// when anything failed. Always releases the replacement.
bool HostReplaceCommit(HostReplacement* r);

// filesystem.h - commands that act on files and folders by path: existence
// tests, delete, make folder, working folder, copy, folder listing, file time
// and size, the open/save dialog, and slash conversion.
//
// Paths may use "/" or "\\"; every "\\" becomes "/" before the system call and
// paths handed back use "/". A path that does not fit the 1024-byte path buffer
// is refused: the command fails (code 3 where the command reports errors).
// Every command first flushes held-back channel writes (ChannelsFlushAll), so
// what a program wrote is on disk before anything looks at it.
#pragma once

#include <cstdint>

#include "runtime/core/rt_array.h"
#include "runtime/core/rt_string.h"

// 1 when the path exists and is not a folder / is a folder, else 0.
int32_t DoesFileExist(const RtString& path);
int32_t DoesDirExist(const RtString& path);
// Removes an empty folder, or deletes anything else as a file. 1 done, 0 failed.
int32_t KillFile(const RtString& path);
// Gives a file a new name in one step: a reader of the destination sees either
// the old file or the new one, never a part. An existing destination file is
// replaced; a folder, a memory file or a move to another file system fails.
// 1 done; 0 with code 3 on failure.
int32_t RenameFile(const RtString& source, const RtString& destination);
// Creates one folder (the parent must exist). 1 done, 0 failed.
int32_t CreateDir(const RtString& path);
// The working folder with "/" separators, always ending in "/"; empty when it
// does not fit the path buffer.
RtString GetCurrentDir();
// Rewrites the caller's variable with "\\" turned into "/", then changes the
// working folder. 1 done; 0 with code 3 on failure.
double SetCurrentDir(RtString& path);
// Copies a file; code 3 when either side cannot be opened. A copy that fails in
// the middle leaves no destination. An existing destination is replaced.
void CopyFile(const RtString& source, const RtString& destination);
// Lists the working folder into the array: all folders (pattern not applied,
// "." and ".." included), then the files matching the pattern, each group sorted
// without regard to case. Returns folders * 65536 + files.
double GetFileList(const RtString& pattern, RtArray<RtString>& names);
// Last-write time as "YYYY-MM-DD hh:mm:ss" in local time; "" with code 3 when
// the path names no readable file.
RtString FileTime(const RtString& path);
// Size in bytes; 0 with code 3 when nothing can be opened. A "mem://" name gives
// the size it carries.
int64_t FileSize(const RtString& path);
// Runs the desktop's file dialog (save dialog when openFlag is 0). filter lists
// "description|pattern|..." pairs. Returns the chosen path with "/" separators,
// or "NO_FILE" when cancelled or no dialog program is available.
RtString FileRequester(int32_t openFlag, const RtString& filter);
// What the program's window does around the dialog: hidden before it shows,
// brought back after. Registered by whoever owns the window; none by default.
struct DialogWindowHandlers {
    void (*hide)();
    void (*restore)();
};
void SetDialogWindowHandlers(const DialogWindowHandlers& handlers);
// Turns every "\\" of the variable into "/" in place; returns the text's length.
int32_t ForwardSlashes(RtString& text);

// The listing's name matching: "*.*" matches everything; "*" any run, "?" any
// one character except "."; letters compared without regard to ASCII case.
bool FilePatternMatch(const char* pattern, const char* name);

// log.cpp - ErrorLog.txt in the temporary folder.
//
// The folder is shared with other users, so the log is never opened, created or
// removed through a symbolic link, a new log is created exclusively, and it is
// written only when it is a regular file of this user's: a pipe planted there
// would stall every run, and a file another user made writable would receive
// this user's log. When something else stands there the log moves, for the
// rest of the run, to the user's private folder (HostPrivateFolder).
#include <cstdio>
#include <cstring>

#include "host/host_files.h"
#include "host/host_folders.h"
#include "host/host_paths.h"
#include "host/host_process.h"
#include "runtime/diag/end_program.h"

namespace {

struct LogState {
    bool usePrivate;  // the shared place is taken by something not ours
    char path[kPathMax];
};
LogState gLog;

// Switches to the private place; false when there is none.
bool MoveLogToPrivateFolder() {
    if (gLog.usePrivate || !HostPrivateFolder()) return false;
    gLog.usePrivate = true;
    return true;
}

void RemoveLogFile(const char* path) {
    HostFileInfo info;
    if (!HostLinkInfo(path, &info)) return;
    if (info.kind == kHostNodeFolder) HostRemoveFolder(path);
    else HostRemoveFile(path);  // removes a link itself, never what it points at
}

}  // namespace

const char* LogPath() {
    const char* folder = gLog.usePrivate ? HostPrivateFolder() : HostTempFolder();
    snprintf(gLog.path, sizeof gLog.path, "%sErrorLog.txt", folder ? folder : HostTempFolder());
    return gLog.path;
}

void LogText(const char* text) {
    if (!text) text = "NULL";
    for (int attempt = 0; attempt < 5; ++attempt) {
        HostOpenError error;
        int fd = HostOpenOwnedForAppend(LogPath(), &error);
        if (fd < 0) {
            if (error == kHostDenied) MoveLogToPrivateFolder();
            continue;
        }
        HostWriteAll(fd, text, strlen(text));
        HostCloseExclusive(fd);
        return;
    }
}

void LogRestart() {
    gLog.usePrivate = false;
    RemoveLogFile(LogPath());
    // What another user left there cannot be removed from a shared folder.
    HostFileInfo info;
    if (HostLinkInfo(LogPath(), &info) && MoveLogToPrivateFolder()) RemoveLogFile(LogPath());
    LogText("Start new log...\n");
}

void OpenDebugConsole() { HostAttachTerminal(); }

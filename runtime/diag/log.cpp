// log.cpp - ErrorLog.txt in the temporary folder.
//
// The folder is shared with other users, so the log is never opened, created or
// removed through a symbolic link, and a new log is created exclusively.
#include <cstdio>
#include <cstring>

#include "host/host_files.h"
#include "host/host_folders.h"
#include "host/host_paths.h"
#include "host/host_process.h"
#include "runtime/diag/end_program.h"

const char* LogPath() {
    static char path[kPathMax];
    snprintf(path, sizeof path, "%sErrorLog.txt", HostTempFolder());
    return path;
}

void LogText(const char* text) {
    if (!text) text = "NULL";
    const char* path = LogPath();
    for (int attempt = 0; attempt < 5; ++attempt) {
        HostOpenError error;
        int fd = HostOpenExclusive(path, kHostOpenAlways, &error, /*noFollow=*/true);
        if (fd < 0) continue;
        HostSeekEnd(fd);
        HostWriteAll(fd, text, strlen(text));
        HostCloseExclusive(fd);
        return;
    }
}

void LogRestart() {
    const char* path = LogPath();
    HostFileInfo info;
    if (HostLinkInfo(path, &info)) {
        if (info.kind == kHostNodeFolder) HostRemoveFolder(path);
        else HostRemoveFile(path);  // removes a link itself, never what it points at
    }
    LogText("Start new log...\n");
}

void OpenDebugConsole() { HostAttachTerminal(); }

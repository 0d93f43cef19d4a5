// log.cpp - ErrorLog.txt in the temporary folder.
//
// The folder is shared with other users, so the log is never opened, created or
// removed through a symbolic link, and a new log is created exclusively.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/host_files.h"
#include "host/host_paths.h"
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
        lseek(fd, 0, SEEK_END);
        HostWriteAll(fd, text, strlen(text));
        HostCloseExclusive(fd);
        return;
    }
}

void LogRestart() {
    const char* path = LogPath();
    struct stat st;
    if (lstat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) rmdir(path);
        else unlink(path);  // removes a link itself, never what it points at
    }
    LogText("Start new log...\n");
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void OpenDebugConsole() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;  // no controlling terminal
    fflush(stdout);
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    clearerr(stdin);
}

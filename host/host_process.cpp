// host_process.cpp - exit, the controlling terminal and child processes on Linux.
#include "host/host_process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

void HostExit(int32_t status) { exit(status); }

void HostExitNow(int32_t status) { _exit(status); }

void HostAttachTerminal() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;  // no controlling terminal
    fflush(stdout);
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    clearerr(stdin);
}

int32_t HostRunCapture(char* const* argv, char* out, size_t capacity, size_t* length, bool* overflow) {
    *length = 0;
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
        size_t room = capacity - *length;
        size_t take = static_cast<size_t>(r) < room ? static_cast<size_t>(r) : room;
        memcpy(out + *length, chunk, take);
        *length += take;
        if (take < static_cast<size_t>(r)) *overflow = true;
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void HostIgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

// host_process.cpp - exit, the controlling terminal and child processes on Linux.
#include "host/host_process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <csignal>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

void HostExit(int32_t status) { exit(status); }

// _exit also skips flushing the stdio buffers, so output still buffered in the process is not
// written.
void HostExitNow(int32_t status) { _exit(status); }

void HostAttachTerminal() {
    // Opening /dev/tty reaches the controlling terminal even when standard input and output are
    // redirected. O_NOCTTY keeps this open from making it the controlling terminal.
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;  // no controlling terminal
    // Output already buffered for the old standard output is flushed there before descriptor 1 is
    // switched, so it does not reach the terminal instead.
    fflush(stdout);
    // Copies made by dup2 do not carry O_CLOEXEC, so descriptors 0 and 1 stay open across an exec,
    // unlike fd.
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    // The stream may hold an end-of-file or error flag from its previous source; clearing it lets
    // reads from the terminal proceed.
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
    // The dup2 action clears close-on-exec on the copy, so the child's descriptor 1 is the pipe's
    // write end, while both O_CLOEXEC originals close at exec.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must close before reading; while it stays open, read
    // never sees end of file and would block after the child exits.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return -1;
    }
    char chunk[512];
    // Reading goes on after the buffer is full so the child never stalls on a full pipe; the
    // excess is dropped. Example: capacity 1000, length 900, a 512-byte chunk gives room 100 and
    // take 100, and sets overflow; later chunks have room 0 and keep nothing.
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
    // A child ended by a signal also yields -1, the same as a failure to start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void HostIgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

bool HostStandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

namespace {

// Children started without being waited for, collected at later spawns.
struct ReleasedChildren {
    pid_t pids[64];
    int count;
};
ReleasedChildren gReleased;

// A removed entry is replaced by the last one and i is not advanced, so the moved pid is checked
// next. A waitpid result of -1, for a pid that is no longer a child, also removes the entry.
void CollectReleased() {
    for (int i = 0; i < gReleased.count;) {
        int status = 0;
        pid_t r = waitpid(gReleased.pids[i], &status, WNOHANG);
        if (r == 0) { ++i; continue; }  // still running
        gReleased.pids[i] = gReleased.pids[--gReleased.count];  // ended, or not ours any more
    }
}

}  // namespace

int64_t HostSpawn(char* const* argv) {
    // Reaping first frees slots in the released table and clears ended children before a new one
    // starts.
    CollectReleased();
    if (!argv || !argv[0] || !argv[0][0]) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the three standard streams reach the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, so SIGXFSZ, which HostIgnoreFileSizeSignal
    // ignores, and SIGPIPE are reset to their default action in the child.
    sigaddset(&defaults, SIGXFSZ);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    // The empty mask keeps signals blocked in the calling thread from staying blocked in the
    // child.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number rather than setting errno; pid is meaningful only when
    // rc is 0.
    return rc == 0 ? static_cast<int64_t>(pid) : -1;
}

bool HostWaitChild(int64_t pid, int32_t* code) {
    int status = 0;
    // EINTR is retried. Any other failure, such as a pid that was never a child or was already
    // collected, returns false and leaves *code untouched.
    while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    if (WIFEXITED(status)) *code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) *code = 128 + WTERMSIG(status);
    else *code = 0;
    return true;
}

void HostReleaseChild(int64_t pid) {
    CollectReleased();
    // When all 64 slots are still in use after collecting, the pid is not recorded, and no later
    // call collects it.
    if (gReleased.count == static_cast<int>(sizeof gReleased.pids / sizeof gReleased.pids[0])) return;
    gReleased.pids[gReleased.count++] = static_cast<pid_t>(pid);
}

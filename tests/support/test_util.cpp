// test_util.cpp - shared test helpers.
#include "test_util.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ztx_test {

// Builds the directory under TMPDIR, or /tmp when TMPDIR is unset or empty; mkdtemp rewrites the
// XXXXXX in place, so the template is copied into a writable, zero-terminated buffer, and a
// failure throws.
TempDir::TempDir() {
    const char* t = getenv("TMPDIR");
    std::string base = (t && *t) ? t : "/tmp";
    std::string templ = base + "/ztxtest.XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path = buf.data();
}

TempDir::~TempDir() {
    // The error_code overload of remove_all reports failure in ec instead of throwing, so a
    // directory that cannot be removed does not make the destructor throw.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

// A missing or unreadable file gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The ZTX_BUILD_DIR environment variable comes first, then the built-in ZTX_BUILD_DIR, then ".";
// the name is looked up there directly, else under tests/.
std::string BuiltProgram(const std::string& name) {
    const char* dir = getenv("ZTX_BUILD_DIR");
#ifdef ZTX_BUILD_DIR
    if (!dir || !*dir) dir = ZTX_BUILD_DIR;
#endif
    std::string base = dir ? dir : ".";
    if (FileExists(base + "/" + name)) return base + "/" + name;
    return base + "/tests/" + name;
}

namespace {
// Does one read of at most 64 KiB; at end of file or on error nothing is appended, which Run takes
// as the pipe being closed.
void Drain(int fd, std::string& into) {
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) into.append(buf, static_cast<size_t>(n));
}
}  // namespace

RunResult Run(const std::vector<std::string>& argv, const std::string& cwd,
              const std::vector<std::string>& env, int timeoutSeconds) {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        for (const auto& e : env) putenv(const_cast<char*>(strdup(e.c_str())));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent closes its write ends so that reads see end of file once the child and its
    // children let go of the pipes.
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult r;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        poll(fds, 2, 200);
        // revents also reports hang-up, so a read that adds nothing marks that stream as finished.
        if (fds[0].revents) { size_t before = r.out.size(); Drain(outPipe[0], r.out); if (r.out.size() == before) outOpen = false; }
        if (fds[1].revents) { size_t before = r.err.size(); Drain(errPipe[0], r.err); if (r.err.size() == before) errOpen = false; }
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Compares whole seconds only, so the kill can come up to a second late; after it the rest
        // of the output is not read.
        if (now.tv_sec - start.tv_sec > timeoutSeconds) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A run killed on timeout reports 128 + 9 = 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

}  // namespace ztx_test

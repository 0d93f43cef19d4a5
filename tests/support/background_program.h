// background_program.h - a program started in the background while a test
// drives it (keys, network peers), its output going to a file, and a poll for
// a condition with a time limit.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "test_util.h"

namespace ztx_test {

// Waits until `done` holds, polling every 20 ms; false after `seconds`.
template <typename F>
bool WaitFor(F done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Runs exe with the arguments in cwd, with extra "NAME=value" environment
// entries ("NAME=" empties one); standard input is /dev/null, standard output
// and error go to `out`. Killed when the test lets go of it still running.
struct Background {
    pid_t pid = -1;
    std::string outPath;
    int status = -1;  // exit status, or 128 + signal, once ended

    Background(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
               const std::vector<std::string>& env, const std::string& out)
        : outPath(out) {
        pid = fork();
        if (pid == 0) {
            int devnull = open("/dev/null", O_RDONLY);
            int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(devnull, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            if (chdir(cwd.c_str()) != 0) _exit(126);
            for (const auto& e : env) putenv(strdup(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Background() {
        if (Running()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool Running() {
        if (status >= 0) return false;
        int s = 0;
        if (waitpid(pid, &s, WNOHANG) != pid) return true;
        status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        return false;
    }
    // True when it ended within `seconds`.
    bool WaitEnd(double seconds) {
        return WaitFor([&] { return !Running(); }, seconds);
    }
    std::string Output() const { return ReadFile(outPath); }
    // True once the output holds `text`; false when it ends or the time is up first.
    bool WaitOutput(const std::string& text, double seconds) {
        return WaitFor([&] { return Output().find(text) != std::string::npos || !Running(); }, seconds) &&
               Output().find(text) != std::string::npos;
    }
};

}  // namespace ztx_test

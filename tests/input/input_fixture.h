// input_fixture.h - the test display, xdotool, and a program run in the
// background while the test drives it with real key presses.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "test_util.h"

namespace input_test {

inline std::string TestDisplay() {
    const char* d = getenv("ZTX_TEST_DISPLAY");
    return d ? d : "";
}

// xdotool against the test display.
inline ztx_test::RunResult X(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return ztx_test::Run(args, "", {"DISPLAY=" + TestDisplay()}, 30);
}

// The X id of the visible window with exactly this title ("" when none).
inline std::string WindowId(const std::string& title) {
    ztx_test::RunResult r = X({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
    return r.out.substr(0, r.out.find('\n'));
}

inline void Focus(const std::string& id) { X({"windowfocus", "--sync", id}); }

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

// A program started in the background, its output going to a file.
struct Background {
    pid_t pid = -1;
    std::string outPath;
    int status = -1;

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
    bool WaitEnd(double seconds) {
        return WaitFor([&] { return !Running(); }, seconds);
    }
    std::string Output() const { return ztx_test::ReadFile(outPath); }
    bool WaitOutput(const std::string& text, double seconds) {
        return WaitFor([&] { return Output().find(text) != std::string::npos || !Running(); }, seconds) &&
               Output().find(text) != std::string::npos;
    }
};

}  // namespace input_test

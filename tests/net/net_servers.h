// net_servers.h - peers for the network tests, all on 127.0.0.1: a raw BSD
// socket peer, a scripted one-connection HTTP server running in a thread, and
// real servers written by others (Python's http.server, nginx) started as
// child processes on free ports with their own configuration and stopped
// after.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_util.h"

extern char** environ;

namespace ztx_net_test {

inline sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A listening socket on 127.0.0.1 and a port the system picked.
struct RawListener {
    int fd = -1;
    uint16_t port = 0;
    explicit RawListener(int backlog = 16) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a = Loopback(0);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, backlog);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~RawListener() { if (fd >= 0) close(fd); }
    int Accept() const { return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
};

inline int RawConnect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Ends a connection with a reset instead of an orderly close.
inline void RawReset(int fd) {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
}

inline void RawSendAll(int fd, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

// A port that was free a moment ago (for servers that take a port number).
inline uint16_t FreePort() {
    RawListener l;
    return l.port;
}

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One step of a scripted response: wait, then send bytes, then maybe end.
struct Step {
    int delayMs;
    std::string bytes;
    enum End { kGoOn, kClose, kReset, kHold } end;
};

// Serves every connection (one at a time) with the same script and records
// the requests it read. kHold keeps the connection open without sending until
// the server is destroyed.
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<Step> script) : script_(std::move(script)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedServer() {
        stop_ = true;
        int poke = RawConnect(listener_.port);  // wakes a blocked accept
        if (poke >= 0) close(poke);
        thread_.join();
    }
    uint16_t Port() const { return listener_.port; }
    int Connections() const { return connections_.load(); }
    std::string FirstRequest() {
        std::string r;
        for (int i = 0; i < 200 && (r = request_copy()).empty(); ++i) SleepMs(10);
        return r;
    }

private:
    std::string request_copy() {
        std::lock_guard<std::mutex> lock(mutex_);
        return request_;
    }
    void Serve() {
        while (!stop_) {
            int c = listener_.Accept();
            if (c < 0) return;
            if (stop_) { close(c); return; }
            ++connections_;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (request_.empty()) request_ = request;
            }
            bool open = true;
            for (const Step& s : script_) {
                SleepMs(s.delayMs);
                RawSendAll(c, s.bytes);
                if (s.end == Step::kClose) { close(c); open = false; break; }
                if (s.end == Step::kReset) { RawReset(c); open = false; break; }
                if (s.end == Step::kHold) {
                    for (int i = 0; i < 3000 && !stop_; ++i) SleepMs(10);
                    break;
                }
            }
            if (open) close(c);
        }
    }
    RawListener listener_;
    std::vector<Step> script_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::string request_;
    std::thread thread_;
};

// A child process serving HTTP on a loopback port; stopped on destruction.
class ChildServer {
public:
    ChildServer() = default;
    ChildServer(const ChildServer&) = delete;
    ~ChildServer() { Stop(); }
    // Starts argv and waits (up to 15 s) until the port takes connections.
    bool Start(const std::vector<std::string>& argv, uint16_t port) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t quiet;  // their request logs stay out of the test output
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        int r = posix_spawnp(&pid_, args[0], &quiet, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (r != 0) {
            pid_ = -1;
            return false;
        }
        port_ = port;
        for (int i = 0; i < 300; ++i) {
            int fd = RawConnect(port);
            if (fd >= 0) {
                close(fd);
                return true;
            }
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) { pid_ = -1; return false; }
            SleepMs(50);
        }
        return false;
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) SleepMs(20);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    uint16_t Port() const { return port_; }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

// nginx serving `root` on 127.0.0.1:port with a configuration of its own in `dir`.
inline bool StartNginx(ChildServer& server, const std::string& dir, const std::string& root) {
    uint16_t port = FreePort();
    std::string conf = dir + "/nginx.conf";
    ztx_test::WriteFile(conf,
        "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        "pid " + dir + "/nginx.pid;\nerror_log " + dir + "/nginx-error.log;\n"
        "events { worker_connections 64; }\n"
        "http {\n  access_log off;\n  default_type application/octet-stream;\n"
        "  client_body_temp_path " + dir + "/nginx-body;\n  proxy_temp_path " + dir + "/nginx-proxy;\n"
        "  fastcgi_temp_path " + dir + "/nginx-fastcgi;\n  uwsgi_temp_path " + dir + "/nginx-uwsgi;\n"
        "  scgi_temp_path " + dir + "/nginx-scgi;\n"
        "  server { listen 127.0.0.1:" + std::to_string(port) + "; root " + root + "; }\n}\n");
    const char* nginx = access("/usr/sbin/nginx", X_OK) == 0 ? "/usr/sbin/nginx" : "nginx";
    return server.Start({nginx, "-p", dir, "-c", conf, "-e", dir + "/nginx-error.log"}, port);
}

// Python's http.server serving `root` on 127.0.0.1:port.
inline bool StartPythonServer(ChildServer& server, const std::string& root) {
    uint16_t port = FreePort();
    return server.Start({"python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1",
                         "--directory", root}, port);
}

}  // namespace ztx_net_test

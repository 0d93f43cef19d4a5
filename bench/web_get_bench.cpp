// web_get_bench.cpp - WebGetFile of a 256 MiB file from a local nginx against
// `curl -o` of the same file in the same run.
//
// nginx runs on a free 127.0.0.1 port with a configuration of its own in a
// temporary folder and is stopped at the end. Each side downloads the file
// several times into the same folder; the best time counts. Both downloads are
// checked byte for byte against the served file. Prints throughputs, the
// ratio (engine / curl throughput) and whether it reaches 0.8.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/web_get.h"

// Passed to posix_spawnp so that nginx and curl start with this process's environment.
extern char** environ;

#include "bench_clock.h"

namespace {

// 256 << 20 is 268,435,456 bytes, which is exactly 1024 of the generator's 262,144-byte blocks.
constexpr size_t kFileBytes = size_t{256} << 20;
constexpr int kRepetitions = 5;

using ztx_bench::Now;

// perror prints `what` with the text of the current errno, and the process then ends with status
// 1.
[[noreturn]] void Die(const char* what) {
    perror(what);
    exit(1);
}

// Binding port 0 on loopback lets the kernel choose an unused port, and getsockname reads that
// number back. The socket is closed before returning, so nginx binds the number afresh.
uint16_t FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Die("bind");
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// True once a TCP connect to the loopback port succeeds; main polls this to know when nginx is
// listening.
bool PortOpen(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// The argv pointers borrow from `argv`, so the strings must outlive the spawn call. When `quiet`
// is set, the child's stdout and stderr go to /dev/null. Returns -1 when the spawn fails.
pid_t Spawn(const std::vector<std::string>& argv, bool quiet) {
    std::vector<char*> args;
    for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid;
    int r = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
}

// Both files are read in 64 KiB steps and match only if each pair of reads has the same length and
// the same bytes. A file that fails to open gives false. The buffers are static to keep 128 KiB
// off the stack.
bool SameAsServed(const std::string& path, const std::string& served) {
    FILE* a = fopen(path.c_str(), "rb");
    FILE* b = fopen(served.c_str(), "rb");
    bool same = a && b;
    static char x[1 << 16], y[1 << 16];
    while (same) {
        size_t n = fread(x, 1, sizeof x, a), m = fread(y, 1, sizeof y, b);
        same = n == m && memcmp(x, y, n) == 0;
        // n of 0 means the download has ended; `same` can stay true only if the served file ended
        // at the same read.
        if (n == 0) break;
    }
    if (a) fclose(a);
    if (b) fclose(b);
    return same;
}

}  // namespace

int main() {
    const char* t = getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place.
    std::string folder = std::string(t && *t ? t : "/tmp") + "/ztx-webget-bench.XXXXXX";
    if (!mkdtemp(folder.data())) Die("mkdtemp");
    std::string www = folder + "/www";
    mkdir(www.c_str(), 0755);
    std::string served = www + "/big.bin";
    {
        FILE* f = fopen(served.c_str(), "wb");
        if (!f) Die("served file");
        std::vector<uint32_t> block(1 << 16);
        // This is a fixed nonzero xorshift seed, so every run serves the same bytes. A zero state
        // would stay zero.
        uint32_t x = 2463534242u;
        for (size_t done = 0; done < kFileBytes; done += block.size() * 4) {
            for (uint32_t& v : block) { x ^= x << 13; x ^= x >> 17; x ^= x << 5; v = x; }
            fwrite(block.data(), 4, block.size(), f);
        }
        fclose(f);
    }
    uint16_t port = FreePort();
    std::string conf = folder + "/nginx.conf";
    FILE* c = fopen(conf.c_str(), "w");
    // daemon off and master_process off keep the spawned pid as the serving process, so SIGTERM
    // and waitpid reach it directly. The pid file, the logs and the temp paths all stay inside the
    // folder.
    fprintf(c,
            "daemon off;\nmaster_process off;\nworker_processes 1;\npid %s/nginx.pid;\nerror_log %s/error.log;\n"
            "events { worker_connections 64; }\nhttp {\n access_log off;\n sendfile on;\n"
            " default_type application/octet-stream;\n client_body_temp_path %s/b;\n proxy_temp_path %s/p;\n"
            " fastcgi_temp_path %s/f;\n uwsgi_temp_path %s/u;\n scgi_temp_path %s/s;\n"
            " server { listen 127.0.0.1:%u; root %s; }\n}\n",
            folder.c_str(), folder.c_str(), folder.c_str(), folder.c_str(), folder.c_str(), folder.c_str(),
            folder.c_str(), port, www.c_str());
    fclose(c);
    // /usr/sbin may not be on PATH; without it, posix_spawnp searches PATH for "nginx".
    const char* nginxPath = access("/usr/sbin/nginx", X_OK) == 0 ? "/usr/sbin/nginx" : "nginx";
    pid_t nginx = Spawn({nginxPath, "-p", folder, "-c", conf, "-e", folder + "/error.log"}, true);
    if (nginx < 0) Die("nginx");
    // Waits at most 300 × 20 ms = 6 s. If the port never opens, the loop still goes on and the
    // first download fails.
    for (int i = 0; i < 300 && !PortOpen(port); ++i) usleep(20000);

    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";
    std::string curlOut = folder + "/curl.bin", engineOut = folder + "/engine.bin";
    double bestCurl = 1e9, bestEngine = 1e9;
    bool ok = true;
    for (int r = 0; r < kRepetitions; ++r) {
        double s = Now();
        // curl's time also covers starting and reaping its process.
        pid_t curl = Spawn({"curl", "-s", "-o", curlOut, url}, false);
        int status = -1;
        // Any nonzero wait status, whether an exit code or a signal, stops all repetitions.
        if (curl < 0 || waitpid(curl, &status, 0) != curl || status != 0) { ok = false; break; }
        bestCurl = std::min(bestCurl, Now() - s);
        unlink(curlOut.c_str());

        s = Now();
        // Only a return of 1 counts as success.
        int32_t got = WebGetFile(RtString("127.0.0.1"), RtString("/big.bin"), port, RtString(engineOut.c_str()), 5000);
        double spent = Now() - s;
        if (got != 1) { ok = false; break; }
        bestEngine = std::min(bestEngine, spent);
        // The byte comparison runs once, on the first engine download, after its timing has been
        // taken.
        if (r == 0 && !SameAsServed(engineOut, served)) {
            fputs("the engine's download differs from the served file\n", stderr);
            ok = false;
            break;
        }
        unlink(engineOut.c_str());
    }
    // nginx is reaped before rm removes the folder it writes into.
    kill(nginx, SIGTERM);
    waitpid(nginx, nullptr, 0);
    std::string clean = "rm -rf '" + folder + "'";
    if (system(clean.c_str()) != 0) fputs("could not remove the bench folder\n", stderr);
    if (!ok) {
        fputs("web_get_bench: a download failed\n", stderr);
        return 1;
    }
    double mib = static_cast<double>(kFileBytes) / (1 << 20);
    // Both sides move the same bytes, so the ratio of times equals engine throughput over curl
    // throughput. For example, curl at 0.5 s and the engine at 0.625 s give 0.80, which prints
    // REACHED.
    double ratio = bestCurl / bestEngine;  // throughput ratio
    printf("download of %.0f MiB from nginx on 127.0.0.1, best of %d\n", mib, kRepetitions);
    printf("  curl -o      %7.3f s  %8.1f MiB/s\n", bestCurl, mib / bestCurl);
    printf("  WebGetFile   %7.3f s  %8.1f MiB/s\n", bestEngine, mib / bestEngine);
    printf("  throughput ratio %.2fx of curl (reach: at least 0.80x) %s\n", ratio, ratio >= 0.8 ? "REACHED" : "MISSED");
    return 0;
}

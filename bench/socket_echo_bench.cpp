// socket_echo_bench.cpp - a socket echo round trip on 127.0.0.1 through the
// engine's commands against a plain C client making the same calls.
//
// One echo server thread (plain blocking sockets) answers both clients. The C
// client sends 64 bytes with send() and reads the echo back with blocking
// recv(); the engine client does the same with SockSend and SockRecv on a
// socket set blocking with SockSetBlocking, and again in the engine's default
// non-blocking mode, polling SockRecv until the echo is there. Best of a few
// repetitions; prints the time per round trip and the ratio (reach: at most
// 1.2x the C client's time).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/net/sockets.h"

#include "bench_clock.h"

namespace {

constexpr int kRoundTrips = 20000;
constexpr int kRepetitions = 5;
constexpr int kMessage = 64;

using ztx_bench::Now;

// Echoes everything one connection sends until it closes.
void Echo(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) send(fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
    close(fd);
}

int PlainConnect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// One batch of round trips; seconds, or -1 on a failure.
double PlainBatch(int fd) {
    char message[kMessage], reply[kMessage];
    memset(message, 'm', sizeof message);
    double s = Now();
    for (int i = 0; i < kRoundTrips; ++i) {
        if (send(fd, message, sizeof message, 0) != kMessage) return -1;
        size_t got = 0;
        while (got < sizeof reply) {
            ssize_t n = recv(fd, reply + got, sizeof reply - got, 0);
            if (n <= 0) return -1;
            got += static_cast<size_t>(n);
        }
    }
    return Now() - s;
}

double EngineBatch(int32_t h) {
    RtString message(std::string(kMessage, 'm').c_str());
    RtString reply;
    double s = Now();
    for (int i = 0; i < kRoundTrips; ++i) {
        if (SockSend(h, message) != kMessage) return -1;
        int32_t got = 0;
        while (got < kMessage) {
            int32_t n = SockRecv(h, reply, kMessage - got);
            if (n == -2) continue;  // nothing yet: a polling program asks again
            if (n <= 0) return -1;
            got += n;
        }
    }
    return Now() - s;
}

int32_t EngineConnect(uint16_t port, bool blocking) {
    int32_t h = SockConnect(RtString("127.0.0.1"), port, 2000);
    if (h < 0) return -1;
    int on = 1;  // the same setting as the plain client's
    setsockopt(gNet.table[h].socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (blocking) SockSetBlocking(h, 1);
    return h;
}

}  // namespace

int main() {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 4) != 0) return 1;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    uint16_t port = ntohs(a.sin_port);
    std::thread server([listener] {
        std::thread echoes[3];
        for (std::thread& e : echoes) {
            int fd = accept(listener, nullptr, nullptr);
            if (fd >= 0) e = std::thread(Echo, fd);
        }
        for (std::thread& e : echoes) if (e.joinable()) e.join();
    });
    SockInit();
    int plainFd = PlainConnect(port);
    int32_t blockingHandle = EngineConnect(port, true);
    int32_t pollingHandle = EngineConnect(port, false);
    // The three clients take turns, so a slow phase of the machine falls on all.
    double plain = 1e9, engine = 1e9, polling = 1e9;
    bool ok = plainFd >= 0 && blockingHandle >= 0 && pollingHandle >= 0;
    for (int r = 0; r < kRepetitions && ok; ++r) {
        double p = PlainBatch(plainFd), e = EngineBatch(blockingHandle), q = EngineBatch(pollingHandle);
        ok = p > 0 && e > 0 && q > 0;
        plain = std::min(plain, p);
        engine = std::min(engine, e);
        polling = std::min(polling, q);
    }
    if (plainFd >= 0) close(plainFd);
    SockShutdown();  // closes both engine connections
    server.join();
    close(listener);
    if (!ok) {
        fputs("socket_echo_bench: a round trip failed\n", stderr);
        return 1;
    }
    double us = 1e6 / kRoundTrips;
    printf("echo round trip of %d bytes on 127.0.0.1, %d trips, best of %d\n", kMessage, kRoundTrips, kRepetitions);
    printf("  plain C client (blocking)        %7.2f us\n", plain * us);
    printf("  SockSend/SockRecv (blocking)     %7.2f us  %.2fx (reach: at most 1.20x) %s\n", engine * us,
           engine / plain, engine / plain <= 1.2 ? "REACHED" : "MISSED");
    printf("  SockSend/SockRecv (polling)      %7.2f us  %.2fx\n", polling * us, polling / plain);
    return 0;
}

// net_fanout_bench.cpp - message fan-out through the engine's message
// networking against a plain loopback TCP relay written for this benchmark.
//
// Both runs have the same shape: this process is the relay and N client
// processes (forked before any thread exists) each send M messages to all
// while receiving everyone else's, checking that each sender's messages arrive
// once and in order. The engine run hosts with NetHost and the clients use
// NetJoin, NetCreatePlayer, NetSendMessage and NetGetMessage; the baseline
// relay is one poll loop over non-blocking sockets with an output buffer per
// client, speaking the same 7-byte header, and its clients a poll loop of
// their own. Prints messages delivered per second, losses and the ratio
// (reach: the engine at least 0.7x the relay's rate, nothing lost).
//
//   net_fanout_bench [CLIENTS [MESSAGES]]     (default 32 clients, 10000 messages)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/net_messages.h"

#include "bench_clock.h"

namespace {

using ztx_bench::Now;

// A client that has not received everything within this many seconds stops waiting and reports
// what it has, so the missing messages show up as lost in RunOnce rather than as a hang.
constexpr double kClientLimitSeconds = 120;

// Written whole through the shared results pipe by each child: one 'R' once it has connected and
// one 'D' at the end. A write this small to a pipe is atomic, so reports from many children never
// interleave.
struct Report {
    char kind;          // 'R' ready, 'D' done
    int32_t received;
    int32_t wrong;      // out of order, duplicated or from nobody expected
};

// Set by main before any fork, so each child works from the same counts.
int gClients = 32;
int gMessages = 10000;

// Binding to port 0 lets the kernel choose a free loopback port. The socket is closed at once, and
// the number is bound again later by NetHost or the relay's listener.
uint16_t FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// A short write ends the child with status 3.
void Tell(int fd, const Report& r) {
    if (write(fd, &r, sizeof r) != sizeof r) _exit(3);
}

// The parent writes exactly one byte per client, so each child takes one. End of file ends the
// child with status 4.
void AwaitByte(int fd) {
    char c;
    if (read(fd, &c, 1) != 1) _exit(4);
}

// Per-sender order: the text of sender s's k-th message is "k".
struct OrderCheck {
    // A sender's first message creates its entry at 0, so "0" is expected first. Since k advances
    // even on a mismatch, one lost message makes every later one from that sender wrong: if "1" is
    // lost, "2" is compared with "1" and "3" with "2".
    std::map<int, int> next;
    int received = 0, wrong = 0;
    void See(int from, const char* text, size_t n) {
        int& k = next[from];
        std::string want = std::to_string(k);
        if (n != want.size() || memcmp(text, want.data(), n) != 0) ++wrong;
        ++k;
        ++received;
    }
};

// ---- engine ---------------------------------------------------------------

void EngineClient(uint16_t port, int up, int go, int results) {
    // The parent writes to up only once the host or listener exists, so the join does not race the
    // server.
    AwaitByte(up);
    if (!NetJoin(RtString("127.0.0.1"), port)) _exit(5);
    int32_t me = NetCreatePlayer(RtString("fan"));
    if (!me) _exit(6);
    Tell(results, Report{'R', 0, 0});
    AwaitByte(go);
    OrderCheck check;
    // Everyone's messages but its own: 31 x 10000 = 310000 with the defaults.
    int expected = (gClients - 1) * gMessages;
    auto drain = [&] {
        bool any = false;
        for (;;) {
            RtString m = NetGetMessage(me);
            // An empty result is taken as "nothing waiting". The texts sent are never empty, so
            // this cannot cut off a real message.
            if (m.length == 0) return any;
            check.See(NetLastSender(), m.buffer, m.length);
            any = true;
        }
    };
    for (int i = 0; i < gMessages; ++i) {
        std::string text = std::to_string(i);
        // A failed send is counted with the wrong messages, so it fails the reach.
        if (!NetSendMessage(me, 0, RtString(text.c_str()))) ++check.wrong;
        // Draining every 64 sends keeps incoming messages from piling up while this client sends.
        if ((i & 63) == 0) drain();
    }
    double until = Now() + kClientLimitSeconds;
    // After its own sends, the client waits for the rest, sleeping 1 ms whenever a drain found
    // nothing.
    while (check.received < expected && Now() < until)
        if (!drain()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Tell(results, Report{'D', check.received, check.wrong});
    NetShutdown();
    // _exit ends the forked child without running the parent's exit handlers or flushing stdio
    // buffers it inherited.
    _exit(0);
}

// ---- plain relay ----------------------------------------------------------

int Connect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Retries every 20 ms, giving up with status 7 after about 100 tries.
    for (int tries = 0; connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0; ++tries) {
        if (tries > 100) _exit(7);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Non-blocking only after connect, so connect itself blocks.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// in holds received bytes until whole frames can be cut from it. out holds bytes still to send,
// and outAt counts how many of them the socket has already taken.
struct Stream {
    std::string in, out;
    size_t outAt = 0;
    // Sends what the socket takes; false when the peer is gone.
    bool Flush(int fd) {
        while (outAt < out.size()) {
            ssize_t n = send(fd, out.data() + outAt, out.size() - outAt, MSG_NOSIGNAL);
            // EAGAIN keeps the rest for the next call and reports the peer as still there. An
            // error or a zero-length send reports it gone.
            if (n <= 0) return n < 0 && errno == EAGAIN;
            outAt += static_cast<size_t>(n);
        }
        out.clear();
        outAt = 0;
        return true;
    }
    // Reads until the socket has nothing more. It returns false on end of stream or error, but
    // what was read before that is still appended.
    bool Fill(int fd) {
        char buffer[65536];
        for (;;) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                in.append(buffer, static_cast<size_t>(n));
                continue;
            }
            return n < 0 && errno == EAGAIN;
        }
    }
};

void Frame(std::string& out, uint16_t to, uint16_t from, const std::string& text) {
    char h[kNetHeaderSize];
    // The length field is 16 bits, so a text must stay under 65536 bytes.
    NetPutHeader(h, NetHeader{kNetMessage, static_cast<uint16_t>(text.size()), to, from});
    out.append(h, kNetHeaderSize);
    out += text;
}

void RelayClient(uint16_t port, int index, int up, int go, int results) {
    AwaitByte(up);
    int fd = Connect(port);
    Tell(results, Report{'R', 0, 0});
    AwaitByte(go);
    OrderCheck check;
    Stream s;
    int expected = (gClients - 1) * gMessages, sent = 0;
    double until = Now() + kClientLimitSeconds;
    // The loop also runs while out still holds bytes, so a client that has received everything
    // still finishes sending its own messages.
    while ((check.received < expected || !s.out.empty()) && Now() < until) {
        while (sent < gMessages && s.out.size() < 64 * 1024) Frame(s.out, kNetAllPlayers, static_cast<uint16_t>(index), std::to_string(sent++));
        if (!s.Flush(fd) || !s.Fill(fd)) break;
        size_t at = 0;
        // A partial frame stays in in for the next pass. For example, a 7-byte header announcing 3
        // bytes waits until 10 bytes have arrived.
        while (s.in.size() - at >= kNetHeaderSize) {
            NetHeader h = NetGetHeader(s.in.data() + at);
            if (s.in.size() - at < kNetHeaderSize + h.length) break;
            check.See(h.from, s.in.data() + at + kNetHeaderSize, h.length);
            at += kNetHeaderSize + h.length;
        }
        // The consumed prefix is erased once per pass, not once per frame.
        s.in.erase(0, at);
        // POLLOUT is asked for only while bytes are pending; otherwise poll would return at once
        // on a writable socket.
        pollfd p{fd, static_cast<short>(POLLIN | (s.out.empty() ? 0 : POLLOUT)), 0};
        poll(&p, 1, 10);
    }
    Tell(results, Report{'D', check.received, check.wrong});
    close(fd);
    _exit(0);
}

// Relays every message to every other client until told to stop.
void Relay(int listener, int clients, const volatile bool* stop) {
    std::vector<int> fds;
    std::vector<Stream> streams(static_cast<size_t>(clients));
    // The listener blocks, so stop is seen only between accepts.
    while (static_cast<int>(fds.size()) < clients && !*stop) {
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        fcntl(fd, F_SETFL, O_NONBLOCK);
        fds.push_back(fd);
    }
    std::vector<pollfd> p(fds.size());
    while (!*stop) {
        for (size_t i = 0; i < fds.size(); ++i) {
            Stream& s = streams[i];
            if (fds[i] < 0) continue;
            // Reading before closing means the bytes a client sent before hanging up are still
            // relayed.
            bool open = s.Fill(fds[i]);   // what came before the end is relayed too
            size_t at = 0;
            while (s.in.size() - at >= kNetHeaderSize) {
                NetHeader h = NetGetHeader(s.in.data() + at);
                if (s.in.size() - at < kNetHeaderSize + h.length) break;
                for (size_t j = 0; j < fds.size(); ++j)
                    if (j != i && fds[j] >= 0) streams[j].out.append(s.in.data() + at, kNetHeaderSize + h.length);
                at += kNetHeaderSize + h.length;
            }
            s.in.erase(0, at);
            if (!open) {
                close(fds[i]);
                fds[i] = -1;
            }
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            // A failed flush is not acted on here; the next Fill notices the closed peer.
            if (fds[i] >= 0) streams[i].Flush(fds[i]);
            // Closed sockets keep -1, which poll skips.
            p[i] = pollfd{fds[i], static_cast<short>(POLLIN | (streams[i].out.empty() ? 0 : POLLOUT)), 0};
        }
        poll(p.data(), p.size(), 10);
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
}

// ---- one run ----------------------------------------------------------------

struct Result {
    double seconds;
    long long delivered;
    long long lost;
    long long wrong;
};

// All clients are forked before NetHost or the relay thread starts, so every child begins with a
// single thread.
Result RunOnce(bool engine) {
    uint16_t port = FreePort();
    int up[2], go[2], results[2];
    if (pipe(up) || pipe(go) || pipe(results)) abort();
    std::vector<pid_t> children;
    for (int i = 0; i < gClients; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            close(up[1]);
            close(go[1]);
            close(results[0]);
            // Both client functions end in _exit, so a child never returns into this loop.
            if (engine) EngineClient(port, up[0], go[0], results[1]);
            else RelayClient(port, i, up[0], go[0], results[1]);
        }
        children.push_back(pid);
    }
    close(up[0]);
    close(go[0]);
    // Once the parent closes its write end, the read at 1033 sees end of file if every child dies
    // early, instead of blocking.
    close(results[1]);

    volatile bool stop = false;
    std::thread relay;
    int listener = -1;
    if (engine) {
        if (!NetHost(port)) abort();
    } else {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) || listen(listener, 128)) abort();
        relay = std::thread(Relay, listener, gClients, &stop);
    }
    // One byte per client in a single write. It is used first for up and then for go.
    std::string bytes(static_cast<size_t>(gClients), 'x');
    if (write(up[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) abort();
    Report r;
    for (int ready = 0; ready < gClients;)
        if (read(results[0], &r, sizeof r) == sizeof r && r.kind == 'R') ++ready;
    // Timing starts only after all clients are ready, so connecting and joining are not counted.
    double start = Now();
    if (write(go[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) abort();
    Result out{0, 0, 0, 0};
    for (int done = 0; done < gClients;) {
        if (read(results[0], &r, sizeof r) != sizeof r) break;
        if (r.kind != 'D') continue;
        ++done;
        out.delivered += r.received;
        out.wrong += r.wrong;
    }
    out.seconds = Now() - start;
    // Every client should receive every other client's messages: 32 x 31 x 10000 = 9920000 with
    // the defaults.
    out.lost = static_cast<long long>(gClients) * (gClients - 1) * gMessages - out.delivered;
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    if (engine) {
        NetShutdown();
    } else {
        // Stop is set after all children have exited; the relay notices it within one 10 ms poll.
        stop = true;
        relay.join();
        close(listener);
    }
    close(up[1]);
    close(go[1]);
    close(results[0]);
    return out;
}

void Print(const char* name, const Result& r) {
    printf("%-14s %2d clients x %5d messages: %8lld delivered in %6.2f s = %9.0f messages/s, lost %lld, wrong %lld\n",
           name, gClients, gMessages, r.delivered, r.seconds, r.delivered / r.seconds, r.lost, r.wrong);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) gClients = atoi(argv[1]);
    if (argc > 2) gMessages = atoi(argv[2]);
    // Below two clients no one would have anything to receive.
    if (gClients < 2 || gClients > 120 || gMessages < 1) {
        fprintf(stderr, "usage: net_fanout_bench [CLIENTS 2..120 [MESSAGES]]\n");
        return 2;
    }
    // Writing to a closed socket or pipe then returns an error instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
    Result relay = RunOnce(false);
    Print("plain relay", relay);
    Result engine = RunOnce(true);
    Print("engine", engine);
    // Both rates are messages delivered per second of their own run.
    double ratio = (engine.delivered / engine.seconds) / (relay.delivered / relay.seconds);
    bool reached = ratio >= 0.7 && engine.lost == 0 && engine.wrong == 0;
    printf("ratio %.2fx the relay's rate (reach: at least 0.70x, nothing lost): %s\n", ratio, reached ? "reached" : "NOT reached");
    return reached ? 0 : 1;
}

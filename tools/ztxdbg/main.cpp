// main.cpp - ztxdbg: starts an engine program under the debugger and serves its
// messages until it exits.
//
//   ztxdbg [--batch] [--script FILE] PROGRAM [ARGS...]
//
// Commands come from standard input, or from FILE with --script; a prompt is
// printed only when they come from a terminal and --batch is not given. With
// --batch or --script each command is echoed after the prompt text, so that a
// scripted session reads like a typed one. When the commands run out while the
// program is stopped, the program is ended (as by `stop`): a script never leaves
// a program running unattended. The program keeps the debugger's standard input
// only when commands come from a script; otherwise it gets /dev/null.
//
// Every "TX" message is printed as "TX: text" when it arrives; every "BP" message
// prints the stop position and reads commands. Each message is answered with one
// byte. When the program has exited, its exit status is printed and becomes
// ztxdbg's own (128 + signal when it was killed).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "runtime/diag/debug.h"
#include "tools/ztxdbg/ztxdbg.h"

// The wire layouts above must stay those of the runtime.
static_assert(offsetof(DebugBlock, breakNext) == offsetof(ztxdbg::WireBlock, breakNext));
static_assert(offsetof(DebugBlock, stopRequest) == offsetof(ztxdbg::WireBlock, stopRequest));
static_assert(offsetof(DebugBlock, command) == offsetof(ztxdbg::WireBlock, command));
static_assert(offsetof(DebugBlock, breakpointFiles) == offsetof(ztxdbg::WireBlock, breakpointFiles));
static_assert(offsetof(DebugBlock, locals) == offsetof(ztxdbg::WireBlock, locals));
static_assert(offsetof(DebugVariable, address) == offsetof(ztxdbg::WireVariable, address));
static_assert(offsetof(RtString, length) == offsetof(ztxdbg::WireString, length));
static_assert(sizeof(RtString) == sizeof(ztxdbg::WireString));

namespace ztxdbg {

void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
    fflush(stdout);
}

namespace {

// After `quit`, how long the program may take to reach its next line and end
// before it is killed. `stop` and the end of the commands wait for as long as it takes.
constexpr int kQuitGraceMs = 5000;

struct Options {
    bool batch = false;
    const char* script = nullptr;
    char** program = nullptr;  // PROGRAM ARGS..., null-terminated
};

bool ParseOptions(int argc, char** argv, Options& o) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (strcmp(argv[i], "--batch") == 0) {
            o.batch = true;
        } else if (strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
            o.script = argv[++i];
        } else if (strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        } else {
            return false;
        }
    }
    if (i >= argc) return false;
    o.program = argv + i;
    return true;
}

// ---- starting the program ----

// Starts the program with one end of a socket pair as ZTX_DEBUG_FD. A failed
// exec is reported through a close-on-exec pipe.
bool Launch(Session& s, const Options& o) {
    int pair[2];
    int report[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 || pipe2(report, O_CLOEXEC) != 0) {
        Say("cannot create the debugger link: %s\n", strerror(errno));
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        Say("cannot start %s: %s\n", o.program[0], strerror(errno));
        return false;
    }
    if (pid == 0) {
        close(pair[0]);
        close(report[0]);
        int fd = dup(pair[1]);  // the duplicate is inherited across exec
        char value[16];
        snprintf(value, sizeof value, "%d", fd);
        setenv("ZTX_DEBUG_FD", value, 1);
        if (!o.script) {
            int devnull = open("/dev/null", O_RDONLY);
            if (devnull >= 0) dup2(devnull, 0);
        }
        execvp(o.program[0], o.program);
        int e = errno;
        ssize_t w = write(report[1], &e, sizeof e);
        (void)w;
        _exit(127);
    }
    close(pair[1]);
    close(report[1]);
    int e = 0;
    ssize_t r;
    do {
        r = read(report[0], &e, sizeof e);
    } while (r < 0 && errno == EINTR);
    close(report[0]);
    s.pid = pid;
    s.sock = pair[0];
    if (r == static_cast<ssize_t>(sizeof e)) {
        Say("cannot start %s: %s\n", o.program[0], strerror(e));
        return false;
    }
    return true;
}

// ---- messages ----

enum class Read { kMessage, kClosed, kTimeout };

int64_t NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Reads exactly n bytes; a deadline below 0 waits for ever.
Read ReadExact(int fd, void* out, size_t n, int64_t deadline) {
    char* p = static_cast<char*>(out);
    while (n > 0) {
        if (deadline >= 0) {
            int64_t left = deadline - NowMs();
            pollfd pfd{fd, POLLIN, 0};
            if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) == 0) return Read::kTimeout;
        }
        ssize_t r = recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return Read::kClosed;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return Read::kMessage;
}

// One message: 4-byte little-endian length, then the bytes. Bytes beyond
// kMaxMessageBytes are read and dropped so the stream stays in step.
Read ReadMessage(int fd, std::string& out, uint32_t& length, int64_t deadline) {
    unsigned char header[4];
    Read r = ReadExact(fd, header, 4, deadline);
    if (r != Read::kMessage) return r;
    length = header[0] | header[1] << 8 | header[2] << 16 | static_cast<uint32_t>(header[3]) << 24;
    uint32_t kept = length < kMaxMessageBytes ? length : kMaxMessageBytes;
    out.assign(kept, '\0');
    if ((r = ReadExact(fd, out.data(), kept, deadline)) != Read::kMessage) return r;
    char sink[4096];
    for (uint32_t left = length - kept; left > 0;) {
        uint32_t n = left < sizeof sink ? left : static_cast<uint32_t>(sizeof sink);
        if ((r = ReadExact(fd, sink, n, deadline)) != Read::kMessage) return r;
        left -= n;
    }
    return Read::kMessage;
}

void Reply(const Session& s) {
    char byte = 1;
    ssize_t w;
    do {
        w = send(s.sock, &byte, 1, MSG_NOSIGNAL);
    } while (w < 0 && errno == EINTR);
}

// "TX" text: one "TX: " line per line of text, control bytes escaped.
void PrintText(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string quoted = QuoteBytes(text.substr(start, end - start), false, 0);
        Say("TX: %s\n", quoted.substr(1, quoted.size() - 2).c_str());  // without the quotes
        start = end + 1;
    }
    if (text.empty()) Say("TX:\n");
}

bool ParseHex(const std::string& text, uint64_t& out) {
    if (text.empty() || text.size() > 16) return false;
    out = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        out = out << 4 | static_cast<uint64_t>(d);
    }
    return true;
}

// A "BP" stop: show where, take commands until one resumes the program.
void OnBreak(Session& s, uint64_t address) {
    s.blockAddress = address;
    s.blockValid = ReadRemote(s.pid, address, &s.block, sizeof s.block);
    if (s.quitting) {
        ApplyResume(s, Resume::kStop, kRun);
        return;
    }
    if (s.blockValid) {
        Say("stopped at line %d (file %d)\n", s.block.line, s.block.file);
    } else {
        Say("stopped, but the debug block at 0x%" PRIx64 " is unreadable: %s\n", address, strerror(errno));
    }
    Resume how = CommandLoop(s);
    if (how == Resume::kStop || how == Resume::kQuit) s.quitting = true;
    if (how == Resume::kQuit) s.leaving = true;
}

int ReportExit(const Session& s) {
    int status = 0;
    pid_t r;
    do {
        r = waitpid(s.pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        Say("program status unknown: %s\n", strerror(errno));
        return 1;
    }
    if (WIFSIGNALED(status)) {
        Say("program ended by signal %d\n", WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    Say("program exited with status %d\n", WEXITSTATUS(status));
    return WEXITSTATUS(status);
}

// Serves messages until the program closes its end of the link.
int Serve(Session& s) {
    std::string message;
    int64_t deadline = -1;
    for (;;) {
        if (s.leaving && deadline < 0) deadline = NowMs() + kQuitGraceMs;
        uint32_t length = 0;
        Read r = ReadMessage(s.sock, message, length, deadline);
        if (r == Read::kTimeout) {
            Say("the program did not end in time: killing it\n");
            kill(s.pid, SIGKILL);
            break;
        }
        if (r == Read::kClosed) break;
        uint64_t address = 0;
        if (message.size() >= 2 && message.compare(0, 2, "TX") == 0) {
            PrintText(message.substr(2));
            if (length > message.size()) Say("(text cut: %u bytes sent, %zu shown)\n", length - 2, message.size() - 2);
        } else if (message.size() >= 2 && message.compare(0, 2, "BP") == 0 && ParseHex(message.substr(2), address)) {
            OnBreak(s, address);
        } else {
            Say("unknown message %s\n", QuoteBytes(message.substr(0, 64), message.size() > 64,
                                                   static_cast<uint32_t>(message.size())).c_str());
        }
        Reply(s);
    }
    close(s.sock);
    return ReportExit(s);
}

}  // namespace

}  // namespace ztxdbg

int main(int argc, char** argv) {
    using namespace ztxdbg;
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        fprintf(stderr, "usage: ztxdbg [--batch] [--script FILE] PROGRAM [ARGS...]\n");
        return 2;
    }
    Session s;
    if (o.script) {
        s.commands = fopen(o.script, "r");
        if (!s.commands) {
            fprintf(stderr, "ztxdbg: cannot read %s: %s\n", o.script, strerror(errno));
            return 2;
        }
    } else {
        s.commands = stdin;
    }
    s.prompt = !o.batch && !o.script && isatty(STDIN_FILENO);
    s.echo = o.batch || o.script;
    signal(SIGPIPE, SIG_IGN);
    if (!Launch(s, o)) {
        if (s.pid > 0) waitpid(s.pid, nullptr, 0);
        return 127;
    }
    return Serve(s);
}

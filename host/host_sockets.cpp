// host_sockets.cpp - BSD sockets behind the engine's socket calls.
//
// The C library's error numbers are turned into the Windows Sockets numbering
// where each call fails, and kept per thread, so the message networking thread
// and the program thread each see their own last error. Sends pass
// MSG_NOSIGNAL: writing to a connection the peer has closed is the error 10054,
// not SIGPIPE. Waits go through poll and resume after a signal with the time
// that is left, so they end when their time is up.
#include "host/host_sockets.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "host/host_clock.h"

namespace {

// Each thread keeps its own value. Only failing calls write it, so it keeps the last failure until
// HostSockSetLastError changes it.
thread_local int32_t tLastError = 0;

struct ErrnoCode {
    int error;
    int32_t code;
};

// The C library's numbers with a counterpart in the Windows Sockets numbering.
constexpr ErrnoCode kCodes[] = {
    {EINTR, 10004},        {EBADF, 10009},         {EACCES, 10013},        {EFAULT, 10014},
    {EINVAL, 10022},       {EMFILE, 10024},        {EAGAIN, 10035},        {EINPROGRESS, 10036},
    {EALREADY, 10037},     {ENOTSOCK, 10038},      {EDESTADDRREQ, 10039},  {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042},   {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044},                      {EOPNOTSUPP, 10045},    {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},    {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},     {ECONNABORTED, 10053},  {ECONNRESET, 10054},
    {ENOBUFS, 10055},      {EISCONN, 10056},       {ENOTCONN, 10057},      {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059}, {ETIMEDOUT, 10060},     {ECONNREFUSED, 10061},  {ELOOP, 10062},
    {ENAMETOOLONG, 10063}, {EHOSTDOWN, 10064},     {EHOSTUNREACH, 10065},  {ENOTEMPTY, 10066},
    {EUSERS, 10068},       {EDQUOT, 10069},        {ESTALE, 10070},        {EREMOTE, 10071},
};

// On Linux EWOULDBLOCK equals EAGAIN, so both give 10035. The table is scanned linearly; an errno
// with no entry, such as ENOENT, comes back unchanged, which is below 10000.
int32_t CodeOfErrno(int error) {
    if (error == EWOULDBLOCK) return kSockErrWouldBlock;
    if (error == EPIPE) return kSockErrConnReset;  // the peer is gone: as a reset
    // ENOMEM has no row of its own and shares 10055 with ENOBUFS.
    if (error == ENOMEM) return 10055;             // no buffer space
    for (const ErrnoCode& c : kCodes)
        if (c.error == error) return c.code;
    return error;  // no counterpart: the C library's own number
}

// Fails the call with the C library's current error.
template <typename T>
T Fail(T result) {
    // Called right after the failing call, before anything else can change errno. The given result
    // is passed through, so callers write return Fail(-1) or Fail(false).
    tLastError = CodeOfErrno(errno);
    return result;
}

// Address and port are stored as given, with no byte-order conversion, so callers must already
// pass them in network byte order.
sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = port;
    a.sin_addr.s_addr = address;
    return a;
}

// Waits for `events` on the socket for up to `milliseconds` (negative: 0).
int32_t WaitFor(int fd, short events, int32_t milliseconds) {
    // A negative time becomes 0, which makes poll a single check that does not wait, rather than
    // an endless wait.
    if (milliseconds < 0) milliseconds = 0;
    int64_t start = HostMonotonicMicroseconds();
    int32_t left = milliseconds;
    for (;;) {
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, left);
        // Only POLLNVAL, a descriptor that is not open, counts as failure; POLLERR or POLLHUP
        // still return 1, so the following call reports the error or end.
        if (r > 0) {
            if (p.revents & POLLNVAL) { tLastError = kSockErrNotSocket; return -1; }
            return 1;
        }
        if (r == 0) return 0;
        if (errno != EINTR) return Fail(-1);
        // After a signal the wait resumes with what remains. Example: a 1000 ms wait interrupted
        // after 300 ms polls again for 700 ms; once the elapsed time reaches the limit, it reports
        // 0.
        int64_t spent = (HostMonotonicMicroseconds() - start) / 1000;
        if (spent >= milliseconds) return 0;
        left = milliseconds - static_cast<int32_t>(spent);
    }
}

bool ValidHostName(const char* name) {
    size_t length = strlen(name);
    // 253 is the longest name in text form. The label counter restarts at each dot, so "a.b" has
    // labels of 1 and 1. Bytes above 0x7F are accepted, and an empty name passes here.
    if (length > 253) return false;
    size_t label = 0;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c == 0x7F) return false;
        label = c == '.' ? 0 : label + 1;
        if (label > 63) return false;
    }
    return true;
}

}  // namespace

int32_t HostSockLastError() { return tLastError; }
void HostSockSetLastError(int32_t code) { tLastError = code; }

// The explicit cases cover codes that are missing from kCodes or come from getaddrinfo. Other
// codes are found by reverse lookup, and a code below 10000 is treated as an unmapped errno, which
// CodeOfErrno passed through unchanged.
const char* HostSockErrorText(int32_t code) {
    switch (code) {
        case 0: return strerror(0);
        case kSockErrTableFull: return strerror(ENOMEM);
        case kSockErrHostNotFound: return gai_strerror(EAI_NONAME);
        case kSockErrTryAgain: return gai_strerror(EAI_AGAIN);
        case kSockErrNoRecovery: return gai_strerror(EAI_FAIL);
        case kSockErrNoData: return gai_strerror(EAI_NODATA);
        case kSockErrWouldBlock: return strerror(EWOULDBLOCK);
        case 10055: return strerror(ENOBUFS);
        case kSockErrNotStarted: return "Socket layer not started";
        default: break;
    }
    for (const ErrnoCode& c : kCodes)
        if (c.code == code) return strerror(c.error);
    if (code > 0 && code < 10000) return strerror(code);  // passed through unchanged
    return "";
}

int HostSockOpenStream() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return fd < 0 ? Fail(-1) : fd;
}

int HostSockOpenDatagram() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return fd < 0 ? Fail(-1) : fd;
}

bool HostSockClose(int fd) {
    // A linger of {0, 0} turns lingering off, so close returns at once and the system sends any
    // data still queued in the background.
    linger off{0, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    shutdown(fd, SHUT_RDWR);  // fails harmlessly on an unconnected socket
    if (close(fd) != 0) return Fail(false);
    return true;
}

bool HostSockSetReuseAddress(int fd) {
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return Fail(false);
    return true;
}

bool HostSockEnableBroadcast(int fd) {
    int on = 1;
    // When the int form is refused, the single-byte form is tried; only when both fail is the
    // error from the second attempt recorded.
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0) return true;
    char one = '1';
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, 1) == 0) return true;
    return Fail(false);
}

bool HostSockSetBlocking(int fd, bool blocking) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return Fail(false);
    int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    // The F_SETFL call is skipped when the flag already has the wanted value.
    if (wanted != flags && fcntl(fd, F_SETFL, wanted) != 0) return Fail(false);
    return true;
}

bool HostSockBind(int fd, uint32_t address, uint16_t port) {
    sockaddr_in a = MakeAddress(address, port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Fail(false);
    return true;
}

bool HostSockListen(int fd, int32_t backlog) {
    if (listen(fd, backlog) != 0) return Fail(false);
    return true;
}

bool HostSockLocalAddress(int fd, uint32_t* address, uint16_t* port) {
    sockaddr_in a;
    socklen_t n = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return Fail(false);
    *address = a.sin_addr.s_addr;
    *port = a.sin_port;
    return true;
}

int HostSockAccept(int fd, uint32_t* address, uint16_t* port) {
    sockaddr_in a;
    socklen_t n = sizeof a;
    // The accepted socket is made non-blocking and close-on-exec whatever the listening socket's
    // mode. With nothing pending on a non-blocking listener, EAGAIN maps to 10035.
    int s = accept4(fd, reinterpret_cast<sockaddr*>(&a), &n, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0) return Fail(-1);
    *address = a.sin_addr.s_addr;
    *port = a.sin_port;
    return s;
}

int32_t HostSockConnect(int fd, uint32_t address, uint16_t port) {
    sockaddr_in a = MakeAddress(address, port);
    // The error code is both returned and stored as the last error. A non-blocking socket usually
    // yields EINPROGRESS (10036), and HostSockWaitConnected then finishes the connection.
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return 0;
    return Fail(CodeOfErrno(errno));
}

int32_t HostSockWaitConnected(int fd, int32_t milliseconds) {
    int32_t r = WaitFor(fd, POLLOUT, milliseconds);
    // Writability signals that the connection attempt has ended, either way. SO_ERROR then tells
    // success from failure and clears the pending error.
    if (r <= 0) return r;
    int error = 0;
    socklen_t n = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &n) != 0) return Fail(-1);
    if (error != 0) {
        // Here the error comes from SO_ERROR, not errno, so it is converted directly instead of
        // through Fail.
        tLastError = CodeOfErrno(error);
        return -1;
    }
    return 1;
}

int32_t HostSockWaitReadable(int fd, int32_t milliseconds) { return WaitFor(fd, POLLIN, milliseconds); }
int32_t HostSockWaitWritable(int fd, int32_t milliseconds) { return WaitFor(fd, POLLOUT, milliseconds); }

int64_t HostSockSend(int fd, const void* data, size_t n) {
    ssize_t r;
    // EINTR is retried without a time limit. A partial send returns the smaller count, and the
    // caller must send the rest.
    do r = send(fd, data, n, MSG_NOSIGNAL);
    while (r < 0 && errno == EINTR);
    return r < 0 ? Fail<int64_t>(-1) : r;
}

int64_t HostSockSendTo(int fd, const void* data, size_t n, uint32_t address, uint16_t port) {
    sockaddr_in a = MakeAddress(address, port);
    ssize_t r;
    do r = sendto(fd, data, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
    while (r < 0 && errno == EINTR);
    return r < 0 ? Fail<int64_t>(-1) : r;
}

int64_t HostSockRecv(int fd, void* data, size_t n) {
    ssize_t r;
    do r = recv(fd, data, n, 0);
    while (r < 0 && errno == EINTR);
    return r < 0 ? Fail<int64_t>(-1) : r;
}

int64_t HostSockRecvFrom(int fd, void* data, size_t n, uint32_t* address, uint16_t* port) {
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    socklen_t length = sizeof a;
    ssize_t r;
    do r = recvfrom(fd, data, n, 0, reinterpret_cast<sockaddr*>(&a), &length);
    while (r < 0 && errno == EINTR);
    if (r < 0) return Fail<int64_t>(-1);
    *address = a.sin_addr.s_addr;
    *port = a.sin_port;
    return r;
}

bool HostSockResolve(const char* name, uint32_t* address) {
    *address = 0;
    // The empty-name check comes after ValidHostName, which accepts an empty string.
    if (!ValidHostName(name) || !*name) {
        tLastError = kSockErrHostNotFound;
        return false;
    }
    in_addr dotted;
    // A dotted IPv4 address is converted directly and never reaches the resolver.
    if (inet_pton(AF_INET, name, &dotted) == 1) {
        *address = dotted.s_addr;
        return true;
    }
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    // SOCK_STREAM only limits the results to one entry per address instead of one for each socket
    // type. The first IPv4 entry returned is used.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int r = getaddrinfo(name, nullptr, &hints, &list);
    if (r != 0 || !list) {
        switch (r) {
            case EAI_AGAIN: tLastError = kSockErrTryAgain; break;
            case EAI_FAIL: tLastError = kSockErrNoRecovery; break;
            case EAI_NODATA: tLastError = kSockErrNoData; break;
            // EAI_SYSTEM means the failure is in errno, so it goes through the usual mapping.
            case EAI_SYSTEM: tLastError = CodeOfErrno(errno); break;
            default: tLastError = kSockErrHostNotFound; break;
        }
        if (list) freeaddrinfo(list);
        return false;
    }
    *address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(list);
    return true;
}

int32_t HostSockInterfaceAddresses(uint32_t* addresses, int32_t capacity) {
    ifaddrs* list = nullptr;
    // On failure 0 is returned with the last error set, which looks the same as finding no
    // addresses except for that error.
    if (getifaddrs(&list) != 0) return Fail(0);
    int32_t count = 0;
    for (ifaddrs* i = list; i && count < capacity; i = i->ifa_next) {
        // Entries without an address, and non-IPv4 ones such as IPv6 or link-level entries, are
        // skipped. The loop stops as soon as capacity entries are stored.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        addresses[count++] = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
    }
    freeifaddrs(list);
    return count;
}

bool HostSockSetNoDelay(int fd) {
    int on = 1;
    // Fail(false) stores the error and yields false, so the expression is true only when
    // setsockopt succeeds.
    return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0 || Fail(false);
}

int32_t HostSockWaitAny(const int* fds, const uint8_t* interest, int32_t n, int32_t milliseconds) {
    constexpr int32_t kMost = 256;
    if (n < 0 || n > kMost) {
        HostSockSetLastError(kSockErrInvalid);
        return -1;
    }
    // The array is on the stack, which is why n is limited to kMost. An n of 0 just waits out the
    // time.
    pollfd p[kMost];
    for (int32_t i = 0; i < n; ++i) {
        short events = static_cast<short>(((interest[i] & kSockWaitRead) ? POLLIN : 0) |
                                          ((interest[i] & kSockWaitWrite) ? POLLOUT : 0));
        p[i] = pollfd{fds[i], events, 0};
    }
    int r;
    // After EINTR the poll restarts with the full milliseconds value, not the remainder. The
    // result does not say which socket is ready, only that at least one is.
    do r = poll(p, static_cast<nfds_t>(n), milliseconds);
    while (r < 0 && errno == EINTR);
    if (r < 0) return Fail(-1);
    return r > 0 ? 1 : 0;
}

// socket_table.cpp - the socket table: starting and releasing the layer, and
// the operations that take and free entries (listen, accept, connect, UDP
// open, close).
//
// A handle outside 0..1023 or naming a free entry is refused with error 10038
// before the system is asked. Ports outside 0..65535 are refused with 10022
// rather than cut to 16 bits.
#include "engine/net/sockets.h"

#include <cstring>

#include "host/host_sockets.h"

// gNet starts with every entry free (socket -1) and an idle limit of 30000 ms, while startCount is
// 0, so FreeEntry refuses every request until NetStart has run.
NetState gNet = [] {
    NetState s{};
    for (SocketEntry& e : s.table) e.socket = -1;
    s.idleLimitMs = 30000;
    return s;
}();

namespace {

constexpr int32_t kListenBacklog = 10;
constexpr int32_t kConnectLimitMs = 30000;
constexpr uint16_t kFamilyIPv4 = 2;

// The lowest free entry; none while the layer is not started (10093) or when
// the table is full (8).
int32_t FreeEntry() {
    // The start check comes before the scan, so an unstarted layer reports 10093 even when free
    // entries exist.
    if (gNet.startCount <= 0) {
        HostSockSetLastError(kSockErrNotStarted);
        return -1;
    }
    for (int32_t i = 0; i < kSocketCount; ++i)
        if (gNet.table[i].socket < 0) return i;
    HostSockSetLastError(kSockErrTableFull);
    return -1;
}

// Port and address are stored exactly as passed, so callers hand them over already in network
// order.
NetAddress MakeAddress(uint32_t address, uint16_t port) {
    NetAddress a{};
    a.family = kFamilyIPv4;
    a.port = port;
    a.address = address;
    return a;
}

// Callers other than NetConnect pick an index first but claim it only here, after every setup step
// has succeeded, so a failure in between leaves the entry free.
void Take(int32_t index, int fd, const NetAddress& address, bool datagram) {
    gNet.table[index].socket = fd;
    gNet.table[index].address = address;
    gNet.table[index].datagram = datagram;
}

// Closes a socket not (or no longer) in the table, keeping the error that made
// the caller give up.
void Discard(int fd) {
    // Closing may overwrite the last error, so it is saved before the close and restored after it.
    int32_t error = HostSockLastError();
    HostSockClose(fd);
    HostSockSetLastError(error);
}

// This swaps the two bytes without exception: for example, 8080 (0x1F90) becomes 0x901F, and 0
// stays 0.
uint16_t NetworkPort(uint16_t port) { return static_cast<uint16_t>((port >> 8) | (port << 8)); }

}  // namespace

SocketEntry* NetEntry(int32_t handle) {
    // One test refuses negative handles, handles of 1024 or more, and free entries before the
    // table is indexed.
    if (handle >= 0 && handle < kSocketCount && gNet.table[handle].socket >= 0) return &gNet.table[handle];
    HostSockSetLastError(kSockErrNotSocket);
    return nullptr;
}

bool NetStart() {
    // A nested start only counts; the table is reset only when the count was 0 or less.
    if (gNet.startCount > 0) {
        ++gNet.startCount;
        return true;
    }
    for (SocketEntry& e : gNet.table) e = SocketEntry{-1, NetAddress{}, false};
    gNet.startCount = 1;
    return true;
}

int32_t NetRelease() {
    // With a count of 2 or more, the call only decrements it and returns the remaining count (3
    // gives 2). Otherwise it closes every used entry, sets the count to 0 and returns the no-error
    // code.
    if (gNet.startCount >= 2) return --gNet.startCount;
    for (int32_t i = 0; i < kSocketCount; ++i)
        if (gNet.table[i].socket >= 0) NetClose(i);
    gNet.startCount = 0;
    HostSockSetLastError(kSockErrNone);
    return HostSockLastError();
}

bool NetClose(int32_t handle) {
    SocketEntry* e = NetEntry(handle);
    if (!e) return false;
    // The entry is freed before the system close, so it is free even when HostSockClose fails.
    int fd = e->socket;
    e->socket = -1;
    return HostSockClose(fd);
}

int32_t NetListen(uint16_t port) {
    int32_t index = FreeEntry();
    if (index < 0) return -1;
    int fd = HostSockOpenStream();
    if (fd < 0) return -1;
    // The port is seeded as requested, and HostSockLocalAddress then replaces both fields with
    // what the system bound, so a request for port 0 records the port actually chosen.
    NetAddress bound = MakeAddress(0, port);
    // The steps run in order (reuse, bind to any address, listen with a backlog of 10, read the
    // local address, non-blocking); the first failure skips the rest.
    if (!HostSockSetReuseAddress(fd) || !HostSockBind(fd, 0, port) || !HostSockListen(fd, kListenBacklog) ||
        !HostSockLocalAddress(fd, &bound.address, &bound.port) || !HostSockSetBlocking(fd, false)) {
        Discard(fd);
        return -1;
    }
    Take(index, fd, bound, false);
    return index;
}

int32_t NetAccept(int32_t listener, NetAddress* peer) {
    SocketEntry* l = NetEntry(listener);
    if (!l) return -1;
    if (l->datagram) {
        HostSockSetLastError(kSockErrNone);
        return -1;
    }
    uint32_t address = 0;
    uint16_t port = 0;
    // Accepting happens before an entry is looked for, so with a full table the new connection is
    // closed and error 8 remains.
    int fd = HostSockAccept(l->socket, &address, &port);
    if (fd < 0) return -1;
    int32_t index = FreeEntry();
    if (index < 0) {
        Discard(fd);
        return -1;
    }
    gNet.table[index] = *l;
    Take(index, fd, MakeAddress(address, port), false);
    if (peer) *peer = gNet.table[index].address;
    return index;
}

int32_t NetConnect(uint32_t address, uint16_t port, int32_t timeoutMs) {
    int32_t index = FreeEntry();
    if (index < 0) return -1;
    int fd = HostSockOpenStream();
    if (fd < 0) return -1;
    // Here the entry is claimed before connecting, so every later failure frees both the entry and
    // the socket through NetClose.
    Take(index, fd, MakeAddress(address, port), false);
    if (!HostSockSetBlocking(fd, false)) {
        NetClose(index);
        return -1;
    }
    // For example, 0, -5 and 45000 all become 30000, while 5000 is kept.
    if (timeoutMs <= 0 || timeoutMs > kConnectLimitMs) timeoutMs = kConnectLimitMs;
    int32_t started = HostSockConnect(fd, address, port);
    // A non-blocking connect that has begun is awaited. A wait result of 1 counts as connected, 0
    // is recorded as error 10036, and anything else is a failure.
    if (started == kSockErrWouldBlock || started == kSockErrInProgress) {
        int32_t made = HostSockWaitConnected(fd, timeoutMs);
        if (made == 0) HostSockSetLastError(kSockErrInProgress);
        started = made == 1 ? 0 : -1;
    }
    if (started != 0) {
        int32_t error = HostSockLastError();
        NetClose(index);
        HostSockSetLastError(error);
        return -1;
    }
    HostSockSetBlocking(fd, false);
    return index;
}

// ---- commands -------------------------------------------------------------

int32_t SockInit() { return NetStart() ? 1 : 0; }
int32_t SockShutdown() { return NetRelease(); }

int32_t SockListen(int32_t port) {
    // The range check comes before narrowing, since 70000 would otherwise become port 4464.
    if (port < 0 || port > 65535) {
        HostSockSetLastError(kSockErrInvalid);
        return -1;
    }
    return NetListen(NetworkPort(static_cast<uint16_t>(port)));
}

int32_t SockAccept(int32_t listener, int32_t* peerAddress) {
    NetAddress peer{};
    int32_t handle = NetAccept(listener, &peer);
    if (handle >= 0 && peerAddress) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&peer.address);
        *peerAddress = static_cast<int32_t>(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]);
    }
    return handle;
}

int32_t SockUdpOpen(int32_t port) {
    if (port < 0 || port > 65535) {
        HostSockSetLastError(kSockErrInvalid);
        return -1;
    }
    int32_t index = FreeEntry();
    if (index < 0) return -1;
    int fd = HostSockOpenDatagram();
    if (fd < 0) return -1;
    uint16_t net = NetworkPort(static_cast<uint16_t>(port));
    // Port 0 skips the bind; the entry still records the swapped port, which is 0.
    if (!HostSockSetReuseAddress(fd) || (port != 0 && !HostSockBind(fd, 0, net)) ||
        !HostSockEnableBroadcast(fd) || !HostSockSetBlocking(fd, false)) {
        Discard(fd);
        return -1;
    }
    Take(index, fd, MakeAddress(0, net), true);
    return index;
}

int32_t SockClose(int32_t handle) { return NetClose(handle) ? 1 : 0; }

int32_t SockSetBlocking(int32_t handle, int32_t blocking) {
    SocketEntry* e = NetEntry(handle);
    if (!e) return HostSockLastError();
    // Failures return the error code instead of -1, and success returns 0.
    if (!HostSockSetBlocking(e->socket, blocking != 0)) return HostSockLastError();
    return 0;
}

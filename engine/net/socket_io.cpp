// socket_io.cpp - sending and receiving on table entries.
//
// A send delivers the whole text: a partial send goes on with the rest, and
// when the socket would block it waits until it can write again instead of
// spinning, giving up with 10060 when the peer takes nothing for the idle
// limit. The whole-buffer receive waits the same way once bytes have begun to
// arrive. A single receive never waits on a non-blocking socket.
#include <cstring>

#include "engine/net/sockets.h"
#include "host/host_sockets.h"

namespace {

constexpr int32_t kMaxCount = 0x7FFFFFFF;
// One receive into a program's text takes at most this much (any receive may
// return less; a datagram is at most 65507 bytes), so a huge maximum does not
// reserve memory no receive could fill.
constexpr int32_t kRecvTextMax = 65536;

// Sends one piece; a negative result is the failure.
int64_t SendPiece(const SocketEntry& e, const char* data, size_t n, const NetAddress* to) {
    if (e.datagram) return HostSockSendTo(e.socket, data, n, to->address, to->port);
    return HostSockSend(e.socket, data, n);
}

}  // namespace

int32_t NetSend(int32_t handle, const char* data, size_t n, const NetAddress* to) {
    SocketEntry* e = NetEntry(handle);
    if (!e) return -1;
    if (e->datagram && (!to || (to->address == 0 && to->port == 0))) {
        HostSockSetLastError(kSockErrDestinationRequired);
        return -1;
    }
    if (n == 0) return 0;
    if (n > static_cast<size_t>(kMaxCount)) {
        HostSockSetLastError(kSockErrInvalid);
        return -1;
    }
    size_t sent = 0;
    while (sent < n) {
        int64_t r = SendPiece(*e, data + sent, n - sent, to);
        if (r >= 0) {
            sent += static_cast<size_t>(r);
            continue;
        }
        if (HostSockLastError() != kSockErrWouldBlock) return -1;
        int32_t ready = HostSockWaitWritable(e->socket, gNet.idleLimitMs);
        if (ready == 0) HostSockSetLastError(kSockErrTimedOut);
        if (ready <= 0) return -1;
    }
    return static_cast<int32_t>(sent);
}

int32_t NetRecv(int32_t handle, char* data, size_t n) {
    SocketEntry* e = NetEntry(handle);
    if (!e) return -1;
    int64_t r;
    if (e->datagram) {
        e->address.address = 0;
        e->address.port = 0;
        r = HostSockRecvFrom(e->socket, data, n, &e->address.address, &e->address.port);
    } else {
        r = HostSockRecv(e->socket, data, n);
    }
    if (r >= 0) return static_cast<int32_t>(r);
    int32_t error = HostSockLastError();
    if (error == kSockErrWouldBlock) return -2;
    if (error == kSockErrConnReset) return 0;
    return -1;
}

int32_t NetRecvAll(int32_t handle, char* data, size_t n) {
    SocketEntry* e = NetEntry(handle);
    if (!e) return -1;
    if (n > static_cast<size_t>(kMaxCount)) {
        HostSockSetLastError(kSockErrInvalid);
        return -1;
    }
    size_t got = 0;
    while (got < n) {
        int32_t r = NetRecv(handle, data + got, n - got);
        if (r > 0) {
            got += static_cast<size_t>(r);
            continue;
        }
        if (r != -2) return r;             // closed, reset (0) or failed (-1)
        if (got == 0) return -2;           // nothing at all has arrived
        int32_t ready = HostSockWaitReadable(e->socket, gNet.idleLimitMs);
        if (ready == 0) HostSockSetLastError(kSockErrTimedOut);
        if (ready <= 0) return -1;
    }
    return static_cast<int32_t>(n);
}

// ---- commands -------------------------------------------------------------

int32_t SockSend(int32_t handle, const RtString& text) { return NetSend(handle, text.buffer, text.length, nullptr); }

int32_t SockUdpSend(int32_t handle, const RtString& text, int32_t address, int32_t port) {
    SocketEntry* e = NetEntry(handle);
    if (!e) return -1;
    if (port < 0 || port > 65535) {
        HostSockSetLastError(kSockErrInvalid);
        return -1;
    }
    NetAddress to = e->address;
    uint32_t a = static_cast<uint32_t>(address);
    uint8_t bytes[4] = {static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8),
                        static_cast<uint8_t>(a)};
    memcpy(&to.address, bytes, 4);
    to.port = static_cast<uint16_t>(((port & 0xFF) << 8) | ((port >> 8) & 0xFF));
    return NetSend(handle, text.buffer, text.length, &to);
}

int32_t SockRecv(int32_t handle, RtString& text, int32_t maxSize) {
    Truncate(text, 0);
    if (!NetEntry(handle)) return -1;
    if (maxSize <= 0) return 0;
    if (maxSize > kRecvTextMax) maxSize = kRecvTextMax;
    Reserve(text, static_cast<uint32_t>(maxSize), false);
    int32_t r = NetRecv(handle, text.buffer, static_cast<size_t>(maxSize));
    if (r > 0) {
        text.buffer[r] = 0;
        text.length = static_cast<uint32_t>(r);
    }
    return r;
}

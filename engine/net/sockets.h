// sockets.h - TCP and UDP sockets over IPv4 through small numbered handles:
// the program's socket commands and the forms the download and the message
// networking share.
//
// A handle is the index of its entry in a table of 1024; a new socket takes
// the lowest free entry, and a full table is error 8. Sockets are non-blocking
// unless the program asks otherwise, so receives never wait. No command raises
// a runtime error: failures are -1 (or -2, 0 where listed) plus the last error
// code, in the Windows Sockets numbering, which SockLastError turns into text.
// Addresses at the program's side are 32-bit numbers in host order (the first
// dotted number in the high byte); the internal forms take them, and ports, in
// network order.
//
// The table and the last error are not locked: an entry is used only by the
// thread that owns it, and the last error is that of the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/rt_string.h"

constexpr int32_t kSocketCount = 1024;

// An IPv4 socket address as the table keeps it: port and address in network order.
struct NetAddress {
    uint16_t family;
    uint16_t port;
    uint32_t address;
    uint8_t zero[8];
};
static_assert(sizeof(NetAddress) == 16, "an IPv4 socket address is 16 bytes");

struct SocketEntry {
    int32_t socket;       // -1 when the entry is free
    NetAddress address;   // TCP: the peer (a listener: its local port); UDP: local port, then the last sender
    bool datagram;
};

struct NetState {
    SocketEntry table[kSocketCount];
    int32_t startCount;   // starts not yet released
    // How long a send, a whole-buffer receive or a download that has begun
    // waits for the peer before it gives up with error 10060 (30 s; tests
    // make it short).
    int32_t idleLimitMs;
};
extern NetState gNet;

// ---- commands -------------------------------------------------------------
int32_t SockInit();                                    // 1 started, 0 failed
int32_t SockShutdown();                                // the remaining count, or the error code
int32_t SockListen(int32_t port);
int32_t SockAccept(int32_t listener, int32_t* peerAddress);
int32_t SockConnect(const RtString& host, int32_t port, int32_t timeoutMs);
int32_t SockUdpOpen(int32_t port);
int32_t SockSend(int32_t handle, const RtString& text);
int32_t SockUdpSend(int32_t handle, const RtString& text, int32_t address, int32_t port);
// One receive of at most maxSize bytes into text: the count; -2 nothing
// waiting; 0 closed or reset; -1 another error (text empty for all three).
int32_t SockRecv(int32_t handle, RtString& text, int32_t maxSize);
int32_t SockClose(int32_t handle);                     // 1 closed, 0 failed
int32_t SockSetBlocking(int32_t handle, int32_t blocking);  // 0 or the error code
int32_t SockGetHostIp(const RtString& host);           // -1 when it does not resolve
RtString SockIpToString(int32_t address);
int32_t SockGetRemoteIp(int32_t handle);               // 0 for a free entry
int32_t SockGetRemotePort(int32_t handle);             // 0 for a free entry
RtString SockGetMyIps();                               // "a.b.c.d|...|127.0.0.1"
RtString SockLastError();                              // "%d %s"

// ---- internal forms --------------------------------------------------------
bool NetStart();
int32_t NetRelease();
int32_t NetListen(uint16_t port);
int32_t NetAccept(int32_t listener, NetAddress* peer);
// Connects to an address and port already resolved; the time-out follows the
// command's rule (0, negative or above 30000 ms mean 30000 ms).
int32_t NetConnect(uint32_t address, uint16_t port, int32_t timeoutMs);
// Sends all n bytes; a datagram entry sends to `to`, which must name an address
// or a port. Bytes sent or -1.
int32_t NetSend(int32_t handle, const char* data, size_t n, const NetAddress* to);
// One receive of at most n bytes: as SockRecv.
int32_t NetRecv(int32_t handle, char* data, size_t n);
// Receives until n bytes have arrived: n; 0 closed or reset; -2 nothing had
// arrived and nothing is waiting; -1 another error, or no more bytes within
// the idle limit once some had arrived.
int32_t NetRecvAll(int32_t handle, char* data, size_t n);
bool NetClose(int32_t handle);
// Name (empty: this machine) and port to network order; both 0 on failure.
void NetResolve(const char* name, int32_t port, uint32_t* address, uint16_t* portOut);
// This machine's addresses, each followed by the separator, the loopback
// address last; at most `limit` characters. Returns how many.
int32_t NetOwnAddresses(const char* separator, int32_t limit, RtString& out);

// The handle's entry when it names a used one, else null.
SocketEntry* NetEntry(int32_t handle);
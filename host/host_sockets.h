// host_sockets.h - IPv4 stream and datagram sockets for the engine's socket
// layer, in its terms: descriptors, addresses and ports in network byte order,
// and error codes in the Windows Sockets numbering programs are written against.
//
// Every call that fails returns a negative result and leaves its error code in
// the calling thread's last socket error (HostSockLastError), which a call that
// succeeds leaves as it was. No call raises SIGPIPE: a peer closing its end is
// an error result, never the end of the program. Descriptors are close-on-exec.
#pragma once

#include <cstddef>
#include <cstdint>

// Error codes programs see (Windows Sockets numbering).
enum HostSockError : int32_t {
    kSockErrNone = 0,
    kSockErrTableFull = 8,            // no free socket entry (the engine's own code)
    kSockErrInterrupted = 10004,
    kSockErrBadHandle = 10009,
    kSockErrInvalid = 10022,
    kSockErrWouldBlock = 10035,
    kSockErrInProgress = 10036,
    kSockErrNotSocket = 10038,
    kSockErrDestinationRequired = 10039,
    kSockErrConnReset = 10054,
    kSockErrTimedOut = 10060,
    kSockErrRefused = 10061,
    kSockErrNotStarted = 10093,       // the socket layer is not started
    kSockErrHostNotFound = 11001,
    kSockErrTryAgain = 11002,
    kSockErrNoRecovery = 11003,
    kSockErrNoData = 11004,
};

// The calling thread's last socket error, and setting it.
int32_t HostSockLastError();
void HostSockSetLastError(int32_t code);
// The C library's text for a code of the numbering above (the engine's own for
// 10093, which has none), or "" when there is no text for the code.
const char* HostSockErrorText(int32_t code);

// New non-blocking-capable sockets (blocking until told otherwise); -1 on failure.
int HostSockOpenStream();
int HostSockOpenDatagram();
// Turns lingering off, shuts both directions down and closes. False when the
// close itself failed.
bool HostSockClose(int fd);

bool HostSockSetReuseAddress(int fd);
// Broadcast on, as a 4-byte 1 and, when that is refused, as the single byte "1".
bool HostSockEnableBroadcast(int fd);
bool HostSockSetBlocking(int fd, bool blocking);
bool HostSockBind(int fd, uint32_t address, uint16_t port);
bool HostSockListen(int fd, int32_t backlog);
// The address and port the socket is bound to.
bool HostSockLocalAddress(int fd, uint32_t* address, uint16_t* port);
// A pending connection, non-blocking, with the peer's address; -1 when none
// is waiting (error 10035) or on failure.
int HostSockAccept(int fd, uint32_t* address, uint16_t* port);
// Starts a connection. 0 when it stands already, else the error code (10035 or
// 10036 while it is being made).
int32_t HostSockConnect(int fd, uint32_t address, uint16_t port);
// Waits up to `milliseconds` for a connection being made. 1 made; 0 the time
// ran out; -1 it failed (the reason is the last error).
int32_t HostSockWaitConnected(int fd, int32_t milliseconds);
// Waits up to `milliseconds` until the socket can be read (or has an error or
// end to report) / can be written. 1 ready, 0 the time ran out, -1 failure.
int32_t HostSockWaitReadable(int fd, int32_t milliseconds);
int32_t HostSockWaitWritable(int fd, int32_t milliseconds);

// One send, on a connection / to a destination (datagram sockets). Bytes
// sent, or -1.
int64_t HostSockSend(int fd, const void* data, size_t n);
int64_t HostSockSendTo(int fd, const void* data, size_t n, uint32_t address, uint16_t port);
// One receive: bytes received, 0 when the peer closed, -1 on failure.
int64_t HostSockRecv(int fd, void* data, size_t n);
int64_t HostSockRecvFrom(int fd, void* data, size_t n, uint32_t* address, uint16_t* port);

// Looks a host name or dotted address up; the first IPv4 address. False with
// the error (11001 and following) when it does not resolve. A name that cannot
// be a host name (longer than 253 bytes, a label longer than 63, a blank or a
// control character) is refused without asking the resolver.
bool HostSockResolve(const char* name, uint32_t* address);
// This machine's IPv4 addresses from its network interfaces, in the order the
// system lists them; returns how many were stored (at most `capacity`).
int32_t HostSockInterfaceAddresses(uint32_t* addresses, int32_t capacity);

// Sends small writes at once instead of gathering them (TCP_NODELAY).
bool HostSockSetNoDelay(int fd);
// What HostSockWaitAny waits for on one socket: bits of the values below.
enum HostSockInterest : uint8_t { kSockWaitRead = 1, kSockWaitWrite = 2 };
// Waits up to `milliseconds` until any of n (at most 256) sockets is ready for
// what interest[i] names (an error or the peer's end counts as ready). 1 one
// is ready, 0 the time ran out, -1 failure.
int32_t HostSockWaitAny(const int* fds, const uint8_t* interest, int32_t n, int32_t milliseconds);

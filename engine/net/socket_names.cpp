// socket_names.cpp - names and addresses: resolving hosts, this machine's own
// addresses, dotted text, the peer of an entry and the last error as text.
//
// The own addresses come from the network interfaces; 127.0.0.1 is held back
// and listed last, so the first entry is the address other machines would use.
#include <cstdio>
#include <cstring>

#include "engine/net/sockets.h"
#include "host/host_sockets.h"

namespace {

constexpr int32_t kMaxInterfaces = 256;
constexpr uint32_t kLoopbackHost = 0x7F000001;  // 127.0.0.1

uint32_t HostOrder(uint32_t network) {
    // Reads the value in memory order, so the bytes 127, 0, 0, 1 become 0x7F000001.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&network);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

int FormatDotted(char* out, size_t size, uint32_t host) {
    return snprintf(out, size, "%u.%u.%u.%u", host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF, host & 0xFF);
}

}  // namespace

int32_t NetOwnAddresses(const char* separator, int32_t limit, RtString& out) {
    uint32_t list[kMaxInterfaces];
    int32_t found = HostSockInterfaceAddresses(list, kMaxInterfaces);
    Truncate(out, 0);
    int32_t count = 0;
    bool loopback = false;
    size_t sepLength = strlen(separator);
    char dotted[16];
    for (int32_t i = 0; i < found; ++i) {
        uint32_t host = HostOrder(list[i]);
        if (host == kLoopbackHost) {
            loopback = true;
            continue;
        }
        int n = FormatDotted(dotted, sizeof dotted, host);
        // Each entry is counted with its trailing separator. The first entry that would pass the
        // limit ends the list.
        if (static_cast<int64_t>(out.length) + n + static_cast<int64_t>(sepLength) > limit) break;
        Append(out, dotted, static_cast<uint32_t>(n));
        Append(out, separator, static_cast<uint32_t>(sepLength));
        ++count;
    }
    // The loopback address is added only after every other address, so callers reading the first
    // entry get a non-loopback one when there is one.
    if (loopback) {
        int n = FormatDotted(dotted, sizeof dotted, kLoopbackHost);
        if (static_cast<int64_t>(out.length) + n + static_cast<int64_t>(sepLength) <= limit) {
            Append(out, dotted, static_cast<uint32_t>(n));
            Append(out, separator, static_cast<uint32_t>(sepLength));
            ++count;
        }
    }
    return count;
}

void NetResolve(const char* name, int32_t port, uint32_t* address, uint16_t* portOut) {
    *address = 0;
    *portOut = 0;
    // The outputs are zeroed first, so a refused port or a failed resolve leaves address 0 and
    // port 0.
    if (port < 0 || port > 65535) {
        HostSockSetLastError(kSockErrInvalid);
        return;
    }
    uint32_t found = 0;
    bool ok;
    // An empty name means this machine. The first own address is used, then the loopback
    // fallbacks.
    if (*name) {
        ok = HostSockResolve(name, &found);
    } else {
        RtString own;
        NetOwnAddresses("\n", 1023, own);
        int32_t end = 0;
        while (end < static_cast<int32_t>(own.length) && own.buffer[end] != '\n') ++end;
        Truncate(own, end);
        ok = !own.empty() && HostSockResolve(own.c_str(), &found);
        if (!ok) ok = HostSockResolve("127.0.0.1", &found);
        if (!ok) ok = HostSockResolve("localhost.local", &found);
    }
    if (!ok) return;
    *address = found;
    *portOut = static_cast<uint16_t>(((port & 0xFF) << 8) | ((port >> 8) & 0xFF));
}

// ---- commands -------------------------------------------------------------

int32_t SockConnect(const RtString& host, int32_t port, int32_t timeoutMs) {
    uint32_t address;
    uint16_t net;
    // strlen stops at the first zero byte, so a shorter result means the name holds an embedded
    // zero.
    if (strlen(host.c_str()) != host.length) {  // a zero byte inside the name
        HostSockSetLastError(kSockErrHostNotFound);
        return -1;
    }
    NetResolve(host.c_str(), port, &address, &net);
    // Both values are zero only when NetResolve refused the port or the name.
    if (address == 0 && net == 0) return -1;
    return NetConnect(address, net, timeoutMs);
}

int32_t SockGetHostIp(const RtString& host) {
    uint32_t address;
    uint16_t net;
    if (strlen(host.c_str()) != host.length) {
        HostSockSetLastError(kSockErrHostNotFound);
        return -1;
    }
    // Port 80 only gets past the range check; only the address is used.
    NetResolve(host.c_str(), 80, &address, &net);
    if (address == 0 && net == 0) return -1;
    return static_cast<int32_t>(HostOrder(address));
}

RtString SockIpToString(int32_t address) {
    char dotted[16];
    int n = FormatDotted(dotted, sizeof dotted, static_cast<uint32_t>(address));
    return RtString(dotted, static_cast<uint32_t>(n));
}

int32_t SockGetRemoteIp(int32_t handle) {
    // A bad or closed handle gives 0, not -1.
    if (handle < 0 || handle >= kSocketCount || gNet.table[handle].socket < 0) return 0;
    return static_cast<int32_t>(HostOrder(gNet.table[handle].address.address));
}

int32_t SockGetRemotePort(int32_t handle) {
    if (handle < 0 || handle >= kSocketCount || gNet.table[handle].socket < 0) return 0;
    uint16_t p = gNet.table[handle].address.port;
    return static_cast<int32_t>(static_cast<uint16_t>((p >> 8) | (p << 8)));
}

RtString SockGetMyIps() {
    RtString text;
    NetStart();
    // Every entry ends with "|", so when any was written the trailing separator is cut off.
    int32_t count = NetOwnAddresses("|", 2047, text);
    NetRelease();
    if (count > 0) Truncate(text, static_cast<int64_t>(text.length) - 1);
    return text;
}

RtString SockLastError() {
    int32_t code = HostSockLastError();
    const char* message = HostSockErrorText(code);
    // A code with no text gives an empty string rather than a bare number.
    if (!*message) return RtString();
    char text[600];
    // The message is capped at 511 characters, so the code and message fit in 600 bytes.
    int n = snprintf(text, sizeof text, "%d %.511s", code, message);
    return RtString(text, static_cast<uint32_t>(n));
}

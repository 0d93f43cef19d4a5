// sockets_test.cpp - the numbered socket commands against peers made of plain
// BSD sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>

#include "engine/net/sockets.h"
#include "host/host_sockets.h"
#include "net_servers.h"

using namespace ztx_net_test;
using ztx_test::Rt;
using ztx_test::Std;

namespace {

// 0x7F000001. The engine reports IPv4 addresses as host-order integers, most significant byte
// first.
const int32_t kLoopbackHostOrder = 2130706433;  // 127.0.0.1

// gNet is global. SetUp starts the layer once, and TearDown calls SockShutdown enough times to
// undo the extra starts some tests add. The idle limit is reset because some tests lower it to
// 200.
class Sockets : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SockInit(), 1);
        gNet.idleLimitMs = 30000;
    }
    void TearDown() override {
        for (int i = 0; i < 16; ++i) SockShutdown();
        gNet.idleLimitMs = 30000;
    }
    // A connection from the engine to a raw peer: engine handle, peer descriptor.
    std::pair<int32_t, int> Connected() {
        // 2000 is the connect time-out. Accept then picks up the connection already queued on the
        // fixture's listener.
        int32_t h = SockConnect(Rt("127.0.0.1"), listener.port, 2000);
        int peer = listener.Accept();
        return {h, peer};
    }
    int32_t LastCode() { return HostSockLastError(); }
    RawListener listener;
};

int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Handles are table indexes. Filling the table gives 0 through kSocketCount-1 in order, and the
// next open of either kind fails with 8.
TEST_F(Sockets, NewSocketsTakeTheLowestFreeEntryAndTheFullTableIsError8) {
    std::vector<int32_t> handles;
    for (int i = 0; i < kSocketCount; ++i) {
        int32_t h = SockUdpOpen(0);
        ASSERT_EQ(h, i);
        handles.push_back(h);
    }
    EXPECT_EQ(SockUdpOpen(0), -1);
    EXPECT_EQ(LastCode(), 8);
    EXPECT_EQ(SockListen(0), -1);
    EXPECT_EQ(LastCode(), 8);
    EXPECT_EQ(SockClose(700), 1);
    EXPECT_EQ(SockClose(300), 1);
    // Reuse takes the lowest free entry, not the last one freed: 700 was closed first, yet 300
    // comes back first.
    EXPECT_EQ(SockUdpOpen(0), 300);
    EXPECT_EQ(SockUdpOpen(0), 700);
}

TEST_F(Sockets, StartsAndReleasesNestByCount) {
    // SetUp already started the layer once, so this makes two starts.
    ASSERT_EQ(SockInit(), 1);  // started twice
    auto [h, peer] = Connected();
    ASSERT_GE(h, 0);
    EXPECT_EQ(SockShutdown(), 1);  // one start left: the socket stays open
    EXPECT_EQ(SockSend(h, Rt("ping")), 4);
    char buffer[8] = {};
    EXPECT_EQ(recv(peer, buffer, sizeof buffer, 0), 4);
    EXPECT_EQ(SockShutdown(), 0);  // the last release closes it
    // A handle whose socket has been closed reports port 0.
    EXPECT_EQ(SockGetRemotePort(h), 0);
    EXPECT_EQ(recv(peer, buffer, sizeof buffer, 0), 0);  // the peer sees the end
    close(peer);
    // Released: nothing new opens until the layer is started again.
    EXPECT_EQ(SockUdpOpen(0), -1);
    // With no start left, opening fails with 10093 until SockInit is called again.
    EXPECT_EQ(LastCode(), 10093);
    ASSERT_EQ(SockInit(), 1);
    // Entry 0 is free again because the last release closed h.
    EXPECT_EQ(SockUdpOpen(0), 0);
}

TEST_F(Sockets, AcceptWithNothingPendingIsWouldBlock) {
    int32_t l = SockListen(0);
    ASSERT_GE(l, 0);
    EXPECT_EQ(SockAccept(l, nullptr), -1);
    EXPECT_EQ(LastCode(), 10035);
    // SockLastError gives the code, a space, then text.
    EXPECT_EQ(Std(SockLastError()).rfind("10035 ", 0), 0u) << Std(SockLastError());
}

TEST_F(Sockets, AcceptGivesThePeersAddressAndAnEntryOfItsOwn) {
    int32_t l = SockListen(0);
    ASSERT_EQ(l, 0);
    int32_t port = SockGetRemotePort(l);  // a listener's entry holds its local port
    ASSERT_GT(port, 0);
    int client = RawConnect(static_cast<uint16_t>(port));
    ASSERT_GE(client, 0);
    sockaddr_in mine{};
    socklen_t n = sizeof mine;
    getsockname(client, reinterpret_cast<sockaddr*>(&mine), &n);
    int32_t peer = 0, h = -1;
    // The connection may not be pending yet, so accept is retried every 5 ms for up to a second.
    for (int i = 0; i < 200 && (h = SockAccept(l, &peer)) < 0; ++i) SleepMs(5);
    // 1 is the lowest entry after the listener's 0.
    ASSERT_EQ(h, 1);
    EXPECT_EQ(peer, kLoopbackHostOrder);
    EXPECT_EQ(SockGetRemoteIp(h), kLoopbackHostOrder);
    // The accepted entry's remote port is the raw client's own local port.
    EXPECT_EQ(SockGetRemotePort(h), ntohs(mine.sin_port));
    RawSendAll(client, "abc");
    RtString text;
    int32_t got = -2;
    for (int i = 0; i < 200 && (got = SockRecv(h, text, 100)) == -2; ++i) SleepMs(5);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(Std(text), "abc");
    close(client);
}

TEST_F(Sockets, ConnectToAClosedLocalPortFailsAndFreesTheEntry) {
    // FreePort's listener closes on return, so nothing listens there. The connect is refused at
    // once, even with a 0 time-out.
    uint16_t closed = FreePort();
    EXPECT_EQ(SockConnect(Rt("127.0.0.1"), closed, 0), -1);
    EXPECT_EQ(LastCode(), 10061);
    EXPECT_EQ(Std(SockLastError()), "10061 " + std::string(strerror(ECONNREFUSED)));
    EXPECT_EQ(SockUdpOpen(0), 0);  // entry 0 was given back
}

TEST_F(Sockets, ConnectGivesUpAfterItsTimeOutAndFreesTheEntry) {
    // A listener that never accepts and has a full queue lets new handshakes
    // go unanswered: the connection can only time out.
    RawListener full(0);
    std::vector<int> queued;
    for (int i = 0; i < 8; ++i) {
        // Non-blocking, so these connects do not wait on the full queue themselves.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(full.port);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        queued.push_back(fd);
    }
    // Gives the queued handshakes time to settle before the timed connect.
    SleepMs(50);
    auto start = std::chrono::steady_clock::now();
    int32_t h = SockConnect(Rt("127.0.0.1"), full.port, 300);
    int64_t spent = MillisecondsSince(start);
    for (int fd : queued) close(fd);
    ASSERT_EQ(h, -1);
    EXPECT_EQ(LastCode(), 10036);
    // 290 allows 10 ms below the 300 ms time-out.
    EXPECT_GE(spent, 290);
    EXPECT_LT(spent, 5000);
    EXPECT_EQ(SockUdpOpen(0), 0);
}

TEST_F(Sockets, ReceiveReportsNothingWaitingDataCloseAndReset) {
    auto [h, peer] = Connected();
    ASSERT_GE(h, 0);
    RtString text("old");
    // With nothing waiting the call gives -2, and it empties text even though text held "old".
    EXPECT_EQ(SockRecv(h, text, 100), -2);
    EXPECT_EQ(text.length, 0u);
    EXPECT_EQ(LastCode(), 10035);
    RawSendAll(peer, std::string("a\0b", 3));
    int32_t got = -2;
    for (int i = 0; i < 200 && (got = SockRecv(h, text, 100)) == -2; ++i) SleepMs(5);
    EXPECT_EQ(got, 3);
    // Bytes after a NUL are kept, so the length is 3, not 1.
    EXPECT_EQ(Std(text), std::string("a\0b", 3));
    close(peer);
    for (int i = 0; i < 200 && (got = SockRecv(h, text, 100)) == -2; ++i) SleepMs(5);
    // An orderly close reads as 0 with empty text.
    EXPECT_EQ(got, 0);
    EXPECT_EQ(text.length, 0u);

    auto [h2, peer2] = Connected();
    ASSERT_GE(h2, 0);
    RawReset(peer2);
    for (int i = 0; i < 200 && (got = SockRecv(h2, text, 100)) == -2; ++i) SleepMs(5);
    EXPECT_EQ(got, 0);
    // A reset also returns 0; only the last code, 10054, tells it apart from a close.
    EXPECT_EQ(LastCode(), 10054);
}

TEST_F(Sockets, ReceiveTakesAtMostTheMaximumSize) {
    auto [h, peer] = Connected();
    RawSendAll(peer, "0123456789");
    RtString text;
    int32_t got = -2;
    for (int i = 0; i < 200 && (got = SockRecv(h, text, 4)) == -2; ++i) SleepMs(5);
    EXPECT_EQ(got, 4);
    EXPECT_EQ(Std(text), "0123");
    // The remaining six bytes are already buffered, so no retry loop is needed.
    EXPECT_EQ(SockRecv(h, text, 100), 6);
    EXPECT_EQ(Std(text), "456789");
    close(peer);
}

TEST_F(Sockets, SendingToAPeerThatHasGoneFailsWithoutEndingTheProgram) {
    auto [h, peer] = Connected();
    ASSERT_GE(h, 0);
    RawReset(peer);
    // Lets the reset reach the engine's side before sending.
    SleepMs(20);
    std::string big(1 << 16, 'x');
    int32_t r = 0;
    // The first send can still land in the socket buffer, so up to four tries are made. Reaching
    // the checks at all shows the process survived.
    for (int i = 0; i < 4 && r != -1; ++i) r = SockSend(h, Rt(big));  // the second send would raise SIGPIPE
    EXPECT_EQ(r, -1);
    EXPECT_EQ(LastCode(), 10054);
}

TEST_F(Sockets, ALargeSendDeliversEveryByteToASlowReader) {
    auto [h, peer] = Connected();
    ASSERT_GE(h, 0);
    std::string big(8 << 20, 0);
    // Each byte depends on its position, so lost, repeated or reordered chunks change the result.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + (i >> 11));
    std::string received;
    std::thread reader([&, fd = peer] {
        char buffer[65536];
        SleepMs(100);  // let the socket fill and block first
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) received.append(buffer, static_cast<size_t>(n));
    });
    // The send returns only once every byte is handed over, even though the reader starts 100 ms
    // late.
    EXPECT_EQ(SockSend(h, Rt(big)), static_cast<int32_t>(big.size()));
    // Closing gives the reader its end of stream, so its thread can be joined.
    SockClose(h);
    reader.join();
    close(peer);
    // EXPECT_TRUE keeps a failure from printing both 8 MiB strings.
    EXPECT_TRUE(received == big);
}

TEST_F(Sockets, ASendThatThePeerNeverReadsGivesUpAfterTheIdleLimit) {
    // The peer never reads, so the send waits for progress only this long before failing with
    // 10060.
    gNet.idleLimitMs = 200;
    auto [h, peer] = Connected();
    ASSERT_GE(h, 0);
    std::string big(64 << 20, 'y');  // far more than both socket buffers hold
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SockSend(h, Rt(big)), -1);
    EXPECT_EQ(LastCode(), 10060);
    EXPECT_LT(MillisecondsSince(start), 10000);
    close(peer);
}

TEST_F(Sockets, SetBlockingMakesAReceiveWaitForData) {
    auto [h, peer] = Connected();
    ASSERT_GE(h, 0);
    // 0 is the success result; a bad handle gives non-zero, as the handle test shows.
    EXPECT_EQ(SockSetBlocking(h, 1), 0);
    std::thread late([fd = peer] { SleepMs(100); RawSendAll(fd, "late"); });
    RtString text;
    EXPECT_EQ(SockRecv(h, text, 100), 4);  // non-blocking, this would be -2
    EXPECT_EQ(Std(text), "late");
    late.join();
    EXPECT_EQ(SockSetBlocking(h, 0), 0);
    // Back in non-blocking mode, an empty socket gives -2 at once.
    EXPECT_EQ(SockRecv(h, text, 100), -2);
    close(peer);
}

TEST_F(Sockets, WholeBufferReceiveWaitsForTheRestOnceBytesHaveArrived) {
    auto [h, peer] = Connected();
    ASSERT_GE(h, 0);
    char buffer[10] = {};
    // With no bytes at all, the call returns -2 at once instead of waiting.
    EXPECT_EQ(NetRecvAll(h, buffer, 10), -2);  // nothing at all yet
    std::thread writer([fd = peer] {
        RawSendAll(fd, "0123");
        SleepMs(100);
        RawSendAll(fd, "456789");
        SleepMs(50);
        RawSendAll(fd, "ab");
        close(fd);
    });
    int32_t got = -2;
    // Once the first four bytes are in, the call waits through the writer's pauses until all ten
    // have arrived.
    for (int i = 0; i < 200 && (got = NetRecvAll(h, buffer, 10)) == -2; ++i) SleepMs(5);
    EXPECT_EQ(got, 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    writer.join();
    // Two of ten bytes followed by a close give 0, not a short count.
    EXPECT_EQ(NetRecvAll(h, buffer, 10), 0);  // two bytes, then the close

    gNet.idleLimitMs = 200;  // a peer that sends part and then nothing
    auto [h2, peer2] = Connected();
    RawSendAll(peer2, "0123");
    SleepMs(20);
    auto start = std::chrono::steady_clock::now();
    // Four of ten bytes, then silence: after the 200 ms idle limit the call fails with 10060.
    EXPECT_EQ(NetRecvAll(h2, buffer, 10), -1);
    EXPECT_EQ(LastCode(), 10060);
    EXPECT_LT(MillisecondsSince(start), 5000);
    close(peer2);
}

TEST_F(Sockets, UdpDatagramsCarryTheSendersAddressAndNeedADestination) {
    int32_t a = SockUdpOpen(0);
    ASSERT_GE(a, 0);
    // Before anything arrives, SockGetRemotePort on this entry gives a non-zero port, which serves
    // as the destination below.
    int32_t bound = SockUdpOpen(FreePort());
    ASSERT_GE(bound, 0);
    int32_t bPort = SockGetRemotePort(bound);
    ASSERT_GT(bPort, 0);
    // A zero address and port are refused. So is a plain send, which has no destination on a
    // datagram entry.
    EXPECT_EQ(SockUdpSend(a, Rt("hello"), 0, 0), -1);
    EXPECT_EQ(SockSend(a, Rt("hello")), -1);  // a datagram entry needs a destination
    EXPECT_EQ(SockUdpSend(a, Rt("hello"), kLoopbackHostOrder, bPort), 5);
    RtString text;
    int32_t got = -2;
    for (int i = 0; i < 200 && (got = SockRecv(bound, text, 100)) == -2; ++i) SleepMs(5);
    EXPECT_EQ(got, 5);
    EXPECT_EQ(Std(text), "hello");
    // After a receive, the entry's remote address and port are the sender's, checked here against
    // a's own bound port.
    EXPECT_EQ(SockGetRemoteIp(bound), kLoopbackHostOrder);
    sockaddr_in s{};
    socklen_t n = sizeof s;
    getsockname(gNet.table[a].socket, reinterpret_cast<sockaddr*>(&s), &n);
    EXPECT_EQ(SockGetRemotePort(bound), ntohs(s.sin_port));
    int on = 0;
    socklen_t length = sizeof on;
    getsockopt(gNet.table[a].socket, SOL_SOCKET, SO_BROADCAST, &on, &length);
    // The socket behind a has broadcast allowed.
    EXPECT_EQ(on, 1);
}

TEST_F(Sockets, HandlesThatNameNoSocketAreRefused) {
    // None of these names an open entry. Each call refuses in its own way: -1, 0 from close, 0 for
    // address and port, and non-zero from SetBlocking.
    for (int32_t h : {-1, 0, 5, 1023, 1024, 70000}) {
        SCOPED_TRACE(h);
        RtString text;
        EXPECT_EQ(SockSend(h, Rt("x")), -1);
        EXPECT_EQ(LastCode(), 10038);
        EXPECT_EQ(SockRecv(h, text, 10), -1);
        // Close reports 0 for a handle with nothing to close.
        EXPECT_EQ(SockClose(h), 0);
        EXPECT_EQ(SockAccept(h, nullptr), -1);
        EXPECT_EQ(SockGetRemoteIp(h), 0);
        EXPECT_EQ(SockGetRemotePort(h), 0);
        EXPECT_NE(SockSetBlocking(h, 1), 0);
    }
    // Ports outside 0 to 65535 are refused, and the last refusal leaves code 10022.
    EXPECT_EQ(SockListen(65536), -1);
    EXPECT_EQ(SockListen(-1), -1);
    EXPECT_EQ(LastCode(), 10022);
}

TEST_F(Sockets, AddressesAsDottedText) {
    // -1 has every bit set, so every byte prints as 255.
    struct Case { int32_t address; const char* text; } cases[] = {
        {2130706433, "127.0.0.1"}, {0, "0.0.0.0"}, {-1, "255.255.255.255"},
        {static_cast<int32_t>(0xC0A80001u), "192.168.0.1"}, {0x0A000102, "10.0.1.2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Std(SockIpToString(c.address)), c.text);
}

TEST_F(Sockets, HostNamesResolveWithoutAskingTheNetworkForBadNames) {
    EXPECT_EQ(SockGetHostIp(Rt("127.0.0.1")), kLoopbackHostOrder);
    EXPECT_EQ(SockGetHostIp(Rt("localhost")), kLoopbackHostOrder);  // from /etc/hosts
    EXPECT_EQ(SockGetHostIp(Rt("10.1.2.3")), 0x0A010203);
    // Names that cannot be host names are refused here, before any lookup.
    for (const std::string& bad : {std::string(64, 'a') + ".example", std::string(254, 'b'), std::string("a b"),
                                   std::string("a\r\nb"), std::string("a\0b", 3)}) {
        // A 64-character label, a 254-character name, a space, a line break and a NUL are each
        // refused with 11001, and connect refuses them too.
        EXPECT_EQ(SockGetHostIp(Rt(bad)), -1);
        EXPECT_EQ(LastCode(), 11001);
        EXPECT_EQ(SockConnect(Rt(bad), 80, 100), -1);
    }
    // The empty name is this machine: its first own address.
    std::string mine = Std(SockGetMyIps());
    // The list is '|'-separated, and the empty name must resolve to its first entry.
    std::string first = mine.substr(0, mine.find('|'));
    EXPECT_EQ(Std(SockIpToString(SockGetHostIp(Rt("")))), first);
}

TEST_F(Sockets, OwnAddressesListEveryInterfaceAddressWithLoopbackLast) {
    std::string mine = Std(SockGetMyIps());
    ASSERT_FALSE(mine.empty());
    // There is no trailing separator, and loopback comes last.
    EXPECT_NE(mine.back(), '|');
    ASSERT_GE(mine.size(), 9u);
    EXPECT_EQ(mine.substr(mine.size() - 9), "127.0.0.1");
    // Oracle: the addresses "ip" lists for the interfaces.
    std::string ip = "/usr/sbin/ip";
    // Takes the first ip found in the usual places; if none is executable, it falls back to the
    // first path.
    for (const char* place : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (access(place, X_OK) == 0) { ip = place; break; }
    ztx_test::RunResult r = ztx_test::Run({ip, "-4", "-o", "addr", "show"});
    ASSERT_EQ(r.status, 0) << "the ip command (iproute2) is needed as the oracle";
    // Multisets, so an address that two interfaces share must appear twice in both.
    std::multiset<std::string> expected, listed;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find(" inet ");
        if (at == std::string::npos) continue;
        // Each -o line carries " inet a.b.c.d/prefix", and the address is the text between " inet
        // " and the '/'.
        std::string address = line.substr(at + 6, line.find('/', at) - at - 6);
        expected.insert(address);
    }
    std::istringstream parts(mine);
    while (std::getline(parts, line, '|')) listed.insert(line);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(mine.find("127.0.0.1"), mine.size() - 9);  // held back to the end, once
}

TEST_F(Sockets, ReleasingTheLayerClosesEverySocketItHolds) {
    // Together with SetUp's start, the layer now has three starts.
    ASSERT_EQ(SockInit(), 1);
    ASSERT_EQ(SockInit(), 1);
    auto [h, peer] = Connected();
    ASSERT_GE(h, 0);
    int32_t l = SockListen(0);
    ASSERT_GE(l, 0);
    // Sixteen releases cover the three starts, and the count ends at 0, not below.
    for (int i = 0; i < 16; ++i) SockShutdown();  // as the engine's shutdown does
    EXPECT_EQ(gNet.startCount, 0);
    char c;
    // The peer sees end of stream, and every table entry, the listener's included, is back to -1.
    EXPECT_EQ(recv(peer, &c, 1, 0), 0);
    for (const SocketEntry& e : gNet.table) EXPECT_EQ(e.socket, -1);
    close(peer);
}

}  // namespace

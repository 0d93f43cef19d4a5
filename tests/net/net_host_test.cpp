// net_host_test.cpp - message networking hosted in the test process, met by
// raw-socket clients written here: ids, counts, names, delivery, the server's
// refusal of forged, oversized and malformed packets, the connection limit,
// and a client whose server goes away while it waits for an answer.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/net_messages.h"
#include "net_servers.h"

using namespace ztx_net_test;
using ztx_test::Std;

namespace {

using Clock = std::chrono::steady_clock;

// Builds one packet by hand: the header written by NetPutHeader, then the payload. A non-negative
// length replaces the header's length field without changing the bytes sent, so a header can claim
// more than follows; Packet(3, 1, 2, "", 1025) sends a bare header announcing 1025 bytes.
std::string Packet(uint8_t type, uint16_t to, uint16_t from, const std::string& payload, int length = -1) {
    char h[kNetHeaderSize];
    NetPutHeader(h, NetHeader{type, static_cast<uint16_t>(length < 0 ? payload.size() : length), to, from});
    return std::string(h, kNetHeaderSize) + payload;
}

// A registration payload of kNetRegisterSize bytes with the waiting id and the hidden flag, as a
// client sends it.
std::string RegistrationPayload(const std::string& name, bool hidden = false) {
    char p[kNetRegisterSize];
    NetPutRegistration(p, kNetIdWaiting, hidden, name.data(), static_cast<uint32_t>(name.size()));
    return std::string(p, kNetRegisterSize);
}

// A client speaking the wire format by hand, so it can also misbehave.
struct RawClient {
    // -1 means no socket; the destructor closes only a non-negative fd.
    int fd = -1;
    // Bytes received but not yet taken as a packet. Read keeps the start of a following packet
    // here for the next call.
    std::string pending;
    explicit RawClient(uint16_t port) : fd(RawConnect(port)) {}
    ~RawClient() {
        if (fd >= 0) close(fd);
    }
    void Send(const std::string& bytes) { RawSendAll(fd, bytes); }
    // The next packet within `ms`; false on time-out or when the server closed
    // the connection (then `closed` is set).
    bool Read(NetHeader* h, std::string* payload, int ms, bool* closed = nullptr) {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            // A packet is taken only once its header and the whole length that header announces
            // are buffered. Anything after it stays in pending.
            if (pending.size() >= kNetHeaderSize) {
                NetHeader head = NetGetHeader(pending.data());
                if (pending.size() >= kNetHeaderSize + head.length) {
                    *h = head;
                    *payload = pending.substr(kNetHeaderSize, head.length);
                    pending.erase(0, kNetHeaderSize + head.length);
                    return true;
                }
            }
            // The time left is recomputed on every turn, so the total wait stays within ms however
            // many pieces arrive.
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
            if (left <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            // A poll that finds nothing readable, or fails, goes back to the time check instead of
            // ending the read.
            if (poll(&p, 1, left) <= 0) continue;
            char buffer[4096];
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            // recv returns 0 when the peer closed and a negative value on error. Both end the read
            // and are reported as closed.
            if (n <= 0) {
                if (closed) *closed = true;
                return false;
            }
            pending.append(buffer, static_cast<size_t>(n));
        }
    }
    // Registers a player; its id, or 0 without an answer.
    uint16_t Register(const std::string& name, bool hidden = false) {
        Send(Packet(kNetRegister, 0, 0, RegistrationPayload(name, hidden)));
        NetHeader h;
        std::string payload;
        // A timeout, or any answer other than kNetRegistered, gives 0. The new id is in the
        // answer's `to` field.
        if (!Read(&h, &payload, 3000) || h.type != kNetRegistered) return 0;
        return h.to;
    }
    // True when no packet arrives within `ms`.
    bool Quiet(int ms) {
        NetHeader h;
        std::string payload;
        return !Read(&h, &payload, ms);
    }
    // Reads in 50 ms slices until the connection is seen closed or ms runs out. Packets that
    // arrive in the meantime are thrown away.
    bool ClosedWithin(int ms) {
        bool closed = false;
        NetHeader h;
        std::string payload;
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (!closed && Clock::now() < until) Read(&h, &payload, 50, &closed);
        return closed;
    }
};

// Waits up to `ms` for a local player's next message.
std::string WaitMessage(int32_t id, int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        // NetGetMessage gives an empty string while the queue is empty, so the loop polls every 2
        // ms.
        RtString m = NetGetMessage(id);
        if (m.length) return Std(m);
        SleepMs(2);
    }
    return "";
}

// Polls NetGetLeftPlayer every 5 ms; 0 means no player left within ms.
int32_t WaitLeftPlayer(int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        if (int32_t id = NetGetLeftPlayer()) return id;
        SleepMs(5);
    }
    return 0;
}

// Fixture hosting networking on a free port in this process. Every test ends with NetShutdown and
// checks that networking has stopped.
struct HostedHere : ::testing::Test {
    uint16_t port = 0;
    void SetUp() override {
        port = FreePort();
        ASSERT_EQ(NetHost(port), 1);
        ASSERT_EQ(NetIsRunning(), 1);
    }
    void TearDown() override {
        NetShutdown();
        EXPECT_EQ(NetIsRunning(), 0);
    }
};

// Players created by the host are numbered from 101 upward, in the order they are created.
TEST_F(HostedHere, FirstPlayerIsNumbered101) {
    EXPECT_EQ(NetCreatePlayer(RtString("first")), 101);
    EXPECT_EQ(NetCreatePlayer(RtString("second")), 102);
}

// Hosting first registers a hidden query player, which takes 101 as gNetMsg.queryId, so the first
// created player gets 102. Hidden players take ids but are not counted: after ann (102), the
// hidden client (103) and bo (104), the count is 2.
TEST_F(HostedHere, AQuestionFirstGivesTheHiddenQueryPlayer101AndCountsSkipIt) {
    EXPECT_EQ(NetPlayerCount(), 0);
    EXPECT_EQ(gNetMsg.queryId, 101);
    EXPECT_EQ(NetCreatePlayer(RtString("ann")), 102);
    RawClient c(port);
    EXPECT_EQ(c.Register("hidden one", true), 103);
    EXPECT_EQ(c.Register("bo"), 104);
    EXPECT_EQ(NetPlayerCount(), 2);
    // NetPlayerId lists the visible players by index, here ann then bo. An index that is negative
    // or at or past the count gives 0.
    struct { int32_t index, id; } ids[] = {{0, 102}, {1, 104}, {2, 0}, {-1, 0}, {70000, 0}};
    for (auto& c : ids) EXPECT_EQ(NetPlayerId(c.index), c.id) << "index " << c.index;
    // An id with no player gives the name "NO_DATA".
    struct { int32_t id; const char* name; } names[] = {{102, "ann"}, {104, "bo"}, {999, "NO_DATA"}, {-5, "NO_DATA"}};
    for (auto& n : names) EXPECT_EQ(Std(NetPlayerName(n.id)), n.name) << "id " << n.id;
}

TEST_F(HostedHere, MessagesReachOnePlayerOrAllButNeverComeBackToTheSender) {
    int32_t ann = NetCreatePlayer(RtString("ann"));
    int32_t cy = NetCreatePlayer(RtString("cy"));
    RawClient c(port);
    uint16_t bo = c.Register("bo");
    ASSERT_NE(bo, 0);

    // A message to one player reaches the raw client with `to` set to bo's id and `from` set to
    // the sending player.
    ASSERT_EQ(NetSendMessage(ann, bo, RtString("to bo")), 1);
    NetHeader h;
    std::string text;
    ASSERT_TRUE(c.Read(&h, &text, 3000));
    EXPECT_EQ(h.type, kNetMessage);
    EXPECT_EQ(h.to, bo);
    EXPECT_EQ(h.from, ann);
    EXPECT_EQ(text, "to bo");

    // Sending to 0 reaches every player. Each gets its own copy under its own id, and the sender
    // gets none.
    ASSERT_EQ(NetSendMessage(ann, 0, RtString("to all")), 1);
    ASSERT_TRUE(c.Read(&h, &text, 3000));
    EXPECT_EQ(text, "to all");
    EXPECT_EQ(h.to, bo) << "a message to all reaches each player under its own id";
    EXPECT_EQ(WaitMessage(cy, 3000), "to all");
    // NetLastSender reports the sender of the message NetGetMessage handed out most recently.
    EXPECT_EQ(NetLastSender(), ann);
    EXPECT_EQ(WaitMessage(ann, 300), "") << "the sender got its own message";

    // The client sends to 0xFFFF with its own id as sender. ann and cy both receive it, and the
    // client gets no copy back.
    c.Send(Packet(kNetMessage, 0xFFFF, bo, "from bo"));
    EXPECT_EQ(WaitMessage(ann, 3000), "from bo");
    EXPECT_EQ(NetLastSender(), bo);
    EXPECT_EQ(WaitMessage(cy, 3000), "from bo");
    EXPECT_TRUE(c.Quiet(200)) << "bo got its own message back";
}

TEST_F(HostedHere, AnEmptyQueueLeavesTheLastSenderAlone) {
    int32_t ann = NetCreatePlayer(RtString("ann"));
    int32_t cy = NetCreatePlayer(RtString("cy"));
    ASSERT_EQ(NetSendMessage(cy, ann, RtString("x")), 1);
    EXPECT_EQ(WaitMessage(ann, 3000), "x");
    EXPECT_EQ(NetLastSender(), cy);
    // NetGetMessage on an empty queue, or for an unknown id such as 4242, returns empty and leaves
    // NetLastSender as it was.
    EXPECT_EQ(Std(NetGetMessage(ann)), "");
    EXPECT_EQ(Std(NetGetMessage(4242)), "");
    EXPECT_EQ(NetLastSender(), cy);
}

TEST_F(HostedHere, ALongTextIsCutTo1024Bytes) {
    int32_t ann = NetCreatePlayer(RtString("ann"));
    int32_t cy = NetCreatePlayer(RtString("cy"));
    // 3000 bytes are sent; the receiver gets only the first 1024.
    std::string text(3000, 'L');
    ASSERT_EQ(NetSendMessage(ann, cy, ztx_test::Rt(text)), 1);
    EXPECT_EQ(WaitMessage(cy, 3000), std::string(1024, 'L'));
}

TEST_F(HostedHere, CommandsRefuseIdsNoPlayerCanHave) {
    // Refused as sender: 0, -1 and 65280. Refused as receiver: -1, 65280 and 0xFFFF. Each send
    // must return 0, and NetKillPlayer refuses the ids listed on the next line in the same way.
    struct { int32_t from, to; } sends[] = {{0, 101}, {-1, 101}, {65280, 101}, {101, -1}, {101, 65280}, {101, 0xFFFF}};
    for (auto& s : sends) EXPECT_EQ(NetSendMessage(s.from, s.to, RtString("x")), 0) << s.from << " -> " << s.to;
    for (int32_t id : {0, -3, 65280, 65535, 70000}) EXPECT_EQ(NetKillPlayer(id), 0) << id;
}

TEST_F(HostedHere, AForgedSenderIsDropped) {
    int32_t ann = NetCreatePlayer(RtString("ann"));
    RawClient mallory(port), bo(port);
    uint16_t m = mallory.Register("mallory");
    uint16_t b = bo.Register("bo");
    ASSERT_NE(m, 0);
    ASSERT_NE(b, 0);
    // Mallory speaks as ann, as bo and as nobody, to one player and to all.
    struct { uint16_t to, from; } forged[] = {{b, static_cast<uint16_t>(ann)}, {0xFFFF, static_cast<uint16_t>(ann)},
                                               {static_cast<uint16_t>(ann), b}, {b, 4000}, {b, 0}};
    for (auto& f : forged) mallory.Send(Packet(kNetMessage, f.to, f.from, "forged"));
    mallory.Send(Packet(kNetMessage, b, m, "honest"));
    NetHeader h;
    std::string text;
    // bo's first packet must be the honest one: any forged packet delivered ahead of it would fail
    // here.
    ASSERT_TRUE(bo.Read(&h, &text, 3000));
    EXPECT_EQ(text, "honest") << "from " << h.from;
    EXPECT_EQ(h.from, m);
    EXPECT_TRUE(bo.Quiet(200));
    EXPECT_EQ(WaitMessage(ann, 200), "");
}

TEST_F(HostedHere, ARemovalOnlyRemovesThatConnectionsOwnPlayer) {
    int32_t ann = NetCreatePlayer(RtString("ann"));
    RawClient mallory(port), bo(port);
    uint16_t m = mallory.Register("mallory");
    uint16_t b = bo.Register("bo");
    ASSERT_EQ(NetPlayerCount(), 3);
    // Removal requests that name a host player or another connection's player are ignored. The
    // count stays 3 and no player is reported as leaving.
    mallory.Send(Packet(kNetRemove, 0, static_cast<uint16_t>(ann), ""));
    mallory.Send(Packet(kNetRemove, 0, b, ""));
    EXPECT_EQ(NetPlayerCount(), 3);
    EXPECT_EQ(WaitLeftPlayer(100), 0);
    // Naming its own id removes that player, and NetGetLeftPlayer reports it.
    mallory.Send(Packet(kNetRemove, 0, m, ""));
    EXPECT_EQ(WaitLeftPlayer(3000), m);
    EXPECT_EQ(NetPlayerCount(), 2);
    // NetKillPlayer returns the id it removed, and a host-side removal is reported through
    // NetGetLeftPlayer in the same way.
    EXPECT_EQ(NetKillPlayer(ann), ann);
    EXPECT_EQ(WaitLeftPlayer(3000), ann);
    EXPECT_EQ(NetPlayerCount(), 1);
    // Only bo is left visible, at index 0.
    EXPECT_EQ(NetPlayerId(0), b);
}

TEST_F(HostedHere, AnOversizedPacketClosesOnlyItsSendersConnection) {
    int32_t ann = NetCreatePlayer(RtString("ann"));
    RawClient mallory(port), bo(port);
    uint16_t m = mallory.Register("mallory");
    uint16_t b = bo.Register("bo");
    ASSERT_NE(m, 0);
    // A 1025-byte payload is one byte over the 1024 limit. The server closes that connection,
    // reports its player as left just once, and keeps serving the other players.
    mallory.Send(Packet(kNetMessage, b, m, std::string(1025, 'o')));
    EXPECT_TRUE(mallory.ClosedWithin(3000));
    EXPECT_EQ(WaitLeftPlayer(3000), m);
    EXPECT_EQ(WaitLeftPlayer(100), 0) << "reported once";
    ASSERT_EQ(NetSendMessage(ann, b, RtString("still here")), 1);
    NetHeader h;
    std::string text;
    ASSERT_TRUE(bo.Read(&h, &text, 3000));
    EXPECT_EQ(text, "still here");
    EXPECT_EQ(NetPlayerCount(), 2);
}

TEST_F(HostedHere, MalformedRegistrationsAndQuestionsAreDroppedOrAnsweredEmpty) {
    RawClient c(port);
    std::string full = RegistrationPayload("x");
    c.Send(Packet(kNetRegister, 0, 0, full.substr(0, 20)));                   // short
    c.Send(Packet(kNetRegister, 0, 0, std::string(kNetRegisterSize, 'n')));   // name never ends
    c.Send(Packet(kNetRegister, 5, 0, full));                                 // not to the server
    c.Send(Packet(77, 0, 0, "??"));                                            // no such type
    // None of the four packets above draws any answer within 300 ms.
    EXPECT_TRUE(c.Quiet(300));
    c.Send(Packet(kNetAskId, 0, 9, ""));                                      // index missing
    NetHeader h;
    std::string payload;
    ASSERT_TRUE(c.Read(&h, &payload, 3000));
    EXPECT_EQ(h.type, kNetAskId);
    EXPECT_EQ(h.to, 9);
    // The answer echoes the type, is addressed to the asking id (9) from the header, and carries
    // two zero bytes as its empty answer.
    EXPECT_EQ(payload, std::string("\0\0", 2));
    // The connection stays open and usable after all the malformed packets.
    EXPECT_NE(c.Register("y"), 0) << "the connection still works";
}

TEST_F(HostedHere, RegistrationsWaitWhileJoiningIsNotAllowed) {
    EXPECT_EQ(NetPlayerCount(), 0);   // the host's query player, registered while allowed
    // With joining not allowed, a registration is held back without an answer and is not counted.
    // Once joining is allowed again, Register gets an id.
    NetAllowJoin(0);
    RawClient c(port);
    c.Send(Packet(kNetRegister, 0, 0, RegistrationPayload("late")));
    EXPECT_TRUE(c.Quiet(300));
    EXPECT_EQ(NetPlayerCount(), 0);
    NetAllowJoin(1);
    EXPECT_NE(c.Register("late"), 0);
}

TEST_F(HostedHere, AConnectionBeyond128IsClosedAtOnce) {
    // The host's own connection is one of the 128. Each client registers
    // before the next connects, so the short listen queue never overflows.
    std::vector<std::unique_ptr<RawClient>> clients;
    // 127 clients plus the host's own connection make 128, the limit.
    for (int i = 0; i < 127; ++i) {
        clients.push_back(std::make_unique<RawClient>(port));
        ASSERT_NE(clients.back()->Register("client " + std::to_string(i)), 0) << i;
    }
    RawClient extra(port);
    // The 129th connection is closed without getting to register, and the first client is still
    // served afterwards.
    EXPECT_TRUE(extra.ClosedWithin(3000));
    EXPECT_NE(clients.front()->Register("first in"), 0);
    // Destroying the last client closes its socket. Its player is reported as left, and the freed
    // slot takes a new connection.
    clients.pop_back();
    EXPECT_NE(WaitLeftPlayer(3000), 0);
    RawClient again(port);
    EXPECT_NE(again.Register("takes the freed slot"), 0);
}

TEST(NetJoinHere, AHostThatListensButNeverAnswersFailsAfterAboutFiveSeconds) {
    // The listener accepts connections but never sends, so NetJoin waits for an answer and gives
    // up. The test allows between 4.9 and 7 seconds.
    RawListener silent;
    auto start = Clock::now();
    EXPECT_EQ(NetJoin(RtString("127.0.0.1"), silent.port), 0);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(seconds, 4.9);
    EXPECT_LT(seconds, 7.0);
    EXPECT_EQ(NetIsRunning(), 0);
}

TEST(NetJoinHere, NothingListeningFailsAtOnce) {
    // FreePort gives a port nobody listens on, so the connection is refused and NetJoin fails
    // within 2 seconds.
    uint16_t port = FreePort();
    auto start = Clock::now();
    EXPECT_EQ(NetJoin(RtString("127.0.0.1"), port), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(NetIsRunning(), 0);
}

// A server written here: answers the joining program's query registration and
// join check, then closes the connection when the next question comes.
TEST(NetJoinHere, AServerThatGoesAwayEndsAWaitingQuestionAndTheThread) {
    RawListener server;
    std::thread serve([&] {
        int fd = server.Accept();
        RawClient peer(0);
        // The accepted socket is put into the RawClient's fd, so its Read and Send work on it and
        // its destructor closes it.
        peer.fd = fd;
        NetHeader h;
        std::string payload;
        // A registration is answered with id 500 and a join check with a fixed two-byte payload.
        // Any other packet, or 8 seconds with no packet, ends the loop and closes the socket.
        for (int answered = 0; peer.Read(&h, &payload, 8000); ++answered) {
            if (h.type == kNetRegister) peer.Send(Packet(kNetRegistered, 500, 0, ""));
            else if (h.type == kNetAskJoin) peer.Send(Packet(kNetAskJoin, h.from, 0, std::string("\1\0", 2)));
            else break;   // the next question: go away
        }
    });
    ASSERT_EQ(NetJoin(RtString("127.0.0.1"), server.port), 1);
    // The id in the server's answer becomes the query player's id.
    EXPECT_EQ(gNetMsg.queryId, 500);
    auto start = Clock::now();
    // NetPlayerCount asks the server. The server closes instead of answering, so the question must
    // come back with 0 in under 3 seconds.
    EXPECT_EQ(NetPlayerCount(), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << "the question waited for a server that is gone";
    serve.join();
    // Networking stops by itself once the connection is gone; the test polls for this for up to 3
    // seconds.
    auto until = Clock::now() + std::chrono::seconds(3);
    while (NetIsRunning() && Clock::now() < until) SleepMs(5);
    EXPECT_EQ(NetIsRunning(), 0);
    // Once networking has stopped, sending is refused.
    EXPECT_EQ(NetSendMessage(500, 0, RtString("x")), 0);
    NetShutdown();
}

TEST(NetHostHere, HostingAgainStartsAFreshNumbering) {
    uint16_t port = FreePort();
    ASSERT_EQ(NetHost(port), 1);
    EXPECT_EQ(NetCreatePlayer(RtString("a")), 101);
    EXPECT_EQ(NetCreatePlayer(RtString("b")), 102);
    // A second NetHost while hosting restarts networking on the same port. Numbering starts again
    // at 101, and messages queued for the earlier players are gone.
    ASSERT_EQ(NetHost(port), 1) << "the port is free again after the restart";
    EXPECT_EQ(NetCreatePlayer(RtString("c")), 101);
    EXPECT_EQ(Std(NetGetMessage(102)), "");
    EXPECT_EQ(NetShutdown(), 0);
    EXPECT_EQ(NetIsRunning(), 0);
    // Without networking, NetCreatePlayer returns 0.
    EXPECT_EQ(NetCreatePlayer(RtString("d")), 0) << "no player without networking";
}

TEST(NetHostHere, APortInUseFailsHosting) {
    RawListener taken;
    EXPECT_EQ(NetHost(taken.port), 0);
    EXPECT_EQ(NetIsRunning(), 0);
    // 70000 is outside the 16-bit port range, so hosting fails.
    EXPECT_EQ(NetHost(70000), 0);
}

}  // namespace

namespace {

// Counts the entries in /proc/self/task, one for each thread of this process.
int ThreadsOfThisProcess() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

TEST(NetHostHere, ShutdownLeavesNoThreadBehind) {
    int before = ThreadsOfThisProcess();
    ASSERT_EQ(NetHost(FreePort()), 1);
    // Hosting adds exactly one thread, and NetShutdown must end it, bringing the count back to
    // where it started.
    EXPECT_EQ(ThreadsOfThisProcess(), before + 1);
    EXPECT_NE(NetCreatePlayer(RtString("p")), 0);
    EXPECT_EQ(NetShutdown(), 0);
    EXPECT_EQ(ThreadsOfThisProcess(), before);
    EXPECT_EQ(NetIsRunning(), 0);
}

}  // namespace

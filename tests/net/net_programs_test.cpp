// net_programs_test.cpp - message networking between separate programs on
// loopback: a host and clients (tests/programs/net_peer.cpp) run from scripts,
// meeting at files the scripts wait for; a raw client written here plays the
// hostile peer. Every wait in the scripts and here has a time limit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "background_program.h"
#include "engine/net/net_packet.h"
#include "net_servers.h"

using namespace ztx_net_test;
using namespace ztx_test;

namespace {


// A peer program running a script in the background, its output in a file.
struct Peer : Background {
    // The script file is written first, because WriteScript runs inside the base initializer. The
    // program gets the script's path in NET_PEER_SCRIPT, TMPDIR set to the test's directory and an
    // empty DISPLAY, and its output goes to <name>.out in that directory.
    Peer(const TempDir& dir, const std::string& name, const std::string& script)
        : Background(BuiltProgram("prog_net_peer"), {}, dir.path,
                     {"NET_PEER_SCRIPT=" + WriteScript(dir, name, script), "TMPDIR=" + dir.path, "DISPLAY="},
                     dir / (name + ".out")) {}
    // Static, so it can run before the Background base exists. Two peers with the same name would
    // share one <name>.script, and the later one overwrites it.
    static std::string WriteScript(const TempDir& dir, const std::string& name, const std::string& script) {
        std::string path = dir / (name + ".script");
        WriteFile(path, script);
        return path;
    }
    // Waits for the end; false when it did not end within `seconds`.
    bool Finish(double seconds) { return WaitEnd(seconds); }
};

// The lines of a peer's output whose first word is one of the given words, in order.
std::vector<std::string> Lines(const std::string& out, const std::vector<std::string>& words) {
    // Walks the output one '\n'-ended line at a time, and a last line without a newline still
    // counts. Matches keep the order of the output, not of `words`: "join 1\ncreate bo 103\nrecv
    // 2" with {"create"} gives {"create bo 103"}.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(at, end - at);
        // A line matches a word when it equals the word or starts with the word and a space, so
        // "id" takes "id 0 101" but not "idle".
        for (const std::string& w : words)
            if (line == w || line.compare(0, w.size() + 1, w + " ") == 0) lines.push_back(line);
        // When the last line has no newline, end is out.size(), so at passes the size and the loop
        // ends.
        at = end + 1;
    }
    return lines;
}

// Each test gets its own temporary directory. Flag names files in it that the scripts touch and
// await, which orders the separate programs.
struct Programs : ::testing::Test {
    TempDir dir;
    // The port is only free for a moment; the host program binds it later, so another process
    // could take it in between.
    uint16_t port = FreePort();
    std::string Port() const { return std::to_string(port); }
    std::string Flag(const std::string& name) const { return dir / name; }
};

// Host ann; clients bo, cy and dee join one after the other; dee drops out.
TEST_F(Programs, HostAndThreeClientsShareIdsNamesAndMessages) {
    const std::string t = "20000";
    // ann waits for cy-ready, which cy touches only after dee is ready, so count and ids see all
    // four players. ann then broadcasts (receiver 0) and expects one message. After dee-gone it
    // expects the leave report within its limit and counts again.
    Peer host(dir, "host",
              "host " + Port() + "\n"
              "create ann\n"
              "touch " + Flag("hosting") + "\n"
              "await " + Flag("cy-ready") + " " + t + "\n"
              "count\nid 0\nid 1\nid 2\nid 3\nname 104\n"
              "send $ann 0 hello from ann\n"
              "recv $ann 1 10000\n"
              "touch " + Flag("sent") + "\n"
              "await " + Flag("dee-gone") + " " + t + "\n"
              "left 1500\n"
              "count\n"
              "quiet $ann 300\n"
              "await " + Flag("done") + " " + t + "\n");
    ASSERT_TRUE(host.WaitOutput("create ann", 20)) << host.Output();
    // bo: query player 102 (join check), bo 103; cy: query 104, cy 105; dee: query 106, dee 107.
    Peer bo(dir, "bo",
            "await " + Flag("hosting") + " " + t + "\n"
            "join 127.0.0.1 " + Port() + "\n"
            "create bo\n"
            "touch " + Flag("bo-ready") + "\n"
            "await " + Flag("cy-ready") + " " + t + "\n"
            "send $bo 105 bo to cy\n"
            "recv $bo 2 10000\n"
            "quiet $bo 300\n"
            "await " + Flag("done") + " " + t + "\n"
            "shutdown\nrunning\n");
    // cy joins after bo is ready and lets dee join through cy-joined. It broadcasts and expects
    // two messages, ann's broadcast and bo's message to it.
    Peer cy(dir, "cy",
            "await " + Flag("bo-ready") + " " + t + "\n"
            "join 127.0.0.1 " + Port() + "\n"
            "create cy\n"
            "touch " + Flag("cy-joined") + "\n"
            "await " + Flag("dee-ready") + " " + t + "\n"
            "touch " + Flag("cy-ready") + "\n"
            "send $cy 0 cy to all\n"
            "recv $cy 2 10000\n"
            "quiet $cy 300\n"
            "await " + Flag("done") + " " + t + "\n");
    // dee joins last and waits until ann has sent. It takes the two broadcasts from ann and cy,
    // then runs drop without waiting for done.
    Peer dee(dir, "dee",
             "await " + Flag("cy-joined") + " " + t + "\n"
             "join 127.0.0.1 " + Port() + "\n"
             "create dee\n"
             "touch " + Flag("dee-ready") + "\n"
             "await " + Flag("sent") + " " + t + "\n"
             "recv $dee 2 10000\n"
             "drop\n");
    // dee-gone is written only after dee's program has ended, so the host looks for the leave
    // report only after the drop.
    ASSERT_TRUE(dee.Finish(40)) << dee.Output();
    WriteFile(Flag("dee-gone"), "1");
    // The host prints quiet only after its left and second count steps, so done is released once
    // the leave has been handled.
    ASSERT_TRUE(host.WaitOutput("quiet", 30)) << host.Output();
    WriteFile(Flag("done"), "1");
    for (Peer* p : {&host, &bo, &cy}) ASSERT_TRUE(p->Finish(30)) << p->Output();

    // Index 1 skips bo's join line. bo's player is 103 because its query player took 102 first.
    // at() throws, and so fails the test, if bo printed fewer than two such lines.
    EXPECT_EQ(Lines(bo.Output(), {"join", "create"}).at(1), "create bo 103");
    EXPECT_EQ(Lines(cy.Output(), {"create"}), std::vector<std::string>{"create cy 105"});
    EXPECT_EQ(Lines(dee.Output(), {"create"}), std::vector<std::string>{"create dee 107"});
    // The ids come in slot order. 104, cy's query player, reads as query. The second count falls
    // from 4 to 3 once dee has left.
    EXPECT_EQ(Lines(host.Output(), {"host", "create", "count", "id", "name"}),
              (std::vector<std::string>{"host 1", "create ann 101", "count 4", "id 0 101", "id 1 103", "id 2 105",
                                        "id 3 107", "name query", "count 3"}))
        << host.Output();
    // Messages: to one player and to all, never back to the sender.
    std::string hostOut = host.Output();
    // Message lines read msg <receiver> <sender> <text>, as bo's line from ann shows. So host 101
    // got cy's broadcast from 105.
    EXPECT_NE(hostOut.find("msg 101 105 cy to all"), std::string::npos) << hostOut;
    // Only cy's broadcast reaches the host, because bo's message went to 105 alone.
    EXPECT_EQ(Lines(hostOut, {"recv"}), std::vector<std::string>{"recv 1"}) << hostOut;
    std::string boOut = bo.Output();
    EXPECT_NE(boOut.find("msg 103 101 hello from ann"), std::string::npos) << boOut;
    EXPECT_NE(boOut.find("msg 103 105 cy to all"), std::string::npos) << boOut;
    EXPECT_EQ(Lines(boOut, {"recv"}), std::vector<std::string>{"recv 2"}) << boOut;
    std::string cyOut = cy.Output();
    for (const char* m : {"msg 105 103 bo to cy", "msg 105 101 hello from ann"})
        EXPECT_NE(cyOut.find(m), std::string::npos) << m << "\n" << cyOut;
    // If cy had been given its own broadcast, a line in its output would end with this text.
    EXPECT_EQ(cyOut.find("cy to all\n"), std::string::npos) << "cy got its own message back\n" << cyOut;
    std::string deeOut = dee.Output();
    // dee gets both broadcasts but not bo's message, which was addressed to 105 only.
    for (const char* m : {"msg 107 101 hello from ann", "msg 107 105 cy to all"})
        EXPECT_NE(deeOut.find(m), std::string::npos) << m << "\n" << deeOut;
    for (Peer* p : {&host, &bo, &cy}) EXPECT_NE(p->Output().find("quiet"), std::string::npos) << p->Output();
    // dee's leaving is reported once, with its visible player only.
    EXPECT_EQ(Lines(hostOut, {"left"}), (std::vector<std::string>{"left 107", "left end"})) << hostOut;
    EXPECT_EQ(Lines(boOut, {"shutdown", "running"}), (std::vector<std::string>{"shutdown 0", "running 0"}));
    // Every program, dee included, ended with exit status 0.
    for (Peer* p : {&host, &bo, &cy, &dee}) EXPECT_EQ(p->status, 0) << p->Output();
}

TEST_F(Programs, JoiningAHostThatNeverAnswersFailsAfterAboutFiveSeconds) {
    // Accept is never called here, so the connection waits in the listener's queue and nothing
    // ever answers. The join can end only by its own time-out.
    RawListener silent;
    Peer p(dir, "joiner", "join 127.0.0.1 " + std::to_string(silent.port) + "\nrunning\n");
    ASSERT_TRUE(p.Finish(30)) << p.Output();
    std::smatch m;
    std::string out = p.Output();
    // The join line carries 0 and the milliseconds the attempt took. The bounds accept 4.9 to 7
    // seconds.
    ASSERT_TRUE(std::regex_search(out, m, std::regex("join 0 ([0-9]+)"))) << out;
    int ms = std::stoi(m[1]);
    EXPECT_GE(ms, 4900);
    EXPECT_LT(ms, 7000);
    EXPECT_NE(out.find("running 0"), std::string::npos) << out;
    // Start-up creates the networking state right after the window's title.
    std::string log = ReadFile(dir / "ErrorLog.txt");
    EXPECT_NE(log.find("Cptn\nNetwork\nInput\nWindow mode\n"), std::string::npos) << log;
}

// A raw client forges senders and then sends more than a packet can hold; the
// programs see none of the forgeries and keep talking after it is cut off.
TEST_F(Programs, AHostileClientCannotSpeakForOthersAndAnOversizedPacketCutsOnlyIt) {
    const std::string t = "20000";
    // The host receives only after forged, so all of the raw client's packets are already sent. It
    // expects exactly one message within 5000, then a leave report, then broadcasts "after".
    Peer host(dir, "host",
              "host " + Port() + "\ncreate ann\n"
              "touch " + Flag("hosting") + "\n"
              "await " + Flag("forged") + " " + t + "\n"
              "recv $ann 1 5000\n"
              "left 1500\n"
              "send $ann 0 after\n"
              "await " + Flag("done") + " " + t + "\n");
    ASSERT_TRUE(host.WaitOutput("create ann 101", 20)) << host.Output();
    // bo expects one message, ann's "after", and then touches done, which ends the host's last
    // wait.
    Peer bo(dir, "bo",
            "join 127.0.0.1 " + Port() + "\ncreate bo\n"
            "touch " + Flag("bo-ready") + "\n"
            "recv $bo 1 10000\n"
            "quiet $bo 300\n"
            "touch " + Flag("done") + "\n");
    ASSERT_TRUE(bo.WaitOutput("create bo 103", 20)) << bo.Output();

    // The raw client connects straight to the host's port and builds every packet by hand.
    int fd = RawConnect(port);
    ASSERT_GE(fd, 0);
    // A header carries type, payload length, receiver and sender. A non-negative `length` replaces
    // the real payload size, so the header can claim more bytes than follow.
    auto packet = [](uint8_t type, uint16_t to, uint16_t from, const std::string& payload, int length = -1) {
        char h[kNetHeaderSize];
        NetPutHeader(h, NetHeader{type, static_cast<uint16_t>(length < 0 ? payload.size() : length), to, from});
        return std::string(h, kNetHeaderSize) + payload;
    };
    char reg[kNetRegisterSize];
    // Registers as mallory (7 name bytes) with the waiting id. The host answers with a header
    // whose receiver field holds the id it assigned.
    NetPutRegistration(reg, kNetIdWaiting, false, "mallory", 7);
    RawSendAll(fd, packet(kNetRegister, 0, 0, std::string(reg, kNetRegisterSize)));
    char answer[kNetHeaderSize];
    ASSERT_EQ(recv(fd, answer, sizeof answer, MSG_WAITALL), static_cast<ssize_t>(kNetHeaderSize));
    uint16_t mallory = NetGetHeader(answer).to;
    // 104 is the next id after bo's query player 102 and bo's 103.
    EXPECT_EQ(mallory, 104);
    // All of it goes in one send: three messages claiming senders 101 or 103, a remove claiming
    // 103, one honest message from mallory to ann, and last a header claiming 4000 payload bytes
    // with only one following.
    RawSendAll(fd, packet(kNetMessage, 103, 101, "forged ann to bo") + packet(kNetMessage, 0xFFFF, 103, "forged bo to all") +
                       packet(kNetMessage, 101, 103, "forged bo to ann") + packet(kNetRemove, 0, 103, "") +
                       packet(kNetMessage, 101, mallory, "mallory to ann") +
                       packet(kNetMessage, 103, mallory, "x", 4000));
    // The flag is written only after every packet has gone, so the host's receive window covers
    // them all.
    WriteFile(Flag("forged"), "1");
    char byte;
    pollfd p{fd, POLLIN, 0};
    // The socket becomes readable within 5 seconds, and a zero-byte recv then means the host ended
    // the connection in order instead of answering.
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "the oversized packet did not close the connection";
    close(fd);
    for (Peer* peer : {&host, &bo}) ASSERT_TRUE(peer->Finish(30)) << peer->Output();

    std::string hostOut = host.Output(), boOut = bo.Output();
    // Of mallory's packets, only the honest message reached the host, and cutting mallory off
    // shows as left 104.
    EXPECT_EQ(Lines(hostOut, {"msg", "left"}),
              (std::vector<std::string>{"msg 101 104 mallory to ann", "left 104", "left end"}))
        << hostOut;
    // No forged text reached bo, and the forged remove did not end bo's player, because it still
    // gets ann's "after".
    EXPECT_EQ(boOut.find("forged"), std::string::npos) << boOut;
    EXPECT_EQ(Lines(boOut, {"msg", "recv", "quiet"}),
              (std::vector<std::string>{"msg 103 101 after", "recv 1", "quiet"}))
        << boOut;
}

// Every participant sends to all at once; each gets every other's messages
// exactly once and in the order they were sent.
TEST_F(Programs, UnderLoadEveryMessageArrivesOnceAndInOrderPerSender) {
    const int kClients = 3, kMessages = 3000;
    const std::string t = "30000";
    // Ids: host ann 101; client i has query player 102 + 2i and player 103 + 2i.
    auto others = [&](int self) {
        std::string list;
        // Gives the ids a participant hears from, comma-separated: others(103) gives
        // "101,105,107".
        for (const std::string& id : {std::string("101"), std::to_string(103), std::to_string(105), std::to_string(107)})
            if (std::stoi(id) != self) list += (list.empty() ? "" : ",") + id;
        return list;
    };
    // The host waits for the last client's ready flag before touching go. Its check expects 3000
    // messages from each of the other three within 60000.
    Peer host(dir, "host",
              "host " + Port() + "\ncreate ann\n"
              "await " + Flag("ready" + std::to_string(kClients - 1)) + " " + t + "\n"
              "touch " + Flag("go") + "\n"
              "load $ann " + std::to_string(kMessages) + "\n"
              "check $ann " + others(101) + " " + std::to_string(kMessages) + " 60000\n"
              "await " + Flag("finished") + " " + t + "\n");
    ASSERT_TRUE(host.WaitOutput("create ann 101", 20)) << host.Output();
    std::vector<std::unique_ptr<Peer>> clients;
    for (int i = 0; i < kClients; ++i) {
        int self = 103 + 2 * i;
        // Each client joins only after the one before it is ready. This keeps the ids at 103, 105
        // and 107, the values others() and the checks assume.
        std::string wait = i ? "await " + Flag("ready" + std::to_string(i - 1)) + " " + t + "\n" : "";
        clients.push_back(std::make_unique<Peer>(
            dir, "client" + std::to_string(i),
            wait + "join 127.0.0.1 " + Port() + "\ncreate c" + std::to_string(i) + "\n"
            "touch " + Flag("ready" + std::to_string(i)) + "\n"
            "await " + Flag("go") + " " + t + "\n"
            "load $c" + std::to_string(i) + " " + std::to_string(kMessages) + "\n"
            "check $c" + std::to_string(i) + " " + others(self) + " " + std::to_string(kMessages) + " 60000\n"
            "quiet $c" + std::to_string(i) + " 200\n"));
    }
    // The host stays on its await until finished, so it keeps serving while the clients check.
    for (auto& c : clients) ASSERT_TRUE(c->Finish(90)) << c->Output();
    WriteFile(Flag("finished"), "1");
    ASSERT_TRUE(host.Finish(30)) << host.Output();
    EXPECT_EQ(Lines(host.Output(), {"load", "check"}), (std::vector<std::string>{"load sent 1", "check ok"}))
        << host.Output();
    for (int i = 0; i < kClients; ++i) {
        std::string out = clients[i]->Output();
        EXPECT_EQ(Lines(out, {"create", "load", "check"}),
                  (std::vector<std::string>{"create c" + std::to_string(i) + " " + std::to_string(103 + 2 * i),
                                            "load sent 1", "check ok"}))
            << out;
        EXPECT_NE(out.find("quiet"), std::string::npos) << out;
    }
}

}  // namespace

// net_packet_test.cpp - the message-networking wire pieces on their own: the
// stream reader fed in every way a connection may cut its bytes, registration
// payloads, the packet queues, and the owner-aware lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/net_lock.h"
#include "engine/net/net_packet.h"
#include "test_util.h"

using ztx_test::Std;

namespace {

// The same packet builder: a given length replaces the header's length field while the payload
// bytes stay as passed.
std::string Packet(uint8_t type, uint16_t to, uint16_t from, const std::string& payload, int length = -1) {
    char h[kNetHeaderSize];
    NetPutHeader(h, NetHeader{type, static_cast<uint16_t>(length < 0 ? payload.size() : length), to, from});
    return std::string(h, kNetHeaderSize) + payload;
}

// One packet as the reader handed it out; the defaulted == compares all four fields.
struct Got {
    uint8_t type;
    uint16_t to, from;
    std::string payload;
    bool operator==(const Got&) const = default;
};

// Feeds a stream in pieces of `chunk` bytes and collects the packets; the
// last result tells whether the stream broke.
std::vector<Got> Feed(const std::string& stream, size_t chunk, NetPacketReader::Result* last) {
    NetPacketReader reader;
    std::vector<Got> out;
    *last = NetPacketReader::kNeedMore;
    // Feeding stops once the reader reports kBroken, so a broken reader is never given later
    // bytes.
    for (size_t at = 0; at < stream.size() && *last != NetPacketReader::kBroken; at += chunk) {
        size_t n = std::min(chunk, stream.size() - at);
        // Space(n) gives room for n bytes, which become readable only after Commit(n).
        memcpy(reader.Space(n), stream.data() + at, n);
        reader.Commit(n);
        NetHeader h;
        const char* payload;
        // All complete packets are drained after each piece, because one piece can complete
        // several packets or none.
        while ((*last = reader.Next(&h, &payload)) == NetPacketReader::kPacket)
            out.push_back(Got{h.type, h.to, h.from, std::string(payload, h.length)});
    }
    return out;
}

struct ReaderCase {
    const char* name;
    std::string stream;
    std::vector<Got> packets;
    NetPacketReader::Result end;
};

TEST(NetPacketReader, CutsStreamsIntoPacketsHoweverTheBytesArrive) {
    std::string big(1024, 'x');
    // A header that announces a length over 1024 breaks the stream as soon as the header is in,
    // without waiting for the payload. Packets before it are still handed out.
    const std::vector<ReaderCase> cases = {
        {"one message", Packet(3, 0xFFFF, 101, "hello"), {{3, 0xFFFF, 101, "hello"}}, NetPacketReader::kNeedMore},
        {"empty payload", Packet(2, 105, 0, ""), {{2, 105, 0, ""}}, NetPacketReader::kNeedMore},
        {"two in a row", Packet(3, 102, 101, "a") + Packet(101, 0, 7, ""),
         {{3, 102, 101, "a"}, {101, 0, 7, ""}}, NetPacketReader::kNeedMore},
        {"largest payload", Packet(3, 1, 2, big), {{3, 1, 2, big}}, NetPacketReader::kNeedMore},
        {"zero bytes in a payload", Packet(3, 1, 2, std::string("a\0b", 3)), {{3, 1, 2, std::string("a\0b", 3)}},
         NetPacketReader::kNeedMore},
        {"header alone waits", Packet(3, 1, 2, "", 5), {}, NetPacketReader::kNeedMore},
        {"half a header waits", Packet(3, 1, 2, "").substr(0, 4), {}, NetPacketReader::kNeedMore},
        {"payload above 1024 breaks", Packet(3, 1, 2, "", 1025), {}, NetPacketReader::kBroken},
        {"largest length breaks", Packet(3, 1, 2, "", 0xFFFF), {}, NetPacketReader::kBroken},
        {"good packet kept before a bad one", Packet(3, 1, 2, "ok") + Packet(3, 1, 2, "", 4000),
         {{3, 1, 2, "ok"}}, NetPacketReader::kBroken},
    };
    for (const ReaderCase& c : cases) {
        // Each stream is fed in pieces of 1, 2, 7, 8, 100 and 5000 bytes, splitting headers and
        // payloads at many points and also delivering whole streams at once. The results must be
        // the same for every size.
        for (size_t chunk : {size_t{1}, size_t{2}, size_t{7}, size_t{8}, size_t{100}, size_t{5000}}) {
            NetPacketReader::Result end;
            std::vector<Got> got = Feed(c.stream, chunk, &end);
            EXPECT_EQ(got, c.packets) << c.name << ", pieces of " << chunk;
            EXPECT_EQ(end, c.end) << c.name << ", pieces of " << chunk;
        }
    }
}

TEST(NetPacketReader, HeaderFieldsAreLittleEndian) {
    std::string p = Packet(0x67, 0x1234, 0xABCD, "xyz");
    // The seven header bytes are the type, then the length 3, `to` and `from`, each a 16-bit value
    // with its low byte first.
    EXPECT_EQ(p.substr(0, 7), std::string("\x67\x03\x00\x34\x12\xCD\xAB", 7));
}

TEST(NetPacketReader, KeepsItsBufferSmallUnderSteadyTraffic) {
    NetPacketReader reader;
    std::string p = Packet(3, 1, 2, std::string(100, 'm'));
    // 10000 packets of 100 bytes pass through one reader, each taken right after it is committed.
    // Afterwards Buffered() must report 0.
    for (int i = 0; i < 10000; ++i) {
        memcpy(reader.Space(p.size()), p.data(), p.size());
        reader.Commit(p.size());
        NetHeader h;
        const char* payload;
        ASSERT_EQ(reader.Next(&h, &payload), NetPacketReader::kPacket);
        ASSERT_EQ(std::string(payload, h.length), std::string(100, 'm'));
    }
    EXPECT_EQ(reader.Buffered(), 0u);
}

struct RegistrationCase {
    const char* name;
    std::string payload;
    bool valid;
    bool hidden;
    std::string playerName;
};

// Builds a registration payload by hand. Bytes 4 and 5 hold the id field NetGetU16 reads at offset
// 4, byte 6 holds the hidden flag, and the name starts at byte 8. The result is padded with zeros
// or cut to size.
std::string Registration(bool hidden, const std::string& name, size_t size = kNetRegisterSize) {
    std::string p(8, '\0');
    p[4] = '\xFE';
    p[5] = '\xFF';
    p[6] = hidden ? 1 : 0;
    p += name;
    p.resize(size, '\0');
    return p;
}

TEST(NetRegistration, AcceptsOnlyWholeTerminatedPayloads) {
    // The name must end with a zero byte inside the payload, so 127 bytes is the longest that
    // passes and 128 fails. The payload must be exactly kNetRegisterSize bytes long.
    const std::vector<RegistrationCase> cases = {
        {"visible player", Registration(false, "ann"), true, false, "ann"},
        {"hidden player", Registration(true, "query"), true, true, "query"},
        {"empty name", Registration(false, ""), true, false, ""},
        {"127-byte name", Registration(false, std::string(127, 'n')), true, false, std::string(127, 'n')},
        {"name filling all 128 bytes", Registration(false, std::string(128, 'n')), false, false, ""},
        {"one byte short", Registration(false, "ann", kNetRegisterSize - 1), false, false, ""},
        {"one byte long", Registration(false, "ann", kNetRegisterSize + 1), false, false, ""},
        {"empty payload", "", false, false, ""},
    };
    for (const RegistrationCase& c : cases) {
        // hidden starts opposite to the expected value, so a parse that never writes it fails the
        // check.
        bool hidden = !c.hidden;
        char name[kNetNameSize];
        bool ok = NetParseRegistration(c.payload.data(), static_cast<uint32_t>(c.payload.size()), &hidden, name);
        EXPECT_EQ(ok, c.valid) << c.name;
        // For an invalid payload only the return value is checked.
        if (!ok || !c.valid) continue;
        EXPECT_EQ(hidden, c.hidden) << c.name;
        EXPECT_EQ(std::string(name), c.playerName) << c.name;
    }
}

TEST(NetRegistration, WrittenPayloadReadsBackWithTheNameCutTo127Bytes) {
    std::string longName(300, 'q');
    char payload[kNetRegisterSize];
    // NetPutRegistration cuts the 300-byte name to 127 bytes, leaving room for the ending zero.
    NetPutRegistration(payload, kNetIdWaiting, true, longName.data(), static_cast<uint32_t>(longName.size()));
    bool hidden = false;
    char name[kNetNameSize];
    ASSERT_TRUE(NetParseRegistration(payload, kNetRegisterSize, &hidden, name));
    EXPECT_TRUE(hidden);
    EXPECT_EQ(std::string(name), std::string(127, 'q'));
    EXPECT_EQ(NetGetU16(payload + 4), kNetIdWaiting);
}

TEST(NetByteQueue, PacketsComeOutInOrderAcrossCompaction) {
    NetByteQueue q;
    int pushed = 0, popped = 0;
    // Pushes run ahead of pops so the read position moves past the point where
    // the queue moves its rest to the front, several times.
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 300; ++i, ++pushed) {
            std::string text = "m" + std::to_string(pushed);
            // `from` carries the push count, in its low 16 bits, so each popped packet can be
            // matched to the order it was pushed in.
            q.PushPacket(NetHeader{3, static_cast<uint16_t>(text.size()), 1, static_cast<uint16_t>(pushed & 0xFFFF)},
                         text.data());
        }
        // Each round pushes 300 and pops 250, so 50 more stay behind per round: 2500 after 50
        // rounds.
        for (int i = 0; i < 250; ++i, ++popped) {
            NetHeader h;
            RtString text;
            ASSERT_TRUE(q.PopPacket(&h, &text));
            ASSERT_EQ(Std(text), "m" + std::to_string(popped));
            ASSERT_EQ(h.from, popped & 0xFFFF);
        }
    }
    NetHeader h;
    while (q.PopPacket(&h, nullptr)) ++popped;
    EXPECT_EQ(popped, pushed);
    EXPECT_TRUE(q.Empty());
}

TEST(NetLock, TakingItAgainOnTheOwningThreadFailsAtOnce) {
    NetLock lock;
    ASSERT_EQ(lock.Lock(), 0);
    auto start = std::chrono::steady_clock::now();
    // A second Lock on the thread that holds the lock returns kNetLockHeldTwice at once and does
    // not block. The lock stays held.
    EXPECT_EQ(lock.Lock(), kNetLockHeldTwice);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_TRUE(lock.HeldByCaller());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.HeldByCaller());
    // Unlock returns false when the caller does not hold the lock.
    EXPECT_FALSE(lock.Unlock()) << "released twice";
    EXPECT_EQ(lock.Lock(), 0);
    EXPECT_TRUE(lock.Unlock());
}

TEST(NetLock, OnlyTheOwnerReleasesItAndOthersWaitForIt) {
    NetLock lock;
    ASSERT_EQ(lock.Lock(), 0);
    std::atomic<int> stage{0};
    bool otherUnlock = true;
    // The other thread first tries to Unlock a lock it does not own, which must fail. It then
    // blocks in Lock until the main thread releases the lock.
    std::thread other([&] {
        otherUnlock = lock.Unlock();
        stage = 1;
        EXPECT_EQ(lock.Lock(), 0);   // waits for the owner
        stage = 2;
        EXPECT_TRUE(lock.Unlock());
    });
    while (stage.load() < 1) std::this_thread::yield();
    // After 50 ms the other thread must still be at stage 1, that is, still blocked in Lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stage.load(), 1) << "the other thread took a lock it does not own";
    EXPECT_TRUE(lock.Unlock());
    other.join();
    EXPECT_FALSE(otherUnlock);
    EXPECT_EQ(stage.load(), 2);
}

}  // namespace

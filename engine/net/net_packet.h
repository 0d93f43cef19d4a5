// net_packet.h - the message-networking wire format: a 7-byte little-endian
// header (type, payload length, to, from) and at most 1024 payload bytes; the
// reader that cuts a connection's byte stream into packets; and the byte
// queues that hold packets waiting to be read or sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/core/rt_string.h"

constexpr uint32_t kNetHeaderSize = 7;
constexpr uint32_t kNetPayloadMax = 1024;
constexpr uint32_t kNetPacketMax = kNetHeaderSize + kNetPayloadMax;

enum NetPacketType : uint8_t {
    kNetRegister = 1,        // client -> server: a player to register
    kNetRegistered = 2,      // server -> client: "to" is the new id
    kNetMessage = 3,         // text from "from" to "to" (or to all)
    kNetRemove = 4,          // client -> server: remove player "from"
    kNetAnswerFirst = 100,   // types from here on are questions and answers
    kNetAskCount = 101,      // answer: uint16 count of visible players
    kNetAskId = 102,         // uint16 index -> uint16 id (0 when none)
    kNetAskName = 103,       // uint16 id -> name text or "NO_DATA"
    kNetAskJoin = 104,       // answer: uint16 1
};

constexpr uint16_t kNetServerId = 0;        // "to"/"from" of the server
constexpr uint16_t kNetAllPlayers = 0xFFFF;
constexpr uint16_t kNetIdNone = 65280;
constexpr uint16_t kNetIdWaiting = 0xFFFE;  // local player not yet registered
constexpr uint16_t kNetIdSent = 0xFFFC;     // registration sent, no answer yet
constexpr uint16_t kNetIdLast = 65279;      // ids 1..65279 name players
constexpr uint16_t kNetFirstPlayerId = 101;

// Registration payload: int32 (unused, 0), uint16 id, hidden byte, flag byte,
// then the name in 128 bytes, zero-terminated.
constexpr uint32_t kNetNameSize = 128;
constexpr uint32_t kNetRegisterSize = 8 + kNetNameSize;

inline bool NetValidId(int64_t id) { return id >= 1 && id <= kNetIdLast; }

struct NetHeader {
    uint8_t type;
    uint16_t length;
    uint16_t to;
    uint16_t from;
};

void NetPutHeader(char* out, const NetHeader& header);
NetHeader NetGetHeader(const char* in);
void NetPutU16(char* out, uint16_t value);
uint16_t NetGetU16(const char* in);

// The hidden flag and name of a registration payload. False when it is not
// exactly 136 bytes or the name has no terminating zero in its 128 bytes.
bool NetParseRegistration(const char* payload, uint32_t length, bool* hidden, char name[kNetNameSize]);
// Writes a registration payload (136 bytes); the name is cut to 127 bytes.
void NetPutRegistration(char* out, uint16_t id, bool hidden, const char* name, uint32_t nameLength);

// Bytes in arrival order with a read position; the front is dropped lazily
// and the storage is kept, so steady traffic allocates nothing.
class NetByteQueue {
public:
    void Append(const char* bytes, size_t n);
    const char* Front() const { return bytes_.data() + head_; }
    size_t Size() const { return bytes_.size() - head_; }
    bool Empty() const { return Size() == 0; }
    void Drop(size_t n);
    void Clear();

    // Whole packets: the header then the payload.
    void PushPacket(const NetHeader& header, const char* payload);
    // The oldest packet, its payload into `payload` (when not null); false
    // when the queue is empty.
    bool PopPacket(NetHeader* header, RtString* payload);

private:
    std::vector<char> bytes_;
    size_t head_ = 0;
};

// Cuts one connection's byte stream into packets. Bytes are received straight
// into Space(), then Commit()ed; Next() hands out whole packets in order.
class NetPacketReader {
public:
    enum Result { kPacket = 1, kNeedMore = 0, kBroken = -1 };
    // Room for at least `want` more bytes.
    char* Space(size_t want);
    void Commit(size_t n);
    // The next whole packet; its payload points into the reader and stays
    // valid until Space() is called again. kBroken when a header announces a
    // payload above 1024 bytes: the stream cannot be followed any further.
    Result Next(NetHeader* header, const char** payload);
    size_t Buffered() const { return tail_ - head_; }
    void Clear();

private:
    std::vector<char> bytes_;
    size_t head_ = 0;
    size_t tail_ = 0;
};

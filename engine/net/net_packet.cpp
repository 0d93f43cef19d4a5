// net_packet.cpp - packet headers, registration payloads, the byte queues and
// the stream reader of message networking.
//
// The reader never trusts a length: a payload above 1024 bytes is refused
// before anything is buffered for it, so a peer cannot make it grow without
// bound; a partial packet waits for its remaining bytes.
#include "engine/net/net_packet.h"

#include <cstring>

#include "runtime/diag/check.h"

namespace {
// A queue whose read position passes this many bytes, and half its content,
// moves the rest to the front.
constexpr size_t kCompactAfter = 64 * 1024;
}  // namespace

// Writes little-endian, low byte first: 0x1234 becomes 0x34 then 0x12.
void NetPutU16(char* out, uint16_t value) {
    out[0] = static_cast<char>(value & 0xFF);
    out[1] = static_cast<char>(value >> 8);
}

uint16_t NetGetU16(const char* in) {
    // Each byte is widened through uint8_t first, so a char above 127 is not sign-extended into
    // the high byte.
    return static_cast<uint16_t>(static_cast<uint8_t>(in[0]) | static_cast<uint8_t>(in[1]) << 8);
}

// Lays out the 7-byte header: type at 0, then length, to and from as 16-bit values at offsets 1, 3
// and 5.
void NetPutHeader(char* out, const NetHeader& header) {
    out[0] = static_cast<char>(header.type);
    NetPutU16(out + 1, header.length);
    NetPutU16(out + 3, header.to);
    NetPutU16(out + 5, header.from);
}

NetHeader NetGetHeader(const char* in) {
    return NetHeader{static_cast<uint8_t>(in[0]), NetGetU16(in + 1), NetGetU16(in + 3), NetGetU16(in + 5)};
}

// The name is accepted only when a zero byte lies within its 128 bytes, so the copied name is
// always terminated.
bool NetParseRegistration(const char* payload, uint32_t length, bool* hidden, char name[kNetNameSize]) {
    if (length != kNetRegisterSize) return false;
    const char* field = payload + 8;
    if (!memchr(field, 0, kNetNameSize)) return false;
    *hidden = payload[6] != 0;
    memcpy(name, field, kNetNameSize);
    return true;
}

void NetPutRegistration(char* out, uint16_t id, bool hidden, const char* name, uint32_t nameLength) {
    // Zeroing first leaves the unused int32 and the flag byte at 0 and pads the name with
    // terminators.
    memset(out, 0, kNetRegisterSize);
    NetPutU16(out + 4, id);
    out[6] = hidden ? 1 : 0;
    // Cutting to 127 bytes keeps at least one zero at the end of the name field.
    if (nameLength > kNetNameSize - 1) nameLength = kNetNameSize - 1;
    memcpy(out + 8, name, nameLength);
}

// ---- byte queue ------------------------------------------------------------

void NetByteQueue::Append(const char* bytes, size_t n) {
    // A drained queue restarts at the front. Otherwise, with head_ 70000 of 100000 bytes, 70000 is
    // past both 65536 and half the size, so the 70000 read bytes are erased and 30000 remain.
    if (head_ == bytes_.size()) {
        bytes_.clear();
        head_ = 0;
    } else if (head_ > kCompactAfter && head_ > bytes_.size() / 2) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(head_));
        head_ = 0;
    }
    bytes_.insert(bytes_.end(), bytes, bytes + n);
}

void NetByteQueue::Drop(size_t n) {
    ZTX_ASSERT(n <= Size());
    head_ += n;
    // Resetting on drain lets the next Append reuse the storage from its start.
    if (head_ == bytes_.size()) {
        bytes_.clear();
        head_ = 0;
    }
}

void NetByteQueue::Clear() {
    bytes_.clear();
    head_ = 0;
}

void NetByteQueue::PushPacket(const NetHeader& header, const char* payload) {
    char head[kNetHeaderSize];
    NetPutHeader(head, header);
    Append(head, kNetHeaderSize);
    // A zero length appends nothing, so a null payload is not read.
    Append(payload, header.length);
}

bool NetByteQueue::PopPacket(NetHeader* header, RtString* payload) {
    if (Size() < kNetHeaderSize) return false;
    *header = NetGetHeader(Front());
    // Only whole packets are pushed, so a header found here must be followed by all its payload
    // bytes.
    ZTX_ASSERT(Size() >= kNetHeaderSize + header->length);
    if (payload) Assign(*payload, Front() + kNetHeaderSize, header->length);
    Drop(kNetHeaderSize + header->length);
    return true;
}

// ---- stream reader ---------------------------------------------------------

char* NetPacketReader::Space(size_t want) {
    // Data is moved to the front only when the free tail is too small. For example, with 64K
    // storage, head_ 40K, tail_ 60K and want 10K, the 20K of data moves down and leaves 44K free
    // without resizing.
    if (head_ > 0 && bytes_.size() - tail_ < want) {
        memmove(bytes_.data(), bytes_.data() + head_, tail_ - head_);
        tail_ -= head_;
        head_ = 0;
    }
    if (bytes_.size() - tail_ < want) bytes_.resize(tail_ + want);
    return bytes_.data() + tail_;
}

void NetPacketReader::Commit(size_t n) {
    ZTX_ASSERT(tail_ + n <= bytes_.size());
    tail_ += n;
}

NetPacketReader::Result NetPacketReader::Next(NetHeader* header, const char** payload) {
    size_t have = tail_ - head_;
    if (have < kNetHeaderSize) return kNeedMore;
    NetHeader h = NetGetHeader(bytes_.data() + head_);
    // The length is checked before waiting for the payload, so a header announcing 2000 bytes is
    // refused as soon as its 7 bytes arrive.
    if (h.length > kNetPayloadMax) return kBroken;
    if (have < kNetHeaderSize + h.length) return kNeedMore;
    *header = h;
    *payload = bytes_.data() + head_ + kNetHeaderSize;
    head_ += kNetHeaderSize + h.length;
    // Rewinding once everything is consumed keeps the buffer from creeping forward.
    if (head_ == tail_) head_ = tail_ = 0;
    return kPacket;
}

void NetPacketReader::Clear() { head_ = tail_ = 0; }

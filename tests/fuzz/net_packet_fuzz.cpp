// net_packet_fuzz.cpp - the message-networking packet reader on any byte
// stream, cut into pieces anywhere: the packets must be exactly those a direct
// reading of the format gives, a payload above 1024 bytes must stop the
// stream, and every registration the server would accept must carry a name
// that ends inside its 128 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/net_packet.h"

namespace {

void Require(bool ok) {
    if (!ok) abort();
}

struct Seen {
    NetHeader header;
    std::string payload;
};

// Header after header, as the format reads: false when a length breaks it.
bool Reference(const std::string& s, std::vector<Seen>* out) {
    size_t at = 0;
    while (s.size() - at >= kNetHeaderSize) {
        NetHeader h = NetGetHeader(s.data() + at);
        if (h.length > kNetPayloadMax) return false;
        if (s.size() - at - kNetHeaderSize < h.length) break;
        out->push_back(Seen{h, s.substr(at + kNetHeaderSize, h.length)});
        at += kNetHeaderSize + h.length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t cuts = data[0];
    std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<Seen> expected;
    bool whole = Reference(stream, &expected);

    NetPacketReader reader;
    std::vector<Seen> got;
    bool broken = false;
    size_t at = 0;
    while (at < stream.size() && !broken) {
        cuts = cuts * 1103515245u + 12345u;
        size_t piece = 1 + (cuts >> 16) % 1500;
        if (piece > stream.size() - at) piece = stream.size() - at;
        memcpy(reader.Space(piece), stream.data() + at, piece);
        reader.Commit(piece);
        at += piece;
        NetHeader h;
        const char* payload;
        NetPacketReader::Result r;
        while ((r = reader.Next(&h, &payload)) == NetPacketReader::kPacket) {
            Require(h.length <= kNetPayloadMax);
            got.push_back(Seen{h, std::string(payload, h.length)});
            if (h.type != kNetRegister) continue;
            bool hidden;
            char name[kNetNameSize];
            if (NetParseRegistration(payload, h.length, &hidden, name)) {
                Require(h.length == kNetRegisterSize);
                Require(memchr(name, 0, kNetNameSize) != nullptr);
            }
        }
        broken = r == NetPacketReader::kBroken;
    }
    Require(broken == !whole);
    Require(got.size() == expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const NetHeader &a = got[i].header, &b = expected[i].header;
        Require(a.type == b.type && a.length == b.length && a.to == b.to && a.from == b.from);
        Require(got[i].payload == expected[i].payload);
    }
    return 0;
}

// net_thread.cpp - the network thread: the client part reads the connection
// to the server and files messages and answers for the local players; on the
// host the server part accepts up to 128 connections, registers players,
// answers questions and relays messages.
//
// The thread never blocks on a peer. Server sends go into a per-connection
// output queue that is written as far as the socket takes it; while any queue
// holds more than a high-water mark the server stops reading new packets, so a
// burst is paced by TCP instead of by memory, and a connection that takes
// nothing for several seconds while over the mark is closed as not reading.
// Packets read on server connections are routed only; packets read on the
// connection to the server are delivered only: the host's own players get
// their messages through the host's own connection, once.
//
// The only sockets of the socket table the thread touches are the listen and
// connection handles' descriptors, which commands open before the thread
// starts and close after it has been joined; its server connections are its
// own descriptors.
#include <cstring>

#include "engine/net/net_messages.h"
#include "engine/net/sockets.h"
#include "host/host_clock.h"
#include "host/host_sockets.h"
#include "host/host_threads.h"
#include "runtime/diag/check.h"

namespace {

constexpr size_t kReceiveChunk = 64 * 1024;
// One connection gives at most this much per pass, so every one gets a turn.
constexpr size_t kReceiveBudget = 256 * 1024;
constexpr size_t kOutputHighWater = 1024 * 1024;
constexpr int64_t kNotReadingLimitUs = 5 * 1000 * 1000;
constexpr int32_t kIdleWaitMs = 10;
constexpr int32_t kAcceptsPerPass = 16;

struct ServerConnection {
    int fd = -1;
    NetPacketReader reader;
    NetByteQueue output;
    int64_t lastProgressUs = 0;  // last time output was empty or moved
};

struct NetWork {
    int clientFd = -1;
    int listenFd = -1;           // -1 on a program that joined
    NetPacketReader clientReader;
    ServerConnection slots[kNetServerConnections];
    bool accepting = true;
};

enum class ReadResult { kNothing, kSome, kClosed };

// Receives what is waiting, up to the budget, into a reader.
ReadResult ReceiveInto(int fd, NetPacketReader& reader) {
    size_t got = 0;
    while (got < kReceiveBudget) {
        char* space = reader.Space(kReceiveChunk);
        int64_t r = HostSockRecv(fd, space, kReceiveChunk);
        if (r > 0) {
            reader.Commit(static_cast<size_t>(r));
            got += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && HostSockLastError() == kSockErrWouldBlock) break;
        return ReadResult::kClosed;   // the peer's end, a reset or another failure
    }
    return got ? ReadResult::kSome : ReadResult::kNothing;
}

NetLocalPlayer* LocalPlayer(uint16_t id) {
    for (NetLocalPlayer& p : gNetMsg.localPlayers)
        if (p.id == id) return &p;
    return nullptr;
}

// ---- client part -----------------------------------------------------------

void DeliverLocally(const NetHeader& h, const char* payload) {
    if (h.type == kNetMessage) {
        if (!NetValidId(h.to)) return;
        if (NetLocalPlayer* p = LocalPlayer(h.to)) p->messages.PushPacket(h, payload);
        return;
    }
    if (h.from != kNetServerId) return;
    if (h.type >= kNetAnswerFirst) {
        gNetMsg.replies.PushPacket(h, payload);
    } else if (h.type == kNetRegistered && NetValidId(h.to)) {
        if (NetLocalPlayer* p = LocalPlayer(kNetIdSent)) p->id = h.to;
    }
}

// False when the connection to the server has ended.
bool ClientPass(NetWork& w, bool* active) {
    ReadResult r = ReceiveInto(w.clientFd, w.clientReader);
    if (r == ReadResult::kNothing) return true;
    *active = true;
    NetHeader h;
    const char* payload;
    NetPacketReader::Result next;
    {
        NetLockScope scope(gNetMsg.lock);
        ZTX_ASSERT(scope.held);
        while ((next = w.clientReader.Next(&h, &payload)) == NetPacketReader::kPacket) DeliverLocally(h, payload);
    }
    return r != ReadResult::kClosed && next != NetPacketReader::kBroken;
}

// ---- server part -----------------------------------------------------------

NetRegisteredPlayer* Registered(uint16_t id) {
    for (NetRegisteredPlayer& p : gNetMsg.registeredPlayers)
        if (p.id == id) return &p;
    return nullptr;
}

void Send(ServerConnection& c, const NetHeader& h, const char* payload) {
    if (c.output.Empty()) c.lastProgressUs = HostMonotonicMicroseconds();
    c.output.PushPacket(h, payload);
}

void Answer(ServerConnection& c, uint8_t type, uint16_t to, const char* payload, uint16_t length) {
    Send(c, NetHeader{type, length, to, kNetServerId}, payload);
}

void AnswerU16(ServerConnection& c, uint8_t type, uint16_t to, uint16_t value) {
    char v[2];
    NetPutU16(v, value);
    Answer(c, type, to, v, 2);
}

// Removes players registered through a slot (one id, or all of them when id
// is 0), recording the visible ones as departures.
void RemovePlayers(int32_t slot, uint16_t id) {
    std::vector<NetRegisteredPlayer>& list = gNetMsg.registeredPlayers;
    NetLockScope scope(gNetMsg.lock);
    ZTX_ASSERT(scope.held);
    for (size_t i = 0; i < list.size();) {
        if (list[i].connection != slot || (id != 0 && list[i].id != id)) {
            ++i;
            continue;
        }
        if (!list[i].hidden) gNetMsg.departures.push_back(list[i].id);
        list.erase(list.begin() + static_cast<ptrdiff_t>(i));
    }
}

void CloseSlot(NetWork& w, int32_t slot) {
    ServerConnection& c = w.slots[slot];
    HostSockClose(c.fd);
    c.fd = -1;
    c.reader.Clear();
    c.output.Clear();
    RemovePlayers(slot, 0);
}

void Register(NetWork& w, int32_t slot, const char* payload, uint16_t length) {
    NetRegisteredPlayer p;
    if (!w.accepting || !NetParseRegistration(payload, length, &p.hidden, p.name)) return;
    if (gNetMsg.nextPlayerId > kNetIdLast) return;   // every id has been given
    p.connection = slot;
    p.id = gNetMsg.nextPlayerId++;
    gNetMsg.registeredPlayers.push_back(p);
    Answer(w.slots[slot], kNetRegistered, p.id, nullptr, 0);
}

void AnswerQuestion(NetWork& w, int32_t slot, const NetHeader& h, const char* payload) {
    ServerConnection& c = w.slots[slot];
    uint16_t visible = 0;
    switch (h.type) {
    case kNetAskCount:
        for (const NetRegisteredPlayer& p : gNetMsg.registeredPlayers) visible += p.hidden ? 0 : 1;
        AnswerU16(c, h.type, h.from, visible);
        return;
    case kNetAskId: {
        uint16_t id = 0;
        if (h.length >= 2) {
            uint16_t index = NetGetU16(payload);
            for (const NetRegisteredPlayer& p : gNetMsg.registeredPlayers) {
                if (p.hidden) continue;
                if (visible++ == index) {
                    id = p.id;
                    break;
                }
            }
        }
        AnswerU16(c, h.type, h.from, id);
        return;
    }
    case kNetAskName: {
        const NetRegisteredPlayer* p = h.length >= 2 ? Registered(NetGetU16(payload)) : nullptr;
        if (p) Answer(c, h.type, h.from, p->name, static_cast<uint16_t>(strlen(p->name)));
        else Answer(c, h.type, h.from, "NO_DATA", 7);
        return;
    }
    case kNetAskJoin:
        AnswerU16(c, h.type, h.from, 1);
        return;
    default:
        return;
    }
}

void Relay(NetWork& w, int32_t slot, const NetHeader& h, const char* payload) {
    const NetRegisteredPlayer* sender = Registered(h.from);
    if (!sender || sender->connection != slot) return;   // nobody speaks for another connection's player
    if (h.to != kNetAllPlayers) {
        const NetRegisteredPlayer* p = Registered(h.to);
        if (p) Send(w.slots[p->connection], h, payload);
        return;
    }
    // The packet is built once; each copy only gets its own "to".
    char packet[kNetPacketMax];
    NetPutHeader(packet, h);
    memcpy(packet + kNetHeaderSize, payload, h.length);
    size_t n = kNetHeaderSize + h.length;
    for (const NetRegisteredPlayer& p : gNetMsg.registeredPlayers) {
        if (p.hidden || p.id == h.from) continue;
        NetPutU16(packet + 3, p.id);
        ServerConnection& c = w.slots[p.connection];
        if (c.output.Empty()) c.lastProgressUs = HostMonotonicMicroseconds();
        c.output.Append(packet, n);
    }
}

void Route(NetWork& w, int32_t slot, const NetHeader& h, const char* payload) {
    if (h.type == kNetMessage) {
        Relay(w, slot, h, payload);
        return;
    }
    if (h.to != kNetServerId) return;
    if (h.type == kNetRegister) {
        Register(w, slot, payload, h.length);
    } else if (h.type == kNetRemove) {
        const NetRegisteredPlayer* p = Registered(h.from);
        if (p && p->connection == slot) RemovePlayers(slot, h.from);
    } else {
        AnswerQuestion(w, slot, h, payload);
    }
}

void AcceptPending(NetWork& w, bool* active) {
    for (int32_t n = 0; n < kAcceptsPerPass; ++n) {
        uint32_t address;
        uint16_t port;
        int fd = HostSockAccept(w.listenFd, &address, &port);
        if (fd < 0) return;
        *active = true;
        int32_t slot = 0;
        while (slot < kNetServerConnections && w.slots[slot].fd >= 0) ++slot;
        if (slot == kNetServerConnections || !HostSockSetBlocking(fd, false)) {
            HostSockClose(fd);     // every slot is taken: refused at once
            continue;
        }
        HostSockSetNoDelay(fd);
        ServerConnection& c = w.slots[slot];
        c.fd = fd;
        c.reader.Clear();
        c.output.Clear();
        c.lastProgressUs = HostMonotonicMicroseconds();
    }
}

void Flush(NetWork& w, int32_t slot, int64_t now, bool* active) {
    ServerConnection& c = w.slots[slot];
    while (!c.output.Empty()) {
        int64_t r = HostSockSend(c.fd, c.output.Front(), c.output.Size());
        if (r > 0) {
            c.output.Drop(static_cast<size_t>(r));
            c.lastProgressUs = now;
            *active = true;
            continue;
        }
        if (r < 0 && HostSockLastError() != kSockErrWouldBlock) {
            CloseSlot(w, slot);
            *active = true;
            return;
        }
        break;
    }
    if (c.output.Empty()) {
        c.lastProgressUs = now;
    } else if (c.output.Size() > kOutputHighWater && now - c.lastProgressUs > kNotReadingLimitUs) {
        CloseSlot(w, slot);
        *active = true;
    }
}

void ServerPass(NetWork& w, bool* active) {
    if (w.accepting) AcceptPending(w, active);
    bool paced = false;
    for (const ServerConnection& c : w.slots) paced |= c.fd >= 0 && c.output.Size() > kOutputHighWater;
    for (int32_t slot = 0; slot < kNetServerConnections && !paced; ++slot) {
        ServerConnection& c = w.slots[slot];
        if (c.fd < 0) continue;
        ReadResult r = ReceiveInto(c.fd, c.reader);
        if (r == ReadResult::kNothing) continue;
        *active = true;
        NetHeader h;
        const char* payload;
        NetPacketReader::Result next;
        while ((next = c.reader.Next(&h, &payload)) == NetPacketReader::kPacket) Route(w, slot, h, payload);
        if (r == ReadResult::kClosed || next == NetPacketReader::kBroken) CloseSlot(w, slot);
    }
    int64_t now = HostMonotonicMicroseconds();
    for (int32_t slot = 0; slot < kNetServerConnections; ++slot)
        if (w.slots[slot].fd >= 0) Flush(w, slot, now, active);
}

// Waits up to the idle time for anything to read, or for room to write what
// is queued. While the server is pacing itself its connections are watched
// for room only.
void WaitForWork(const NetWork& w) {
    int fds[2 + kNetServerConnections];
    uint8_t interest[2 + kNetServerConnections];
    int32_t n = 0;
    fds[n] = w.clientFd;
    interest[n++] = kSockWaitRead;
    bool paced = false;
    for (const ServerConnection& c : w.slots) paced |= c.fd >= 0 && c.output.Size() > kOutputHighWater;
    if (w.listenFd >= 0 && w.accepting) {
        fds[n] = w.listenFd;
        interest[n++] = kSockWaitRead;
    }
    for (const ServerConnection& c : w.slots) {
        if (c.fd < 0) continue;
        uint8_t want = static_cast<uint8_t>((paced ? 0 : kSockWaitRead) | (c.output.Empty() ? 0 : kSockWaitWrite));
        if (!want) continue;
        fds[n] = c.fd;
        interest[n++] = want;
    }
    if (HostSockWaitAny(fds, interest, n, kIdleWaitMs) < 0) HostSleepMilliseconds(kIdleWaitMs);
}

void NetThreadMain(void* argument) {
    NetWork& w = *static_cast<NetWork*>(argument);
    for (;;) {
        {
            NetLockScope scope(gNetMsg.lock);
            ZTX_ASSERT(scope.held);
            if (gNetMsg.stopRequest) break;
            w.accepting = gNetMsg.accepting;
        }
        bool active = false;
        if (!ClientPass(w, &active)) break;
        if (w.listenFd >= 0) ServerPass(w, &active);
        if (!active) WaitForWork(w);
    }
    for (ServerConnection& c : w.slots)
        if (c.fd >= 0) HostSockClose(c.fd);
    NetLockScope scope(gNetMsg.lock);
    ZTX_ASSERT(scope.held);
    gNetMsg.registeredPlayers.clear();
    gNetMsg.running = false;
    gNetMsg.stopRequest = true;
    gNetMsg.nextPlayerId = kNetFirstPlayerId;
    gNetMsg.queryId = 0;
    delete &w;
}

int Descriptor(int32_t handle) {
    SocketEntry* e = handle >= 0 ? NetEntry(handle) : nullptr;
    return e ? e->socket : -1;
}

}  // namespace

bool NetThreadStart() {
    NetWork* w = new NetWork;
    w->clientFd = Descriptor(gNetMsg.connectionHandle);
    w->listenFd = gNetMsg.isHost ? Descriptor(gNetMsg.listenHandle) : -1;
    w->accepting = gNetMsg.accepting;
    ZTX_ASSERT(w->clientFd >= 0);
    gNetMsg.thread = HostThreadStart(NetThreadMain, w);
    if (gNetMsg.thread) return true;
    delete w;
    return false;
}

// net_commands.cpp - the program's message-networking commands, and the
// engine's start-up and shutdown of the service.
//
// Commands send their requests and messages on the connection to the server
// themselves (registrations too, so that the program thread is the only writer
// on that socket and packets never interleave); they take the lock only to
// touch the shared lists and never hold it while they sleep. A question waits
// at most 5 s for its answer, polling every 20 ms.
#include <cstring>

#include "engine/net/net_messages.h"
#include "engine/net/sockets.h"
#include "host/host_clock.h"
#include "host/host_sockets.h"
#include "host/host_threads.h"
#include "runtime/diag/check.h"

NetMessageState gNetMsg;

namespace {

constexpr int32_t kPollMs = 20;
constexpr int64_t kAnswerLimitUs = 5 * 1000 * 1000;
constexpr int32_t kConnectMs = 5000;

// Stops the thread and closes the connections; with `clearLists` the local
// players, answers and departures go too.
int32_t StopNetworking(bool clearLists) {
    if (gNetMsg.thread) {
        {
            NetLockScope scope(gNetMsg.lock);
            ZTX_ASSERT(scope.held);
            gNetMsg.stopRequest = true;
        }
        HostThreadJoin(gNetMsg.thread);   // the thread looks at the request every pass (10 ms at most)
        gNetMsg.thread = nullptr;
    }
    if (gNetMsg.listenHandle >= 0) NetClose(gNetMsg.listenHandle);
    if (gNetMsg.connectionHandle >= 0) NetClose(gNetMsg.connectionHandle);
    int32_t result = 0;
    if (gNetMsg.socketsStarted) result = NetRelease();
    NetLockScope scope(gNetMsg.lock);
    ZTX_ASSERT(scope.held);
    gNetMsg.listenHandle = gNetMsg.connectionHandle = -1;
    gNetMsg.socketsStarted = false;
    gNetMsg.stopRequest = true;
    gNetMsg.running = false;
    gNetMsg.accepting = true;
    gNetMsg.nextPlayerId = kNetFirstPlayerId;
    gNetMsg.queryId = 0;
    gNetMsg.registeredPlayers.clear();
    if (clearLists) {
        gNetMsg.localPlayers.clear();
        gNetMsg.replies.Clear();
        gNetMsg.departures.clear();
    }
    return result;
}

int32_t PortOrDefault(int32_t port) { return port < 1 ? kNetDefaultPort : port; }

void StartSockets() {
    NetStart();
    gNetMsg.socketsStarted = true;
}

bool Running() {
    NetLockScope scope(gNetMsg.lock);
    return scope.held && gNetMsg.running;
}

// Marks the connection running and starts the thread on it.
bool StartThread(bool host) {
    SocketEntry* e = NetEntry(gNetMsg.connectionHandle);
    if (e) HostSockSetNoDelay(e->socket);
    {
        NetLockScope scope(gNetMsg.lock);
        ZTX_ASSERT(scope.held);
        gNetMsg.isHost = host;
        gNetMsg.running = true;
        gNetMsg.stopRequest = false;
    }
    if (NetThreadStart()) return true;
    StopNetworking(false);
    return false;
}

// One packet on the connection to the server.
bool SendPacket(uint8_t type, uint16_t to, uint16_t from, const char* payload, uint32_t length) {
    if (gNetMsg.connectionHandle < 0) return false;
    ZTX_ASSERT(length <= kNetPayloadMax);
    char packet[kNetPacketMax];
    NetPutHeader(packet, NetHeader{type, static_cast<uint16_t>(length), to, from});
    if (length) memcpy(packet + kNetHeaderSize, payload, length);
    int32_t n = static_cast<int32_t>(kNetHeaderSize + length);
    return NetSend(gNetMsg.connectionHandle, packet, static_cast<size_t>(n), nullptr) == n;
}

// Appends a local player, registers it and waits for its id; 0 without one.
uint16_t CreatePlayer(const char* name, uint32_t nameLength, bool hidden) {
    if (!Running()) return 0;
    size_t index;
    {
        NetLockScope scope(gNetMsg.lock);
        ZTX_ASSERT(scope.held);
        NetLocalPlayer p{kNetIdSent, hidden, {}, {}};
        uint32_t n = nameLength < kNetNameSize - 1 ? nameLength : kNetNameSize - 1;
        memcpy(p.name, name, n);
        gNetMsg.localPlayers.push_back(std::move(p));
        index = gNetMsg.localPlayers.size() - 1;
    }
    char payload[kNetRegisterSize];
    NetPutRegistration(payload, kNetIdWaiting, hidden, name, nameLength);
    bool sent = SendPacket(kNetRegister, kNetServerId, kNetServerId, payload, kNetRegisterSize);
    int64_t start = HostMonotonicMicroseconds();
    while (sent) {
        {
            NetLockScope scope(gNetMsg.lock);
            ZTX_ASSERT(scope.held);
            uint16_t id = gNetMsg.localPlayers[index].id;
            if (NetValidId(id)) return id;
            if (!gNetMsg.running) break;
        }
        if (HostMonotonicMicroseconds() - start >= kAnswerLimitUs) break;
        HostSleepMilliseconds(kPollMs);
    }
    NetLockScope scope(gNetMsg.lock);
    ZTX_ASSERT(scope.held);
    gNetMsg.localPlayers.erase(gNetMsg.localPlayers.begin() + static_cast<ptrdiff_t>(index));
    return 0;
}

// The query player's id, created on first use; 0 when the server gives none.
uint16_t QueryId() {
    uint16_t id;
    {
        NetLockScope scope(gNetMsg.lock);
        ZTX_ASSERT(scope.held);
        id = gNetMsg.queryId;
    }
    if (id) return id;
    id = CreatePlayer("query", 5, true);
    NetLockScope scope(gNetMsg.lock);
    ZTX_ASSERT(scope.held);
    gNetMsg.queryId = id;
    return id;
}

// Asks the server and waits for the answer of the same type; false without one.
bool Ask(uint8_t type, const char* payload, uint32_t length, RtString* answer) {
    if (!Running()) return false;
    uint16_t asker = QueryId();
    {
        NetLockScope scope(gNetMsg.lock);
        ZTX_ASSERT(scope.held);
        gNetMsg.replies.Clear();
    }
    if (!SendPacket(type, kNetServerId, asker, payload, length)) return false;
    int64_t start = HostMonotonicMicroseconds();
    for (;;) {
        {
            NetLockScope scope(gNetMsg.lock);
            ZTX_ASSERT(scope.held);
            NetHeader h;
            while (gNetMsg.replies.PopPacket(&h, answer))
                if (h.type == type) return true;   // a late answer to an earlier question is skipped
            if (!gNetMsg.running) return false;
        }
        if (HostMonotonicMicroseconds() - start >= kAnswerLimitUs) return false;
        HostSleepMilliseconds(kPollMs);
    }
}

int32_t AskNumber(uint8_t type, const char* payload, uint32_t length) {
    RtString answer;
    if (!Ask(type, payload, length, &answer) || answer.length < 2) return 0;
    return NetGetU16(answer.buffer);
}

}  // namespace

int32_t NetHost(int32_t port) {
    StopNetworking(true);
    port = PortOrDefault(port);
    if (port > 65535) return 0;
    StartSockets();
    uint32_t address;
    uint16_t networkPort;
    NetResolve("", port, &address, &networkPort);
    gNetMsg.listenHandle = NetListen(networkPort);
    if (gNetMsg.listenHandle < 0 || networkPort == 0) {
        StopNetworking(false);
        return 0;
    }
    gNetMsg.connectionHandle = NetConnect(address, networkPort, kConnectMs);
    if (gNetMsg.connectionHandle < 0) {
        StopNetworking(false);
        return 0;
    }
    return StartThread(true) ? 1 : 0;
}

int32_t NetJoin(const RtString& host, int32_t port) {
    StopNetworking(true);
    port = PortOrDefault(port);
    if (port > 65535) return 0;
    StartSockets();
    uint32_t address;
    uint16_t networkPort;
    NetResolve(host.c_str(), port, &address, &networkPort);
    if (networkPort != 0) gNetMsg.connectionHandle = NetConnect(address, networkPort, kConnectMs);
    if (gNetMsg.connectionHandle < 0) {
        StopNetworking(false);
        return 0;
    }
    if (!StartThread(false)) return 0;
    // A host that does not register the query player has not answered: the
    // join fails after the one wait instead of asking again.
    if (QueryId() == 0 || AskNumber(kNetAskJoin, nullptr, 0) != 1) {
        StopNetworking(false);
        return 0;
    }
    return 1;
}

int32_t NetShutdown() { return StopNetworking(false); }

int32_t NetIsRunning() { return Running() ? 1 : 0; }

void NetAllowJoin(int32_t flag) {
    NetLockScope scope(gNetMsg.lock);
    if (scope.held) gNetMsg.accepting = flag != 0;
}

int32_t NetCreatePlayer(const RtString& name) { return CreatePlayer(name.buffer, name.length, false); }

int32_t NetKillPlayer(int32_t id) {
    if (!NetValidId(id) || !Running()) return 0;
    return SendPacket(kNetRemove, kNetServerId, static_cast<uint16_t>(id), nullptr, 0) ? id : -1;
}

int32_t NetSendMessage(int32_t from, int32_t to, const RtString& text) {
    if (!NetValidId(from) || (to != 0 && !NetValidId(to)) || !Running()) return 0;
    uint32_t n = text.length < kNetPayloadMax ? text.length : kNetPayloadMax;
    uint16_t target = to == 0 ? kNetAllPlayers : static_cast<uint16_t>(to);
    return SendPacket(kNetMessage, target, static_cast<uint16_t>(from), text.buffer, n) ? 1 : 0;
}

RtString NetGetMessage(int32_t id) {
    RtString text;
    if (!NetValidId(id)) return text;
    NetLockScope scope(gNetMsg.lock);
    if (!scope.held) return text;
    for (NetLocalPlayer& p : gNetMsg.localPlayers) {
        if (p.id != id) continue;
        NetHeader h;
        if (p.messages.PopPacket(&h, &text)) gNetMsg.lastSender = h.from;
        break;
    }
    return text;
}

int32_t NetLastSender() {
    NetLockScope scope(gNetMsg.lock);
    return scope.held ? gNetMsg.lastSender : 0;
}

int32_t NetPlayerCount() { return AskNumber(kNetAskCount, nullptr, 0); }

int32_t NetPlayerId(int32_t index) {
    if (index < 0 || index > 0xFFFF) return 0;
    char payload[2];
    NetPutU16(payload, static_cast<uint16_t>(index));
    return AskNumber(kNetAskId, payload, 2);
}

RtString NetPlayerName(int32_t id) {
    RtString answer;
    char payload[2];
    NetPutU16(payload, static_cast<uint16_t>(id >= 0 && id <= 0xFFFF ? id : 0));
    if (!Ask(kNetAskName, payload, 2, &answer)) answer = "NO_DATA";
    return answer;
}

int32_t NetGetLeftPlayer() {
    NetLockScope scope(gNetMsg.lock);
    if (!scope.held || !gNetMsg.isHost || gNetMsg.departures.empty()) return 0;
    uint16_t id = gNetMsg.departures.front();
    gNetMsg.departures.pop_front();
    return id;
}

void NetMessagesStartup() { StopNetworking(true); }

void NetMessagesShutdown() {
    StopNetworking(true);
    NetLockScope scope(gNetMsg.lock);
    ZTX_ASSERT(scope.held);
    std::vector<NetLocalPlayer>().swap(gNetMsg.localPlayers);
    std::vector<NetRegisteredPlayer>().swap(gNetMsg.registeredPlayers);
    gNetMsg.replies = NetByteQueue();
    std::deque<uint16_t>().swap(gNetMsg.departures);
    gNetMsg.lastSender = 0;
}

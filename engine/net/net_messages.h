// net_messages.h - message networking: running programs exchange text
// messages between named players over TCP. One program hosts (a relay server
// that is also a client of itself); the others join it. A background thread
// does the receiving and all of the server's work; commands touch the shared
// lists under the lock and, for questions to the server, wait for the answer
// without holding it.
//
// The server trusts no peer: a packet longer than the wire allows closes the
// connection it came on, a message or removal is accepted only for a player
// registered through that same connection, and a connection beyond the 128 it
// serves is closed at once.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/net/net_lock.h"
#include "engine/net/net_packet.h"
#include "runtime/core/rt_string.h"

struct HostThread;

constexpr int32_t kNetDefaultPort = 27910;
constexpr int32_t kNetServerConnections = 128;

struct NetLocalPlayer {
    uint16_t id;                 // kNetIdSent until the server answers
    bool hidden;                 // the query player: not counted or listed
    char name[kNetNameSize];
    NetByteQueue messages;       // packets for this player, oldest first
};

struct NetRegisteredPlayer {
    int32_t connection;          // server slot the player registered through
    uint16_t id;
    bool hidden;
    char name[kNetNameSize];
};

struct NetMessageState {
    NetLock lock;                // guards everything below but `thread`
    uint16_t nextPlayerId = kNetFirstPlayerId;
    uint16_t queryId = 0;
    int32_t listenHandle = -1;   // socket-table handles, opened and closed by
    int32_t connectionHandle = -1;  // commands only
    bool socketsStarted = false;
    std::vector<NetLocalPlayer> localPlayers;
    // Server side; used only by the network thread while it runs.
    std::vector<NetRegisteredPlayer> registeredPlayers;
    bool isHost = false;
    bool stopRequest = true;
    bool running = false;
    bool accepting = true;
    NetByteQueue replies;        // server answers for waiting commands
    std::deque<uint16_t> departures;
    uint16_t lastSender = 0;
    HostThread* thread = nullptr;  // the program thread's alone
};
extern NetMessageState gNetMsg;

// ---- commands -------------------------------------------------------------
int32_t NetHost(int32_t port);                               // 1/0
int32_t NetJoin(const RtString& host, int32_t port);         // 1/0
int32_t NetShutdown();                                       // error code (0)
int32_t NetIsRunning();
void NetAllowJoin(int32_t flag);
int32_t NetCreatePlayer(const RtString& name);               // id or 0
int32_t NetKillPlayer(int32_t id);                           // id when sent, 0 or -1
int32_t NetSendMessage(int32_t from, int32_t to, const RtString& text);  // 1/0
RtString NetGetMessage(int32_t id);
int32_t NetLastSender();
int32_t NetPlayerCount();
int32_t NetPlayerId(int32_t index);
RtString NetPlayerName(int32_t id);
int32_t NetGetLeftPlayer();

// ---- engine start-up and shutdown ------------------------------------------
void NetMessagesStartup();
// Stops the thread, closes the connections and frees every list.
void NetMessagesShutdown();

// ---- the network thread (net_thread.cpp) ------------------------------------
// Starts the thread over the open handles; false when it cannot be made.
bool NetThreadStart();

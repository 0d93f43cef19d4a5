// net_chat.cpp - example program: a small chat over message networking.
// Started with "host" it hosts on port 27910, greets every player who joins,
// passes each message on to everyone, and ends when the last guest has left
// (or after 60 s). Started with "join ADDRESS" it joins, says hello, prints
// what it hears for two seconds and leaves. Written as the compiler emits a
// program with debugging off. Its source:
//
//    If Instr(CommandLine$(), "host") >= 0
//      If NetHost(0) = 0 Then Print "cannot host": End
//      me = NetCreatePlayer("host"): guests = 0: seen = 0: t = Timer()
//      While Timer() - t < 60000 And (seen = 0 Or guests > 0)
//        n = NetPlayerCount() - 1
//        If n > guests Then Print NetPlayerName(NetPlayerId(n)) + " joined": seen = 1
//        guests = n
//        m$ = NetGetMessage(me)
//        While m$ <> ""
//          Print NetPlayerName(NetLastSender()) + ": " + m$
//          NetSendMessage me, 0, NetPlayerName(NetLastSender()) + " said " + m$
//          m$ = NetGetMessage(me)
//        Wend
//        left = NetGetLeftPlayer(): If left Then Print "player " + left + " left"
//        Sleep 100
//      Wend
//    Else
//      If NetJoin(address$, 0) = 0 Then Print "cannot join": End
//      me = NetCreatePlayer("guest")
//      NetSendMessage me, 0, "hello"
//      t = Timer()
//      While Timer() - t < 2000
//        m$ = NetGetMessage(me)
//        If m$ <> "" Then Print "from " + NetLastSender() + ": " + m$ Else Sleep 50
//      Wend
//    EndIf
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/frame/frame.h"
#include "engine/net/net_messages.h"
#include "runtime/diag/debug.h"

namespace {
DebugProgramStart gStaticInit;

std::string Text(const RtString& s) { return std::string(s.buffer, s.length); }
void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int32_t Host() {
    if (!NetHost(0)) {
        printf("cannot host on port %d\n", kNetDefaultPort);
        return 0;
    }
    int32_t me = NetCreatePlayer(RtString("host"));
    printf("hosting on port %d as player %d\n", kNetDefaultPort, me);
    fflush(stdout);
    int32_t guests = 0;
    bool seen = false;
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60) && (!seen || guests > 0)) {
        int32_t n = NetPlayerCount() - 1;
        if (n > guests) {
            printf("%s joined\n", Text(NetPlayerName(NetPlayerId(n))).c_str());
            seen = true;
        }
        guests = n;
        for (RtString m = NetGetMessage(me); m.length; m = NetGetMessage(me)) {
            std::string who = Text(NetPlayerName(NetLastSender()));
            printf("%s: %s\n", who.c_str(), Text(m).c_str());
            std::string relayed = who + " said " + Text(m);
            NetSendMessage(me, 0, RtString(relayed.c_str()));
        }
        if (int32_t left = NetGetLeftPlayer()) printf("player %d left\n", left);
        fflush(stdout);
        Wait(100);
    }
    NetShutdown();
    return 0;
}

int32_t Join(const char* address) {
    if (!NetJoin(RtString(address), 0)) {
        printf("cannot join %s\n", address);
        return 0;
    }
    int32_t me = NetCreatePlayer(RtString("guest"));
    printf("joined %s as player %d\n", address, me);
    NetSendMessage(me, 0, RtString("hello"));
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
        for (RtString m = NetGetMessage(me); m.length; m = NetGetMessage(me))
            printf("from %d: %s\n", NetLastSender(), Text(m).c_str());
        Wait(50);
    }
    fflush(stdout);
    NetShutdown();
    return 0;
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "netchat";
    gSettings.screenWidth = 320;
    gSettings.screenHeight = 240;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    RtString command = CommandLine();
    const char* line = command.c_str();
    const char* join = strstr(line, " join ");
    if (join) return Join(join + 6);
    if (strstr(line, " host")) return Host();
    printf("usage: example_net_chat host | example_net_chat join ADDRESS\n");
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

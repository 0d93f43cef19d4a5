// net_peer.cpp - a program as the compiler emits it that takes part in message
// networking, step by step from a script (the file named by NET_PEER_SCRIPT),
// one command a line, printing one line of result per step:
//   host PORT | join ADDRESS PORT        -> "host R" / "join R MS" (MS: time taken)
//   create NAME                         -> "create NAME ID"; $NAME stands for ID after
//   count | id INDEX | name ID          -> "count N" / "id INDEX ID" / "name TEXT"
//   send FROM TO TEXT...                -> "send R"       (TO 0: all players)
//   kill ID | allow FLAG | running | shutdown | sender
//   recv ID COUNT MS                    -> "msg ID FROM TEXT" per message, at most COUNT
//                                          within MS, then "recv N"
//   quiet ID MS                         -> "quiet" when nothing came within MS, else "msg ..."
//   left MS                             -> "left ID" for each departure seen within MS, "left end"
//   load FROM COUNT                     -> sends COUNT messages "FROM:i" to all; "load sent R"
//   check ID SENDERS COUNT MS           -> receives until every sender's COUNT messages are in,
//                                          "check ok" or "check bad ..."; SENDERS is a,b,c ids
//   await FILE MS | touch FILE | sleep MS | drop (ends at once, no shutdown)
// A number argument may be $NAME.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/frame/frame.h"
#include "engine/net/net_messages.h"

namespace {

std::map<std::string, int32_t> gIds;

void Say(const std::string& line) {
    printf("%s\n", line.c_str());
    fflush(stdout);
}

int32_t Num(const std::string& word) {
    if (!word.empty() && word[0] == '$') {
        auto it = gIds.find(word.substr(1));
        return it == gIds.end() ? -1 : it->second;
    }
    return static_cast<int32_t>(strtol(word.c_str(), nullptr, 10));
}

std::string Text(const RtString& s) { return std::string(s.buffer, s.length); }

double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

// Receives messages for a player until `done` says so or the time is up.
template <typename Done>
void Receive(int32_t id, double ms, Done done) {
    double until = Now() + ms;
    while (Now() < until) {
        RtString m = NetGetMessage(id);
        if (m.length == 0) {
            Pause();
            continue;
        }
        if (done(NetLastSender(), Text(m))) return;
    }
}

// Every sender's messages "S:i" arrive once each, i = 0.. in order.
void Check(int32_t id, const std::string& senders, int32_t count, double ms) {
    std::map<int32_t, int32_t> next;
    std::stringstream list(senders);
    std::string s;
    while (std::getline(list, s, ',')) next[Num(s)] = 0;
    int32_t missing = static_cast<int32_t>(next.size()) * count;
    std::string bad;
    Receive(id, ms, [&](int32_t from, const std::string& text) {
        auto it = next.find(from);
        std::string want = std::to_string(from) + ":" + std::to_string(it == next.end() ? -1 : it->second);
        if (it == next.end() || text != want) {
            if (bad.empty()) bad = "from " + std::to_string(from) + " got '" + text + "' wanted '" + want + "'";
            return true;
        }
        ++it->second;
        return --missing == 0;
    });
    if (bad.empty() && missing) bad = std::to_string(missing) + " missing";
    Say(bad.empty() ? "check ok" : "check bad " + bad);
}

void Step(const std::vector<std::string>& w, const std::string& rest) {
    const std::string& c = w[0];
    if (c == "host") {
        Say("host " + std::to_string(NetHost(Num(w[1]))));
    } else if (c == "join") {
        double start = Now();
        int32_t r = NetJoin(RtString(w[1].c_str()), Num(w[2]));
        Say("join " + std::to_string(r) + " " + std::to_string(static_cast<int64_t>(Now() - start)));
    } else if (c == "create") {
        int32_t id = NetCreatePlayer(RtString(w[1].c_str()));
        gIds[w[1]] = id;
        Say("create " + w[1] + " " + std::to_string(id));
    } else if (c == "count") {
        Say("count " + std::to_string(NetPlayerCount()));
    } else if (c == "id") {
        Say("id " + w[1] + " " + std::to_string(NetPlayerId(Num(w[1]))));
    } else if (c == "name") {
        Say("name " + Text(NetPlayerName(Num(w[1]))));
    } else if (c == "send") {
        Say("send " + std::to_string(NetSendMessage(Num(w[1]), Num(w[2]), RtString(rest.c_str()))));
    } else if (c == "kill") {
        Say("kill " + std::to_string(NetKillPlayer(Num(w[1]))));
    } else if (c == "allow") {
        NetAllowJoin(Num(w[1]));
        Say("allow");
    } else if (c == "running") {
        Say("running " + std::to_string(NetIsRunning()));
    } else if (c == "shutdown") {
        Say("shutdown " + std::to_string(NetShutdown()));
    } else if (c == "sender") {
        Say("sender " + std::to_string(NetLastSender()));
    } else if (c == "recv") {
        int32_t id = Num(w[1]), want = Num(w[2]), got = 0;
        Receive(id, Num(w[3]), [&](int32_t from, const std::string& text) {
            Say("msg " + std::to_string(id) + " " + std::to_string(from) + " " + text);
            return ++got == want;
        });
        Say("recv " + std::to_string(got));
    } else if (c == "quiet") {
        bool quiet = true;
        int32_t id = Num(w[1]);
        Receive(id, Num(w[2]), [&](int32_t from, const std::string& text) {
            Say("msg " + std::to_string(id) + " " + std::to_string(from) + " " + text);
            quiet = false;
            return false;
        });
        if (quiet) Say("quiet");
    } else if (c == "left") {
        double until = Now() + Num(w[1]);
        while (Now() < until) {
            int32_t id = NetGetLeftPlayer();
            if (id) Say("left " + std::to_string(id));
            else Pause();
        }
        Say("left end");
    } else if (c == "load") {
        int32_t from = Num(w[1]), n = Num(w[2]), ok = 1;
        for (int32_t i = 0; i < n; ++i) {
            std::string m = std::to_string(from) + ":" + std::to_string(i);
            ok &= NetSendMessage(from, 0, RtString(m.c_str()));
        }
        Say("load sent " + std::to_string(ok));
    } else if (c == "check") {
        Check(Num(w[1]), w[2], Num(w[3]), Num(w[4]));
    } else if (c == "await") {
        double until = Now() + Num(w[2]);
        while (access(w[1].c_str(), F_OK) != 0 && Now() < until) Pause();
        Say(access(w[1].c_str(), F_OK) == 0 ? "await ok" : "await timeout");
    } else if (c == "touch") {
        std::ofstream(w[1]) << "1";
    } else if (c == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(Num(w[1])));
    } else if (c == "drop") {
        _exit(0);
    } else {
        Say("unknown " + c);
    }
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "netpeer";
    gSettings.screenWidth = 320;
    gSettings.screenHeight = 240;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 0;
}

int32_t ProgramMain() {
    const char* script = getenv("NET_PEER_SCRIPT");
    std::ifstream in(script ? script : "");
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream words(line);
        std::vector<std::string> w;
        std::string word;
        while (words >> word) w.push_back(word);
        if (w.empty()) continue;
        // The text of "send FROM TO TEXT...": everything after the third word.
        std::string rest;
        if (w.size() > 3) {
            size_t at = line.find(w[3], line.find(w[2], line.find(w[1]) + w[1].size()) + w[2].size());
            rest = line.substr(at);
        }
        Step(w, rest);
    }
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

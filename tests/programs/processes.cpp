// processes.cpp - a program as the compiler emits it that runs the process,
// environment and console commands its standard input asks for, one per line:
//   run WAIT COMMAND LINE   RunProcess; prints "run=RESULT code=EXITCODE"
//   env NAME | envall       GetEnv of NAME / of the empty name
//   put NAME VALUE          PutEnv; prints what the name variable holds after
//   shell FILE              ShellOpen, then "after shell"
//   escape FLAG             AllowEscape
//   out TEXT | err TEXT     StdOut / StdErr of TEXT and a line feed
//   sleep MS                Sleep
//   exitrun COMMAND LINE    RunAndExit
//   line                    StdIn once more, printed in brackets
// An empty line or the end of the input ends the list; the program then reads
// once more and prints what it got.
#include <cstdlib>
#include <cstring>

#include "app/frame/frame.h"
#include "engine/gfx/meridian.h"
#include "runtime/diag/debug.h"
#include "runtime/platform/processes.h"

namespace {
DebugProgramStart gStaticInit;

// The first word of line and the rest after one blank.
RtString Word(const RtString& line, RtString* rest) {
    const char* blank = strchr(line.c_str(), ' ');
    if (!blank) {
        *rest = RtString();
        return line;
    }
    *rest = RtString(blank + 1);
    return RtString(line.c_str(), static_cast<uint32_t>(blank - line.c_str()));
}

void Say(const RtString& text) { StdOut(text + "\n"); }

void Do(const RtString& verb, const RtString& rest) {
    if (verb == "run") {
        RtString command;
        RtString wait = Word(rest, &command);
        double code = -1;
        int32_t started = RunProcess(command, atof(wait.c_str()), 1, code);
        Say(RtString("run=") + started + " code=" + code);
    } else if (verb == "env") {
        Say(RtString("env=[") + GetEnv(rest) + "]");
    } else if (verb == "envall") {
        Say(RtString("all=[") + GetEnv(RtString()) + "]");
    } else if (verb == "put") {
        RtString value;
        RtString name = Word(rest, &value);
        PutEnv(name, value);
        Say(RtString("name=[") + name + "]");
    } else if (verb == "shell") {
        ShellOpen(rest);
        Say(RtString("after shell"));
    } else if (verb == "escape") {
        AllowEscape(atoi(rest.c_str()));
    } else if (verb == "out") {
        StdOut(rest + "\n");
    } else if (verb == "err") {
        StdErr(rest + "\n");
    } else if (verb == "sleep") {
        Sleep(atoi(rest.c_str()));
        Say(RtString("slept"));
    } else if (verb == "exitrun") {
        RunAndExit(rest);
    } else if (verb == "line") {
        Say(RtString("line=[") + StdIn() + "]");
    } else {
        Say(RtString("unknown ") + verb);
    }
}
}  // namespace

void ProgramSetup() {
    gSettings.projectName = "processes";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 1;
}

int32_t ProgramMain() {
    for (;;) {
        RtString line = StdIn();
        if (line.empty()) break;
        RtString rest;
        RtString verb = Word(line, &rest);
        Do(verb, rest);
    }
    Say(RtString("after the list=[") + StdIn() + "]");
    return 0;
}

const FunctionEntry FunctionTable[] = {
    {nullptr, nullptr},
};

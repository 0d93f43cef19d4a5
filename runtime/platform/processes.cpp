// processes.cpp - starting programs, the shell's opener, the environment and
// the standard streams.
//
// Children are started with posix_spawnp on the split command line, never
// through a shell. A child the program does not wait for is handed back to
// the host, which collects it once it ends. Before a start every channel
// writes what it holds back and the standard streams are flushed, so the
// child sees the files and the output order the program wrote.
#include "runtime/platform/processes.h"

#include <cstdio>
#include <cstring>

#include "host/host_environment.h"
#include "host/host_process.h"
#include "host/host_threads.h"
#include "runtime/diag/end_program.h"
#include "runtime/files/file_channels.h"
#include "runtime/platform/command_line_split.h"

namespace {

struct ProcessState {
    ProcessHooks hooks;
};
ProcessState gProcess;

// Starts the split command; the child's id, or -1.
int64_t Start(const RtString& commandLine) {
    SplitCommand command;
    if (SplitCommandLine(commandLine.buffer, commandLine.length, &command) == 0) return -1;
    // The program name is a path: "\\" separates folders there.
    for (char* p = command.argv[0]; *p; ++p)
        if (*p == '\\') *p = '/';
    ChannelsFlushAll();
    fflush(stdout);
    fflush(stderr);
    return HostSpawn(command.argv.data());
}

bool EscapeAllowed() { return !gProcess.hooks.allowEscape || gProcess.hooks.allowEscape(); }

void ShutdownEngine() {
    if (gProcess.hooks.shutdownEngine) gProcess.hooks.shutdownEngine();
}

void WriteStream(FILE* stream, const RtString& text) {
    fputs(text.c_str(), stream);
    fflush(stream);
}

}  // namespace

void ProcessSetHooks(const ProcessHooks& hooks) { gProcess.hooks = hooks; }

int32_t RunProcess(const RtString& commandLine, double wait, double /*show*/, double& exitCode) {
    exitCode = 0;
    if (gProcess.hooks.leaveFullScreen) gProcess.hooks.leaveFullScreen();
    int64_t pid = Start(commandLine);
    int32_t result = 0;
    if (pid >= 0) {
        result = 1;
        if (wait != 0) {
            int32_t code = 0;
            if (HostWaitChild(pid, &code)) exitCode = code;
        } else {
            HostReleaseChild(pid);
        }
    }
    if (gProcess.hooks.activateWindow) gProcess.hooks.activateWindow();
    return result;
}

void RunAndExit(const RtString& commandLine) {
    ShutdownEngine();
    double code = 0;
    RunProcess(commandLine, 0, 1, code);
    fflush(stdout);
    HostExit(0);
}

void ShellOpen(const RtString& file) {
    bool leave = EscapeAllowed();
    if (leave) ShutdownEngine();
    // The file is one argument whatever it holds; a name that starts with "-"
    // is written "./-..." so that the opener cannot take it for an option.
    RtString path;
    if (file.length > 0 && file.buffer[0] == '-') path = "./";
    path += RtString(file.c_str());
    for (uint32_t i = 0; i < path.length; ++i)
        if (path.buffer[i] == '\\') path.buffer[i] = '/';
    char opener[] = "xdg-open";
    char* argv[] = {opener, path.buffer, nullptr};
    ChannelsFlushAll();
    fflush(stdout);
    int64_t pid = HostSpawn(argv);
    if (pid >= 0) HostReleaseChild(pid);
    if (leave) EndProgram();
}

RtString GetEnv(const RtString& name) {
    if (name.empty()) {
        RtString all;
        for (const char* const* e = HostEnvironment(); *e; ++e) {
            all += *e;
            all += '\n';
        }
        return all;
    }
    const char* value = HostGetEnv(name.c_str());
    return RtString(value ? value : "");
}

void PutEnv(RtString& name, const RtString& value) {
    name += "=";
    name += value;
    // Split the whole text at its first "=", as the platform's own call does.
    const char* text = name.c_str();
    const char* eq = strchr(text, '=');
    if (!eq) return;  // a zero byte in the name hides the "=": nothing to set
    RtString variable(text, static_cast<uint32_t>(eq - text));
    const char* rest = eq + 1;
    HostSetEnv(variable.c_str(), *rest ? rest : nullptr);
}

void Sleep(int32_t milliseconds) { HostSleepMilliseconds(milliseconds); }

void StdOut(const RtString& text) { WriteStream(stdout, text); }
void StdErr(const RtString& text) { WriteStream(stderr, text); }

RtString StdIn() {
    char line[4096];
    if (!fgets(line, sizeof line, stdin)) {
        clearerr(stdin);
        return RtString();
    }
    size_t n = strlen(line);
    if (n > 0 && line[n - 1] == '\n') --n;
    return RtString(line, static_cast<uint32_t>(n));
}

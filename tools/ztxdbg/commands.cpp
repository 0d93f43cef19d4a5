// commands.cpp - the commands a developer types while the program is stopped.
//
// break LINE [FILE], clear [LINE [FILE]], breaks: breakpoints (kept here and
// written into the program before it resumes). step/next, stepin, stepout/finish,
// continue: resume with a step command. print NAME, print NAME[i], locals,
// globals, where: inspect. stop: end the program at its next line (it exits 0).
// quit: the same, then leave. End of the command input counts as stop.
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <sstream>

#include "tools/ztxdbg/ztxdbg.h"

namespace ztxdbg {

namespace {

constexpr const char* kHelp =
    "commands:\n"
    "  break LINE [FILE]     stop when LINE of source FILE (default 0) is about to run\n"
    "  clear [LINE [FILE]]   remove that breakpoint (no LINE: all of them)\n"
    "  breaks                list the breakpoints\n"
    "  step | next           run to the next line, over routine calls\n"
    "  stepin                run to the next line, into routine calls\n"
    "  stepout | finish      run until the current routine has returned\n"
    "  continue | c          run to the next breakpoint\n"
    "  print NAME            show a variable (the routine's locals first, then globals)\n"
    "  print NAME[i[,j..]]   show one element of an array\n"
    "  locals | globals      show every local / global variable\n"
    "  where                 show the line about to run\n"
    "  stop                  end the program at its next line\n"
    "  quit                  end the program and leave\n";

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

bool ParseInt32(const std::string& text, int32_t& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Reads one command line; false at the end of the input.
bool ReadCommand(Session& s, std::string& line) {
    if (s.prompt) {
        fputs("(ztxdbg) ", stdout);
        fflush(stdout);
    }
    line.clear();
    int c;
    while ((c = fgetc(s.commands)) != EOF && c != '\n') {
        if (line.size() < 4096) line += static_cast<char>(c);
    }
    if (c == EOF && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (s.echo) Say("(ztxdbg) %s\n", line.c_str());
    return true;
}

// ---- breakpoints ----

void SetBreak(Session& s, const std::vector<std::string>& w) {
    int32_t line = 0, file = 0;
    if (w.size() < 2 || w.size() > 3 || !ParseInt32(w[1], line) || (w.size() == 3 && !ParseInt32(w[2], file))) {
        Say("usage: break LINE [FILE]\n");
        return;
    }
    for (const Breakpoint& b : s.breaks) {
        if (b.line == line && b.file == file) {
            Say("breakpoint at line %d (file %d) already set\n", line, file);
            return;
        }
    }
    if (static_cast<int32_t>(s.breaks.size()) >= kMaxCount) {
        Say("no room: at most %d breakpoints\n", kMaxCount);
        return;
    }
    s.breaks.push_back({file, line});
    s.breaksDirty = true;
    Say("breakpoint %zu at line %d (file %d)\n", s.breaks.size(), line, file);
}

void ClearBreak(Session& s, const std::vector<std::string>& w) {
    if (w.size() == 1) {
        Say("removed %zu breakpoint(s)\n", s.breaks.size());
        s.breaks.clear();
        s.breaksDirty = true;
        return;
    }
    int32_t line = 0, file = 0;
    if (w.size() > 3 || !ParseInt32(w[1], line) || (w.size() == 3 && !ParseInt32(w[2], file))) {
        Say("usage: clear [LINE [FILE]]\n");
        return;
    }
    for (size_t i = 0; i < s.breaks.size(); ++i) {
        if (s.breaks[i].line == line && s.breaks[i].file == file) {
            s.breaks.erase(s.breaks.begin() + static_cast<long>(i));
            s.breaksDirty = true;
            Say("removed breakpoint at line %d (file %d)\n", line, file);
            return;
        }
    }
    Say("no breakpoint at line %d (file %d)\n", line, file);
}

void ListBreaks(const Session& s) {
    if (s.breaks.empty()) Say("no breakpoints\n");
    for (size_t i = 0; i < s.breaks.size(); ++i) {
        Say("breakpoint %zu: line %d (file %d)\n", i + 1, s.breaks[i].line, s.breaks[i].file);
    }
}

// Writes the breakpoint arrays and their count into the program.
void WriteBreaks(Session& s) {
    if (!s.breaksDirty) return;
    if (!s.blockValid) {
        Say("cannot set breakpoints: the debug block is unreadable\n");
        return;
    }
    size_t n = s.breaks.size();
    std::vector<int32_t> files(n), lines(n);
    for (size_t i = 0; i < n; ++i) {
        files[i] = s.breaks[i].file;
        lines[i] = s.breaks[i].line;
    }
    // The arrays first, the count last: the program never sees a count that
    // covers entries not yet written.
    int32_t zero = 0;
    bool ok = WriteRemote(s.pid, s.blockAddress, &zero, sizeof zero) &&
              WriteRemote(s.pid, s.block.breakpointFiles, files.data(), n * sizeof(int32_t)) &&
              WriteRemote(s.pid, s.block.breakpointLines, lines.data(), n * sizeof(int32_t));
    int32_t count = static_cast<int32_t>(n);
    if (ok) ok = WriteRemote(s.pid, s.blockAddress, &count, sizeof count);
    if (!ok) {
        Say("cannot write the breakpoints into the program\n");
        return;
    }
    s.breaksDirty = false;
}

// ---- variables ----

// Reads the current frame's locals or the globals; `quiet` keeps table
// problems to itself (a lookup by name goes on with what could be read).
bool LoadTable(Session& s, bool locals, std::vector<Variable>& vars, bool quiet = false) {
    if (!s.blockValid) {
        if (!quiet) Say("the debug block is unreadable\n");
        return false;
    }
    std::string error;
    bool ok = locals ? ReadTable(s.pid, s.block.locals, s.block.localCount, vars, error)
                     : ReadTable(s.pid, s.block.globals, s.block.globalCount, vars, error);
    if (!error.empty() && !quiet) Say("%s: %s\n", locals ? "locals" : "globals", error.c_str());
    return ok;
}

void ShowTable(Session& s, bool locals) {
    std::vector<Variable> vars;
    if (!LoadTable(s, locals, vars)) return;
    if (vars.empty()) {
        Say("no %s\n", locals ? "locals" : "globals");
        return;
    }
    for (const Variable& v : vars) Say("  %s\n", DescribeVariable(s.pid, v, false).c_str());
}

// "name$" is how the source spells what the table calls "name_Str".
std::string TableName(const std::string& name) {
    if (name.size() > 1 && name.back() == '$') return name.substr(0, name.size() - 1) + "_Str";
    return name;
}

// Splits "name[1,2]" or "name(1,2)" into the name and its indices.
bool ParseAccess(const std::string& text, std::string& name, std::vector<int64_t>& index, bool& indexed) {
    size_t open = text.find_first_of("[(");
    indexed = open != std::string::npos;
    name = TableName(text.substr(0, open));
    index.clear();
    if (!indexed) return !name.empty();
    char close = text[open] == '[' ? ']' : ')';
    if (text.back() != close || name.empty()) return false;
    std::string inside = text.substr(open + 1, text.size() - open - 2);
    std::istringstream parts(inside);
    std::string part;
    while (std::getline(parts, part, ',')) {
        int32_t v;
        if (!ParseInt32(part, v)) return false;
        index.push_back(v);
    }
    return !index.empty() && index.size() <= 4;
}

void PrintVariable(Session& s, const std::vector<std::string>& w) {
    std::string expr;
    for (size_t i = 1; i < w.size(); ++i) expr += w[i];  // "name[1, 2]" arrives split
    std::string name;
    std::vector<int64_t> index;
    bool indexed = false;
    if (!ParseAccess(expr, name, index, indexed)) {
        Say("usage: print NAME or print NAME[i[,j..]]\n");
        return;
    }
    if (!s.blockValid) {
        Say("the debug block is unreadable\n");
        return;
    }
    for (bool locals : {true, false}) {
        std::vector<Variable> vars;
        if (!LoadTable(s, locals, vars, true)) continue;
        for (const Variable& v : vars) {
            if (v.name != name) continue;
            std::string text = indexed ? DescribeElement(s.pid, v, index) : DescribeVariable(s.pid, v, true);
            Say("%s\n", text.c_str());
            return;
        }
    }
    Say("no variable named %s\n", name.c_str());
}

}  // namespace

void ApplyResume(Session& s, Resume how, int32_t command) {
    if (!s.blockValid) return;
    WriteBreaks(s);
    if (how == Resume::kStop || how == Resume::kQuit) {
        // The next line the program reaches must stop, and a stop with the stop
        // request set ends the program. The runtime clears the break-next flag
        // when it resumes, so setting it is not enough: step into is what makes
        // the very next line stop, at whatever depth it runs.
        command = kStepInto;
        int32_t one = 1;
        if (!WriteRemote(s.pid, s.blockAddress + offsetof(WireBlock, stopRequest), &one, sizeof one) ||
            !WriteRemote(s.pid, s.blockAddress + offsetof(WireBlock, breakNext), &one, sizeof one)) {
            Say("cannot write the stop request into the program\n");
        }
    }
    bool ok = WriteRemote(s.pid, s.blockAddress + offsetof(WireBlock, command), &command, sizeof command);
    if (!ok) Say("cannot write the step command into the program\n");
}

Resume CommandLoop(Session& s) {
    std::string line;
    for (;;) {
        if (!ReadCommand(s, line)) {
            s.commandsAtEnd = true;
            Say("end of commands: stopping the program\n");
            ApplyResume(s, Resume::kStop, kRun);
            return Resume::kStop;
        }
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        const std::string& c = w[0];
        int32_t step = 0;
        bool resume = true;
        if (c == "step" || c == "next" || c == "n") step = kStepOver;
        else if (c == "stepin" || c == "in") step = kStepInto;
        else if (c == "stepout" || c == "finish" || c == "out") step = kStepOut;
        else if (c == "continue" || c == "c" || c == "cont") step = kRun;
        else resume = false;
        if (resume) {
            ApplyResume(s, Resume::kStep, step);
            return Resume::kStep;
        }
        if (c == "stop" || c == "quit" || c == "q") {
            Resume how = c == "stop" ? Resume::kStop : Resume::kQuit;
            ApplyResume(s, how, kRun);
            return how;
        }
        if (c == "break" || c == "b") SetBreak(s, w);
        else if (c == "clear") ClearBreak(s, w);
        else if (c == "breaks" || (c == "list" && w.size() == 2 && w[1] == "breaks")) ListBreaks(s);
        else if (c == "print" || c == "p") PrintVariable(s, w);
        else if (c == "locals") ShowTable(s, true);
        else if (c == "globals") ShowTable(s, false);
        else if (c == "where") {
            if (s.blockValid) Say("line %d (file %d)\n", s.block.line, s.block.file);
            else Say("position unknown: the debug block is unreadable\n");
        } else if (c == "help" || c == "h") Say("%s", kHelp);
        else Say("unknown command \"%s\" (help lists them)\n", c.c_str());
    }
}

}  // namespace ztxdbg

// ztxdbg.h - the command-line debugger for engine programs: session state,
// the wire layouts it reads from the program, and the functions its files share.
//
// The debugger starts the program with ZTX_DEBUG_FD naming one end of a socket
// pair. The program sends length-prefixed messages ("BP" + block address in hex,
// "TX" + text) and waits for one byte back after each. While it waits, the
// debugger reads and writes the program's memory with process_vm_readv/writev.
// Everything read from the program is untrusted: counts, lengths and pointers are
// checked before use, so a broken program cannot crash or hang the debugger.
// The type codes and step commands are the runtime's (runtime/diag/debug.h); the
// wire layouts below are checked against its records.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/diag/debug.h"

namespace ztxdbg {

// Limits applied to everything read from the program.
constexpr int32_t kMaxCount = 1024;              // breakpoints, table entries, array elements shown
constexpr uint32_t kMaxStringBytes = 1u << 20;   // longest string read
constexpr uint32_t kMaxMessageBytes = 1u << 20;  // longest message kept (the rest is discarded)
constexpr size_t kMaxNameBytes = 256;            // longest variable name read
constexpr int kShownElements = 8;                // array elements shown in a summary
constexpr uint32_t kSummaryStringBytes = 64;     // string bytes shown in a summary

// The 64-bit DebugBlock as the runtime lays it out.
struct WireBlock {
    int32_t breakpointCount;  // 0
    int32_t globalCount;      // 4
    int32_t localCount;       // 8
    int32_t breakNext;        // 12
    int32_t file;             // 16
    int32_t line;             // 20
    int32_t stopRequest;      // 24
    int32_t command;          // 28
    uint64_t breakpointFiles; // 32
    uint64_t breakpointLines; // 40
    uint64_t globals;         // 48
    uint64_t locals;          // 56
};
static_assert(sizeof(WireBlock) == 64);

// One DebugVariable entry: name address, type code, padding, storage address.
struct WireVariable {
    uint64_t name;
    int32_t type;
    int32_t pad;
    uint64_t address;
};
static_assert(sizeof(WireVariable) == 24);

// RtString: buffer address, capacity, length.
struct WireString {
    uint64_t buffer;
    uint32_t capacity;
    uint32_t length;
};
static_assert(sizeof(WireString) == 16);

// RtArray header: elements address, strides, sizes, total, dimensions, capacity.
struct WireArray {
    uint64_t elements;
    int32_t stride[3];
    int32_t size[4];
    int32_t total;
    int32_t dimensions;
    int32_t capacity;
};
static_assert(sizeof(WireArray) == 48);

// A program's line table: header (count, padding, first entry's address) and
// entries (file, line, routine name address, text address).
struct WireLineTable {
    int32_t count;
    int32_t pad;
    uint64_t entries;
};
static_assert(sizeof(WireLineTable) == 16);

struct WireLineText {
    int32_t file;
    int32_t line;
    uint64_t routine;
    uint64_t text;
};
static_assert(sizeof(WireLineText) == 24);

constexpr int32_t kMaxLineTexts = 65536;   // entries read from a line table
constexpr size_t kMaxLineTextBytes = 256;  // longest routine name or line text read

// Type codes and step commands are the runtime's own (runtime/diag/debug.h):
// kDebugNumber, kDebugString, ..., kStepOver, kStepInto, kStepOut, kRun.

struct Breakpoint {
    int32_t file;
    int32_t line;
};

// One variable as read from a table.
struct Variable {
    std::string name;
    int32_t type;
    uint64_t address;
};

// How a stop ends: the program goes on with a step command, or is told to end.
enum class Resume { kNone, kStep, kStop, kQuit };

struct Session {
    pid_t pid = -1;
    int sock = -1;
    FILE* commands = nullptr;     // where commands come from
    bool prompt = false;          // print "(ztxdbg) " before reading a command
    bool echo = false;            // repeat each command read (scripted runs)
    bool commandsAtEnd = false;   // the command input reached its end
    bool quitting = false;        // the program was told to end; answer every stop with that
    bool leaving = false;         // `quit`: kill the program if it does not end soon
    // The current stop.
    uint64_t blockAddress = 0;
    bool blockValid = false;
    WireBlock block{};
    // Breakpoints as the user set them; written to the program before it resumes.
    std::vector<Breakpoint> breaks;
    bool breaksDirty = false;
    // The program's line table ("LT" message), read on first use.
    uint64_t lineTableAddress = 0;
    bool lineTableRead = false;
    std::vector<WireLineText> lineTexts;
};

// ---- remote memory (remote.cpp) ----
// Whole reads and writes only: a partial transfer counts as a failure.
bool ReadRemote(pid_t pid, uint64_t address, void* out, size_t n);
bool WriteRemote(pid_t pid, uint64_t address, const void* in, size_t n);
// A zero-terminated text of at most `max` bytes; false when nothing could be read.
bool ReadRemoteZ(pid_t pid, uint64_t address, size_t max, std::string& out);

// ---- values (values.cpp) ----
std::string FormatNumber(double v);
// Quotes bytes for display: printable ASCII as is, the rest escaped.
// Printable ASCII as it is, any other byte as \xNN.
void AppendPrintable(std::string& out, unsigned char c);
std::string QuoteBytes(const std::string& bytes, bool truncated, uint32_t fullLength);
const char* TypeName(int32_t type);
// Reads a table of `count` entries (capped) at `entries`.
bool ReadTable(pid_t pid, uint64_t entries, int32_t count, std::vector<Variable>& out, std::string& error);
// "name: type = value"; `full` shows whole strings and more array elements.
std::string DescribeVariable(pid_t pid, const Variable& v, bool full);
// One element of an array variable, by its indices.
std::string DescribeElement(pid_t pid, const Variable& v, const std::vector<int64_t>& index);

// ---- line table (lines.cpp) ----
// " in ROUTINE: text" for the line, from the program's line table; empty when
// the program has none or the line is not in it.
std::string LineText(Session& s, int32_t file, int32_t line);

// ---- commands (commands.cpp) ----
// The command list that `help` and --help show.
const char* CommandHelp();
// Reads and runs commands at a stop until one resumes the program; then writes
// the breakpoints and the command into the program. The caller sends the reply byte.
Resume CommandLoop(Session& s);
// Writes what a resume needs into the program's block; reports failures.
void ApplyResume(Session& s, Resume how, int32_t command);

// ---- output ----
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ztxdbg

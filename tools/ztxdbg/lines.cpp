// lines.cpp - the program's line table: what each numbered source line does,
// shown by `where` and at every stop.
//
// The program announces the table's address once ("LT" message). The table is
// read from the program's memory the first time a line is described and kept;
// like everything read from the program it is checked (count, every text read
// with a length cap), and a table that cannot be read counts as none.
#include <cstdio>
#include <string>

#include "tools/ztxdbg/ztxdbg.h"

namespace ztxdbg {

namespace {

void ReadLineTable(Session& s) {
    s.lineTableRead = true;
    s.lineTexts.clear();
    if (s.lineTableAddress == 0) return;
    WireLineTable table{};
    if (!ReadRemote(s.pid, s.lineTableAddress, &table, sizeof table)) {
        Say("the program's line table is unreadable\n");
        return;
    }
    if (table.count <= 0 || table.count > kMaxLineTexts) {
        Say("the program's line table is damaged (%d entries)\n", table.count);
        return;
    }
    std::vector<WireLineText> entries(static_cast<size_t>(table.count));
    if (!ReadRemote(s.pid, table.entries, entries.data(), entries.size() * sizeof(WireLineText))) {
        Say("the program's line table is unreadable\n");
        return;
    }
    s.lineTexts = std::move(entries);
}

// Printable ASCII as it is, any other byte as \xNN: the bytes came from the program.
std::string Printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) AppendPrintable(out, c);
    return out;
}

}  // namespace

std::string LineText(Session& s, int32_t file, int32_t line) {
    if (!s.lineTableRead) ReadLineTable(s);
    for (const WireLineText& e : s.lineTexts) {
        if (e.file != file || e.line != line) continue;
        std::string routine, text;
        if (!ReadRemoteZ(s.pid, e.routine, kMaxLineTextBytes, routine)) routine = "?";
        if (!ReadRemoteZ(s.pid, e.text, kMaxLineTextBytes, text)) return " in " + Printable(routine);
        return " in " + Printable(routine) + ": " + Printable(text);
    }
    return "";
}

}  // namespace ztxdbg

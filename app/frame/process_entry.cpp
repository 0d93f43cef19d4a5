// process_entry.cpp - the process entry: builds the command line the way the
// frame expects it and calls WinMain with the show command.
//
// Arguments are joined by blanks; one that holds a blank, tab or double quote
// (or is empty) is written in double quotes, its quotes escaped by "\\".
// The show command comes from ZTX_SHOWCMD when set, else 10.
#include <cstdlib>
#include <cstring>

#include "app/frame/frame.h"
#include "host/host_process.h"

namespace {

void AppendQuoted(RtString& out, const char* arg) {
    bool quote = *arg == 0 || strpbrk(arg, " \t\"") != nullptr;
    if (!quote) { out += arg; return; }
    out += '"';
    for (const char* p = arg; *p; ++p) {
        if (*p == '"') out += '\\';
        out += *p;
    }
    out += '"';
}

}  // namespace

int main(int argc, char** argv) {
    HostIgnoreFileSizeSignal();
    RtString line;
    uint32_t nameLength = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) line += ' ';
        AppendQuoted(line, argv[i]);
        if (i == 0) nameLength = line.length;
    }
    // The tail handed to WinMain is the command line without the program name.
    const char* tail = line.c_str() + nameLength;
    while (*tail == ' ') ++tail;
    SetCommandLine(line);
    int32_t show = 10;
    if (const char* s = getenv("ZTX_SHOWCMD"); s && *s) show = static_cast<int32_t>(strtol(s, nullptr, 10));
    return WinMain(nullptr, nullptr, tail, show);
}

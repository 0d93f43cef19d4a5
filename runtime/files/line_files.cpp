// line_files.cpp - the one-file cache behind GetFileLine and PutFileLine.
//
// The 256 slots of 1,024 bytes are one block, allocated on first use and kept
// until the process ends, so repeated reads of the held file touch neither the
// disk nor the allocator. Write-back goes through a new file beside the old
// one that replaces it only when fully written (host_replace_file.h).
#include "runtime/files/line_files.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/host_paths.h"
#include "host/host_replace_file.h"
#include "runtime/core/numbers.h"
#include "runtime/diag/errors.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/memory_files.h"

namespace {

using Slot = char[kLineFileLineBytes];

struct LineFileCache {
    RtString name;                  // file held; empty: none
    std::unique_ptr<Slot[]> lines;  // kLineFileLines slots, zero-terminated
    uint16_t lengths[kLineFileLines] = {};  // bytes before each slot's terminator
    int32_t lastIndex = 0;          // highest slot in use (0 when empty)
    bool dirty = false;             // a line was put since the file was loaded
    bool missing = false;           // the name is held but its file could not be loaded

    // Written back at process exit, after the end of the program.
    ~LineFileCache() { LineFilesRelease(); }
};
LineFileCache gLineFile;

constexpr int32_t kTextMax = kLineFileLineBytes - 1;

void EnsureBlock() {
    if (!gLineFile.lines) gLineFile.lines = std::make_unique<Slot[]>(kLineFileLines);
}

void ClearCache() {
    if (gLineFile.lines) {
        for (int32_t i = 0; i <= gLineFile.lastIndex; ++i) {
            gLineFile.lines[i][0] = 0;
            gLineFile.lengths[i] = 0;
        }
    }
    gLineFile.dirty = false;
    gLineFile.missing = false;
    gLineFile.name = RtString();
    gLineFile.lastIndex = 0;
}

// Writes slots 0..lastIndex, each with CR LF, over the held file.
bool WriteBack() {
    char host[kPathMax];
    const RtString& name = gLineFile.name;
    if (!HostPath(name.buffer, name.length, host)) return false;
    HostReplacement out;
    if (!HostReplaceBegin(host, &out)) return false;
    // Lines go out in blocks of about 16 KB: one write per block, not per line.
    char block[16 * 1024];
    size_t used = 0;
    for (int32_t i = 0; i <= gLineFile.lastIndex; ++i) {
        const char* text = gLineFile.lines[i];
        size_t n = gLineFile.lengths[i];
        if (used + n + 2 > sizeof block) {
            HostReplaceWrite(&out, block, used);
            used = 0;
        }
        memcpy(block + used, text, n);
        used += n;
        block[used++] = '\r';
        block[used++] = '\n';
    }
    HostReplaceWrite(&out, block, used);
    return HostReplaceCommit(&out);
}

// Reads the file into the slots; false when it cannot be found or opened.
bool Load(const RtString& name) {
    char resolved[kPathMax];
    if (!DataPackLookup(gDataPacks.files, name, resolved, true)) return false;
    FileChannel record{-1, nullptr, 0, 0, nullptr, 0};
    if (!ChannelOpenRead(record, RtString(resolved))) {
        ChannelClose(record);
        return false;
    }
    for (int32_t i = 0; i < kLineFileLines; ++i) {
        LineReadShape shape{};
        if (!ChannelReadLine(record, gLineFile.lines[i], kTextMax, &shape)) break;
        gLineFile.lines[i][kTextMax] = 0;
        gLineFile.lengths[i] = static_cast<uint16_t>(strlen(gLineFile.lines[i]));
        gLineFile.lastIndex = i;
        // The rest of a cut line is passed over: it is not the next line.
        char rest[kLineFileLineBytes];
        while (shape.cut && ChannelReadLine(record, rest, kTextMax, &shape)) {
        }
    }
    ChannelClose(record);
    return true;
}

// Makes `name` the held file. Returns 0, or 3 when the new file cannot be
// loaded (the cache then holds the name with empty lines, ready for lines put
// under it). A failed write-back of the previous file is reported as error 3
// too, but does not stop the selection.
//
// Asking again for a held name whose file could not be loaded, before any
// line was put under it, tries the file again: it may exist by now, and until
// it does every read answers "NO_FILE" rather than empty lines.
int32_t Select(const RtString& name) {
    ClearError();
    EnsureBlock();
    bool same = name.length == gLineFile.name.length && memcmp(name.buffer, gLineFile.name.buffer, name.length) == 0;
    if (same && !(gLineFile.missing && !gLineFile.dirty)) return 0;
    if (!gLineFile.name.empty() && gLineFile.dirty && !IsMemoryFileName(gLineFile.name.c_str())) {
        if (!WriteBack()) RuntimeError(kErrNoSuchFile);
    }
    ClearCache();
    if (name.empty()) return 0;
    gLineFile.name = name;
    if (name.length >= kPathMax || !Load(name)) {
        gLineFile.missing = true;
        RuntimeError(kErrNoSuchFile);
        return kErrNoSuchFile;
    }
    return 0;
}

bool IndexInRange(int32_t index) { return index >= 0 && index < kLineFileLines; }

}  // namespace

RtString GetFileLine(const RtString& file, int32_t index) {
    if (!IndexInRange(index)) {
        RuntimeError(kErrOutOfMemory);
        return RtString("NO_DATA");
    }
    if (Select(file) != 0) return RtString("NO_FILE");
    const char* text = gLineFile.lines[index];
    uint32_t n = gLineFile.lengths[index];
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) < 32) --n;
    return RtString(text, n);
}

double GetFileLineNumber(const RtString& file, int32_t index) {
    return TextToDouble(GetFileLine(file, index));
}

int32_t GetFileLineInt(const RtString& file, int32_t index) {
    return TextToInt32(GetFileLine(file, index));
}

void PutFileLine(const RtString& file, int32_t index, const RtString& text) {
    ClearError();
    if (!IndexInRange(index)) {
        RuntimeError(kErrOutOfMemory);
        return;
    }
    Select(file);  // a file that cannot be loaded still takes the line, under its name
    size_t n = strnlen(text.buffer, text.length);
    if (n > static_cast<size_t>(kTextMax)) n = kTextMax;
    memcpy(gLineFile.lines[index], text.buffer, n);
    gLineFile.lines[index][n] = 0;
    gLineFile.lengths[index] = static_cast<uint16_t>(n);
    if (index > gLineFile.lastIndex) gLineFile.lastIndex = index;
    gLineFile.dirty = true;
}

void PutFileLineNumber(const RtString& file, int32_t index, double value) {
    PutFileLine(file, index, RtString(value));
}

RtString GetFileLine(const RtString& file, double index) { return GetFileLine(file, TruncToInt32(index)); }
double GetFileLineNumber(const RtString& file, double index) {
    return GetFileLineNumber(file, TruncToInt32(index));
}
int32_t GetFileLineInt(const RtString& file, double index) { return GetFileLineInt(file, TruncToInt32(index)); }
void PutFileLine(const RtString& file, double index, const RtString& text) {
    PutFileLine(file, TruncToInt32(index), text);
}
void PutFileLineNumber(const RtString& file, double index, double value) {
    PutFileLineNumber(file, TruncToInt32(index), value);
}

int32_t LineFilesRelease() {
    if (!gLineFile.lines) return 0;
    int32_t before = gError.lastErrorCode;
    Select(RtString());
    int32_t result = gError.lastErrorCode;
    if (result == 0) gError.lastErrorCode = before;
    return result;
}

// ini.cpp - loading, querying, changing and writing back the runtime's INI file.
//
// Lines are read through the channel record operations (at most 1024 bytes at
// a time). A line longer than 1023 bytes is skipped whole: the loader never
// stores a cut-off key or value, which would later be written back as if it
// were the real one. Write-back deletes the file and creates it anew with
// CR LF lines, in one pass through a small buffer.
#include "runtime/files/ini.h"

#include <cstring>

#include "host/host_files.h"
#include "host/host_paths.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/memory_files.h"

namespace {

constexpr int32_t kIniLine = 1024;  // bytes ChannelReadLine may fill per call

bool IsGap(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// End of a name: white space, "=" or the end of the line.
bool EndsName(char c) { return c == 0 || c == '=' || IsGap(c); }

const char* SkipGaps(const char* p) {
    while (IsGap(*p)) ++p;
    return p;
}

int32_t FindSection(const IniState& ini, const RtString& name) {
    for (uint32_t i = 0; i < ini.sections.count; ++i)
        if (CompareNoCaseZ(ini.sections.items[i].name.c_str(), name.c_str()) == 0) return static_cast<int32_t>(i);
    return -1;
}

int32_t FindEntry(const IniSection& section, const RtString& key) {
    for (uint32_t i = 0; i < section.entries.count; ++i)
        if (CompareNoCaseZ(section.entries.items[i].key.c_str(), key.c_str()) == 0) return static_cast<int32_t>(i);
    return -1;
}

// ---- loading ------------------------------------------------------------------

// One call of ChannelReadLine into a cleared buffer of kIniLine + 1 bytes, so
// the text is always terminated. True when a full piece (no line end within
// kIniLine bytes) came back.
bool ReadPiece(FileChannel& file, char* piece, bool* full) {
    memset(piece, 0, kIniLine + 1);
    if (!ChannelReadLine(file, piece, kIniLine)) return false;
    *full = strnlen(piece, kIniLine) == static_cast<size_t>(kIniLine);
    return true;
}

// Reads the next line of at most 1023 bytes into line (kIniLine + 1 bytes).
// Longer lines are passed over whole. False at the end of the file.
bool ReadIniLine(FileChannel& file, char* line) {
    char rest[kIniLine + 1];
    for (;;) {
        bool full = false;
        if (!ReadPiece(file, line, &full)) return false;
        if (!full) return true;
        // A full piece is either a 1023-byte line whose CR took the last place
        // (its LF then comes back as an empty piece) or part of a longer line.
        bool crLast = line[kIniLine - 1] == '\r';
        if (!ReadPiece(file, rest, &full)) return false;
        if (crLast && rest[0] == 0) {
            line[kIniLine - 1] = 0;
            return true;
        }
        while (full)
            if (!ReadPiece(file, rest, &full)) return false;
    }
}

// "[" name "]": the name runs to white space, "=" or the end; a final "]" is
// not part of it. An empty name keeps the previous section's name.
void StartSection(IniState& ini, IniSection& current, const char* afterBracket) {
    RtString name = current.name;
    if (current.entries.count > 0) ini.sections.Append(std::move(current));
    current = IniSection{};
    const char* start = SkipGaps(afterBracket);
    const char* end = start;
    while (!EndsName(*end)) ++end;
    if (end > start && end[-1] == ']') --end;
    if (end > start) Assign(name, start, static_cast<uint32_t>(end - start));
    current.name = std::move(name);
}

// key "=" value, white space allowed around "="; the value runs to the end of
// the line less trailing control bytes (trailing blanks stay).
void AddEntry(IniSection& current, const char* line) {
    const char* keyEnd = line;
    while (!EndsName(*keyEnd)) ++keyEnd;
    const char* p = SkipGaps(keyEnd);
    if (*p != '=') return;
    const char* value = SkipGaps(p + 1);
    if (*value == 0) return;
    IniEntry entry{RtString(line, static_cast<uint32_t>(keyEnd - line)), RtString(value)};
    StripControlTail(entry.value);
    current.entries.Append(std::move(entry));
}

void ParseLine(IniState& ini, IniSection& current, const char* line) {
    const char* p = SkipGaps(line);
    if (*p == 0 || *p == ';') return;
    if (*p == '[')
        StartSection(ini, current, p + 1);
    else
        AddEntry(current, p);
}

void Load(IniState& ini, const RtString& name) {
    ini.dirty = false;
    ini.name = RtString();
    ini.sections.Drop();
    // Files in data packs are found here once the pack lookup exists; until then
    // the name is used as given.
    ini.name = name;
    FileChannel file{-1, nullptr, 0, 0, nullptr};
    if (!ChannelOpenRead(file, name)) return;
    IniSection current;
    char line[kIniLine + 1];
    while (ReadIniLine(file, line)) ParseLine(ini, current, line);
    if (current.entries.count > 0) ini.sections.Append(std::move(current));
    ChannelClose(file);
}

// ---- writing back ----------------------------------------------------------------

// Collects output in a block and writes it out when full; after a failed write
// nothing more is written.
struct IniWriter {
    explicit IniWriter(int file) : fd(file) {}
    int fd;
    bool failed = false;
    uint32_t used = 0;
    char block[4096];

    void Put(const char* bytes, uint32_t n) {
        while (n > 0 && !failed) {
            if (used == sizeof block) Flush();
            uint32_t take = n < sizeof block - used ? n : static_cast<uint32_t>(sizeof block - used);
            memcpy(block + used, bytes, take);
            used += take;
            bytes += take;
            n -= take;
        }
    }
    void Put(const RtString& s) { Put(s.buffer, s.length); }
    void Put(const char* z) { Put(z, static_cast<uint32_t>(strlen(z))); }
    void Flush() {
        if (!failed && used > 0 && !HostWriteAll(fd, block, used)) failed = true;
        used = 0;
    }
};

void WriteBack(const IniState& ini) {
    if (!ini.dirty || ini.name.empty() || IsMemoryFileName(ini.name.c_str())) return;
    char host[kPathMax];
    if (!HostPath(ini.name.buffer, ini.name.length, host)) return;
    HostOpenError error;
    int fd = HostOpenExclusive(host, kHostCreateAlways, &error);
    if (fd < 0) return;  // cannot be created: the changes are lost, as documented
    IniWriter out(fd);
    for (uint32_t s = 0; s < ini.sections.count; ++s) {
        const IniSection& section = ini.sections.items[s];
        out.Put("[");
        out.Put(section.name);
        out.Put("]\r\n");
        for (uint32_t e = 0; e < section.entries.count; ++e) {
            out.Put(section.entries.items[e].key);
            out.Put("=");
            out.Put(section.entries.items[e].value);
            out.Put("\r\n");
        }
    }
    out.Flush();
    HostCloseExclusive(fd);
}

}  // namespace

IniState::~IniState() { WriteBack(*this); }

IniState& Ini() {
    static IniState state;
    return state;
}

void IniOpen(const RtString& name) {
    ChannelsFlushAll();
    IniState& ini = Ini();
    WriteBack(ini);
    if (!name.empty()) {
        Load(ini, name);
        return;
    }
    ini.dirty = false;
    ini.name = RtString();
    ini.sections.Drop();
}

RtString IniGet(const RtString& section, const RtString& key, const RtString& defaultValue) {
    const IniState& ini = Ini();
    int32_t s = FindSection(ini, section);
    if (s < 0) return defaultValue;
    const IniSection& found = ini.sections.items[s];
    int32_t k = FindEntry(found, key);
    return k < 0 ? defaultValue : found.entries.items[k].value;
}

void IniPut(const RtString& section, const RtString& key, const RtString& value) {
    IniState& ini = Ini();
    int32_t s = FindSection(ini, section);
    if (key.empty()) {
        if (s >= 0) {
            ini.sections.RemoveAt(static_cast<uint32_t>(s));
            ini.dirty = true;
        }
        return;
    }
    if (s < 0) {
        ini.sections.Append(IniSection{section, {}});
        s = static_cast<int32_t>(ini.sections.count - 1);
    }
    IniSection& target = ini.sections.items[s];
    int32_t k = FindEntry(target, key);
    if (k >= 0) {
        if (value.empty())
            target.entries.RemoveAt(static_cast<uint32_t>(k));
        else
            target.entries.items[k].value = value;
        ini.dirty = true;
    } else if (!value.empty()) {
        target.entries.Append(IniEntry{key, value});
        ini.dirty = true;
    }
}

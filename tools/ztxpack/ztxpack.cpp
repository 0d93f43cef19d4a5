// ztxpack.cpp - builds, lists and extracts the data packs the engine reads
// files from when they are not on disk.
//
// A pack is either a file of its own (offsets counted from its start) or
// appended to another file, usually the program's executable (offsets counted
// back from the end, so the pack is found whatever comes before it). Members
// are named by their bare file name, as the engine looks them up; two inputs
// with the same name, case ignored, would hide one another and are refused.
// Reading uses the engine's own checks (data_pack_format.h), so `list` and
// `extract` accept exactly the packs the engine accepts.
#include <lzo/lzo1x.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/files/data_pack_format.h"

namespace fs = std::filesystem;

namespace {

// Printed in full only for help. Usage errors print a single line and point here.
const char kUsage[] =
    "ztxpack - build, list and extract Zentrix data packs\n"
    "\n"
    "Usage:\n"
    "  ztxpack build [--best] [--append] [--list FILE] OUTPUT [INPUT...]\n"
    "      Packs the INPUT files (a folder stands for every file inside it, at any\n"
    "      depth) and, with --list, the files named in FILE, one path a line.\n"
    "      Members are named by their bare file name; the engine finds a member by\n"
    "      the last part of the path a program opens, without regard to case.\n"
    "      Without --append, OUTPUT is written anew as a pack file of its own.\n"
    "      With --append, the pack is added to the end of OUTPUT, which must exist\n"
    "      and carry no pack yet (for example a copy of a program's executable).\n"
    "      Compression is LZO1X-1; --best uses LZO1X-999 (smaller, slower to build,\n"
    "      as fast to read).\n"
    "  ztxpack list PACK\n"
    "      One line per member: original bytes, stored bytes, name.\n"
    "  ztxpack extract PACK [FOLDER [NAME...]]\n"
    "      Writes the members (or only the NAMEs) into FOLDER (default: the current\n"
    "      folder). A member hidden by an earlier one of the same name is skipped.\n"
    "  ztxpack --help\n"
    "\n"
    "Exit status: 0 done, 1 failed (the message says why), 2 wrong usage.\n";

// Exit status 1.
int Fail(const std::string& message) {
    fprintf(stderr, "ztxpack: %s\n", message.c_str());
    return 1;
}

// Exit status 2.
int Usage(const std::string& message) {
    fprintf(stderr, "ztxpack: %s\n(ztxpack --help shows the usage)\n", message.c_str());
    return 2;
}

// Describes errno as the last failing C or system call left it.
std::string Errno() { return strerror(errno); }

// Finds the size by seeking to the end. Sizes above INT32_MAX are refused because a member's
// length is stored as 32 bits. An empty file gives an empty vector without a read.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path + ": " + Errno();
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) {
        *error = "cannot read " + path;
        return false;
    }
    if (size > INT32_MAX) {
        *error = path + " is larger than a member can be (2 GiB)";
        return false;
    }
    bytes->resize(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes->data()), size)) {
        *error = "cannot read " + path;
        return false;
    }
    return true;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    // Uses the engine's own name comparison, so duplicates are judged exactly as lookups would see
    // them.
    return PackNameMatches(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()));
}

// ---- build -----------------------------------------------------------------------

struct Input {
    std::string path;
    std::string name;  // bare file name
};

// A folder expands to every regular file below it, at any depth, sorted by full path so member
// order does not follow directory listing order. A walk error fails the whole input.
bool AddInput(const std::string& path, std::vector<Input>* inputs, std::string* error) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        *error = "no such file or folder: " + path;
        return false;
    }
    if (fs::is_directory(status)) {
        std::vector<std::string> found;
        for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file()) found.push_back(it->path().string());
        if (ec) {
            *error = "cannot list " + path + ": " + ec.message();
            return false;
        }
        std::sort(found.begin(), found.end());
        for (const std::string& file : found) inputs->push_back({file, fs::path(file).filename().string()});
        return true;
    }
    inputs->push_back({path, fs::path(path).filename().string()});
    return true;
}

// One path per line, relative to the current folder. A trailing '\r' is dropped for CRLF lists and
// blank lines are skipped; nothing else is trimmed.
bool ReadList(const std::string& listPath, std::vector<Input>* inputs, std::string* error) {
    std::ifstream in(listPath);
    if (!in) {
        *error = "cannot open the list " + listPath + ": " + Errno();
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!AddInput(line, inputs, error)) return false;
    }
    return true;
}

bool CheckNames(const std::vector<Input>& inputs, std::string* error) {
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& name = inputs[i].name;
        // 255 is the limit because the directory stores each name's length in one byte.
        if (name.empty() || name.size() > 255) {
            *error = "member names hold 1 to 255 bytes: " + inputs[i].path;
            return false;
        }
        // Every pair is compared, and the message names the earlier input first.
        for (size_t j = 0; j < i; ++j) {
            if (SameNameIgnoringCase(inputs[j].name, name)) {
                *error = inputs[j].path + " and " + inputs[i].path +
                         " would be the same member (names are compared without regard to case)";
                return false;
            }
        }
    }
    return true;
}

// Recorded while the data is written, so the directory can follow the data.
struct Member {
    std::string name;
    int64_t offset;   // from the start of the pack's data
    int64_t stored;   // B
};

// The stored form of a file: its length, then LZO1X data.
bool Compress(const std::vector<uint8_t>& data, bool best, std::vector<uint8_t>* stored) {
    // Sized for LZO's worst case on incompressible input plus the 4-byte length prefix, then
    // trimmed to the real output. Example: 1600 bytes reserve 4+1600+100+67 = 1771. The prefix
    // holds the original byte count.
    size_t n = data.size();
    stored->resize(4 + n + n / 16 + 64 + 3);
    PackPutInt32(stored->data(), static_cast<int32_t>(n));
    // Work memory size depends on the chosen algorithm.
    std::vector<uint8_t> work(best ? LZO1X_999_MEM_COMPRESS : LZO1X_1_MEM_COMPRESS);
    lzo_uint out = 0;
    int rc = best ? lzo1x_999_compress(data.data(), n, stored->data() + 4, &out, work.data())
                  : lzo1x_1_compress(data.data(), n, stored->data() + 4, &out, work.data());
    if (rc != LZO_E_OK) return false;
    stored->resize(4 + out);
    return true;
}

// Writing zero bytes counts as success without calling fwrite.
bool WriteAll(FILE* f, const void* bytes, size_t n) { return n == 0 || fwrite(bytes, 1, n, f) == n; }

// True when the file already ends with a pack trailer the engine would take.
bool CarriesPack(const std::string& path) {
    // Reads the last kPackTrailerBytes and lets the engine judge them. A file that cannot be
    // opened, or is shorter than a trailer, counts as carrying no pack.
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t trailer[kPackTrailerBytes];
    bool found = false;
    if (fseeko(f, 0, SEEK_END) == 0) {
        off_t size = ftello(f);
        int64_t start = 0;
        bool fromEnd = false;
        found = size >= kPackTrailerBytes && fseeko(f, size - kPackTrailerBytes, SEEK_SET) == 0 &&
                fread(trailer, 1, sizeof trailer, f) == sizeof trailer &&
                PackDirectoryStart(trailer, size, &start, &fromEnd);
    }
    fclose(f);
    return found;
}

// Checks names and the append target, writes each member's stored bytes, then the directory, then
// the trailer. On failure it undoes what it wrote.
int Build(bool best, bool append, const std::string& output, const std::vector<Input>& inputs) {
    std::string error;
    if (!CheckNames(inputs, &error)) return Fail(error);
    if (append && !fs::is_regular_file(output)) return Fail("--append needs an existing file: " + output);
    if (append && CarriesPack(output))
        return Fail(output + " already carries a pack; append to a fresh copy of the file");

    // A new pack goes to a side file and replaces OUTPUT only on success, so an existing OUTPUT is
    // untouched on failure. "r+b" keeps the existing bytes of an append target.
    std::string target = append ? output : output + ".ztxpack-part";
    FILE* f = fopen(target.c_str(), append ? "r+b" : "wb");
    if (!f) return Fail("cannot write " + target + ": " + Errno());
    bool ok = fseeko(f, 0, SEEK_END) == 0;
    // Where pack data begins: the old end of file when appending, 0 for a new pack.
    int64_t base = ok ? ftello(f) : 0;

    std::vector<Member> members;
    int64_t dataBytes = 0;
    std::vector<uint8_t> bytes, stored;
    for (size_t i = 0; ok && i < inputs.size(); ++i) {
        if (!ReadWhole(inputs[i].path, &bytes, &error)) {
            ok = false;
            break;
        }
        if (!Compress(bytes, best, &stored) || stored.size() > INT32_MAX) {
            error = "cannot compress " + inputs[i].path;
            ok = false;
            break;
        }
        // The offset is recorded before the write, relative to the start of the data.
        members.push_back({inputs[i].name, dataBytes, static_cast<int64_t>(stored.size())});
        ok = WriteAll(f, stored.data(), stored.size());
        if (!ok) error = "cannot write " + target + ": " + Errno();
        dataBytes += static_cast<int64_t>(stored.size());
    }

    // One length byte, the name and two int32s per member, plus the closing zero. Example: "a.png"
    // and "b.wav" give 1 + 2×(1+5+8) = 29 bytes.
    int64_t directoryBytes = 1;  // the closing zero
    for (const Member& m : members) directoryBytes += 1 + static_cast<int64_t>(m.name.size()) + 8;
    int64_t finalSize = base + dataBytes + directoryBytes + kPackTrailerBytes;
    // Offsets are 32-bit: from the start for a pack of its own, from the end when appended.
    int64_t origin = append ? finalSize : 0;
    // A pack of its own needs its data end within INT32_MAX. An appended pack needs base -
    // finalSize, its furthest offset back, within INT32_MIN.
    if (ok && (base + dataBytes - origin > INT32_MAX || base - origin < INT32_MIN)) {
        error = "the pack would be larger than 32-bit offsets can reach (2 GiB)";
        ok = false;
    }
    std::vector<uint8_t> directory;
    for (const Member& m : members) {
        directory.push_back(static_cast<uint8_t>(m.name.size()));
        directory.insert(directory.end(), m.name.begin(), m.name.end());
        uint8_t numbers[8];
        // Example: with a 1000-byte file, 200 data bytes, a 29-byte directory and a T-byte
        // trailer, finalSize is 1229+T, so the first member's offset is 1000-(1229+T) = -(229+T).
        PackPutInt32(numbers, static_cast<int32_t>(base + m.offset - origin));
        PackPutInt32(numbers + 4, static_cast<int32_t>(m.stored));
        directory.insert(directory.end(), numbers, numbers + 8);
    }
    directory.push_back(0);
    // Three fixed bytes, then the directory's start in the same offset convention; the remaining
    // bytes stay zero.
    uint8_t trailer[kPackTrailerBytes] = {'s', 'b', 'X'};
    PackPutInt32(trailer + 3, static_cast<int32_t>(base + dataBytes - origin));
    // The directory and trailer are written only when everything before succeeded.
    if (ok && !(WriteAll(f, directory.data(), directory.size()) && WriteAll(f, trailer, sizeof trailer))) {
        error = "cannot write " + target + ": " + Errno();
        ok = false;
    }
    // Flushes so buffered write errors show up before the rollback decision below.
    if (fflush(f) != 0 && ok) {
        error = "cannot write " + target + ": " + Errno();
        ok = false;
    }
    // An append that failed cuts the file back to its original length.
    if (!ok && append && ftruncate(fileno(f), static_cast<off_t>(base)) != 0)
        error += " (and " + target + " could not be cut back to its old size)";
    if (fclose(f) != 0 && ok) {
        error = "cannot write " + target + ": " + Errno();
        ok = false;
    }
    if (!ok) {
        // The partial side file of a new pack is removed.
        if (!append) unlink(target.c_str());
        return Fail(error);
    }
    if (!append && rename(target.c_str(), output.c_str()) != 0) {
        unlink(target.c_str());
        return Fail("cannot write " + output + ": " + Errno());
    }
    // Reports the size of the pack alone, not the file it was appended to.
    printf("%s: %zu member%s, %lld bytes of pack\n", output.c_str(), members.size(), members.size() == 1 ? "" : "s",
           static_cast<long long>(finalSize - base));
    return 0;
}

// ---- reading --------------------------------------------------------------------

struct Pack {
    // Closed by the destructor, so every early return releases it.
    FILE* file = nullptr;
    int64_t size = 0;
    bool fromEnd = false;
    std::vector<uint8_t> directory;  // from the directory's start to the trailer
    ~Pack() {
        if (file) fclose(file);
    }
};

// A short read counts as failure.
bool ReadAt(FILE* f, int64_t offset, void* out, size_t n) {
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && fread(out, 1, n, f) == n;
}

// The trailer at the end of the file gives the directory's start and whether offsets count from
// the end. The directory is the bytes between that start and the trailer. On failure the file is
// still closed by Pack's destructor.
bool OpenPack(const std::string& path, Pack* pack, std::string* error) {
    pack->file = fopen(path.c_str(), "rb");
    if (!pack->file) {
        *error = "cannot open " + path + ": " + Errno();
        return false;
    }
    uint8_t trailer[kPackTrailerBytes];
    int64_t start = 0;
    if (fseeko(pack->file, 0, SEEK_END) != 0 || (pack->size = ftello(pack->file)) < kPackTrailerBytes ||
        !ReadAt(pack->file, pack->size - kPackTrailerBytes, trailer, sizeof trailer) ||
        !PackDirectoryStart(trailer, pack->size, &start, &pack->fromEnd)) {
        *error = path + " carries no data pack";
        return false;
    }
    pack->directory.resize(static_cast<size_t>(pack->size - kPackTrailerBytes - start));
    if (!ReadAt(pack->file, start, pack->directory.data(), pack->directory.size())) {
        *error = "cannot read the directory of " + path;
        return false;
    }
    return true;
}

// Calls visit(entry) for every entry; false (with a message) when the
// directory is broken before its end.
template <typename Visit>
bool ForEachEntry(const Pack& pack, Visit visit, std::string* error) {
    // PackParseEntry returns the bytes an entry takes, 0 at the closing zero and a negative value
    // when an entry runs past the buffer. A visitor returning false stops the walk without setting
    // error.
    size_t at = 0;
    for (;;) {
        PackEntry entry;
        int32_t taken = PackParseEntry(pack.directory.data() + at, static_cast<int64_t>(pack.directory.size() - at), &entry);
        if (taken == 0) return true;
        if (taken < 0) {
            *error = "the directory is cut short";
            return false;
        }
        if (!visit(entry)) return false;
        at += static_cast<size_t>(taken);
    }
}

// The first four stored bytes give the original length. That length is checked for plausibility
// before that many bytes are allocated, and the rest is then decompressed. Any failure returns
// false without a message.
bool ReadMember(const Pack& pack, const PackEntry& entry, std::vector<uint8_t>* out, int32_t* length) {
    int64_t start = 0;
    if (!PackMemberStart(entry, pack.size, pack.fromEnd, &start)) return false;
    std::vector<uint8_t> stored(static_cast<size_t>(entry.storedLength));
    if (!ReadAt(pack.file, start, stored.data(), stored.size())) return false;
    *length = PackInt32(stored.data());
    if (!PackLengthPlausible(*length, entry.storedLength)) return false;
    out->resize(static_cast<size_t>(*length));
    return PackDecompress(stored.data() + 4, entry.storedLength - 4, out->data(), *length);
}

// Names in the directory are not NUL-terminated, so the copy goes by nameLength.
std::string NameOf(const PackEntry& entry) { return std::string(entry.name, static_cast<size_t>(entry.nameLength)); }

// Prints each original length from the 4-byte head without decompressing. A member whose start
// cannot be found or read is still listed with "?", and once the whole list is printed the command
// exits 1.
int List(const std::string& path) {
    Pack pack;
    std::string error;
    if (!OpenPack(path, &pack, &error)) return Fail(error);
    bool broken = false;
    bool ok = ForEachEntry(pack, [&](const PackEntry& entry) {
        int64_t start = 0;
        uint8_t head[4];
        std::string name = NameOf(entry);
        if (!PackMemberStart(entry, pack.size, pack.fromEnd, &start) || !ReadAt(pack.file, start, head, 4)) {
            printf("%12s %12d %s (outside the pack)\n", "?", entry.storedLength, name.c_str());
            broken = true;
            return true;
        }
        printf("%12d %12d %s\n", PackInt32(head), entry.storedLength, name.c_str());
        return true;
    }, &error);
    if (!ok) return Fail(path + ": " + error);
    return broken ? Fail(path + ": some members lie outside the pack") : 0;
}

// Names written by extract must stay inside the folder.
bool SafeName(const std::string& name) {
    // "\0" is given an explicit length of 3 so the embedded NUL is searched for too; a plain C
    // string would end at it.
    return name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Goes through entries in directory order. One member's failure does not stop the others; it only
// makes the exit status 1. Duplicates are judged against members actually written, so if an
// earlier copy failed, a later one of the same name is tried.
int Extract(const std::string& path, const std::string& folder, const std::vector<std::string>& wanted) {
    Pack pack;
    std::string error;
    if (!OpenPack(path, &pack, &error)) return Fail(error);
    std::vector<std::string> done;
    std::vector<uint8_t> bytes;
    bool failed = false;
    bool ok = ForEachEntry(pack, [&](const PackEntry& entry) {
        std::string name = NameOf(entry);
        // An empty NAME list extracts every member.
        if (!wanted.empty() && std::none_of(wanted.begin(), wanted.end(),
                                            [&](const std::string& w) { return SameNameIgnoringCase(w, name); }))
            return true;
        if (std::any_of(done.begin(), done.end(), [&](const std::string& d) { return SameNameIgnoringCase(d, name); })) {
            fprintf(stderr, "ztxpack: skipping %s: an earlier member has that name\n", name.c_str());
            return true;
        }
        if (!SafeName(name)) {
            fprintf(stderr, "ztxpack: skipping a member whose name is not a plain file name\n");
            failed = true;
            return true;
        }
        int32_t length = 0;
        if (!ReadMember(pack, entry, &bytes, &length)) {
            fprintf(stderr, "ztxpack: %s is damaged\n", name.c_str());
            failed = true;
            return true;
        }
        // FOLDER must already exist; it is not created.
        std::string out = (fs::path(folder) / name).string();
        FILE* f = fopen(out.c_str(), "wb");
        if (!f || !WriteAll(f, bytes.data(), bytes.size()) || fclose(f) != 0) {
            fprintf(stderr, "ztxpack: cannot write %s: %s\n", out.c_str(), Errno().c_str());
            failed = true;
            return true;
        }
        done.push_back(name);
        return true;
    }, &error);
    if (!ok) return Fail(path + ": " + error);
    // A requested name with no written member is reported, including one that was damaged or
    // skipped.
    for (const std::string& w : wanted)
        if (std::none_of(done.begin(), done.end(), [&](const std::string& d) { return SameNameIgnoringCase(d, w); })) {
            fprintf(stderr, "ztxpack: %s: no member %s\n", path.c_str(), w.c_str());
            failed = true;
        }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        fputs(kUsage, stdout);
        return 0;
    }
    // LZO must be initialised before compressing or decompressing, so this runs after the help
    // check and before any command.
    if (lzo_init() != LZO_E_OK) return Fail("the LZO library cannot be used");
    const std::string command = args[0];
    args.erase(args.begin());

    if (command == "build") {
        bool best = false, append = false;
        std::vector<std::string> lists, positional;
        // Options and positional arguments mix in any order. A trailing --list with no FILE is
        // reported as an unknown option, and a lone "-" counts as a positional argument.
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--best") best = true;
            else if (args[i] == "--append") append = true;
            else if (args[i] == "--list" && i + 1 < args.size()) lists.push_back(args[++i]);
            else if (args[i].size() > 1 && args[i][0] == '-') return Usage("unknown option " + args[i]);
            else positional.push_back(args[i]);
        }
        if (positional.empty()) return Usage("build needs an OUTPUT");
        std::vector<Input> inputs;
        std::string error;
        // Files from --list come before the positional inputs, which sets member order and which
        // path of a duplicate is named first.
        for (const std::string& list : lists)
            if (!ReadList(list, &inputs, &error)) return Fail(error);
        for (size_t i = 1; i < positional.size(); ++i)
            if (!AddInput(positional[i], &inputs, &error)) return Fail(error);
        if (inputs.empty()) return Usage("nothing to pack");
        return Build(best, append, positional[0], inputs);
    }
    if (command == "list") {
        if (args.size() != 1) return Usage("list takes one PACK");
        return List(args[0]);
    }
    if (command == "extract") {
        if (args.empty()) return Usage("extract needs a PACK");
        std::string folder = args.size() > 1 ? args[1] : ".";
        // The min keeps begin()+2 in range when only PACK, or PACK and FOLDER, are given.
        std::vector<std::string> wanted(args.begin() + std::min<size_t>(2, args.size()), args.end());
        return Extract(args[0], folder, wanted);
    }
    return Usage("unknown command " + command);
}

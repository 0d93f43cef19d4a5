// sitemap_program.cpp - linkatlasbuilder: turns urllist.txt (one web address a
// line) into sitemap files, sitemap.xml, sitemap2.xml, ..., at most 50,000
// addresses and 52,428,800 bytes each.
//
// Written as the engine's compiler emits a program: the globals are constructed
// and registered with the debugger in declaration order, ProgramMain counts
// itself into the call depth and reports every source line to LineHook before
// the line runs (the line numbers are the program's own source lines, so a
// breakpoint at line 35 stops on every address read), and all work goes through
// runtime commands. Both files are named relative to the working folder, which
// start-up sets to the executable's folder.
//
// Beyond the plain program: addresses keep an existing http:// or https://
// scheme in any letter case; XML's special characters are written as entities;
// a new file starts only when another address follows; long lines stay one
// address; blanks around an address and a byte-order mark are dropped; an
// address that cannot stand in a valid sitemap is reported and left out, and
// the few bytes that would break URI syntax are percent-encoded; a missing list
// or an unwritable sitemap ends the run with a message and status 3; a list
// without an address to write leaves the sitemaps alone and ends with status 4.
// A file also ends before an entry that would take it past 52,428,800 bytes
// (its closing line included), the most a reader of sitemaps accepts. The
// options add fewer addresses a file, a fixed date, an index file naming the
// set, and compressed files (the channel compresses; every line is the same).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/frame/frame.h"
#include "app/sitemap/sitemap_address.h"
#include "app/sitemap/sitemap_options.h"
#include "runtime/core/numbers.h"
#include "runtime/core/rt_array.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"
#include "runtime/diag/errors.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/filesystem.h"
#include "runtime/files/ini.h"
#include "runtime/platform/platform_info.h"
#include "runtime/platform/timer.h"

namespace {
// Static initialisation of the program: depth, block and global table first.
DebugProgramStart gProgramStart;

// What each numbered line of ProgramMain does, for the debugger's `where`.
constexpr const char* kMain = "ProgramMain";
constexpr DebugLineText kLineTexts[] = {
    {0, 10, kMain, "start of the program"},
    {0, 11, kMain, "Dim txt_Str: room for 4,999,999 addresses"},
    {0, 12, kMain, "declarations (nothing runs)"},
    {0, 13, kMain, "declarations (nothing runs)"},
    {0, 14, kMain, "declarations (nothing runs)"},
    {0, 15, kMain, "declarations (nothing runs)"},
    {0, 16, kMain, "declarations (nothing runs)"},
    {0, 17, kMain, "declarations (nothing runs)"},
    {0, 18, kMain, "declarations (nothing runs)"},
    {0, 19, kMain, "declarations (nothing runs)"},
    {0, 20, kMain, "declarations (nothing runs)"},
    {0, 24, kMain, "txtdate_Str := the date and time of the run"},
    {0, 25, kMain, "txtdate_Str := its date, YYYY-MM-DD"},
    {0, 28, kMain, "readfile_Str := the address list's name"},
    {0, 29, kMain, "r := 0, no address read yet"},
    {0, 30, kMain, "open the address list on channel 1"},
    {0, 31, kMain, "reading loop: leave it at the end of the list"},
    {0, 32, kMain, "reading loop: next line"},
    {0, 33, kMain, "read the next line of the list into txt2_Str"},
    {0, 34, kMain, "an empty line or an unusable address is skipped"},
    {0, 35, kMain, "r := r + 1; txt_Str[r] := txt2_Str (one address read)"},
    {0, 36, kMain, "address stored"},
    {0, 37, kMain, "back to the loop test (line 31)"},
    {0, 38, kMain, "antalsitemaps := the number of sitemap files needed (at least)"},
    {0, 40, kMain, "sitemapoutfile_Str := the first file's name (sitemap.xml, or sitemap.xml.gz)"},
    {0, 41, kMain, "delete an old file of the sitemap's temporary name"},
    {0, 42, kMain, "the temporary file becomes the current INI file"},
    {0, 43, kMain, "open the temporary file for writing on channel 4"},
    {0, 45, kMain, "write the XML declaration"},
    {0, 46, kMain, "write the comment line"},
    {0, 47, kMain, "write the <urlset> start tag"},
    {0, 49, kMain, "a := 1: writing loop over txt_Str[1..r]"},
    {0, 50, kMain, "does txt_Str[a] start with http:// or https://?"},
    {0, 51, kMain, "yes: the address is written as it is"},
    {0, 52, kMain, "no: txt_Str[a] := \"http://\" + txt_Str[a]"},
    {0, 53, kMain, "scheme added"},
    {0, 55, kMain, "write <url>"},
    {0, 56, kMain, "write <loc> with txt_Str[a], XML's special characters as entities"},
    {0, 57, kMain, "write <lastmod> with txtdate_Str"},
    {0, 58, kMain, "write <changefreq>monthly</changefreq>"},
    {0, 59, kMain, "write </url>"},
    {0, 61, kMain, "when more follow and the file is full (its limit of addresses, or no room for the next one): start the next file"},
    {0, 62, kMain, "write the </urlset> end tag"},
    {0, 63, kMain, "close the full sitemap file"},
    {0, 64, kMain, "sitemapoutfile_Str := the next name (sitemap2.xml, sitemap3.xml, ...)"},
    {0, 65, kMain, "delete an old file of the sitemap's temporary name"},
    {0, 66, kMain, "the temporary file becomes the current INI file"},
    {0, 67, kMain, "open the temporary file for writing on channel 4"},
    {0, 69, kMain, "write the XML declaration"},
    {0, 70, kMain, "write the comment line"},
    {0, 71, kMain, "write the <urlset> start tag"},
    {0, 73, kMain, "next file started"},
    {0, 75, kMain, "a := a + 1; back to line 50 while a <= r"},
    {0, 77, kMain, "write the </urlset> end tag of the last file"},
    {0, 78, kMain, "close the last file, write the index if asked, then move the new files into place"},
};
DebugLineTableStart gLineTable(kLineTexts, static_cast<int32_t>(sizeof kLineTexts / sizeof kLineTexts[0]));
}  // namespace

// ---- globals, in declaration order ------------------------------------------
RtArray<RtString> txt_Str;
static DebugRegistration txt_Str_reg(&gDebugGlobals, "txt_Str", kDebugStringArray, &txt_Str);
RtString txt2_Str;
static DebugRegistration txt2_Str_reg(&gDebugGlobals, "txt2_Str", kDebugString, &txt2_Str);
double r = 0;
static DebugRegistration r_reg(&gDebugGlobals, "r", kDebugNumber, &r);
double b = 0;
static DebugRegistration b_reg(&gDebugGlobals, "b", kDebugNumber, &b);
RtString readfile_Str;
static DebugRegistration readfile_Str_reg(&gDebugGlobals, "readfile_Str", kDebugString, &readfile_Str);
RtString outfile_Str;
static DebugRegistration outfile_Str_reg(&gDebugGlobals, "outfile_Str", kDebugString, &outfile_Str);
int32_t success = 0;
static DebugRegistration success_reg(&gDebugGlobals, "success", kDebugInteger, &success);
int32_t antalsitemaps = 0;
static DebugRegistration antalsitemaps_reg(&gDebugGlobals, "antalsitemaps", kDebugInteger, &antalsitemaps);
RtString txtdate_Str;
static DebugRegistration txtdate_Str_reg(&gDebugGlobals, "txtdate_Str", kDebugString, &txtdate_Str);
RtString sitemapoutfile_Str;
static DebugRegistration sitemapoutfile_Str_reg(&gDebugGlobals, "sitemapoutfile_Str", kDebugString,
                                                &sitemapoutfile_Str);

namespace {

// A file ends before an entry that would take it past this many bytes.
constexpr int64_t kMaxFileBytes = 52428800;
// An index names at most this many files.
constexpr int32_t kMaxIndexEntries = 50000;
// Bytes of an entry beyond its location: <url>, <loc></loc>, the date line,
// the frequency line, </url>, five line ends; and of the closing line.
constexpr int64_t kEntryFixedBytes = 5 + 11 + 29 + 32 + 6 + 5 * 2;
constexpr int64_t kTailBytes = 10 + 2;
// No entry is longer: the scheme plus every byte of the longest address
// written as a six-byte entity.
constexpr int64_t kMaxEntryBytes = kEntryFixedBytes + 7 + 6 * int64_t{kMaxAddressBytes};
constexpr int32_t kGzipLevel = 6;  // gzip's own default: its size, at its speed
constexpr int32_t kNoAddressStatus = 4;  // exit status when the list gives nothing to write

// The web address of the program's maker, shown in every file's comment line.
constexpr const char* kMakerAddress = "https://linkatlas.example.org/";
constexpr const char* kHostId = "5a17e2c4";

constexpr int32_t kUsageStatus = 2;   // exit status of a wrong command line
constexpr double kProgressAfterMs = 1000;  // runs shorter than this show no progress

// Work state of the builder beyond the program's own variables.
struct SitemapRun {
    int32_t listLine;        // physical line of urllist.txt just read (1-based)
    int32_t skipped;         // addresses left out
    int32_t inFile;          // addresses written to the current file
    bool zeroByte;           // the line just read held a zero byte
    bool overLong;           // ... ran past the longest address that can be written
    bool blankTail;          // ... had blanks past that length, which were not kept
    bool writing;            // a sitemap file is open on channel 4
    bool quiet;              // -q: no summary, no "exit" line, no progress
    bool progress;           // standard error is a terminal: progress lines allowed
    bool progressShown;      // a progress line is on the screen
    uint32_t progressTick;   // addresses read since the last look at the clock
    int32_t filesStarted;    // temporary files this run created (1..)
    bool moved;              // the new set is in place
    RtString folder;         // the output folder (ends in "/"), for messages and clean-up
    RtString list;           // -i: the list's path; empty: urllist.txt
    RtString runId;          // part of every temporary name of this run
    RtString temp;           // temporary name of the file being written
    RtString stale;          // "sitemap3.xml, sitemap4.xml" left from an earlier run
    RtString work;           // reused text of one output line
    RtString lastmod;        // the <lastmod> line, the same for every address
    RtString piece;          // reused continuation piece of a long line
    RtString summary;        // "sitemap.xml (50000), ..."
    int64_t fileBytes;       // bytes written to the current sitemap
    int32_t perFile;         // --limit: addresses per file
    bool gzip;               // --gzip: files end in .xml.gz and are compressed
    bool writingIndex;       // the index is open on channel 4
    bool indexStarted;       // ... its temporary file was created
    RtString date;           // --date, or empty for today
    RtString indexBase;      // --index: the address the files are served from, or empty
    RtString indexName;      // sitemap_index.xml[.gz]
};
SitemapRun gRun;

inline void Line(int32_t n, DebugVariableTable* frame) { LineHook(0, n, frame); }

// One line of the current sitemap, counted.
inline void Put(const RtString& text) {
    WriteLine(4, text);
    gRun.fileBytes += text.length + 2;
}

// Line 52: "http://" + the address, built in the element's own buffer.
void PrependScheme(RtString& address) {
    uint32_t n = address.length;
    Reserve(address, n + 7, true);
    memmove(address.buffer + 7, address.buffer, n + 1);
    memcpy(address.buffer, "http://", 7);
    address.length = n + 7;
}

// Assignment of a constant text that reuses the string's buffer.
inline void SetText(RtString& s, const char* z) { Assign(s, z, static_cast<uint32_t>(strlen(z))); }

const char* FolderText() {
    static RtString folder;
    folder = GetCurrentDir();
    return folder.c_str();
}

// Why a file could not be opened, in words. A sitemap is opened under its
// temporary name, so a failure there is the folder's.
const char* OpenFailureText(const RtString& name, bool forWriting) {
    if (DoesDirExist(name) == 1) return "it is a folder";
    if (forWriting) return "no new file can be created in that folder";
    return DoesFileExist(name) == 1 ? "it cannot be read" : "no such file";
}

void FailOnFile(const char* what, const RtString& name, bool forWriting) {
    // A name given with its folder (-i) is shown as it is.
    if (Mid(name, 0, 1) == "/") {
        fprintf(stderr, "linkatlasbuilder: cannot %s %s: %s\n", what, name.c_str(),
                OpenFailureText(name, forWriting));
    } else {
        fprintf(stderr, "linkatlasbuilder: cannot %s %s in %s: %s\n", what, name.c_str(), FolderText(),
                OpenFailureText(name, forWriting));
    }
    fflush(stderr);
    FatalError(kErrNoSuchFile);
}

// Reads one piece of the current line with ReadLine into `into`; true when
// the line goes on past it (ReadLine hands lines over in pieces of 1,024
// bytes). A zero byte ends ReadLine's text but not the line: the channel says
// so, and the line is marked as holding a control byte. `bytes` receives the
// number of bytes the piece took from the file, its line ending included.
bool ReadPiece(RtString& into, int64_t* bytes) {
    int64_t before = FilePosition(1);
    ReadLine(1, into);
    *bytes = FilePosition(1) - before;
    LineReadShape shape = LastLineShape(1);
    if (shape.zeroByte) gRun.zeroByte = true;
    return shape.cut;
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline bool AllBlank(const char* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (!IsBlank(p[i])) return false;
    return true;
}

// Adds bytes of a long line to txt2_Str, keeping only what could still be part
// of an address that can be written: blanks in front are dropped once the text
// is long, blanks past the longest address are only noted, and a line whose
// address would be longer is no longer kept (it is still read to its end and
// reported). A line with a zero byte is reported whatever follows.
void KeepLineBytes(const char* bytes, uint32_t n) {
    if (n == 0 || gRun.overLong || gRun.zeroByte) return;
    if (gRun.blankTail) {
        if (!AllBlank(bytes, n)) gRun.overLong = true;
        return;
    }
    RtString& line = txt2_Str;
    Append(line, bytes, n);
    if (line.length <= kMaxAddressBytes) return;
    uint32_t start = 0;
    while (start < line.length && IsBlank(line.buffer[start])) ++start;
    if (start > 0) Assign(line, line.buffer + start, line.length - start);
    uint32_t end = line.length;
    while (end > 0 && IsBlank(line.buffer[end - 1])) --end;
    if (end > kMaxAddressBytes) {
        gRun.overLong = true;
        Truncate(line, 0);
    } else if (end < line.length) {
        gRun.blankTail = true;
        Truncate(line, end);
    }
}

inline bool EndsWithCr(const RtString& s) { return s.length > 0 && s.buffer[s.length - 1] == '\r'; }

// Line 33: one line of the list into txt2_Str, long lines joined again from
// their pieces, a byte-order mark at the start of the list and blanks and tabs
// around the address removed. A CR that a piece border parts from the LF of
// its CR LF ending (or that ends the file) is dropped as ReadLine drops it
// within a piece; any other CR stays in the text, where the address check
// reports it.
void ReadListLine() {
    gRun.zeroByte = false;
    gRun.overLong = false;
    gRun.blankTail = false;
    ++gRun.listLine;
    int64_t bytes = 0;
    bool more = ReadPiece(txt2_Str, &bytes);
    if (gRun.listLine == 1) DropByteOrderMark(txt2_Str);
    bool heldCr = more && EndsWithCr(txt2_Str);
    if (heldCr) Truncate(txt2_Str, txt2_Str.length - 1);
    while (more && EndOfFile(1) == 0) {
        more = ReadPiece(gRun.piece, &bytes);
        bool onlyLineFeed = !more && bytes == 1;
        if (heldCr && !onlyLineFeed) KeepLineBytes("\r", 1);
        heldCr = more && EndsWithCr(gRun.piece);
        KeepLineBytes(gRun.piece.buffer, gRun.piece.length - (heldCr ? 1 : 0));
    }
    TrimBlanks(txt2_Str);
}

// Why the line just read cannot be written, if it cannot; `encodedBytes` as
// for CheckAddress.
AddressProblem ListLineProblem(uint32_t* encodedBytes) {
    *encodedBytes = 0;
    if (gRun.zeroByte) return AddressProblem::kControl;
    if (gRun.overLong) return AddressProblem::kTooLong;
    return CheckAddress(txt2_Str, encodedBytes);
}

// A list without a single address to write leaves the sitemaps as they are:
// a sitemap must hold at least one entry. Ends the run with kNoAddressStatus.
void StopWhenNoAddress() {
    if (r >= 1) return;
    fprintf(stderr, "linkatlasbuilder: %s holds no address to write", readfile_Str.c_str());
    if (gRun.skipped > 0) fprintf(stderr, " (%d left out)", gRun.skipped);
    fprintf(stderr, "; the sitemaps were left as they are\n");
    fflush(stderr);
    SetFatalExitStatus(kNoAddressStatus);
    EndProgram();
}

// The fixed lines of a sitemap, built once.
struct SitemapTexts {
    RtString xmlDeclaration{"<?xml version='1.0' encoding='utf-8'?>"};
    RtString urlsetStart{"<urlset xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'>"};
    RtString urlsetEnd{"</urlset> "};
    RtString urlStart{"<url>"};
    RtString urlEnd{"</url>"};
    RtString changefreq{"<changefreq>monthly</changefreq>"};
};
const SitemapTexts& Texts() {
    static const SitemapTexts texts;
    return texts;
}

void WriteHeader(int32_t first, DebugVariableTable* frame) {
    Line(first, frame);
    Put(Texts().xmlDeclaration);
    Line(first + 1, frame);
    SetText(gRun.work, "<!-- created with Free linkatlas builder ");
    gRun.work += kMakerAddress;
    gRun.work += " adwords AND Search engine optimization(seo) &  linkatlas builder -->";
    Put(gRun.work);
    Line(first + 2, frame);
    Put(Texts().urlsetStart);
}

// ---- progress ------------------------------------------------------------------

void ClearProgress() {
    if (!gRun.progressShown) return;
    fputs("\r\033[K", stderr);
    gRun.progressShown = false;
}

// A line on a terminal for runs longer than a second, rewritten in place.
// The format takes one or two numbers.
void ShowProgress(const char* format, double a, double b) {
    if (!gRun.progress || RunTime() < kProgressAfterMs) return;
    fputs("\rlinkatlasbuilder: ", stderr);
    fprintf(stderr, format, a, b);
    fputs("\033[K", stderr);
    fflush(stderr);
    gRun.progressShown = true;
}

// Called once per line of the list: looks at the clock every 65,536 lines.
inline void NoteReadProgress() {
    if (!gRun.progress || (++gRun.progressTick & 0xFFFF) != 0) return;
    ShowProgress("%.0f addresses read", r, 0);  // the second value is not shown
}

// ---- temporary files and the move into place ------------------------------------

// ".sitemap2.xml.<run id>.tmp" for "sitemap2.xml".
void SetTempName(const RtString& name) {
    SetText(gRun.temp, ".");
    gRun.temp += name;
    gRun.temp += ".";
    gRun.temp += gRun.runId;
    gRun.temp += ".tmp";
}

// The k-th sitemap's name in either form: sitemap.xml, sitemap2.xml, ...,
// sitemap.xml.gz, sitemap2.xml.gz, ...
RtString SitemapNameOf(int32_t k, bool gzip) {
    RtString name = k == 1 ? RtString("sitemap.xml") : Concat("sitemap", k) + ".xml";
    if (gzip) name += ".gz";
    return name;
}
// ... in the form of this run.
RtString SitemapName(int32_t k) { return SitemapNameOf(k, gRun.gzip); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// The number k of a name "sitemap<k>.xml" (k >= 2, no leading zero); 0 for
// any other name.
int32_t SitemapNumber(const RtString& name) {
    int32_t n = Len(name);
    if (n < 12 || Mid(name, 0, 7) != "sitemap" || Mid(name, n - 4, 4) != ".xml" || name.buffer[7] == '0') return 0;
    int64_t k = 0;
    for (int32_t i = 7; i < n - 4; ++i) {
        if (!IsDigit(name.buffer[i]) || k > 100000000) return 0;
        k = k * 10 + (name.buffer[i] - '0');
    }
    return k >= 2 ? static_cast<int32_t>(k) : 0;
}

constexpr int32_t kIndexNumber = 0x7FFFFFFF;  // sorts the index after every sitemap

// A name of the files a run writes, in either form: `number` receives k of a
// sitemap (1 for sitemap.xml) or kIndexNumber for sitemap_index.xml, `gzip`
// whether it ends in ".gz". False for any other name.
bool ParseSetName(const RtString& name, int32_t* number, bool* gzip) {
    int32_t n = Len(name);
    *gzip = n > 7 && Mid(name, n - 7, 7) == ".xml.gz";
    RtString plain = *gzip ? Mid(name, 0, n - 3) : name;
    if (plain == "sitemap.xml") {
        *number = 1;
    } else if (plain == "sitemap_index.xml") {
        *number = kIndexNumber;
    } else {
        *number = SitemapNumber(plain);
    }
    return *number != 0;
}

// A temporary name of any run: "." + a name of the set + ".<8 hex digits>.tmp".
bool IsTempName(const RtString& name) {
    int32_t n = Len(name);
    if (n < 25 || Mid(name, 0, 8) != ".sitemap" || Mid(name, n - 4, 4) != ".tmp") return false;
    RtString inner = Mid(name, 1, n - 14);  // "sitemap<k>.xml", "sitemap_index.xml.gz", ...
    int32_t number = 0;
    bool gzip = false;
    if (!ParseSetName(inner, &number, &gzip)) return false;
    if (name.buffer[n - 13] != '.') return false;
    for (int32_t i = n - 12; i < n - 4; ++i)
        if (!IsHexDigit(name.buffer[i])) return false;
    return true;
}

// Temporary files left in the output folder by a run that was killed.
void RemoveLeftoverTempFiles() {
    RtArray<RtString> names;
    GetFileList(RtString(".sitemap*.tmp"), names);
    for (int32_t i = 0; i < names.total; ++i)
        if (IsTempName(names.At(i))) KillFile(names.At(i));
}

// A run id no temporary file of this folder carries: random bits from the
// generator start-up seeded, mixed with the stack's address, which differs
// between processes started in the same millisecond.
void ChooseRunId() {
    int32_t probe = 0;
    auto stack = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&probe) >> 4);
    do {
        uint32_t word = RandomWord() ^ stack;
        uint8_t bytes[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                            static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
        gRun.runId = BytesToHex(bytes, 4, false);
        SetTempName(RtString("sitemap.xml"));
    } while (DoesFileExist(gRun.temp) == 1);
}

// At exit after a failure: the temporary files of this run go; the sitemaps in
// place were never touched (or, after a failed move, are named in the message).
void RemoveTempFiles() {
    for (int32_t k = 1; k <= gRun.filesStarted; ++k) {
        SetTempName(SitemapName(k));
        KillFile(gRun.folder + gRun.temp);
    }
    if (gRun.indexStarted) {
        SetTempName(gRun.indexName);
        KillFile(gRun.folder + gRun.temp);
    }
}

// A sitemap whose lines cannot all reach the disk ends the program with
// status 3 inside the file commands; this says which file it was, and the
// temporary files are removed.
void AtExit() {
    if (gRun.moved || gRun.filesStarted == 0) return;
    ClearProgress();
    if (ExitStatus() == kErrNoSuchFile && gRun.writing) {
        fprintf(stderr,
                "linkatlasbuilder: cannot write %s in %s: the file could not be written completely; "
                "the sitemaps there are unchanged\n",
                (gRun.writingIndex ? gRun.indexName : sitemapoutfile_Str).c_str(), gRun.folder.c_str());
        fflush(stderr);
    }
    RemoveTempFiles();
}

// Before the first file: into the output folder, away with a killed run's
// leftovers, a fresh run id, and no folder where a sitemap must go.
void BeginWriting(const RtString& outputFolder) {
    if (!outputFolder.empty()) {
        RtString folder = outputFolder;
        if (SetCurrentDir(folder) == 0) {
            fprintf(stderr, "linkatlasbuilder: cannot write sitemaps in %s: no such folder\n", folder.c_str());
            fflush(stderr);
            FatalError(kErrNoSuchFile);
        }
    }
    gRun.folder = GetCurrentDir();
    RemoveLeftoverTempFiles();
    ChooseRunId();
    for (int32_t k = 1; k <= antalsitemaps; ++k) {
        RtString name = SitemapName(k);
        if (DoesDirExist(name) == 1) FailOnFile("write", name, true);
    }
    if (!gRun.indexBase.empty() && DoesDirExist(gRun.indexName) == 1) FailOnFile("write", gRun.indexName, true);
    atexit(AtExit);
}

// The temporary name of sitemapoutfile_Str, counted as this run's. A file
// beyond the count foreseen (the size rule can add some) is checked here.
void StartFile() {
    if (gRun.filesStarted >= antalsitemaps && DoesDirExist(sitemapoutfile_Str) == 1)
        FailOnFile("write", sitemapoutfile_Str, true);
    SetTempName(sitemapoutfile_Str);
    ++gRun.filesStarted;
    gRun.fileBytes = 0;
}

// Line 43/67: the temporary file on channel 4, compressing for --gzip.
void OpenSitemapChannel(const RtString& shownName) {
    if (OpenFile(4, gRun.temp, 0) == 0) FailOnFile("write", shownName, true);
    if (gRun.gzip && CompressChannel(4, kGzipLevel) == 0) FailOnFile("write", shownName, true);
}

// Whether the next entry, for `address` (not yet with its scheme), must go to
// a new file: the file holds its limit of addresses, or the entry and the
// closing line would take it past kMaxFileBytes. The entry is measured only
// when the file is near that size.
bool FileIsFull(const RtString& address) {
    if (gRun.inFile >= gRun.perFile) return true;
    if (gRun.fileBytes + kMaxEntryBytes + kTailBytes <= kMaxFileBytes) return false;
    int64_t entry = kEntryFixedBytes + (HasWebScheme(address) ? 0 : 7) + XmlEscapedLength(address);
    return gRun.fileBytes + entry + kTailBytes > kMaxFileBytes;
}

// Every file is complete: each temporary file takes its sitemap's name.
void MoveIntoPlace() {
    for (int32_t k = 1; k <= gRun.filesStarted; ++k) {
        RtString name = SitemapName(k);
        SetTempName(name);
        if (RenameFile(gRun.temp, name) == 1) continue;
        fprintf(stderr, "linkatlasbuilder: cannot move %s into place as %s in %s: %s%s\n", gRun.temp.c_str(),
                name.c_str(), gRun.folder.c_str(), OpenFailureText(name, true),
                k > 1 ? "; the sitemaps before it were already replaced" : "; the sitemaps there are unchanged");
        fflush(stderr);
        gRun.writing = false;
        FatalError(kErrNoSuchFile);
    }
    if (gRun.indexStarted) {
        SetTempName(gRun.indexName);
        if (RenameFile(gRun.temp, gRun.indexName) == 0) {
            fprintf(stderr, "linkatlasbuilder: cannot move %s into place as %s in %s: %s; the sitemaps were already "
                    "replaced\n", gRun.temp.c_str(), gRun.indexName.c_str(), gRun.folder.c_str(),
                    OpenFailureText(gRun.indexName, true));
            fflush(stderr);
            gRun.writing = false;
            FatalError(kErrNoSuchFile);
        }
    }
    gRun.moved = true;
    IniOpen(RtString());  // the INI layer forgets the temporary name
}

// Files of the set in either form that this run did not write (sitemaps
// numbered beyond its last file, the other form, an index it did not write),
// in number order, the plain form first, the index last.
void FindStaleSitemaps() {
    RtArray<RtString> names;
    GetFileList(RtString("sitemap*"), names);
    std::vector<int64_t> stale;  // number * 2 + compressed
    for (int32_t i = 0; i < names.total; ++i) {
        int32_t number = 0;
        bool gzip = false;
        if (!ParseSetName(names.At(i), &number, &gzip) || DoesDirExist(names.At(i)) == 1) continue;
        bool written = gzip == gRun.gzip &&
                       (number == kIndexNumber ? gRun.indexStarted : number <= gRun.filesStarted);
        if (!written) stale.push_back(int64_t{number} * 2 + (gzip ? 1 : 0));
    }
    std::sort(stale.begin(), stale.end());
    for (int64_t key : stale) {
        int32_t number = static_cast<int32_t>(key / 2);
        bool gzip = (key & 1) != 0;
        if (!gRun.stale.empty()) gRun.stale += ", ";
        if (number == kIndexNumber) {
            gRun.stale += gzip ? "sitemap_index.xml.gz" : "sitemap_index.xml";
        } else {
            gRun.stale += SitemapNameOf(number, gzip);
        }
    }
}

// ---- the index --------------------------------------------------------------------

constexpr const char* kIndexStart = "<sitemapindex xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'>";
constexpr const char* kIndexEnd = "</sitemapindex>";

// gRun.work := the index's <loc> line for one file.
void SetIndexLocation(const RtString& name) {
    Assign(gRun.work, "<loc>", 5);
    AppendXmlEscaped(gRun.work, gRun.indexBase + name);
    Append(gRun.work, "</loc>", 6);
}

// An index names at most kMaxIndexEntries files in at most kMaxFileBytes.
// Ends the run (status 2: the options do not fit this list) when it cannot.
void CheckIndexFits(int32_t files) {
    if (gRun.indexBase.empty()) return;
    int64_t bytes = Texts().xmlDeclaration.length + strlen(kIndexStart) + strlen(kIndexEnd) + 3 * 2;
    for (int32_t k = 1; k <= files && files <= kMaxIndexEntries; ++k) {
        SetIndexLocation(SitemapName(k));
        bytes += strlen("<sitemap>") + gRun.work.length + gRun.lastmod.length + strlen("</sitemap>") + 4 * 2;
    }
    if (files <= kMaxIndexEntries && bytes <= kMaxFileBytes) return;
    ClearProgress();
    fprintf(stderr,
            "linkatlasbuilder: an index names at most 50000 sitemaps in at most 52428800 bytes; this list needs "
            "%d files%s; the sitemaps were left as they are\n",
            files, gRun.perFile < kMaxPerFile ? " (raise --limit)" : "");
    fflush(stderr);
    gRun.writing = false;
    SetFatalExitStatus(kUsageStatus);
    EndProgram();
}

// sitemap_index.xml[.gz] under its temporary name: every file of the run, as
// BASE + its name, with the run's date.
void WriteIndex() {
    if (gRun.indexBase.empty()) return;
    CheckIndexFits(gRun.filesStarted);
    SetTempName(gRun.indexName);
    gRun.indexStarted = true;
    gRun.writingIndex = true;
    KillFile(gRun.temp);
    OpenSitemapChannel(gRun.indexName);
    WriteLine(4, Texts().xmlDeclaration);
    WriteLine(4, RtString(kIndexStart));
    RtString start("<sitemap>"), end("</sitemap>");
    for (int32_t k = 1; k <= gRun.filesStarted; ++k) {
        WriteLine(4, start);
        SetIndexLocation(SitemapName(k));
        WriteLine(4, gRun.work);
        WriteLine(4, gRun.lastmod);
        WriteLine(4, end);
    }
    WriteLine(4, RtString(kIndexEnd));
    CloseFile(4);
    gRun.writingIndex = false;
}

// ---- options --------------------------------------------------------------------

// Ends the program with the given status and nothing but what it printed.
[[noreturn]] void EndQuietly(int32_t status) {
    SetQuietEnd(true);
    if (status != 0) SetFatalExitStatus(status);
    StopProgram();
    exit(status);  // not reached: StopProgram ends the process
}

// Reads the options; ends the program for --help, --version and wrong usage.
// Returns the output folder, empty for the program's own.
RtString TakeOptions() {
    SitemapOptions o = ParseSitemapOptions(CommandLine());
    switch (o.action) {
    case SitemapAction::kHelp:
        fputs(SitemapHelpText(), stdout);
        EndQuietly(0);
    case SitemapAction::kVersion: {
        RtString key("VERSION");
        printf("linkatlasbuilder %s\n", PlatformInfo(key).c_str());
        EndQuietly(0);
    }
    case SitemapAction::kUsage:
        fprintf(stderr, "linkatlasbuilder: %s\n%sMore: linkatlasbuilder --help\n", o.problem.c_str(),
                SitemapUsageText());
        EndQuietly(kUsageStatus);
    case SitemapAction::kRun:
        break;
    }
    gRun.quiet = o.quiet;
    gRun.perFile = o.perFile;
    gRun.gzip = o.gzip;
    gRun.date = o.date;
    gRun.indexBase = o.indexBase;
    gRun.indexName = o.gzip ? "sitemap_index.xml.gz" : "sitemap_index.xml";
    if (o.quiet) SetQuietEnd(true);
    gRun.progress = !o.quiet && StandardErrorIsTerminal();
    RtString start = StartFolder();
    if (!o.input.empty()) gRun.list = PathFromStartFolder(o.input, start);
    RtString output;
    if (!o.output.empty()) {
        output = PathFromStartFolder(o.output, start);
        if (Mid(output, Len(output) - 1, 1) != "/") output += "/";
        if (DoesDirExist(output) == 0) {
            fprintf(stderr, "linkatlasbuilder: cannot write sitemaps in %s: no such folder\n", output.c_str());
            fflush(stderr);
            FatalError(kErrNoSuchFile);
        }
    }
    return output;
}

void NoteFileDone() {
    if (!gRun.summary.empty()) gRun.summary += ", ";
    gRun.summary += sitemapoutfile_Str;
    gRun.summary += " (";
    gRun.summary += gRun.inFile;
    gRun.summary += ")";
    gRun.inFile = 0;
}

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "linkatlasbuilder";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.fullScreen = 0;
    gSettings.pointerHidden = 0;
    gSettings.framesPerSecond = 60;
    gSettings.multisample = 0;
    gSettings.debugMode = 1;
    SetProgramBuildTexts(ZTX_BUILD_STAMP, kHostId, "000.001");
}

int32_t ProgramMain() {
    DebugVariableTable frame;
    frame.count = 0;
    DebugEnterRoutine();
    double a = 0;
    RtString outputFolder = TakeOptions();

    Line(10, &frame);
    Line(11, &frame);
    Dim(txt_Str, 5000000, 0, 0, 0);
    for (int32_t n = 12; n <= 20; ++n) Line(n, &frame);
    Line(24, &frame);
    if (gRun.date.empty()) {
        RtString key("TIME");
        txtdate_Str = PlatformInfo(key);
    } else {
        txtdate_Str = gRun.date;
    }
    Line(25, &frame);
    txtdate_Str = Mid(txtdate_Str, 0, 10);  // "YYYY-MM-DD" of "YYYY-MM-DD hh:mm:ss"
    Line(28, &frame);
    readfile_Str = gRun.list.empty() ? RtString("urllist.txt") : gRun.list;
    Line(29, &frame);
    r = 0;
    Line(30, &frame);
    if (OpenFile(1, readfile_Str, 1) == 0) FailOnFile("read the address list", readfile_Str, false);

    for (;;) {
        NoteReadProgress();
        Line(31, &frame);
        if (EndOfFile(1) == 1) break;
        Line(32, &frame);
        Line(33, &frame);
        ReadListLine();
        Line(34, &frame);
        if (txt2_Str != "" || gRun.zeroByte || gRun.overLong) {
            uint32_t encodedBytes = 0;
            AddressProblem problem = ListLineProblem(&encodedBytes);
            if (problem == AddressProblem::kNone) {
                if (encodedBytes > 0) EncodeAddress(txt2_Str);
                Line(35, &frame);
                r = r + 1;
                At(txt_Str, static_cast<int32_t>(r)) = txt2_Str;
                Line(36, &frame);
            } else {
                fprintf(stderr, "linkatlasbuilder: %s line %d: address left out: %s\n", readfile_Str.c_str(),
                        gRun.listLine, AddressProblemText(problem));
                ++gRun.skipped;
            }
        }
        Line(37, &frame);
    }

    StopWhenNoAddress();
    Line(38, &frame);
    // Files the run writes: one per limit of addresses (there is at least one);
    // the size rule may add more.
    antalsitemaps = static_cast<int32_t>((r - 1) / gRun.perFile) + 1;
    gRun.lastmod = "<lastmod>" + Mid(txtdate_Str, 0, 10) + "</lastmod>";
    CheckIndexFits(antalsitemaps);
    Line(40, &frame);
    sitemapoutfile_Str = SitemapName(1);
    BeginWriting(outputFolder);
    StartFile();
    Line(41, &frame);
    KillFile(gRun.temp);
    Line(42, &frame);
    IniOpen(gRun.temp);
    Line(43, &frame);
    OpenSitemapChannel(sitemapoutfile_Str);
    gRun.writing = true;
    WriteHeader(45, &frame);

    Line(49, &frame);
    // Per address, only the location differs: the texts around it are made once.
    const SitemapTexts& texts = Texts();
    a = 1;
    DebugTableAdd(&frame, "a", kDebugNumber, &a);
    while (a <= r) {
        Line(50, &frame);
        RtString& address = At(txt_Str, static_cast<int32_t>(a));
        if (HasWebScheme(address)) {
            Line(51, &frame);
        } else {
            Line(52, &frame);
            PrependScheme(address);
            Line(53, &frame);
        }
        Line(55, &frame);
        Put(texts.urlStart);
        Line(56, &frame);
        Assign(gRun.work, "<loc>", 5);
        AppendXmlEscaped(gRun.work, address);
        Append(gRun.work, "</loc>", 6);
        Put(gRun.work);
        Line(57, &frame);
        Put(gRun.lastmod);
        Line(58, &frame);
        Put(texts.changefreq);
        Line(59, &frame);
        Put(texts.urlEnd);
        ++gRun.inFile;
        Line(61, &frame);
        if (a < r && FileIsFull(At(txt_Str, static_cast<int32_t>(a) + 1))) {
            Line(62, &frame);
            Put(Texts().urlsetEnd);
            Line(63, &frame);
            CloseFile(4);
            NoteFileDone();
            ShowProgress("%.0f of %.0f files written", gRun.filesStarted, antalsitemaps);
            Line(64, &frame);
            sitemapoutfile_Str = SitemapName(gRun.filesStarted + 1);
            // The files still needed for the addresses left, by their limit alone.
            antalsitemaps = std::max(antalsitemaps, gRun.filesStarted + static_cast<int32_t>(
                                                        (r - a + gRun.perFile - 1) / gRun.perFile));
            StartFile();
            Line(65, &frame);
            KillFile(gRun.temp);
            Line(66, &frame);
            IniOpen(gRun.temp);
            Line(67, &frame);
            OpenSitemapChannel(sitemapoutfile_Str);
            WriteHeader(69, &frame);
            Line(73, &frame);
        }
        Line(75, &frame);
        a = a + 1;
    }
    DebugTableRemove(&frame, &a);

    Line(77, &frame);
    Put(Texts().urlsetEnd);
    Line(78, &frame);
    CloseFile(4);
    NoteFileDone();
    antalsitemaps = gRun.filesStarted;
    WriteIndex();
    MoveIntoPlace();
    gRun.writing = false;
    ClearProgress();
    FindStaleSitemaps();
    if (!gRun.quiet) {
        printf("linkatlasbuilder: %.0f address%s written to %s", r, r == 1 ? "" : "es", gRun.summary.c_str());
        if (gRun.skipped > 0) printf("; %d left out", gRun.skipped);
        if (!gRun.indexBase.empty()) printf("; listed in %s", gRun.indexName.c_str());
        if (!gRun.stale.empty()) printf("; %s left from an earlier run", gRun.stale.c_str());
        if (gRun.indexBase.empty() && gRun.filesStarted > 1)
            printf("; --index BASE lists them in one index file");
        printf("\n");
    }
    DebugLeaveRoutine();
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

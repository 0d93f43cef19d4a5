// sitemap_program.cpp - linkatlasbuilder: turns urllist.txt (one web address a
// line) into sitemap files, sitemap.xml, sitemap2.xml, ..., at most 50,000
// addresses each.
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
//
// Depends on: app/frame, runtime/core (strings, arrays, Mod), runtime/diag,
// runtime/files (channels, KillFile, IniOpen), runtime/platform (PlatformInfo).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/frame/frame.h"
#include "app/sitemap/sitemap_address.h"
#include "host/host_folders.h"
#include "runtime/core/numbers.h"
#include "runtime/core/rt_array.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"
#include "runtime/diag/errors.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/filesystem.h"
#include "runtime/files/ini.h"
#include "runtime/platform/platform_info.h"

namespace {
// Static initialisation of the program: depth, block and global table first.
DebugProgramStart gProgramStart;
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

constexpr int32_t kPerFile = 50000;
constexpr int32_t kNoAddressStatus = 4;  // exit status when the list gives nothing to write

// The web address of the program's maker, shown in every file's comment line.
constexpr const char* kMakerAddress = "https://linkatlas.example.org/";
constexpr const char* kHostId = "5a17e2c4";

// Work state of the builder beyond the program's own variables.
struct SitemapRun {
    int32_t listLine;        // physical line of urllist.txt just read (1-based)
    int32_t skipped;         // addresses left out
    int32_t inFile;          // addresses written to the current file
    bool zeroByte;           // the line just read held a zero byte
    bool overLong;           // ... ran past the longest address that can be written
    bool blankTail;          // ... had blanks past that length, which were not kept
    bool writing;            // a sitemap file is open on channel 4
    RtString folder;         // the working folder, for messages
    RtString work;           // reused text of one output line
    RtString piece;          // reused continuation piece of a long line
    RtString summary;        // "sitemap.xml (50000), ..."
};
SitemapRun gRun;

inline void Line(int32_t n, DebugVariableTable* frame) { LineHook(0, n, frame); }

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

// Why a file could not be opened, in words.
const char* OpenFailureText(const char* path, bool forWriting) {
    HostFileInfo info;
    if (!HostPathInfo(path, &info)) return forWriting ? HostErrorText(info.error) : "no such file";
    if (info.kind == kHostNodeFolder) return "it is a folder";
    return forWriting ? "it cannot be written" : "it cannot be read";
}

void FailOnFile(const char* what, const RtString& name, bool forWriting) {
    fprintf(stderr, "linkatlasbuilder: cannot %s %s in %s: %s\n", what, name.c_str(), FolderText(),
            OpenFailureText(name.c_str(), forWriting));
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
    WriteLine(4, Texts().xmlDeclaration);
    Line(first + 1, frame);
    SetText(gRun.work, "<!-- created with Free linkatlas builder ");
    gRun.work += kMakerAddress;
    gRun.work += " adwords AND Search engine optimization(seo) &  linkatlas builder -->";
    WriteLine(4, gRun.work);
    Line(first + 2, frame);
    WriteLine(4, Texts().urlsetStart);
}

// A sitemap whose lines cannot all reach the disk ends the program with
// status 3 inside the file commands; this says which file it was.
void ReportUnwrittenSitemap() {
    if (ExitStatus() != kErrNoSuchFile || !gRun.writing) return;
    fprintf(stderr, "linkatlasbuilder: cannot write %s in %s: the file could not be written completely\n",
            sitemapoutfile_Str.c_str(), gRun.folder.c_str());
    fflush(stderr);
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

    Line(10, &frame);
    Line(11, &frame);
    Dim(txt_Str, 5000000, 0, 0, 0);
    for (int32_t n = 12; n <= 20; ++n) Line(n, &frame);
    Line(24, &frame);
    {
        RtString key("TIME");
        txtdate_Str = PlatformInfo(key);
    }
    Line(25, &frame);
    txtdate_Str = Mid(txtdate_Str, 0, 10);  // "YYYY-MM-DD" of "YYYY-MM-DD hh:mm:ss"
    Line(28, &frame);
    readfile_Str = "urllist.txt";
    Line(29, &frame);
    r = 0;
    Line(30, &frame);
    if (OpenFile(1, readfile_Str, 1) == 0) FailOnFile("read the address list", readfile_Str, false);

    for (;;) {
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
    // Files the run writes: one per 50,000 addresses (there is at least one).
    antalsitemaps = static_cast<int32_t>((r - 1) / kPerFile) + 1;
    Line(40, &frame);
    sitemapoutfile_Str = "sitemap.xml";
    Line(41, &frame);
    KillFile(sitemapoutfile_Str);
    Line(42, &frame);
    IniOpen(sitemapoutfile_Str);
    Line(43, &frame);
    if (OpenFile(4, sitemapoutfile_Str, 0) == 0) FailOnFile("write", sitemapoutfile_Str, true);
    gRun.folder = GetCurrentDir();
    gRun.writing = true;
    atexit(ReportUnwrittenSitemap);
    WriteHeader(45, &frame);

    Line(49, &frame);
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
        WriteLine(4, Texts().urlStart);
        Line(56, &frame);
        SetText(gRun.work, "<loc>");
        AppendXmlEscaped(gRun.work, At(txt_Str, static_cast<int32_t>(a)));
        gRun.work += "</loc>";
        WriteLine(4, gRun.work);
        Line(57, &frame);
        SetText(gRun.work, "<lastmod>");
        gRun.work += txtdate_Str;
        gRun.work += "</lastmod>";
        WriteLine(4, gRun.work);
        Line(58, &frame);
        WriteLine(4, Texts().changefreq);
        Line(59, &frame);
        WriteLine(4, Texts().urlEnd);
        ++gRun.inFile;
        Line(61, &frame);
        if (Mod(static_cast<int32_t>(a), kPerFile) == 0 && a < r) {
            Line(62, &frame);
            WriteLine(4, Texts().urlsetEnd);
            Line(63, &frame);
            CloseFile(4);
            NoteFileDone();
            Line(64, &frame);
            sitemapoutfile_Str = Concat("sitemap", static_cast<int32_t>(a / kPerFile + 1)) + ".xml";
            Line(65, &frame);
            KillFile(sitemapoutfile_Str);
            Line(66, &frame);
            IniOpen(sitemapoutfile_Str);
            Line(67, &frame);
            if (OpenFile(4, sitemapoutfile_Str, 0) == 0) FailOnFile("write", sitemapoutfile_Str, true);
            WriteHeader(69, &frame);
            Line(73, &frame);
        }
        Line(75, &frame);
        a = a + 1;
    }
    DebugTableRemove(&frame, &a);

    Line(77, &frame);
    WriteLine(4, Texts().urlsetEnd);
    Line(78, &frame);
    CloseFile(4);
    gRun.writing = false;
    NoteFileDone();
    printf("linkatlasbuilder: %.0f address%s written to %s", r, r == 1 ? "" : "es", gRun.summary.c_str());
    if (gRun.skipped > 0) printf("; %d left out", gRun.skipped);
    printf("\n");
    DebugLeaveRoutine();
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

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
// address that cannot stand in a valid sitemap is reported and left out; a
// missing list or an unwritable sitemap ends the run with a message and status 3.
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
constexpr int32_t kMaxPiece = 1024;  // ReadLine hands a longer line over in pieces of this size

// The web address of the program's maker, shown in every file's comment line.
constexpr const char* kMakerAddress = "https://linkatlas.example.org/";
constexpr const char* kHostId = "5a17e2c4";

// Work state of the builder beyond the program's own variables.
struct SitemapRun {
    int32_t listLine;        // physical line of urllist.txt just read (1-based)
    int32_t skipped;         // addresses left out
    int32_t inFile;          // addresses written to the current file
    bool zeroByte;           // the line just read held a zero byte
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

// Reads one piece with ReadLine into `into`; true when the piece ends in the
// middle of its line (ReadLine cuts lines at 1,024 bytes). Bytes consumed
// beyond the text and its line ending mean the line held a zero byte, which
// ReadLine's text stops at: the line is then marked as holding a control byte.
bool ReadPiece(RtString& into) {
    int64_t before = FilePosition(1);
    ReadLine(1, into);
    int64_t consumed = FilePosition(1) - before;
    bool zero = consumed > static_cast<int64_t>(into.length) + 2;
    if (zero) gRun.zeroByte = true;
    return consumed == kMaxPiece && (into.length == static_cast<uint32_t>(kMaxPiece) || zero);
}

// Line 33: one line of the list into txt2_Str, long lines joined again from
// their pieces, the CR of a CR LF ending cut at a piece border dropped, a
// byte-order mark at the start of the list and blanks and tabs around the
// address removed.
void ReadListLine() {
    gRun.zeroByte = false;
    bool more = ReadPiece(txt2_Str);
    while (more && EndOfFile(1) == 0) {
        more = ReadPiece(gRun.piece);
        txt2_Str += gRun.piece;
    }
    if (txt2_Str.length > 0 && txt2_Str.buffer[txt2_Str.length - 1] == '\r') Truncate(txt2_Str, txt2_Str.length - 1);
    if (++gRun.listLine == 1) DropByteOrderMark(txt2_Str);
    TrimBlanks(txt2_Str);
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
        if (txt2_Str != "") {
            AddressProblem problem = gRun.zeroByte ? AddressProblem::kControl : CheckAddress(txt2_Str);
            if (problem == AddressProblem::kNone) {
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

    Line(38, &frame);
    // Files the run writes: one per 50,000 addresses, and one for an empty list.
    antalsitemaps = r < 1 ? 1 : static_cast<int32_t>((r - 1) / kPerFile) + 1;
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

// sitemap_options.h - linkatlasbuilder's command-line options, read from the
// command line the runtime holds for the program.
//
// The command line is the process entry's form: arguments separated by blanks,
// an argument with blanks, tabs or quotes in double quotes with "\" before each
// quote and backslash inside. The first argument is the program itself.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

enum class SitemapAction {
    kRun,      // build the sitemaps
    kHelp,     // print the usage text on standard output
    kVersion,  // print the version on standard output
    kUsage,    // wrong usage: the problem and the short usage on standard error
};

// Most addresses one sitemap file may hold.
constexpr int32_t kMaxPerFile = 50000;

struct SitemapOptions {
    SitemapAction action = SitemapAction::kRun;
    bool quiet = false;
    bool gzip = false;                // --gzip: every file as .xml.gz
    int32_t perFile = kMaxPerFile;    // --limit: addresses per file, 1..kMaxPerFile
    RtString input;    // as given; "-" is standard input; empty: urllist.txt beside the program
    RtString output;   // as given; empty: the program's folder
    RtString date;     // --date: "YYYY-MM-DD", a real calendar day; empty: today
    RtString indexBase;  // --index: absolute http(s) address ending in "/", percent-encoded
                         // like a sitemap address; empty: no index
    RtString problem;  // kUsage: what is wrong, e.g. "unknown option -x"
};

// Reads the options from a command line. Never fails: a problem gives kUsage.
SitemapOptions ParseSitemapOptions(const RtString& commandLine);

// The next argument of the command line from byte `at` on, its quoting undone;
// false when no argument is left. `at` moves past it.
bool NextArgument(const RtString& commandLine, int32_t& at, RtString& argument);

// True for "YYYY-MM-DD" naming a day of the Gregorian calendar (year 0001 on).
bool IsCalendarDate(const RtString& text);

// A path named on the command line: an absolute path as it is, a relative one
// taken from `startFolder` (which ends in "/"); "-" names standard input.
RtString PathFromStartFolder(const RtString& path, const RtString& startFolder);

// The help text (standard output) and the two-line usage (standard error).
const char* SitemapHelpText();
const char* SitemapUsageText();

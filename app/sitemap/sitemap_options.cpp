// sitemap_options.cpp - linkatlasbuilder's command-line options: splitting the
// runtime's command line into arguments and reading the options from them.
#include "app/sitemap/sitemap_options.h"

namespace {

bool IsGap(char c) { return c == ' ' || c == '\t'; }

// "--name=value" / "--name": true when `arg` is the long option `name`, with
// `value` set to the part after "=" (and `inlineValue` telling whether there was one).
bool LongOption(const RtString& arg, const char* name, bool& inlineValue, RtString& value) {
    RtString n(name);
    if (arg == n) {
        inlineValue = false;
        return true;
    }
    RtString withEquals = n + "=";
    if (Mid(arg, 0, Len(withEquals)) != withEquals) return false;
    inlineValue = true;
    value = Mid(arg, Len(withEquals), Len(arg) - Len(withEquals));
    return true;
}

void Problem(SitemapOptions& o, const RtString& text) {
    if (o.action == SitemapAction::kUsage) return;  // the first problem is the one shown
    o.action = SitemapAction::kUsage;
    o.problem = text;
}

}  // namespace

bool NextArgument(const RtString& line, int32_t& at, RtString& argument) {
    int32_t n = Len(line);
    while (at < n && IsGap(line.buffer[at])) ++at;
    if (at >= n) return false;
    argument = RtString();
    bool quoted = false;
    int32_t runStart = at;  // start of the bytes not yet copied
    for (; at < n; ++at) {
        char c = line.buffer[at];
        if (!quoted && IsGap(c)) break;
        if (c == '"') {
            argument += Mid(line, runStart, at - runStart);
            quoted = !quoted;
            runStart = at + 1;
        } else if (quoted && c == '\\' && at + 1 < n) {
            argument += Mid(line, runStart, at - runStart);
            runStart = ++at;  // the escaped byte starts the next run
        }
    }
    argument += Mid(line, runStart, at - runStart);
    return true;
}

SitemapOptions ParseSitemapOptions(const RtString& line) {
    SitemapOptions o;
    int32_t at = 0;
    RtString arg;
    if (!NextArgument(line, at, arg)) return o;  // the program's own name
    bool haveInput = false, haveOutput = false;
    while (NextArgument(line, at, arg)) {
        bool inlineValue = false;
        RtString value;
        bool isInput = arg == "-i" || LongOption(arg, "--input", inlineValue, value);
        bool isOutput = !isInput && (arg == "-o" || LongOption(arg, "--output", inlineValue, value));
        if (isInput || isOutput) {
            const char* shown = isInput ? "--input" : "--output";
            if (!inlineValue && !NextArgument(line, at, value)) {
                Problem(o, RtString(shown) + " needs a " + (isInput ? "file" : "folder"));
                break;
            }
            if (value.empty()) Problem(o, RtString(shown) + " needs a " + (isInput ? "file" : "folder") + " name");
            bool& seen = isInput ? haveInput : haveOutput;
            if (seen) Problem(o, RtString(shown) + " is given twice");
            seen = true;
            (isInput ? o.input : o.output) = value;
        } else if (arg == "-q" || arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "-h" || arg == "--help") {
            if (o.action == SitemapAction::kRun) o.action = SitemapAction::kHelp;
        } else if (arg == "--version") {
            if (o.action == SitemapAction::kRun) o.action = SitemapAction::kVersion;
        } else if (Mid(arg, 0, 1) == "-" && Len(arg) > 1) {
            Problem(o, "unknown option " + arg);
        } else {
            Problem(o, "unexpected argument \"" + arg + "\" (the list is named with -i FILE)");
        }
    }
    return o;
}

RtString PathFromStartFolder(const RtString& path, const RtString& startFolder) {
    if (path == "-") return RtString("/dev/stdin");
    if (Mid(path, 0, 1) == "/") return path;
    return startFolder + path;
}

const char* SitemapHelpText() {
    return "usage: linkatlasbuilder [-i FILE] [-o FOLDER] [-q]\n"
           "       linkatlasbuilder --help | --version\n"
           "\n"
           "Turns a list of web addresses, one a line, into sitemap files of the\n"
           "Sitemaps protocol 0.9: sitemap.xml, sitemap2.xml, ... with at most\n"
           "50,000 addresses each.\n"
           "\n"
           "  -i, --input FILE     the list (default: urllist.txt beside the program;\n"
           "                       - reads standard input)\n"
           "  -o, --output FOLDER  where the sitemaps go (default: the program's folder)\n"
           "  -q, --quiet          no summary and no \"exit\" line; problems are still\n"
           "                       reported on standard error\n"
           "  -h, --help           show this text\n"
           "      --version        show the version\n"
           "\n"
           "The new sitemaps are written under temporary names and take the place of\n"
           "the old ones only when all of them are complete; after a failure the old\n"
           "ones stay as they were. Relative names are taken from the folder the\n"
           "command is started in.\n"
           "\n"
           "Exit status: 0 done; 2 wrong usage; 3 the list cannot be read or a sitemap\n"
           "cannot be written; 9 more than 4,999,999 addresses.\n";
}

const char* SitemapUsageText() {
    return "usage: linkatlasbuilder [-i FILE] [-o FOLDER] [-q]\n"
           "       linkatlasbuilder --help | --version\n";
}

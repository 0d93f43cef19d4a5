// sitemap_options.cpp - linkatlasbuilder's command-line options: splitting the
// runtime's command line into arguments and reading the options from them.
#include "app/sitemap/sitemap_options.h"

#include "app/sitemap/sitemap_address.h"

namespace {

bool IsGap(char c) { return c == ' ' || c == '\t'; }

// "--name=value" / "--name": true when `arg` is the long option `name`, with
// `value` set to the part after "=" (and `inlineValue` telling whether there was one).
bool LongOption(const RtString& arg, const char* name, bool& inlineValue, RtString& value) {
    // Matches either the bare name or the name followed by "=", so "--input=a.txt" gives value
    // "a.txt" while "--inputs" matches neither form; "--input=" matches with an empty value, which
    // the caller reports as empty.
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
    // Keeping the first problem also means a later unknown option cannot hide an earlier one. Any
    // problem replaces a pending kHelp or kVersion, because only kUsage returns early here.
    if (o.action == SitemapAction::kUsage) return;  // the first problem is the one shown
    o.action = SitemapAction::kUsage;
    o.problem = text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The options that take a value, in the order of ValueKind.
enum class ValueKind { kInput, kOutput, kLimit, kDate, kIndex };
struct ValueOption {
    const char* shortName;  // null when there is none
    const char* longName;
    const char* missing;    // "--input needs a file"
    const char* empty;      // "--input needs a file name"
};
// The order of the entries must follow ValueKind, since ParseSitemapOptions casts an entry's index
// to ValueKind.
constexpr ValueOption kValueOptions[] = {
    {"-i", "--input", "a file", "a file name"},
    {"-o", "--output", "a folder", "a folder name"},
    {nullptr, "--limit", "a number", "a number"},
    {nullptr, "--date", "a date", "a date"},
    {nullptr, "--index", "an address", "an address"},
};
constexpr int32_t kValueOptionCount = static_cast<int32_t>(sizeof kValueOptions / sizeof kValueOptions[0]);

// The longest file name an index can name: the last sitemap of the longest
// list, one address a file, compressed.
constexpr const char* kLongestListedName = "sitemap4999999.xml.gz";

// --limit N: 1 to 50,000, digits only.
bool ReadLimit(const RtString& value, int32_t& perFile) {
    // Returns false on empty text, any non-digit, or a value outside 1..kMaxPerFile. The check
    // inside the loop stops k before it can overflow, so "99999999999" fails at its sixth digit.
    // Leading zeros are accepted: "00012" gives 12.
    int32_t n = Len(value);
    if (n == 0) return false;
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!IsDigit(value.buffer[i])) return false;
        k = k * 10 + (value.buffer[i] - '0');
        if (k > kMaxPerFile) return false;
    }
    if (k < 1 || k > kMaxPerFile) return false;
    perFile = k;
    return true;
}

// --index BASE: an absolute http or https address with a host, no query and
// no fragment (a file name must end its path), that stays a valid sitemap
// address with any file name after it. Returns why not, or null; `base`
// receives the address with a final "/", percent-encoded like an address.
const char* ReadIndexBase(const RtString& value, RtString& base) {
    if (!HasWebScheme(value)) return "not an http:// or https:// address";
    int32_t hostAt = value.buffer[4] == ':' ? 7 : 8;
    int32_t n = Len(value);
    if (hostAt >= n || value.buffer[hostAt] == '/') return "no host";
    for (int32_t i = 0; i < n; ++i)
        if (value.buffer[i] == '?' || value.buffer[i] == '#') return "a query or a fragment (a file name must end its path)";
    base = value;
    // n is at least 8 at this point, so the last byte exists.
    if (value.buffer[n - 1] != '/') base += "/";
    uint32_t encodedBytes = 0;
    // Checking with the longest name an index can list means the shorter names stay within the
    // length limit too.
    AddressProblem problem = CheckAddress(base + kLongestListedName, &encodedBytes);
    if (problem != AddressProblem::kNone) {
        // The text is static so that the pointer returned here stays valid after the function
        // returns; the next failing call overwrites it.
        static RtString why;
        why = RtString("with a sitemap's name after it, ") + AddressProblemText(problem);
        return why.c_str();
    }
    if (encodedBytes > 0) EncodeAddress(base);
    return nullptr;
}

void TakeValue(SitemapOptions& o, ValueKind kind, const RtString& value) {
    switch (kind) {
    case ValueKind::kInput: o.input = value; break;
    case ValueKind::kOutput: o.output = value; break;
    case ValueKind::kLimit:
        // An empty value is skipped here because ParseSitemapOptions has already reported it as
        // empty.
        if (!value.empty() && !ReadLimit(value, o.perFile))
            Problem(o, "--limit takes a number from 1 to 50000, not \"" + value + "\"");
        break;
    case ValueKind::kDate:
        if (!value.empty() && !IsCalendarDate(value))
            Problem(o, "--date takes a day as YYYY-MM-DD, not \"" + value + "\"");
        o.date = value;
        break;
    case ValueKind::kIndex:
        if (value.empty()) break;
        if (const char* why = ReadIndexBase(value, o.indexBase))
            Problem(o, "--index \"" + value + "\": " + why + "; it takes the absolute address the sitemaps are served from");
        break;
    }
}

}  // namespace

bool NextArgument(const RtString& line, int32_t& at, RtString& argument) {
    int32_t n = Len(line);
    while (at < n && IsGap(line.buffer[at])) ++at;
    if (at >= n) return false;
    argument = RtString();
    bool quoted = false;
    // Bytes are copied in runs between quotes and escapes. For example, a"b c"d gives ab cd, and
    // "x\"y" gives x"y.
    int32_t runStart = at;  // start of the bytes not yet copied
    for (; at < n; ++at) {
        char c = line.buffer[at];
        // Inside quotes a gap does not end the argument. A quote that is never closed takes the
        // rest of the line.
        if (!quoted && IsGap(c)) break;
        if (c == '"') {
            argument += Mid(line, runStart, at - runStart);
            quoted = !quoted;
            runStart = at + 1;
        } else if (quoted && c == '\\' && at + 1 < n) {
            argument += Mid(line, runStart, at - runStart);
            // The escaped byte starts the next run, and the loop's ++at steps past it, so an
            // escaped quote is never taken as a closing quote.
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
    // An empty command line gives the defaults with kRun.
    if (!NextArgument(line, at, arg)) return o;  // the program's own name
    // One flag per value option, so a repeat is reported while its later value is still taken.
    bool seen[kValueOptionCount] = {};
    while (NextArgument(line, at, arg)) {
        bool inlineValue = false;
        RtString value;
        int32_t which = -1;
        for (int32_t i = 0; i < kValueOptionCount && which < 0; ++i) {
            const ValueOption& v = kValueOptions[i];
            // A short name must match exactly. The loop ends at the first option whose short or
            // long name matches.
            if ((v.shortName && arg == v.shortName) || LongOption(arg, v.longName, inlineValue, value)) which = i;
        }
        if (which >= 0) {
            const ValueOption& v = kValueOptions[which];
            // Without "=", the next argument is the value whatever it looks like, so in "-o -q"
            // the output folder is "-q".
            if (!inlineValue && !NextArgument(line, at, value)) {
                Problem(o, RtString(v.longName) + " needs " + v.missing);
                // No argument is left to read, so the loop ends.
                break;
            }
            if (value.empty()) Problem(o, RtString(v.longName) + " needs " + v.empty);
            if (seen[which]) Problem(o, RtString(v.longName) + " is given twice");
            seen[which] = true;
            TakeValue(o, static_cast<ValueKind>(which), value);
        } else if (arg == "-q" || arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--gzip") {
            o.gzip = true;
        } else if (arg == "-h" || arg == "--help") {
            // Help and version replace only kRun, so a problem found earlier stays, and between
            // them the first one given wins.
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

bool IsCalendarDate(const RtString& text) {
    // The length and dash checks come first, so the digit loops below never read past byte 9.
    if (Len(text) != 10 || text.buffer[4] != '-' || text.buffer[7] != '-') return false;
    int32_t parts[3] = {0, 0, 0};
    const int32_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int32_t p = 0; p < 3; ++p)
        for (int32_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (!IsDigit(text.buffer[i])) return false;
            parts[p] = parts[p] * 10 + (text.buffer[i] - '0');
        }
    int32_t year = parts[0], month = parts[1], day = parts[2];
    // Month is checked to be 1..12 before it indexes kDays.
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 2000-02-29 passes, while 1900-02-29 fails because 1900 is divisible by
    // 100 but not by 400.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

RtString PathFromStartFolder(const RtString& path, const RtString& startFolder) {
    if (path == "-") return RtString("/dev/stdin");
    if (Mid(path, 0, 1) == "/") return path;
    // Plain concatenation, so startFolder must end in "/".
    return startFolder + path;
}

const char* SitemapHelpText() {
    return "usage: linkatlasbuilder [-i FILE] [-o FOLDER] [-q] [--gzip] [--index BASE]\n"
           "                        [--limit N] [--date YYYY-MM-DD]\n"
           "       linkatlasbuilder --help | --version\n"
           "\n"
           "Turns a list of web addresses, one a line, into sitemap files of the\n"
           "Sitemaps protocol 0.9: sitemap.xml, sitemap2.xml, ... with at most\n"
           "50,000 addresses and 52,428,800 bytes each.\n"
           "\n"
           "  -i, --input FILE     the list (default: urllist.txt beside the program;\n"
           "                       - reads standard input)\n"
           "  -o, --output FOLDER  where the sitemaps go (default: the program's folder)\n"
           "  -q, --quiet          no summary and no \"exit\" line; problems are still\n"
           "                       reported on standard error\n"
           "      --gzip           write every file compressed, as .xml.gz\n"
           "      --index BASE     also write sitemap_index.xml, naming every file as\n"
           "                       BASE + its name (BASE: the http:// or https://\n"
           "                       address the sitemaps are served from)\n"
           "      --limit N        at most N addresses a file (1 to 50000)\n"
           "      --date DATE      the date of every entry, YYYY-MM-DD (default: today)\n"
           "  -h, --help           show this text\n"
           "      --version        show the version\n"
           "\n"
           "The new files are written under temporary names and take the place of\n"
           "the old ones only when all of them are complete; after a failure the old\n"
           "ones stay as they were. Relative names are taken from the folder the\n"
           "command is started in.\n"
           "\n"
           "Exit status: 0 done; 2 wrong usage; 3 the list cannot be read or a sitemap\n"
           "cannot be written; 4 no address to write; 9 more than 4,999,999 addresses.\n";
}

// The same first three lines as SitemapHelpText, kept apart for the short form shown with a
// problem.
const char* SitemapUsageText() {
    return "usage: linkatlasbuilder [-i FILE] [-o FOLDER] [-q] [--gzip] [--index BASE]\n"
           "                        [--limit N] [--date YYYY-MM-DD]\n"
           "       linkatlasbuilder --help | --version\n";
}

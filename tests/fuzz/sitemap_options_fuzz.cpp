// sitemap_options_fuzz.cpp - linkatlasbuilder's command-line reading on any
// bytes: splitting must end, never read outside the line, and give back
// arguments no longer than the line; reading the options must decide on one
// action and name the problem of a wrong command line; a run gets only values
// it can use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/sitemap/sitemap_address.h"
#include "app/sitemap/sitemap_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    RtString line(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    int32_t at = 0;
    RtString argument;
    int32_t previous = -1;
    while (NextArgument(line, at, argument)) {
        if (at <= previous || at > Len(line) || Len(argument) > Len(line)) abort();
        previous = at;
    }
    SitemapOptions o = ParseSitemapOptions(line);
    if ((o.action == SitemapAction::kUsage) != !o.problem.empty()) abort();
    if (o.action != SitemapAction::kRun) return 0;
    // What a run is given is always usable: a limit in range, a real date, an
    // index address that is a valid sitemap address with any name after it.
    if (o.perFile < 1 || o.perFile > kMaxPerFile) abort();
    if (!o.date.empty() && !IsCalendarDate(o.date)) abort();
    if (!o.indexBase.empty()) {
        if (!HasWebScheme(o.indexBase) || Mid(o.indexBase, Len(o.indexBase) - 1, 1) != "/") abort();
        uint32_t encodedBytes = 0;
        if (CheckAddress(o.indexBase + "sitemap4999999.xml.gz", &encodedBytes) != AddressProblem::kNone ||
            encodedBytes != 0)
            abort();
    }
    return 0;
}

// sitemap_baseline.cpp - the least a sitemap writer must do, as the reference
// for linkatlasbuilder's speed: read urllist.txt with one buffered stream and
// write the same sitemap bytes (same header, entries, 50,000 per file, CR LF)
// with one buffered stream per file. No checks, no escaping: the benchmark's
// list needs none.
//
//   sitemap_baseline   (in the folder that holds urllist.txt)
#include <ctime>
#include <fstream>
#include <string>

namespace {
const char* kHead =
    "<?xml version='1.0' encoding='utf-8'?>\r\n"
    "<!-- created with Free linkatlas builder https://linkatlas.example.org/ adwords AND Search "
    "engine optimization(seo) &  linkatlas builder -->\r\n"
    "<urlset xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'>\r\n";

std::string FileName(int k) { return k == 1 ? "sitemap.xml" : "sitemap" + std::to_string(k) + ".xml"; }
}  // namespace

int main() {
    char date[16];
    time_t now = time(nullptr);
    tm t;
    localtime_r(&now, &t);
    strftime(date, sizeof date, "%Y-%m-%d", &t);
    std::string lastmod = std::string("<lastmod>") + date + "</lastmod>\r\n";

    std::ifstream in("urllist.txt", std::ios::binary);
    std::ofstream out(FileName(1), std::ios::binary | std::ios::trunc);
    out << kHead;
    int inFile = 0, files = 1;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (inFile == 50000) {
            out << "</urlset> \r\n";
            out.close();
            out.open(FileName(++files), std::ios::binary | std::ios::trunc);
            out << kHead;
            inFile = 0;
        }
        out << "<url>\r\n<loc>" << line << "</loc>\r\n" << lastmod
            << "<changefreq>monthly</changefreq>\r\n</url>\r\n";
        ++inFile;
    }
    out << "</urlset> \r\n";
    return out ? 0 : 1;
}

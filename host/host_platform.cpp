// host_platform.cpp - machine and user facts on Linux: XDG folders, statvfs,
// /sys/class/power_supply, locale variables mapped to language identifiers.
#include "host/host_platform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// ---- folders ----------------------------------------------------------------

// An environment variable usable as a folder: set, not empty, absolute (the
// XDG rules ignore relative values).
const char* AbsoluteEnv(const char* name) {
    const char* v = getenv(name);
    return (v && v[0] == '/') ? v : nullptr;
}

// out = a + b with trailing "/" of a removed (a lone "/" stays); false when the
// result does not fit a path buffer.
bool JoinFolder(char* out, const char* a, const char* b) {
    size_t na = strlen(a);
    while (na > 1 && a[na - 1] == '/') --na;
    // For a="/" and b="/Documents", na becomes 0 and the result is "/Documents", not
    // "//Documents". For a="/home/u//", the loop above leaves "/home/u".
    if (na == 1 && a[0] == '/' && b[0] == '/') na = 0;  // "/" + "/x" is "/x"
    size_t nb = strlen(b);
    // The check uses >= so the terminator still fits. A 1023-byte result is accepted, and 1024 is
    // refused with out = "".
    if (na + nb >= kPathMax) { out[0] = 0; return false; }
    memcpy(out, a, na);
    memcpy(out + na, b, nb);
    out[na + nb] = 0;
    return true;
}

// mkdir -p with mode 0700 for the folders that are missing.
void MakeFolders(const char* path) {
    char part[kPathMax];
    size_t n = strlen(path);
    // The loop stops at each "/" after the first byte and at the end. "/a/b" makes "/a" and then
    // "/a/b", and the root itself is never made.
    for (size_t i = 1; i <= n; ++i) {
        if (i < n && path[i] != '/') continue;
        memcpy(part, path, i);
        part[i] = 0;
        // The walk stops at the first real failure, since no deeper folder can be made under a
        // parent that is missing.
        if (mkdir(part, 0700) != 0 && errno != EEXIST) return;
    }
}

// ---- small files ------------------------------------------------------------

// Reads up to size-1 bytes of a small file as text, trailing blanks and line
// ends removed. False when it cannot be read.
bool ReadSmallFile(const char* path, char* out, size_t size) {
    // O_CLOEXEC keeps the descriptor out of child processes started later.
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // One read only, so a longer file is cut at size-1 bytes. The last byte is kept for the
    // terminator.
    ssize_t n = read(fd, out, size - 1);
    close(fd);
    if (n < 0) return false;
    while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == '\r' || out[n - 1] == ' ')) --n;
    out[n] = 0;
    return true;
}

// Charge of one power-supply entry when it is a battery, else -1.
int32_t BatteryCharge(const char* folder, const char* entry) {
    char path[kPathMax], text[64];
    // An entry whose path does not fit is treated as no battery.
    if (snprintf(path, sizeof path, "%s/%s/type", folder, entry) >= static_cast<int>(sizeof path))
        return -1;
    // Trailing line ends were stripped, so the type must read exactly "Battery".
    if (!ReadSmallFile(path, text, sizeof text) || strcmp(text, "Battery") != 0) return -1;
    snprintf(path, sizeof path, "%s/%s/capacity", folder, entry);
    if (!ReadSmallFile(path, text, sizeof text) || text[0] == 0) return -1;
    char* end = nullptr;
    // The whole text must be a number. "87" gives 87, "87%" or a negative value gives -1, and 120
    // is clamped to 100.
    long v = strtol(text, &end, 10);
    if (*end != 0 || v < 0) return -1;
    return v > 100 ? 100 : static_cast<int32_t>(v);
}

// ---- locale names -------------------------------------------------------------

struct LocaleEntry {
    const char* language;   // ISO 639 code as locale names write it
    const char* territory;  // nullptr: the language's default
    const char* modifier;   // nullptr: any modifier
    uint16_t id;            // Windows language identifier
};

// Territory entries come before the language's default entry; modifier entries
// before the plain ones.
constexpr LocaleEntry kLocales[] = {
    {"af", nullptr, nullptr, 0x0436},
    {"ar", "IQ", nullptr, 0x0801}, {"ar", "EG", nullptr, 0x0C01}, {"ar", "LY", nullptr, 0x1001},
    {"ar", "DZ", nullptr, 0x1401}, {"ar", "MA", nullptr, 0x1801}, {"ar", "TN", nullptr, 0x1C01},
    {"ar", "OM", nullptr, 0x2001}, {"ar", "YE", nullptr, 0x2401}, {"ar", "SY", nullptr, 0x2801},
    {"ar", "JO", nullptr, 0x2C01}, {"ar", "LB", nullptr, 0x3001}, {"ar", "KW", nullptr, 0x3401},
    {"ar", "AE", nullptr, 0x3801}, {"ar", "BH", nullptr, 0x3C01}, {"ar", "QA", nullptr, 0x4001},
    {"ar", nullptr, nullptr, 0x0401},
    {"as", nullptr, nullptr, 0x044D},
    {"az", nullptr, "cyrillic", 0x082C}, {"az", nullptr, nullptr, 0x042C},
    {"be", nullptr, nullptr, 0x0423},
    {"bg", nullptr, nullptr, 0x0402},
    {"bn", "BD", nullptr, 0x0845}, {"bn", nullptr, nullptr, 0x0445},
    {"ca", nullptr, nullptr, 0x0403},
    {"cs", nullptr, nullptr, 0x0405},
    {"da", nullptr, nullptr, 0x0406},
    {"de", "CH", nullptr, 0x0807}, {"de", "AT", nullptr, 0x0C07}, {"de", "LU", nullptr, 0x1007},
    {"de", "LI", nullptr, 0x1407}, {"de", nullptr, nullptr, 0x0407},
    {"dv", nullptr, nullptr, 0x0465},
    {"el", nullptr, nullptr, 0x0408},
    {"en", "GB", nullptr, 0x0809}, {"en", "AU", nullptr, 0x0C09}, {"en", "CA", nullptr, 0x1009},
    {"en", "NZ", nullptr, 0x1409}, {"en", "IE", nullptr, 0x1809}, {"en", "ZA", nullptr, 0x1C09},
    {"en", "JM", nullptr, 0x2009}, {"en", "BZ", nullptr, 0x2809}, {"en", "TT", nullptr, 0x2C09},
    {"en", "ZW", nullptr, 0x3009}, {"en", "PH", nullptr, 0x3409}, {"en", "IN", nullptr, 0x4009},
    {"en", "MY", nullptr, 0x4409}, {"en", "SG", nullptr, 0x4809}, {"en", nullptr, nullptr, 0x0409},
    {"es", "MX", nullptr, 0x080A}, {"es", "GT", nullptr, 0x100A}, {"es", "CR", nullptr, 0x140A},
    {"es", "PA", nullptr, 0x180A}, {"es", "DO", nullptr, 0x1C0A}, {"es", "VE", nullptr, 0x200A},
    {"es", "CO", nullptr, 0x240A}, {"es", "PE", nullptr, 0x280A}, {"es", "AR", nullptr, 0x2C0A},
    {"es", "EC", nullptr, 0x300A}, {"es", "CL", nullptr, 0x340A}, {"es", "UY", nullptr, 0x380A},
    {"es", "PY", nullptr, 0x3C0A}, {"es", "BO", nullptr, 0x400A}, {"es", "SV", nullptr, 0x440A},
    {"es", "HN", nullptr, 0x480A}, {"es", "NI", nullptr, 0x4C0A}, {"es", "PR", nullptr, 0x500A},
    {"es", "US", nullptr, 0x540A}, {"es", nullptr, nullptr, 0x0C0A},
    {"et", nullptr, nullptr, 0x0425},
    {"eu", nullptr, nullptr, 0x042D},
    {"fa", nullptr, nullptr, 0x0429},
    {"fi", nullptr, nullptr, 0x040B},
    {"fo", nullptr, nullptr, 0x0438},
    {"fr", "BE", nullptr, 0x080C}, {"fr", "CA", nullptr, 0x0C0C}, {"fr", "CH", nullptr, 0x100C},
    {"fr", "LU", nullptr, 0x140C}, {"fr", "MC", nullptr, 0x180C}, {"fr", nullptr, nullptr, 0x040C},
    {"gl", nullptr, nullptr, 0x0456},
    {"gu", nullptr, nullptr, 0x0447},
    {"he", nullptr, nullptr, 0x040D}, {"iw", nullptr, nullptr, 0x040D},
    {"hi", nullptr, nullptr, 0x0439},
    {"hr", "BA", nullptr, 0x101A}, {"hr", nullptr, nullptr, 0x041A},
    {"hu", nullptr, nullptr, 0x040E},
    {"hy", nullptr, nullptr, 0x042B},
    {"id", nullptr, nullptr, 0x0421}, {"in", nullptr, nullptr, 0x0421},
    {"is", nullptr, nullptr, 0x040F},
    {"it", "CH", nullptr, 0x0810}, {"it", nullptr, nullptr, 0x0410},
    {"ja", nullptr, nullptr, 0x0411},
    {"ka", nullptr, nullptr, 0x0437},
    {"kk", nullptr, nullptr, 0x043F},
    {"kn", nullptr, nullptr, 0x044B},
    {"ko", nullptr, nullptr, 0x0412},
    {"kok", nullptr, nullptr, 0x0457},
    {"ky", nullptr, nullptr, 0x0440},
    {"lt", nullptr, nullptr, 0x0427},
    {"lv", nullptr, nullptr, 0x0426},
    {"mk", nullptr, nullptr, 0x042F},
    {"ml", nullptr, nullptr, 0x044C},
    {"mn", nullptr, nullptr, 0x0450},
    {"mr", nullptr, nullptr, 0x044E},
    {"ms", "BN", nullptr, 0x083E}, {"ms", nullptr, nullptr, 0x043E},
    {"nb", nullptr, nullptr, 0x0414}, {"no", nullptr, nullptr, 0x0414},
    {"nn", nullptr, nullptr, 0x0814},
    {"nl", "BE", nullptr, 0x0813}, {"nl", nullptr, nullptr, 0x0413},
    {"or", nullptr, nullptr, 0x0448},
    {"pa", nullptr, nullptr, 0x0446},
    {"pl", nullptr, nullptr, 0x0415},
    {"pt", "PT", nullptr, 0x0816}, {"pt", nullptr, nullptr, 0x0416},
    {"ro", nullptr, nullptr, 0x0418},
    {"ru", nullptr, nullptr, 0x0419},
    {"sa", nullptr, nullptr, 0x044F},
    {"sk", nullptr, nullptr, 0x041B},
    {"sl", nullptr, nullptr, 0x0424},
    {"sq", nullptr, nullptr, 0x041C},
    {"sr", nullptr, "latin", 0x081A}, {"sr", nullptr, nullptr, 0x0C1A},
    {"sv", "FI", nullptr, 0x081D}, {"sv", nullptr, nullptr, 0x041D},
    {"sw", nullptr, nullptr, 0x0441},
    {"syr", nullptr, nullptr, 0x045A},
    {"ta", nullptr, nullptr, 0x0449},
    {"te", nullptr, nullptr, 0x044A},
    {"th", nullptr, nullptr, 0x041E},
    {"tr", nullptr, nullptr, 0x041F},
    {"tt", nullptr, nullptr, 0x0444},
    {"uk", nullptr, nullptr, 0x0422},
    {"ur", "IN", nullptr, 0x0820}, {"ur", nullptr, nullptr, 0x0420},
    {"uz", nullptr, "cyrillic", 0x0843}, {"uz", nullptr, nullptr, 0x0443},
    {"vi", nullptr, nullptr, 0x042A},
    {"zh", "TW", nullptr, 0x0404}, {"zh", "HK", nullptr, 0x0C04}, {"zh", "SG", nullptr, 0x1004},
    {"zh", "MO", nullptr, 0x1404}, {"zh", nullptr, nullptr, 0x0804},
};

// Returned for a missing or empty name, for "C" and "POSIX", and when no locale variable is set.
constexpr uint16_t kEnglishUnitedStates = 0x0409;

// Copies the bytes of name from `from` up to one of the stop characters.
const char* TakePart(const char* from, const char* stops, char* out, size_t size) {
    // The input is consumed up to the stop character even when out is full, so an overlong part is
    // cut to size-1 bytes. Parsing still resumes at the right separator.
    size_t n = 0;
    while (*from && !strchr(stops, *from)) {
        if (n + 1 < size) out[n++] = *from;
        ++from;
    }
    out[n] = 0;
    // Points at the stop character, or at the end of the name, so the caller can tell which part
    // follows.
    return from;
}

bool PartIs(const char* want, const char* have) {
    // A null entry part matches anything. This is why entries with a modifier must come before the
    // plain entry of the same language.
    return want == nullptr || strcasecmp(want, have) == 0;
}

}  // namespace

bool HostDocumentsFolder(char* out) {
    // Joining with "" only strips trailing slashes from the variable.
    if (const char* d = AbsoluteEnv("XDG_DOCUMENTS_DIR")) return JoinFolder(out, d, "");
    if (const char* home = AbsoluteEnv("HOME")) return JoinFolder(out, home, "/Documents");
    out[0] = 0;
    return false;
}

bool HostAppDataFolder(char* out) {
    char base[kPathMax];
    bool ok = false;
    if (const char* c = AbsoluteEnv("XDG_CONFIG_HOME")) ok = JoinFolder(base, c, "");
    else if (const char* home = AbsoluteEnv("HOME")) ok = JoinFolder(base, home, "/.config");
    // Either failure, no usable variable or a path too long for "/Zentrix", leaves out empty.
    if (!ok || !JoinFolder(out, base, "/Zentrix")) { out[0] = 0; return false; }
    // Failures are ignored here, and the path is returned even when the folder could not be made.
    MakeFolders(out);
    return true;
}

uint32_t HostFileSystemId() {
    struct statvfs st;
    if (statvfs("/", &st) != 0) return 0;
    uint64_t id = static_cast<uint64_t>(st.f_fsid);
    // The two 32-bit halves of the 64-bit id are XORed together.
    return static_cast<uint32_t>(id) ^ static_cast<uint32_t>(id >> 32);
}

int32_t HostBatteryPercentIn(const char* powerSupplyFolder) {
    DIR* dir = opendir(powerSupplyFolder);
    if (!dir) return -1;
    // The battery with the smallest name, so the answer does not depend on the
    // order the folder lists its entries in.
    char best[256] = "";
    int32_t charge = -1;
    while (dirent* e = readdir(dir)) {
        // This skips "." and "..", and also any hidden entry.
        if (e->d_name[0] == '.') continue;
        // Once a battery is known, entries that sort after it are skipped without reading their
        // files. For example, with BAT1 found first, BAT0 is still read and replaces it.
        if (charge >= 0 && strcmp(e->d_name, best) > 0) continue;
        int32_t c = BatteryCharge(powerSupplyFolder, e->d_name);
        if (c < 0) continue;
        charge = c;
        snprintf(best, sizeof best, "%s", e->d_name);
    }
    closedir(dir);
    return charge;
}

int32_t HostBatteryPercent() { return HostBatteryPercentIn("/sys/class/power_supply"); }

uint16_t LanguageIdFromLocaleName(const char* name) {
    if (!name || !*name) return kEnglishUnitedStates;
    // language[_territory][.codeset][@modifier]
    char language[16], territory[16], codeset[32], modifier[32];
    // These are cleared because they are compared against the table even when the name has no
    // territory or modifier. The codeset is parsed only to skip it.
    territory[0] = modifier[0] = 0;
    // "de_CH.UTF-8" splits into language "de", territory "CH" and codeset "UTF-8". "sr_RS@latin"
    // splits into "sr", "RS" and modifier "latin".
    const char* p = TakePart(name, "_.@", language, sizeof language);
    if (*p == '_') p = TakePart(p + 1, ".@", territory, sizeof territory);
    if (*p == '.') p = TakePart(p + 1, "@", codeset, sizeof codeset);
    // An empty stop set takes the rest of the name as the modifier.
    if (*p == '@') TakePart(p + 1, "", modifier, sizeof modifier);
    // The match is case-sensitive, unlike the table lookup below.
    if (strcmp(language, "C") == 0 || strcmp(language, "POSIX") == 0) return kEnglishUnitedStates;
    // The first matching entry wins. "de_CH" hits 0x0807 before the plain "de" entry, while
    // "de_DE" passes all the territory entries and gets 0x0407. "sr_RS" has no "latin" modifier,
    // so it falls to 0x0C1A.
    for (const LocaleEntry& e : kLocales) {
        if (strcasecmp(e.language, language) != 0) continue;
        if (e.territory && strcasecmp(e.territory, territory) != 0) continue;
        if (!PartIs(e.modifier, modifier)) continue;
        return e.id;
    }
    // Languages the table does not list get 0, not the default.
    return 0;
}

uint16_t HostUiLanguageId() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv(var);
        // The first set variable decides even when its name maps to 0. Later variables are not
        // tried then.
        if (v && *v) return LanguageIdFromLocaleName(v);
    }
    return kEnglishUnitedStates;
}

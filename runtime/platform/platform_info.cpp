// platform_info.cpp - PlatformInfo's keys and the algorithms behind "TIME",
// "LOCALE" and "ID".
#include "runtime/platform/platform_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <ctime>

#include "host/host_clock.h"
#include "host/host_files.h"
#include "host/host_folders.h"
#include "host/host_paths.h"
#include "host/host_platform.h"
#include "runtime/core/numbers.h"
#include "runtime/diag/end_program.h"
#include "runtime/platform/timer.h"

namespace {

struct PlatformState {
    const char* stamp;  // the program's build texts
    const char* hostId;
    const char* version;
    DisplayAnswers display;
};
// Every text starts as "" and both display entries as null, so "COMPILED", "HOSTID" and "VERSION"
// answer "" and "DPI" and "GLEXT:" take the fallbacks until the setters run.
PlatformState gPlatform = {"", "", "", {nullptr, nullptr}};

constexpr const char* kNoData = "NO_DATA";
constexpr int32_t kStandardDpi = 96;
constexpr const char* kDeviceIdLastResort = "FA17ED";
// The leading slash is needed because DeviceIdentifier appends this directly to the "APPDATA"
// folder text.
constexpr const char* kDeviceIdFile = "/zentrix.deviceid";

// ---- keys -------------------------------------------------------------------

bool StartsWith(const RtString& s, const char* prefix) {
    size_t n = strlen(prefix);
    // The length check comes first, so memcmp never reads past the end of a key shorter than the
    // prefix.
    return s.length >= n && memcmp(s.buffer, prefix, n) == 0;
}

// ---- hexadecimal ----------------------------------------------------------------

// Eight upper-case hex digits of v, least significant byte first.
void AppendHexLsbFirst(RtString& out, uint32_t v) {
    // The bytes are listed low byte first, so 0x0A0B0C0D is written as "0D0C0B0A".
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    out += BytesToHex(bytes, 4, true);
}

// ---- "TIME" -----------------------------------------------------------------------

RtString DateTimeText(bool utc) {
    std::tm parts;
    // A clock that the host cannot break into calendar fields gives "NO_DATA" rather than a
    // made-up date.
    if (!HostCalendar(HostWallSeconds(), utc, &parts)) return RtString(kNoData);
    return FormatDateTime(parts);
}

// ---- "LOCALE" -------------------------------------------------------------------

struct LanguageCode {
    uint16_t id;
    const char* code;  // the final two-letter code
};

// Language identifiers and the code each gives. 0x0409 (United States) giving
// "uk" and 0x0809 (United Kingdom) giving "us" is how the engine has always
// answered; programs compare against these texts.
constexpr LanguageCode kLanguageCodes[] = {
    {0x0436, "af"},
    {0x0401, "ar"}, {0x0801, "ar"}, {0x0C01, "ar"}, {0x1001, "ar"}, {0x1401, "ar"}, {0x1801, "ar"},
    {0x1C01, "ar"}, {0x2001, "ar"}, {0x2401, "ar"}, {0x2801, "ar"}, {0x2C01, "ar"}, {0x3001, "ar"},
    {0x3401, "ar"}, {0x3801, "ar"}, {0x3C01, "ar"}, {0x4001, "ar"},
    {0x044D, "as"},
    {0x042C, "az"}, {0x082C, "az"},
    {0x0423, "be"}, {0x0445, "be"},
    {0x0402, "bg"},
    {0x0403, "ca"},
    {0x0404, "ch"}, {0x0804, "ch"},
    {0x0405, "cs"},
    {0x0406, "da"},
    {0x0407, "de"}, {0x0807, "de"}, {0x0C07, "de"}, {0x1007, "de"}, {0x1407, "de"},
    {0x0465, "di"},
    {0x040A, "es"}, {0x080A, "es"}, {0x0C0A, "es"}, {0x100A, "es"}, {0x140A, "es"}, {0x180A, "es"},
    {0x1C0A, "es"}, {0x200A, "es"}, {0x240A, "es"}, {0x280A, "es"}, {0x2C0A, "es"}, {0x300A, "es"},
    {0x340A, "es"}, {0x380A, "es"}, {0x3C0A, "es"}, {0x400A, "es"}, {0x440A, "es"}, {0x480A, "es"},
    {0x4C0A, "es"}, {0x500A, "es"},
    {0x0425, "et"},
    {0x042D, "eu"},
    {0x0429, "fa"},
    {0x040B, "fi"},
    {0x0438, "fo"},
    {0x040C, "fr"}, {0x080C, "fr"}, {0x0C0C, "fr"}, {0x100C, "fr"}, {0x140C, "fr"}, {0x180C, "fr"},
    {0x0456, "gl"},
    {0x0408, "gr"},
    {0x0447, "gu"},
    {0x040D, "he"},
    {0x0439, "hi"},
    {0x041A, "hr"},
    {0x040E, "hu"},
    {0x042B, "hy"},
    {0x0421, "in"},
    {0x040F, "is"},
    {0x0410, "it"}, {0x0810, "it"},
    {0x0411, "jp"},
    {0x0437, "ka"}, {0x044B, "ka"},
    {0x043F, "kk"},
    {0x0457, "kn"},
    {0x0412, "ko"},
    {0x0440, "ky"},
    {0x0427, "lt"}, {0x0827, "lt"},
    {0x0426, "lv"},
    {0x044C, "ma"}, {0x044E, "ma"},
    {0x042F, "mk"},
    {0x0450, "mo"},
    {0x043E, "ms"}, {0x083E, "ms"},
    {0x0413, "nl"}, {0x0813, "nl"},
    {0x0414, "no"}, {0x0814, "no"},
    {0x0448, "or"},
    {0x0446, "pa"},
    {0x0415, "pl"},
    {0x0416, "pt"}, {0x0816, "pt"},
    {0x0418, "ro"},
    {0x0419, "ru"},
    {0x044F, "sa"},
    {0x041B, "sk"},
    {0x0424, "sl"},
    {0x041C, "sq"},
    {0x081A, "sr"}, {0x0C1A, "sr"},
    {0x041D, "sv"}, {0x081D, "sv"},
    {0x0441, "sw"},
    {0x045A, "sy"},
    {0x0449, "ta"},
    {0x044A, "te"},
    {0x041E, "th"},
    {0x041F, "tr"},
    {0x0444, "tt"},
    {0x0409, "uk"}, {0x0422, "uk"},
    {0x0420, "ur"}, {0x0820, "ur"},
    {0x0809, "us"}, {0x0C09, "us"}, {0x1009, "us"}, {0x1409, "us"}, {0x1809, "us"}, {0x1C09, "us"},
    {0x2009, "us"}, {0x2409, "us"}, {0x2809, "us"}, {0x2C09, "us"}, {0x3009, "us"}, {0x3409, "us"},
    {0x0443, "uz"}, {0x0843, "uz"},
    {0x042A, "vi"},
    {0x0C04, "zh"}, {0x1004, "zh"}, {0x1404, "zh"},
};

// ---- "ID" ---------------------------------------------------------------------------

bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The identifier stored in the file, blanks and line ends at both ends removed;
// empty when the file is missing, unreadable or blank.
RtString ReadDeviceIdFile(const char* path) {
    RtString id;
    HostOpenError error;
    // A missing file and a file that cannot be opened both return the empty id, which sends
    // DeviceIdentifier on to make a new one.
    int fd = HostOpenExclusive(path, kHostOpenRead, &error);
    if (fd < 0) return id;
    int64_t size = HostFileSize(fd);
    // Zero-length files skip the read and come out empty; sizes that do not fit the string's
    // 32-bit length are treated the same way.
    if (size > 0 && size < INT32_MAX) {
        char* bytes = WritableBuffer(id, static_cast<uint32_t>(size));
        int64_t got = HostRead(fd, bytes, static_cast<size_t>(size));
        // A failed read (a negative result) is cut to zero, so the id stays empty and the
        // terminator lands at index 0.
        bytes[got > 0 ? got : 0] = 0;
        id.length = static_cast<uint32_t>(got > 0 ? got : 0);
    }
    HostCloseExclusive(fd);
    // Trimming works on indices and copies only the middle, so a file holding "AB12\n" yields
    // "AB12".
    uint32_t begin = 0, end = id.length;
    while (begin < end && IsTrimmed(id.buffer[begin])) ++begin;
    while (end > begin && IsTrimmed(id.buffer[end - 1])) --end;
    return RtString(id.buffer + begin, end - begin);
}

// Four 32-bit values from the C library's and the runtime's generators, the
// clock and the run time. rand() is taken to 15 bits so that it fills its half
// of the word and no more, whatever the C library's RAND_MAX.
RtString MakeDeviceId() {
    uint32_t c1 = static_cast<uint32_t>(rand()) & 0x7FFF;
    uint32_t v1 = (c1 << 16) | (RandomWord() & 32767);
    uint32_t v2 = static_cast<uint32_t>(HostWallSeconds());
    uint32_t r3 = RandomWord() & 32767;
    uint32_t v3 = (r3 << 16) | (static_cast<uint32_t>(rand()) & 0x7FFF);
    uint32_t r4 = RandomWord() & 32767;
    // The run time is added, not ORed, so any part above 16 bits carries into r4's half of the
    // word.
    uint32_t v4 = r4 * 65536u + static_cast<uint32_t>(static_cast<int64_t>(RunTime()));
    RtString id;
    // Four words at eight digits each give a 32-character identifier.
    for (uint32_t v : {v1, v2, v3, v4}) AppendHexLsbFirst(id, v);
    return id;
}

// Creates the file anew with the identifier. A file that could not be written
// whole is removed, so that a later call does not read a cut identifier.
bool WriteDeviceIdFile(const char* path, const RtString& id) {
    HostOpenError error;
    int fd = HostOpenExclusive(path, kHostCreateAlways, &error);
    // A file that cannot be created returns false, and DeviceIdentifier then answers the
    // last-resort text instead of the id it just made.
    if (fd < 0) return false;
    bool ok = HostWriteAll(fd, id.buffer, id.length);
    HostCloseExclusive(fd);
    if (!ok) HostRemoveFile(path);
    return ok;
}

}  // namespace

void SetProgramBuildTexts(const char* stamp, const char* hostId, const char* version) {
    // Nulls become "" so that the RtString answers built from these fields always get a text.
    gPlatform.stamp = stamp ? stamp : "";
    gPlatform.hostId = hostId ? hostId : "";
    gPlatform.version = version ? version : "";
}

// The whole struct is replaced, so registering answers with one null entry also drops any earlier
// entry in that slot.
void SetDisplayAnswers(const DisplayAnswers& answers) { gPlatform.display = answers; }

RtString FormatDateTime(const std::tm& t) {
    char text[96];
    // Both fields are shifted: tm_year 121 and tm_mon 2 become "2021-03". Six ints of at most 11
    // characters plus five separators always fit in 96 bytes, so n is the full length.
    int n = snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                     t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return RtString(text, static_cast<uint32_t>(n));
}

RtString LocaleCodeOfLanguageId(uint16_t id) {
    // The first matching entry wins. For example, 0x0C0A gives "es", and an unlisted id such as
    // 0x0000 falls through to "us".
    for (const LanguageCode& e : kLanguageCodes)
        if (e.id == id) return RtString(e.code);
    return RtString("us");
}

RtString DeviceIdentifier(uint32_t fileSystemId) {
    RtString id;
    // A non-zero id is answered from that id alone as eight hex digits, and no file is touched.
    // Only a zero id leads to the file.
    if (fileSystemId != 0) {
        AppendHexLsbFirst(id, fileSystemId ^ kDeviceIdMask);
        return id;
    }
    // PlatformInfo takes a non-const reference and upper-cases it, so a local string is passed in.
    RtString key("APPDATA");
    RtString folder = PlatformInfo(key);
    // Without the folder the file would land relative to the working folder.
    if (folder == kNoData) return RtString(kDeviceIdLastResort);
    RtString path = folder + kDeviceIdFile;
    // A path that would not fit the host's path limit gets the last-resort answer rather than a
    // cut path.
    if (path.length >= kPathMax) return RtString(kDeviceIdLastResort);
    id = ReadDeviceIdFile(path.c_str());
    // The file is read on every call, so an identifier written once stays the answer for later
    // calls and later runs.
    if (!id.empty()) return id;
    id = MakeDeviceId();
    if (!WriteDeviceIdFile(path.c_str(), id)) return RtString(kDeviceIdLastResort);
    return id;
}

namespace {

RtString FolderAnswer(bool ok, const char* folder) { return RtString(ok ? folder : kNoData); }

// "0" after logging the missing function, "1" when the context knows it.
RtString GlExtensionAnswer(const RtString& name) {
    if (gPlatform.display.glFunctionKnown && gPlatform.display.glFunctionKnown(name.c_str()))
        return RtString("1");
    // strlen stops at the first zero byte, so a name holding one is logged only up to it.
    size_t n = strlen(name.c_str());
    RtString line("ext: ");
    Append(line, name.buffer, static_cast<uint32_t>(n));
    // Short names are padded to 35 columns. A 10-character name gets 25 blanks before "
    // [FAILED]", and longer names get no padding.
    for (; n < 35; ++n) line += ' ';
    line += "   [FAILED]";
    LogText(line.c_str());
    return RtString("0");
}

RtString NumberAnswer(int32_t v) { return RtString(v); }

}  // namespace

RtString PlatformInfo(RtString& key) {
    // The key is copied before upper-casing, so the "GLEXT:" name keeps the caller's letter case;
    // 6 is the length of that prefix.
    RtString asWritten(key);
    UpperInPlace(key);
    // This buffer is shared by "DOCUMENTS" and "APPDATA"; the host fills it, and FolderAnswer
    // copies it out.
    char folder[kPathMax];
    // This check comes first, so an empty key returns before any comparison.
    if (key.empty()) return RtString("WIN32");
    if (key == "DEVICE") return RtString("DESKTOP");
    if (StartsWith(key, "GLEXT:")) return GlExtensionAnswer(RtString(asWritten.buffer + 6, asWritten.length - 6));
    if (key == "ID") return DeviceIdentifier(HostFileSystemId());
    if (key == "TIME") return DateTimeText(false);
    if (key == "UTCTIME") return DateTimeText(true);
    if (key == "BATTERY") {
        int32_t charge = HostBatteryPercent();
        // A charge the host reports outside 0..100 (for example -1) answers 100.
        return NumberAnswer(charge < 0 || charge > 100 ? 100 : charge);
    }
    if (key == "COMPILED") return RtString(gPlatform.stamp);
    if (key == "HOSTID") return RtString(gPlatform.hostId);
    if (key == "VERSION") return RtString(gPlatform.version);
    if (key == "LOCALE") return LocaleCodeOfLanguageId(HostUiLanguageId());
    if (key == "DOCUMENTS") return FolderAnswer(HostDocumentsFolder(folder), folder);
    if (key == "APPDATA") return FolderAnswer(HostAppDataFolder(folder), folder);
    if (key == "TEMP") return RtString(HostTempFolder());
    if (key == "DPI") {
        int32_t dpi = gPlatform.display.screenDpi ? gPlatform.display.screenDpi() : kStandardDpi;
        // The answer is floored at 96, so a display reporting 72 answers 96.
        return NumberAnswer(dpi < 96 ? 96 : dpi);
    }
    return RtString(kNoData);
}

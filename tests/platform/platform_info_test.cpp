// platform_info_test.cpp - PlatformInfo's keys: case handling, date and time
// texts, language codes from the locale variables, special folders, the device
// identifier and its file, battery, GLEXT logging.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "host/host_platform.h"
#include "runtime/diag/end_program.h"
#include "runtime/platform/platform_info.h"
#include "test_util.h"

using ztx_test::FileExists;
using ztx_test::ReadFile;
using ztx_test::TempDir;
using ztx_test::WriteFile;

namespace {

// PlatformInfo upper-cases the key in place, as the key tests show, so a local RtString is built
// for each call.
std::string Info(const char* key) {
    RtString k(key);
    RtString r = PlatformInfo(k);
    return std::string(r.buffer, r.length);
}

// The answer's bytes are copied by length, not up to a terminating zero.
std::string Str(const RtString& s) { return std::string(s.buffer, s.length); }

// Gives false both when stat fails and when the path exists but is not a folder.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sets environment variables for one test and puts the old values back.
class EnvFixture : public ::testing::Test {
protected:
    // Remember runs before the change so that the value from before the test is kept. A nullptr
    // value unsets the variable.
    void Set(const char* name, const char* value) {
        Remember(name);
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Restores every variable the test touched. tzset makes the C library read TZ again, so a zone
    // set by one test does not reach later ones.
    void TearDown() override {
        for (auto& [name, old] : saved_) {
            if (old.first) setenv(name.c_str(), old.second.c_str(), 1);
            else unsetenv(name.c_str());
        }
        tzset();
    }

private:
    void Remember(const char* name) {
        // Only the first Set of a name records it, so setting a variable several times in one test
        // still restores the value from before the test.
        if (saved_.count(name)) return;
        const char* v = getenv(name);
        // The bool tells unset apart from set to an empty string, so TearDown can put back either
        // state.
        saved_[name] = {v != nullptr, v ? v : ""};
    }
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

// ---- keys ------------------------------------------------------------------

TEST(PlatformInfoKeys, FixedAnswersAndTheCallerKeyUpperCased) {
    // keyAfter is what PlatformInfo leaves in the caller's key string.
    struct Case {
        const char* key;
        const char* keyAfter;
        const char* answer;
    } cases[] = {
        {"", "", "WIN32"},
        {"device", "DEVICE", "DESKTOP"},
        {"DeViCe", "DEVICE", "DESKTOP"},
        {"dpi", "DPI", "96"},
        {"no such key", "NO SUCH KEY", "NO_DATA"},
        {"timex", "TIMEX", "NO_DATA"},
        {"glext", "GLEXT", "NO_DATA"},
        {"device ", "DEVICE ", "NO_DATA"},
    };
    // An empty key answers WIN32. A trailing blank is not trimmed: "device " is upper-cased but
    // answered NO_DATA.
    for (const Case& c : cases) {
        RtString key(c.key);
        RtString answer = PlatformInfo(key);
        EXPECT_EQ(Str(answer), c.answer) << "key '" << c.key << "'";
        EXPECT_EQ(Str(key), c.keyAfter) << "key '" << c.key << "'";
    }
}

// The lower-case call is made between two upper-case readings. Only when those readings agree must
// it match them, because it fell within the same second.
TEST(PlatformInfoKeys, LowerCaseTimeAnswersAsTime) {
    // Retry when a second boundary falls between the two upper-case readings.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string before = Info("TIME");
        RtString key("time");
        std::string lower = Str(PlatformInfo(key));
        std::string after = Info("TIME");
        // The upper-casing is checked on every attempt, even one that goes on to retry.
        EXPECT_EQ(Str(key), "TIME");
        if (before != after) continue;
        EXPECT_EQ(lower, before);
        return;
    }
    FAIL() << "the clock kept changing seconds";
}

// The stored texts are read back through keys written in mixed case, such as "HostId".
TEST(PlatformInfoKeys, ProgramBuildTexts) {
    SetProgramBuildTexts(ZTX_BUILD_STAMP, "0a1b2c3d", "000.001");
    EXPECT_EQ(Info("compiled"), ZTX_BUILD_STAMP);
    EXPECT_EQ(Info("HostId"), "0a1b2c3d");
    EXPECT_EQ(Info("VERSION"), "000.001");
    // "Mar  5 2021-07:04:09": month, day padded with a blank, year, "-", time.
    EXPECT_TRUE(std::regex_match(Info("COMPILED"),
                                 std::regex("[A-Z][a-z]{2} [ 123][0-9] [0-9]{4}-[0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << Info("COMPILED");
}

// ---- date and time ------------------------------------------------------------

TEST(PlatformInfoTime, FormatPadsEveryFieldButTheYear) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* text;
    } cases[] = {
        {2021, 3, 5, 7, 4, 9, "2021-03-05 07:04:09"},
        {1999, 12, 31, 23, 59, 59, "1999-12-31 23:59:59"},
        {2000, 1, 1, 0, 0, 0, "2000-01-01 00:00:00"},
        {2015, 7, 9, 14, 57, 37, "2015-07-09 14:57:37"},
    };
    // std::tm holds years since 1900 and months from 0, so 2021-03 goes in as 121 and 2.
    for (const Case& c : cases) {
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        EXPECT_EQ(Str(FormatDateTime(t)), c.text);
    }
}

class PlatformInfoClock : public EnvFixture {};

// Builds the reference text with strftime in the same form, from either UTC or local time.
std::string Strftime(time_t when, bool utc) {
    std::tm t;
    if (utc) gmtime_r(&when, &t);
    else localtime_r(&when, &t);
    char text[64];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
    return text;
}

TEST_F(PlatformInfoClock, TimeIsLocalAndUtcTimeIsUtc) {
    // A zone five and a half hours east of UTC tells the two keys apart.
    Set("TZ", "ZTX-05:30");
    // tzset makes the new TZ take effect before PlatformInfo and localtime_r read the zone.
    tzset();
    const std::regex form("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    for (const char* key : {"TIME", "UTCTIME"}) {
        bool utc = key[0] == 'U';
        // The answer may have been made in either second t0 or t1, so a match with either
        // reference is accepted.
        time_t t0 = time(nullptr);
        std::string answer = Info(key);
        time_t t1 = time(nullptr);
        EXPECT_TRUE(std::regex_match(answer, form)) << answer;
        EXPECT_TRUE(answer == Strftime(t0, utc) || answer == Strftime(t1, utc))
            << key << ": " << answer << " vs " << Strftime(t0, utc);
    }
}

// ---- language ------------------------------------------------------------------

TEST(PlatformInfoLocale, LocaleNamesToLanguageIdentifiers) {
    struct Case {
        const char* name;
        uint16_t id;
    } cases[] = {
        {"de_CH.UTF-8", 0x0807}, {"en_US", 0x0409},     {"en_GB", 0x0809},       {"el_GR", 0x0408},
        {"zh_HK", 0x0C04},       {"zh_TW", 0x0404},     {"zh_CN.GB2312", 0x0804}, {"C", 0x0409},
        {"POSIX", 0x0409},       {"C.UTF-8", 0x0409},   {"", 0x0409},            {nullptr, 0x0409},
        {"de_DE@euro", 0x0407},  {"de", 0x0407},        {"sr_RS@latin", 0x081A}, {"sr_RS", 0x0C1A},
        {"pt_PT.UTF-8", 0x0816}, {"pt_BR", 0x0416},     {"es_MX", 0x080A},       {"xx_YY", 0x0000},
        {"syr_SY", 0x045A},      {"en_ZZ", 0x0409},     {"de_ch.utf8", 0x0807},
    };
    // As the table shows, the charset suffix is matched without regard to case; an @ modifier can
    // pick a different id; C, POSIX, empty and null give the same id as en_US; an unknown language
    // gives 0; and a known language with an unknown region gives its default.
    for (const Case& c : cases)
        EXPECT_EQ(LanguageIdFromLocaleName(c.name), c.id) << (c.name ? c.name : "(null)");
}

TEST(PlatformInfoLocale, LanguageIdentifiersToCodes) {
    struct Case {
        uint16_t id;
        const char* code;
    } cases[] = {
        {0x0408, "gr"}, {0x0409, "uk"}, {0x0809, "us"}, {0x0807, "de"}, {0x0C04, "zh"},
        {0x0404, "ch"}, {0x0804, "ch"}, {0x0411, "jp"}, {0x0413, "nl"}, {0x0415, "pl"},
        {0x0421, "in"}, {0x0422, "uk"}, {0x500A, "es"}, {0x4001, "ar"}, {0x3409, "us"},
        {0x0465, "di"}, {0x1234, "us"}, {0x0000, "us"}, {0x540A, "us"},
    };
    // Ids missing from the table, 0 among them, answer "us".
    for (const Case& c : cases) EXPECT_EQ(Str(LocaleCodeOfLanguageId(c.id)), c.code) << std::hex << c.id;
}

class PlatformInfoLocaleEnv : public EnvFixture {};

TEST_F(PlatformInfoLocaleEnv, LocaleFromTheEnvironmentVariables) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
    } cases[] = {
        {nullptr, nullptr, "de_CH.UTF-8", "de"},
        {nullptr, nullptr, "en_US", "uk"},
        {nullptr, nullptr, "en_GB.UTF-8", "us"},
        {nullptr, nullptr, "el_GR", "gr"},
        {nullptr, nullptr, "zh_HK", "zh"},
        {nullptr, nullptr, "zh_TW", "ch"},
        {nullptr, nullptr, "C", "uk"},
        {nullptr, nullptr, nullptr, "uk"},
        {nullptr, nullptr, "xx_YY", "us"},
        {"fr_FR.UTF-8", "ja_JP", "de_DE", "fr"},  // LC_ALL first
        {"", "ja_JP", "de_DE", "jp"},             // then LC_MESSAGES
        {"", "", "pl_PL", "pl"},                  // then LANG
    };
    // All three variables are set in every case, with nullptr unsetting, so nothing left from the
    // previous case decides the answer.
    for (const Case& c : cases) {
        Set("LC_ALL", c.lcAll);
        Set("LC_MESSAGES", c.lcMessages);
        Set("LANG", c.lang);
        // The answer passes through both tables above, so en_US answers "uk", just as its id does.
        EXPECT_EQ(Info("locale"), c.code) << (c.lang ? c.lang : "(LANG unset)");
    }
}

// ---- folders ---------------------------------------------------------------------

class PlatformInfoFolders : public EnvFixture {
protected:
    TempDir dir;
};

// The trailing slash of XDG_CONFIG_HOME is dropped before "/Zentrix" is added, and the first
// request creates the folder.
TEST_F(PlatformInfoFolders, AppDataCreatesItsFolder) {
    std::string config = dir / "config";
    Set("XDG_CONFIG_HOME", (config + "/").c_str());
    ASSERT_FALSE(IsFolder(config));
    EXPECT_EQ(Info("appdata"), config + "/Zentrix");
    EXPECT_TRUE(IsFolder(config + "/Zentrix"));
    // An existing folder is answered the same way.
    EXPECT_EQ(Info("APPDATA"), config + "/Zentrix");
}

// A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config, and nothing is created under
// the working directory.
TEST_F(PlatformInfoFolders, AppDataFallsBackToHomeConfig) {
    Set("XDG_CONFIG_HOME", "relative/ignored");
    Set("HOME", dir.path.c_str());
    EXPECT_EQ(Info("APPDATA"), dir / ".config/Zentrix");
    EXPECT_TRUE(IsFolder(dir / ".config/Zentrix"));
    EXPECT_FALSE(FileExists("relative"));
}

TEST_F(PlatformInfoFolders, DocumentsFolder) {
    struct Case {
        const char* xdgDocuments;
        const char* home;
        const char* answer;
    } cases[] = {
        {"/data/papers/", "/home/u", "/data/papers"},
        {nullptr, "/home/u", "/home/u/Documents"},
        {nullptr, "/home/u/", "/home/u/Documents"},
        {"not/absolute", "/home/u", "/home/u/Documents"},
        {nullptr, nullptr, "NO_DATA"},
        {nullptr, "", "NO_DATA"},
    };
    // XDG_DOCUMENTS_DIR is used only when it is absolute, minus its trailing slash. Otherwise the
    // answer is HOME plus /Documents, and a missing or empty HOME gives NO_DATA.
    for (const Case& c : cases) {
        Set("XDG_DOCUMENTS_DIR", c.xdgDocuments);
        Set("HOME", c.home);
        EXPECT_EQ(Info("documents"), c.answer);
    }
}

TEST_F(PlatformInfoFolders, UnknownHomeGivesNoData) {
    Set("XDG_CONFIG_HOME", nullptr);
    Set("HOME", nullptr);
    EXPECT_EQ(Info("APPDATA"), "NO_DATA");
}

// TMPDIR is answered with a slash appended. When it is unset, the answer is /tmp/.
TEST_F(PlatformInfoFolders, TempEndsInSlash) {
    Set("TMPDIR", dir.path.c_str());
    EXPECT_EQ(Info("temp"), dir.path + "/");
    Set("TMPDIR", nullptr);
    EXPECT_EQ(Info("TEMP"), "/tmp/");
}

// ---- device identifier --------------------------------------------------------------

TEST(PlatformInfoId, FromFileSystemIdLeastSignificantByteFirst) {
    // The argument is XORed with kDeviceIdMask, so passing mask ^ v prints v's bytes, lowest
    // first: 0x04030201 gives "01020304".
    EXPECT_EQ(Str(DeviceIdentifier(kDeviceIdMask ^ 0x04030201u)), "01020304");
    EXPECT_EQ(Str(DeviceIdentifier(kDeviceIdMask ^ 0xA1B2C3D4u)), "D4C3B2A1");
}

class PlatformInfoIdFile : public EnvFixture {
protected:
    // Points XDG_CONFIG_HOME at the temporary folder, so the identifier file lands there.
    void SetUp() override {
        Set("XDG_CONFIG_HOME", dir.path.c_str());
        idPath = dir / "Zentrix/zentrix.deviceid";
    }
    TempDir dir;
    std::string idPath;
};

// Reads four two-digit hex bytes, the first pair least significant. The loop starts at the last
// pair: "01020304" becomes 0x04030201.
uint32_t HexLsbFirst(const std::string& text) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint32_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    return v;
}

TEST_F(PlatformInfoIdFile, StableAcrossCalls) {
    std::string first = Info("id");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(Info("ID"), first);
    // FA17ED is the last-resort answer, seen in the tests below, so a working identifier must
    // differ from it.
    EXPECT_NE(first, "FA17ED");
}

TEST_F(PlatformInfoIdFile, MadeWrittenAndReadBack) {
    time_t t0 = time(nullptr);
    std::string made = Str(DeviceIdentifier(0));
    time_t t1 = time(nullptr);
    // 32 hex digits hold four 32-bit values of 8 digits each.
    ASSERT_TRUE(std::regex_match(made, std::regex("[0-9A-F]{32}"))) << made;
    EXPECT_EQ(ReadFile(idPath), made);
    // The second value is the calendar time.
    uint32_t when = HexLsbFirst(made.substr(8, 8));
    // t0 and t1 bracket the call, so the stored calendar time must lie between them.
    EXPECT_GE(when, static_cast<uint32_t>(t0));
    EXPECT_LE(when, static_cast<uint32_t>(t1));
    // The 15-bit halves leave bit 15 and bit 31 of the first and third values clear.
    for (int field : {0, 2}) EXPECT_EQ(HexLsbFirst(made.substr(8 * field, 8)) & 0x80008000u, 0u) << made;
    // Later calls read the file instead of making a new identifier.
    EXPECT_EQ(Str(DeviceIdentifier(0)), made);
    // A second read must still match, so reading the file neither rewrites it nor changes the
    // answer.
    EXPECT_EQ(Str(DeviceIdentifier(0)), made);
}

TEST_F(PlatformInfoIdFile, ExistingFileIsTrimmed) {
    ASSERT_EQ(Info("APPDATA"), dir / "Zentrix");
    // Leading and trailing blanks, including \f and \v, are trimmed from the answer, and the inner
    // blank is kept. The file itself is left as written.
    WriteFile(idPath, " \t\r\n my-device 7\f\v\r\n");
    EXPECT_EQ(Str(DeviceIdentifier(0)), "my-device 7");
    EXPECT_EQ(ReadFile(idPath), " \t\r\n my-device 7\f\v\r\n");
}

// A whitespace-only file and an empty folder at the identifier's path are both replaced by a new
// 32-digit identifier. The unlink clears the path so that the folder round's mkdir can succeed.
TEST_F(PlatformInfoIdFile, BlankFileOrEmptyFolderIsReplaced) {
    ASSERT_EQ(Info("APPDATA"), dir / "Zentrix");
    for (bool folder : {false, true}) {
        if (folder) ASSERT_EQ(mkdir(idPath.c_str(), 0700), 0);
        else WriteFile(idPath, " \r\n\t");
        std::string made = Str(DeviceIdentifier(0));
        EXPECT_TRUE(std::regex_match(made, std::regex("[0-9A-F]{32}"))) << made;
        EXPECT_EQ(ReadFile(idPath), made);
        ASSERT_EQ(unlink(idPath.c_str()), 0);
    }
}

// Deleting the file forces a new identifier, which must differ from the first.
TEST_F(PlatformInfoIdFile, NewIdentifiersDiffer) {
    std::string a = Str(DeviceIdentifier(0));
    ASSERT_EQ(unlink(idPath.c_str()), 0);
    std::string b = Str(DeviceIdentifier(0));
    EXPECT_NE(a, b);
}

TEST_F(PlatformInfoIdFile, UnwritableGivesLastResort) {
    // A folder of that name that is not empty cannot be replaced.
    ASSERT_EQ(Info("APPDATA"), dir / "Zentrix");
    ASSERT_EQ(mkdir(idPath.c_str(), 0700), 0);
    WriteFile(idPath + "/keep", "x");
    // When the file cannot be written, the last-resort text is answered and the folder's contents
    // stay as they were.
    EXPECT_EQ(Str(DeviceIdentifier(0)), "FA17ED");
    EXPECT_EQ(ReadFile(idPath + "/keep"), "x");
}

// Without HOME or a config folder, APPDATA is NO_DATA. Running from the temporary folder checks
// that this text is never used as a relative folder for the file.
TEST_F(PlatformInfoIdFile, NoAppDataFolderGivesLastResort) {
    Set("XDG_CONFIG_HOME", nullptr);
    Set("HOME", nullptr);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    EXPECT_EQ(Str(DeviceIdentifier(0)), "FA17ED");
    EXPECT_FALSE(FileExists(dir / "NO_DATA"));
    // Puts the working directory back so that later tests run where they started.
    ASSERT_EQ(chdir(cwd), 0);
}

// ---- battery -----------------------------------------------------------------------

TEST(PlatformInfoBattery, PowerSupplyFolder) {
    struct Supply {
        const char* name;
        const char* type;
        const char* capacity;  // nullptr: no capacity file
    };
    struct Case {
        std::vector<Supply> supplies;
        int32_t percent;
    } cases[] = {
        {{}, -1},
        {{{"AC", "Mains\n", nullptr}}, -1},
        {{{"AC", "Mains\n", "100\n"}, {"BAT0", "Battery\n", "57\n"}}, 57},
        {{{"BAT0", "Battery\n", "140\n"}}, 100},
        {{{"BAT0", "Battery\n", "0\n"}}, 0},
        {{{"BAT0", "Battery\n", nullptr}, {"BAT1", "Battery\n", "80\n"}}, 80},
        {{{"BAT0", "Battery\n", "abc\n"}}, -1},
        {{{"BAT0", "Battery\n", "-5\n"}}, -1},
        {{{"BAT1", "Battery\n", "20\n"}, {"BAT0", "Battery\n", "30\n"}}, 30},
    };
    // Each case gets a fresh folder, with one subfolder per supply holding its type file and,
    // optionally, its capacity file.
    for (const Case& c : cases) {
        TempDir dir;
        for (const Supply& s : c.supplies) {
            ASSERT_EQ(mkdir((dir / s.name).c_str(), 0700), 0);
            WriteFile(dir / s.name + "/type", s.type);
            if (s.capacity) WriteFile(dir / s.name + "/capacity", s.capacity);
        }
        // Only supplies of type Battery count. A capacity above 100 is capped, while text or a
        // negative value gives -1. A battery without a capacity file is passed over, and BAT0's 30
        // wins even though BAT1 was made first.
        EXPECT_EQ(HostBatteryPercentIn(dir.path.c_str()), c.percent);
    }
    EXPECT_EQ(HostBatteryPercentIn("/nonexistent/power"), -1);
}

TEST(PlatformInfoBattery, AnswerIsAPercentage) {
    std::string answer = Info("battery");
    ASSERT_TRUE(std::regex_match(answer, std::regex("[0-9]{1,3}"))) << answer;
    int v = std::stoi(answer);
    EXPECT_LE(v, 100);
    // When the host reports no battery, the key answers 100.
    if (HostBatteryPercent() < 0) {
        EXPECT_EQ(v, 100);
    }
}

// ---- GLEXT ---------------------------------------------------------------------------

TEST_F(PlatformInfoFolders, GlExtensionUnknownLogsOneLine) {
    // LogPath follows TMPDIR, so the log goes to the temporary folder.
    Set("TMPDIR", dir.path.c_str());
    std::string log = dir / "ErrorLog.txt";
    ASSERT_EQ(std::string(LogPath()), log);

    RtString key("glext:glGenFramebuffersEXT");
    EXPECT_EQ(Str(PlatformInfo(key)), "0");
    // The key is upper-cased, but the logged name keeps the case it was written in.
    EXPECT_EQ(Str(key), "GLEXT:GLGENFRAMEBUFFERSEXT");
    // The name as written, padded to 35 characters, and no line feed.
    EXPECT_EQ(ReadFile(log), "ext: glGenFramebuffersEXT" + std::string(35 - 20, ' ') + "   [FAILED]");

    // The log is removed so that the next check sees only the new line.
    unlink(log.c_str());
    // A 40-character name is longer than the 35-character pad, so it is written whole, with no
    // padding and no cut.
    std::string longName(40, 'x');
    EXPECT_EQ(Info(("GLEXT:" + longName).c_str()), "0");
    EXPECT_EQ(ReadFile(log), "ext: " + longName + "   [FAILED]");
}

// ---- answers of the display's owner ------------------------------------------------

struct FakeDisplay {
    // The static members let plain function pointers reach the values the test sets.
    static int32_t Dpi() { return dpi; }
    static bool Known(const char* name) {
        asked = name;
        // Records the name it was asked about, and knows only this one function.
        return asked == "glGenFramebuffersEXT";
    }
    static inline int32_t dpi = 0;
    static inline std::string asked;
};

TEST_F(PlatformInfoFolders, DisplayQuestionsGoToTheRegisteredAnswers) {
    Set("TMPDIR", dir.path.c_str());
    // Registered answers replace the fixed DPI answer and are asked about GLEXT names.
    SetDisplayAnswers(DisplayAnswers{FakeDisplay::Dpi, FakeDisplay::Known});
    FakeDisplay::dpi = 144;
    EXPECT_EQ(Info("DPI"), "144");
    FakeDisplay::dpi = 72;  // below the standard: the standard
    EXPECT_EQ(Info("dpi"), "96");
    EXPECT_EQ(Info("GLEXT:glGenFramebuffersEXT"), "1");
    EXPECT_EQ(FakeDisplay::asked, "glGenFramebuffersEXT");  // the name as written
    EXPECT_FALSE(FileExists(dir / "ErrorLog.txt"));      // a known function logs nothing
    EXPECT_EQ(Info("GLEXT:glNothing"), "0");
    EXPECT_TRUE(FileExists(dir / "ErrorLog.txt"));
    // Unregistering brings back the fixed answers, so later tests see 96 again.
    SetDisplayAnswers(DisplayAnswers{nullptr, nullptr});
    EXPECT_EQ(Info("DPI"), "96");
}

}  // namespace

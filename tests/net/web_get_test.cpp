// web_get_test.cpp - downloads from scripted servers of the test's own and
// from real servers written by others (Python's http.server, nginx), all on
// 127.0.0.1; curl fetches the same pages as the oracle.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <random>

#include "engine/net/sockets.h"
#include "engine/net/web_get.h"
#include "host/host_sockets.h"
#include "net_servers.h"

using namespace ztx_net_test;
using ztx_test::ReadFile;
using ztx_test::Rt;
using ztx_test::Std;
using ztx_test::TempDir;
using ztx_test::WriteFile;

namespace {

// Tests WebGetFile and WebGetText against scripted local servers and, through the RealServers
// fixture, against Python's http.server and nginx. WebGetFile writes the body of a fetched path to
// a named file, and WebGetText returns that body as text. The WebGetTest fixture gives each test a
// temporary folder and a GetFile helper, and restores the shared idle limit afterwards.
// CheckServer runs one set of downloads against any real server and uses curl's output as the
// expected error page. The tests check that a failed download leaves an existing file as it was
// and adds nothing else to the folder, and that a refused request never opens a connection.
const std::string kHeader = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";

// Returns the entries of a folder without "." and "..", sorted so the list compares as a vector. A
// folder that cannot be opened gives an empty list. Tests use it to see that a download left no
// stray file beside its target.
std::vector<std::string> FolderNames(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = opendir(path.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    if (d) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Gives bytes that depend only on the seed: each char is the low byte of one mt19937 draw. The
// same seed always rebuilds the same content, so a test can compare against exactly what a server
// sent.
std::string RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::string s(n, 0);
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

class WebGetTest : public ::testing::Test {
protected:
    // Puts the idle limit in the shared gNet state back to 30000 ms, because one test lowers it.
    // Then calls SockShutdown sixteen times after every test.
    void TearDown() override {
        gNet.idleLimitMs = 30000;
        for (int i = 0; i < 16; ++i) SockShutdown();
    }
    int32_t GetFile(uint16_t port, const std::string& name, const std::string& path = "/file") {
        return WebGetFile(Rt("127.0.0.1"), Rt(path), port, Rt(name), 2000);
    }
    TempDir dir;
};

// ---- scripted servers -------------------------------------------------------

struct SplitCase {
    const char* name;
    std::vector<Step> script;
    std::string body;
};

TEST_F(WebGetTest, HeaderAndBodyAreSplitHoweverThePiecesFall) {
    // Eleven bytes holding a zero byte and a CR LF CR LF. A body that itself looks like a header
    // end must still be kept whole.
    const std::string zeroBody("ab\0cd\r\n\r\nef", 11);
    SplitCase cases[] = {
        {"crlf blank line", {{0, kHeader + "body text", Step::kClose}}, "body text"},
        {"bare line feeds", {{0, "HTTP/1.0 200 OK\nA: b\n\nbody", Step::kClose}}, "body"},
        {"blank line split after its carriage return",
         {{0, "HTTP/1.0 200 OK\r\nA: b\r\n\r", Step::kGoOn}, {150, "\nbody", Step::kClose}}, "body"},
        {"blank line split between its two line ends",
         {{0, "HTTP/1.0 200 OK\r\nA: b\r\n", Step::kGoOn}, {150, "\r\nbody", Step::kClose}}, "body"},
        {"a line end then another header line", {{0, "HTTP/1.0 200 OK\r\n", Step::kGoOn},
                                                   {150, "A: b\r\n\r\nbody", Step::kClose}}, "body"},
        {"body holding a zero byte and a blank line", {{0, kHeader + zeroBody, Step::kClose}}, zeroBody},
        {"empty body", {{0, kHeader, Step::kClose}}, ""},
        {"no blank line at all", {{0, "HTTP/1.0 200 OK\r\nA: b\r\n", Step::kClose}}, ""},
        {"error page", {{0, "HTTP/1.0 404 Not Found\r\n\r\n<p>missing</p>", Step::kClose}}, "<p>missing</p>"},
    };
    // Each case is fetched twice: once into out.bin, and once as text of up to 1000 bytes from a
    // fresh server running the same script. The case with no blank line expects an empty body, not
    // the header lines.
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        std::string file = dir / "out.bin";
        EXPECT_EQ(GetFile(server.Port(), file), 1);
        EXPECT_EQ(ReadFile(file), c.body);
        ScriptedServer again(c.script);
        RtString text = WebGetText(Rt("127.0.0.1"), Rt("/"), again.Port(), 1000, 2000);
        EXPECT_EQ(Std(text), c.body.substr(0, c.body.find('\0')));  // the text ends at a zero byte
    }
    // Every case reused out.bin, so a single entry shows that no download left a temporary file
    // behind.
    EXPECT_EQ(FolderNames(dir.path), std::vector<std::string>{"out.bin"});
}

TEST_F(WebGetTest, TheRequestIsOneHttp10GetNamingTheAgent) {
    ScriptedServer server({{0, kHeader + "x", Step::kClose}});
    // The query and the percent escape must reach the server exactly as given.
    EXPECT_EQ(GetFile(server.Port(), dir / "out", "/a/b?c=1&d=%20"), 1);
    // Byte-exact request: an HTTP/1.0 GET line, a Host line with no space after its colon, Accept
    // and User-Agent lines, then an empty line.
    EXPECT_EQ(server.FirstRequest(),
              "GET /a/b?c=1&d=%20 HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Zentrix\r\n\r\n");
}

TEST_F(WebGetTest, ATextLimitEndsTheDownloadWithoutWaitingForTheServer) {
    // One MiB of letters only, so no zero byte can end the text before the limit does.
    std::string body = RandomBytes(1 << 20, 7);
    for (char& c : body) c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
    ScriptedServer server({{0, kHeader + body, Step::kHold}});  // never closes
    auto start = std::chrono::steady_clock::now();
    // Limit of 10 bytes. The server never closes, so returning within 5 s shows the download stops
    // once the limit is reached.
    RtString text = WebGetText(Rt("127.0.0.1"), Rt("/"), server.Port(), 10, 2000);
    auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Std(text), body.substr(0, 10));
    EXPECT_LT(spent, std::chrono::seconds(5));
    ScriptedServer small({{0, kHeader + "abc", Step::kClose}});
    // A limit of 0 yields an empty text even though the server sends a body.
    EXPECT_EQ(Std(WebGetText(Rt("127.0.0.1"), Rt("/"), small.Port(), 0, 2000)), "");
}

TEST_F(WebGetTest, ASilentServerIsGivenUpOnAfterTheIdleLimit) {
    // Lowered to 300 ms to keep the test short; TearDown restores it.
    gNet.idleLimitMs = 300;
    std::string file = dir / "page.html";
    WriteFile(file, "older page");
    ScriptedServer server({{0, kHeader + "part of a page", Step::kHold}});
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetFile(server.Port(), file), 0);
    auto spent = std::chrono::steady_clock::now() - start;
    // The error recorded for a download given up after the idle limit.
    EXPECT_EQ(HostSockLastError(), 10060);
    // 290 ms rather than 300 ms leaves room for clock and timer granularity.
    EXPECT_GE(spent, std::chrono::milliseconds(290));
    EXPECT_LT(spent, std::chrono::seconds(10));
    // The partial body is dropped: the older file keeps its contents and nothing else appears
    // beside it.
    EXPECT_EQ(ReadFile(file), "older page");
    EXPECT_EQ(FolderNames(dir.path), std::vector<std::string>{"page.html"});
}

TEST_F(WebGetTest, AResetMidBodyFailsAndLeavesTheOlderFileIntact) {
    std::string file = dir / "page.html";
    WriteFile(file, "older page");
    // The second step resets the connection after part of the body has arrived, so the failure
    // comes mid-body rather than before the header ends.
    ScriptedServer server({{0, kHeader + "first half", Step::kGoOn}, {100, "", Step::kReset}});
    EXPECT_EQ(GetFile(server.Port(), file), 0);
    EXPECT_EQ(HostSockLastError(), 10054);
    EXPECT_EQ(ReadFile(file), "older page");
    EXPECT_EQ(FolderNames(dir.path), std::vector<std::string>{"page.html"});
}

TEST_F(WebGetTest, ControlCharactersInHostOrPathAreRefusedBeforeConnecting) {
    ScriptedServer server({{0, kHeader + "x", Step::kClose}});
    // Covers CR LF, a bare LF, a tab, a zero byte and DEL in the path, and CR LF or a trailing
    // zero byte in the host. The zero bytes need explicit lengths to survive std::string
    // construction.
    struct Case { std::string host, path; } cases[] = {
        {"127.0.0.1", "/a\r\nX-Injected: 1"}, {"127.0.0.1", "/a\nb"}, {"127.0.0.1", "/a\tb"},
        {"127.0.0.1", std::string("/a\0b", 4)}, {"127.0.0.1", "/a\x7f"}, {"127.0.0.1\r\nX: y", "/"},
        {std::string("127.0.0.1\0", 10), "/"},
    };
    for (const Case& c : cases) {
        std::string file = dir / "out";
        EXPECT_EQ(WebGetFile(Rt(c.host), Rt(c.path), server.Port(), Rt(file), 2000), 0);
        EXPECT_EQ(HostSockLastError(), 10022);
        EXPECT_EQ(Std(WebGetText(Rt(c.host), Rt(c.path), server.Port(), 100, 2000)), "");
        // Not even an empty file is created for a refused request.
        EXPECT_FALSE(ztx_test::FileExists(file));
    }
    // A short wait lets any connection the server accepted be counted before the test checks that
    // there were none.
    SleepMs(50);
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(WebGetTest, NamesThatCannotTakeTheBodyFailWithoutConnecting) {
    ScriptedServer server({{0, kHeader + "x", Step::kClose}});
    std::string full = dir / "full";
    ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
    WriteFile(full + "/keep", "kept");
    EXPECT_EQ(GetFile(server.Port(), "mem://00000010.0000000012345678"), 0);
    EXPECT_EQ(GetFile(server.Port(), full), 0);                       // a folder with entries
    EXPECT_EQ(GetFile(server.Port(), dir / "missing/out"), 0);        // no such folder
    EXPECT_EQ(GetFile(server.Port(), std::string(1100, 'n')), 0);     // longer than a path may be
    SleepMs(50);
    EXPECT_EQ(server.Connections(), 0);
    // The failed attempt on the folder with entries left those entries alone.
    EXPECT_EQ(ReadFile(full + "/keep"), "kept");
    // An empty folder in the way is replaced, as a file would be.
    std::string empty = dir / "empty";
    ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
    EXPECT_EQ(GetFile(server.Port(), empty), 1);
    EXPECT_EQ(ReadFile(empty), "x");
}

TEST_F(WebGetTest, AHostThatDoesNotResolveOrAClosedPortFailsAndCreatesNoFile) {
    std::string file = dir / "out";
    // A label longer than 63 characters cannot be a host name: refused without a lookup.
    EXPECT_EQ(WebGetFile(Rt(std::string(64, 'h') + ".test"), Rt("/"), 80, Rt(file), 2000), 0);
    EXPECT_EQ(HostSockLastError(), 11001);
    // FreePort gives a port with no listener, so the connection is refused.
    EXPECT_EQ(GetFile(FreePort(), file), 0);
    EXPECT_EQ(HostSockLastError(), 10061);
    EXPECT_TRUE(FolderNames(dir.path).empty());
    EXPECT_EQ(gNet.startCount, 0);  // every start was released
}

TEST_F(WebGetTest, BackslashesInTheFileNameAreFolderSeparators) {
    ScriptedServer server({{0, kHeader + "nested", Step::kClose}});
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
    // Backslashes act as '/', so the file lands in the sub folder.
    EXPECT_EQ(GetFile(server.Port(), dir.path + "\\sub\\out.txt"), 1);
    EXPECT_EQ(ReadFile(dir / "sub/out.txt"), "nested");
}

// ---- real servers -----------------------------------------------------------

std::string Curl(uint16_t port, const std::string& path) {
    // Runs curl silently over HTTP/1.0 and keeps only its standard output, which is the page body.
    ztx_test::RunResult r = ztx_test::Run({"/usr/bin/curl", "-s", "--http1.0", "http://127.0.0.1:" +
                                           std::to_string(port) + path});
    return r.out;
}

class RealServers : public WebGetTest {
protected:
    // Builds the served folder: a 10,000,000-byte random file and a short text page.
    void SetUp() override {
        www = dir / "www";
        ASSERT_EQ(mkdir(www.c_str(), 0755), 0);
        // Every byte value but zero, so that a text holds as much as it is asked for.
        content = RandomBytes(10 * 1000 * 1000, 2026);
        for (char& c : content) if (c == 0) c = 1;
        WriteFile(www + "/ten.bin", content);
        WriteFile(www + "/page.txt", "plain page\n");
    }
    void CheckServer(uint16_t port) {
        // A shorter older copy shows that the download replaces the file whole rather than writing
        // over its start.
        std::string file = dir / "ten.bin";
        WriteFile(file, "an older copy");
        EXPECT_EQ(GetFile(port, file, "/ten.bin"), 1);
        std::string got = ReadFile(file);
        EXPECT_EQ(got.size(), content.size());
        EXPECT_TRUE(got == content) << "the 10 MB file differs";
        // Text capped at 100000 bytes of the 10 MB file. On failure the message reports how many
        // bytes came back.
        RtString head = WebGetText(Rt("127.0.0.1"), Rt("/ten.bin"), port, 100000, 2000);
        EXPECT_TRUE(Std(head) == content.substr(0, 100000)) << "the text holds " << head.length << " bytes";
        // Uses the name localhost instead of an address, so the host has to be looked up.
        EXPECT_EQ(Std(WebGetText(Rt("localhost"), Rt("/page.txt"), port, 100, 2000)), "plain page\n");
        // An error status is not a failure: the server's page is the body.
        std::string missing = dir / "missing.html";
        EXPECT_EQ(GetFile(port, missing, "/no/such/page"), 1);
        std::string page = ReadFile(missing);
        EXPECT_NE(page.find("404"), std::string::npos);
        // The 404 page must equal, byte for byte, what curl receives.
        EXPECT_EQ(page, Curl(port, "/no/such/page"));
    }
    std::string www;
    std::string content;
};

TEST_F(RealServers, DownloadsFromPythonsHttpServerAreByteExact) {
    ChildServer server;
    ASSERT_TRUE(StartPythonServer(server, www)) << "python3 -m http.server did not start";
    CheckServer(server.Port());
}

TEST_F(RealServers, DownloadsFromNginxAreByteExact) {
    ChildServer server;
    // If nginx does not start, its error log is printed.
    ASSERT_TRUE(StartNginx(server, dir.path, www)) << ReadFile(dir / "nginx-error.log");
    CheckServer(server.Port());
}

}  // namespace

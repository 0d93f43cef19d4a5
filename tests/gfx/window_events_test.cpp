// window_events_test.cpp - a program's window as a user meets it: the start-up
// log, the start without any display, Escape and Alt+F4, focus changes that
// pause, closing the window, and a hidden start. Keys, focus and the close
// request come from the X server (xdotool, and a small X client for the close).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <regex>
#include <thread>

#include "background_program.h"
#include "gfx_fixture.h"

using namespace ztx_test;
using namespace gfx_test;

namespace {

constexpr const char* kXdotool = "/usr/bin/xdotool";

struct ProgramWindow : ::testing::Test {
    TempDir tmp;     // TMPDIR of the program: its log
    TempDir exeDir;  // where it runs
    std::string display = TestDisplay();
    std::string exe;

    void SetUp() override {
        ASSERT_FALSE(display.empty()) << "run through tools/test.sh, which starts Xvfb for these tests";
        exe = exeDir / "gfxwindow";
        std::filesystem::copy_file(BuiltProgram("prog_gfx_window"), exe);
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    }
    std::vector<std::string> Env(bool withDisplay = true) const {
        return {"TMPDIR=" + tmp.path, "DISPLAY=" + (withDisplay ? display : std::string()), "SDL_VIDEODRIVER="};
    }
    std::unique_ptr<Background> Start(const std::string& mode, std::vector<std::string> env = {}) {
        for (const auto& e : Env()) env.push_back(e);
        auto b = std::make_unique<Background>(exe, std::vector<std::string>{mode}, exeDir.path, env, tmp / "out.txt");
        EXPECT_TRUE(b->WaitOutput("frames\n", 30)) << b->Output();
        return b;
    }
    RunResult X(std::vector<std::string> args) {
        args.insert(args.begin(), kXdotool);
        return ztx_test::Run(args, "", {"DISPLAY=" + display}, 30);
    }
    // The window's X id, by its exact title.
    std::string WindowId(const std::string& title) {
        RunResult r = X({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
        std::string id = r.out.substr(0, r.out.find('\n'));
        EXPECT_FALSE(id.empty()) << "no window named " << title << ": " << r.err;
        return id;
    }
    std::string Title(const std::string& id) {
        std::string t = X({"getwindowname", id}).out;
        return t.substr(0, t.find('\n'));
    }
    void Focus(const std::string& id) { X({"windowfocus", "--sync", id}); }
    // Focuses the window and types `keys` until the program ends. A key that
    // reaches the display while the focus is still moving is lost, as it would
    // be for a person, who presses again: up to three times, five seconds apart.
    bool TypeUntilEnded(Background& p, const std::string& id, std::vector<std::string> keys) {
        keys.insert(keys.begin(), "key");
        for (int attempt = 0; attempt < 3; ++attempt) {
            Focus(id);
            RunResult r = X(keys);
            EXPECT_EQ(r.status, 0) << "xdotool: " << r.err;
            if (p.WaitEnd(5)) return true;
            std::cerr << "attempt " << attempt + 1 << ": still running; focus "
                      << X({"getwindowfocus"}).out << "window " << id << "\n";
        }
        return false;
    }
    std::string Log() const { return ReadFile(tmp / "ErrorLog.txt"); }
};

// Start-up's trace in its order; the machine-dependent values as patterns.
std::string StartupLogPattern(const std::string& folder) {
    return "Start new log\\.\\.\\.\n"
           "timer\nmrdn\nmrdn init\nWIN32 init video\n"
           "\\*\\*\\* OpenGL Software Emulation - update driver!\n"
           "get accurate timer - 1st call\nflip - 1st call\n"
           "BGRA ext supported\nTexture size limit: [0-9]+\ninit fbo\n2D VP\nOGMR init \\[OK\\]\n"
           "Cptn\nNetwork\nInput\nWindow mode\nCreate DXin\nreptr\ngetexe\ncd\nexepath=curdir= " + folder + "\n"
           "shoeboxing\\.\\.\\.\n"
           "init gettimer\nclear screen\nflip\nmk2D\nfinding font\\.\\.\\.\nInit Finalized\n"
           "-End On Line\n0\n-1\n0\n0\n"
           "Shut down ZTX\nztx is shut down\n";
}

TEST_F(ProgramWindow, StartupLogsEveryWindowStepInOrderOnADisplayAndWithout) {
    std::string folder = std::filesystem::canonical(exeDir.path).string();
    for (bool withDisplay : {true, false}) {
        RunResult r = ztx_test::Run({exe}, tmp.path, Env(withDisplay), 60);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "exit\n") << "display " << withDisplay;
        EXPECT_EQ(r.err, "") << "start-up prints nothing of its own or of its libraries";
        std::string log = Log();
        EXPECT_TRUE(std::regex_match(log, std::regex(StartupLogPattern(folder)))) << log;
    }
}

TEST_F(ProgramWindow, SitemapBuilderNeverStartsTheWindow) {
    std::string builder = exeDir / "linkatlasbuilder";
    std::filesystem::copy_file(BuiltProgram("linkatlasbuilder"), builder);
    WriteFile(exeDir / "urllist.txt", "www.example.com/a\nhttp://example.org/b\n");
    RunResult r = ztx_test::Run({builder}, tmp.path, Env(false), 60);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string xml = ReadFile(exeDir / "sitemap.xml");
    EXPECT_NE(xml.find("<loc>http://www.example.com/a</loc>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<loc>http://example.org/b</loc>"), std::string::npos) << xml;
    // It never draws: start-up skips the window's steps and loads no graphics driver.
    EXPECT_EQ(Log().find("mrdn"), std::string::npos) << Log();
    EXPECT_NE(Log().find("shoeboxing...\nInit Finalized\n"), std::string::npos) << Log();
}

TEST_F(ProgramWindow, EscapeEndsTheProgramWithStatusZero) {
    auto p = Start("loop");
    std::string id = WindowId("gfxwindow");
    // A quick tap: pressed and released within one frame.
    ASSERT_TRUE(TypeUntilEnded(*p, id, {"--delay", "0", "Escape"})) << p->Output() << Log();
    EXPECT_EQ(p->status, 0);
    EXPECT_NE(p->Output().find("message\n"), std::string::npos) << "the program's message function saw the key";
    EXPECT_NE(p->Output().find("exit\n"), std::string::npos);
    EXPECT_NE(Log().find("-End On Line\n0\n"), std::string::npos) << Log();
}

TEST_F(ProgramWindow, EscapeIsIgnoredWhileDisallowedButAltF4AlwaysEnds) {
    auto p = Start("noescape");
    std::string id = WindowId("gfxwindow");
    Focus(id);
    X({"key", "Escape"});
    EXPECT_FALSE(p->WaitEnd(1.5)) << "Escape ended a program that disallowed it";
    ASSERT_TRUE(TypeUntilEnded(*p, id, {"alt+F4"})) << p->Output() << Log();
    EXPECT_EQ(p->status, 0);
}

TEST_F(ProgramWindow, LosingFocusPausesAndMarksTheTitleOutsideDebugBuilds) {
    auto p = Start("pausable");
    std::string id = WindowId("gfxwindow");
    Focus(id);
    std::string root = X({"search", "--maxdepth", "0", "--name", ""}).out;
    root = root.substr(0, root.find('\n'));
    ASSERT_FALSE(root.empty());
    Focus(root);
    ASSERT_TRUE(p->WaitOutput("pause\n", 20)) << p->Output();
    EXPECT_EQ(Title(id), "gfxwindow <pause>");
    Focus(id);
    ASSERT_TRUE(p->WaitOutput("resume\n", 20)) << p->Output();
    EXPECT_EQ(Title(id), "gfxwindow");
    X({"key", "Escape"});
    EXPECT_TRUE(p->WaitEnd(20));
    EXPECT_NE(Log().find("pause loop ended\n"), std::string::npos) << Log();
}

TEST_F(ProgramWindow, ADebugBuildNeverPausesOnFocusLoss) {
    auto p = Start("loop");
    std::string id = WindowId("gfxwindow");
    Focus(id);
    std::string root = X({"search", "--maxdepth", "0", "--name", ""}).out;
    Focus(root.substr(0, root.find('\n')));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(p->Output().find("pause"), std::string::npos) << p->Output();
    EXPECT_EQ(Title(id), "gfxwindow");
}

TEST_F(ProgramWindow, ClosingTheWindowEndsTheProgramWithStatusZero) {
    auto p = Start("loop");
    std::string id = WindowId("gfxwindow");
    std::string script = std::string(ZTX_SOURCE_DIR) + "/tests/gfx/close_window.py";
    // A request that reaches the window before it takes part in the close
    // protocol is lost, as a first click on a window manager's close button
    // during start-up would be: ask again, as a person would.
    bool ended = false;
    for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
        RunResult r = ztx_test::Run({"/usr/bin/env", "python3", script, id}, "", {"DISPLAY=" + display}, 30);
        ASSERT_EQ(r.status, 0) << r.err;
        ended = p->WaitEnd(5);
    }
    ASSERT_TRUE(ended) << p->Output();
    EXPECT_EQ(p->status, 0);
    EXPECT_NE(Log().find("Shut down ZTX\nztx is shut down\n"), std::string::npos) << Log();
}

TEST_F(ProgramWindow, DriverNoteNeverBlocksARunWithoutADisplay) {
    // Read from the folder the program starts in (start-up has not moved yet).
    WriteFile(tmp / "opengldriver.txt", "Install a GPU driver, please.");
    RunResult headless = ztx_test::Run({exe}, tmp.path, Env(false), 60);
    EXPECT_EQ(headless.status, 0) << "no display: nobody could answer a box, so none is shown";
    EXPECT_EQ(headless.err, "");
    std::string log = Log();
    EXPECT_NE(log.find("*** OpenGL Software Emulation - update driver!\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Init Finalized\n"), std::string::npos) << log;
}

TEST_F(ProgramWindow, TheFileDialogHidesTheWindowUntilItIsAnswered) {
    // A stand-in dialog program that records whether the window is on screen.
    TempDir bin;
    WriteFile(bin / "zenity", "#!/bin/sh\n" + std::string(kXdotool) + " search --onlyvisible --name '^gfxwindow$' > '" +
                                  (bin / "seen.txt") + "'\nprintf '/picked/level.dat\\n'\n");
    std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
    std::vector<std::string> env = Env();
    env.push_back("PATH=" + bin.path + ":/usr/bin:/bin");
    RunResult r = ztx_test::Run({exe, "dialog"}, tmp.path, env, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "chosen=/picked/level.dat visible=1\nexit\n");
    EXPECT_EQ(ReadFile(bin / "seen.txt"), "") << "the window stayed on screen while the dialog ran";
}

TEST_F(ProgramWindow, ShowCommandZeroStartsWithTheWindowHidden) {
    for (auto [show, visible] : {std::pair{"0", "visible=0\n"}, std::pair{"10", "visible=1\n"}}) {
        std::vector<std::string> env = Env();
        env.push_back(std::string("ZTX_SHOWCMD=") + show);
        RunResult r = ztx_test::Run({exe, "hidden"}, tmp.path, env, 60);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(visible) + "exit\n") << "show command " << show;
    }
}

}  // namespace

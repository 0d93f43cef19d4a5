// input_fixture.h - the test display, xdotool, and a program run in the
// background while the test drives it with real key presses.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "background_program.h"
#include "test_util.h"

namespace input_test {

inline std::string TestDisplay() {
    const char* d = getenv("ZTX_TEST_DISPLAY");
    return d ? d : "";
}

// xdotool against the test display.
inline ztx_test::RunResult X(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return ztx_test::Run(args, "", {"DISPLAY=" + TestDisplay()}, 30);
}

// The X id of the visible window with exactly this title ("" when none).
inline std::string WindowId(const std::string& title) {
    ztx_test::RunResult r = X({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
    return r.out.substr(0, r.out.find('\n'));
}

inline void Focus(const std::string& id) { X({"windowfocus", "--sync", id}); }

using ztx_test::Background;
using ztx_test::WaitFor;

}  // namespace input_test

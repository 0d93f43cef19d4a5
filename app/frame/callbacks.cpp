// callbacks.cpp - the program's functions called by name: CALLBYNAME, and the
// pause state whose changes call the pause and resume functions.
//
// Every event function is optional. A missing one is not an error; an
// attached debugger hears of it, except for the two events most programs leave
// out (the quit function, and the window-message function, which is looked up
// on every frame).
#include <cstring>

#include "app/frame/frame.h"
#include "runtime/diag/debug.h"

namespace {

bool IsSilentEvent(const RtString& name) {
    static const char kQuit[] = "ZTX_ON_QUIT";
    static const char kMessage[] = "ZTX_WIN32_MSG";
    auto is = [&](const char* event, uint32_t n) {
        return name.length == n && memcmp(name.buffer, event, n) == 0;
    };
    return is(kQuit, sizeof kQuit - 1) || is(kMessage, sizeof kMessage - 1);
}

}  // namespace

void (*FindFunction(const RtString& name))() { return FindFunction(name.buffer, name.length); }

int32_t CALLBYNAME(const RtString& name) {
    if (void (*fn)() = FindFunction(name)) {
        fn();
        return 1;
    }
    if (IsSilentEvent(name)) return 0;
    RtString text("CALLBYNAME \"");
    text += name;
    text += "\" *** failed ***\n";
    DebugOutput(text);
    return 0;
}

void SetPaused(int32_t flag) {
    bool p = flag != 0 && gFrame.autoPause;
    if (p != gFrame.paused) {
        gFrame.paused = p;
        CALLBYNAME(RtString(p ? "ZTX_ON_PAUSE" : "ZTX_ON_RESUME"));
    }
    gFrame.paused = p;
}

void AutoPause(int32_t on) {
    gFrame.autoPause = on != 0;
    if (gFrame.autoPause || !gFrame.paused) return;
    gFrame.paused = false;
    CALLBYNAME(RtString("ZTX_ON_RESUME"));
    gFrame.paused = false;
}

// keyboard.cpp - key states and the queue of typed characters.
//
// Reading a key must stay cheap inside a program's tight loops: KeyState reads
// the state polled last and polls again only every 129 calls (and ShowScreen
// polls once per frame). The character queue is filled by the event pump and
// holds at most 16 characters; its storage is reserved once, so pushing and
// popping never allocate.
#include "engine/gfx/gfx_state.h"
#include "engine/gfx/meridian.h"
#include "engine/input/input.h"

namespace {

constexpr int32_t kKeyNeverDown = 129;  // belongs to no key of these keyboards

int32_t KeyIndex(int32_t keyCode) { return keyCode & 0xFF; }  // modulo 256, negative codes too

void EmptyQueue() {
    while (TakeChar()) {
    }
}

}  // namespace

void PollKeyboard() {
    if (!gInput) return;
    InputContext& in = *gInput;
    if (!HostWindowActive(in.window)) return;  // another window has the keyboard: keep what we had
    if (in.keyboardDevice) {
        HostPollKeys();
        HostReadKeys(in.keyState);
        return;
    }
    for (int32_t k = 0; k < 256; ++k) in.keyState[k] = HostVirtualKeyDown(in.scanCodeTable[k]) ? 0x80 : 0;
}

int32_t KeyState(int32_t keyCode) {
    if (!gInput) return 0;
    InputContext& in = *gInput;
    if (++in.keyStateCalls > kKeyPollEvery) {
        in.keyStateCalls = 0;
        PollKeyboard();
    }
    int32_t k = KeyIndex(keyCode);
    if (k == kKeyNeverDown) return 0;
    if (in.keyboardDevice) return (in.keyState[k] & 0x80) ? 1 : 0;
    // Without a keyboard device the key is asked for live.
    uint16_t vk = in.scanCodeTable[k];
    return vk != 0 && vk != 255 && HostVirtualKeyDown(vk) ? 1 : 0;
}

void PushChar(int32_t code) {
    if (!gInput) return;
    code &= 0xFF;
    if (code == 0) return;
    if (code == 13) code = 10;
    if (code < 32 && code != 8 && code != 9 && code != 10) return;
    std::vector<uint8_t>& q = gInput->chars;
    if (static_cast<int32_t>(q.size()) >= kMaxPendingChars) return;
    q.push_back(static_cast<uint8_t>(code));
}

int32_t PopChar() {
    if (!gInput || gInput->chars.empty()) return 0;
    std::vector<uint8_t>& q = gInput->chars;
    int32_t c = q.front();
    q.erase(q.begin());
    return c == 13 ? 10 : c;
}

bool TakeChar() {
    if (!gInput || gInput->chars.empty()) return false;
    gInput->chars.erase(gInput->chars.begin());
    return true;
}

RtString InKey() {
    int32_t c = PopChar();
    if (c == 0) return RtString();
    char b = static_cast<char>(c);
    return RtString(&b, 1);
}

void KeyWait() {
    if (!gInput) return;
    EmptyQueue();
    while (!TakeChar()) {
        GfxServiceMusic();
        PumpMessages(GfxMessageCallback());
        IdleStep();
    }
    EmptyQueue();
}

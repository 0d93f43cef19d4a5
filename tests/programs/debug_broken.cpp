// debug_broken.cpp - a program whose debug data is damaged on purpose, for the
// debugger's robustness tests: forged strings and arrays, a null name, an
// unknown type code, a global count far above the table's room, a negative
// local count, and hand-made messages (control bytes, a "BP" with no valid
// address, a "BP" whose block is unreadable, a text over 1 MiB). A debugger must
// report each of these and keep going; the program then ends normally.
//
// Lines: 1 (first stop), 2 (after the messages), 3 (last line).
#include <cstdio>
#include <cstring>
#include <string>

#include "app/frame/frame.h"
#include "host/host_debug_link.h"
#include "runtime/diag/debug.h"

namespace {

DebugProgramStart gStaticInit;

// Raw images of the runtime's records, filled with values no runtime would make.
struct FakeString {
    const void* buffer;
    uint32_t capacity;
    uint32_t length;
};
struct FakeArray {
    const void* elements;
    int32_t stride1, stride2, stride3;
    int32_t size0, size1, size2, size3;
    int32_t total, dimensions, capacity;
};

char gSmallText[16] = "short";
FakeString lost_Str = {reinterpret_cast<const void*>(0x10), 16, 5};  // buffer in unmapped memory
FakeString huge_Str = {gSmallText, 16, 0x7fffffffu};                 // length far beyond the buffer
FakeArray twisted_Str = {nullptr, 0, 0, 0, 4, 0, 0, 0, 1000000000, 1, 8};  // total beyond capacity
FakeArray vast_Str = {reinterpret_cast<const void*>(0x1000), 2000000000, 0, 0,
                      2000000000, 0, 0, 0, 2000000000, 1, 2000000000};  // consistent, unreadable
double plain = 1.5;

DebugRegistration gRegLost(&gDebugGlobals, "lost_Str", kDebugString, &lost_Str);
DebugRegistration gRegHuge(&gDebugGlobals, "huge_Str", kDebugString, &huge_Str);
DebugRegistration gRegTwisted(&gDebugGlobals, "twisted_Str", kDebugStringArray, &twisted_Str);
DebugRegistration gRegVast(&gDebugGlobals, "vast_Str", kDebugStringArray, &vast_Str);
DebugRegistration gRegNoName(&gDebugGlobals, nullptr, kDebugNumber, &plain);
DebugRegistration gRegOdd(&gDebugGlobals, "odd", 42, &plain);
DebugRegistration gRegPlain(&gDebugGlobals, "plain", kDebugNumber, &plain);

void Send(const std::string& message) { HostDebugSend(message.data(), message.size()); }

}  // namespace

void ProgramSetup() {
    gSettings.projectName = "debugbroken";
    gSettings.debugMode = 1;
}

int32_t ProgramMain() {
    DebugEnterRoutine();
    DebugVariableTable frame;
    frame.count = -5;
    LineHook(0, 1, &frame);
    Send("TXbell\x07 and \x1b[2J clear");
    Send("BPzz");
    Send("BP10");
    Send("TX" + std::string((3u << 20) / 2, 'x'));
    Send("TXafter the long text");
    // A global count the table cannot hold: the debugger must not trust it.
    gDebugGlobals.count = 100000;
    frame.count = 0;
    LineHook(0, 2, &frame);
    gDebugGlobals.count = 7;
    LineHook(0, 3, &frame);
    printf("broken program done\n");
    DebugLeaveRoutine();
    return 0;
}

const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};

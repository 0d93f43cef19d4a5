// linehook_bench.cpp - cost of the per-line hook against a plain call.
//
// Every source line of every program calls LineHook. Without a debugger a line
// only records where the program is (one flag read, two stores); under a
// debugger after its "run", lines take the no-stop path (two comparisons and
// the breakpoint scan). Both are measured, called through a pointer as the
// empty function is, against a non-inlined call of an empty function with the
// same arguments, in the same run; the figure is the ratio of the times (best
// of several rounds).
//
//   build/linehook_bench [lines]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "runtime/diag/debug.h"

namespace {

__attribute__((noinline)) void EmptyHook(int32_t file, int32_t line, DebugVariableTable* frame) {
    asm volatile("" : : "r"(file), "r"(line), "r"(frame) : "memory");
}

using Hook = void (*)(int32_t, int32_t, DebugVariableTable*);

double TimeLines(Hook hook, long lines, DebugVariableTable* frame) {
    Hook volatile h = hook;  // an indirect call the compiler cannot inline
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < lines; ++i) h(0, static_cast<int32_t>(i & 1023), frame);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Best(Hook hook, long lines, DebugVariableTable* frame, int rounds) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        double t = TimeLines(hook, lines, frame);
        if (t < best) best = t;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    long lines = argc > 1 ? atol(argv[1]) : 50000000;
    static DebugVariableTable frame;
    DebugProgramInit();
    DebugEnterRoutine();  // as ProgramMain: depth 2
    const int rounds = 5;

    double base = Best(EmptyHook, lines, &frame, rounds);
    // Without a debugger.
    double stepping = Best(LineHook, lines, &frame, rounds);
    // Under a debugger (its socket absent), after "run" with no breakpoints: the no-stop path.
    gDebug.watched = true;
    gDebug.block.command = kRun;
    gDebug.block.breakNext = 1;
    LineHook(0, 0, &frame);
    double running = Best(LineHook, lines, &frame, rounds);

    printf("lines per round            %ld\n", lines);
    printf("empty call                 %.2f ns/line\n", base / lines * 1e9);
    printf("LineHook, no debugger      %.2f ns/line  ratio %.2f\n", stepping / lines * 1e9, stepping / base);
    printf("LineHook, running, no bp   %.2f ns/line  ratio %.2f\n", running / lines * 1e9, running / base);
    return 0;
}

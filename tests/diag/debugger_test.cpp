// debugger_test.cpp - ztxdbg driving real programs as separate processes.
//
// Each case writes a command script, runs `ztxdbg --script FILE prog_debug_*`
// with its own TMPDIR, and checks that the expected lines appear in order (and
// that lines which must not appear do not). prog_debug_basic's source lines are
// listed at the top of tests/programs/debug_basic.cpp: main runs 1..9 and calls
// AddUp (lines 20..23) from line 5.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

using ztx_test::BuiltProgram;
using ztx_test::RunResult;
using ztx_test::TempDir;

namespace {

// Empty when every piece appears in `text` in this order; else what is missing.
std::string MissingInOrder(const std::string& text, const std::vector<std::string>& pieces) {
    // Each search starts just past the end of the previous match, so pieces must follow one
    // another without overlapping. For example, with text "ab" and pieces {"a","b"}, "a" is found
    // at 0, `at` becomes 1, and "b" is found at 1, so the result is "". With pieces {"b","a"}, "b"
    // is found at 1, `at` becomes 2, and "a" is not found from there, so the result is "a".
    size_t at = 0;
    for (const std::string& p : pieces) {
        size_t found = text.find(p, at);
        // The first piece not found after the previous match is returned, so a failure names the
        // point where the order broke.
        if (found == std::string::npos) return p;
        at = found + p.size();
    }
    return "";
}

// Each test gets its own TempDir, which is also passed as TMPDIR to the child processes. Any files
// the debugger or the program writes there stay out of other tests' way.
class DebuggerTest : public ::testing::Test {
protected:
    TempDir tmp;

    // Every call writes its script to the same commands.txt, so a later call replaces an earlier
    // script. ztxdbg gets the script path and the built program's path. Standard input is empty,
    // TMPDIR points at the test's folder, and 60 is the run limit.
    RunResult Debug(const std::string& program, const std::string& script) {
        std::string path = tmp / "commands.txt";
        ztx_test::WriteFile(path, script);
        return ztx_test::Run({BuiltProgram("ztxdbg"), "--script", path, BuiltProgram(program)}, "", {"TMPDIR=" + tmp.path}, 60);
    }
};

// `name` is only used as the scoped trace for failures. `script` holds one debugger command per
// line, each ending in a newline.
struct SessionCase {
    const char* name;
    const char* script;
    std::vector<std::string> inOrder;  // must appear, in this order
    std::vector<std::string> absent;   // must not appear
};

const SessionCase kBasicCases[] = {
    {"stops on the first line", "where\nstop\n",
     {"stopped at line 1 (file 0)", "(ztxdbg) where\nline 1 (file 0)\n", "exit\n", "program exited with status 0\n"},
     {"done count=", "stopped at line 2"}},
    {"breakpoint stops at its line", "break 6\ncontinue\nwhere\ncontinue\n",
     {"stopped at line 1 (file 0)", "breakpoint 1 at line 6 (file 0)", "stopped at line 6 (file 0)",
      "line 6 (file 0)", "done count=7 ratio=5", "program exited with status 0"},
     {"stopped at line 5", "stopped at line 20", "stopped at line 7"}},
    {"breakpoint in another file does not stop", "break 6 1\ncontinue\n",
     {"breakpoint 1 at line 6 (file 1)", "done count=7 ratio=5", "program exited with status 0"},
     {"stopped at line 6"}},
    {"cleared breakpoint does not stop", "break 6\nbreak 22\nclear 6\nbreaks\ncontinue\ncontinue\n",
     {"removed breakpoint at line 6 (file 0)", "breakpoint 1: line 22 (file 0)", "stopped at line 22 (file 0)",
      "done count=7", "program exited with status 0"},
     {"stopped at line 6", "breakpoint 2:"}},
    {"step over skips the routine", "break 5\ncontinue\nstep\nstep\nstop\n",
     {"stopped at line 5", "stopped at line 6", "stopped at line 7", "program exited with status 0"},
     {"stopped at line 20", "stopped at line 21", "done count="}},
    {"step into enters the routine, step out returns", "break 5\ncontinue\nstepin\nstep\nstep\nstepout\nwhere\nstop\n",
     {"stopped at line 5", "stopped at line 20", "stopped at line 21", "stopped at line 22", "stopped at line 6",
      "line 6 (file 0)", "program exited with status 0"},
     {"stopped at line 23"}},
    {"step out of the main routine runs to the end", "stepout\n",
     {"stopped at line 1", "TX: error: 3", "done count=7 ratio=5", "program exited with status 0"},
     {"stopped at line 2"}},
    {"TX messages are printed as they arrive", "continue\n",
     {"TX: error: 3\n", "TX: main done\n", "done count=7 ratio=5\nexit\n", "program exited with status 0"},
     {"stopped at line 2", "end of commands"}},
    {"values of every kind", 
     "break 6\ncontinue\nprint count\nprint ratio\nprint title$\nprint total\nprint words_Str\n"
     "print words$[2]\nprint words$(1)\nprint words$[-1]\nprint words$[4]\nstop\n",
     {"count: integer = 7\n", "ratio: number = 2.5\n", "title_Str: string = \"zentrix!\"\n", "total: number = 8\n",
      "words_Str: string array = sizes (4), 4 elements: [\"alpha\", \"beta\", \"gamma\", \"\"]\n",
      "words_Str[2]: string = \"gamma\"\n", "words_Str[1]: string = \"beta\"\n", "words_Str[-1]: string = \"\"\n",
      "words_Str[4]: index 4 of dimension 1 outside 0..3\n"},
     {}},
    {"values before the program set them", "print count\nprint title$\nprint words$\nprint total\nstop\n",
     {"count: integer = 0\n", "title_Str: string = \"\"\n", "words_Str: string array = <no elements>\n",
      "total: number = 0\n"},
     {}},
    {"globals in registration order", "break 6\ncontinue\nglobals\nstop\n",
     {"  count: integer = 7\n", "  ratio: number = 2.5\n", "  title_Str: string = \"zentrix!\"\n",
      "  words_Str: string array = sizes (4)", "  total: number = 8\n"},
     {}},
    {"a routine's locals, gone after it returns", "break 22\ncontinue\nlocals\nprint sum\nprint n\nstepout\nprint sum\nlocals\nstop\n",
     {"stopped at line 22", "  n: integer = 7\n  sum: number = 8\n", "sum: number = 8\n", "n: integer = 7\n",
      "stopped at line 6", "no variable named sum\n", "no locals\n"},
     {}},
    {"the end of the commands stops the program", "break 6\ncontinue\n",
     {"stopped at line 6", "end of commands: stopping the program", "exit\n", "program exited with status 0"},
     {"done count=", "TX: error"}},
    {"quit ends the program", "quit\n",
     {"stopped at line 1", "exit\n", "program exited with status 0"},
     {"done count=", "killing"}},
    {"bad commands are refused and the session goes on",
     "break\nbreak x\nbreak 99999999999\nclear 9\nprint nosuch\nprint count[1]\nprint words$[x]\nfrobnicate\nwhere\nstop\n",
     {"usage: break LINE [FILE]\n", "usage: break LINE [FILE]\n", "usage: break LINE [FILE]\n",
      "no breakpoint at line 9 (file 0)\n", "no variable named nosuch\n", "count is not an array\n",
      "usage: print NAME", "unknown command \"frobnicate\"", "line 1 (file 0)\n", "program exited with status 0"},
     {}},
};

// Every case starts a fresh ztxdbg process, but all cases share the same temporary folder and
// commands file.
TEST_F(DebuggerTest, BasicProgramSessions) {
    for (const SessionCase& c : kBasicCases) {
        SCOPED_TRACE(c.name);
        RunResult r = Debug("prog_debug_basic", c.script);
        // Status 0 is expected even for cases ended by stop, quit or the end of the script,
        // because the debugger ends the program normally rather than killing it. Stderr is shown
        // only to explain a failure.
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // Only standard output is searched, since every expected line in these cases comes from
        // there.
        std::string missing = MissingInOrder(r.out, c.inOrder);
        EXPECT_EQ(missing, "") << "missing (in order): " << missing << "\n--- output:\n" << r.out;
        // Absent lines are searched across the whole output, independent of where the ordered
        // pieces matched.
        for (const std::string& a : c.absent) EXPECT_EQ(r.out.find(a), std::string::npos) << a << "\n" << r.out;
    }
}

// Commands from standard input: /dev/null ends them at once, no prompt is
// printed for a stream that is not a terminal, and the program is stopped.
TEST_F(DebuggerTest, CommandsFromStandardInput) {
    // Without --script, the commands come from standard input, which Run fills with the empty
    // string.
    RunResult r = ztx_test::Run({BuiltProgram("ztxdbg"), BuiltProgram("prog_debug_basic")}, "", {"TMPDIR=" + tmp.path}, 60);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(MissingInOrder(r.out, {"stopped at line 1 (file 0)\n", "end of commands", "exit\n",
                                     "program exited with status 0\n"}), "") << r.out;
    // In script mode, the prompt is echoed before each command, as the "where" case shows with
    // "(ztxdbg) where". Here, no trace of it may appear.
    EXPECT_EQ(r.out.find("(ztxdbg)"), std::string::npos) << r.out;
}

TEST_F(DebuggerTest, ProgramRunsAloneWithoutBlocking) {
    // The program runs with no ztxdbg around it. The lower limit of 30 makes a line hook that
    // waits for an absent debugger show up as a failed run.
    RunResult r = ztx_test::Run({BuiltProgram("prog_debug_basic")}, "", {"TMPDIR=" + tmp.path}, 30);
    EXPECT_EQ(r.status, 0);
    // The output must be exactly this: the TX lines seen under ztxdbg are missing, because no
    // debugger is there to print them.
    EXPECT_EQ(r.out, "done count=7 ratio=5\nexit\n");
    // The line tracking still ran: error 3 on line 7, last line 9, in the end record.
    EXPECT_NE(ztx_test::ReadFile(tmp / "ErrorLog.txt").find("-End On Line\n3\n6\n9\n0\n"), std::string::npos);
}

// Three separate launch errors are tested, and each must give its own exit status.
TEST_F(DebuggerTest, LaunchFailures) {
    // A program that cannot be started gives status 127, the shell's own status for a command that
    // cannot be found. The message goes to stdout.
    RunResult missing = ztx_test::Run({BuiltProgram("ztxdbg"), "--batch", tmp / "no_such_program"}, "", {"TMPDIR=" + tmp.path}, 30);
    EXPECT_EQ(missing.status, 127);
    EXPECT_NE(missing.out.find("cannot start"), std::string::npos) << missing.out;
    // --script with no file after it is a usage error: status 2, with the usage text on stderr.
    RunResult usage = ztx_test::Run({BuiltProgram("ztxdbg"), "--script"}, "", {}, 30);
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("usage:"), std::string::npos);
    // A script path that does not exist also gives status 2, with no program session run.
    RunResult noScript = ztx_test::Run({BuiltProgram("ztxdbg"), "--script", tmp / "none.txt", BuiltProgram("prog_debug_basic")},
                             "", {"TMPDIR=" + tmp.path}, 30);
    EXPECT_EQ(noScript.status, 2);
}

// A program whose debug data and messages are damaged: each problem is
// reported, nothing crashes, and the program still ends normally.
TEST_F(DebuggerTest, DamagedProgramDataIsReportedNotTrusted) {
    RunResult r = Debug("prog_debug_broken",
                        "globals\nlocals\nprint huge$\nprint twisted$[1]\nprint vast$[5]\nbreak 2\ncontinue\n"
                        "where\nprint plain\nstep\nwhere\nglobals\nlocals\nstop\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Several numbers can be traced from the expected lines. vast_Str shows 8 elements and then
    // "1999999992 more", which is 2000000000 minus 8. Element 0 sits at 0x1000 and element 5 at
    // 0x1050, 80 bytes on, so elements are 16 bytes apart. The cut text was 1572864 bytes, 1.5
    // times 1048576, of which 1048574 were shown. The second globals listing stops at 1024 of
    // 100000 entries.
    std::string missing = MissingInOrder(r.out, {
        "stopped at line 1 (file 0)",
        "  lost_Str: string = <unreadable memory at 0x10>\n",
        "  huge_Str: string = <broken string: length 2147483647, capacity 16>\n",
        "  twisted_Str: string array = <broken array: size 4, total 1000000000, capacity 8>\n",
        "  vast_Str: string array = sizes (2000000000), 2000000000 elements: [<unreadable memory at 0x1000>",
        ", ... 1999999992 more]\n",
        "  <unnamed at 0x0>: number = 1.5\n",
        "  odd: type code 42 at 0x",
        "  plain: number = 1.5\n",
        "locals: bad variable count -5\n",
        "huge_Str: string = <broken string",
        "twisted_Str: <broken array",
        "vast_Str[5]: string = <unreadable memory at 0x1050>\n",
        "TX: bell\\x07 and \\x1b[2J clear\n",
        "unknown message \"BPzz\"\n",
        "the debug block at 0x10 is unreadable",
        "position unknown",
        "the debug block is unreadable\n",
        "TX: xxxxxxxx",
        "(text cut: 1572864 bytes sent, 1048574 shown)\n",
        "TX: after the long text\n",
        "stopped at line 2 (file 0)",
        "globals: variable count 100000 above 1024; showing the first 1024\n",
        "no locals\n",
        "program exited with status 0\n",
    });
    // Only the first 3000 characters are shown on failure, because the output holds a text line
    // over a million bytes long.
    EXPECT_EQ(missing, "") << "missing (in order): " << missing << "\n--- output (start):\n" << r.out.substr(0, 3000);
    // No raw control bytes from the program reach the terminal.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

}  // namespace

// end_program.h - the single way out of a program, its end command, assertions
// and the engine log file.
//
// The frame above the runtime takes part in the end through handlers it
// registers at start-up: leaving the running loop (the end command) and the
// engine shutdown (every orderly end).
#pragma once

#include <cstdint>

struct EndHandlers {
    void (*leaveLoop)();  // the end command leaves the running loop; may be null
    void (*shutdown)();   // engine shutdown before the process exits; may be null
};
void SetEndHandlers(const EndHandlers& handlers);

// Ends the process: end record in the log (debug mode), the shutdown handler,
// "exit" on standard output, exit status 0 after a normal end or the fatal
// error's code. Returns only when an end is already in progress.
void EndProgram();
// True once EndProgram has started.
bool EndInProgress();
// The exit status EndProgram will use (0, or the code of the first fatal error).
int32_t ExitStatus();
void SetFatalExitStatus(int32_t code);

// The program's end command: the leave-loop handler, RuntimeError(0), EndProgram.
void StopProgram();
// Nothing for a non-zero value; otherwise "Assertion: Value = 0\n" to the
// debugger, error 21 and the end of the program.
void Assert(int32_t value);

// Appends text (null: "NULL") to ErrorLog.txt in the temporary folder; five
// attempts, never through a symbolic link; a message that cannot be written is lost.
void LogText(const char* text);
// Removes the old log (a directory of that name too) and starts a new one with
// "Start new log...\n".
void LogRestart();
// Full path of the log file (temporary folder + "ErrorLog.txt").
const char* LogPath();

// Binds standard input and output to the controlling terminal when there is one.
void OpenDebugConsole();

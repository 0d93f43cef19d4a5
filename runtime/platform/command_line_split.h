// command_line_split.h - splitting a command line into a program's arguments
// by the quoting rules programs on the engine's first platform use, so that a
// command line written for it means the same here, where it runs without a
// shell.
//
// The program name ends at the first blank or tab outside double quotes; a
// quote there only switches quoting, backslashes are plain bytes. In the
// arguments after it:
//   - blanks and tabs outside quotes separate arguments;
//   - a double quote switches quoting on or off; inside quotes two double
//     quotes in a row give one literal quote;
//   - 2n backslashes before a quote give n backslashes (the quote then acts as
//     above); 2n+1 give n backslashes and a literal quote;
//   - backslashes before anything else are literal.
// "" makes an empty argument. Nothing else is special: ";", "$", "|", "*" and
// the like reach the program as they are. The line ends at its first zero byte.
#pragma once

#include <cstdint>
#include <vector>

struct SplitCommand {
    std::vector<char> bytes;   // the arguments, each zero-terminated, one after another
    std::vector<char*> argv;   // pointers into bytes, ended by a null pointer
};

// Splits text[0..length) into out. Returns the number of arguments (the
// program name included); 0 when the line holds no program name.
int32_t SplitCommandLine(const char* text, uint32_t length, SplitCommand* out);

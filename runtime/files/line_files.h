// line_files.h - single numbered lines of a small text file, read and written
// without a channel.
//
// One file at a time is held in a cache of 256 lines (0..255); asking for a
// file of another name writes the held one back when a line was put, then
// loads the other. The cache is written back at process exit too. Lines are
// kept to 1,023 bytes: a longer line read from a file keeps its first 1,023
// bytes and the rest of it is passed over, so the lines after it keep their
// numbers; a longer text put keeps its first 1,023 bytes. A text stops at its
// first zero byte, as a line of a file does.
//
// Errors (never fatal): 7 for a line number outside 0..255, 3 for a file that
// cannot be found, opened or written back. A write-back replaces the file in
// one step, so a failed one leaves the old file whole.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

constexpr int32_t kLineFileLines = 256;
constexpr int32_t kLineFileLineBytes = 1024;  // terminator included

RtString GetFileLine(const RtString& file, int32_t index);
RtString GetFileLine(const RtString& file, double index);
double GetFileLineNumber(const RtString& file, int32_t index);
double GetFileLineNumber(const RtString& file, double index);
int32_t GetFileLineInt(const RtString& file, int32_t index);
int32_t GetFileLineInt(const RtString& file, double index);
void PutFileLine(const RtString& file, int32_t index, const RtString& text);
void PutFileLine(const RtString& file, double index, const RtString& text);
void PutFileLineNumber(const RtString& file, int32_t index, double value);
void PutFileLineNumber(const RtString& file, double index, double value);

// Writes the held file back if a line was put, and empties the cache (what
// process exit does). Returns 0, or 3 when the write-back failed.
int32_t LineFilesRelease();

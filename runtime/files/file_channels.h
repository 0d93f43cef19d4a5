// file_channels.h - the eight numbered file channels, on disk or on memory.
//
// Channels 0..7 are opened for reading (mode > 0), writing (0) or appending
// (< 0), used for text lines (CR LF out, LF or CR LF in), raw strings and
// little-endian binary values, and closed. The same record serves the runtime's
// own loaders (INI reader, object loaders).
//
// Reads may read ahead (a file a channel holds cannot change under it); writes
// may be held back until the next command that could observe the file, the end
// of the program, or a full buffer; ChannelsFlushAll is that flush point.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

struct ChannelBuffer;  // read-ahead / write-behind storage, owned by the channel

struct FileChannel {
    int diskHandle;              // file descriptor, -1 when none
    const uint8_t* memoryData;   // set while standing on a memory file (not owned)
    int64_t size;                // bytes available for reading
    int64_t position;            // read position as the runtime tracks it
    ChannelBuffer* io;           // buffering state (null when none)
    uint32_t memoryHold = 0;     // the channel's hold on its memory file (memory_files.h)
};

constexpr int kChannelCount = 8;
extern FileChannel gChannels[kChannelCount];

int32_t OpenFile(uint32_t channel, const RtString& path, int32_t mode);
int32_t CloseFile(uint32_t channel);
// From here on the channel (open for writing, on disk) writes everything in
// gzip form at `level` (1..9; 6 is gzip's default): one gzip member that holds
// exactly the bytes written, complete once the channel is closed. Bytes written
// before stay as they are. Reads and seeks on the channel then fail. Returns 1,
// or 0 when the channel cannot compress (not a disk channel open for writing,
// compressing already, or no memory).
int32_t CompressChannel(uint32_t channel, int32_t level);
void WriteLine(uint32_t channel, const RtString& text);
void WriteString(uint32_t channel, const RtString& text);
void WriteFloat(uint32_t channel, double value);
void WriteDouble(uint32_t channel, double value);
void WriteUInt32(uint32_t channel, int32_t value);
void WriteUInt16(uint32_t channel, int32_t value);
void WriteUInt8(uint32_t channel, int32_t value);
void WriteInt32(uint32_t channel, int32_t value);
void WriteInt16(uint32_t channel, int32_t value);
void WriteInt8(uint32_t channel, int32_t value);
void ReadLine(uint32_t channel, RtString& out);
// What a line read met beyond the text it hands back: the line goes on past
// the bytes returned (it was longer than the maximum), or its text stopped at a
// zero byte (the line's later bytes are passed over all the same).
struct LineReadShape {
    bool cut;
    bool zeroByte;
};
// The shape of the last ReadLine on the channel (all false before any, or
// after a read that found nothing).
LineReadShape LastLineShape(uint32_t channel);
int32_t ReadLineInt(uint32_t channel);
double ReadLineNumber(uint32_t channel);
void ReadString(uint32_t channel, int32_t count, RtString& out);
double ReadFloat(uint32_t channel);
double ReadDouble(uint32_t channel);
int32_t ReadUInt32(uint32_t channel);
int32_t ReadInt32(uint32_t channel);
int32_t ReadUInt16(uint32_t channel);
int32_t ReadUInt8(uint32_t channel);
int32_t ReadInt16(uint32_t channel);
int32_t ReadInt8(uint32_t channel);
int32_t SeekFile(uint32_t channel, int64_t offset, int32_t origin);
int64_t FilePosition(uint32_t channel);
int32_t FreeChannel();
int32_t EndOfFile(uint32_t channel);

// Record operations used by other loaders (no error reporting).
bool ChannelOpenRead(FileChannel& record, const RtString& path);
bool ChannelReadBytes(FileChannel& record, void* destination, int64_t count);
bool ChannelReadLine(FileChannel& record, char* destination, int32_t maximum, LineReadShape* shape = nullptr);
const uint8_t* ChannelClose(FileChannel& record);

// Writes every held-back byte of every channel to its file. A write that cannot
// reach the disk is fatal error 3. Called by every command that could observe a
// file (opens, file-system commands, process starts, a debugger stop).
void ChannelsFlushAll();
// Engine shutdown: flush and close all eight channels.
void CloseAllChannels();

// file_channels.cpp - the table of eight file channels and their buffering.
//
// Depends on: runtime/files/file_channels.h, runtime/diag/errors.h,
// runtime/core/rt_alloc.h, host/host_files.h.
#include "runtime/files/file_channels.h"

#include <unistd.h>

#include "host/host_files.h"
#include "runtime/core/rt_alloc.h"
#include "runtime/diag/errors.h"

FileChannel gChannels[kChannelCount] = {
    {-1, nullptr, 0, 0, nullptr}, {-1, nullptr, 0, 0, nullptr}, {-1, nullptr, 0, 0, nullptr},
    {-1, nullptr, 0, 0, nullptr}, {-1, nullptr, 0, 0, nullptr}, {-1, nullptr, 0, 0, nullptr},
    {-1, nullptr, 0, 0, nullptr}, {-1, nullptr, 0, 0, nullptr},
};

// Held-back writes of one disk channel.
struct ChannelBuffer {
    uint8_t* data;
    int32_t pending;  // bytes waiting to be written
};

namespace {

// Writes the held-back bytes; false when they could not all reach the file.
bool FlushRecord(FileChannel& record) {
    ChannelBuffer* io = record.io;
    if (!io || io->pending == 0) return true;
    int32_t n = io->pending;
    io->pending = 0;
    return record.diskHandle >= 0 && HostWriteAll(record.diskHandle, io->data, static_cast<size_t>(n));
}

}  // namespace

const uint8_t* ChannelClose(FileChannel& record) {
    const uint8_t* memory = record.memoryData;
    FlushRecord(record);
    if (record.diskHandle >= 0) HostCloseExclusive(record.diskHandle);
    if (record.io) {
        RtFree(record.io->data);
        RtFree(record.io);
    }
    record = FileChannel{-1, nullptr, 0, 0, nullptr};
    return memory;
}

void ChannelsFlushAll() {
    for (FileChannel& record : gChannels)
        if (!FlushRecord(record)) FatalError(kErrNoSuchFile);
}

void CloseAllChannels() {
    bool failed = false;
    for (FileChannel& record : gChannels) {
        if (!FlushRecord(record)) failed = true;
        ChannelClose(record);
    }
    if (failed) FatalError(kErrNoSuchFile);
}

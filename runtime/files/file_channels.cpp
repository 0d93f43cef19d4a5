// file_channels.cpp - the eight numbered file channels, their commands and the
// record operations the runtime's loaders share.
//
// A disk channel reads ahead into its buffer (a file a channel holds cannot
// change under it) and holds writes back until a command could observe them:
// a read, seek or position query on the channel, closing it, any open, the
// file-system commands and process starts (through ChannelsFlushAll), the end
// of the program, or a full buffer. Every command therefore shows exactly what
// unbuffered platform calls would show; only the number of calls differs.
//
// Per disk channel the buffer tracks `pointer`, the file pointer the platform
// would have (writes move it, the tracked `position` does not), and `kernel`,
// where the descriptor's own offset stands, so a seek is made only when needed.
//
// A channel told to compress (CompressChannel) hands every flushed block to a
// gzip sink instead of the descriptor; its file is whole once the channel is
// closed, and it can be neither read nor moved in.
#include "runtime/files/file_channels.h"

#include <cstdio>
#include <cstring>

#include "host/host_files.h"
#include "host/host_paths.h"
#include "host/host_process.h"
#include "runtime/core/rt_alloc.h"
#include "runtime/diag/check.h"
#include "runtime/diag/end_program.h"
#include "runtime/diag/errors.h"
#include "runtime/files/data_packs.h"
#include "runtime/files/gzip_sink.h"
#include "runtime/files/memory_files.h"

namespace {

constexpr int32_t kBufferBytes = 64 * 1024;
constexpr int32_t kLineMax = 1024;          // ReadLine returns at most this many bytes
constexpr int64_t kKernelUnknown = -1;
constexpr int32_t kErrBadChannel = 7;       // channel number above 7

inline FileChannel ClosedRecord() { return FileChannel{-1, nullptr, 0, 0, nullptr}; }

}  // namespace

FileChannel gChannels[kChannelCount] = {
    {-1, nullptr, 0, 0, nullptr}, {-1, nullptr, 0, 0, nullptr}, {-1, nullptr, 0, 0, nullptr},
    {-1, nullptr, 0, 0, nullptr}, {-1, nullptr, 0, 0, nullptr}, {-1, nullptr, 0, 0, nullptr},
    {-1, nullptr, 0, 0, nullptr}, {-1, nullptr, 0, 0, nullptr},
};

// Read-ahead or write-behind bytes of one disk channel (never both at once).
struct ChannelBuffer {
    uint8_t* data;     // kBufferBytes
    int64_t start;     // file offset of data[0]
    int32_t length;    // read-ahead: bytes valid; write-behind: bytes waiting
    bool writing;      // data holds held-back writes
    bool atEnd;        // read-ahead: the file ended at start + length
    bool readOnly;     // opened for reading: every write fails
    bool stream;       // size unknown at open (a pipe, a terminal): the end is found by reading
    int64_t pointer;   // the channel's platform file pointer
    int64_t kernel;    // the descriptor's offset, kKernelUnknown after a failure
    GzipSink* gzip;    // set while the channel compresses what it writes
};

namespace {

// Line reading needs one scratch string for ReadLineInt / ReadLineNumber, and
// remembers how each channel's last line read ended.
struct ChannelState {
    RtString scratch;
    LineReadShape lastLine[kChannelCount];
};
ChannelState gState;

// ---- the buffer ------------------------------------------------------------

ChannelBuffer* NewBuffer(int64_t pointer, bool readOnly) {
    auto* io = static_cast<ChannelBuffer*>(RtAlloc(sizeof(ChannelBuffer)));
    io->data = static_cast<uint8_t*>(RtAlloc(kBufferBytes));
    io->start = pointer;
    io->length = 0;
    io->writing = false;
    io->atEnd = false;
    io->readOnly = readOnly;
    io->stream = false;
    io->pointer = pointer;
    io->kernel = pointer;
    io->gzip = nullptr;
    return io;
}

// A record is closed (nothing held), on disk (a descriptor and its buffer) or on
// a memory file (its bytes, no buffer). Held-back writes start at the buffer's
// start and end at the file pointer.
[[maybe_unused]] bool RecordStateValid(const FileChannel& record) {
    bool disk = record.diskHandle >= 0;
    if (disk != (record.io != nullptr) || (disk && record.memoryData)) return false;
    const ChannelBuffer* io = record.io;
    if (!io) return true;
    if (io->length < 0 || io->length > kBufferBytes) return false;
    return !io->writing || (!io->readOnly && io->pointer == io->start + io->length);
}

void FreeBuffer(ChannelBuffer* io) {
    if (!io) return;
    GzipSinkFree(io->gzip);
    RtFree(io->data);
    RtFree(io);
}

bool MoveKernel(int fd, ChannelBuffer* io, int64_t offset) {
    if (io->kernel == offset) return true;
    if (HostSeek(fd, offset) != offset) {
        io->kernel = kKernelUnknown;
        return false;
    }
    io->kernel = offset;
    return true;
}

// Empties the read-ahead so the next read starts at the pointer.
void DropReadAhead(ChannelBuffer* io) {
    io->start = io->pointer;
    io->length = 0;
    io->atEnd = false;
}

// Writes the held-back bytes. Afterwards the buffer is an empty read-ahead at
// the pointer, whatever the result.
bool FlushRecord(FileChannel& record) {
    ZTX_ASSERT(RecordStateValid(record));
    ChannelBuffer* io = record.io;
    if (!io || !io->writing) return true;
    bool ok = true;
    if (io->length > 0 && io->gzip) {
        ok = GzipSinkWrite(io->gzip, record.diskHandle, io->data, io->length);
        io->kernel = kKernelUnknown;
    } else if (io->length > 0) {
        ok = MoveKernel(record.diskHandle, io, io->start) &&
             HostWriteAll(record.diskHandle, io->data, static_cast<size_t>(io->length));
        io->kernel = ok ? io->start + io->length : kKernelUnknown;
    }
    io->writing = false;
    DropReadAhead(io);
    return ok;
}

// Flush point of one channel's own command: a failed write ends the program.
bool FlushOrFail(FileChannel& record) {
    if (FlushRecord(record)) return true;
    FatalError(kErrNoSuchFile);
    return false;
}

// Turns the buffer into an empty write-behind at the pointer (any read-ahead
// is dropped; the file pointer is where the platform would have it).
void BeginWriting(ChannelBuffer* io) {
    if (io->writing) return;
    io->writing = true;
    io->start = io->pointer;
    io->length = 0;
}

// n is 64-bit: a text of more than 2 GiB goes straight to the file, never
// through the buffer.
bool WriteBytes(FileChannel& record, const void* bytes, int64_t n) {
    ChannelBuffer* io = record.io;
    if (record.diskHandle < 0 || !io || io->readOnly) return false;
    BeginWriting(io);
    if (io->length + n > kBufferBytes && !FlushRecord(record)) return false;
    BeginWriting(io);
    if (n >= kBufferBytes) {  // larger than the buffer: straight to the file
        if (io->gzip) {
            io->pointer += n;
            io->start = io->pointer;
            return GzipSinkWrite(io->gzip, record.diskHandle, bytes, n);
        }
        bool ok = MoveKernel(record.diskHandle, io, io->pointer) &&
                  HostWriteAll(record.diskHandle, bytes, static_cast<size_t>(n));
        io->kernel = ok ? io->pointer + n : kKernelUnknown;
        io->pointer += n;
        io->start = io->pointer;
        return ok;
    }
    memcpy(io->data + io->length, bytes, static_cast<size_t>(n));
    io->length += static_cast<int32_t>(n);
    io->pointer += n;
    return true;
}

// Makes up to `want` (<= kBufferBytes) bytes at the pointer available and
// returns how many there are (fewer only at the end of the file), or -1 when
// the platform read fails.
int32_t Fill(FileChannel& record, int32_t want, const uint8_t** bytes) {
    ChannelBuffer* io = record.io;
    if (io->gzip) return -1;  // compressed output cannot be read back
    if (io->writing && !FlushRecord(record)) return -1;
    if (io->pointer < 0) return -1;  // a failed seek left it before the start
    int64_t offset = io->pointer - io->start;
    if (offset < 0 || offset > io->length) {
        DropReadAhead(io);
        offset = 0;
    }
    int32_t have = io->length - static_cast<int32_t>(offset);
    if (have < want && !io->atEnd) {
        if (offset > 0) memmove(io->data, io->data + offset, static_cast<size_t>(have));
        io->start = io->pointer;
        io->length = have;
        offset = 0;
        if (!MoveKernel(record.diskHandle, io, io->start + io->length)) return -1;
        while (io->length < want && !io->atEnd) {
            int64_t got = HostRead(record.diskHandle, io->data + io->length,
                                   static_cast<size_t>(kBufferBytes - io->length));
            if (got < 0) {
                io->kernel = kKernelUnknown;
                return -1;
            }
            if (got == 0) io->atEnd = true;
            io->length += static_cast<int32_t>(got);
            io->kernel += got;
        }
        have = io->length;
    }
    *bytes = io->data + offset;
    return have < want ? have : want;
}

// Copies up to n bytes from the pointer; returns the count copied (short at
// the end of the file) or -1 on a read failure.
int64_t ReadDisk(FileChannel& record, uint8_t* destination, int64_t n) {
    int64_t done = 0;
    while (done < n) {
        int64_t left = n - done;
        const uint8_t* bytes = nullptr;
        int32_t got = Fill(record, left < kBufferBytes ? static_cast<int32_t>(left) : kBufferBytes, &bytes);
        if (got < 0) return -1;
        if (got == 0) break;
        memcpy(destination + done, bytes, static_cast<size_t>(got));
        record.io->pointer += got;
        done += got;
    }
    return done;
}

// ---- reading lines -----------------------------------------------------------

struct LineCut {
    int32_t length;    // bytes of the line
    int32_t consumed;  // bytes taken from the data, line feed included
    bool fed;          // a line feed ended the line
    bool cut;          // the maximum was reached before a line feed
    bool zero;         // the text stopped at a zero byte
};

// Splits n available bytes; n < maximum means the data ends after them. A line
// feed, or the end of the data, ends the line and drops a carriage return
// directly before it; the line stops at a zero byte, as text does.
LineCut CutLine(const uint8_t* bytes, int32_t n, int32_t maximum) {
    LineCut c{n, n, false, false, false};
    const void* lf = memchr(bytes, '\n', static_cast<size_t>(n));
    if (lf) {
        c.length = static_cast<int32_t>(static_cast<const uint8_t*>(lf) - bytes);
        c.consumed = c.length + 1;
        c.fed = true;
    } else if (n >= maximum) {
        c.cut = true;
    }
    if (!c.cut && c.length > 0 && bytes[c.length - 1] == '\r') --c.length;
    const void* zero = memchr(bytes, 0, static_cast<size_t>(c.length));
    if (zero) c.length = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - bytes);
    c.zero = zero != nullptr;
    return c;
}

// One line from a disk record. Returns false when nothing can be read (at the
// end of the file, or a read failure). A last line without an ending leaves the
// position one past the size.
bool DiskLine(FileChannel& record, int32_t maximum, const uint8_t** line, LineCut* cut) {
    if (maximum > kBufferBytes) maximum = kBufferBytes;
    const uint8_t* bytes = nullptr;
    int32_t n = Fill(record, maximum, &bytes);
    if (n <= 0) return false;
    *cut = CutLine(bytes, n, maximum);
    *line = bytes;
    int64_t before = record.position;
    ChannelBuffer* io = record.io;
    if (cut->cut) {
        record.position += cut->consumed;
        io->pointer += cut->consumed;
    } else {
        // The end of the file stands for a line feed right after the last byte.
        record.position = before + cut->consumed + (cut->fed ? 0 : 1);
        io->pointer = record.position;
    }
    return true;
}

// One line from a memory record; false at or past the end of the data, or
// when the block has been unregistered.
bool MemoryLine(FileChannel& record, int32_t maximum, const uint8_t** line, LineCut* cut) {
    if (record.position < 0 || record.position >= record.size) return false;
    if (!MemoryFileAlive(record.memoryData, record.size)) return false;
    int64_t left = record.size - record.position;
    int32_t n = left < maximum ? static_cast<int32_t>(left) : maximum;
    *line = record.memoryData + record.position;
    *cut = CutLine(*line, n, maximum);
    record.position += cut->consumed;
    return true;
}

bool RecordLine(FileChannel& record, int32_t maximum, const uint8_t** line, LineCut* cut) {
    if (record.memoryData) return MemoryLine(record, maximum, line, cut);
    if (record.diskHandle >= 0) return DiskLine(record, maximum, line, cut);
    return false;
}

// ---- reading bytes -----------------------------------------------------------

// Reads n bytes into destination as the binary reads do. Disk: all n bytes or
// failure. Memory: what lies before the end, the rest zero; failure only when
// the position is past the end (or before the start).
bool RecordBytes(FileChannel& record, void* destination, int64_t n) {
    auto* out = static_cast<uint8_t*>(destination);
    if (record.memoryData) {
        if (record.position < 0 || !MemoryFileAlive(record.memoryData, record.size)) return false;
        int64_t take = n;
        if (record.position + take > record.size) take = record.size - record.position;
        if (take < 0) return false;
        if (take > 0) memcpy(out, record.memoryData + record.position, static_cast<size_t>(take));
        if (take < n) memset(out + take, 0, static_cast<size_t>(n - take));
        record.position += take;
        return true;
    }
    if (record.diskHandle < 0) return false;
    record.position += n;
    return ReadDisk(record, out, n) == n;
}

// ---- opening -----------------------------------------------------------------

enum OpenResult { kOpened, kOpenNotFound, kOpenRefused };

OpenResult OpenReadRecord(FileChannel& record, const RtString& path) {
    if (IsMemoryFileName(path.c_str())) {
        const uint8_t* data = nullptr;
        int64_t size = 0;
        if (path.length != strlen(path.c_str()) || !MemoryFileResolve(path.c_str(), &data, &size))
            return kOpenNotFound;
        record.memoryData = data;
        record.memoryHold = MemoryFileHold(data);  // kept alive until the channel closes
        record.size = size;
        record.position = 0;
        return kOpened;
    }
    char host[kPathMax];
    if (!HostPath(path.c_str(), path.length, host)) return kOpenNotFound;
    HostOpenError error = kHostOk;
    int fd = HostOpenExclusive(host, kHostOpenRead, &error);
    if (fd < 0) {
        if (error == kHostNotFound || HostIsFolder(host)) return kOpenNotFound;
        return kOpenRefused;
    }
    int64_t size = HostFileSize(fd);
    record.diskHandle = fd;
    record.size = size < 0 ? 0 : size;
    record.position = 0;
    record.io = NewBuffer(0, /*readOnly=*/true);
    // Pipes and terminals report no size; an empty file reads the same way.
    record.io->stream = record.size == 0;
    return kOpened;
}

bool OpenWriteRecord(FileChannel& record, const RtString& path, bool append) {
    if (IsMemoryFileName(path.c_str())) return false;
    char host[kPathMax];
    if (!HostPath(path.c_str(), path.length, host)) return false;
    HostOpenError error = kHostOk;
    int fd = HostOpenExclusive(host, append ? kHostOpenAlways : kHostCreateAlways, &error);
    if (fd < 0) return false;
    int64_t pointer = 0;
    if (append) {
        pointer = HostSeekEnd(fd);
        if (pointer < 0) pointer = 0;  // pipes and devices have no end to move to
    }
    record.diskHandle = fd;
    record.size = 0;
    record.position = 0;
    record.io = NewBuffer(pointer, /*readOnly=*/false);
    return true;
}

// Channel check for every command but OpenFile and EndOfFile: a number above 7
// is fatal error 7.
FileChannel* Channel(uint32_t channel) {
    if (channel < static_cast<uint32_t>(kChannelCount)) {
        ZTX_ASSERT(RecordStateValid(gChannels[channel]));
        return &gChannels[channel];
    }
    FatalError(kErrBadChannel);
    return nullptr;
}

// ---- commands shared by the typed reads and writes ----------------------------

void WriteOrFail(uint32_t channel, const void* bytes, int64_t n) {
    FileChannel* record = Channel(channel);
    if (!record) return;
    if (!WriteBytes(*record, bytes, n)) FatalError(kErrNoSuchFile);
}

// Reads n bytes of a binary value; on failure ends the program and leaves zeros.
void ReadOrFail(uint32_t channel, void* destination, int32_t n) {
    memset(destination, 0, static_cast<size_t>(n));
    FileChannel* record = Channel(channel);
    if (!record) return;
    if (!RecordBytes(*record, destination, n)) {
        memset(destination, 0, static_cast<size_t>(n));
        FatalError(kErrNoSuchFile);
    }
}

void PutLittleEndian(uint8_t* out, uint64_t value, int n) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLittleEndian(const uint8_t* in, int n) {
    uint64_t value = 0;
    for (int i = 0; i < n; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

void WriteInteger(uint32_t channel, int32_t value, int n) {
    uint8_t bytes[4];
    PutLittleEndian(bytes, static_cast<uint32_t>(value), n);
    WriteOrFail(channel, bytes, n);
}

uint32_t ReadInteger(uint32_t channel, int n) {
    uint8_t bytes[4];
    ReadOrFail(channel, bytes, n);
    return static_cast<uint32_t>(GetLittleEndian(bytes, n));
}

// Closes whatever the record holds, after its held-back writes.
bool CloseRecord(FileChannel& record, bool* closeOk, const uint8_t** memory) {
    bool flushed = FlushRecord(record);
    if (record.io && record.io->gzip && !GzipSinkFinish(record.io->gzip, record.diskHandle)) flushed = false;
    *memory = record.memoryData;
    *closeOk = false;
    if (record.diskHandle >= 0) *closeOk = HostCloseExclusive(record.diskHandle) == 0;
    MemoryFileDrop(record.memoryHold);
    FreeBuffer(record.io);
    record = ClosedRecord();
    return flushed;
}

// At process exit, after any path that skipped the engine shutdown: write what
// is still held back and close the handles. A write that cannot be made still
// must not end as a success: the process then exits with the fatal status (or 3).
struct ChannelTableGuard {
    ~ChannelTableGuard() {
        bool failed = false;
        for (FileChannel& record : gChannels) {
            bool closeOk = false;
            const uint8_t* memory = nullptr;
            if (!CloseRecord(record, &closeOk, &memory)) failed = true;
        }
        if (!failed) return;
        fflush(nullptr);
        HostExitNow(ExitStatus() != 0 ? ExitStatus() : kErrNoSuchFile);
    }
};
ChannelTableGuard gGuard;

}  // namespace

// ---- open and close ------------------------------------------------------------

int32_t OpenFile(uint32_t channel, const RtString& path, int32_t mode) {
    ChannelsFlushAll();
    ClearError();
    if (channel >= static_cast<uint32_t>(kChannelCount)) {
        RuntimeError(kErrBadChannel);
        return 0;
    }
    FileChannel& record = gChannels[channel];
    bool closeOk = false;
    const uint8_t* memory = nullptr;
    CloseRecord(record, &closeOk, &memory);  // flushed above: cannot fail here
    if (mode > 0) {
        OpenResult result = OpenReadRecord(record, ResolveReadPath(path));
        if (result == kOpenNotFound) RuntimeError(kErrNoSuchFile);
        return result == kOpened ? 1 : 0;
    }
    if (!OpenWriteRecord(record, path, mode < 0)) {
        RuntimeError(kErrNoSuchFile);
        return 0;
    }
    return 1;
}

int32_t CloseFile(uint32_t channel) {
    ClearError();
    FileChannel* record = Channel(channel);
    if (!record) return 0;
    bool closeOk = false;
    const uint8_t* memory = nullptr;
    if (!CloseRecord(*record, &closeOk, &memory)) {
        FatalError(kErrNoSuchFile);
        return 0;
    }
    return closeOk ? 1 : 0;
}

int32_t CompressChannel(uint32_t channel, int32_t level) {
    FileChannel* record = Channel(channel);
    if (!record || !record->io || record->io->readOnly || record->io->gzip) return 0;
    if (!FlushOrFail(*record)) return 0;
    record->io->gzip = GzipSinkNew(level);
    return record->io->gzip ? 1 : 0;
}

int32_t FreeChannel() {
    for (int i = 0; i < kChannelCount; ++i)
        if (gChannels[i].diskHandle < 0) return i;
    return -1;
}

// ---- writing -------------------------------------------------------------------

void WriteLine(uint32_t channel, const RtString& text) {
    FileChannel* record = Channel(channel);
    if (!record) return;
    // The usual case: the line and its CR LF fit behind what is held back.
    ChannelBuffer* io = record->io;
    if (io && io->writing && record->diskHandle >= 0 &&
        static_cast<int64_t>(io->length) + text.length + 2 <= kBufferBytes) {
        uint8_t* at = io->data + io->length;
        memcpy(at, text.buffer, text.length);
        at[text.length] = 13;
        at[text.length + 1] = 10;
        io->length += static_cast<int32_t>(text.length + 2);
        io->pointer += text.length + 2;
        return;
    }
    static const uint8_t kEnd[2] = {13, 10};
    if ((text.length > 0 && !WriteBytes(*record, text.buffer, text.length)) ||
        !WriteBytes(*record, kEnd, 2))
        FatalError(kErrNoSuchFile);
}

void WriteString(uint32_t channel, const RtString& text) {
    if (text.length == 0) return;
    WriteOrFail(channel, text.buffer, text.length);
}

void WriteFloat(uint32_t channel, double value) {
    float single = static_cast<float>(value);
    uint32_t bits;
    memcpy(&bits, &single, 4);
    uint8_t bytes[4];
    PutLittleEndian(bytes, bits, 4);
    WriteOrFail(channel, bytes, 4);
}

void WriteDouble(uint32_t channel, double value) {
    uint64_t bits;
    memcpy(&bits, &value, 8);
    uint8_t bytes[8];
    PutLittleEndian(bytes, bits, 8);
    WriteOrFail(channel, bytes, 8);
}

void WriteUInt32(uint32_t channel, int32_t value) { WriteInteger(channel, value, 4); }
void WriteUInt16(uint32_t channel, int32_t value) { WriteInteger(channel, value, 2); }
void WriteUInt8(uint32_t channel, int32_t value) { WriteInteger(channel, value, 1); }
void WriteInt32(uint32_t channel, int32_t value) { WriteInteger(channel, value, 4); }
void WriteInt16(uint32_t channel, int32_t value) { WriteInteger(channel, value, 2); }
void WriteInt8(uint32_t channel, int32_t value) { WriteInteger(channel, value, 1); }

// ---- reading -------------------------------------------------------------------

void ReadLine(uint32_t channel, RtString& out) {
    Reserve(out, kLineMax, false);
    Assign(out, nullptr, 0);
    FileChannel* record = Channel(channel);
    if (!record) return;
    const uint8_t* line = nullptr;
    LineCut cut{};
    if (!RecordLine(*record, kLineMax, &line, &cut)) {
        gState.lastLine[channel] = LineReadShape{false, false};
        FatalError(kErrNoSuchFile);
        return;
    }
    gState.lastLine[channel] = LineReadShape{cut.cut, cut.zero};
    Assign(out, reinterpret_cast<const char*>(line), static_cast<uint32_t>(cut.length));
}

LineReadShape LastLineShape(uint32_t channel) {
    if (channel >= static_cast<uint32_t>(kChannelCount)) return LineReadShape{false, false};
    return gState.lastLine[channel];
}

int32_t ReadLineInt(uint32_t channel) {
    ReadLine(channel, gState.scratch);
    return TextToInt32(gState.scratch);
}

double ReadLineNumber(uint32_t channel) {
    ReadLine(channel, gState.scratch);
    return TextToDouble(gState.scratch);
}

void ReadString(uint32_t channel, int32_t count, RtString& out) {
    if (count <= 0) {
        Assign(out, nullptr, 0);
        return;
    }
    FileChannel* record = Channel(channel);
    if (!record) return;
    char* bytes = WritableBuffer(out, static_cast<uint32_t>(count));
    bool ok = RecordBytes(*record, bytes, count);
    if (!ok) memset(bytes, 0, static_cast<size_t>(count));
    bytes[count] = 0;
    out.length = static_cast<uint32_t>(count);
    if (!ok) FatalError(kErrNoSuchFile);
}

double ReadFloat(uint32_t channel) {
    uint8_t bytes[4];
    ReadOrFail(channel, bytes, 4);
    uint32_t bits = static_cast<uint32_t>(GetLittleEndian(bytes, 4));
    float single;
    memcpy(&single, &bits, 4);
    return single;
}

double ReadDouble(uint32_t channel) {
    uint8_t bytes[8];
    ReadOrFail(channel, bytes, 8);
    uint64_t bits = GetLittleEndian(bytes, 8);
    double value;
    memcpy(&value, &bits, 8);
    return value;
}

int32_t ReadUInt32(uint32_t channel) { return static_cast<int32_t>(ReadInteger(channel, 4)); }
int32_t ReadInt32(uint32_t channel) { return static_cast<int32_t>(ReadInteger(channel, 4)); }
int32_t ReadUInt16(uint32_t channel) { return static_cast<int32_t>(ReadInteger(channel, 2)); }
int32_t ReadUInt8(uint32_t channel) { return static_cast<int32_t>(ReadInteger(channel, 1)); }
int32_t ReadInt16(uint32_t channel) { return static_cast<int16_t>(ReadInteger(channel, 2)); }
int32_t ReadInt8(uint32_t channel) { return static_cast<int8_t>(ReadInteger(channel, 1)); }

// ---- position --------------------------------------------------------------------

int32_t SeekFile(uint32_t channel, int64_t offset, int32_t origin) {
    FileChannel* record = Channel(channel);
    if (!record || !FlushOrFail(*record)) return 0;
    int64_t target = origin < 0 ? record->size + offset : origin > 0 ? record->position + offset : offset;
    if (record->diskHandle < 0 && !record->memoryData) return 0;
    record->position = target;
    if (record->diskHandle < 0) return static_cast<int32_t>(static_cast<uint32_t>(target));
    ChannelBuffer* io = record->io;
    if (target < 0 || io->gzip) return -1;  // the platform refuses; its pointer stays
    if (!MoveKernel(record->diskHandle, io, target)) return -1;
    io->pointer = target;
    return static_cast<int32_t>(static_cast<uint32_t>(target));
}

int64_t FilePosition(uint32_t channel) {
    FileChannel* record = Channel(channel);
    if (!record || !FlushOrFail(*record)) return 0;
    return record->position;
}

int32_t EndOfFile(uint32_t channel) {
    if (channel >= static_cast<uint32_t>(kChannelCount)) return 1;
    FileChannel& record = gChannels[channel];
    if (record.io && record.io->writing && !FlushOrFail(record)) return 1;
    if (record.position < record.size) return 0;
    if (!record.io || !record.io->stream) return 1;
    // A stream ends where a read finds nothing more; what has arrived so far
    // counts as its size.
    const uint8_t* bytes = nullptr;
    if (Fill(record, 1, &bytes) <= 0) return 1;
    record.size = record.io->start + record.io->length;
    return record.position >= record.size ? 1 : 0;
}

// ---- record operations for the loaders --------------------------------------------

bool ChannelOpenRead(FileChannel& record, const RtString& path) {
    ChannelsFlushAll();
    ChannelClose(record);
    if (path.length == 0) return false;
    return OpenReadRecord(record, path) == kOpened;
}

bool ChannelReadBytes(FileChannel& record, void* destination, int64_t count) {
    if (count <= 0) return count == 0 && (record.diskHandle >= 0 || record.memoryData);
    return RecordBytes(record, destination, count);
}

bool ChannelReadLine(FileChannel& record, char* destination, int32_t maximum, LineReadShape* shape) {
    if (shape) *shape = LineReadShape{false, false};
    if (maximum <= 0 && record.diskHandle >= 0) return true;
    if (maximum <= 0) maximum = 0;
    const uint8_t* line = nullptr;
    LineCut cut{};
    if (!RecordLine(record, maximum, &line, &cut)) return false;
    if (shape) *shape = LineReadShape{cut.cut, cut.zero};
    memcpy(destination, line, static_cast<size_t>(cut.length));
    if (cut.length < maximum) destination[cut.length] = 0;
    return true;
}

const uint8_t* ChannelClose(FileChannel& record) {
    bool closeOk = false;
    const uint8_t* memory = nullptr;
    CloseRecord(record, &closeOk, &memory);
    return memory;
}

// ---- flush points -------------------------------------------------------------------

void ChannelsFlushAll() {
    for (FileChannel& record : gChannels)
        if (!FlushRecord(record)) FatalError(kErrNoSuchFile);
}

void CloseAllChannels() {
    bool failed = false;
    for (FileChannel& record : gChannels) {
        bool closeOk = false;
        const uint8_t* memory = nullptr;
        if (!CloseRecord(record, &closeOk, &memory)) failed = true;
    }
    if (failed) FatalError(kErrNoSuchFile);
}

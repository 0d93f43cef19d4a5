// wav_file.cpp - the WAV reader behind LoadSound.
//
// The source is either a disk file, read with small reads for the chunk headers
// and one read for the samples, or a memory file, copied from its block (held
// while it is read). Every size is checked against what is left of the source
// before anything is allocated or skipped, so a hostile chunk size costs
// nothing.
#include "engine/audio/wav_file.h"

#include <cstdlib>
#include <cstring>

#include "host/host_files.h"
#include "host/host_paths.h"
#include "runtime/files/memory_files.h"

namespace {

struct WavSource {
    const uint8_t* memory = nullptr;  // memory file, or null for a disk file
    uint32_t hold = 0;
    int fd = -1;
    uint64_t size = 0;
    uint64_t at = 0;

    WavSource() = default;
    WavSource(const WavSource&) = delete;
    WavSource& operator=(const WavSource&) = delete;
    ~WavSource() {
        if (fd >= 0) HostCloseExclusive(fd);
        MemoryFileDrop(hold);
    }
};

bool WavOpen(WavSource& source, const RtString& file) {
    const char* name = file.c_str();
    if (file.length != std::strlen(name)) return false;  // a zero byte inside the name
    if (IsMemoryFileName(name)) {
        const uint8_t* data = nullptr;
        int64_t size = 0;
        if (!MemoryFileResolve(name, &data, &size)) return false;
        source.hold = MemoryFileHold(data);
        source.memory = data;
        source.size = static_cast<uint64_t>(size);
        return true;
    }
    char host[kPathMax];
    if (!HostPath(name, file.length, host) || HostIsFolder(host)) return false;
    HostOpenError error = kHostOk;
    source.fd = HostOpenExclusive(host, kHostOpenRead, &error);
    if (source.fd < 0) return false;
    int64_t size = HostFileSize(source.fd);
    if (size < 0) return false;  // a pipe or device: no size to check against
    source.size = static_cast<uint64_t>(size);
    return true;
}

uint64_t WavLeft(const WavSource& source) { return source.size - source.at; }

// Reads exactly n bytes; false (nothing consumed that matters) when fewer are left.
bool WavRead(WavSource& source, void* out, uint64_t n) {
    if (n > WavLeft(source)) return false;
    if (source.memory) {
        std::memcpy(out, source.memory + source.at, n);
        source.at += n;
        return true;
    }
    uint8_t* to = static_cast<uint8_t*>(out);
    uint64_t done = 0;
    while (done < n) {
        int64_t got = HostRead(source.fd, to + done, n - done);
        if (got <= 0) return false;  // the file shrank under us, or an error
        done += static_cast<uint64_t>(got);
    }
    source.at += n;
    return true;
}

bool WavSkip(WavSource& source, uint64_t n) {
    if (n > WavLeft(source)) return false;
    source.at += n;
    if (!source.memory && HostSeek(source.fd, static_cast<int64_t>(source.at)) < 0) return false;
    return true;
}

uint32_t WavU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t WavU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Looks at the next byte without consuming it.
bool WavPeek(WavSource& source, uint8_t* byte) {
    if (!WavRead(source, byte, 1)) return false;
    source.at -= 1;
    return source.memory || HostSeek(source.fd, static_cast<int64_t>(source.at)) >= 0;
}

// After a chunk of `chunkSize` bytes: an odd size is followed by a pad byte,
// skipped when it is there (a zero byte; no chunk name starts with one).
bool WavSkipPad(WavSource& source, uint32_t chunkSize) {
    if (chunkSize % 2 == 0 || WavLeft(source) == 0) return true;
    uint8_t pad = 0;
    if (!WavPeek(source, &pad)) return false;
    return pad != 0 || WavSkip(source, 1);
}

// Skips chunks until one named `id`; returns its size.
bool WavFindChunk(WavSource& source, const char* id, uint32_t* size) {
    for (;;) {
        uint8_t header[8];
        if (!WavRead(source, header, 8)) return false;
        uint32_t n = WavU32(header + 4);
        if (std::memcmp(header, id, 4) == 0) {
            *size = n;
            return true;
        }
        if (!WavSkip(source, n) || !WavSkipPad(source, n)) return false;
    }
}

struct WavFormat {
    int32_t channels;
    int32_t bits;
    int32_t rate;
    int32_t blockAlign;
};

bool WavReadFormat(WavSource& source, WavFormat* format) {
    uint32_t size = 0;
    if (!WavFindChunk(source, "fmt ", &size) || size < 16) return false;
    uint8_t f[16];
    if (!WavRead(source, f, 16)) return false;
    // The format tag is not looked at: the samples are taken as PCM.
    uint16_t channels = WavU16(f + 2);
    uint32_t rate = WavU32(f + 4);
    uint16_t blockAlign = WavU16(f + 12);
    uint16_t bits = WavU16(f + 14);
    if (!WavSkip(source, size - 16) || !WavSkipPad(source, size)) return false;
    if (channels == 0 || (bits != 8 && bits != 16) || rate < 100 || rate > 200000) return false;
    format->channels = channels < 2 ? 1 : 2;
    format->bits = bits;
    format->rate = static_cast<int32_t>(rate);
    format->blockAlign = blockAlign;
    return blockAlign == format->channels * bits / 8;
}

}  // namespace

bool WavLoad(const RtString& file, SoundSample& sample) {
    sample = SoundSample{};
    WavSource source;
    if (!WavOpen(source, file)) return false;
    uint8_t riff[12];
    if (!WavRead(source, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    WavFormat format;
    if (!WavReadFormat(source, &format)) return false;
    uint32_t bytes = 0;
    if (!WavFindChunk(source, "data", &bytes)) return false;
    if (bytes < static_cast<uint32_t>(format.blockAlign) || bytes > kWavMaxDataBytes || bytes > WavLeft(source))
        return false;
    uint8_t* data = static_cast<uint8_t*>(std::malloc(bytes));
    if (!data) return false;
    if (!WavRead(source, data, bytes)) {
        std::free(data);
        return false;
    }
    sample.data = data;
    sample.bytes = bytes;
    sample.frames = bytes / static_cast<uint32_t>(format.blockAlign);
    sample.channels = format.channels;
    sample.bits = format.bits;
    sample.rate = format.rate;
    return true;
}

void WavFree(SoundSample& sample) {
    std::free(sample.data);
    sample = SoundSample{};
}

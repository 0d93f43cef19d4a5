// channels_fuzz.cpp - line reads of a file channel on any file, against a plain
// model of the line rules: lines end at LF (a CR right before it, or before the
// end of the file, is dropped), come in pieces of at most 1,024 bytes, and
// their text stops at a zero byte. Each read's text, shape and position must
// match the model; then the record read of the runtime's loaders is checked
// with a maximum taken from the data.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "runtime/files/file_channels.h"

namespace {

using ztx_fuzz::Require;

struct ModelLine {
    std::string text;
    bool cut;
    bool zeroByte;
    size_t next;      // where the following line starts
    int64_t position; // the channel's position after the read
};

ModelLine Model(const uint8_t* data, size_t size, size_t at, size_t maximum) {
    size_t window = size - at < maximum ? size - at : maximum;
    const void* lf = memchr(data + at, '\n', window);
    ModelLine m{};
    size_t length;
    if (lf) {
        length = static_cast<size_t>(static_cast<const uint8_t*>(lf) - (data + at));
        m.next = at + length + 1;
        m.position = static_cast<int64_t>(m.next);
    } else if (window == maximum) {
        length = window;
        m.cut = true;
        m.next = at + window;
        m.position = static_cast<int64_t>(m.next);
    } else {
        length = window;
        m.next = size;
        m.position = static_cast<int64_t>(size) + 1;  // the end of the file stands for a line feed
    }
    if (!m.cut && length > 0 && data[at + length - 1] == '\r') --length;
    const void* zero = memchr(data + at, 0, length);
    m.zeroByte = zero != nullptr;
    if (zero) length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - (data + at));
    m.text.assign(reinterpret_cast<const char*>(data + at), length);
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ztx_fuzz::ScratchFile scratch("lines.txt");
    const std::string& path = scratch.path;
    scratch.Hold(data, size);
    RtString name(path.c_str());

    Require(OpenFile(3, name, 1) == 1);
    RtString line;
    size_t at = 0;
    while (EndOfFile(3) == 0) {
        Require(at < size);
        ModelLine m = Model(data, size, at, 1024);
        ReadLine(3, line);
        LineReadShape shape = LastLineShape(3);
        Require(std::string(line.buffer, line.length) == m.text);
        Require(shape.cut == m.cut && shape.zeroByte == m.zeroByte);
        Require(FilePosition(3) == m.position);
        at = m.next;
    }
    Require(at == size);
    CloseFile(3);

    // The loaders' record read, with a small maximum so that cuts are common.
    size_t maximum = size > 0 ? 1 + data[0] % 64 : 16;
    FileChannel record{-1, nullptr, 0, 0, nullptr};
    Require(ChannelOpenRead(record, name));
    char buffer[80];
    at = 0;
    while (at < size) {
        ModelLine m = Model(data, size, at, maximum);
        memset(buffer, 'X', sizeof buffer);
        LineReadShape shape{};
        Require(ChannelReadLine(record, buffer, static_cast<int32_t>(maximum), &shape));
        Require(memcmp(buffer, m.text.data(), m.text.size()) == 0);
        Require(m.text.size() == maximum || buffer[m.text.size()] == 0);
        Require(shape.cut == m.cut && shape.zeroByte == m.zeroByte);
        at = m.next;
    }
    ChannelClose(record);
    return 0;
}

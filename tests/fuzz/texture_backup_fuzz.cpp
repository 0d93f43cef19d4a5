// texture_backup_fuzz.cpp - the texture backup file's records read from any
// bytes: every record handed on is whole, has a valid sprite number and size,
// and carries exactly the bytes that followed its header; reading stops at
// the first record that cannot be one.
#include <cstring>

#include "engine/gfx/sprites.h"
#include "fuzz_support.h"

namespace {

struct Source {
    const uint8_t* data;
    size_t size, at;
};

int64_t Read(void* context, void* out, size_t n) {
    auto* s = static_cast<Source*>(context);
    size_t k = n < s->size - s->at ? n : s->size - s->at;
    // Short reads of up to 7 bytes exercise the record reassembly.
    if (k > 7 && (s->at & 1)) k = 7;
    memcpy(out, s->data + s->at, k);
    s->at += k;
    return static_cast<int64_t>(k);
}

Source gInput;
size_t gExpectedAt;

void Check(int32_t sprite, const PixelBuffer& image) {
    ztx_fuzz::Require(sprite >= 0 && sprite < kSpriteNumbers);
    ztx_fuzz::Require(image.width >= 1 && image.height >= 1);
    const size_t bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    const uint8_t* header = gInput.data + gExpectedAt;
    int32_t fields[3];
    memcpy(fields, header, 12);
    ztx_fuzz::Require(fields[0] == sprite && fields[1] == image.width && fields[2] == image.height);
    ztx_fuzz::Require(gExpectedAt + 12 + bytes <= gInput.size);
    ztx_fuzz::Require(memcmp(image.data, header + 12, bytes) == 0);
    gExpectedAt += 12 + bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gInput = {data, size, 0};
    gExpectedAt = 0;
    int32_t records = BackupReadRecords(Read, &gInput, Check);
    ztx_fuzz::Require(records >= 0);
    ztx_fuzz::Require(gExpectedAt <= size);
    return 0;
}

// image_bmp.cpp - the engine's own BMP reader and writer.
//
// Every header field is checked against the bytes actually present before it is
// used: the pixel array must lie wholly inside the file, sizes are computed in
// 64 bits, and a palette index past the entries the file holds reads as black.
// Compressed files (RLE, bit fields) are refused rather than misread.
#include <cstdint>
#include <cstring>

#include "engine/gfx/image_files.h"
#include "engine/gfx/image_io.h"

namespace {

constexpr size_t kBmpFileHeader = 14;
constexpr uint32_t kBmpCoreHeader = 12;
constexpr uint32_t kBmpInfoHeader = 40;

uint16_t BmpU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t BmpU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

struct BmpLayout {
    int32_t width;
    int32_t height;     // absolute
    bool topDown;
    uint32_t bits;
    uint64_t rowSize;
    const uint8_t* pixels;
};

void BmpPut(uint8_t* out, uint8_t red, uint8_t green, uint8_t blue, int32_t colorKey) {
    if (IsColorKey(red, green, blue, colorKey)) {
        std::memset(out, 0, 4);
        return;
    }
    out[0] = red;
    out[1] = green;
    out[2] = blue;
    out[3] = 255;
}

// Palette entries as RGBA, keyed entries already transparent; entries the file
// does not hold are black.
void BmpPalette(uint32_t palette[256], const uint8_t* file, size_t start, size_t end, size_t entrySize,
                uint32_t bits, int32_t colorKey) {
    size_t held = end > start ? (end - start) / entrySize : 0;
    size_t count = size_t{1} << bits;
    for (size_t i = 0; i < count; ++i) {
        uint8_t rgba[4];
        if (i < held) {
            const uint8_t* entry = file + start + i * entrySize;
            BmpPut(rgba, entry[2], entry[1], entry[0], colorKey);
        } else {
            BmpPut(rgba, 0, 0, 0, colorKey);
        }
        std::memcpy(&palette[i], rgba, 4);
    }
}

void BmpDecodeRow(uint8_t* out, const uint8_t* row, int32_t width, uint32_t bits, const uint32_t* palette,
                  int32_t colorKey) {
    switch (bits) {
    case 1:
        for (int32_t x = 0; x < width; ++x)
            std::memcpy(out + x * 4, &palette[(row[x / 8] >> (7 - x % 8)) & 1], 4);
        break;
    case 4:
        for (int32_t x = 0; x < width; ++x)
            std::memcpy(out + x * 4, &palette[x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4], 4);
        break;
    case 8:
        for (int32_t x = 0; x < width; ++x) std::memcpy(out + x * 4, &palette[row[x]], 4);
        break;
    case 16:
        for (int32_t x = 0; x < width; ++x) {
            uint16_t v = BmpU16(row + x * 2);
            BmpPut(out + x * 4, static_cast<uint8_t>((v >> 10 & 31) * 255 / 31),
                   static_cast<uint8_t>((v >> 5 & 31) * 255 / 31), static_cast<uint8_t>((v & 31) * 255 / 31),
                   colorKey);
        }
        break;
    default: {  // 24 and 32: blue, green, red (and a fourth byte that is ignored)
        int step = static_cast<int>(bits / 8);
        for (int32_t x = 0; x < width; ++x, row += step) BmpPut(out + x * 4, row[2], row[1], row[0], colorKey);
        break;
    }
    }
}

bool BmpDecode(PixelBuffer& image, const uint8_t* file, size_t size, int32_t colorKey) {
    if (size < kBmpFileHeader + 4 || file[0] != 'B' || file[1] != 'M') return false;
    uint32_t offset = BmpU32(file + 10);
    uint32_t headerSize = BmpU32(file + 14);
    bool core = headerSize == kBmpCoreHeader;
    if (!core && headerSize < kBmpInfoHeader) return false;
    if (kBmpFileHeader + headerSize > size) return false;

    const uint8_t* info = file + kBmpFileHeader;
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0;
    if (core) {
        width = BmpU16(info + 4);
        height = BmpU16(info + 6);
        bits = BmpU16(info + 10);
    } else {
        width = static_cast<int32_t>(BmpU32(info + 4));
        height = static_cast<int32_t>(BmpU32(info + 8));
        bits = BmpU16(info + 14);
        compression = BmpU32(info + 16);
    }
    if (compression != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    bool topDown = height < 0;
    if (topDown) height = -height;  // 64-bit: the most negative int32 is safe here
    if (width <= 0 || height <= 0 || width > kImageMaxSide || height > kImageMaxSide) return false;

    uint64_t rowSize = (bits * static_cast<uint64_t>(width) + 31) / 32 * 4;
    if (offset > size || rowSize * static_cast<uint64_t>(height) > size - offset) return false;

    uint32_t palette[256];
    if (bits <= 8)
        BmpPalette(palette, file, kBmpFileHeader + headerSize, offset, core ? 3 : 4, bits, colorKey);

    if (!PixelBufferResize(image, static_cast<int32_t>(width), static_cast<int32_t>(height))) return false;
    image.keyed = 0;
    const uint8_t* pixels = file + offset;
    for (int64_t y = 0; y < height; ++y) {
        int64_t fileRow = topDown ? y : height - 1 - y;
        BmpDecodeRow(image.data + y * width * 4, pixels + fileRow * rowSize, static_cast<int32_t>(width), bits,
                     palette, colorKey);
    }
    return true;
}

}  // namespace

bool ReadBmp(PixelBuffer& image, const RtString& path, int32_t colorKey) {
    PixelBufferEmpty(image);
    FileBytes file;
    if (!ImageBytesLoad(file, path)) return false;
    if (BmpDecode(image, file.data, file.size, colorKey)) return true;
    PixelBufferEmpty(image);
    return false;
}

bool BmpWrite(ImageWriter& writer, const PixelBuffer& image) {
    uint32_t rowSize = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    uint64_t fileSize = 54 + static_cast<uint64_t>(rowSize) * static_cast<uint32_t>(image.height);
    if (fileSize > UINT32_MAX) return false;
    uint8_t header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(2, static_cast<uint32_t>(fileSize));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(image.width));
    put32(22, static_cast<uint32_t>(image.height));
    header[26] = 1;   // planes
    header[28] = 24;  // bits per pixel; compression, image size stay 0
    put32(38, 10000);  // pixels per metre
    put32(42, 10000);
    ImageWriterPut(writer, header, sizeof header);

    // One row at a time through a small block; rows of up to 16384 pixels fit.
    uint8_t row[kImageMaxSide * 3 + 4];
    for (int32_t y = image.height - 1; y >= 0; --y) {
        const uint8_t* in = image.data + static_cast<size_t>(y) * image.width * 4;
        uint8_t* out = row;
        for (int32_t x = 0; x < image.width; ++x, in += 4, out += 3) {
            if (in[3] == 255) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            } else {  // not opaque: the default colour key, whatever key is in use
                out[0] = 128;
                out[1] = 0;
                out[2] = 255;
            }
        }
        std::memset(out, 0, rowSize - static_cast<uint32_t>(image.width) * 3);
        ImageWriterPut(writer, row, rowSize);
    }
    return !writer.failed;
}

// image_png.cpp - PNG files through libpng: reading with expansion to 8-bit
// samples, writing 8-bit RGBA.
//
// libpng reports errors by longjmp, so the frames between setjmp and the
// library calls hold nothing with a destructor; whatever must be freed after a
// failure (the row table) lives in the caller's state. Files are decoded from
// memory (image_io.h), so a short file is an error of ours, never a read past
// its end.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/gfx/image_files.h"
#include "engine/gfx/image_io.h"

namespace {

// The whole file in memory; position counts the bytes libpng has already taken and never exceeds
// size.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void PngReadBytes(png_structp png, png_bytep out, size_t n) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Comparing against size - position cannot wrap, since position only advances after this
    // check; a short file raises png_error, which leaves through PngFail to the setjmp in
    // PngDecodeRows.
    if (n > source->size - source->position) png_error(png, "file ends early");
    std::memcpy(out, source->data + source->position, n);
    source->position += n;
}

// Errors leave through the jump buffer without printing; warnings are dropped.
void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarn(png_structp, png_const_charp) {}

// Kept by PngDecode, outside the frame that longjmp abandons, so the row table can still be freed
// when decoding fails part way.
struct PngReadState {
    PixelBuffer* image;
    const char* path;
    int32_t colorKey;
    png_bytep* rows;  // interlaced images only; freed by the caller
};

// Widens the first `width` samples of a row in place, from the right, to RGBA.
void PngWidenRow(uint8_t* row, int32_t width, int channels, int32_t colorKey) {
    // Widening runs from the last pixel down: pixel x writes bytes 4x to 4x+3, which never reach
    // an unread source byte at an index below x. Example with width 2: x = 1 reads row[1] and
    // writes 4..7, then x = 0 reads row[0] and writes 0..3. Grey pixels are not tested against the
    // colour key and always come out opaque.
    if (channels == 1) {
        for (int32_t x = width - 1; x >= 0; --x) {
            uint8_t grey = row[x];
            uint8_t* out = row + x * 4;
            out[0] = out[1] = out[2] = grey;
            out[3] = 255;
        }
        return;
    }
    // Pixel x reads bytes 3x to 3x+2 before writing 4x to 4x+3, and 4x is above 3x'+2 for every x'
    // below x, so the unread pixels stay intact. A pixel matching the key becomes (0, 0, 0, 0).
    for (int32_t x = width - 1; x >= 0; --x) {
        uint8_t red = row[x * 3], green = row[x * 3 + 1], blue = row[x * 3 + 2];
        uint8_t* out = row + x * 4;
        if (IsColorKey(red, green, blue, colorKey)) {
            std::memset(out, 0, 4);
        } else {
            out[0] = red;
            out[1] = green;
            out[2] = blue;
            out[3] = 255;
        }
    }
}

bool PngDecodeRows(png_structp png, png_infop info, PngReadState* state) {
    if (setjmp(png_jmpbuf(png))) return false;
    // png_read_info then fails on a header whose width or height exceeds kImageMaxSide, before any
    // row storage exists.
    png_set_user_limits(png, kImageMaxSide, kImageMaxSide);
    png_read_info(png, info);
    int colorType = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // A transparency chunk becomes a real alpha channel, so a palette or RGB file that carries one
    // decodes with four channels and keyed 1.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (depth < 8) png_set_packing(png);
    // Returns 7 for an Adam7 interlaced file and 1 otherwise; this picks the read path below.
    int passes = png_set_interlace_handling(png);
    // The channel count, bit depth and colour type asked for next describe the layout after the
    // transformations above, not the file's header.
    png_read_update_info(png, info);

    int channels = png_get_channels(png, info);
    if (!PngLayoutAccepted(state->path, channels, png_get_bit_depth(png, info), png_get_color_type(png, info)))
        return false;
    PixelBuffer& image = *state->image;
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width > static_cast<png_uint_32>(kImageMaxSide) || height > static_cast<png_uint_32>(kImageMaxSide))
        return false;
    if (!PixelBufferResize(image, static_cast<int32_t>(width), static_cast<int32_t>(height))) return false;
    // Four channels means the file supplied alpha, either its own or from a transparency chunk.
    image.keyed = channels == 4 ? 1 : 0;

    size_t stride = static_cast<size_t>(width) * 4;
    // Each row is read into the start of its own 4-byte-per-pixel slot; 1 or 3 bytes per pixel
    // always fit there, and widening happens at once.
    if (passes == 1) {  // row by row, each widened while it is still in the cache
        for (png_uint_32 y = 0; y < height; ++y) {
            uint8_t* row = image.data + y * stride;
            png_read_row(png, row, nullptr);
            if (channels != 4) PngWidenRow(row, image.width, channels, state->colorKey);
        }
        return true;
    }
    // Interlaced passes each fill part of every row, so all rows must be addressable together. The
    // table lives in state so that PngDecode frees it even after a longjmp.
    state->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!state->rows) return false;
    for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = image.data + y * stride;
    png_read_image(png, state->rows);
    // Widening waits until png_read_image has run every pass, because the later passes still write
    // in the narrow 1- or 3-byte layout.
    if (channels != 4)
        for (png_uint_32 y = 0; y < height; ++y) PngWidenRow(state->rows[y], image.width, channels, state->colorKey);
    return true;
}

bool PngDecode(PixelBuffer& image, const char* path, const uint8_t* data, size_t size, int32_t colorKey) {
    // A quick look at bytes 1 to 3 turns most non-PNG files away before any libpng structure is
    // made; png_read_info checks the full signature.
    if (size < 4 || std::memcmp(data + 1, "PNG", 3) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{data, size, 0};
    png_set_read_fn(png, &source, PngReadBytes);
    PngReadState state{&image, path, colorKey, nullptr};
    bool decoded = PngDecodeRows(png, info, &state);
    // Null when the file was not interlaced or the failure came earlier, which free accepts.
    std::free(state.rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

// Write errors cannot be reported to libpng here; they are recorded in writer.failed and checked
// by PngWrite.
void PngWriteBytes(png_structp png, png_bytep bytes, size_t n) {
    ImageWriterPut(*static_cast<ImageWriter*>(png_get_io_ptr(png)), bytes, n);
}
// Nothing to flush: the writer's buffer is written out by ImageWriterClose.
void PngFlush(png_structp) {}

bool PngEncodeRows(png_structp png, png_infop info, const PixelBuffer& image, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    // 8-bit RGBA without interlace matches the buffer's own layout, so the rows are handed to
    // libpng unchanged.
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

bool PngLayoutAccepted(const char* path, int channels, int bitDepth, int colorType) {
    // The channel test comes first and prints nothing, so grey with alpha (two channels) is
    // refused silently.
    if (channels != 1 && channels != 3 && channels != 4) return false;
    if (bitDepth != 8) {
        std::printf("File %s has bit depth %d.\n", path, bitDepth);
        std::printf("Only bit depth of 8 is supported.\n");
        return false;
    }
    if (colorType != PNG_COLOR_TYPE_GRAY && colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGBA) {
        std::printf("File %s has unsupported color type.\n", path);
        std::printf("Types GRAY, RGB and RGB_ALPHA are supported.\n");
        return false;
    }
    return true;
}

bool ReadPng(PixelBuffer& image, const RtString& path, int32_t colorKey) {
    PixelBufferEmpty(image);
    FileBytes file;
    if (!ImageBytesLoad(file, path)) return false;
    if (PngDecode(image, path.c_str(), file.data, file.size, colorKey)) return true;
    PixelBufferEmpty(image);
    return false;
}

bool PngWrite(ImageWriter& writer, const PixelBuffer& image) {
    png_bytep* rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(image.height)));
    if (!rows) return false;
    // The offset is computed in size_t from y onward, so a 16384 x 16384 image does not overflow
    // int.
    for (int32_t y = 0; y < image.height; ++y) rows[y] = image.data + static_cast<size_t>(y) * image.width * 4;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info) {
        png_set_write_fn(png, &writer, PngWriteBytes, PngFlush);
        written = PngEncodeRows(png, info, image, rows);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::free(rows);
    // A failed write shows up only in writer.failed, because PngWriteBytes cannot stop libpng.
    return written && !writer.failed;
}

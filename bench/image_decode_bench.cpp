// image_decode_bench.cpp - decoding a 4096 x 4096 PNG and JPEG into RGBA,
// against the same work in the same run:
//
// 1. ReadPng / ReadJpeg into a reused pixel buffer, against the plain way of
//    calling libpng (png_init_io on a FILE, the same expansions, png_read_image
//    into one RGBA block) and libjpeg (stdio source, RGBA output colour space,
//    scanlines into one block), also into a reused block (reach: at most 1.1x).
// 2. ImageMagick's convert decoding the same file to raw RGBA (reach: ours
//    faster; convert's start-up is part of what a user would wait for).
// The files are made by the engine's writer from a picture of smooth
// gradients with fine noise, so both codecs have real work. Median of several
// rounds; prints times and ratios.
#include <png.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <string>
#include <vector>

#include "engine/gfx/image_files.h"

#include "bench_clock.h"

namespace {

constexpr int kSide = 4096;
constexpr int kRounds = 5;
constexpr int kMagickRounds = 3;

using ztx_bench::Median;
using ztx_bench::Now;


template <typename F>
double Time(int rounds, F&& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        double start = Now();
        if (!work()) {
            std::fprintf(stderr, "image_decode_bench: a decode failed\n");
            std::exit(1);
        }
        times.push_back(Now() - start);
    }
    return Median(times);
}

bool MakePicture(PixelBuffer& picture) {
    if (!PixelBufferResize(picture, kSide, kSide)) return false;
    uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            noise = noise * 1103515245u + 12345u;
            int n = static_cast<int>(noise >> 28);  // 0..15
            uint8_t* p = picture.data + (static_cast<size_t>(y) * kSide + x) * 4;
            p[0] = static_cast<uint8_t>((x / 16 + n) & 255);
            p[1] = static_cast<uint8_t>((y / 16 + n) & 255);
            p[2] = static_cast<uint8_t>(((x + y) / 32) & 255);
            p[3] = static_cast<uint8_t>(x < kSide / 2 ? 255 : (y / 16) & 255);
        }
    }
    return true;
}

bool DirectPng(const char* path, uint8_t* out, png_bytep* rows) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_read_update_info(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    size_t stride = png_get_rowbytes(png, info);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out + y * stride;
    png_read_image(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

bool DirectJpeg(const char* path, uint8_t* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    size_t stride = static_cast<size_t>(cinfo.output_width) * 4;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return true;
}

double Magick(const std::string& path, int rounds) {
    std::string command = "/usr/bin/convert-im6.q16 '" + path + "' -depth 8 rgba:/dev/null";
    return Time(rounds, [&] { return std::system(command.c_str()) == 0; });
}

void Report(const char* what, double ours, double direct, double magick) {
    std::printf("%s: ours %.1f ms, libraries directly %.1f ms, ImageMagick convert %.1f ms\n", what, ours * 1e3,
                direct * 1e3, magick * 1e3);
    std::printf("  ours / direct = %.3f (reach <= 1.10: %s)\n", ours / direct, ours / direct <= 1.10 ? "met" : "MISSED");
    std::printf("  convert / ours = %.2f (reach > 1, ours faster: %s)\n", magick / ours, magick > ours ? "met" : "MISSED");
}

}  // namespace

int main() {
    char folder[] = "/tmp/ztximgbench.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::string png = std::string(folder) + "/picture.png";
    std::string jpeg = std::string(folder) + "/picture.jpg";
    PixelBuffer picture;
    if (!MakePicture(picture) || !WriteImage(RtString(png.c_str()), picture) ||
        !WriteImage(RtString(jpeg.c_str()), picture)) {
        std::fprintf(stderr, "image_decode_bench: cannot make the files\n");
        return 1;
    }
    bool magick = access("/usr/bin/convert-im6.q16", X_OK) == 0;

    PixelBuffer ours;
    std::vector<uint8_t> direct(static_cast<size_t>(kSide) * kSide * 4);
    std::vector<png_bytep> rows(kSide);
    RtString pngName(png.c_str()), jpegName(jpeg.c_str());
    ReadPng(ours, pngName, -1);  // the buffer's pages are touched once, as for a reused loader buffer
    DirectPng(png.c_str(), direct.data(), rows.data());

    double pngOurs = Time(kRounds, [&] { return ReadPng(ours, pngName, -1); });
    double pngDirect = Time(kRounds, [&] { return DirectPng(png.c_str(), direct.data(), rows.data()); });
    double jpegOurs = Time(kRounds, [&] { return ReadJpeg(ours, jpegName); });
    double jpegDirect = Time(kRounds, [&] { return DirectJpeg(jpeg.c_str(), direct.data()); });
    double pngMagick = magick ? Magick(png, kMagickRounds) : 0;
    double jpegMagick = magick ? Magick(jpeg, kMagickRounds) : 0;
    if (!magick) std::printf("(ImageMagick missing: no convert figures)\n");
    Report("PNG 4096x4096 RGBA", pngOurs, pngDirect, pngMagick);
    Report("JPEG 4096x4096 colour", jpegOurs, jpegDirect, jpegMagick);

    unlink(png.c_str());
    unlink(jpeg.c_str());
    rmdir(folder);
    return 0;
}

// image_files.h - reading BMP, PNG and JPEG files into pixel buffers and
// writing pixel buffers as image files.
//
// Readers take a path on disk, the name of a member of the data packs or a
// memory-file name ("mem://..."); each returns false and leaves the buffer
// empty on a missing file, a wrong signature, a layout it does not read, an
// image larger than kImageMaxSide on a side, damaged data or a failed
// allocation. Callers try ReadBmp, ReadPng and ReadJpeg in that order.
#pragma once

#include <cstdint>

#include "engine/gfx/pixel_buffer.h"
#include "runtime/core/rt_string.h"

// 1, 4, 8, 16 (5-5-5), 24 and 32 bits per pixel, uncompressed, with the 40-byte
// info header (or a longer one) or the 12-byte core header, rows bottom-up or
// top-down. Compressed files (RLE, bit fields) are refused. Keyed flag 0.
bool ReadBmp(PixelBuffer& image, const RtString& path, int32_t colorKey);
// Palette, low-depth grey and transparency chunks are expanded, 16-bit samples
// cut to 8 bits. Grey with alpha is refused without a word; a bit depth or
// colour type the reader cannot take is refused with two lines on standard
// output. Keyed flag 1 only for images with four channels.
bool ReadPng(PixelBuffer& image, const RtString& path, int32_t colorKey);
// Grey, colour and four-component (CMYK, bytes as stored) JPEG files; other
// component counts are refused with a line in the log. No colour key. Keyed
// flag 1 only for four components. Damaged data fails the read.
bool ReadJpeg(PixelBuffer& image, const RtString& path);

enum ImageFormat { kImageBmp, kImagePng, kImageJpeg };
// The format a path is written in: with a dot four characters from the end of
// a path longer than four characters, "png" (any case) is PNG and "jpg" (any
// case) is JPEG; everything else, ".jpeg" included, is BMP.
ImageFormat ImageFormatForPath(const RtString& path);
// Writes the buffer in the format of its path, replacing an existing file (or
// empty folder) of that name: BMP 24 bits bottom-up with every pixel whose
// alpha is not 255 written as the default colour key (255, 0, 128); PNG 8-bit
// RGBA; JPEG baseline at quality 80 without alpha. False for a memory-file
// name, an empty buffer or a file that cannot be written.
bool WriteImage(const RtString& path, const PixelBuffer& image);

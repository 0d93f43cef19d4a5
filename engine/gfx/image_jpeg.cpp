// image_jpeg.cpp - JPEG files through libjpeg: decoding to RGBA, writing
// baseline colour files at quality 80.
//
// The library's own error handling would end the process on a damaged file;
// here every error, and every warning that means the entropy-coded data is
// damaged or cut short, leaves through a jump buffer and the read fails. A
// declared size beyond kImageMaxSide is refused before anything is allocated,
// the library's working memory is capped (progressive files keep all
// coefficients) and so is the number of scans, so no input makes a read run
// away. libjpeg-turbo's RGBA output colour space fills the pixel buffer
// directly for grey and colour files.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "engine/gfx/image_files.h"
#include "engine/gfx/image_io.h"
#include "runtime/diag/end_program.h"

#ifndef JCS_EXTENSIONS
#error "the JPEG reader needs libjpeg-turbo's extended colour spaces (libjpeg62-turbo-dev)"
#endif

namespace {

constexpr long kJpegMemoryMax = 768L << 20;  // library working memory
constexpr int kJpegMaxScans = 500;           // a real progressive file has about ten

struct JpegErrors {
    jpeg_error_mgr base;
    jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }

// Warnings about damaged or missing coded data are failures; the rest (odd
// markers, unknown versions) are harmless and stay silent.
void JpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_TOO_MUCH_DATA:
        JpegFail(cinfo);
    default:
        break;
    }
}

void JpegQuiet(j_common_ptr) {}

void JpegCountScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kJpegMaxScans)
        JpegFail(cinfo);
}

void JpegErrorsInstall(JpegErrors& errors) {
    jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegFail;
    errors.base.emit_message = JpegMessage;
    errors.base.output_message = JpegQuiet;
}

// The component count the file decodes to without conversion.
int JpegNativeComponents(const jpeg_decompress_struct& cinfo) {
    switch (cinfo.out_color_space) {
    case JCS_GRAYSCALE: return 1;
    case JCS_RGB: return 3;
    case JCS_CMYK: return 4;
    default: return cinfo.num_components;
    }
}

// Nothing with a destructor lives here: errors leave by longjmp.
bool JpegDecodeRows(jpeg_decompress_struct* cinfo, JpegErrors* errors, PixelBuffer* image) {
    if (setjmp(errors->jump)) return false;
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
    if (cinfo->image_width > static_cast<JDIMENSION>(kImageMaxSide) ||
        cinfo->image_height > static_cast<JDIMENSION>(kImageMaxSide))
        return false;
    int components = JpegNativeComponents(*cinfo);
    if (components != 1 && components != 3 && components != 4) {
        char line[64];
        std::snprintf(line, sizeof line, "JPEG: Channels: %d not supported!\n", components);
        LogText(line);
        return false;
    }
    if (components != 4) cinfo->out_color_space = JCS_EXT_RGBA;  // grey and colour: alpha 255 from the library
    jpeg_calc_output_dimensions(cinfo);
    if (cinfo->output_components != 4) return false;
    if (!PixelBufferResize(*image, static_cast<int32_t>(cinfo->output_width),
                           static_cast<int32_t>(cinfo->output_height)))
        return false;
    image->keyed = components == 4 ? 1 : 0;
    jpeg_start_decompress(cinfo);
    size_t stride = static_cast<size_t>(image->width) * 4;
    JSAMPROW rows[16];
    while (cinfo->output_scanline < cinfo->output_height) {
        JDIMENSION first = cinfo->output_scanline;
        JDIMENSION count = cinfo->output_height - first;
        if (count > 16) count = 16;
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = image->data + (first + i) * stride;
        if (jpeg_read_scanlines(cinfo, rows, count) == 0) return false;
    }
    return true;
}

bool JpegDecode(PixelBuffer& image, const uint8_t* data, size_t size) {
    if (size == 0) return false;
    JpegErrors errors;
    JpegErrorsInstall(errors);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = JpegCountScans;
    jpeg_decompress_struct cinfo;
    cinfo.err = &errors.base;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kJpegMemoryMax;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    bool decoded = JpegDecodeRows(&cinfo, &errors, &image);
    jpeg_destroy_decompress(&cinfo);
    return decoded;
}

// ---- writing -------------------------------------------------------------------

struct JpegSink {
    jpeg_destination_mgr base;
    ImageWriter* writer;
    JOCTET block[4096];
};

void JpegSinkStart(j_compress_ptr cinfo) {
    JpegSink* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    sink->base.next_output_byte = sink->block;
    sink->base.free_in_buffer = sizeof sink->block;
}

boolean JpegSinkFull(j_compress_ptr cinfo) {
    JpegSink* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    ImageWriterPut(*sink->writer, sink->block, sizeof sink->block);
    JpegSinkStart(cinfo);
    return TRUE;
}

void JpegSinkEnd(j_compress_ptr cinfo) {
    JpegSink* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    ImageWriterPut(*sink->writer, sink->block, sizeof sink->block - sink->base.free_in_buffer);
}

bool JpegEncodeRows(jpeg_compress_struct* cinfo, JpegErrors* errors, const PixelBuffer* image) {
    if (setjmp(errors->jump)) return false;
    cinfo->image_width = static_cast<JDIMENSION>(image->width);
    cinfo->image_height = static_cast<JDIMENSION>(image->height);
    // RGBA in, alpha dropped: the file holds the three colour components.
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, 80, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    size_t stride = static_cast<size_t>(image->width) * 4;
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = image->data + cinfo->next_scanline * stride;
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

bool ReadJpeg(PixelBuffer& image, const RtString& path) {
    PixelBufferEmpty(image);
    FileBytes file;
    if (!ImageBytesLoad(file, path)) return false;
    if (JpegDecode(image, file.data, file.size)) return true;
    PixelBufferEmpty(image);
    return false;
}

bool JpegWrite(ImageWriter& writer, const PixelBuffer& image) {
    JpegErrors errors;
    JpegErrorsInstall(errors);
    JpegSink sink;
    sink.base.init_destination = JpegSinkStart;
    sink.base.empty_output_buffer = JpegSinkFull;
    sink.base.term_destination = JpegSinkEnd;
    sink.writer = &writer;
    jpeg_compress_struct cinfo;
    cinfo.err = &errors.base;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &sink.base;
    bool written = JpegEncodeRows(&cinfo, &errors, &image);
    jpeg_destroy_compress(&cinfo);
    return written && !writer.failed;
}

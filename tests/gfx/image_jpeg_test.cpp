// image_jpeg_test.cpp - the JPEG reader against ImageMagick: colour, grey,
// progressive and CMYK files decoded as ImageMagick decodes them (within the
// rounding the decoders may differ by), and truncated, damaged and oversized
// files failing without ending the process.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "engine/gfx/image_files.h"
#include "image_test_oracle.h"
#include "runtime/diag/end_program.h"
#include "test_util.h"

using namespace ztx_test;
using namespace image_test;

namespace {

// Every test here starts from a 37 by 19 plasma picture that the base fixture makes at set-up with
// seed 5, which is why 37 and 19 are the sizes asserted and patched below.
class JpegFiles : public MagickSourceFixture {
protected:
    JpegFiles() : MagickSourceFixture("37x19", "5") {}
};

// The three bytes after a start-of-frame marker's length: precision, height.
size_t FrameAt(const std::string& b) {
    // Returns the offset of the 0xFF of the first baseline (C0) or progressive (C2) start-of-frame
    // marker. From there the length is at +2, the precision at +4, the height at +5, the width at
    // +7 and the component count at +9, the offsets the tests read and patch.
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (static_cast<uint8_t>(b[i]) == 0xFF && (static_cast<uint8_t>(b[i + 1]) == 0xC0 || static_cast<uint8_t>(b[i + 1]) == 0xC2))
            return i;
    // Neither marker was found, as for an empty string; callers assert against this before
    // indexing.
    return std::string::npos;
}

TEST_F(JpegFiles, ColourAndGreyDecodeAsImageMagickDoes) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int components;
    };
    // `components` is what the frame header must declare: three for every colour variant, one for
    // the greyscale file.
    const Case cases[] = {
        {"colour", {"-quality", "85", "JPEG:"}, 3},
        {"colour without subsampling", {"-quality", "95", "-sampling-factor", "1x1", "JPEG:"}, 3},
        {"progressive colour", {"-interlace", "JPEG", "JPEG:"}, 3},
        {"grey", {"-colorspace", "Gray", "JPEG:"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = Make(std::string(c.name) + ".jpg", c.args);
        std::string bytes = ReadFile(file);
        size_t frame = FrameAt(bytes);
        ASSERT_NE(frame, std::string::npos);
        // Checks the fixture itself first, so a change in what ImageMagick writes fails here
        // rather than as a puzzling pixel mismatch.
        ASSERT_EQ(static_cast<uint8_t>(bytes[frame + 9]), c.components);
        ASSERT_TRUE(ReadJpeg(image, Rt(file)));
        // Three- and one-component files leave `keyed` at 0; the CMYK test expects 1.
        EXPECT_EQ(image.keyed, 0);
        ASSERT_EQ(image.width, 37);
        ASSERT_EQ(image.height, 19);
        std::string theirs = MagickRgba(file, tmp / "oracle.rgba");
        // A tolerance of 2 per channel allows for rounding differences between the two decoders;
        // any larger difference is reported with its pixel and channel.
        EXPECT_EQ(FirstDifference(Pixels(image), theirs, image.width, 2), "");
        // Pixels are four bytes each with alpha at +3, and a JPEG carries no alpha, so every alpha
        // byte must be 255.
        for (int i = 0; i < image.width * image.height; ++i) ASSERT_EQ(image.data[i * 4 + 3], 255);
    }
}

// The reader's four bytes per pixel are compared with the file's stored components, not converted
// to RGB, within the same tolerance of 2.
TEST_F(JpegFiles, FourComponentsComeAsStored) {
    // Adobe CMYK files store the inks inverted; ImageMagick reports the inks.
    std::string file = Make("cmyk.jpg", {"-colorspace", "CMYK", "-quality", "90", "JPEG:"});
    // The Adobe segment must be present, since the stored-inverted convention in the comment above
    // only applies to such files.
    ASSERT_NE(ReadFile(file).find("Adobe"), std::string::npos);
    ASSERT_TRUE(ReadJpeg(image, Rt(file)));
    EXPECT_EQ(image.keyed, 1);
    MagickRun({file, "-depth", "8", "cmyk:" + tmp / "inks.raw"});
    std::string inks = ReadFile(tmp / "inks.raw");
    // Turns the inks back into the stored values, e.g. an ink of 0 becomes 255 and 200 becomes 55.
    for (char& v : inks) v = static_cast<char>(255 - static_cast<uint8_t>(v));
    EXPECT_EQ(FirstDifference(Pixels(image), inks, image.width, 2), "");
}

TEST_F(JpegFiles, DamagedTruncatedAndOversizedFilesFail) {
    std::string good = ReadFile(Make("good.jpg", {"-quality", "85", "JPEG:"}));
    size_t frame = FrameAt(good);
    // 0xFF 0xDA starts the scan; the cases below cut or damage the file relative to it.
    size_t scan = good.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    // Overwrites the frame's big-endian height (+5, +6) and width (+7, +8), taking them in the
    // order the file stores them. For example, a height of 19 is written as 0x00 0x13.
    auto sized = [&](int height, int width) {
        std::string b = good;
        b[frame + 5] = static_cast<char>(height >> 8);
        b[frame + 6] = static_cast<char>(height);
        b[frame + 7] = static_cast<char>(width >> 8);
        b[frame + 8] = static_cast<char>(width);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The tables case sets the first Huffman table's class and identifier byte (+4 from its
    // marker) to 0x7F, which names no valid table. The largest-size case declares kImageMaxSide on
    // both sides while the scan holds data for only 37 by 19.
    const Case cases[] = {
        {"empty", ""},
        {"not a JPEG", "\x89PNG\r\n\x1a\n" + good},
        {"header only", good.substr(0, scan)},
        {"cut in the middle of the scan", good.substr(0, scan + (good.size() - scan) / 2)},
        {"marker inside the scan", [&] { std::string b = good; b.replace(scan + 40, 2, "\xFF\xD3"); return b; }()},
        // All ones (0xFF stuffed with 0x00) is never a Huffman code. Other
        // damage can decode as valid, wrong data: JPEG has no checksum.
        {"scan data overwritten with bad codes",
         [&] { std::string b = good; for (size_t i = scan + 30; i < scan + 60; i += 2) b.replace(i, 2, std::string("\xFF\0", 2)); return b; }()},
        {"tables damaged", [&] { std::string b = good; b[good.find("\xFF\xC4") + 4] = '\x7F'; return b; }()},
        {"width beyond the limit", sized(19, kImageMaxSide + 1)},
        {"largest size, few data", sized(kImageMaxSide, kImageMaxSide)},
        {"height 0", sized(0, 37)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good read first gives `image` a nonzero size, so the zero checks below prove that a
        // failed read clears the buffer rather than keeping the old picture.
        ASSERT_TRUE(ReadJpeg(image, Rt(tmp / "good.jpg")));
        MemoryFile file(c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ReadJpeg(image, file.name));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the library prints nothing either
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
    }
    // A missing file and a directory (`tmp.path`) both fail as well.
    EXPECT_FALSE(ReadJpeg(image, Rt(tmp / "missing.jpg")));
    EXPECT_FALSE(ReadJpeg(image, Rt(tmp.path)));
    // The same bytes from a memory file read like the disk file.
    MemoryFile memory(good);
    PixelBuffer fromMemory;
    ASSERT_TRUE(ReadJpeg(fromMemory, memory.name));
    ASSERT_TRUE(ReadJpeg(image, Rt(tmp / "good.jpg")));
    EXPECT_EQ(Pixels(fromMemory), Pixels(image));
}

// Two components (no colour space ImageMagick writes) through libjpeg itself.
std::string TwoComponentJpeg() {
    // Builds an 8 by 8 picture in memory. The colour space is set before jpeg_set_defaults because
    // libjpeg derives its defaults from it.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = 8;
    cinfo.image_height = 8;
    cinfo.input_components = 2;
    cinfo.in_color_space = JCS_UNKNOWN;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // One row holds 8 pixels of 2 components, 16 bytes; all zeros is enough, since only the
    // component count matters to the reader.
    unsigned char row[16] = {};
    for (int y = 0; y < 8; ++y) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The output is copied before the compressor is destroyed, and the buffer from jpeg_mem_dest
    // is then freed by the caller.
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

// The log may not exist yet, so its earlier content counts as empty. The read must append exactly
// one line naming the count.
TEST_F(JpegFiles, OtherComponentCountsAreRefusedWithALogLine) {
    MemoryFile file(TwoComponentJpeg());
    std::string before = FileExists(LogPath()) ? ReadFile(LogPath()) : "";
    EXPECT_FALSE(ReadJpeg(image, file.name));
    std::string after = ReadFile(LogPath());
    // Guards the substr below: the log may only have grown.
    ASSERT_GE(after.size(), before.size());
    EXPECT_EQ(after.substr(before.size()), "JPEG: Channels: 2 not supported!\n");
}

}  // namespace

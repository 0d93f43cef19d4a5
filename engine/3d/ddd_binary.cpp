// ddd_binary.cpp - the binary encoding of 3D object files: header, palette,
// texture coordinates, then the frames in the layout the version selects
// (float positions from 2.0 on, quantised byte positions before).
//
// All numbers are little-endian. A file is refused (read error) when a count
// runs past the end, a palette index lies outside the palette, or a frame has
// more vertices than there are texture coordinates: such files are invalid,
// and refusing them keeps every read and every allocation inside what the file
// itself holds.
#include <cstdio>
#include <cstring>

#include "engine/3d/ddd_read.h"
#include "runtime/diag/end_program.h"

const float kDddNormals[256][3] = {
#include "engine/3d/vertex_normals.inc"
};

void DddColourFloats(uint32_t colour, float rgba[4]) {
    if (colour >= kNotColourFirst) {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f;
        return;
    }
    rgba[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    rgba[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    rgba[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    rgba[3] = 1.0f;
}

namespace {

constexpr double kVersionLowest = 1.02;
constexpr double kVersionHighest = 2.0;

struct ByteCursor {
    const uint8_t* p;
    const uint8_t* end;
    size_t Left() const { return static_cast<size_t>(end - p); }
    bool Take(void* out, size_t n) {
        if (Left() < n) return false;
        if (n == 0) return true;
        std::memcpy(out, p, n);
        p += n;
        return true;
    }
};

struct PaletteEntry {
    uint32_t colour;
    float rgba[4];
};

float LoadFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

void SetVertex(Vertex3D& v, const uint8_t* attributes, const PaletteEntry& colour, uint32_t paletteIndex,
               const float* texture, bool negateV) {
    std::memcpy(v.normal, kDddNormals[attributes[0]], sizeof v.normal);
    v.u = texture[0];
    v.v = negateV ? -texture[1] : texture[1];
    v.colour = colour.colour;
    std::memcpy(v.rgba, colour.rgba, sizeof v.rgba);
    v.paletteIndex = paletteIndex;
}

bool ReadFrame(ByteCursor& in, Frame3D& frame, bool floatLayout, const std::vector<PaletteEntry>& palette,
               const std::vector<float>& texture) {
    int32_t count = 0;
    if (!in.Take(&count, 4) || count < 0) return false;
    float offset[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    if (!floatLayout && (!in.Take(offset, 12) || !in.Take(scale, 12))) return false;
    size_t n = static_cast<size_t>(count);
    size_t stride = floatLayout ? 14 : 5;
    if (n > in.Left() / stride) return false;
    if (n > texture.size() / 2) return false;
    frame.vertices.resize(n);
    const uint8_t* p = in.p;
    for (size_t i = 0; i < n; ++i, p += stride) {
        Vertex3D& v = frame.vertices[i];
        const uint8_t* attributes;
        if (floatLayout) {
            v.position[0] = LoadFloat(p);
            v.position[1] = LoadFloat(p + 4);
            v.position[2] = LoadFloat(p + 8);
            attributes = p + 12;
        } else {
            for (int k = 0; k < 3; ++k) v.position[k] = (static_cast<float>(p[k]) - offset[k]) * scale[k];
            attributes = p + 3;
        }
        uint32_t paletteIndex = attributes[1];
        if (paletteIndex >= palette.size()) return false;
        SetVertex(v, attributes, palette[paletteIndex], paletteIndex, &texture[2 * i], !floatLayout);
    }
    in.p = p;
    return true;
}

}  // namespace

DddResult DddReadBinary(Object3D& object, const uint8_t* data, size_t size) {
    ByteCursor in{data, data + size};
    double version = 0.0;
    if (!in.Take(&version, 8)) return DddResult::kReadError;
    if (!(version >= kVersionLowest && version <= kVersionHighest)) {
        char message[96];
        std::snprintf(message, sizeof message, "Wrong .ddd version: %.2f. Can use 1.02-%.2f\n", version,
                      kVersionHighest);
        LogText(message);
        return DddResult::kReadError;
    }
    bool floatLayout = version >= 2.0;
    int32_t frames = 0, colours = 0, coordinates = 0;
    if (!in.Take(&frames, 4) || !in.Take(&colours, 4) || !in.Take(&coordinates, 4)) return DddResult::kReadError;
    if (frames < 0 || colours < 0 || coordinates < 0) return DddResult::kReadError;

    if (static_cast<size_t>(colours) > in.Left() / 4) return DddResult::kReadError;
    std::vector<PaletteEntry> palette(static_cast<size_t>(colours));
    object.palette.resize(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        in.Take(&palette[i].colour, 4);
        DddColourFloats(palette[i].colour, palette[i].rgba);
        object.palette[i] = palette[i].colour;
    }

    if (static_cast<size_t>(coordinates) > in.Left() / 8) return DddResult::kReadError;
    std::vector<float> texture(2 * static_cast<size_t>(coordinates));
    in.Take(texture.data(), texture.size() * 4);

    // Every frame holds at least its vertex count; frames are added as they
    // are read, so a count the file does not back sizes nothing.
    if (static_cast<size_t>(frames) > in.Left() / 4) return DddResult::kReadError;
    for (int32_t f = 0; f < frames; ++f) {
        object.frames.emplace_back();
        if (!ReadFrame(in, object.frames.back(), floatLayout, palette, texture)) return DddResult::kReadError;
    }
    return DddResult::kOk;
}

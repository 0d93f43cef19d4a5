// ddd_text.cpp - the text encoding of 3D object files: "DDDA", version,
// texture coordinates, polygons (colour and corners), then per frame its
// corner positions (and normals from version 1.1 on). Every polygon becomes a
// fan: a marker vertex, then one vertex per corner; the palette is built from
// the vertex colours afterwards.
//
// Tokens are separated by blanks, tabs, CR and LF; "#" starts a comment up to
// the end of the line. A token that is not wholly a number, an index outside
// its list, or a colour component outside 0..255 refuses the file. The
// vertices an object gets (frames x (polygons + corners)) are bounded by the
// file's size (kVerticesPerByte), so a short file cannot ask for a huge object.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "engine/3d/ddd_read.h"

namespace {

constexpr double kTextVersionHighest = 1.1;
// A real file spends several bytes on every vertex it makes; this leaves a
// wide margin for objects whose polygons share corners.
constexpr uint64_t kVerticesPerByte = 16;
constexpr uint64_t kVerticesFloor = 1 << 16;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct TextCursor {
    const char* p;
    const char* end;

    size_t Left() const { return static_cast<size_t>(end - p); }

    // The next token, comments skipped; false at the end.
    bool Next(const char** first, const char** last) {
        for (;;) {
            while (p != end && IsSeparator(*p)) ++p;
            if (p == end) return false;
            if (*p != '#') break;
            const char* line = static_cast<const char*>(std::memchr(p, '\n', Left()));
            p = line ? line : end;
        }
        *first = p;
        while (p != end && !IsSeparator(*p) && *p != '#') ++p;
        *last = p;
        return true;
    }

    template <typename Number>
    bool Read(Number* value) {
        const char* first;
        const char* last;
        if (!Next(&first, &last)) return false;
        if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
        std::from_chars_result r = std::from_chars(first, last, *value);
        if (r.ec == std::errc::result_out_of_range && r.ptr == last) {
            // Beyond the type's range: the C library's rounding (to infinity or 0).
            char text[128];
            size_t n = static_cast<size_t>(last - first);
            if (n >= sizeof text) return false;
            std::memcpy(text, first, n);
            text[n] = '\0';
            if constexpr (sizeof(Number) == sizeof(float))
                *value = std::strtof(text, nullptr);
            else
                *value = std::strtod(text, nullptr);
            return true;
        }
        return r.ec == std::errc() && r.ptr == last;
    }

    // A count, index or colour component: a number, taken as an integer
    // (truncated), that lies in 0..limit.
    bool ReadInteger(uint32_t* value, double limit) {
        double number;
        if (!Read(&number)) return false;
        if (!(number >= 0.0 && number < limit + 1.0)) return false;
        *value = static_cast<uint32_t>(number);
        return true;
    }
};

constexpr double kCountLimit = 2147483647.0;

struct Polygon {
    uint32_t colour;
    float rgba[4];
    uint32_t firstCorner;  // into the corner lists
    uint32_t cornerCount;
};

// Each vertex gets the index of its colour in the palette, new colours being
// appended in order of first appearance.
void BuildPalette(Object3D& object) {
    std::unordered_map<uint32_t, uint32_t> index;
    uint32_t lastColour = 0;
    uint32_t lastIndex = UINT32_MAX;
    for (Frame3D& frame : object.frames) {
        for (Vertex3D& v : frame.vertices) {
            if (lastIndex == UINT32_MAX || v.colour != lastColour) {
                auto found = index.emplace(v.colour, static_cast<uint32_t>(object.palette.size()));
                if (found.second) object.palette.push_back(v.colour);
                lastColour = v.colour;
                lastIndex = found.first->second;
            }
            v.paletteIndex = lastIndex;
        }
    }
}

}  // namespace

DddResult DddReadText(Object3D& object, const uint8_t* data, size_t size) {
    TextCursor in{reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size};
    const char* first;
    const char* last;
    if (!in.Next(&first, &last) || last - first != 4 || std::memcmp(first, "DDDA", 4) != 0)
        return DddResult::kReadError;
    double version;
    if (!in.Read(&version) || std::isnan(version) || version > kTextVersionHighest) return DddResult::kReadError;
    bool withNormals = version >= kTextVersionHighest;

    // Texture coordinates (u, v pairs); every item takes at least two bytes.
    uint32_t coordinateCount;
    if (!in.ReadInteger(&coordinateCount, kCountLimit) || coordinateCount > in.Left() / 4)
        return DddResult::kReadError;
    std::vector<float> texture(2 * static_cast<size_t>(coordinateCount));
    for (float& t : texture)
        if (!in.Read(&t)) return DddResult::kReadError;

    // Polygons: colour, then corner index / texture index pairs.
    uint32_t polygonCount;
    if (!in.ReadInteger(&polygonCount, kCountLimit) || polygonCount > in.Left() / 8) return DddResult::kReadError;
    std::vector<Polygon> polygons(polygonCount);
    std::vector<uint32_t> cornerIndex;
    std::vector<uint32_t> textureIndex;
    uint32_t cornersUsed = 0;  // 1 + the largest corner index
    for (Polygon& polygon : polygons) {
        uint32_t rgb[3];
        for (uint32_t& c : rgb)
            if (!in.ReadInteger(&c, 255.0)) return DddResult::kReadError;
        polygon.colour = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
        DddColourFloats(polygon.colour, polygon.rgba);
        if (!in.ReadInteger(&polygon.cornerCount, kCountLimit) || polygon.cornerCount > in.Left() / 4)
            return DddResult::kReadError;
        polygon.firstCorner = static_cast<uint32_t>(cornerIndex.size());
        for (uint32_t k = 0; k < polygon.cornerCount; ++k) {
            uint32_t corner, coordinate;
            if (!in.ReadInteger(&corner, kCountLimit) || !in.ReadInteger(&coordinate, kCountLimit))
                return DddResult::kReadError;
            if (coordinateCount > 0 && coordinate >= coordinateCount) return DddResult::kReadError;
            if (corner >= cornersUsed) cornersUsed = corner + 1;
            cornerIndex.push_back(corner);
            textureIndex.push_back(coordinate);
        }
    }

    uint32_t frameCount;
    if (!in.ReadInteger(&frameCount, kCountLimit) || frameCount > in.Left() / 2) return DddResult::kReadError;
    uint64_t perFrame = uint64_t{polygonCount} + cornerIndex.size();
    uint64_t limit = static_cast<uint64_t>(size) * kVerticesPerByte;
    if (limit < kVerticesFloor) limit = kVerticesFloor;
    if (perFrame > 0 && frameCount > limit / perFrame) return DddResult::kReadError;

    std::vector<float> corners;  // x y z nx ny nz per corner of the current frame
    const size_t numbersPerCorner = withNormals ? 6 : 3;
    for (uint32_t f = 0; f < frameCount; ++f) {
        object.frames.emplace_back();
        Frame3D& frame = object.frames.back();
        uint32_t cornerCount;
        if (!in.ReadInteger(&cornerCount, kCountLimit)) return DddResult::kReadError;
        if (cornerCount > in.Left() / (2 * numbersPerCorner) || cornerCount < cornersUsed)
            return DddResult::kReadError;
        corners.resize(6 * static_cast<size_t>(cornerCount));
        for (uint32_t c = 0; c < cornerCount; ++c) {
            float* corner = &corners[6 * static_cast<size_t>(c)];
            for (size_t k = 0; k < numbersPerCorner; ++k)
                if (!in.Read(&corner[k])) return DddResult::kReadError;
            if (!withNormals) corner[3] = corner[4] = corner[5] = 0.0f;
        }

        frame.vertices.resize(perFrame);
        Vertex3D* v = frame.vertices.data();
        for (const Polygon& polygon : polygons) {
            *v = Vertex3D{};
            v->colour = kMarkerFan;
            v->rgba[0] = v->rgba[1] = v->rgba[2] = v->rgba[3] = 1.0f;
            ++v;
            for (uint32_t k = 0; k < polygon.cornerCount; ++k, ++v) {
                size_t at = polygon.firstCorner + k;
                const float* corner = &corners[6 * static_cast<size_t>(cornerIndex[at])];
                std::memcpy(v->position, corner, sizeof v->position);
                std::memcpy(v->normal, corner + 3, sizeof v->normal);
                if (coordinateCount > 0) {
                    const float* t = &texture[2 * static_cast<size_t>(textureIndex[at])];
                    v->u = t[0];
                    v->v = -t[1];
                } else {
                    v->u = v->v = 0.0f;
                }
                v->colour = polygon.colour;
                std::memcpy(v->rgba, polygon.rgba, sizeof v->rgba);
                v->paletteIndex = 0;
            }
        }
    }
    BuildPalette(object);
    return DddResult::kOk;
}

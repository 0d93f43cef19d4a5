// obj_reader.cpp - the subset of Wavefront OBJ that carries a coloured,
// textured mesh: v, vt, vn, f (all four corner forms, negative indices),
// usemtl and mtllib with the Kd colour of each material. Other statements
// (groups, smoothing, lines, points, other material properties) are skipped.
#include "obj_reader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

struct Corner {
    long position, texture, normal;  // 0-based, -1 when absent
};

// Strips spaces, tabs and carriage returns from both ends, and an all-blank string gives "".
// Carriage returns matter because lines are read in binary mode, so CRLF files keep their '\r' at
// the end of each line.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Reads up to need+optional words. Running out of words is an error only before need values are
// read, and words past that count are ignored. Each word must parse whole as a finite number, so
// "1.5x", "nan" and "inf" are refused. Example: vt "0.25" with need 1 and optional 1 returns true
// at i=1 and leaves out[1] as the caller set it.
bool ReadFloats(std::istringstream& in, float* out, int need, int optional) {
    std::string word;
    for (int i = 0; i < need + optional; ++i) {
        if (!(in >> word)) return i >= need;
        char* end = nullptr;
        double value = std::strtod(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0' || !std::isfinite(value)) return false;
        out[i] = static_cast<float>(value);
    }
    return true;
}

// "7", "7/2", "7//3", "7/2/3"; indices from 1, negative ones counted back from the end.
bool ParseCorner(const std::string& word, size_t positions, size_t textures, size_t normals, Corner& c) {
    // Splits on at most two slashes into position, texture and normal fields. An empty field, as
    // in "7//3", stays absent. A zero index or trailing junk such as "7a" rejects the corner.
    long parts[3] = {0, 0, 0};
    bool present[3] = {false, false, false};
    size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        size_t slash = word.find('/', start);
        std::string part = word.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            char* end = nullptr;
            parts[k] = std::strtol(part.c_str(), &end, 10);
            if (*end != '\0' || parts[k] == 0) return false;
            present[k] = true;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
        // A third slash means a fourth field, as in "1/2/3/4", which is refused.
        if (k == 2) return false;
    }
    // The position field is required, so "/2" is refused.
    if (!present[0]) return false;
    const size_t sizes[3] = {positions, textures, normals};
    long* out[3] = {&c.position, &c.texture, &c.normal};
    for (int k = 0; k < 3; ++k) {
        *out[k] = -1;
        if (!present[k]) continue;
        long size = static_cast<long>(sizes[k]);
        // Positive indices count from 1 and negative ones back from the count so far, so only
        // elements above the face line can be used. With 10 positions, 10 and -1 both give 9 and
        // -10 gives 0, while 11 and -11 fall outside and are refused.
        long index = parts[k] > 0 ? parts[k] - 1 : size + parts[k];
        if (index < 0 || index >= size) return false;
        *out[k] = index;
    }
    return true;
}

// Packs red into the low byte, then green, then blue, after clamping each channel to [0,1] and
// rounding ×255. Example: Kd 1 0.5 0 gives 255, lround(127.5)=128 and 0, that is 0x0080FF.
uint32_t ColourOf(const float rgb[3]) {
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k) {
        float v = rgb[k] < 0 ? 0 : rgb[k] > 1 ? 1 : rgb[k];
        c |= static_cast<uint32_t>(std::lround(v * 255.0f)) << (8 * k);
    }
    return c;
}

// Every newmtl adds its name to the shared map as white, and each Kd overwrites the colour of the
// most recent newmtl. A name seen again, in this or a later file, replaces the earlier entry.
bool ReadMtl(const std::string& path, std::map<std::string, uint32_t>& colours, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    std::string line, current;
    for (int number = 1; std::getline(file, line); ++number) {
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#') continue;
        if (word == "newmtl") {
            // The name is the rest of the raw line rather than the next word, so names with spaces
            // survive and match how usemtl reads them.
            current = Trim(line.substr(line.find("newmtl") + 6));
            colours[current] = 0xFFFFFF;
        } else if (word == "Kd") {
            float rgb[3];
            if (!ReadFloats(in, rgb, 3, 0)) {
                error = path + ":" + std::to_string(number) + ": Kd needs three numbers";
                return false;
            }
            colours[current] = ColourOf(rgb);
        }
    }
    return true;
}

// Keeps the packed colour and its float channels in step, low byte as red, with alpha always 1.
void SetColour(Vertex3D& v, uint32_t colour) {
    v.colour = colour;
    v.rgba[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    v.rgba[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    v.rgba[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    v.rgba[3] = 1.0f;
}

// The face's normal by Newell's method (any planar polygon, any winding).
void FaceNormal(const std::vector<Corner>& corners, const std::vector<float>& positions, float n[3]) {
    // Sums over every edge, including the closing one from the last corner back to the first.
    // Example: the square (0,0,0),(1,0,0),(1,1,0),(0,1,0) sums to (0,0,2) and normalises to
    // (0,0,1), so counter-clockwise corners face the viewer. A face of zero area keeps the zero
    // vector.
    n[0] = n[1] = n[2] = 0.0f;
    for (size_t i = 0; i < corners.size(); ++i) {
        const float* a = &positions[3 * static_cast<size_t>(corners[i].position)];
        const float* b = &positions[3 * static_cast<size_t>(corners[(i + 1) % corners.size()].position)];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0.0f)
        for (int k = 0; k < 3; ++k) n[k] /= length;
}

}  // namespace

// Reads line by line, appending to the element arrays as it goes, so faces can refer only to
// elements defined above them. Every error message carries path:line.
bool ReadObj(const std::string& path, std::vector<Vertex3D>& frame, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    // Material files are looked up beside the OBJ: "models/a.obj" gives "models/", and a path
    // without a slash uses the current folder.
    std::string folder = path.find('/') == std::string::npos ? "" : path.substr(0, path.rfind('/') + 1);
    std::vector<float> positions, textures, normals;
    std::map<std::string, uint32_t> materials;
    // Faces before any usemtl, or after a usemtl naming an unknown material, are white.
    uint32_t colour = 0xFFFFFF;
    // Kept apart so the output holds all triangles first, as one list, with every fan after them.
    std::vector<Vertex3D> triangles, polygons;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#') continue;
        std::string where = path + ":" + std::to_string(number) + ": ";
        if (word == "v" || word == "vn") {
            float xyz[3];
            if (!ReadFloats(in, xyz, 3, 0)) {
                error = where + word + " needs three numbers";
                return false;
            }
            (word == "v" ? positions : normals).insert((word == "v" ? positions : normals).end(), xyz, xyz + 3);
        } else if (word == "vt") {
            // Zeroed so a one-number vt gets v=0. Pairs are always stored, so texture index k sits
            // at 2k.
            float uv[2] = {0, 0};
            if (!ReadFloats(in, uv, 1, 1)) {
                error = where + "vt needs one or two numbers";
                return false;
            }
            textures.insert(textures.end(), uv, uv + 2);
        } else if (word == "mtllib") {
            std::string name;
            // Each word is a separate file, so names with spaces split. Reading stops at the first
            // file that cannot be read.
            while (in >> name)
                if (!ReadMtl(folder + name, materials, error)) return false;
        } else if (word == "usemtl") {
            // The material must come from an mtllib read earlier in the file.
            std::string name = Trim(line.substr(line.find("usemtl") + 6));
            auto found = materials.find(name);
            colour = found == materials.end() ? 0xFFFFFF : found->second;
        } else if (word == "f") {
            std::vector<Corner> corners;
            std::string c;
            while (in >> c) {
                Corner corner;
                // Passes the current counts, so ParseCorner's range checks make the array reads
                // below in bounds.
                if (!ParseCorner(c, positions.size() / 3, textures.size() / 2, normals.size() / 3, corner)) {
                    error = where + "bad face corner \"" + c + "\"";
                    return false;
                }
                corners.push_back(corner);
            }
            // Points and lines given with f, of one or two corners, are refused.
            if (corners.size() < 3) {
                error = where + "a face needs three corners";
                return false;
            }
            float faceNormal[3];
            FaceNormal(corners, positions, faceNormal);
            std::vector<Vertex3D>& out = corners.size() == 3 ? triangles : polygons;
            // A face of more than three corners is preceded by a white, otherwise zeroed fan
            // marker vertex, so each fan is delimited.
            if (corners.size() > 3) {
                Vertex3D marker{};
                marker.colour = kMarkerFan;
                marker.rgba[0] = marker.rgba[1] = marker.rgba[2] = marker.rgba[3] = 1.0f;
                out.push_back(marker);
            }
            for (const Corner& corner : corners) {
                Vertex3D v{};
                std::memcpy(v.position, &positions[3 * static_cast<size_t>(corner.position)], sizeof v.position);
                if (corner.normal >= 0)
                    std::memcpy(v.normal, &normals[3 * static_cast<size_t>(corner.normal)], sizeof v.normal);
                else
                    std::memcpy(v.normal, faceNormal, sizeof v.normal);
                if (corner.texture >= 0) {
                    v.u = textures[2 * static_cast<size_t>(corner.texture)];
                    // Stored negated; ztxmesh's text writer negates it again.
                    v.v = -textures[2 * static_cast<size_t>(corner.texture) + 1];
                }
                SetColour(v, colour);
                out.push_back(v);
            }
        }
    }
    // Triangles come first, ahead of any fan marker.
    frame = triangles;
    frame.insert(frame.end(), polygons.begin(), polygons.end());
    // A file of vertices alone counts as unreadable.
    if (frame.empty()) {
        error = path + ": no faces";
        return false;
    }
    return true;
}

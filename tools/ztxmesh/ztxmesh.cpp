// ztxmesh.cpp - converts Wavefront OBJ meshes into the engine's 3D object files
// (binary encoding, version 2.0) and 3D object files into the text encoding.
//
// Binary files index one palette of at most 256 colours and a table of 162
// unit normals: each normal is written as the index of the nearest table entry
// (a zero normal as a zero entry). Text files give each polygon one colour,
// taken from its first corner. Reading 3D object files goes through the
// engine's own loader, so the tool accepts exactly what the engine accepts.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/3d/ddd_read.h"
#include "engine/3d/objects3d.h"
#include "obj_reader.h"

namespace {

// Printed to stdout for --help and to stderr on wrong usage.
const char kUsage[] =
    "ztxmesh - convert meshes to and from Zentrix 3D object files\n"
    "\n"
    "Usage:\n"
    "  ztxmesh to-binary MODEL.obj OUTPUT\n"
    "      Writes the OBJ mesh (positions, normals, texture coordinates and the\n"
    "      Kd colours of its materials) as a binary 3D object file, version 2.0.\n"
    "  ztxmesh to-text INPUT OUTPUT\n"
    "      Writes INPUT, an OBJ mesh (by its .obj ending) or a 3D object file in\n"
    "      either encoding, as a text 3D object file, version 1.1.\n"
    "  ztxmesh --help\n"
    "\n"
    "Faces of more than three corners are kept as polygons (fans). Normals in\n"
    "binary files are the nearest of the format's 162 unit normals; a binary\n"
    "file holds at most 256 distinct colours. A text file gives each polygon\n"
    "the colour of its first corner.\n"
    "Exit status: 0 done, 1 the input could not be read or the output written,\n"
    "2 bad usage.\n";

using Frames = std::vector<std::vector<Vertex3D>>;

// Compares case-insensitively on the s side only, so tail must be lower case. "MODEL.OBJ" matches
// ".obj".
bool EndsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

// A .obj input becomes a single frame. Anything else goes through the engine's loader, and its
// frames' vertex lists are moved out.
bool ReadInput(const std::string& path, Frames& frames, std::string& error) {
    if (EndsWith(path, ".obj")) {
        frames.assign(1, {});
        return ReadObj(path, frames[0], error);
    }
    Object3D object;
    if (!LoadDddObject(object, RtString(path.c_str()))) {
        error = path + ": not a readable 3D object file";
        return false;
    }
    for (Frame3D& frame : object.frames) frames.push_back(std::move(frame.vertices));
    // A loaded object with no frames is refused.
    if (frames.empty()) {
        error = path + ": no frames";
        return false;
    }
    return true;
}

// All frames must match vertex for vertex; the first one sets the layout.
bool SameLayout(const Frames& frames, std::string& error) {
    // Only vertex counts are compared. Texture coordinates and polygons are then taken from the
    // first frame for all frames.
    for (const auto& frame : frames) {
        if (frame.size() != frames[0].size()) {
            error = "frames differ in their vertex count";
            return false;
        }
    }
    return true;
}

// For unit vectors the largest dot product is the smallest angle. The strict > keeps the lower
// index on ties, and -2 lies below any possible dot of unit vectors, so entry 0 is always
// considered. A zero normal returns 162, one past the last table index.
uint8_t NearestNormal(const float n[3]) {
    if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) return 162;
    int best = 0;
    float bestDot = -2.0f;
    for (int i = 0; i < 162; ++i) {
        float dot = n[0] * kDddNormals[i][0] + n[1] * kDddNormals[i][1] + n[2] * kDddNormals[i][2];
        if (dot > bestDot) {
            bestDot = dot;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// Appends the value's raw bytes, so field widths and byte order are those of the host.
template <typename T>
void Put(std::string& out, T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.append(raw, sizeof(T));
}

// The stream state is checked after close, so a failed open, write or flush all end up here.
bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

// The palette is built in first-seen order over every frame, marker vertices included, so each
// marker value also takes a palette entry.
bool WriteBinary(const Frames& frames, const std::string& path, std::string& error) {
    if (!SameLayout(frames, error)) return false;
    std::vector<uint32_t> palette;
    std::map<uint32_t, uint8_t> index;
    for (const auto& frame : frames) {
        for (const Vertex3D& v : frame) {
            if (index.count(v.colour)) continue;
            // Checked before inserting, so the 257th distinct value fails.
            if (palette.size() == 256) {
                error = "more than 256 distinct colours";
                return false;
            }
            index[v.colour] = static_cast<uint8_t>(palette.size());
            palette.push_back(v.colour);
        }
    }
    const std::vector<Vertex3D>& first = frames[0];
    std::string out;
    // Header in order: a fixed leading int32, version 2.0 as a double, frame count, palette size,
    // then the first frame's vertex count.
    Put<int32_t>(out, 13021975);
    Put<double>(out, 2.0);
    Put<int32_t>(out, static_cast<int32_t>(frames.size()));
    Put<int32_t>(out, static_cast<int32_t>(palette.size()));
    Put<int32_t>(out, static_cast<int32_t>(first.size()));
    for (uint32_t c : palette) Put(out, c);
    // Texture coordinates are written once, from the first frame, and shared by all frames.
    for (const Vertex3D& v : first) {
        Put(out, v.u);
        Put(out, v.v);
    }
    for (const auto& frame : frames) {
        // Each frame repeats its vertex count. Then, per vertex, it writes three floats, one
        // normal index byte and one palette index byte.
        Put<int32_t>(out, static_cast<int32_t>(frame.size()));
        for (const Vertex3D& v : frame) {
            for (float p : v.position) Put(out, p);
            Put(out, NearestNormal(v.normal));
            // Every colour was inserted above, so operator[] only looks up here.
            Put(out, index[v.colour]);
        }
    }
    return WriteFileBytes(path, out, error);
}

bool IsMarker(uint32_t c) { return c == kMarkerList || c == kMarkerStrip || c == kMarkerFan; }

// Polygons of the first frame as vertex indices, by the marker rules.
std::vector<std::vector<size_t>> Polygons(const std::vector<Vertex3D>& frame) {
    // Walks the vertices; each marker closes the run before it and sets the mode for the run after
    // it. The loop goes one past the end to close the last run, and the first run is read as a
    // list. Example: [A,B,C,fan,D,E,G,H] gives {0,1,2}, then {4,5,6,7}.
    std::vector<std::vector<size_t>> polygons;
    uint32_t mode = kMarkerList;
    size_t start = 0;
    for (size_t i = 0; i <= frame.size(); ++i) {
        if (i < frame.size() && !IsMarker(frame[i].colour)) continue;
        size_t count = i - start;
        if (mode == kMarkerList) {
            // Whole triples only; one or two leftover vertices are dropped.
            for (size_t k = 0; k + 2 < count; k += 3) polygons.push_back({start + k, start + k + 1, start + k + 2});
        } else if (mode == kMarkerStrip) {
            for (size_t k = 0; k + 2 < count; ++k) {
                size_t a = start + k, b = start + k + 1;
                // Odd triangles swap their first two corners. A run of five gives {0,1,2},
                // {2,1,3}, {2,3,4}.
                if (k & 1) std::swap(a, b);
                polygons.push_back({a, b, start + k + 2});
            }
        } else if (count >= 3) {
            std::vector<size_t> fan;
            for (size_t k = 0; k < count; ++k) fan.push_back(start + k);
            polygons.push_back(fan);
        }
        if (i < frame.size()) mode = frame[i].colour;
        start = i + 1;
    }
    return polygons;
}

void Append(std::string& out, const char* format, double a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    out += text;
}

void Append(std::string& out, const char* format, double a, double b, double c) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    out += text;
}

// Writes four sections: header, one texture coordinate per vertex, polygons, then frames. Marker
// vertices are kept in every section, so vertex numbers line up throughout.
bool WriteText(const Frames& frames, const std::string& path, std::string& error) {
    if (!SameLayout(frames, error)) return false;
    const std::vector<Vertex3D>& first = frames[0];
    std::string out = "DDDA\n# written by ztxmesh\n1.1\n";
    out += "# texture coordinates: u v\n" + std::to_string(first.size()) + "\n";
    // An OBJ v of 0.25, held as -0.25, is written as 0.25.
    for (const Vertex3D& v : first) Append(out, "%.9g %.9g\n", v.u, -v.v);  // the loader negates v
    std::vector<std::vector<size_t>> polygons = Polygons(first);
    out += "# polygons: red green blue, corners, then corner and texture coordinate per corner\n";
    out += std::to_string(polygons.size()) + "\n";
    for (const auto& polygon : polygons) {
        // Values from kNotColourFirst up are not colours and are written as white.
        uint32_t c = first[polygon[0]].colour;
        if (c >= kNotColourFirst) c = 0xFFFFFF;
        out += std::to_string(c & 0xFF) + " " + std::to_string((c >> 8) & 0xFF) + " " +
               std::to_string((c >> 16) & 0xFF) + "  " + std::to_string(polygon.size());
        // Texture coordinates were written one per vertex in vertex order, so each corner's vertex
        // index doubles as its texture index.
        for (size_t corner : polygon) out += "  " + std::to_string(corner) + " " + std::to_string(corner);
        out += "\n";
    }
    out += "# frames: corners, then x y z nx ny nz per corner\n" + std::to_string(frames.size()) + "\n";
    for (const auto& frame : frames) {
        out += std::to_string(frame.size()) + "\n";
        for (const Vertex3D& v : frame) {
            Append(out, "%.9g %.9g %.9g", v.position[0], v.position[1], v.position[2]);
            Append(out, "  %.9g %.9g %.9g\n", v.normal[0], v.normal[1], v.normal[2]);
        }
    }
    return WriteFileBytes(path, out, error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 4 || (std::strcmp(argv[1], "to-binary") != 0 && std::strcmp(argv[1], "to-text") != 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    bool binary = std::strcmp(argv[1], "to-binary") == 0;
    std::string input = argv[2], output = argv[3];
    if (binary && !EndsWith(input, ".obj")) {
        std::fprintf(stderr, "ztxmesh: to-binary reads an OBJ mesh (.obj), not %s\n", input.c_str());
        return 2;
    }
    Frames frames;
    std::string error;
    // The writer runs only when reading succeeded, and error holds the message of whichever step
    // failed.
    bool done = ReadInput(input, frames, error) &&
                (binary ? WriteBinary(frames, output, error) : WriteText(frames, output, error));
    if (!done) {
        std::fprintf(stderr, "ztxmesh: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

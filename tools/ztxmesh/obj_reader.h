// obj_reader.h - reads Wavefront OBJ meshes (and the diffuse colours of their
// MTL materials) into the vertex lists of a one-frame 3D object.
#pragma once

#include <string>
#include <vector>

#include "engine/3d/objects3d.h"

// Triangles come first as one triangle list; every face of more than three
// corners follows as a fan (a fan marker vertex, then its corners). Texture v
// is stored negated, as the engine holds it once loaded; a corner without a
// normal gets its face's normal. False with a message naming the file and
// line for what cannot be read.
bool ReadObj(const std::string& path, std::vector<Vertex3D>& frame, std::string& error);

// ddd_read.h - the two readers of 3D object files, shared by this module's
// file loader only. Both fill an object that was reset before, read nothing
// outside [data, data + size) and size nothing by a count the bytes cannot
// back; on failure the caller logs and resets the object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/3d/objects3d.h"

enum class DddResult { kOk, kReadError, kMallocError };

// First four bytes of a binary file: int32 13021975, little-endian.
constexpr uint8_t kDddMagic[4] = {0x17, 0xB3, 0xC6, 0x00};

// The binary layout after the magic. Logs the version message for a version
// outside 1.02 .. 2.0.
DddResult DddReadBinary(Object3D& object, const uint8_t* data, size_t size);
// The text layout ("DDDA" first), the whole file.
DddResult DddReadText(Object3D& object, const uint8_t* data, size_t size);

// Colour floats of a vertex: components / 255 with alpha 1; all 1 for the
// values 0xFFFFFFFC .. 0xFFFFFFFF.
void DddColourFloats(uint32_t colour, float rgba[4]);
// The normal of a one-byte normal index: 162 unit normals, then zero vectors.
extern const float kDddNormals[256][3];

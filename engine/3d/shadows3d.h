// shadows3d.h - the stencil shadow pass, shared by the lights and object drawing.
#pragma once

#include <cstdint>

#include "engine/3d/matrix4.h"

// Starts marking the stencil buffer: shadow volumes drawn from now on invert
// the stencil value where they pass the depth test; nothing reaches the colours.
void ShadowPassBegin();
// The shadow volume of a triangle list (positions `stride` bytes apart, every
// three one triangle) placed by `model`, cast from the shadow light: every
// triangle facing the light is extruded away from it, caps and sides drawn.
void DrawShadowVolume(const float* positions, int32_t vertexCount, int32_t stride, const Mat4& model);

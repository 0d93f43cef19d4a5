// shaders.h - GLSL shader pairs in 255 numbered slots: loading and linking,
// selecting one for all following drawing, and setting uniforms by name.
//
// Messages (compile and link logs, unknown names, missing support) go to one
// message function; the engine's own writes them to the debugger output in a
// debug build and drops them otherwise.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

constexpr int32_t kShaderSlots = 255;   // slots 0..254; 255 or more selects none
constexpr int32_t kShaderNone = 255;

struct ShaderSlot {
    uint32_t program = 0;
    uint32_t vertex = 0;
    uint32_t fragment = 0;
};

using ShaderMessage = void (*)(const char* text);

struct ShaderState {
    ShaderSlot slots[kShaderSlots];
    int32_t current = -1;                 // -1: fixed-function drawing
    bool supportMessagePending = true;    // "no support" is said once per process
    ShaderMessage message = nullptr;      // null: the engine's message function
};
extern ShaderState gShaders;

// Loads and links the pair (either path may be empty). False when the slot is
// out of range, shaders are not supported, a named file cannot be read, a
// shader does not compile or the pair does not link.
bool LoadShader(int32_t slot, const RtString& vertexPath, const RtString& fragmentPath);
void UseShader(int32_t slot);
void SetShaderFloat(const RtString& name, double value);
void SetShaderInt(const char* name, int32_t value);
void SetShaderAttribFloat(const char* name, double value);
// Points the current shader's samplers "TextureID1" and "TextureID2" at
// texture units 0 and 1. A shader without them is left alone and nothing is
// said: the names are the engine's, not the program's.
void SetShaderTextureUnits();
// The renderer goes away: every slot's objects deleted, no shader current.
void ShadersRelease();

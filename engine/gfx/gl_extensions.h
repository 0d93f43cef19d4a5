// gl_extensions.h - the extension entry points the engine uses, fetched from
// the current context, and the extension-string tests.
//
// Every pointer stays null unless the context advertises its extension and
// gives an address for it: callers test a pointer before use. Swap control has
// no function of its own here; the context's swap control (through the host)
// stands behind the swapInterval entry.
#pragma once

#include <cstdint>

#include "runtime/core/rt_string.h"

using GlVoidFunction = void (*)();

struct ExtensionEntryPoints {
    GlVoidFunction swapInterval;  // set when the context has swap control
    // multitexture and buffer objects
    GlVoidFunction activeTexture, multiTexCoord2f, clientActiveTexture;
    GlVoidFunction genBuffers, bindBuffer, bufferData, deleteBuffers, mapBuffer, unmapBuffer,
        getBufferParameteriv;
    // shader objects
    GlVoidFunction createProgramObject, deleteObject, createShaderObject, shaderSource, compileShader,
        getObjectParameteriv, attachObject, getInfoLog, linkProgram, useProgramObject,
        getUniformLocation, uniform1f, uniform1i, getAttribLocation, vertexAttrib1f;
};
static_assert(sizeof(ExtensionEntryPoints) == 26 * sizeof(void*));
extern ExtensionEntryPoints gGlExt;

// Fetches the table's functions from the current context, logging
// "ext: <name>   [FAILED]" for each one that stays null.
void FetchExtensionEntryPoints();
// Forgets every entry point (the context is gone).
void ForgetExtensionEntryPoints();
// Whether the current context has the named function of the table, or of an
// extension the engine knows; the answer of PlatformInfo's "GLEXT:".
bool GlFunctionKnown(const char* name);

// The log text for a function that could not be fetched: "ext: %-35s   [FAILED]".
RtString ExtensionFailedLine(const char* name);
// name occurs in list as a whole word: at the start or after a blank, and
// followed by a blank or the end.
bool ExtensionListHasWord(const char* list, const char* name);
// BGRA upload: "_texture_format_BGRA8888" or "GL_EXT_bgra" anywhere in list.
bool ExtensionListHasBgra(const char* list);

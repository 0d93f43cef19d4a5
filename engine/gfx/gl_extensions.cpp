// gl_extensions.cpp - fetching the extension entry points from the context.
//
// A GL library may hand out an address for any name that starts with "gl"
// (a dispatch stub), so an address alone does not prove a function: it counts
// only when the context also advertises the extension it belongs to.
#include "engine/gfx/gl_extensions.h"

#include <GL/gl.h>

#include <cstring>

#include "host/host_window.h"
#include "runtime/diag/end_program.h"

ExtensionEntryPoints gGlExt;

namespace {

constexpr const char* kSwapControlName = "wglSwapIntervalEXT";

struct EntryPoint {
    const char* extension;
    const char* name;
    GlVoidFunction ExtensionEntryPoints::*slot;  // null: known to GLEXT only
};
using E = ExtensionEntryPoints;
constexpr EntryPoint kEntryPoints[] = {
    {"GL_ARB_multitexture", "glActiveTextureARB", &E::activeTexture},
    {"GL_ARB_multitexture", "glMultiTexCoord2fARB", &E::multiTexCoord2f},
    {"GL_ARB_multitexture", "glClientActiveTextureARB", &E::clientActiveTexture},
    {"GL_ARB_multitexture", "glGenBuffersARB", &E::genBuffers},
    {"GL_ARB_multitexture", "glBindBufferARB", &E::bindBuffer},
    {"GL_ARB_multitexture", "glBufferDataARB", &E::bufferData},
    {"GL_ARB_multitexture", "glDeleteBuffersARB", &E::deleteBuffers},
    {"GL_ARB_multitexture", "glMapBufferARB", &E::mapBuffer},
    {"GL_ARB_multitexture", "glUnmapBufferARB", &E::unmapBuffer},
    {"GL_ARB_multitexture", "glGetBufferParameterivARB", &E::getBufferParameteriv},
    {"GL_ARB_fragment_program", "glCreateProgramObjectARB", &E::createProgramObject},
    {"GL_ARB_fragment_program", "glDeleteObjectARB", &E::deleteObject},
    {"GL_ARB_fragment_program", "glCreateShaderObjectARB", &E::createShaderObject},
    {"GL_ARB_fragment_program", "glShaderSourceARB", &E::shaderSource},
    {"GL_ARB_fragment_program", "glCompileShaderARB", &E::compileShader},
    {"GL_ARB_fragment_program", "glGetObjectParameterivARB", &E::getObjectParameteriv},
    {"GL_ARB_fragment_program", "glAttachObjectARB", &E::attachObject},
    {"GL_ARB_fragment_program", "glGetInfoLogARB", &E::getInfoLog},
    {"GL_ARB_fragment_program", "glLinkProgramARB", &E::linkProgram},
    {"GL_ARB_fragment_program", "glUseProgramObjectARB", &E::useProgramObject},
    {"GL_ARB_fragment_program", "glGetUniformLocationARB", &E::getUniformLocation},
    {"GL_ARB_fragment_program", "glUniform1fARB", &E::uniform1f},
    {"GL_ARB_fragment_program", "glUniform1iARB", &E::uniform1i},
    {"GL_ARB_fragment_program", "glGetAttribLocationARB", &E::getAttribLocation},
    {"GL_ARB_fragment_program", "glVertexAttrib1fARB", &E::vertexAttrib1f},
    // Offscreen surfaces ask for these by name.
    {"GL_EXT_framebuffer_object", "glGenFramebuffersEXT", nullptr},
    {"GL_EXT_framebuffer_object", "glDeleteFramebuffersEXT", nullptr},
    {"GL_EXT_framebuffer_object", "glBindFramebufferEXT", nullptr},
    {"GL_EXT_framebuffer_object", "glFramebufferTexture2DEXT", nullptr},
    {"GL_EXT_framebuffer_object", "glCheckFramebufferStatusEXT", nullptr},
    {"GL_EXT_framebuffer_object", "glGenRenderbuffersEXT", nullptr},
    {"GL_EXT_framebuffer_object", "glDeleteRenderbuffersEXT", nullptr},
    {"GL_EXT_framebuffer_object", "glBindRenderbufferEXT", nullptr},
    {"GL_EXT_framebuffer_object", "glRenderbufferStorageEXT", nullptr},
    {"GL_EXT_framebuffer_object", "glFramebufferRenderbufferEXT", nullptr},
};

void SwapIntervalThroughHost(int32_t interval) { HostSetSwapInterval(interval); }

const char* Extensions() {
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return s ? s : "";
}

// The address of a table function when the current context really has it.
GlVoidFunction Fetch(const EntryPoint& e, const char* extensions) {
    if (!strstr(extensions, e.extension)) return nullptr;
    return reinterpret_cast<GlVoidFunction>(HostGlProcAddress(e.name));
}

void LogFailed(const char* name) { LogText(ExtensionFailedLine(name).c_str()); }

}  // namespace

RtString ExtensionFailedLine(const char* name) {
    RtString line("ext: ");
    line += name;
    for (size_t n = strlen(name); n < 35; ++n) line += ' ';
    line += "   [FAILED]";
    return line;
}

bool ExtensionListHasWord(const char* list, const char* name) {
    size_t n = strlen(name);
    if (n == 0) return false;
    for (const char* p = strstr(list, name); p; p = strstr(p + 1, name)) {
        bool startOk = p == list || p[-1] == ' ';
        bool endOk = p[n] == ' ' || p[n] == 0;
        if (startOk && endOk) return true;
    }
    return false;
}

bool ExtensionListHasBgra(const char* list) {
    return strstr(list, "_texture_format_BGRA8888") || strstr(list, "GL_EXT_bgra");
}

void FetchExtensionEntryPoints() {
    const char* extensions = Extensions();
    // Swap control is the context's own (GLX or EGL), reached through the host;
    // a context without it is like a missing extension: nothing to fetch.
    if (HostSetSwapInterval(0)) gGlExt.swapInterval = reinterpret_cast<GlVoidFunction>(&SwapIntervalThroughHost);
    for (const EntryPoint& e : kEntryPoints) {
        if (!e.slot) continue;
        // Functions of an extension the context lacks are not fetched, and not logged.
        if (!strstr(extensions, e.extension)) continue;
        GlVoidFunction f = Fetch(e, extensions);
        gGlExt.*e.slot = f;
        if (!f) LogFailed(e.name);
    }
}

void ForgetExtensionEntryPoints() { gGlExt = ExtensionEntryPoints{}; }

bool GlFunctionKnown(const char* name) {
    if (strcmp(name, kSwapControlName) == 0) return gGlExt.swapInterval != nullptr;
    const char* extensions = Extensions();
    for (const EntryPoint& e : kEntryPoints)
        if (strcmp(e.name, name) == 0) return Fetch(e, extensions) != nullptr;
    return false;
}

// shaders.cpp - loading, linking and selecting shader pairs, and setting
// their uniforms and attributes by name.
//
// A shader that does not compile is deleted at once and the pair is not
// linked: a slot either holds a program built from everything it was given or
// no program at all, so selecting it never runs half a pair.
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "engine/gfx/gl_extensions.h"
#include "engine/gfx/shaders.h"
#include "runtime/core/project_settings.h"
#include "runtime/diag/debug.h"
#include "runtime/files/file_bytes.h"

// Shared by every function below. The slots own their GL objects until LoadShader replaces them or
// ShadersRelease deletes them.
ShaderState gShaders;

namespace {

// Shader sources above this size are refused (a shader is text of a few pages).
constexpr int64_t kShaderFileMax = 16 << 20;

using CreateProgramFn = GLhandleARB (*)();
using DeleteObjectFn = void (*)(GLhandleARB);
using CreateShaderFn = GLhandleARB (*)(GLenum);
using ShaderSourceFn = void (*)(GLhandleARB, GLsizei, const GLcharARB**, const GLint*);
using CompileShaderFn = void (*)(GLhandleARB);
using GetObjectParameterFn = void (*)(GLhandleARB, GLenum, GLint*);
using AttachObjectFn = void (*)(GLhandleARB, GLhandleARB);
using GetInfoLogFn = void (*)(GLhandleARB, GLsizei, GLsizei*, GLcharARB*);
using LinkProgramFn = void (*)(GLhandleARB);
using UseProgramFn = void (*)(GLhandleARB);
using GetLocationFn = GLint (*)(GLhandleARB, const GLcharARB*);
using Uniform1fFn = void (*)(GLint, GLfloat);
using Uniform1iFn = void (*)(GLint, GLint);
using VertexAttrib1fFn = void (*)(GLuint, GLfloat);

// Casts a loaded extension pointer to its typed signature. Every caller first checks that pointer,
// through Supported or its own guard, because a null entry would be called directly.
template <typename F>
F Entry(GlVoidFunction f) {
    return reinterpret_cast<F>(f);
}

// Writes only when the settings' debug mode is on, one line per message.
void EngineMessage(const char* text) {
    if (!gSettings.debugMode) return;
    RtString line(text);
    line += "\n";
    DebugOutput(line);
}

// A message hook set in gShaders.message takes the place of the engine's sink.
void Say(const char* text) { (gShaders.message ? gShaders.message : EngineMessage)(text); }

// The eight entry points LoadShader needs. deleteObject is not among them, because DeleteObject
// checks it itself.
bool Supported() {
    return gGlExt.createShaderObject && gGlExt.compileShader && gGlExt.linkProgram && gGlExt.createProgramObject &&
           gGlExt.shaderSource && gGlExt.getObjectParameteriv && gGlExt.attachObject && gGlExt.getInfoLog;
}

// The buffer is one byte longer than the reported length, so a zero length still gives a writable
// buffer. It is trimmed to the written count, so no trailing zero bytes reach Say.
void SayInfoLog(GLhandleARB object) {
    GLint length = 0;
    Entry<GetObjectParameterFn>(gGlExt.getObjectParameteriv)(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    GLsizei written = 0;
    Entry<GetInfoLogFn>(gGlExt.getInfoLog)(object, static_cast<GLsizei>(text.size()), &written, text.data());
    text.resize(static_cast<size_t>(written > 0 ? written : 0));
    Say(text.c_str());
}

// The handle is zeroed even when no delete entry exists, so a slot field reads as empty after
// every release.
void DeleteObject(uint32_t& object) {
    if (object != 0 && gGlExt.deleteObject) Entry<DeleteObjectFn>(gGlExt.deleteObject)(object);
    object = 0;
}

// Compiles one shader file into *object; false (with the messages said) when
// the file cannot be read or the source does not compile.
bool CompileFile(const RtString& path, GLenum kind, const char* failed, uint32_t* object) {
    // An unreadable file and one larger than kShaderFileMax produce the same "not found" message.
    FileBytes bytes;
    if (!FileBytesLoad(bytes, path, kShaderFileMax)) {
        RtString text("shader file not found: ");
        text += path;
        Say(text.c_str());
        Say(failed);
        return false;
    }
    // The source as a zero-terminated string of its own.
    const std::string source(reinterpret_cast<const char*>(bytes.data), bytes.size);
    const GLcharARB* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    *object = Entry<CreateShaderFn>(gGlExt.createShaderObject)(kind);
    Entry<ShaderSourceFn>(gGlExt.shaderSource)(*object, 1, &text, &length);
    Entry<CompileShaderFn>(gGlExt.compileShader)(*object);
    GLint compiled = 0;
    Entry<GetObjectParameterFn>(gGlExt.getObjectParameteriv)(*object, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    // On failure the info log and the failure text are both said, and the shader is deleted,
    // leaving *object at 0.
    if (compiled) return true;
    SayInfoLog(*object);
    Say(failed);
    DeleteObject(*object);
    return false;
}

// Out-of-range current gives program 0.
GLhandleARB CurrentProgram() {
    if (gShaders.current < 0 || gShaders.current >= kShaderSlots) return 0;
    return gShaders.slots[gShaders.current].program;
}

}  // namespace

bool LoadShader(int32_t n, const RtString& vertexPath, const RtString& fragmentPath) {
    if (n < 0 || n >= kShaderSlots) return false;                               // 1
    // The flag is cleared on the first refusal, so the support message is said once per process
    // however often loading is tried.
    if (!Supported()) {                                                         // 2
        if (gShaders.supportMessagePending) Say("No OpenGL 2.0 Shader Support");
        gShaders.supportMessagePending = false;
        return false;
    }
    // The slot's old objects go first, so a failed load leaves the slot empty rather than holding
    // the previous pair.
    ShaderSlot& slot = gShaders.slots[n];                                       // 3
    DeleteObject(slot.program);
    DeleteObject(slot.vertex);
    DeleteObject(slot.fragment);
    bool ok = true;
    // With "&& ok" written after the call, the fragment shader is compiled even when the vertex
    // one failed, so both logs are said.
    if (!vertexPath.empty())                                                    // 4
        ok = CompileFile(vertexPath, GL_VERTEX_SHADER_ARB, "vertex shader failed", &slot.vertex) && ok;
    if (!fragmentPath.empty())                                                  // 5
        ok = CompileFile(fragmentPath, GL_FRAGMENT_SHADER_ARB, "fragment shader failed", &slot.fragment) && ok;
    // A failure on either side drops both shaders, keeping a slot all or nothing.
    if (!ok) {
        DeleteObject(slot.vertex);
        DeleteObject(slot.fragment);
        return false;
    }
    // Two empty paths compile nothing; the slot stays empty and the result is false.
    if (slot.vertex == 0 && slot.fragment == 0) return false;                   // nothing given
    slot.program = Entry<CreateProgramFn>(gGlExt.createProgramObject)();        // 7
    if (slot.vertex) Entry<AttachObjectFn>(gGlExt.attachObject)(slot.program, slot.vertex);
    if (slot.fragment) Entry<AttachObjectFn>(gGlExt.attachObject)(slot.program, slot.fragment);
    Entry<LinkProgramFn>(gGlExt.linkProgram)(slot.program);
    GLint linked = 0;
    Entry<GetObjectParameterFn>(gGlExt.getObjectParameteriv)(slot.program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    // A link failure deletes the program and both shaders.
    if (linked) return true;
    SayInfoLog(slot.program);
    Say("link shader failed");
    DeleteObject(slot.program);
    DeleteObject(slot.vertex);
    DeleteObject(slot.fragment);
    return false;
}

// Any n outside 0 to 254, kShaderNone included, sets current to -1 and program 0. An empty slot in
// range also runs program 0, but current stays n, so the setters then look names up in program 0.
void UseShader(int32_t n) {
    if (!gGlExt.useProgramObject) return;
    const bool none = n < 0 || n >= kShaderSlots;
    gShaders.current = none ? -1 : n;
    Entry<UseProgramFn>(gGlExt.useProgramObject)(none ? 0 : gShaders.slots[n].program);
}

void SetShaderFloat(const RtString& name, double value) {
    // The location is looked up by name on every call. An unknown name is said as two messages,
    // the label and then the name.
    if (!gGlExt.getUniformLocation || !gGlExt.uniform1f || gShaders.current < 0) return;
    const GLint at = Entry<GetLocationFn>(gGlExt.getUniformLocation)(CurrentProgram(), name.c_str());
    if (at != -1) {
        Entry<Uniform1fFn>(gGlExt.uniform1f)(at, static_cast<GLfloat>(value));
        return;
    }
    Say("undefined uniform:");
    Say(name.c_str());
}

void SetShaderInt(const char* name, int32_t value) {
    if (!gGlExt.getUniformLocation || !gGlExt.uniform1i || gShaders.current < 0) return;
    const GLint at = Entry<GetLocationFn>(gGlExt.getUniformLocation)(CurrentProgram(), name);
    if (at != -1) {
        Entry<Uniform1iFn>(gGlExt.uniform1i)(at, value);
        return;
    }
    Say("undefined uniform:");
    Say(name);
}

// Unlike the other setters, a missing sampler here is skipped silently.
void SetShaderTextureUnits() {
    if (!gGlExt.getUniformLocation || !gGlExt.uniform1i || gShaders.current < 0) return;
    const char* names[] = {"TextureID1", "TextureID2"};
    for (int32_t unit = 0; unit < 2; ++unit) {
        const GLint at = Entry<GetLocationFn>(gGlExt.getUniformLocation)(CurrentProgram(), names[unit]);
        if (at != -1) Entry<Uniform1iFn>(gGlExt.uniform1i)(at, unit);
    }
}

void SetShaderAttribFloat(const char* name, double value) {
    if (!gGlExt.getAttribLocation || !gGlExt.vertexAttrib1f || gShaders.current < 0) return;
    const GLint at = Entry<GetLocationFn>(gGlExt.getAttribLocation)(CurrentProgram(), name);
    if (at != -1) {
        Entry<VertexAttrib1fFn>(gGlExt.vertexAttrib1f)(static_cast<GLuint>(at), static_cast<GLfloat>(value));
        return;
    }
    Say("undefined attribute:");
    Say(name);
}

// Program 0 is made current before deleting, but only when a shader was selected.
void ShadersRelease() {
    if (gShaders.current >= 0 && gGlExt.useProgramObject) Entry<UseProgramFn>(gGlExt.useProgramObject)(0);
    gShaders.current = -1;
    for (ShaderSlot& slot : gShaders.slots) {
        DeleteObject(slot.program);
        DeleteObject(slot.vertex);
        DeleteObject(slot.fragment);
    }
}

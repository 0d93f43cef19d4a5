// host_media.cpp - media players on libmpv, movies drawn through its render API.
//
// A player is opened paused with "keep open": at the end of the file it stays
// on the last moment instead of unloading it, so the end can be asked for
// (position = length) and a seek to the start plays the file again. Sound goes
// to a sound server, to the sound hardware only where the machine has sound
// cards (the ALSA library prints its failures to standard error itself), or to
// SDL when the user names an SDL driver (SDL_AUDIODRIVER, e.g. the disk
// driver); when none opens, the sound is dropped and time runs on a clock.
//
// A looping movie is looped by the player itself: a seek resets the picture
// chain, and a picture dropped by that reset can leave the drawing call
// waiting for it for good; the player's own loop goes on without a reset.
//
// A movie is drawn into a texture of the destination's size and copied into
// the window's back buffer at the destination, since the player always fills
// the whole framebuffer it draws to. Everything the player changes in the
// OpenGL state is put back afterwards, so the engine's state cache stays true.
#include "host/host_media.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <mpv/client.h>
#include <mpv/render_gl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

constexpr double kOpenWaitSeconds = 5.0;
constexpr double kSeekSettleMs = 1000.0;  // a seek not reported done by then is taken as done

struct GlCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
    PFNGLUSEPROGRAMPROC useProgram;
    PFNGLBINDBUFFERPROC bindBuffer;
    PFNGLBINDVERTEXARRAYPROC bindVertexArray;
    bool loaded;
};

double HostMediaNowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

struct HostMediaPlayer {
    mpv_handle* mpv = nullptr;
    mpv_render_context* render = nullptr;
    std::atomic<bool> updated{false};  // set on the player's thread
    bool frameWaiting = true;
    double length = 0;
    double seekStarted = -1;           // clock of a seek under way, or -1
    int32_t destX = 0, destY = 0, destWidth = 0, destHeight = 0;
    GLuint framebuffer = 0, texture = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    GlCalls gl{};
};

namespace {

void* HostMediaProc(void*, const char* name) { return SDL_GL_GetProcAddress(name); }

void HostMediaUpdated(void* player) { static_cast<HostMediaPlayer*>(player)->updated = true; }

template <typename T>
bool LoadProc(T& slot, const char* name) {
    slot = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return slot != nullptr;
}

bool LoadGl(GlCalls& gl) {
    gl.loaded = LoadProc(gl.genFramebuffers, "glGenFramebuffers") &&
                LoadProc(gl.deleteFramebuffers, "glDeleteFramebuffers") &&
                LoadProc(gl.bindFramebuffer, "glBindFramebuffer") &&
                LoadProc(gl.framebufferTexture2D, "glFramebufferTexture2D") &&
                LoadProc(gl.blitFramebuffer, "glBlitFramebuffer") && LoadProc(gl.useProgram, "glUseProgram") &&
                LoadProc(gl.bindBuffer, "glBindBuffer") && LoadProc(gl.bindVertexArray, "glBindVertexArray");
    return gl.loaded;
}

const char* HostMediaAudioOutputs() {
    const char* sdl = std::getenv("SDL_AUDIODRIVER");
    if (sdl && *sdl) return "sdl";
    return access("/dev/snd", F_OK) == 0 ? "pulse,alsa" : "pulse";
}

void SetOption(mpv_handle* mpv, const char* name, const char* value) { mpv_set_option_string(mpv, name, value); }

// Takes the events the player has queued; a finished seek ends the seek state.
void Drain(HostMediaPlayer* m) {
    for (;;) {
        mpv_event* e = mpv_wait_event(m->mpv, 0);
        if (e->event_id == MPV_EVENT_NONE) return;
        if (e->event_id == MPV_EVENT_PLAYBACK_RESTART) m->seekStarted = -1;
    }
}

// Waits until the file is loaded (true) or has failed (false).
bool WaitLoaded(mpv_handle* mpv) {
    double until = HostMediaNowMs() + kOpenWaitSeconds * 1000.0;
    for (;;) {
        double left = (until - HostMediaNowMs()) / 1000.0;
        if (left <= 0) return false;
        mpv_event* e = mpv_wait_event(mpv, left);
        switch (e->event_id) {
            case MPV_EVENT_FILE_LOADED: return true;
            case MPV_EVENT_END_FILE:
            case MPV_EVENT_SHUTDOWN: return false;
            default: break;
        }
    }
}

bool CreateRender(HostMediaPlayer* m) {
    if (!LoadGl(m->gl)) return false;
    mpv_opengl_init_params init{HostMediaProc, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&m->render, m->mpv, params) < 0) {
        m->render = nullptr;
        return false;
    }
    mpv_render_context_set_update_callback(m->render, HostMediaUpdated, m);
    return true;
}

bool HasTracks(mpv_handle* mpv) {
    int64_t count = 0;
    return mpv_get_property(mpv, "track-list/count", MPV_FORMAT_INT64, &count) >= 0 && count > 0;
}

// The texture the movie is drawn into, at the destination's size.
bool EnsureTarget(HostMediaPlayer* m) {
    if (m->framebuffer && m->textureWidth == m->destWidth && m->textureHeight == m->destHeight) return true;
    if (!m->framebuffer) {
        m->gl.genFramebuffers(1, &m->framebuffer);
        glGenTextures(1, &m->texture);
    }
    glBindTexture(GL_TEXTURE_2D, m->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m->destWidth, m->destHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    m->gl.bindFramebuffer(GL_FRAMEBUFFER, m->framebuffer);
    m->gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m->texture, 0);
    m->textureWidth = m->destWidth;
    m->textureHeight = m->destHeight;
    return true;
}

}  // namespace

HostMedia HostMediaOpen(const char* path, bool video) {
    if (!path || !*path) return nullptr;
    auto* m = new HostMediaPlayer();
    m->mpv = mpv_create();
    if (!m->mpv) {
        delete m;
        return nullptr;
    }
    SetOption(m->mpv, "config", "no");
    SetOption(m->mpv, "terminal", "no");
    SetOption(m->mpv, "load-scripts", "no");
    SetOption(m->mpv, "ytdl", "no");
    SetOption(m->mpv, "input-default-bindings", "no");
    SetOption(m->mpv, "osc", "no");
    SetOption(m->mpv, "load-stats-overlay", "no");
    SetOption(m->mpv, "load-osd-console", "no");
    SetOption(m->mpv, "load-auto-profiles", "no");
    SetOption(m->mpv, "gpu-hwdec-interop", "no");  // no probing of hardware decoders' libraries
    SetOption(m->mpv, "hwdec", "no");
    SetOption(m->mpv, "idle", "yes");
    SetOption(m->mpv, "keep-open", "yes");
    SetOption(m->mpv, "pause", "yes");
    SetOption(m->mpv, "sid", "no");
    SetOption(m->mpv, "audio-display", "no");
    SetOption(m->mpv, "volume-max", "100");
    SetOption(m->mpv, "ao", HostMediaAudioOutputs());
    const char* sdl = std::getenv("SDL_AUDIODRIVER");
    if (sdl && *sdl) SetOption(m->mpv, "audio-format", "s16");  // SDL's file driver writes 16-bit samples
    SetOption(m->mpv, "audio-fallback-to-null", "yes");
    // Short buffers: without them a file shorter than the buffers is "played"
    // the moment it is written into them, and a short loop ends at once.
    SetOption(m->mpv, "audio-buffer", "0.05");
    SetOption(m->mpv, "ao-null-buffer", "0.02");
    SetOption(m->mpv, "vo", video ? "libmpv" : "null");
    if (!video) SetOption(m->mpv, "vid", "no");
    // The plain drawing path: no dithering or extra passes a software renderer pays for.
    SetOption(m->mpv, "dither-depth", "no");
    SetOption(m->mpv, "deband", "no");
    SetOption(m->mpv, "correct-downscaling", "no");
    SetOption(m->mpv, "linear-downscaling", "no");
    SetOption(m->mpv, "sigmoid-upscaling", "no");
    SetOption(m->mpv, "hdr-compute-peak", "no");
    bool ok = mpv_initialize(m->mpv) >= 0 && (!video || CreateRender(m));
    if (ok) {
        const char* load[] = {"loadfile", path, nullptr};
        ok = mpv_command(m->mpv, load) >= 0 && WaitLoaded(m->mpv) && HasTracks(m->mpv);
    }
    if (!ok) {
        HostMediaClose(m);
        return nullptr;
    }
    double seconds = 0;
    if (mpv_get_property(m->mpv, "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0 && seconds > 0)
        m->length = std::floor(seconds * 1000.0 + 0.5);
    return m;
}

void HostMediaClose(HostMedia m) {
    if (!m) return;
    if (m->render) mpv_render_context_free(m->render);
    if (m->framebuffer) {
        m->gl.deleteFramebuffers(1, &m->framebuffer);
        glDeleteTextures(1, &m->texture);
    }
    if (m->mpv) mpv_terminate_destroy(m->mpv);
    delete m;
}

bool HostMediaPlay(HostMedia m) {
    if (!m) return false;
    int flag = 0;
    return mpv_set_property(m->mpv, "pause", MPV_FORMAT_FLAG, &flag) >= 0;
}

void HostMediaPause(HostMedia m) {
    if (!m) return;
    int flag = 1;
    mpv_set_property(m->mpv, "pause", MPV_FORMAT_FLAG, &flag);
}

void HostMediaStop(HostMedia m) { HostMediaPause(m); }

void HostMediaResume(HostMedia m) { HostMediaPlay(m); }

void HostMediaSeekStart(HostMedia m) {
    if (!m) return;
    const char* seek[] = {"seek", "0", "absolute+exact", nullptr};
    if (mpv_command(m->mpv, seek) >= 0) m->seekStarted = HostMediaNowMs();
}

void HostMediaSetLooping(HostMedia m, bool looping) {
    if (!m) return;
    mpv_set_property_string(m->mpv, "loop-file", looping ? "inf" : "no");
}

double HostMediaLength(HostMedia m) { return m ? m->length : 0; }

double HostMediaPosition(HostMedia m) {
    if (!m) return 0;
    Drain(m);
    if (m->seekStarted >= 0 && HostMediaNowMs() - m->seekStarted > kSeekSettleMs) m->seekStarted = -1;
    // Until a seek is done the end flag still tells of the old position.
    int eof = 0;
    if (m->seekStarted < 0 && mpv_get_property(m->mpv, "eof-reached", MPV_FORMAT_FLAG, &eof) >= 0 && eof)
        return m->length;
    double seconds = 0;
    if (mpv_get_property(m->mpv, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0 || seconds < 0) return 0;
    return seconds * 1000.0;
}

void HostMediaSetVolume(HostMedia m, int32_t thousandths) {
    if (!m) return;
    if (thousandths < 0) thousandths = 0;
    if (thousandths > 1000) thousandths = 1000;
    // The player's volume scale is cubic in the amplitude; thousandths are a
    // plain amplitude factor (500: half the amplitude, 6 dB down).
    double percent = 100.0 * std::cbrt(thousandths / 1000.0);
    mpv_set_property(m->mpv, "volume", MPV_FORMAT_DOUBLE, &percent);
}

int32_t HostMediaVolume(HostMedia m) {
    if (!m) return -1;
    double percent = 0;
    if (mpv_get_property(m->mpv, "volume", MPV_FORMAT_DOUBLE, &percent) < 0) return -1;
    double amplitude = percent / 100.0;
    return static_cast<int32_t>(std::lround(1000.0 * amplitude * amplitude * amplitude));
}

bool HostMediaSourceSize(HostMedia m, int32_t* width, int32_t* height) {
    *width = *height = 0;
    if (!m) return false;
    int64_t w = 0, h = 0;
    if (mpv_get_property(m->mpv, "width", MPV_FORMAT_INT64, &w) < 0 ||
        mpv_get_property(m->mpv, "height", MPV_FORMAT_INT64, &h) < 0 || w <= 0 || h <= 0)
        return false;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
}

void HostMediaSetDestination(HostMedia m, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!m) return;
    m->destX = x;
    m->destY = y;
    m->destWidth = width > 0 ? width : 0;
    m->destHeight = height > 0 ? height : 0;
    m->frameWaiting = true;
}

bool HostMediaFrameWaiting(HostMedia m) {
    if (!m || !m->render) return false;
    // While a seek resets the picture chain, drawing could wait for a picture
    // the chain has dropped: nothing is drawn until the seek is done.
    Drain(m);
    if (m->seekStarted >= 0) return false;
    if (m->updated.exchange(false) && (mpv_render_context_update(m->render) & MPV_RENDER_UPDATE_FRAME))
        m->frameWaiting = true;
    return m->frameWaiting;
}

void HostMediaDraw(HostMedia m, int32_t windowWidth, int32_t windowHeight) {
    if (!m || !m->render) return;
    GLint drawFramebuffer = 0, readFramebuffer = 0, program = 0, arrayBuffer = 0, vertexArray = 0;
    GLint packBuffer = 0, unpackBuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);

    m->gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (m->destWidth > 0 && m->destHeight > 0 && EnsureTarget(m)) {
        mpv_opengl_fbo target{static_cast<int>(m->framebuffer), m->destWidth, m->destHeight, 0};
        int flip = 1;  // copied into the window's bottom-up rows as it is
        int block = 0;  // the caller paces: it draws when a picture is due
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flip},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m->render, params);
        m->gl.bindFramebuffer(GL_READ_FRAMEBUFFER, m->framebuffer);
        m->gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        int32_t bottom = windowHeight - m->destY - m->destHeight;
        m->gl.blitFramebuffer(0, 0, m->destWidth, m->destHeight, m->destX, bottom, m->destX + m->destWidth,
                              bottom + m->destHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    m->frameWaiting = false;

    glPopClientAttrib();
    glPopAttrib();
    m->gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    m->gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    m->gl.useProgram(static_cast<GLuint>(program));
    m->gl.bindVertexArray(static_cast<GLuint>(vertexArray));
    m->gl.bindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    m->gl.bindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    m->gl.bindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
}

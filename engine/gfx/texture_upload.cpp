// texture_upload.cpp - turning a region of decoded pixels into an OpenGL
// texture, and its mipmapped twin.
//
// The mip texture is made square first (halving the longer side) because its
// levels must reach 1 x 1 on both sides together. Scratch buffers live in the
// module state and only grow, so repeated uploads allocate nothing new.
#include <GL/gl.h>

#include "engine/gfx/sprite_state.h"

// Queries GL_MAX_TEXTURE_SIZE once, which needs a current context, and keeps the answer in a
// static. A non-positive answer is replaced by 1024, and that value is then kept as well.
int32_t GfxMaxTextureSide() {
    static GLint side = 0;
    if (side <= 0) {
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
        if (side <= 0) side = 1024;
    }
    return side;
}

// Sets state on whichever texture is bound to GL_TEXTURE_2D, so it must come after glBindTexture.
// The minification filter uses no mipmaps, so level 0 alone makes the texture complete.
void SetWrapAndFilter(bool nearest) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

namespace {

// Works on a copy in gSprites.mipTexels because halving happens in place and the caller's texels
// must stay intact. Making the image square first lets BoxHalve shrink both sides together down to
// 1 x 1, and GL_LINEAR_MIPMAP_LINEAR needs every level. For example, 256 x 64 becomes 64 x 64
// after two width halvings, and then levels 0 to 6 are uploaded.
void UploadMipChain(const uint8_t* texels, int32_t width, int32_t height, uint32_t* mipTexture) {
    std::vector<uint8_t>& mip = gSprites.mipTexels;
    mip.assign(texels, texels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    while (width > height) HalveWidth(mip.data(), &width, height);
    while (height > width) HalveHeight(mip.data(), width, &height);
    for (GLint level = 0;; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, mip.data());
        if (width == 1 && height == 1) break;
        BoxHalve(mip.data(), &width, &height);
    }
    *mipTexture = name;
}

}  // namespace

bool UploadRegion(const PixelBuffer& image, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t* texture, uint32_t* mipTexture, bool bump, bool nearest) {
    // A width or height of 0 means up to the image's edge, so x = 100 on a 300-wide image gives a
    // width of 200. An empty or negative result fails before any GL call.
    if (width == 0) width = image.width - x;
    if (height == 0) height = image.height - y;
    if (width < 1 || height < 1) return false;
    const int32_t maxSide = GfxMaxTextureSide();
    if (width > maxSide) width = maxSide;
    if (height > maxSide) height = maxSide;
    const int32_t tw = TextureSide(width), th = TextureSide(height);
    std::vector<uint8_t>& texels = gSprites.texels;
    texels.resize(static_cast<size_t>(tw) * static_cast<size_t>(th) * 4);
    PlaceRegion(image, x, y, width, height, texels.data(), tw, th);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    GLuint name = *texture;
    // Binding a deleted name creates a fresh, empty texture object under it, so the name the
    // caller stored stays the same.
    if (name != 0) glDeleteTextures(1, &name);  // the name is used again below
    else glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    SetWrapAndFilter(nearest);
    if (bump) NormalMap(texels.data(), tw, th);
    // Pending errors are drained so that the check after glTexImage2D sees only a failure of this
    // upload.
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        *texture = 0;
        return false;
    }
    *texture = name;
    if (mipTexture) UploadMipChain(texels.data(), tw, th, mipTexture);
    return true;
}

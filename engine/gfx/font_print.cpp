// font_print.cpp - choosing the current font, printing text and measuring it.
//
// A text is one triangle strip of four vertices per character. Each quad's
// left edge is the previous quad's right edge, so the triangles that join two
// characters have no area and a line is a single draw call (texts above 4,096
// characters take one per 4,096). The vertex array is made once.
#include <GL/gl.h>

#include <cmath>

#include "engine/gfx/fonts.h"
#include "engine/gfx/gfx_state.h"
#include "engine/gfx/sprite_state.h"
#include "runtime/diag/errors.h"

namespace {

constexpr int32_t kErrRange = 7;
constexpr int32_t kFloatsPerVertex = 5;
// Characters per strip: a text longer than this is drawn as several strips, so
// the vertex array stays small whatever the text's length.
constexpr int32_t kBatchCharacters = 4096;

bool ValidFont(int32_t font) { return font >= 0 && font < kFontCount; }

// The font's image geometry: cell size in pixels, texture steps per cell, rows.
struct FontGrid {
    int32_t cellWidth, cellHeight, rows;
    float uStep, vStep;
};

bool GridOf(int32_t font, FontGrid* grid) {
    const SpriteRecord& r = SpriteAt(kFontSpriteBase + font);
    if (r.width <= 0 || r.height <= 0) return false;
    grid->rows = FontRows(r.width, r.height);
    grid->cellWidth = r.width / 16;
    grid->cellHeight = r.height / grid->rows;
    grid->uStep = r.uExtent / 16.0f;
    grid->vStep = r.vExtent / static_cast<float>(grid->rows);
    return true;
}

// Binds the font's sprite alone. When it is still the one bound alone, only the
// name is bound again: setting its wrap modes anew would make a software
// rasteriser finish every text drawn before, one line at a time.
void BindFont(int32_t sprite) {
    if (gSprites.boundFirst == sprite && gSprites.boundSecond < 0 && !gSprites.boundMip) {
        glBindTexture(GL_TEXTURE_2D, SpriteAt(sprite).texture);
        return;
    }
    BindSpriteTextures(sprite, -1);
}

void DrawStrip(const float* vertices, int32_t count) {
    constexpr GLsizei stride = kFloatsPerVertex * sizeof(float);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, vertices);
    glTexCoordPointer(2, GL_FLOAT, stride, vertices + 3);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

inline float* PutVertex(float* p, float x, float y, float z, float u, float v) {
    p[0] = x;
    p[1] = y;
    p[2] = z;
    p[3] = u;
    p[4] = v;
    return p + kFloatsPerVertex;
}

}  // namespace

void SetFont(int32_t font, double scale) {
    if (!ValidFont(font)) {
        RuntimeError(kErrRange);
        return;
    }
    gFonts.current = font;
    gFonts.scales[font] = static_cast<float>(scale);
}

int32_t GetFont() { return gFonts.current; }

void PrintAt(int32_t font, const char* text, int32_t length, double x, double y, double z, bool proportional,
             bool applyScale) {
    if (!gMeridian || !ValidFont(font) || length <= 0) return;
    FontGrid grid;
    if (!GridOf(font, &grid)) return;
    std::vector<float>& vertices = gFonts.vertices;
    if (vertices.empty()) vertices.resize(static_cast<size_t>(kBatchCharacters) * 4 * kFloatsPerVertex);
    const float scale = applyScale ? gFonts.scales[font] : 1.0f;
    const float cw = static_cast<float>(grid.cellWidth) * scale;
    const float ch = static_cast<float>(grid.cellHeight) * scale;
    const int32_t count = grid.rows * 16, lastRow = grid.rows - 1;
    const GlyphMetrics* glyphs = gFonts.glyphs[font];
    const float fz = static_cast<float>(z);
    float pen = static_cast<float>(std::ceil(x));
    const float top = static_cast<float>(std::ceil(y)), bottom = top + ch;
    bool bound = false;
    for (int32_t at = 0; at < length;) {
        float* p = vertices.data();
        const int32_t end = length - at < kBatchCharacters ? length : at + kBatchCharacters;
        int32_t n = 0;
        bool ended = false;
        for (; at < end; ++at, ++n) {
            const int32_t c = static_cast<uint8_t>(text[at]) % count;
            if (c == 0) {
                ended = true;
                break;
            }
            const int32_t row = c / 16;
            const float vBottom = grid.vStep * static_cast<float>(lastRow - row), vTop = vBottom + grid.vStep;
            float uLeft, uRight, width;
            if (proportional) {
                uLeft = glyphs[c].uLeft;
                uRight = glyphs[c].uRight;
                width = static_cast<float>(glyphs[c].advance) * scale;
            } else {
                uLeft = static_cast<float>(c % 16) * grid.uStep;
                uRight = uLeft + grid.uStep;
                width = cw;
            }
            p = PutVertex(p, pen, bottom, fz, uLeft, vBottom);
            p = PutVertex(p, pen, top, fz, uLeft, vTop);
            p = PutVertex(p, pen + width, bottom, fz, uRight, vBottom);
            p = PutVertex(p, pen + width, top, fz, uRight, vTop);
            pen += width;
        }
        if (n > 0) {
            if (!bound) BindFont(kFontSpriteBase + font);
            bound = true;
            DrawStrip(vertices.data(), n * 4);
        }
        if (ended) break;
    }
}

void PrintText(const RtString& text, double x, double y, int32_t proportional) {
    PrintAt(gFonts.current, text.c_str(), static_cast<int32_t>(text.length), x, y, 0, proportional != 0, true);
}

int32_t GetTextWidth(const RtString& text, int32_t proportional) {
    const int32_t font = gFonts.current;
    double width = 0;
    if (proportional) {
        for (int64_t i = 0; i < static_cast<int64_t>(text.length); ++i)
            width += gFonts.glyphs[font][static_cast<uint8_t>(text.c_str()[i])].advance;
    } else {
        FontGrid grid;
        if (GridOf(font, &grid)) width = static_cast<double>(text.length) * grid.cellWidth;
    }
    return static_cast<int32_t>(width * gFonts.scales[font]);
}

void GetFontSize(double* width, double* height) {
    FontGrid grid{};
    if (!GridOf(gFonts.current, &grid)) grid = FontGrid{};
    const double scale = gFonts.scales[gFonts.current];
    *width = grid.cellWidth * scale;
    *height = grid.cellHeight * scale;
}

void GetFontSize(int32_t* width, int32_t* height) {
    double w, h;
    GetFontSize(&w, &h);
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
}

int32_t GenerateFontIndex() {
    for (int32_t n = kFontCount - 1; n >= 0; --n)
        if (SpriteAt(kFontSpriteBase + n).width / 16 == 0) return n;
    return -1;
}

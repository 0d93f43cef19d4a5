// transform_stack.cpp - the sixteen object transform levels, their lazy
// composition, and the matrix commands.
//
// A level keeps what the program gave it (translation, rotations, scaling,
// user matrices) and composes it into its current matrix only when someone
// reads the matrix. Composition multiplies the current matrix in place, so a
// Rotation or MultiplyTransform after a read composes the lists once more on
// top of the result; a new object transform begins with Movement or Scaling.
#include <cstring>

#include "engine/3d/view3d.h"

namespace {

void ResetLevel(TransformLevel& level, const Mat4& base) {
    level.matrixCount = 0;
    level.rotationCount = 0;
    level.scaling[0] = level.scaling[1] = level.scaling[2] = 1.0f;
    level.translation[0] = level.translation[1] = level.translation[2] = 0.0f;
    level.current = base;
    level.composed = true;
}

TransformLevel* Current() { return gMeridian3D ? &gMeridian3D->levels[gMeridian3D->level] : nullptr; }

Mat4 BaseOf(int32_t level) {
    return level == 0 ? Mat4Identity() : gMeridian3D->levels[level - 1].current;
}

// Begins a new object transform on the current level (Movement, Scaling).
TransformLevel* Restart() {
    TransformLevel* t = Current();
    if (!t) return nullptr;
    t->current = BaseOf(gMeridian3D->level);
    t->composed = false;
    t->rotationCount = 0;
    t->matrixCount = 0;
    return t;
}

bool OneDimensionalOf16(const RtArray<double>& a) { return a.dimensions == 1 && a.size0 == 16; }

// Dimensions the array to 16 when it has another shape; false (after the
// bounds report and the end of the program) when it still has no storage.
bool Take16(RtArray<double>& a) {
    if (!OneDimensionalOf16(a)) Dim(a, 16);
    if (a.elements) return true;
    ArrayIndexFault(a, 0, 0, 0, 0);
    return false;
}

void CopyOut(RtArray<double>& a, const float m[16]) {
    if (!Take16(a)) return;
    for (int i = 0; i < 16; ++i) a.elements[i] = m[i];
}

}  // namespace

void ResetTransformStack() {
    if (!gMeridian3D) return;
    ResetLevel(gMeridian3D->levels[0], Mat4Identity());
    gMeridian3D->level = 0;
}

void ComposeTransform() {
    TransformLevel* t = Current();
    if (!t || t->composed) return;
    Mat4 m = t->current;
    for (int32_t i = 0; i < t->matrixCount; ++i) {
        Mat4 u;
        memcpy(u.m, t->userMatrices[i], sizeof u.m);
        m = Mat4Multiply(m, u);
    }
    const float* move = t->translation;
    if (move[0] != 0.0f || move[1] != 0.0f || move[2] != 0.0f) m = Mat4Multiply(m, Mat4Translation(move[0], move[1], move[2]));
    for (int32_t i = t->rotationCount - 1; i >= 0; --i) {
        const float* r = t->rotations[i];
        Mat4 turn;
        if (Mat4Rotation(r[0], r[1], r[2], r[3], &turn)) m = Mat4Multiply(m, turn);
    }
    const float* s = t->scaling;
    if (s[0] != 1.0f || s[1] != 1.0f || s[2] != 1.0f) m = Mat4Multiply(m, Mat4Scaling(s[0], s[1], s[2]));
    t->current = m;
    t->composed = true;
}

void RigidInverse(const float world[3], float out[3]) {
    ComposeTransform();
    const TransformLevel* t = Current();
    const Mat4 m = t ? t->current : Mat4Identity();
    const float p[3] = {world[0] - m.m[12], world[1] - m.m[13], world[2] - m.m[14]};
    for (int k = 0; k < 3; ++k) out[k] = m.m[k * 4] * p[0] + m.m[k * 4 + 1] * p[1] + m.m[k * 4 + 2] * p[2];
}

void Movement(double x, double y, double z) {
    TransformLevel* t = Restart();
    if (!t) return;
    t->translation[0] = static_cast<float>(x);
    t->translation[1] = static_cast<float>(y);
    t->translation[2] = static_cast<float>(z);
}

void Scaling(double x, double y, double z) {
    TransformLevel* t = Restart();
    if (!t) return;
    t->scaling[0] = static_cast<float>(x);
    t->scaling[1] = static_cast<float>(y);
    t->scaling[2] = static_cast<float>(z);
}

void Rotation(double angle, double x, double y, double z) {
    TransformLevel* t = Current();
    if (!t) return;
    t->composed = false;
    if (t->rotationCount >= kTransformListMax) return;
    float* r = t->rotations[t->rotationCount++];
    r[0] = static_cast<float>(angle);
    r[1] = static_cast<float>(x);
    r[2] = static_cast<float>(y);
    r[3] = static_cast<float>(z);
}

// A 17th matrix on one level is ignored, as a 17th rotation is.
void MultiplyTransform(RtArray<double>& matrix) {
    TransformLevel* t = Current();
    if (!t || !OneDimensionalOf16(matrix)) return;
    if (!matrix.elements) {
        ArrayIndexFault(matrix, 0, 0, 0, 0);
        return;
    }
    t->composed = false;
    if (t->matrixCount >= kTransformListMax) return;
    float* u = t->userMatrices[t->matrixCount++];
    for (int i = 0; i < 16; ++i) u[i] = static_cast<float>(matrix.elements[i]);
}

void PushTransform() {
    if (!gMeridian3D || gMeridian3D->level >= kTransformLevels - 1) return;
    ComposeTransform();
    const Mat4 below = gMeridian3D->levels[gMeridian3D->level].current;
    ResetLevel(gMeridian3D->levels[++gMeridian3D->level], below);
}

void PopTransform() {
    if (!gMeridian3D) return;
    if (gMeridian3D->level > 0) {
        --gMeridian3D->level;
        return;
    }
    ResetLevel(gMeridian3D->levels[0], Mat4Identity());
}

void GetViewMatrix(RtArray<double>& matrix) {
    if (!gMeridian3D) return;
    CopyOut(matrix, gMeridian3D->view.m);
}

void GetObjectMatrix(RtArray<double>& matrix) {
    if (!gMeridian3D) return;
    ComposeTransform();
    CopyOut(matrix, Current()->current.m);
}

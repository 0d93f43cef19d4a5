// matrix4.cpp - building, multiplying and inverting the view and object matrices.
#include "engine/3d/matrix4.h"

#include <cmath>

namespace {

// π / 180 in float.
constexpr float kRadiansPerDegree = 0.017453292f;

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A zero vector is left zero rather than divided by 0.
void Normalise(float v[3]) {
    float l = Length(v);
    if (l == 0.0f) return;
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
}

void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

Mat4 Mat4Identity() {
    Mat4 r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

// Element (row, c) is the sum over k of a(row, k) × b(k, c), read through the column-major layout;
// every element of r is written, so it needs no zeroing.
Mat4 Mat4Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

// The offset goes into the fourth column, m[12..14].
Mat4 Mat4Translation(float x, float y, float z) {
    Mat4 r = Mat4Identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Mat4 Mat4Scaling(float x, float y, float z) {
    Mat4 r = Mat4Identity();
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

// The single-axis cases use only the sign of their component, so the axis (0, 0, -3) turns by
// -degrees about z. A 90 degree turn about +z puts sin in m[1] and -sin in m[4], taking the x axis
// to the y axis.
bool Mat4Rotation(float degrees, float x, float y, float z, Mat4* m) {
    float axis[3] = {x, y, z};
    float length = Length(axis);
    if (length <= 0.0001f) return false;
    const float a = degrees * kRadiansPerDegree;
    const float c = std::cos(a), s = std::sin(a);
    Mat4 r = Mat4Identity();
    // All three zero was refused by the length check, so at most one of these is true.
    const bool onlyX = y == 0.0f && z == 0.0f, onlyY = x == 0.0f && z == 0.0f, onlyZ = x == 0.0f && y == 0.0f;
    if (onlyX) {
        const float sx = x > 0 ? s : -s;
        r.m[5] = c; r.m[6] = sx; r.m[9] = -sx; r.m[10] = c;
    } else if (onlyY) {
        const float sy = y > 0 ? s : -s;
        r.m[0] = c; r.m[2] = -sy; r.m[8] = sy; r.m[10] = c;
    } else if (onlyZ) {
        const float sz = z > 0 ? s : -s;
        r.m[0] = c; r.m[1] = sz; r.m[4] = -sz; r.m[5] = c;
    } else {
        // Only the general case needs the unit axis, for the element formulas below.
        x /= length;
        y /= length;
        z /= length;
        const float t = 1.0f - c;
        r.m[0] = x * x * t + c;     r.m[4] = x * y * t - z * s; r.m[8] = x * z * t + y * s;
        r.m[1] = y * x * t + z * s; r.m[5] = y * y * t + c;     r.m[9] = y * z * t - x * s;
        r.m[2] = x * z * t - y * s; r.m[6] = y * z * t + x * s; r.m[10] = z * z * t + c;
    }
    *m = r;
    return true;
}

// The camera looks down -f; the rows s, u, f are the transpose of the camera's basis, and the
// translation is each axis dotted with eye and negated, so eye maps to the origin. An up parallel
// to eye - target makes s zero and the matrix degenerate.
Mat4 Mat4LookAt(const float eye[3], const float target[3], const float up[3]) {
    float f[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    Normalise(f);
    float s[3], u[3];
    Cross(up, f, s);
    Normalise(s);
    Cross(f, s, u);
    Mat4 r = Mat4Identity();
    for (int k = 0; k < 3; ++k) {
        r.m[k * 4 + 0] = s[k];
        r.m[k * 4 + 1] = u[k];
        r.m[k * 4 + 2] = f[k];
    }
    r.m[12] = -Dot(s, eye);
    r.m[13] = -Dot(u, eye);
    r.m[14] = -Dot(f, eye);
    return r;
}

// Laid out as glFrustum builds it: m[11] = -1 copies the negated eye-space z into w for the
// perspective divide.
Mat4 Mat4Frustum(float l, float r, float b, float t, float n, float f) {
    Mat4 p{};
    p.m[0] = 2.0f * n / (r - l);
    p.m[5] = 2.0f * n / (t - b);
    p.m[8] = (r + l) / (r - l);
    p.m[9] = (t + b) / (t - b);
    p.m[10] = -(f + n) / (f - n);
    p.m[11] = -1.0f;
    p.m[14] = -2.0f * f * n / (f - n);
    return p;
}

// Laid out as glOrtho builds it; w stays 1.
Mat4 Mat4Ortho(float l, float r, float b, float t, float n, float f) {
    Mat4 p = Mat4Identity();
    p.m[0] = 2.0f / (r - l);
    p.m[5] = 2.0f / (t - b);
    p.m[10] = -2.0f / (f - n);
    p.m[12] = -(r + l) / (r - l);
    p.m[13] = -(t + b) / (t - b);
    p.m[14] = -(f + n) / (f - n);
    return p;
}

// Cofactor expansion in double precision; the result is rounded once.
bool Mat4Inverse(const Mat4& a, Mat4* out) {
    // inv receives the cofactors in transposed order, which is the adjugate, so dividing it by the
    // determinant gives the inverse.
    double m[16], inv[16];
    for (int i = 0; i < 16; ++i) m[i] = a.m[i];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The determinant expanded along the first column, reusing the cofactors just computed. Only
    // an exact 0 is refused; a nearly singular matrix still inverts, with very large elements.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0) return false;
    for (int i = 0; i < 16; ++i) out->m[i] = static_cast<float>(inv[i] / det);
    return true;
}

// w = 1 treats v as a point and takes the translation in; w = 0 treats it as a direction and
// leaves the translation out.
void Mat4Apply(const Mat4& a, const float v[3], float w, float out[4]) {
    for (int row = 0; row < 4; ++row)
        out[row] = a.m[row] * v[0] + a.m[4 + row] * v[1] + a.m[8 + row] * v[2] + a.m[12 + row] * w;
}

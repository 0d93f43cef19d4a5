// matrix4.h - the 4 x 4 single-precision matrices of the 3D view and the
// object transforms: column-major (element (row r, column c) at m[c * 4 + r]),
// acting on column vectors, exactly as they are loaded into OpenGL.
#pragma once

struct Mat4 {
    float m[16];
};

Mat4 Mat4Identity();
// a × b: b applies first to a vector.
Mat4 Mat4Multiply(const Mat4& a, const Mat4& b);
Mat4 Mat4Translation(float x, float y, float z);
Mat4 Mat4Scaling(float x, float y, float z);
// The rotation by `degrees` about the axis (x, y, z), normalised here; false
// (and m untouched) when the axis is shorter than 0.0001. An axis along one
// coordinate axis places cosine and sine directly, so no rounding enters.
bool Mat4Rotation(float degrees, float x, float y, float z, Mat4* m);
// The camera: rows s, u, f with f = normalise(eye - target), s = normalise(up × f),
// u = f × s (a zero-length vector is left as it is).
Mat4 Mat4LookAt(const float eye[3], const float target[3], const float up[3]);
Mat4 Mat4Frustum(float left, float right, float bottom, float top, float nearZ, float farZ);
Mat4 Mat4Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
// The general inverse; false (out untouched) when the determinant is exactly 0.
bool Mat4Inverse(const Mat4& a, Mat4* out);
// out = a × (v, w).
void Mat4Apply(const Mat4& a, const float v[3], float w, float out[4]);

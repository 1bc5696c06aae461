// 4x4 float matrices: column vectors, column-major storage, composing operations multiply on the
// right, so the operation applied last to a matrix is the first one applied to a point.
#pragma once

#include "foundation/Vectors.h"

/// 16 floats, column-major: the element of row r and column c is m[4 * c + r]; the translation
/// lies in m[12], m[13], m[14].
struct Matrix4f {
  float m[16];

  float &operator[](int i) { return m[i]; }
  float operator[](int i) const { return m[i]; }
};

static_assert(sizeof(Matrix4f) == 64, "Matrix4f is its 16 values");

/// Sets `m` to the identity.
void MatrixIdentity(Matrix4f *m);

/// m = m x T(x, y, z): only the fourth column changes.
void MatrixTranslate(float x, float y, float z, Matrix4f *m);

/// m = m x S(x, y, z): the first three columns are scaled by x, y and z.
void MatrixScale(float x, float y, float z, Matrix4f *m);

/// m = m x R(angle, axis), the angle in radians, right-handed. A pure axis (one non-zero
/// component, whatever its size) rotates about that unit axis, its sign choosing the direction;
/// any other axis is normalised, and one of length at most 0.0001 leaves `m` unchanged.
void MatrixRotate(float angle, float x, float y, float z, Matrix4f *m);

/// a = a x b; `b` may be `a`.
void MatrixMultiply(Matrix4f *a, const Matrix4f *b);

/// p = the first three components of m x (p, 1); the fourth row is ignored and the translation
/// is always added.
void TransformPoint(Vec3f *p, const Matrix4f *m);

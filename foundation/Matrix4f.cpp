#include "foundation/Matrix4f.h"

#include <cmath>

void MatrixIdentity(Matrix4f *m) {
  for (float &e : m->m) e = 0.0f;
  m->m[0] = 1.0f;
  m->m[5] = 1.0f;
  m->m[10] = 1.0f;
  m->m[15] = 1.0f;
}

void MatrixTranslate(float x, float y, float z, Matrix4f *m) {
  float *e = m->m;
  for (int r = 0; r < 4; ++r) e[12 + r] = x * e[r] + y * e[4 + r] + z * e[8 + r] + e[12 + r];
}

void MatrixScale(float x, float y, float z, Matrix4f *m) {
  float *e = m->m;
  for (int r = 0; r < 4; ++r) {
    e[r] = e[r] * x;
    e[4 + r] = e[4 + r] * y;
    e[8 + r] = e[8 + r] * z;
  }
}

void MatrixMultiply(Matrix4f *a, const Matrix4f *b) {
  // The product goes to a temporary first, since `b` may be `a`.
  const float *x = a->m;
  const float *y = b->m;
  float result[16];
  for (int j = 0; j < 4; ++j) {
    for (int r = 0; r < 4; ++r) {
      result[4 * j + r] = x[r] * y[4 * j] + x[4 + r] * y[4 * j + 1] + x[8 + r] * y[4 * j + 2] +
                          x[12 + r] * y[4 * j + 3];
    }
  }
  for (int i = 0; i < 16; ++i) a->m[i] = result[i];
}

void TransformPoint(Vec3f *p, const Matrix4f *m) {
  const float *e = m->m;
  const float x = p->x;
  const float y = p->y;
  const float z = p->z;
  p->x = e[0] * x + e[4] * y + e[8] * z + e[12];
  p->y = e[1] * x + e[5] * y + e[9] * z + e[13];
  p->z = e[2] * x + e[6] * y + e[10] * z + e[14];
}

namespace {

// Fills the rotation about a unit coordinate axis, `positive` telling its direction.
// `i` and `j` are the two axes that turn, in right-handed order.
void SetAxisRotation(int i, int j, float c, float s, bool positive, Matrix4f *r) {
  const float sp = positive ? s : -s;
  r->m[5 * i] = c;
  r->m[5 * j] = c;
  r->m[4 * i + j] = sp;
  r->m[4 * j + i] = -sp;
}

// Fills the rotation about a general axis; returns false when the axis is too short to give a
// direction.
bool SetGeneralRotation(float x, float y, float z, float c, float s, Matrix4f *r) {
  const float length = static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y + z * z)));
  if (length <= 0.0001f) return false;
  x = x / length;
  y = y / length;
  z = z / length;
  const float t = 1.0f - c;
  float *e = r->m;
  e[0] = x * x * t + c;
  e[4] = x * y * t - z * s;
  e[8] = x * z * t + y * s;
  e[1] = x * y * t + z * s;
  e[5] = y * y * t + c;
  e[9] = y * z * t - x * s;
  e[2] = x * z * t - y * s;
  e[6] = y * z * t + x * s;
  e[10] = z * z * t + c;
  return true;
}

}  // namespace

void MatrixRotate(float angle, float x, float y, float z, Matrix4f *m) {
  const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
  const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
  Matrix4f r;
  MatrixIdentity(&r);
  // A pure axis takes its exact matrix, keeping the element on the axis exactly 1.
  if (x == 0.0f && y == 0.0f && z != 0.0f) {
    SetAxisRotation(0, 1, c, s, z > 0.0f, &r);
  } else if (x == 0.0f && y != 0.0f && z == 0.0f) {
    SetAxisRotation(2, 0, c, s, y > 0.0f, &r);
  } else if (x != 0.0f && y == 0.0f && z == 0.0f) {
    SetAxisRotation(1, 2, c, s, x > 0.0f, &r);
  } else if (!SetGeneralRotation(x, y, z, c, s, &r)) {
    return;
  }
  MatrixMultiply(m, &r);
}

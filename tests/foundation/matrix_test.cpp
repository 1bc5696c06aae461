/*
 * Tests the 4x4 float matrix helpers, which keep translation in elements 12 to 14 with 1 in
 * element 15. Each MatrixTranslate, MatrixScale and MatrixRotate call multiplies its transform
 * into the existing matrix on the right, so the call made last acts first on a point.
 * TransformPoint applies the top three rows and ignores the fourth. Small helpers build identity
 * matrices and compare results within a tolerance or exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/Matrix4f.h"

namespace {

// Every test starts from identity because each Matrix* call multiplies into the matrix it is given
// rather than overwriting it.
Matrix4f Identity() {
  Matrix4f m;
  MatrixIdentity(&m);
  return m;
}

// The point is taken by value, so a case's input is left unchanged.
Vec3f Transformed(Vec3f p, const Matrix4f &m) {
  TransformPoint(&p, &m);
  return p;
}

// The 1e-6 tolerance absorbs rounding in the float sine and cosine of kQuarterTurn.
void ExpectNear(const Vec3f &p, float x, float y, float z) {
  EXPECT_NEAR(p.x, x, 1e-6f);
  EXPECT_NEAR(p.y, y, 1e-6f);
  EXPECT_NEAR(p.z, z, 1e-6f);
}

// This is an exact comparison, used where the same operations must yield identical floats.
void ExpectSame(const Matrix4f &a, const Matrix4f &b) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], b[i]) << "element " << i;
}

constexpr float kQuarterTurn = 1.57079632679f;

}  // namespace

TEST(Matrix, TranslateAndScaleComposeOnTheRight) {
  Matrix4f m = Identity();
  MatrixTranslate(1, 2, 3, &m);
  EXPECT_EQ(m[12], 1.0f);
  EXPECT_EQ(m[13], 2.0f);
  EXPECT_EQ(m[14], 3.0f);
  EXPECT_EQ(m[15], 1.0f);

  // On a matrix that already scales by 2, the translation is scaled too.
  Matrix4f scaled = Identity();
  MatrixScale(2, 2, 2, &scaled);
  MatrixTranslate(1, 2, 3, &scaled);
  // Translation is multiplied on the right, so the new column is M*(1,2,3,1): with scale 2 that
  // gives (2,4,6).
  EXPECT_EQ(scaled[12], 2.0f);
  EXPECT_EQ(scaled[13], 4.0f);
  EXPECT_EQ(scaled[14], 6.0f);

  // The operation applied last to the matrix is applied first to a point.
  Matrix4f placed = Identity();
  MatrixTranslate(10, 0, 0, &placed);
  MatrixScale(3, 1, 1, &placed);
  // Traced: scaling maps (1,1,1) to (3,1,1), then translating gives (13,1,1).
  ExpectNear(Transformed({1, 1, 1}, placed), 13, 1, 1);
}

TEST(Matrix, RotateFollowsTheRightHandRule) {
  struct Case { float x, y, z; Vec3f point, expected; };
  // For the diagonal axis (1,1,1), cos is 0 and sin is 1, so (1,0,0) goes to n×p + n(n·p) =
  // (0,0.57735,-0.57735) + (1/3,1/3,1/3) = (0.333333,0.910684,-0.244017).
  const Case cases[] = {
      {0, 0, 1, {1, 0, 0}, {0, 1, 0}},
      {0, 0, -1, {1, 0, 0}, {0, -1, 0}},
      {0, 1, 0, {0, 0, 1}, {1, 0, 0}},
      {0, -3, 0, {0, 0, 1}, {-1, 0, 0}},
      {1, 0, 0, {0, 1, 0}, {0, 0, 1}},
      {-1, 0, 0, {0, 1, 0}, {0, 0, -1}},
      {0, 0.00005f, 0, {0, 0, 1}, {1, 0, 0}},  // a tiny pure axis still rotates
      {1, 1, 1, {1, 0, 0}, {0.333333f, 0.910684f, -0.244017f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
    Matrix4f m = Identity();
    MatrixRotate(kQuarterTurn, c.x, c.y, c.z, &m);
    ExpectNear(Transformed(c.point, m), c.expected.x, c.expected.y, c.expected.z);
  }
}

TEST(Matrix, RotateKeepsPureAxesExactAndIgnoresShortAxes) {
  Matrix4f m = Identity();
  // A pure z axis of length 5 leaves element 10 exactly 1 and element 0 exactly the float cosine,
  // with no normalising rounding.
  MatrixRotate(0.7f, 0, 0, 5, &m);
  EXPECT_EQ(m[10], 1.0f);
  EXPECT_EQ(m[15], 1.0f);
  EXPECT_EQ(m[0], static_cast<float>(std::cos(static_cast<double>(0.7f))));

  // A zero axis and a mixed axis about 7e-5 long both leave the matrix bit for bit unchanged,
  // whereas the pure axis 0.00005 above still rotates.
  for (const Vec3f axis : {Vec3f{0, 0, 0}, Vec3f{0.00005f, 0.00005f, 0}}) {
    Matrix4f unchanged = Identity();
    MatrixTranslate(1, 2, 3, &unchanged);
    Matrix4f before = unchanged;
    MatrixRotate(1.0f, axis.x, axis.y, axis.z, &unchanged);
    ExpectSame(unchanged, before);
  }

  // A general axis is normalised, so its length does not matter.
  Matrix4f a = Identity();
  Matrix4f b = Identity();
  MatrixRotate(0.3f, 1, 1, 0, &a);
  MatrixRotate(0.3f, 2, 2, 0, &b);
  // (1,1,0) and (2,2,0) normalise to the same floats, so the two matrices match exactly.
  ExpectSame(a, b);
}

TEST(Matrix, MultiplyMayTakeTheSameMatrixTwice) {
  Matrix4f m = Identity();
  MatrixTranslate(1, 2, 3, &m);
  MatrixScale(2, 3, 4, &m);
  Matrix4f copy = m;
  Matrix4f expected = m;
  MatrixMultiply(&expected, &copy);
  // Squaring in place must give the same bits as multiplying by a separate copy.
  MatrixMultiply(&m, &m);
  ExpectSame(m, expected);
  // Traced for M = T*S applied twice to (1,1,1): S gives (2,3,4), T gives (3,5,7), S gives
  // (6,15,28) and T gives (7,17,31).
  ExpectNear(Transformed({1, 1, 1}, m), 1 + 2 * (1 + 2), 2 + 3 * (2 + 3), 3 + 4 * (3 + 4));
}

TEST(Matrix, TransformPointIgnoresTheFourthRow) {
  Matrix4f m = Identity();
  MatrixTranslate(1, 2, 3, &m);
  Matrix4f skewed = m;
  // Elements 3 and 15 sit in the fourth row, which TransformPoint never reads.
  skewed[3] = 5;
  skewed[15] = 7;
  const Vec3f p = {0.5f, -2, 4};
  const Vec3f a = Transformed(p, m);
  const Vec3f b = Transformed(p, skewed);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
  // Only the translation acts here: (0.5+1, -2+2, 4+3).
  ExpectNear(a, 1.5f, 0, 7);
}

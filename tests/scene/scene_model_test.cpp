/*
 * Checks the scene model's record storage and its small helpers. Each fixture test prepares the
 * memory pool, takes the model and clears it, then appends shapes, vertices and triangles and
 * checks their numbering and the counts kept on their shape. The helpers reserve the tables and
 * push vertices straight into the vertex table, so the bound-box checks run on hand-filled tables
 * with no later pass. The conversion, record and vector checks need no model and run as plain
 * tests.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "foundation/Matrix4f.h"
#include "foundation/PoolLayout.h"
#include "scene/SceneModel.h"

namespace {

class SceneModelTest : public ::testing::Test {
protected:
  // PrepareMemoryPool must succeed before GetSceneModel is used; ClearSceneModel then leaves no
  // records, so the numbering in each test starts at 0.
  void SetUp() override {
    ASSERT_TRUE(PrepareMemoryPool());
    model = GetSceneModel();
    ClearSceneModel(model);
  }

  /// Appends a shape and one vertex per position, and puts the vertices in the table.
  ShapeRecord *AddShapeWithVertices(std::initializer_list<Vec3f> positions, bool outlier = false) {
    ShapeRecord *shape = AddShape(model, ShapeRecord());
    for (const Vec3f &p : positions) {
      VertexRecord *v = AddVertex(model, VertexRecord(p, shape));
      // The outlier bit is set before the vertex enters the table, and GetModelBoundBox leaves
      // such vertices out, as BoundBoxOfNothingIsTheOrigin shows.
      if (outlier) v->flags |= kVertexOutlier;
      // Filled by hand, so the bound-box tests never run BuildShapeTables.
      model->vertexTable.PushBack(v);
    }
    return shape;
  }

  // Exact comparisons hold because the box only picks existing coordinates and does no arithmetic
  // on them.
  void ExpectBox(float x0, float y0, float z0, float x1, float y1, float z1) {
    float min[3], max[3];
    EXPECT_TRUE(GetModelBoundBox(model, min, max));
    EXPECT_EQ(min[0], x0);
    EXPECT_EQ(min[1], y0);
    EXPECT_EQ(min[2], z0);
    EXPECT_EQ(max[0], x1);
    EXPECT_EQ(max[1], y1);
    EXPECT_EQ(max[2], z1);
  }

  // ASSERT in a void helper ends only the helper, so a refused reservation is reported but the
  // test body still runs.
  void ReserveTables() {
    ASSERT_TRUE(model->vertexTable.Reserve(1024));
    ASSERT_TRUE(model->lineSegments.Reserve(1024));
  }

  SceneModel *model = nullptr;
};

TEST_F(SceneModelTest, AppendsNumberRecordsAndCountThemInTheirShape) {
  ShapeRecord *first = AddShape(model, ShapeRecord());
  ShapeRecord *second = AddShape(model, ShapeRecord());
  ASSERT_NE(first, nullptr);
  // Numbering is per record kind: shapes and vertices each start at 0.
  EXPECT_EQ(first->index, 0);
  EXPECT_EQ(second->index, 1);
  EXPECT_EQ(first->flags, 0x81u);

  // More vertices than one block holds: the numbering goes on across blocks.
  for (int i = 0; i < 1500; ++i) {
    VertexRecord *v = AddVertex(model, VertexRecord(Vec3f{float(i), 0, 0}, second));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->index, i);
    EXPECT_EQ(v->flags, kVertexInUse);
  }
  // AddVertex counts each vertex into the shape it names, here all 1500 into the second shape.
  EXPECT_EQ(second->vertexCount, 1500u);
  EXPECT_EQ(model->vertices.At(1499)->position.x, 1499.0f);

  // A new triangle counts in both triangleCount and tableTriangleCount of its shape, and every
  // texture coordinate and normal starts at FLT_MAX, the unset value.
  TriangleRecord *t = AddTriangle(model, TriangleRecord(first));
  EXPECT_EQ(t->index, 0);
  EXPECT_EQ(first->triangleCount, 1u);
  EXPECT_EQ(first->tableTriangleCount, 1u);
  EXPECT_EQ(t->texCoords[2].y, FLT_MAX);
  EXPECT_EQ(t->normals[1].z, FLT_MAX);
}

TEST_F(SceneModelTest, BoundBoxOfNothingIsTheOrigin) {
  // An empty model still returns true, with the box at the origin.
  ExpectBox(0, 0, 0, 0, 0, 0);
  ReserveTables();
  AddShapeWithVertices({{5, 6, 7}, {-1, 2, 3}}, /*outlier=*/true);
  // Outlier vertices are skipped even when they are the only ones, so the box falls back to the
  // origin.
  ExpectBox(0, 0, 0, 0, 0, 0);
}

TEST_F(SceneModelTest, BoundBoxTakesVerticesAndLineSegments) {
  ReserveTables();
  AddShapeWithVertices({{1, 2, 3}, {-1, 0, 5}});
  AddShapeWithVertices({{100, 100, 100}}, /*outlier=*/true);
  // The vertex at (100, 100, 100) is an outlier and left out; per axis x runs from -1 to 1, y from
  // 0 to 2 and z from 3 to 5.
  ExpectBox(-1, 0, 3, 1, 2, 5);
  model->lineSegments.PushBack(LineSegment{{0, -4, 4}, {9, 1, 4}, {}});
  // Both segment ends count: the y minimum drops to -4 and the x maximum grows to 9.
  ExpectBox(-1, -4, 3, 9, 2, 5);
}

TEST_F(SceneModelTest, BoundBoxOfSegmentsAlone) {
  ReserveTables();
  model->lineSegments.PushBack(LineSegment{{1, 2, 3}, {4, -5, 6}, {}});
  // Per axis min and max over both ends: y takes -5 from the second end and 2 from the first.
  ExpectBox(1, -5, 3, 4, 2, 6);
}

TEST_F(SceneModelTest, CornerNormalTurnsAndNormalises) {
  ShapeRecord *shape = AddShape(model, ShapeRecord());
  MatrixIdentity(&shape->normalMatrix);
  TriangleRecord t(shape);

  // Without kTriangleNormals the stored normal comes back as it is, neither turned nor normalised,
  // FLT_MAX included.
  Vec3f n = GetCornerNormal(&t, Vec3f{0, 0, 5});
  EXPECT_EQ(n.z, 5.0f) << "without flag 0x80 the stored value comes back";
  Vec3f unset = GetCornerNormal(&t, Vec3f{FLT_MAX, FLT_MAX, FLT_MAX});
  EXPECT_EQ(unset.x, FLT_MAX);

  t.flags |= kTriangleNormals;
  // With the flag the normal is turned by the shape's normalMatrix and scaled to unit length: (0,
  // 0, 5) gives (0, 0, 1).
  n = GetCornerNormal(&t, Vec3f{0, 0, 5});
  EXPECT_EQ(n.x, 0.0f);
  EXPECT_EQ(n.z, 1.0f);
  // A zero normal comes back as (2, 2, 2), matching what NormalizeVec3 does with the near-zero
  // vector further down.
  n = GetCornerNormal(&t, Vec3f{0, 0, 0});
  EXPECT_EQ(n.x, 2.0f);
  EXPECT_EQ(n.y, 2.0f);
  EXPECT_EQ(n.z, 2.0f);

  MatrixRotate(static_cast<float>(M_PI / 2), 0, 0, 1, &shape->normalMatrix);
  // A quarter turn about z takes (3, 0, 0) to (0, 3, 0), and normalising gives (0, 1, 0).
  n = GetCornerNormal(&t, Vec3f{3, 0, 0});
  EXPECT_NEAR(n.x, 0.0f, 1e-6);
  EXPECT_NEAR(n.y, 1.0f, 1e-6);
}

TEST(SceneModelConversions, QuantizeCoordinate) {
  struct Case { float centre, half, value; int32_t expected; };
  // The offset from the centre, divided by the half size, is scaled by 32767 and rounded with ties
  // to even: 0.5 gives 16383.5 and so 16384. A zero half size gives 0, and results past the int32
  // range give INT32_MIN.
  const Case cases[] = {
      {0, 1, 1, 32767}, {0, 1, -1, -32767}, {0, 1, 0.5f, 16384}, {0, 0, 123, 0},
      {5, 5, 10, 32767}, {0, 1, 1e30f, INT32_MIN}, {0, 1, -1e30f, INT32_MIN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(QuantizeCoordinate(c.centre, c.half, c.value), c.expected);
  }
}

TEST(SceneModelConversions, ColorToByte) {
  struct Case { float value; int32_t expected; };
  // With 0 and 1 the value is scaled by 255 and rounded with ties to even: 0.5 gives 127.5 and so
  // 127, and 0.25 gives 63.75 and so 64. Nothing is clamped, so 1.5 gives 382.
  const Case cases[] = {{1, 255}, {0, 0}, {0.5f, 127}, {0.25f, 64}, {1.5f, 382}, {1e30f, INT32_MIN}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ColorToByte(0, 1, c.value), c.expected);
  }
  // Equal first and second arguments give 0 whatever the value.
  EXPECT_EQ(ColorToByte(2, 2, 7), 0);
}

TEST(SceneModelConversions, TruncationGivesTheMostNegativeIntegerOutOfRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Truncates toward zero; a fraction beyond either int32 end still fits, as the next two checks
  // show.
  EXPECT_EQ(TruncateToInt32(3.7), 3);
  EXPECT_EQ(TruncateToInt32(-1.5), -1);
  EXPECT_EQ(TruncateToInt32(2147483647.9), INT32_MAX);
  EXPECT_EQ(TruncateToInt32(-2147483648.9), INT32_MIN);
  // 2147483648.0 is one past INT32_MAX; NaN and both infinities also give INT32_MIN.
  for (double bad : {3e9, -3e9, 2147483648.0, inf, -inf, nan}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(TruncateToInt32(bad), INT32_MIN);
  }
  EXPECT_EQ(TruncateToInt64(-7.9), -7);
  EXPECT_EQ(TruncateToInt64(3e9), 3000000000LL);
  // The 64-bit form keeps 3e9 and gives INT64_MIN past its range or on infinity and NaN.
  for (double bad : {1e19, -1e19, inf, nan}) EXPECT_EQ(TruncateToInt64(bad), INT64_MIN);
}

TEST(SceneModelRecords, CornerSettersFindTheFirstMatchingCorner) {
  VertexRecord a(Vec3f{0, 0, 0}, nullptr), b(Vec3f{1, 0, 0}, nullptr), other(Vec3f{}, nullptr);
  TriangleRecord t(nullptr);
  t.corners[0] = &a;
  t.corners[1] = &b;
  t.corners[2] = &a;
  // Vertex a is both corner 0 and corner 2; only the first matching corner takes the value, so
  // corner 2 stays unset.
  EXPECT_TRUE(t.SetCornerTexCoord(Vec2f{0.25f, 0.75f}, &a));
  EXPECT_EQ(t.texCoords[0].x, 0.25f);
  EXPECT_EQ(t.texCoords[2].x, FLT_MAX);
  EXPECT_EQ(t.flags, kTriangleInUse | kTriangleTexCoords);

  // A vertex that is no corner of the triangle gives false and leaves the colour flag clear.
  EXPECT_FALSE(t.SetCornerColor(7, &other));
  EXPECT_EQ(t.flags & kTriangleColors, 0u);
  EXPECT_TRUE(t.SetCornerNormal(Vec3f{0, 1, 0}, &b));
  EXPECT_EQ(t.normals[1].y, 1.0f);
  EXPECT_NE(t.flags & kTriangleNormals, 0u);
}

TEST(SceneModelRecords, MaterialResetKeepsTheTexture) {
  MaterialRecord m;
  EXPECT_EQ(m.textureFlags, kTextureRepeatS | kTextureRepeatT);
  EXPECT_EQ(m.scale.x, 1.0f);
  m.texture = "a.png";
  m.textureLength = 5;
  m.textureFlags = 0;
  m.diffuse = Vec3f{1, 1, 1};
  m.scale = Vec2f{3, 3};
  // ResetValues restores colours and scale to their creation values but keeps the texture name,
  // its length and textureFlags, which stay 0 rather than going back to the default repeat bits.
  m.ResetValues();
  EXPECT_EQ(m.diffuse.x, 0.0f);
  EXPECT_EQ(m.scale.y, 1.0f);
  EXPECT_EQ(m.textureLength, 5u);
  EXPECT_EQ(m.textureFlags, 0u);
}

TEST(SceneModelVectors, NormaliseNearEqualAndLess) {
  Vec3f v{3, 0, 4};
  NormalizeVec3(&v);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  Vec3f tiny{1e-13f, 0, 0};
  // At length 1e-13 the vector is not scaled to unit length; x comes out as 2.
  NormalizeVec3(&tiny);
  EXPECT_EQ(tiny.x, 2.0f);

  // A difference of 1e-13 counts as equal and 1e-11 does not, so the tolerance lies between them;
  // -0.0 matches 0, and NaN matches nothing, not even NaN.
  EXPECT_TRUE(NearEqualVec3(Vec3f{0, 0, 0}, Vec3f{1e-13f, -0.0f, 0}));
  EXPECT_FALSE(NearEqualVec3(Vec3f{0, 0, 0}, Vec3f{1e-11f, 0, 0}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(NearEqualVec3(Vec3f{nan, 0, 0}, Vec3f{nan, 0, 0}));

  // Compares x, then y, then z: with x equal, 1 < 2 in y decides before z is looked at. A NaN
  // makes both orders false.
  EXPECT_TRUE(LessVec3(Vec3f{0, 1, 0}, Vec3f{0, 2, -5}));
  EXPECT_FALSE(LessVec3(Vec3f{0, 2, -5}, Vec3f{0, 1, 0}));
  EXPECT_FALSE(LessVec3(Vec3f{nan, 0, 0}, Vec3f{1, 0, 0}));
  EXPECT_FALSE(LessVec3(Vec3f{1, 0, 0}, Vec3f{nan, 0, 0}));
}

}  // namespace

// The passes over a finished scene model: per-shape tables, repeated-corner texture
// coordinates and outlier marks, on models built record by record.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "foundation/PoolLayout.h"
#include "scene/SceneModel.h"
#include "scene/ScenePasses.h"

namespace {

// Each test gets a prepared pool and an empty model; the helpers append records in the order the
// test calls them, so storage order can differ from shape order.
class PassesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(PrepareMemoryPool());
    model = GetSceneModel();
    ClearSceneModel(model);
  }

  ShapeRecord *Shape() {
    ShapeRecord s;
    return AddShape(model, s);
  }
  VertexRecord *Vertex(ShapeRecord *shape, float x, float y = 0, float z = 0) {
    return AddVertex(model, VertexRecord(Vec3f{x, y, z}, shape));
  }
  TriangleRecord *Triangle(ShapeRecord *shape, VertexRecord *a, VertexRecord *b, VertexRecord *c) {
    // The record is filled locally with its three corners and handed to AddTriangle, whose
    // returned pointer is the one the tables are compared against.
    TriangleRecord t(shape);
    t.corners[0] = a;
    t.corners[1] = b;
    t.corners[2] = c;
    return AddTriangle(model, t);
  }
  /// `count` vertices of one shape spread inside the unit cube.
  ShapeRecord *Cloud(int count) {
    ShapeRecord *shape = Shape();
    // Vertex i sits at (i % 5, i / 5 % 5, i / 25) times 0.25, so 100 vertices fill x and y from 0
    // to 1 and z from 0 to 0.75.
    for (int i = 0; i < count; ++i) Vertex(shape, (i % 5) * 0.25f, (i / 5 % 5) * 0.25f, (i / 25) * 0.25f);
    return shape;
  }
  std::vector<TriangleRecord *> TriangleTable() {
    // Copied into a vector so EXPECT_EQ can compare the whole table, in order, with the expected
    // pointers.
    return std::vector<TriangleRecord *>(model->triangleTable.Begin(), model->triangleTable.End());
  }
  std::vector<VertexRecord *> VertexTable() {
    return std::vector<VertexRecord *>(model->vertexTable.Begin(), model->vertexTable.End());
  }

  SceneModel *model = nullptr;
};

TEST_F(PassesTest, TablesGroupRecordsByShapeInShapeOrder) {
  ShapeRecord *a = Shape();
  ShapeRecord *empty = Shape();
  ShapeRecord *c = Shape();
  VertexRecord *a0 = Vertex(a, 0);
  VertexRecord *c0 = Vertex(c, 1);
  VertexRecord *a1 = Vertex(a, 2);
  TriangleRecord *ta0 = Triangle(a, a0, a1, a0);
  // tc is appended between a's two triangles, yet the table puts both of a's first.
  TriangleRecord *tc = Triangle(c, c0, c0, c0);
  TriangleRecord *ta1 = Triangle(a, a1, a0, a1);

  ASSERT_TRUE(BuildShapeTables(model));
  EXPECT_EQ(VertexTable(), (std::vector<VertexRecord *>{a0, a1, c0}));
  EXPECT_EQ(TriangleTable(), (std::vector<TriangleRecord *>{ta0, ta1, tc}));
  // Ranges are half-open: a covers table entries 0 and 1 as [0, 2).
  EXPECT_EQ(a->firstTableTriangle, 0u);
  EXPECT_EQ(a->endTableTriangle, 2u);
  EXPECT_EQ(a->tableTriangleCount, 2u);
  // A shape without triangles has an empty range where the previous one ends.
  EXPECT_EQ(empty->firstTableTriangle, 2u);
  EXPECT_EQ(empty->endTableTriangle, 2u);
  EXPECT_EQ(c->firstTableTriangle, 2u);
  EXPECT_EQ(c->endTableTriangle, 3u);
}

TEST_F(PassesTest, TablesOfListsInShapeOrderLeaveOutRecordsOutOfUse) {
  // As the builder appends them: each shape's records one after another, in shape order.
  for (const int skipped : {-1, 0, 2}) {
    SCOPED_TRACE(skipped);
    ClearSceneModel(model);
    ShapeRecord *a = Shape();
    ShapeRecord *b = Shape();
    std::vector<VertexRecord *> vertices = {Vertex(a, 0), Vertex(a, 1), Vertex(b, 2), Vertex(b, 3)};
    std::vector<TriangleRecord *> triangles = {
        Triangle(a, vertices[0], vertices[1], vertices[0]),
        Triangle(b, vertices[2], vertices[3], vertices[2]),
        Triangle(b, vertices[3], vertices[2], vertices[3])};
    // Clearing the in-use bit keeps a record out of the tables: -1 removes nothing, 0 removes a's
    // first vertex and a's only triangle, and 2 removes b's first vertex and b's second triangle.
    if (skipped >= 0) {
      vertices[skipped]->flags &= ~kVertexInUse;
      triangles[skipped]->flags &= ~kTriangleInUse;
      vertices.erase(vertices.begin() + skipped);
      triangles.erase(triangles.begin() + skipped);
    }
    ASSERT_TRUE(BuildShapeTables(model));
    EXPECT_EQ(VertexTable(), vertices);
    EXPECT_EQ(TriangleTable(), triangles);
    // With a's triangle gone its range is empty at 0, and b's range still starts where a's ends.
    EXPECT_EQ(a->endTableTriangle, skipped == 0 ? 0u : 1u);
    EXPECT_EQ(b->firstTableTriangle, a->endTableTriangle);
    EXPECT_EQ(b->endTableTriangle, static_cast<uint32_t>(triangles.size()));
  }
}

TEST_F(PassesTest, TablesOfAModelWithoutRecordsAreEmpty) {
  // An empty model succeeds with empty tables; a shape with no triangles then gets the empty range
  // [0, 0).
  ASSERT_TRUE(BuildShapeTables(model));
  EXPECT_EQ(model->vertexTable.Size(), 0u);
  EXPECT_EQ(model->triangleTable.Size(), 0u);

  ShapeRecord *s = Shape();
  ASSERT_TRUE(BuildShapeTables(model));
  EXPECT_EQ(model->triangleTable.Size(), 0u);
  EXPECT_EQ(s->firstTableTriangle, 0u);
  EXPECT_EQ(s->endTableTriangle, 0u);
}

constexpr float U = FLT_MAX;  // an unset texture coordinate

struct RepeatCase {
  const char *name;
  int corners[3];   // vertex number of each corner
  float in[3][2];   // texture coordinates before the pass
  float out[3][2];  // and after
};

// When one vertex sits at two or more corners, its unset corners take the first set coordinate
// among them; set corners keep theirs, and corners of other vertices are left alone.
const RepeatCase kRepeatCases[] = {
    {"one vertex, second set", {0, 0, 0}, {{U, U}, {0.5f, 0.5f}, {U, U}},
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}},
    {"one vertex, none set", {0, 0, 0}, {{U, U}, {U, U}, {U, U}}, {{U, U}, {U, U}, {U, U}}},
    {"one vertex, first set wins", {0, 0, 0}, {{0.1f, 0.1f}, {U, U}, {0.9f, 0.9f}},
     {{0.1f, 0.1f}, {0.1f, 0.1f}, {0.1f, 0.1f}}},
    {"P Q P", {0, 1, 0}, {{0.1f, 0.2f}, {U, U}, {U, U}}, {{0.1f, 0.2f}, {U, U}, {0.1f, 0.2f}}},
    {"P P Q", {0, 0, 1}, {{U, U}, {0.3f, 0.4f}, {0.7f, 0.8f}},
     {{0.3f, 0.4f}, {0.3f, 0.4f}, {0.7f, 0.8f}}},
    {"Q P P, both set stay", {1, 0, 0}, {{0.1f, 0.1f}, {0.2f, 0.2f}, {0.3f, 0.3f}},
     {{0.1f, 0.1f}, {0.2f, 0.2f}, {0.3f, 0.3f}}},
    {"three vertices", {0, 1, 2}, {{U, U}, {0.2f, 0.2f}, {U, U}}, {{U, U}, {0.2f, 0.2f}, {U, U}}},
};

TEST_F(PassesTest, RepeatedCornersShareTheirTextureCoordinates) {
  ShapeRecord *s = Shape();
  VertexRecord *v[3] = {Vertex(s, 0), Vertex(s, 1), Vertex(s, 2)};
  std::vector<TriangleRecord *> made;
  // All cases are triangles of one shape over the same three vertices, so each shows the rule
  // within a single triangle.
  for (const RepeatCase &c : kRepeatCases) {
    TriangleRecord *t = Triangle(s, v[c.corners[0]], v[c.corners[1]], v[c.corners[2]]);
    for (int k = 0; k < 3; ++k) t->texCoords[k] = Vec2f{c.in[k][0], c.in[k][1]};
    made.push_back(t);
  }
  // Takes no model argument and works on the model the fixture filled; BuildShapeTables is not run
  // first here.
  ASSERT_TRUE(FillRepeatedCornerTexCoords());
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(kRepeatCases[i].name);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(made[i]->texCoords[k].x, kRepeatCases[i].out[k][0]) << "corner " << k;
      EXPECT_EQ(made[i]->texCoords[k].y, kRepeatCases[i].out[k][1]) << "corner " << k;
    }
  }
}

TEST_F(PassesTest, ALoneFarShapeIsAnOutlierAndLeavesTheBoundBox) {
  ShapeRecord *cloud = Cloud(100);
  ShapeRecord *far = Shape();
  VertexRecord *farVertex = Vertex(far, 1000, 0, 0);
  ASSERT_TRUE(BuildShapeTables(model));
  // The vertex at x = 1000 lies far from the 100-vertex cloud, so both its shape and the vertex
  // itself are marked.
  ASSERT_TRUE(MarkOutlierShapes());
  EXPECT_NE(far->flags & kShapeOutlier, 0u);
  EXPECT_NE(farVertex->flags & kVertexOutlier, 0u);
  EXPECT_EQ(cloud->flags & kShapeOutlier, 0u);
  float lo[3], hi[3];
  ASSERT_TRUE(GetModelBoundBox(model, lo, hi));
  // With the far vertex marked, the x maximum of the box is the cloud's 4 × 0.25 = 1.
  EXPECT_FLOAT_EQ(hi[0], 1.0f);
}

TEST_F(PassesTest, OutlierRuleAtTheTwoPercentBoundary) {
  struct Case {
    int near;
    int far;
    bool marked;
  };
  // Exactly 2 % beyond r still marks; 3 % does not.
  for (const Case c : {Case{98, 2, true}, Case{97, 3, false}}) {
    SCOPED_TRACE(c.far);
    ClearSceneModel(model);
    // Each case has 100 vertices in all: the near ones in the cloud, and each far one in a shape
    // of its own at x = 1000, spread along y.
    Cloud(c.near);
    std::vector<ShapeRecord *> farShapes;
    for (int i = 0; i < c.far; ++i) {
      farShapes.push_back(Shape());
      Vertex(farShapes.back(), 1000, static_cast<float>(i), 0);
    }
    // MarkOutlierShapes runs here without BuildShapeTables.
    ASSERT_TRUE(MarkOutlierShapes());
    for (ShapeRecord *s : farShapes) EXPECT_EQ((s->flags & kShapeOutlier) != 0, c.marked);
  }
}

TEST_F(PassesTest, OnlyShapesWhollyBeyondTheDistanceAreMarked) {
  Cloud(100);
  ShapeRecord *half = Shape();
  VertexRecord *nearVertex = Vertex(half, 0.5f, 0.5f, 0.5f);
  VertexRecord *farVertex = Vertex(half, 1000, 0, 0);
  ShapeRecord *empty = Shape();
  ASSERT_TRUE(MarkOutlierShapes());
  // A shape with one near and one far vertex is not marked, so neither vertex is, though
  // outlierCount still counts the far one.
  EXPECT_EQ(half->flags & kShapeOutlier, 0u);
  EXPECT_EQ(farVertex->flags & kVertexOutlier, 0u);  // its shape stays, so it counts in the box
  EXPECT_EQ(nearVertex->flags & kVertexOutlier, 0u);
  EXPECT_EQ(half->outlierCount, 1u);
  EXPECT_NE(empty->flags & kShapeOutlier, 0u);  // no vertices: 0 >= 0
}

TEST_F(PassesTest, CoincidentVerticesMarkOnlyEmptyShapes) {
  ShapeRecord *a = Shape();
  for (int i = 0; i < 10; ++i) Vertex(a, 3, 3, 3);
  ShapeRecord *empty = Shape();
  ASSERT_TRUE(MarkOutlierShapes());
  // Ten vertices at one point have no spread, so no shape that has vertices is marked; the empty
  // shape is marked as in OnlyShapesWhollyBeyondTheDistanceAreMarked.
  EXPECT_EQ(a->flags & kShapeOutlier, 0u);
  EXPECT_NE(empty->flags & kShapeOutlier, 0u);
}

TEST_F(PassesTest, AModelWithoutVerticesMarksNothing) {
  ShapeRecord *empty = Shape();
  ASSERT_TRUE(MarkOutlierShapes());
  // With no vertices at all even an empty shape stays unmarked, unlike the two tests before.
  EXPECT_EQ(empty->flags & kShapeOutlier, 0u);
}

}  // namespace

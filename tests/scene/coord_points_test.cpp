#include <string>

#include "SceneFixture.h"
#include "platform/VirtualMemory.h"

namespace {

TEST_F(SceneTest, DuplicatePointsShareOneVertexInPointOrder) {
  ASSERT_TRUE(Collect(ShapeWith("0 0 0, 1 0 0, 0 0 0, 0 1 0", "0 1 3 -1 2 3 1 -1")));
  const std::vector<Vec3f> vertices = VertexPositions();
  ASSERT_EQ(vertices.size(), 3u);
  EXPECT_VEC3_EQ(vertices[0], 0, 0, 0);
  EXPECT_VEC3_EQ(vertices[1], 1, 0, 0);
  EXPECT_VEC3_EQ(vertices[2], 0, 1, 0);
  const std::vector<VertexRecord *> v = PointVertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], v[2]);
  EXPECT_EQ(v[1], model->vertices.At(1));
  EXPECT_EQ(v[3], model->vertices.At(2));
  EXPECT_EQ(shape->vertexCount, 3u);
  EXPECT_EQ(model->vertices.At(2)->shape, shape);
  EXPECT_EQ(importer->points.At(2).duplicate, 0);
}

TEST_F(SceneTest, PointsThatNoIndexNamesGetNoVertex) {
  ASSERT_TRUE(Collect(ShapeWith("0 0 0, 1 0 0, 2 0 0, 3 0 0", "3 0 1 -1")));
  const std::vector<VertexRecord *> v = PointVertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[2], nullptr);
  ASSERT_EQ(VertexPositions().size(), 3u);
  EXPECT_EQ(VertexPositions()[2].x, 3.0f) << "vertices follow point order, not index order";
}

TEST_F(SceneTest, PointsAreWholeGroupsOfThreeNumbers) {
  // The identifier and the comment are skipped without breaking a group; the seventh number is
  // dropped.
  ASSERT_TRUE(Collect("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                      " coord Coordinate { point [ 1 2 stray 3 # note\n 4 5 6 7 ] }\n"
                      " coordIndex [ 0 1 ] } }\n"));
  ASSERT_EQ(importer->points.Size(), 2u);
  EXPECT_EQ(importer->points.At(0).z, 3.0f);
  EXPECT_EQ(importer->points.At(1).x, 4.0f);
  EXPECT_EQ(importer->points.At(1).pointIndex, 1u);
}

TEST_F(SceneTest, IndexPastTheLastPointFailsAtItsLine) {
  EXPECT_FALSE(Collect("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                       " coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                       " coordIndex [ 0 1 2 -1\n 0 1 3 -1 ] } }\n"));
  EXPECT_EQ(Code(), kMsgDuplicateIndexTooLarge);
  EXPECT_EQ(Line(), 5u);
}

TEST_F(SceneTest, HugeAndNegativeIndicesAreLeftToThePolygons) {
  // Out-of-range floats become the most negative integer: no point is named, nothing fails here.
  ASSERT_TRUE(Collect(ShapeWith("0 0 0, 1 0 0, 0 1 0", "0 1 2 -1 3e9 -2 -1")));
  EXPECT_EQ(VertexPositions().size(), 3u);
}

TEST_F(SceneTest, NoCoordIndexOrNoPointsGiveNoVertices) {
  ASSERT_TRUE(Collect(ShapeWith("0 0 0, 1 0 0, 0 1 0", "")));
  EXPECT_EQ(model->vertices.Size(), 0u);
  EXPECT_EQ(importer->points.Size(), 0u);
}

TEST_F(SceneTest, FaceSetWithoutPointsKeepsAnEmptyPointList) {
  ASSERT_TRUE(Collect("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coordIndex [ 0 1 2 -1 ] } }\n"));
  EXPECT_EQ(importer->points.Size(), 0u);
  EXPECT_EQ(model->vertices.Size(), 0u);
}

struct ToleranceCase {
  const char *name;
  const char *points;
  uint32_t vertices;
};
class MergeTolerance : public SceneTest, public ::testing::WithParamInterface<ToleranceCase> {};

TEST_P(MergeTolerance, MergesOnlyWithinTheHeadOfARun) {
  ASSERT_TRUE(Collect(ShapeWith(GetParam().points, "0 1 2 -1")));
  EXPECT_EQ(VertexPositions().size(), GetParam().vertices);
}

INSTANTIATE_TEST_SUITE_P(Tolerance, MergeTolerance,
                         ::testing::Values(ToleranceCase{"WithinTolerance", "0 0 0, 1e-13 0 0, 0 0 -0", 1},
                                           ToleranceCase{"PastTolerance", "0 0 0, 1e-11 0 0, 0 0 0", 2},
                                           // The third point is near the second but not the head.
                                           ToleranceCase{"NearNeighbourNotHead", "0 0 0, 0.6e-12 0 0, 1.2e-12 0 0", 2},
                                           ToleranceCase{"Infinities", "1e39 0 0, 1e39 0 0, 0 0 0", 3}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(SceneTest, RunHeadIsTheLowestPointIndex) {
  ASSERT_TRUE(Collect(ShapeWith("5 5 5, 0 0 0, 5 5 5, 0 0 0, 5 5 5", "4 3 2 -1 1 0 4 -1")));
  EXPECT_EQ(importer->points.At(0).duplicate, -1);
  EXPECT_EQ(importer->points.At(2).duplicate, 0);
  EXPECT_EQ(importer->points.At(4).duplicate, 0);
  EXPECT_EQ(importer->points.At(3).duplicate, 1);
  EXPECT_EQ(VertexPositions().size(), 2u);
  EXPECT_EQ(VertexPositions()[0].x, 5.0f);
}

TEST_F(SceneTest, CfxModeGivesEveryPointAVertexOfItsOwn) {
  ASSERT_TRUE(Collect("#VRML V2.0 utf8\nGroup { children [ WorldInfo { info \"CFX\" }\n"
                      "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 1 1 1, 1 1 1, 2 2 2 ] } } }\n"
                      "] }\n"));
  EXPECT_EQ(VertexPositions().size(), 3u);
  const std::vector<VertexRecord *> v = PointVertices();
  EXPECT_NE(v[0], v[1]);
}

/// A triangle of points 1 to 3 beside point 0, which is past the float range.
std::string SceneWithUnnamedInfinitePoint(const char *worldInfo) {
  return std::string("#VRML V2.0 utf8\nGroup { children [ ") + worldInfo +
         "\nShape { geometry IndexedFaceSet {\n coord Coordinate { point [ 1e39 0 0, 0 0 0, 1 0 0, 0 1 0 ] }\n"
         " coordIndex [ 1 2 3 -1 ] } }\n] }\n";
}

TEST_F(SceneTest, UnnamedInfinitePointMakesNoVertexOutsideCfxMode) {
  ASSERT_TRUE(Import(SceneWithUnnamedInfinitePoint(""))) << Code();
  EXPECT_EQ(VertexPositions().size(), 3u);
}

TEST_F(SceneTest, UnnamedInfinitePointFailsWith84InCfxMode) {
  // Every point becomes a vertex there, and an infinite one would make the bound box infinite.
  EXPECT_FALSE(Import(SceneWithUnnamedInfinitePoint("WorldInfo { info \"CFX\" }")));
  EXPECT_EQ(Code(), kMsgTessCoordinateTooLarge);
  EXPECT_EQ(Line(), 4u);  // the point field's line
}

TEST_F(SceneTest, FullPointArrayFailsWith28WithoutAGap) {
  std::string points;
  for (int i = 0; i < 2000; ++i) points += std::to_string(i) + " 0 0\n";
  ASSERT_TRUE(Convert(ShapeWith(points, "0 1 1700 -1")));
  ASSERT_TRUE(importer->ReserveGeometryArrays());
  // One 64 KB unit holds 1638 points.
  importer->points.Release();
  ASSERT_TRUE(importer->points.Reserve(10));
  ShapeRecord *s = AddShape(model, ShapeRecord());
  EXPECT_FALSE(importer->CollectPoints(importer->faceSetExts.At(0), s));
  EXPECT_EQ(importer->points.Size(), 1638u);
  EXPECT_EQ(importer->points.At(1637).pointIndex, 1637u);
  // A lost point is a memory failure, never the bad index (72) that naming it would look like.
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
  EXPECT_EQ(Line(), 3u);  // the point field's line
}

TEST_F(SceneTest, PointThatCannotBeCommittedFailsWith28) {
  ASSERT_TRUE(Convert(ShapeWith("0 0 0, 1 0 0, 0 1 0", "0 1 2 -1")));
  ASSERT_TRUE(importer->ReserveGeometryArrays());
  ShapeRecord *s = AddShape(model, ShapeRecord());
  // The point array's first unit is the first commit of the step.
  VmFailAtCall(1, kVmCallCommit);
  EXPECT_FALSE(importer->CollectPoints(importer->faceSetExts.At(0), s));
  VmResetFailureHooks();
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
  EXPECT_EQ(Line(), 3u);
}

TEST_F(SceneTest, VertexThatCannotBeStoredFailsAtThePointFieldsLine) {
  ASSERT_TRUE(Convert("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate {\n"
                      " point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ] } }\n"));
  ASSERT_TRUE(importer->ReserveGeometryArrays());
  ShapeRecord *s = AddShape(model, ShapeRecord());
  VmFailAtCall(1, kVmCallAllocBlock);
  EXPECT_FALSE(importer->CollectPoints(importer->faceSetExts.At(0), s));
  VmResetFailureHooks();
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
  EXPECT_EQ(Line(), 3u);
}

TEST_F(SceneTest, OverflowingNumbersImportWithoutACrash) {
  // 1e39 reads as infinity: its triangle is refused, as a larger polygon is by the tessellator.
  EXPECT_FALSE(Import(ShapeWith("0e400 0 0, 1 0 0, 0 1e39 0", "0 1 2 -1")));
  EXPECT_EQ(Code(), kMsgTessCoordinateTooLarge);
  EXPECT_EQ(model->vertices.Size(), 3u);
}

TEST_F(SceneTest, HugeIndexFailsAsANegativeOneDoes) {
  EXPECT_FALSE(Import(ShapeWith("0 0 0, 1 0 0, 0 1 0", "0 1 3e9 -1")));
  EXPECT_EQ(Code(), kMsgNegativeCoordIndex);
}

}  // namespace

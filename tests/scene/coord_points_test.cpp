#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/VirtualMemory.h"
#include "scene/PointMerge.h"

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

// The two forms of the merge must agree on every record, ties and unordered values included:
// the key form sorts copies with the same steps and never moves a record.
struct MergeFormCase {
  const char *name;
  uint32_t count;
  uint32_t distinct;   // positions drawn from this many values per axis
  int specials;        // 0: none; 1: both zeros, infinities, denormals near zero; 2: NaN too
};

std::vector<CoordPointRecord> MergeInput(const MergeFormCase &c, uint32_t seed) {
  std::mt19937 random(seed);
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f,
                            std::numeric_limits<float>::infinity(), 1e-45f, -1e-45f, 1e-13f};
  auto value = [&]() -> float {
    if (c.specials != 0 && random() % 4 == 0) {
      return specials[c.specials == 2 ? random() % 7 : 1 + random() % 6];
    }
    // Negative values too, and steps that are exact in float.
    return (static_cast<float>(random() % c.distinct) - static_cast<float>(c.distinct / 3)) * 0.5f;
  };
  std::vector<CoordPointRecord> points;
  for (uint32_t i = 0; i < c.count; ++i) {
    const float x = value(), y = value(), z = value();
    points.emplace_back(static_cast<uint8_t>(random() % 5 != 0), i, x, y, z);
  }
  return points;
}

class MergeForms : public ::testing::TestWithParam<MergeFormCase> {};

TEST_P(MergeForms, KeysGiveTheRecordsTheInPlaceMergeGives) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::vector<CoordPointRecord> inPlace = MergeInput(GetParam(), seed);
    std::vector<CoordPointRecord> keyed = inPlace;
    std::vector<PointSortKey> keys(keyed.size() + 1);
    MergePointsInPlace(inPlace.data(), inPlace.size());
    MergePointsByKeys(keyed.data(), keyed.size(), keys.data());
    for (size_t i = 0; i < inPlace.size(); ++i) {
      const CoordPointRecord &a = inPlace[i], &b = keyed[i];
      ASSERT_EQ(a.pointIndex, b.pointIndex) << "seed " << seed << " record " << i;
      ASSERT_EQ(a.used, b.used) << "seed " << seed << " record " << i;
      ASSERT_EQ(a.duplicate, b.duplicate) << "seed " << seed << " record " << i;
      ASSERT_EQ(std::memcmp(&a.x, &b.x, 3 * sizeof(float)), 0) << "seed " << seed << " record " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, MergeForms,
    ::testing::Values(MergeFormCase{"Empty", 0, 1, 0}, MergeFormCase{"One", 1, 1, 0},
                      MergeFormCase{"InsertionOnly", 16, 3, 0}, MergeFormCase{"JustPastInsertion", 17, 3, 0},
                      MergeFormCase{"AllEqual", 3000, 1, 0}, MergeFormCase{"FewValues", 5000, 4, 0},
                      MergeFormCase{"ManyValues", 20000, 1000, 0}, MergeFormCase{"Zeros", 5000, 3, 1},
                      MergeFormCase{"ZerosMostlyDistinct", 20000, 500, 1}, MergeFormCase{"NaN", 5000, 3, 2},
                      MergeFormCase{"NaNMostlyDistinct", 20000, 500, 2}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(SceneTest, PointsMergeInPlaceWhenNoKeyArrayCanBeHad) {
  ASSERT_TRUE(Convert(ShapeWith("5 5 5, 0 0 0, 5 5 5, 0 0 0, 5 5 5", "4 3 2 -1 1 0 4 -1")));
  ASSERT_TRUE(importer->ReserveGeometryArrays());
  ShapeRecord *s = AddShape(model, ShapeRecord());
  // The key array's reservation is the only one of the step.
  VmFailAtCall(1, kVmCallReserve);
  EXPECT_TRUE(importer->CollectPoints(importer->faceSetExts.At(0), s));
  EXPECT_EQ(VmCountedCalls(), 1u);
  VmResetFailureHooks();
  EXPECT_EQ(importer->points.At(2).duplicate, 0);
  EXPECT_EQ(importer->points.At(4).duplicate, 0);
  EXPECT_EQ(importer->points.At(3).duplicate, 1);
  EXPECT_EQ(VertexPositions().size(), 2u);
}

}  // namespace

namespace {

TEST_F(SceneTest, SharedFaceSetGetsVerticesOfItsOwnOnEveryPath) {
  // The face set is met again at once, and again after another face set: each time its duplicate
  // point joins the same run and its vertices take that path's matrix.
  ASSERT_TRUE(Build("#VRML V2.0 utf8\n"
                    "DEF A Shape { geometry IndexedFaceSet {\n"
                    " coord Coordinate { point [ 0 0 0, 1 0 0, 0 0 0, 0 1 0 ] }\n"
                    " coordIndex [ 0 1 3 -1 2 3 1 -1 ] } }\n"
                    "Transform { translation 10 0 0 children [ USE A ] }\n"
                    "Shape { geometry IndexedFaceSet {\n"
                    " coord Coordinate { point [ 5 5 5, 6 5 5, 5 6 5 ] } coordIndex [ 0 1 2 -1 ] } }\n"
                    "Transform { translation 20 0 0 children [ USE A ] }\n"));
  const std::vector<Vec3f> v = VertexPositions();
  const float expected[][3] = {{0, 0, 0},  {1, 0, 0},  {0, 1, 0},  {10, 0, 0}, {11, 0, 0}, {10, 1, 0},
                               {5, 5, 5},  {6, 5, 5},  {5, 6, 5},  {20, 0, 0}, {21, 0, 0}, {20, 1, 0}};
  ASSERT_EQ(v.size(), 12u);
  for (size_t i = 0; i < v.size(); ++i) EXPECT_VEC3_EQ(v[i], expected[i][0], expected[i][1], expected[i][2]);
  ASSERT_EQ(model->shapes.Size(), 4u);
  ASSERT_EQ(model->triangles.Size(), 7u);
  for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(model->shapes.At(s)->vertexCount, 3u) << s;
  // Every triangle's corners are vertices of its own shape.
  for (uint32_t t = 0; t < model->triangles.Size(); ++t) {
    const TriangleRecord *triangle = model->triangles.At(t);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(triangle->corners[c]->shape, triangle->shape) << t;
  }
}

}  // namespace

namespace {

TEST_F(SceneTest, FaceSetsSharingOneCoordinateAndNormalMergeTheirOwnUsedPoints) {
  // Points 1 and 2 lie within the tolerance of each other, 0 and 2 do not, 3 and 5 are equal:
  // which runs form depends on the points that each set uses, on every visit, whichever set or
  // path came before.
  ASSERT_TRUE(Build("#VRML V2.0 utf8\n"
                    "DEF A Shape { geometry IndexedFaceSet {\n"
                    " coord DEF P Coordinate { point [ 0 0 0, 6e-13 0 0, 1.2e-12 0 0, 0 1 0, 1 0 0, 0 1 0 ] }\n"
                    " normal DEF N Normal { vector [ 1 0 0, 0 1 0, 0 0 1, 1 1 0, 0 1 1, 1 0 1 ] }\n"
                    " coordIndex [ 0 1 3 -1 2 1 3 -1 ] } }\n"
                    "DEF B Shape { geometry IndexedFaceSet { coord USE P normal USE N coordIndex [ 0 2 4 -1 ] } }\n"
                    "DEF C Shape { geometry IndexedFaceSet { coord USE P normal USE N\n"
                    " coordIndex [ 1 2 5 -1 3 5 4 -1 ] } }\n"
                    "Transform { translation 10 0 0 children [ USE A ] }\n"
                    "USE C\nUSE B\n"));
  const float a[][3] = {{0, 0, 0}, {6e-13f, 0, 0}, {0, 1, 0}};
  const float b[][3] = {{0, 0, 0}, {1.2e-12f, 0, 0}, {1, 0, 0}};
  const float c[][3] = {{6e-13f, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  const float a10[][3] = {{10, 0, 0}, {10, 0, 0}, {10, 1, 0}};
  // The root's USE instances come in the order of their DEF nodes.
  const float(*shapes[])[3] = {a, b, c, a10, b, c};
  const std::vector<Vec3f> v = VertexPositions();
  ASSERT_EQ(v.size(), 18u);
  for (size_t i = 0; i < v.size(); ++i) {
    const float *e = shapes[i / 3][i % 3];
    EXPECT_VEC3_EQ(v[i], e[0], e[1], e[2]);
  }
  // Each corner takes the normal of its point index; of two corners on one vertex (a run of
  // two points in one triangle) only the first gets one, 6 standing for none.
  const uint32_t setA[] = {0, 1, 3, 1, 6, 3};
  const uint32_t setB[] = {0, 2, 4};
  const uint32_t setC[] = {2, 6, 5, 5, 6, 4};
  const uint32_t *cornerNormals[] = {setA, setA + 3, setB, setC, setC + 3,
                                     setA, setA + 3, setB, setC, setC + 3};
  const float normals[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                              {0, 1, 1}, {1, 0, 1}, {FLT_MAX, FLT_MAX, FLT_MAX}};
  ASSERT_EQ(model->triangles.Size(), 10u);
  for (uint32_t t = 0; t < 10; ++t) {
    const TriangleRecord *triangle = model->triangles.At(t);
    for (int k = 0; k < 3; ++k) {
      const float *n = normals[cornerNormals[t][k]];
      EXPECT_VEC3_EQ(triangle->normals[k], n[0], n[1], n[2]);
      EXPECT_EQ(triangle->corners[k]->shape, triangle->shape) << t;
    }
  }
}

TEST_F(SceneTest, KnownCoordinateStillFailsAtAnIndexPastItsPoints) {
  // The second set reads the shared points from what the first reading kept: the same code, at
  // the same index token.
  EXPECT_FALSE(Build("#VRML V2.0 utf8\n"
                     "Shape { geometry IndexedFaceSet { coord DEF P Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                     " coordIndex [ 0 1 2 -1 ] } }\n"
                     "Shape { geometry IndexedFaceSet { coord USE P coordIndex [ 0 1 2 -1\n"
                     " 2 1 3 -1 ] } }\n"));
  EXPECT_EQ(Code(), kMsgDuplicateIndexTooLarge);
  EXPECT_EQ(Line(), 5u);
}

}  // namespace

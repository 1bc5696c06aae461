// Polygons of coordIndex becoming triangles: three corners directly, more through the
// tessellator, with their corner order, ordinals, corner lists and error codes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GeometryFixture.h"
#include "foundation/ErrorState.h"
#include "foundation/Matrix4f.h"
#include "tessellator/PolygonTessellation.h"

namespace {

class PolygonsTest : public GeometryTest {
protected:
  /// Each triangle's corners as point numbers: the vertex index (points are distinct and all
  /// used, so vertex k is point k).
  std::vector<std::vector<int>> Triangles() {
    std::vector<std::vector<int>> out;
    for (uint32_t i = 0; i < model->triangles.Size(); ++i) {
      const TriangleRecord *t = model->triangles.At(i);
      out.push_back({t->corners[0]->index, t->corners[1]->index, t->corners[2]->index});
    }
    return out;
  }
  std::vector<uint32_t> Ordinals() {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < model->triangles.Size(); ++i) out.push_back(model->triangles.At(i)->polygon);
    return out;
  }
  std::vector<int> FaceSetCorners() {
    std::vector<int> out;
    for (uint64_t i = 0; i < importer->faceSetCorners.Size(); ++i) out.push_back(importer->faceSetCorners.At(i)->index);
    return out;
  }
  /// Pair k as the triangle numbers of first and second (-1 for null).
  std::vector<std::pair<int, int>> Pairs() {
    std::vector<std::pair<int, int>> out;
    for (uint32_t i = 0; i < importer->cornerTriangles.Size(); ++i) {
      const CornerTrianglePair *p = importer->cornerTriangles.At(i);
      out.emplace_back(p->first == nullptr ? -1 : p->first->index, p->second == nullptr ? -1 : p->second->index);
    }
    return out;
  }
  /// Keeps the face-set lists readable after the stage, which empties them at its end. With
  /// `cornerRoom`, the face-set corner list holds only that many corners (rounded up to whole
  /// units of the pool).
  bool BuildPolygonsOnly(const std::string &text, uint32_t cornerRoom = 0) {
    if (!Convert(text) || !importer->ReserveGeometryArrays()) return false;
    if (cornerRoom != 0) {
      importer->faceSetCorners.Release();
      if (!importer->faceSetCorners.Reserve(cornerRoom)) return false;
    }
    importer->tessellation = GetPolygonTessellation();
    MatrixIdentity(&importer->shapeMatrix);
    MatrixIdentity(&importer->rotationMatrix);
    ShapeExtRecord *ext = nullptr;
    for (uint64_t i = 0; i < importer->shapeExts.Size(); ++i) {
      if (importer->shapeExts.At(i).faceSet != nullptr) ext = &importer->shapeExts.At(i);
    }
    if (ext == nullptr) return false;
    return importer->BuildFaceSetShape(ext, ext->node);
  }
};

const char kSquare[] = "0 0 0, 1 0 0, 1 1 0, 0 1 0";
const char kSix[] = "0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0 0, 2 1 0";

TEST_F(PolygonsTest, TrianglesKeepFileOrderAndCountPolygons) {
  ASSERT_TRUE(BuildPolygonsOnly(ShapeWith(kSquare, "0 1 2 -1 2 3 0 -1")));
  EXPECT_EQ(Triangles(), (std::vector<std::vector<int>>{{0, 1, 2}, {2, 3, 0}}));
  EXPECT_EQ(Ordinals(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(FaceSetCorners(), (std::vector<int>{0, 1, 2, 2, 3, 0}));
  EXPECT_EQ(Pairs().size(), 6u);
  EXPECT_EQ(Pairs()[3], std::make_pair(1, 1));
}

TEST_F(PolygonsTest, CcwFalseReversesTrianglesNotCorners) {
  const std::string text = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { ccw FALSE\n"
                           " coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n coordIndex [ 0 1 2 -1 ] } }\n";
  ASSERT_TRUE(BuildPolygonsOnly(text));
  EXPECT_EQ(Triangles(), (std::vector<std::vector<int>>{{2, 1, 0}}));
  EXPECT_EQ(FaceSetCorners(), (std::vector<int>{0, 1, 2}));
}

/// Twenty points on a circle, counter-clockwise seen from +z.
std::string CirclePoints() {
  std::string text;
  for (int k = 0; k < 20; ++k) {
    const double a = 2.0 * 3.14159265358979 * k / 20.0;
    text += std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0, ";
  }
  return text;
}

TEST_F(PolygonsTest, LongPolygonsAndTrianglesInterleaveInFileOrder) {
  // The long polygon holds more indices than one run of the index reader; the last triangle
  // ends with the field.
  const char kIndices[] = "0 5 10 -1 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 -1 2 3 4 -1 7 8 9";
  for (const bool ccw : {true, false}) {
    SCOPED_TRACE(ccw);
    Fresh();
    const std::string text = std::string("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { ccw ") +
                             (ccw ? "TRUE" : "FALSE") + "\n coord Coordinate { point [ " + CirclePoints() +
                             " ] }\n coordIndex [ " + kIndices + " ] } }\n";
    ASSERT_TRUE(BuildPolygonsOnly(text));
    const auto triangles = Triangles();
    ASSERT_EQ(triangles.size(), 21u);
    EXPECT_EQ(triangles[0], ccw ? (std::vector<int>{0, 5, 10}) : (std::vector<int>{10, 5, 0}));
    EXPECT_EQ(triangles[19], ccw ? (std::vector<int>{2, 3, 4}) : (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(triangles[20], ccw ? (std::vector<int>{7, 8, 9}) : (std::vector<int>{9, 8, 7}));
    std::vector<uint32_t> ordinals(21, 1);
    ordinals[0] = 0;
    ordinals[19] = 2;
    ordinals[20] = 3;
    EXPECT_EQ(Ordinals(), ordinals);
    std::vector<int> corners = {0, 5, 10};
    for (int k = 0; k < 20; ++k) corners.push_back(k);
    corners.insert(corners.end(), {2, 3, 4, 7, 8, 9});
    EXPECT_EQ(FaceSetCorners(), corners);
    const auto pairs = Pairs();
    ASSERT_EQ(pairs.size(), 29u);
    for (int k : {0, 1, 2}) EXPECT_EQ(pairs[k], std::make_pair(0, 0));
    for (int k : {23, 24, 25}) EXPECT_EQ(pairs[k], std::make_pair(19, 19));
    for (int k : {26, 27, 28}) EXPECT_EQ(pairs[k], std::make_pair(20, 20));
    for (int k = 3; k < 23; ++k) {
      EXPECT_GE(pairs[k].first, 1);
      EXPECT_LE(pairs[k].second, 18);
    }
  }
}

TEST_F(PolygonsTest, QuadGoesThroughTheTessellator) {
  // No closing -1: the last polygon ends with the field.
  ASSERT_TRUE(BuildPolygonsOnly(ShapeWith(kSquare, "0 1 2 3")));
  const auto triangles = Triangles();
  ASSERT_EQ(triangles.size(), 2u);
  // Each corner of the diagonal lies in both triangles, the other two in one each.
  int inBoth = 0;
  for (const auto &p : Pairs()) {
    ASSERT_NE(p.first, -1);
    if (p.first != p.second) ++inBoth;
  }
  EXPECT_EQ(inBoth, 2);
  // Both triangles face the polygon's way (+z): counter-clockwise seen from above.
  for (const auto &t : triangles) {
    const std::vector<Vec3f> v = VertexPositions();
    const Vec3f &a = v[t[0]], &b = v[t[1]], &c = v[t[2]];
    EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f);
  }
}

TEST_F(PolygonsTest, ConcavePentagonIsFanned) {
  // An arrow head: the notch at point 3 makes it concave.
  ASSERT_TRUE(BuildPolygonsOnly(ShapeWith("0 0 0, 2 0 0, 2 2 0, 1 1 0, 0 2 0", "0 1 2 3 4 -1")));
  const auto triangles = Triangles();
  ASSERT_EQ(triangles.size(), 3u);
  // No triangle may cover the notch: the reflex corner 3 lies in at least two triangles, and the
  // triangles (2, 3, 4) across the notch is never made.
  for (const auto &t : triangles) {
    std::vector<int> sorted = t;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NE(sorted, (std::vector<int>{2, 3, 4}));
  }
  const auto pairs = Pairs();
  EXPECT_NE(pairs[3].first, pairs[3].second);
}

TEST_F(PolygonsTest, BowTieIsDroppedWithoutError) {
  ASSERT_TRUE(BuildPolygonsOnly(ShapeWith(kSix, "0 2 1 3 -1 1 4 5 -1")));
  // The bow-tie makes nothing but still takes ordinal 0; its corners get null pairs.
  EXPECT_EQ(Triangles(), (std::vector<std::vector<int>>{{1, 4, 5}}));
  EXPECT_EQ(Ordinals(), (std::vector<uint32_t>{1}));
  const auto pairs = Pairs();
  ASSERT_EQ(pairs.size(), 7u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(pairs[k], std::make_pair(-1, -1));
}

TEST_F(PolygonsTest, OnlyBowTiesLeaveAShapeWithoutTriangles) {
  ASSERT_TRUE(Build(ShapeWith(kSquare, "0 2 1 3 -1")));
  ASSERT_EQ(model->shapes.Size(), 1u);
  EXPECT_EQ(model->shapes.At(0)->triangleCount, 0u);
  EXPECT_EQ(model->shapes.At(0)->flags & (kShapeTexCoords | kShapeNormals | kShapeColors), 0u);
}

struct ErrorCase {
  const char *coordIndex;
  int32_t code;
  uint32_t line;  // the text puts coordIndex's values on line 4, the closing bracket on line 5
};

TEST_F(PolygonsTest, FaultyPolygonsFailWithCodeAndLine) {
  const ErrorCase cases[] = {
      {"0 1 2 -1 -1", kMsgFewerThanThreeCoordIndices, 4},
      {"-1 0 1 2", kMsgFewerThanThreeCoordIndices, 4},
      {"0 1", kMsgFewerThanThreeCoordIndices, 5},  // ends with the field: the bracket's line
      {"0 1 -2", kMsgNegativeCoordIndex, 4},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.coordIndex);
    Fresh();
    const std::string text = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                             " coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                             " coordIndex [ " + std::string(c.coordIndex) + "\n ] } }\n";
    EXPECT_FALSE(Build(text));
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(Line(), c.line);
  }
}

TEST_F(PolygonsTest, ThreeCornerIndexPastThePointsFailsWith76) {
  // In CFX mode coordIndex is not checked against the points before the polygons are.
  const std::string text = "#VRML V2.0 utf8\nGroup { children [ WorldInfo { info \"CFX\" }\n"
                           "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                           " coordIndex [ 0 1 7 -1 ] } } ] }\n";
  EXPECT_FALSE(Build(text));
  EXPECT_EQ(Code(), kMsgCoordIndexTooLarge);
  EXPECT_EQ(Line(), 4u);
}

TEST_F(PolygonsTest, IndexPastThePointsInALongPolygonFailsWith76) {
  // The bad index comes after a whole run of good ones.
  const std::string text = "#VRML V2.0 utf8\nGroup { children [ WorldInfo { info \"CFX\" }\n"
                           "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " + CirclePoints() +
                           " ] }\n coordIndex [ 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 40 19\n -1 ] } } ] }\n";
  EXPECT_FALSE(Build(text));
  EXPECT_EQ(Code(), kMsgCoordIndexTooLarge);
  EXPECT_EQ(Line(), 5u);
}

TEST_F(PolygonsTest, TessellatorFailuresOtherThanCrossingsAreRecorded) {
  // 9000 corners on a circle: more than the tessellator's corner list holds.
  std::string circle, allCorners;
  for (int i = 0; i < 9000; ++i) {
    const double a = i * 6.283185307179586 / 9000;
    circle += std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0, ";
    allCorners += std::to_string(i) + " ";
  }
  struct Case {
    const char *name;
    std::string points, coordIndex;
    int32_t code;
  };
  const Case cases[] = {
      {"an infinite coordinate", "0 0 0, 1e39 0 0, 1 1 0, 0 1 0", "0 1 2 3", kMsgTessCoordinateTooLarge},
      {"more corners than the tessellator holds", circle, allCorners, kMsgNoMemoryForModel},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // The polygon ends with the -1 on line 5.
    EXPECT_FALSE(Build(ShapeWith(c.points, c.coordIndex + "\n -1")));
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(Line(), 5u);
    EXPECT_EQ(model->triangles.Size(), 0u);
  }
}

TEST_F(PolygonsTest, TriangleWithANonFiniteCornerFailsWith84) {
  // Each scene's one triangle ends with the -1 on line 5; the Transforms push finite points past
  // the float range.
  struct Case {
    const char *name;
    const char *before, *points, *after;
    bool ok;
  };
  const Case cases[] = {
      {"an infinite point", "", "1e39 0 0, 1 0 0, 0 1 0", "", false},
      {"scaled twice by 1e20", "Transform { scale 1e20 1e20 1e20 children Transform { scale 1e20 1e20 1e20 children ",
       "1 0 0, 2 0 0, 0 1 0", "} }", false},
      {"rotated by 1e39", "Transform { rotation 0 0 1 1e39 children ", "1 0 0, 2 0 0, 0 1 0", "}", false},
      {"finite large values convert", "", "1e30 0 0, 2e30 0 0, 0 1e30 0", "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    const std::string text = std::string("#VRML V2.0 utf8\n") + c.before +
                             "Shape { geometry IndexedFaceSet {\n coord Coordinate { point [ " + c.points +
                             " ] }\n coordIndex [ 0 1 2\n -1 ] } }" + c.after + "\n";
    EXPECT_EQ(Build(text), c.ok) << Code();
    if (c.ok) {
      EXPECT_EQ(model->triangles.Size(), 1u);
      continue;
    }
    EXPECT_EQ(Code(), kMsgTessCoordinateTooLarge);
    EXPECT_EQ(Line(), 5u);
    EXPECT_EQ(model->triangles.Size(), 0u);
  }
}

TEST_F(PolygonsTest, APolygonLongerThanTheIndexListFailsWith28AtItsEnd) {
  // 70000 indices over three points: more than the polygon index list holds.
  std::string indices;
  for (int i = 0; i < 70000; ++i) indices += "012"[i % 3], indices += ' ';
  const std::string text = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                           " coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                           " coordIndex [ " + indices + "\n -1 ] } }\n";
  EXPECT_FALSE(Build(text));
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
  EXPECT_EQ(Line(), 5u);
}

TEST_F(PolygonsTest, AFaceSetWithMoreCornersThanTheListHoldsFailsWith28) {
  // Room for 8192 corners (one pool unit of pointers); the 2731st triangle brings corner 8193.
  std::string indices;
  for (int i = 0; i < 2730; ++i) indices += "0 1 2 -1 ";
  const std::string text = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                           " coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                           " coordIndex [ " + indices + "0 1 2\n -1 ] } }\n";
  EXPECT_FALSE(BuildPolygonsOnly(text, 1));
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
  EXPECT_EQ(Line(), 5u);
  EXPECT_EQ(importer->faceSetCorners.Size(), 8192u);
}

TEST_F(PolygonsTest, CornersSharingAPointMapToItsFirstAndLastTriangle) {
  // Three wedges whose tips are point 0: the polygon comes back to it twice, and every corner at
  // point 0 gets the same pair. The polygons after it use points 6, 7 and 8 again, and their
  // corners map to their own triangles only.
  const char kPoints[] =
      "0 0 0, 1 0 0, 0.87 0.5 0, -0.5 0.87 0, -0.87 0.5 0, -0.5 -0.87 0, 0 -1 0, 0.3 -0.3 0, 0.5 -0.2 0";
  ASSERT_TRUE(BuildPolygonsOnly(ShapeWith(kPoints, "0 1 2 0 3 4 0 5 6 -1 0 6 7 8 -1 7 8 1")));
  const auto triangles = Triangles();
  ASSERT_EQ(triangles.size(), 6u);
  const auto pairs = Pairs();
  ASSERT_EQ(pairs.size(), 16u);
  const std::vector<std::pair<int, int>> expected = {
      {0, 2}, {0, 0}, {0, 0}, {0, 2}, {2, 2}, {2, 2}, {0, 2}, {1, 1},
      {1, 1}, {3, 4}, {3, 3}, {3, 4}, {4, 4}, {5, 5}, {5, 5}, {5, 5}};
  EXPECT_EQ(pairs, expected);
}

TEST_F(PolygonsTest, ManyCornersAtOnePointMapToItsFirstAndLastTriangle) {
  // Twelve wedges with their tips at point 0, 36 corners: the polygon comes back to point 0
  // after every two rim points.
  std::string points = "0 0 0, ";
  std::string indices;
  for (int w = 0; w < 12; ++w) {
    for (int k = 0; k < 2; ++k) {
      const double a = 2.0 * 3.14159265358979 * (w + 0.6 * k) / 12.0;
      points += std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0, ";
    }
    indices += "0 " + std::to_string(2 * w + 1) + " " + std::to_string(2 * w + 2) + " ";
  }
  ASSERT_TRUE(BuildPolygonsOnly(ShapeWith(points.c_str(), indices.c_str())));
  ASSERT_EQ(Triangles().size(), 12u);
  const auto pairs = Pairs();
  ASSERT_EQ(pairs.size(), 36u);
  // The rim corners of each wedge lie in its one triangle, in the tessellator's order.
  const int wedgeTriangle[12] = {3, 4, 5, 6, 8, 10, 11, 9, 7, 0, 1, 2};
  for (int w = 0; w < 12; ++w) {
    EXPECT_EQ(pairs[3 * w], std::make_pair(0, 11)) << w;
    EXPECT_EQ(pairs[3 * w + 1], std::make_pair(wedgeTriangle[w], wedgeTriangle[w])) << w;
    EXPECT_EQ(pairs[3 * w + 2], std::make_pair(wedgeTriangle[w], wedgeTriangle[w])) << w;
  }
}

}  // namespace

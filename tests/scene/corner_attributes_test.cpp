// Texture coordinates, normals and colours reaching the triangle corners through their index
// fields or through coordIndex, with the attribute flags and the index errors.
#include <cfloat>
#include <string>
#include <vector>

#include "GeometryFixture.h"
#include "foundation/ErrorState.h"

namespace {

/// An IndexedFaceSet over four points of a square with `extra` fields added.
std::string FaceSet(const std::string &coordIndex, const std::string &extra) {
  return "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
         " coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
         " coordIndex [ " + coordIndex + " ]\n" + extra + "\n} }\n";
}

// One texture coordinate per point of the square, so indices 0 to 3 are in range and 4 or more lie
// past the values.
const char kFourTexCoords[] = " texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }";

// Built on GeometryTest so that a table of cases can call Fresh between imports; the helpers below
// only read the model after Build.
class AttributesTest : public GeometryTest {
protected:
  // Triangles are taken in the order the model stores them.
  TriangleRecord *T(uint32_t i) { return model->triangles.At(i); }
  ShapeRecord *S() { return model->shapes.At(0); }
  /// The texture coordinate stored at the corner whose vertex is point `p`.
  Vec2f TexAt(const TriangleRecord *t, int p) { return t->texCoords[t->CornerOf(Vertex(p))]; }
  // Model vertex p stands for point p only while the named points are distinct and start at point
  // 0, since vertices follow point order.
  VertexRecord *Vertex(int p) { return model->vertices.At(static_cast<uint32_t>(p)); }
};

TEST_F(AttributesTest, TexCoordIndexReachesEveryCornerOfATessellatedQuad) {
  // texCoordIndex 3 2 1 0 gives point p the coordinate 3 - p; point 0, for example, gets the
  // fourth entry, (0, 1).
  ASSERT_TRUE(Build(FaceSet("0 1 2 3 -1", std::string(kFourTexCoords) + " texCoordIndex [ 3 2 1 0 -1 ]")));
  ASSERT_EQ(model->triangles.Size(), 2u);
  EXPECT_NE(S()->flags & kShapeTexCoords, 0u);
  for (uint32_t i = 0; i < 2; ++i) {
    const TriangleRecord *t = T(i);
    EXPECT_NE(t->flags & kTriangleTexCoords, 0u);
    for (int k = 0; k < 3; ++k) {
      // Corner of point p took texture coordinate 3 - p.
      const int p = t->corners[k]->index;
      const float expected[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      EXPECT_EQ(t->texCoords[k].x, expected[p][0]);
      EXPECT_EQ(t->texCoords[k].y, expected[p][1]);
    }
  }
}

TEST_F(AttributesTest, CoordIndexChoosesTexCoordsThroughTheVertices) {
  // Without texCoordIndex, each corner's coordinate is chosen by coordIndex through its vertex:
  // point 2 takes entry 2, (1, 1), and point 3 in the second triangle takes (0, 1).
  ASSERT_TRUE(Build(FaceSet("0 1 2 -1 0 2 3 -1", kFourTexCoords)));
  EXPECT_NE(S()->flags & kShapeTexCoords, 0u);
  EXPECT_EQ(Vertex(2)->texCoord.x, 1.0f);
  EXPECT_EQ(Vertex(2)->texCoord.y, 1.0f);
  EXPECT_EQ(TexAt(T(1), 3).x, 0.0f);
  EXPECT_EQ(TexAt(T(1), 3).y, 1.0f);
  EXPECT_NE(T(1)->flags & kTriangleTexCoords, 0u);
}

TEST_F(AttributesTest, CoordIndexPastTheTexCoordsLeavesTheShapeWithout) {
  // Point 3 has no texture coordinate of its own: the step stops, silently.
  ASSERT_TRUE(Build(FaceSet("0 1 2 -1 0 2 3 -1", " texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1 ] }")));
  EXPECT_EQ(S()->flags & kShapeTexCoords, 0u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(T(i)->flags & kTriangleTexCoords, 0u);
    EXPECT_EQ(T(i)->texCoords[0].x, FLT_MAX);
  }
}

TEST_F(AttributesTest, EmptyNormalIndexLetsCoordIndexChoose) {
  // The third corner is point 2, so it takes the third vector, (0, 0, 1).
  ASSERT_TRUE(Build(FaceSet("0 1 2 -1", " normal Normal { vector [ 1 0 0, 0 1 0, 0 0 1 ] } normalIndex [ ]")));
  EXPECT_NE(S()->flags & kShapeNormals, 0u);
  EXPECT_EQ(T(0)->normals[2].z, 1.0f);
  EXPECT_NE(T(0)->flags & kTriangleNormals, 0u);
}

TEST_F(AttributesTest, NormalsNeedNormalPerVertex) {
  // With normalPerVertex FALSE the vectors are not used as per-vertex normals: the shape flag
  // stays clear and the corners keep FLT_MAX.
  ASSERT_TRUE(Build(FaceSet("0 1 2 -1", " normalPerVertex FALSE normal Normal { vector [ 1 0 0, 0 1 0, 0 0 1 ] }")));
  EXPECT_EQ(S()->flags & kShapeNormals, 0u);
  EXPECT_EQ(T(0)->normals[0].x, FLT_MAX);
}

TEST_F(AttributesTest, FanCornerNormalReachesOnlyFirstAndLastTriangle) {
  // A convex pentagon gives three triangles; a corner in all three reaches the first and third.
  const std::string text =
      "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
      " coord Coordinate { point [ 0 0 0, 2 0 0, 3 1 0, 1 3 0, -1 1 0 ] }\n coordIndex [ 0 1 2 3 4 -1 ]\n"
      " normal Normal { vector [ 0 0 1, 0 0 2, 0 0 3, 0 0 4, 0 0 5 ] } } }\n";
  ASSERT_TRUE(Build(text));
  ASSERT_EQ(model->triangles.Size(), 3u);
  // Finds a point held by all three triangles; vector p is (0, 0, p + 1), so its normal shows on
  // triangles 0 and 2, while triangle 1 keeps FLT_MAX.
  for (int p = 0; p < 5; ++p) {
    std::vector<uint32_t> holding;
    for (uint32_t i = 0; i < 3; ++i) {
      if (T(i)->CornerOf(Vertex(p)) >= 0) holding.push_back(i);
    }
    if (holding.size() != 3) continue;
    EXPECT_EQ(T(0)->normals[T(0)->CornerOf(Vertex(p))].z, p + 1.0f);
    EXPECT_EQ(T(1)->normals[T(1)->CornerOf(Vertex(p))].x, FLT_MAX);
    EXPECT_EQ(T(2)->normals[T(2)->CornerOf(Vertex(p))].z, p + 1.0f);
    return;
  }
  FAIL() << "no corner lies in all three triangles";
}

TEST_F(AttributesTest, PerVertexColoursArePackedWithoutClamping) {
  // Each component is scaled by 255 and truncated, with red in the low byte: 0.5 gives 127, 0x7F,
  // and 1 0 0 gives 0x000000FF.
  ASSERT_TRUE(Build(FaceSet("0 1 2 -1", " color Color { color [ 0.5 0.5 0.5, 1 0 0, 1.2 -0.2 0.1 ] }")));
  EXPECT_NE(S()->flags & kShapeColors, 0u);
  EXPECT_NE(T(0)->flags & kTriangleColors, 0u);
  EXPECT_EQ(T(0)->colors[0], 0x007F7F7Fu);
  EXPECT_EQ(T(0)->colors[1], 0x000000FFu);
  EXPECT_EQ(T(0)->colors[2], 0x0019CE32u);  // 1.2 wraps to 50, -0.2 to 206, 0.1 gives 25
}

TEST_F(AttributesTest, PerFaceColoursFollowPolygonsOrColorIndex) {
  // Per face with colorIndex 1 0: triangle 0 takes colour 1, green, at every corner, and triangle
  // 1 takes colour 0, red.
  ASSERT_TRUE(Build(FaceSet("0 1 2 -1 0 2 3 -1",
                            " colorPerVertex FALSE color Color { color [ 1 0 0, 0 1 0 ] } colorIndex [ 1 0 ]")));
  EXPECT_EQ(T(0)->colors[0], 0x0000FF00u);
  EXPECT_EQ(T(0)->colors[2], 0x0000FF00u);
  EXPECT_EQ(T(1)->colors[1], 0x000000FFu);
  EXPECT_NE(S()->flags & kShapeColors, 0u);
}

TEST_F(AttributesTest, CfxVertexColoursMarkByteThree) {
  const std::string text =
      "#VRML V2.0 utf8\nGroup { children [ WorldInfo { info \"CFX\" }\n"
      "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
      " coordIndex [ 0 1 2 -1 ] color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] } } } ] }\n";
  ASSERT_TRUE(Build(text));
  // In CFX mode the top byte is 1, so red packs as 0x010000FF rather than 0x000000FF.
  EXPECT_EQ(Vertex(0)->color, 0x010000FFu);
  // The triangle takes its vertices' colours.
  EXPECT_EQ(T(0)->colors[1], 0x0100FF00u);
}

struct IndexError {
  const char *name;
  std::string extra;
  int32_t code;
  // Expected error line; 0 for the per-face colour case, where the error carries no line, and 4,
  // the coordIndex line, when coordIndex names a missing colour.
  uint32_t line;  // extra fields start on line 5
};

TEST_F(AttributesTest, IndexErrorsFailWithTheirCodes) {
  const IndexError cases[] = {
      {"texCoordIndex past the values", std::string(kFourTexCoords) + "\n texCoordIndex [ 0 1 5 -1 ]",
       kMsgTexCoordIndexTooLarge, 6},
      {"more texCoordIndex than corners", std::string(kFourTexCoords) + "\n texCoordIndex [ 0 1 2 -1 0 2 3 -1 1 ]",
       kMsgTexCoordIndexTooLarge, 6},
      {"normalIndex negative", " normal Normal { vector [ 0 0 1 ] }\n normalIndex [ 0 -3 0 ]",
       kMsgNormalIndexTooLarge, 6},
      {"coordIndex names a missing colour", " color Color { color [ 1 0 0 ] }", kMsgColorIndexTooLarge, 4},
      {"per face, more polygons than colours",
       " colorPerVertex FALSE\n color Color { color [ 1 0 0 ] }", kMsgColorIndexTooLarge, 0},
  };
  for (const IndexError &c : cases) {
    SCOPED_TRACE(c.name);
    // Every case runs in the same process with the same importer, so the error state and model
    // left by the previous failed Build must be emptied first.
    Fresh();
    EXPECT_FALSE(Build(FaceSet("0 1 2 -1 0 2 3 -1", c.extra)));
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(Line(), c.line);
  }
}

}  // namespace

// CFX mode: indexed line sets becoming coloured segments of the scene model.
#include <string>
#include <vector>

#include "GeometryFixture.h"
#include "foundation/ErrorState.h"

namespace {

/// A CFX scene whose one line set has four points along x, `colors` and `coordIndex`; the
/// coordIndex values stand on line 6. The line set sits in a Transform that moves it by 10.
std::string LineScene(const std::string &colors, const std::string &coordIndex) {
  return "#VRML V2.0 utf8\nGroup { children [ WorldInfo { info \"CFX\" }\n"
         "Transform { translation 10 0 0 children [\n"
         "Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0, 2 0 0, 3 0 0 ] }\n" +
         (colors.empty() ? std::string() : " color Color { color [ " + colors + " ] }") + "\n"
         " coordIndex [ " + coordIndex + " ] } } ] } ] }\n";
}

struct Segment {
  float from, to;  // x of the two ends
  uint32_t color;  // the PackedColor's bytes as a word
  bool operator==(const Segment &o) const { return from == o.from && to == o.to && color == o.color; }
};

std::ostream &operator<<(std::ostream &os, const Segment &s) {
  return os << "(" << s.from << " " << s.to << " #" << std::hex << s.color << std::dec << ")";
}

class LineSetsTest : public GeometryTest {
protected:
  std::vector<Segment> Segments() {
    std::vector<Segment> out;
    for (const LineSegment *s = model->lineSegments.Begin(); s != model->lineSegments.End(); ++s) {
      uint32_t word = 0;
      memcpy(&word, &s->color, sizeof word);
      out.push_back({s->start.x, s->end.x, word});
      EXPECT_EQ(s->start.y, 0.0f);
      EXPECT_EQ(s->end.z, 0.0f);
    }
    return out;
  }
};

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
const char kThreeColors[] = "1 0 0, 0 1 0, 0 0 1";

TEST_F(LineSetsTest, PolylinesBecomeColouredSegments) {
  struct Case {
    const char *name;
    const char *coordIndex;
    std::vector<Segment> segments;
  };
  const Case cases[] = {
      {"pairs", "0 1 -1 2 3 -1", {{10, 11, kRed}, {12, 13, kGreen}}},
      {"a polyline without closing -1", "0 1 2 3", {{10, 11, kRed}, {11, 12, kGreen}, {12, 13, kBlue}}},
      {"one index makes nothing", "0 -1 1 2 -1", {{11, 12, kRed}}},
      {"-1.5 counts as -1", "0 1 -1.5 2 3", {{10, 11, kRed}, {12, 13, kGreen}}},
      {"past the colours, colour 0", "0 1 2 3 -1 3 0 -1",
       {{10, 11, kRed}, {11, 12, kGreen}, {12, 13, kBlue}, {13, 10, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ASSERT_TRUE(Build(LineScene(kThreeColors, c.coordIndex))) << Code() << " at line " << Line();
    EXPECT_EQ(Segments(), c.segments);
  }
}

TEST_F(LineSetsTest, ColoursWrapAndRoundHalvesDown) {
  ASSERT_TRUE(Build(LineScene("1.5 0.5 0.2", "0 1 -1")));
  EXPECT_EQ(Segments(), (std::vector<Segment>{{10, 11, 0x33'7F'7Eu}}));
}

TEST_F(LineSetsTest, WithoutColoursNoSegments) {
  ASSERT_TRUE(Build(LineScene("", "0 1 -1")));
  EXPECT_TRUE(Segments().empty());
}

TEST_F(LineSetsTest, IndexOutsideThePointsFailsWith72) {
  for (const char *coordIndex : {"0 1 -1 4", "0 -2"}) {
    SCOPED_TRACE(coordIndex);
    Fresh();
    EXPECT_FALSE(Build(LineScene(kThreeColors, coordIndex)));
    EXPECT_EQ(Code(), kMsgDuplicateIndexTooLarge);
    EXPECT_EQ(Line(), 6u);
  }
}

TEST_F(LineSetsTest, SegmentPastTheSegmentArraysRoomFailsWith28) {
  // The smallest segment array is one 64 KB unit; a polyline of 3000 segments does not fit.
  GetMemoryPool()->limits.lineSegmentLimit = 1;
  std::string polyline;
  for (int i = 0; i <= 3000; ++i) polyline += i % 2 == 0 ? "0 " : "1 ";
  EXPECT_FALSE(Build(LineScene(kThreeColors, polyline)));
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
  EXPECT_EQ(Line(), 4u);  // the IndexedLineSet's line
  EXPECT_GT(model->lineSegments.Size(), 0u);
  EXPECT_LT(model->lineSegments.Size(), 3000u);
}

TEST_F(LineSetsTest, PointPastThePointArraysRoomFailsWith28) {
  std::string points;
  for (int i = 0; i < 2000; ++i) points += std::to_string(i) + " 0 0\n";
  ASSERT_TRUE(Convert("#VRML V2.0 utf8\nGroup { children [ WorldInfo { info \"CFX\" }\n"
                      "Transform { children [ Shape { geometry IndexedLineSet {\n"
                      "coord Coordinate { point [ " + points + " ] }\n"
                      "coordIndex [ 0 1 1700 -1 ] } } ] } ] }\n"));
  ASSERT_TRUE(importer->ReserveGeometryArrays());
  // One 64 KB unit holds 1638 points; collecting stops at the first that does not fit.
  importer->points.Release();
  ASSERT_TRUE(importer->points.Reserve(10));
  EXPECT_FALSE(importer->LoadLinePoints(importer->lineSetExts.At(0)->coord));
  EXPECT_EQ(importer->points.Size(), 1638u);
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
  EXPECT_EQ(Line(), 4u);  // the point field's line
}

}  // namespace

namespace {

TEST_F(LineSetsTest, LineSetsSharingCoordinateAndColorTakeTheirOwnPathsAndIndices) {
  // The second and third line sets read the shared nodes from what the first reading kept: each
  // moved by its own Transform, or not moved outside one, and failing at its own bad index.
  const std::string scene =
      "#VRML V2.0 utf8\nGroup { children [ WorldInfo { info \"CFX\" }\n"
      "Transform { translation 10 0 0 children [\n"
      " Shape { geometry IndexedLineSet { coord DEF P Coordinate { point [ 0 0 0, 1 0 0, 2 0 0, 3 0 0 ] }\n"
      "  color DEF K Color { color [ 1 0 0, 0 1 0, 0 0 1 ] } coordIndex [ 0 1 -1 ] } } ] }\n"
      "Shape { geometry IndexedLineSet { coord USE P color USE K coordIndex [ 3 2 1 -1 ] } }\n"
      "Transform { translation 20 0 0 children [\n"
      " Shape { geometry IndexedLineSet { coord USE P color USE K coordIndex [ 2 3 -1 ";
  ASSERT_TRUE(Build(scene + "] } } ] } ] }\n")) << Code() << " at line " << Line();
  EXPECT_EQ(Segments(), (std::vector<Segment>{{10, 11, kRed}, {3, 2, kRed}, {2, 1, kGreen}, {22, 23, kRed}}));
  Fresh();
  EXPECT_FALSE(Build(scene + "\n4 ] } } ] } ] }\n"));
  EXPECT_EQ(Code(), kMsgDuplicateIndexTooLarge);
  EXPECT_EQ(Line(), 9u);
}

}  // namespace

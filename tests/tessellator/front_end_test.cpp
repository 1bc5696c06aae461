// The contract of TessellatePolygon: triangles as corner pointers, result codes, the size limits
// of the corner lists, exhausted record pools and non-finite coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tessellator/Tessellator.h"
#include "tests/tessellator/TessTestSupport.h"

using namespace tess_test;

namespace {

/// A sawtooth top over a flat bottom: a simple polygon of exactly `corners` corners.
std::vector<Vec3f> Saw(int corners) {
  std::vector<GridPoint> xy;
  for (int i = 0; i < corners - 2; ++i) xy.push_back({i, 1 + i % 2});
  xy.push_back({corners - 3, 0});
  xy.push_back({0, 0});
  return Flat(xy);
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(TessellatePolygon, ConvexQuadGivesTwoTriangles) {
  const std::vector<Vec3f> points = Flat({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  const TessRun run = Tessellate(points);
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.out.size(), 6u);
  CheckOptions options;
  options.simple = true;
  EXPECT_EQ(CheckTriangles(points, run, options), "");
}

TEST(TessellatePolygon, NullCornerEndsTheInput) {
  PolygonTessellation *holder = StartTessellation();
  VertexRecord records[6] = {};
  const float xy[6][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {9, 9}, {-9, 9}};
  PoolArray<VertexRecord *, 22> *corners = CornerList();
  corners->Clear();
  for (int i = 0; i < 6; ++i) {
    records[i].position = {xy[i][0], xy[i][1], 0};
    corners->PushBack(i == 4 ? nullptr : &records[i]);
  }
  PoolArray<VertexRecord *, 51> *out = nullptr;
  int32_t code = 0;
  ResetTessellatorNormal(holder);
  EXPECT_TRUE(TessellatePolygon(holder, corners, &out, &code));
  ASSERT_EQ(out->Size(), 6u);
  for (VertexRecord **p = out->Begin(); p != out->End(); ++p) EXPECT_LT(*p - records, 4);
}

TEST(TessellatePolygon, CoincidentCornersShareOneMeshVertex) {
  const std::vector<Vec3f> points = Flat({{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}});
  const TessRun run = Tessellate(points);
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.Triangles(), 2u);
  for (const VertexRecord *p : run.out) {
    const ptrdiff_t index = p - run.records.data();
    if (p->position.x == 4 && p->position.y == 0) {
      EXPECT_TRUE(index == 1 || index == 2);
    }
  }
  EXPECT_EQ(CheckMesh(true), "");
}

TEST(TessellatePolygon, CrossingEdgesGiveCode85AndNoTriangles) {
  const std::vector<Vec3f> cases[] = {
      Flat({{0, 0}, {4, 4}, {4, 0}, {0, 4}}),
      // In a tilted plane the rounded frame puts (2, 9) a little off the edge it touches, and
      // the sweep keeps splitting the crossing edges until the records run out: still 85.
      GridPlane({{2, 12}, {2, 4}, {0, 0}, {2, 9}, {4, 1}}, 4),
      // Edges that overlap along x = 1 and x = 3 in a tilted plane: the rounded order of the
      // sweep would remove an edge that still bounds a region, and later reach its dead ends.
      GridPlane({{1, 0}, {2, 1}, {3, 2}, {2, 0}, {3, 0}, {1, 6}, {1, 6}, {1, 2}, {1, 15}, {1, 11},
                 {0, 5}, {1, 8}},
                5),
  };
  for (const std::vector<Vec3f> &points : cases) {
    const TessRun run = Tessellate(points);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.code, 85);
    EXPECT_TRUE(run.out.empty());
  }
  // The crossing of one polygon does not hide the exhausted pool of the next.
  const TessRun exhausted = Tessellate(Saw(8191));
  EXPECT_EQ(exhausted.code, 28);
}

TEST(TessellatePolygon, NextCallEmptiesTheOutput) {
  EXPECT_EQ(Tessellate(Flat({{0, 0}, {2, 0}, {2, 2}, {0, 2}})).out.size(), 6u);
  const TessRun crossing = Tessellate(Flat({{0, 0}, {4, 4}, {4, 0}, {0, 4}}));
  EXPECT_TRUE(crossing.out.empty());
  EXPECT_TRUE(GetPolygonTessellation()->outputCorners.Size() == 0);
  EXPECT_EQ(Tessellate(Flat({{0, 0}, {2, 0}, {1, 2}})).out.size(), 3u);
}

TEST(TessellatePolygon, InfiniteCoordinateGivesCode84AndStillTriangulates) {
  // The corner is clamped to 1e150 and the polygon still fits a finite frame.
  const TessRun run = Tessellate({{0, 0, 0}, {kInf, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.code, 84);
  EXPECT_EQ(run.Triangles(), 2u);
}

TEST(TessellatePolygon, NonFiniteFramesAndNaNGiveCode84AndNothing) {
  const std::vector<Vec3f> cases[] = {
      // Every corner clamped: the plane normal overflows and the frame would be NaN.
      {{-kInf, -kInf, 0}, {kInf, -kInf, 0}, {kInf, kInf, 0}, {-kInf, kInf, 0}},
      {{0, 0, 0}, {2, 0, 0}, {2, kNaN, 0}, {0, 2, 0}},
      {{kNaN, kNaN, kNaN}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {kInf, 1, 1}},
  };
  for (const std::vector<Vec3f> &points : cases) {
    const TessRun run = Tessellate(points);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.code, 84);
    EXPECT_TRUE(run.out.empty());
  }
}

TEST(TessellatePolygon, OutputLimitOf2730Triangles) {
  const TessRun fits = Tessellate(Saw(2732));
  EXPECT_TRUE(fits.ok);
  EXPECT_EQ(fits.Triangles(), 2730u);
  // One triangle more does not fit: nothing partial comes back.
  const TessRun overflows = Tessellate(Saw(2733));
  EXPECT_FALSE(overflows.ok);
  EXPECT_EQ(overflows.code, 28);
  EXPECT_TRUE(overflows.out.empty());
}

TEST(TessellatePolygon, CornerLimitOf8192) {
  // 8192 corners reach the tessellator, whose vertex pool then runs out (code 28 either way);
  // 8193 are refused before it is called rather than cut short.
  PolygonTessellation *holder = StartTessellation();
  const TessRun limit = Tessellate(Saw(8192));
  EXPECT_FALSE(limit.ok);
  EXPECT_EQ(limit.code, 28);
  EXPECT_TRUE(limit.out.empty());
  EXPECT_EQ(holder->inputCorners.Size(), 8192u);
  const TessRun beyond = Tessellate(Saw(8193));
  EXPECT_FALSE(beyond.ok);
  EXPECT_EQ(beyond.code, 28);
  EXPECT_TRUE(beyond.out.empty());
  EXPECT_EQ(holder->meshes.Size(), 0u);
  EXPECT_EQ(Tessellate(Saw(6)).Triangles(), 4u);
}

TEST(TessellatePolygon, ExhaustedPoolInsideTheSweepGivesCode28) {
  // 8191 corners fill the vertex pool exactly; the sweep's guard edges find it full.
  const TessRun run = Tessellate(Saw(8191));
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.code, 28);
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(Tessellate(Saw(5)).Triangles(), 3u);
}

TEST(TessellatePolygon, FullPoolStaysFullAndKeepsItsRecords) {
  PolygonTessellation *holder = StartTessellation();
  Tessellate(Flat({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
  const uint64_t used = holder->meshes.Size();
  TessMesh *first = holder->meshes.Begin();
  uint64_t handed = 0;
  while (AllocTessMesh() != nullptr) ++handed;
  EXPECT_EQ(used + handed, holder->meshes.Size());
  EXPECT_GE(holder->meshes.Size(), 2048u);
  EXPECT_EQ(holder->meshes.Begin(), first);
  // No record is handed out twice: every pool refuses until the next polygon resets them.
  EXPECT_EQ(AllocTessMesh(), nullptr);
  EXPECT_EQ(AllocTessVertex(), nullptr);
  EXPECT_EQ(Tessellate(Flat({{0, 0}, {2, 0}, {2, 2}, {0, 2}})).Triangles(), 2u);
}

TEST(TessellatePolygon, EachPolygonTakesItsRecordsFromThePoolsStartAgain) {
  PolygonTessellation *holder = StartTessellation();
  const std::vector<Vec3f> square = Flat({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  Tessellate(square);
  const uint64_t vertices = holder->meshVertices.Size();
  const uint64_t edges = holder->edgePairs.Size();
  TessVertex *firstVertex = holder->meshVertices.Begin();
  TessEdgePair *firstEdge = holder->edgePairs.Begin();
  Tessellate(Saw(200));
  EXPECT_GT(holder->meshVertices.Size(), vertices);
  EXPECT_EQ(Tessellate(square).Triangles(), 2u);
  EXPECT_EQ(holder->meshVertices.Size(), vertices);
  EXPECT_EQ(holder->edgePairs.Size(), edges);
  EXPECT_EQ(holder->meshVertices.Begin(), firstVertex);
  EXPECT_EQ(holder->edgePairs.Begin(), firstEdge);
}

TEST(TessellatePolygon, PoolsExhaustedOnceAreTakenFromTheirStartAgain) {
  // The resets after an exhausted pool bind the pools anew; the polygons after it start at the
  // pools' first records again, as they did before, with the same counts.
  PolygonTessellation *holder = StartTessellation();
  const std::vector<Vec3f> square = Flat({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  ASSERT_EQ(Tessellate(square).Triangles(), 2u);
  const uint64_t vertices = holder->meshVertices.Size();
  const uint64_t regions = holder->sweepRegions.Size();
  TessVertex *firstVertex = holder->meshVertices.Begin();
  EXPECT_EQ(Tessellate(Saw(8191)).code, 28);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Tessellate(square).Triangles(), 2u);
    EXPECT_EQ(holder->meshVertices.Size(), vertices);
    EXPECT_EQ(holder->sweepRegions.Size(), regions);
    EXPECT_EQ(holder->meshVertices.Begin(), firstVertex);
  }
  EXPECT_EQ(Tessellate(Saw(200)).Triangles(), 198u);
}

TEST(TessellatePolygon, MissingTessellatorGivesCode28) {
  PolygonTessellation *holder = StartTessellation();
  Tessellator *saved = holder->tessellator;
  holder->tessellator = nullptr;
  const TessRun run = Tessellate(Flat({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
  holder->tessellator = saved;
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.code, 28);
  EXPECT_TRUE(run.out.empty());
}

TEST(TessellatePolygon, WrongTrianglesFailAsCrossingEdgesDo) {
  // Polygons whose sweep goes wrong through rounding in their projected frame: each must end in
  // 85 without triangles, never in triangles that miss or repeat parts of the polygon.
  auto tilted = [](const std::vector<GridPoint> &xy) { return GridPlane(xy, 4); };
  struct Case {
    const char *name;
    std::vector<Vec3f> points;
  };
  const Case cases[] = {
      {"degenerate 12 corners in z = x + y",
       tilted({{0, 4}, {15, 15}, {6, 15}, {10, 15}, {4, 9}, {0, 4}, {0, 2}, {0, 9}, {0, 1}, {1, 3}, {0, 0}, {0, 9}})},
      {"spike A-E crossing C-D after projection",
       {{-0x1p-3f, -0x1p-3f, 0x1p1f},
        {-0x1.f8p-4f, -0x1p-3f, 0x1.fcp0f},
        {-0x1.fp-4f, -0x1p-3f, 0x1.fap0f},
        {-0x1.08p-4f, 0x1.2p-4f, -0x1.8p-5f},
        {-0x1p-3f, -0x1p-3f, 0x1p1f},
        {-0x1.bp-4f, -0x1p-3f, 0x1.d6p0f}}},
      {"self-touching spike in z = x + y", tilted({{11, 5}, {0, 0}, {4, 4}, {0, 4}, {8, 4}, {3, 2}})},
      {"crossing joined on the sweep line", GridPlane({{0, 1}, {1, 2}, {2, 0}, {0, 2}, {1, 0}, {0, 1}, {0, 2}, {1, 0}}, 5)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TessRun run = Tessellate(c.points);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.code, 85);
    EXPECT_TRUE(run.out.empty());
  }
}

TEST(TessellatePolygon, ResultCheckKeepsGoodTrianglesFarFromTheOrigin) {
  // A concave polygon of small extent far out in a tilted plane: rounding is large against the
  // extent there, and its triangles must still pass.
  std::vector<Vec3f> points;
  for (const auto &[x, y] : std::vector<GridPoint>{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}}) {
    const float fx = 1000.0f + float(x) * 0.001f, fy = -2000.0f + float(y) * 0.001f;
    points.push_back({fx, fy, fx * 0.5f + fy * 0.25f});
  }
  const TessRun run = Tessellate(points);
  EXPECT_TRUE(run.ok) << run.code;
  EXPECT_EQ(run.Triangles(), 4u);
}

TEST(TessellatePolygon, ResultCheckDecidesAlikeForFewAndManyCorners) {
  // The check measures polygons of a few corners by every pair of edges and larger ones by the
  // edges whose reaches meet. Repeating the last corner until the polygon has many corners adds
  // only edges of no length, so both ways must come to the same decision on the same triangles.
  auto tilted = [](const std::vector<GridPoint> &xy) { return GridPlane(xy, 4); };
  struct Case {
    const char *name;
    std::vector<Vec3f> points;
  };
  const Case cases[] = {
      {"square", Flat({{0, 0}, {2, 0}, {2, 2}, {0, 2}})},
      {"L shape in z = x + y", tilted({{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}})},
      {"arrow of eight corners", Flat({{0, 0}, {4, 2}, {8, 0}, {8, 3}, {6, 4}, {8, 5}, {4, 8}, {0, 4}})},
      {"self-touching spike in z = x + y", tilted({{11, 5}, {0, 0}, {4, 4}, {0, 4}, {8, 4}, {3, 2}})},
      {"crossing joined on the sweep line",
       GridPlane({{0, 1}, {1, 2}, {2, 0}, {0, 2}, {1, 0}, {0, 1}, {0, 2}, {1, 0}}, 5)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TessRun few = Tessellate(c.points);
    std::vector<Vec3f> padded = c.points;
    while (padded.size() < 12) padded.push_back(c.points.back());
    const TessRun many = Tessellate(padded);
    EXPECT_EQ(few.ok, many.ok);
    EXPECT_EQ(few.code, many.code);
    EXPECT_EQ(few.Triangles(), many.Triangles());
  }
}

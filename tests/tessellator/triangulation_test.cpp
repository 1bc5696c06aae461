// Polygons of every family through the front end, checked by the properties of their triangles
// and by the consistency of the mesh they leave: corners from the input, facing the polygon's way,
// areas adding up, directed edges cancelling to the boundary, n - 2 triangles when simple.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/tessellator/TessTestSupport.h"

using namespace tess_test;

namespace {

/// A comb of `teeth` teeth, 4 x teeth + 2 corners.
std::vector<GridPoint> Comb(int teeth) {
  std::vector<GridPoint> xy = {{0, 0}};
  for (int t = 0; t < teeth; ++t) {
    xy.insert(xy.end(), {{2 * t, 9}, {2 * t + 1, 9}, {2 * t + 1, 1}});
    if (t + 1 < teeth) xy.push_back({2 * t + 2, 1});
  }
  xy.push_back({2 * teeth - 1, 0});
  return xy;
}

/// A square spiral corridor, one unit wide, winding inwards.
std::vector<GridPoint> Spiral() {
  return {{0, 0},  {14, 0}, {14, 14}, {2, 14}, {2, 4},  {10, 4}, {10, 10}, {6, 10},
          {6, 8},  {8, 8},  {8, 6},   {4, 6},  {4, 12}, {12, 12}, {12, 2}, {0, 2}};
}

/// A saw: a sawtooth top over a flat bottom, `corners` corners in all.
std::vector<GridPoint> Saw(int corners) {
  std::vector<GridPoint> xy;
  for (int i = 0; i < corners - 2; ++i) xy.push_back({i, 1 + i % 2});
  xy.push_back({corners - 3, 0});
  xy.push_back({0, 0});
  return xy;
}

struct FamilyCase {
  const char *name;
  std::vector<GridPoint> corners;
  bool ok;        ///< false: edges cross, code 85
  int triangles;  ///< expected count; -1 when only the properties are checked
};

const std::vector<FamilyCase> &FamilyCases() {
  static const std::vector<FamilyCase> cases = {
      {"convex quad", {{0, 0}, {3, 0}, {3, 2}, {0, 2}}, true, 2},
      {"convex octagon", {{2, 0}, {4, 0}, {6, 2}, {6, 4}, {4, 6}, {2, 6}, {0, 4}, {0, 2}}, true, 6},
      {"arrow", {{0, 0}, {8, 4}, {0, 8}, {3, 4}}, true, 2},
      {"L shape", {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}}, true, 4},
      {"U shape", {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}}, true, 6},
      {"star", {{4, 0}, {5, 3}, {8, 4}, {5, 5}, {4, 8}, {3, 5}, {0, 4}, {3, 3}}, true, 6},
      {"comb", Comb(5), true, 19},
      {"spiral", Spiral(), true, 14},
      {"collinear sides", {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}}, true, 6},
      {"collinear run of five", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {2, 3}}, true, 4},
      {"sliver", {{0, 0}, {15, 1}, {15, 2}, {0, 1}}, true, 2},
      {"needle", {{0, 0}, {15, 7}, {14, 7}}, true, 1},
      {"repeated corner", {{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}, true, 2},
      {"closing repeat", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, true, 2},
      {"spike back and forth", {{0, 0}, {4, 0}, {4, 4}, {6, 6}, {4, 4}, {0, 4}}, true, 2},
      {"vertex on an edge", {{0, 0}, {8, 0}, {8, 8}, {4, 0}, {0, 8}}, true, 2},
      {"touching at a corner", {{0, 0}, {8, 0}, {4, 4}, {8, 8}, {0, 8}, {4, 4}}, true, 2},
      {"all on one line", {{0, 0}, {2, 0}, {5, 0}, {1, 0}}, true, 0},
      {"all at one point", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}, true, 0},
      {"bow-tie", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}, false, 0},
      {"pentagram", {{4, 0}, {6, 8}, {0, 3}, {8, 3}, {2, 8}}, false, 0},
      {"figure eight", {{0, 0}, {6, 6}, {6, 3}, {0, 9}, {0, 0}, {3, 1}}, false, 0},
      {"square crossing itself twice",
       {{0, 0}, {9, 9}, {9, 0}, {0, 9}, {4, 0}, {4, 9}, {0, 4}, {9, 4}}, false, 0},
  };
  return cases;
}

}  // namespace

TEST(Triangulation, FamiliesInEveryGridPlane) {
  for (const FamilyCase &c : FamilyCases()) {
    for (int plane = 0; plane < kGridPlanes; ++plane) {
      SCOPED_TRACE(std::string(c.name) + ", plane " + std::to_string(plane));
      EXPECT_EQ(CheckGridPolygon(c.corners, plane), "");
      // Off the axis planes a corner that touches an edge may read as a crossing.
      if (plane >= 4 && !IsSimple(c.corners)) continue;
      const TessRun run = Tessellate(GridPlane(c.corners, plane));
      EXPECT_EQ(run.ok, c.ok);
      if (!c.ok) {
        EXPECT_EQ(run.code, 85);
        EXPECT_TRUE(run.out.empty());
      }
      if (c.triangles >= 0) {
        EXPECT_EQ(run.Triangles(), size_t(c.triangles));
      }
    }
  }
}

TEST(Triangulation, BothWindingsFaceTheirOwnWay) {
  // The same square given counter-clockwise and clockwise: each triangle set faces the way its
  // polygon's corners run, so the two area vectors are opposite.
  std::vector<GridPoint> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const TessRun forward = Tessellate(GridPlane(square, 0));
  std::reverse(square.begin(), square.end());
  const TessRun backward = Tessellate(GridPlane(square, 0));
  ASSERT_EQ(forward.Triangles(), 2u);
  ASSERT_EQ(backward.Triangles(), 2u);
  for (const TessRun *run : {&forward, &backward}) {
    for (size_t i = 0; i < run->out.size(); i += 3) {
      const D3 a = ToD3(run->out[i]->position), b = ToD3(run->out[i + 1]->position),
               c = ToD3(run->out[i + 2]->position);
      EXPECT_EQ(Cross(Sub(b, a), Sub(c, a)).z, run == &forward ? 16.0 : -16.0);
    }
  }
}

TEST(Triangulation, RandomStarShapedPolygonsAreSimple) {
  // Corners sorted by angle around a centre make simple polygons of many shapes.
  std::mt19937 rng(7);
  for (int iteration = 0; iteration < 400; ++iteration) {
    std::vector<GridPoint> xy;
    const int n = 3 + int(rng() % 40);
    for (int i = 0; i < n; ++i) xy.push_back({int(rng() % 16), int(rng() % 16)});
    const double cx = 7.7, cy = 7.3;  // on no grid line, so no corner sits on it
    std::sort(xy.begin(), xy.end(), [&](GridPoint a, GridPoint b) {
      return std::atan2(a.second - cy, a.first - cx) < std::atan2(b.second - cy, b.first - cx);
    });
    xy.erase(std::unique(xy.begin(), xy.end()), xy.end());
    if (!IsSimple(xy)) continue;
    const int plane = iteration % kGridPlanes;
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    ASSERT_EQ(CheckGridPolygon(xy, plane), "");
  }
}

TEST(Triangulation, RandomGridPolygonsKeepTheirProperties) {
  std::mt19937 rng(11);
  for (int iteration = 0; iteration < 3000; ++iteration) {
    const int grid = 2 + int(rng() % 15);
    std::vector<GridPoint> xy(3 + rng() % 12);
    for (GridPoint &p : xy) p = {int(rng() % grid), int(rng() % grid)};
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    ASSERT_EQ(CheckGridPolygon(xy, iteration % kGridPlanes), "");
  }
}

TEST(Triangulation, LongCombsInEveryGridPlane) {
  // Teeth of random lengths stacked across the sweep: each base corner is found among the edges
  // of all the teeth below it, a dictionary of hundreds of edges. Equal lengths put tips on one
  // line; with `through` one tooth reaches across the next, and the polygon crosses itself.
  std::mt19937 rng(5);
  for (int iteration = 0; iteration < 12; ++iteration) {
    const int teeth = 120 + int(rng() % 60);
    const bool through = iteration % 3 == 2;
    std::vector<GridPoint> xy = {{0, 0}};
    for (int t = 0; t < teeth; ++t) {
      const int length = 3 + int(rng() % (iteration % 2 == 0 ? 4 : 40));
      const int top = t == teeth / 2 && through ? 2 * t + 3 : 2 * t + 1;
      xy.insert(xy.end(), {{length, 2 * t}, {length, top}, {1, 2 * t + 1}, {1, 2 * t + 2}});
    }
    xy.push_back({0, 2 * teeth});
    const int plane = iteration % kGridPlanes;
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    ASSERT_EQ(CheckGridPolygon(xy, plane), "");
    // Off the axis planes a crossing may be joined on the sweep line instead.
    if (plane >= 4 && through) continue;
    const TessRun run = Tessellate(GridPlane(xy, plane));
    EXPECT_EQ(run.ok, !through);
  }
}

TEST(Triangulation, RotatedPlanesOfEveryOrientation) {
  // An L shape turned about many axes; the plane and frame are computed, so the checks allow
  // for rounding.
  const std::vector<GridPoint> shape = {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}};
  for (int step = 0; step < 64; ++step) {
    const double yaw = step * 0.41, pitch = step * 0.73;
    const D3 u{std::cos(yaw), std::sin(yaw), 0};
    const D3 w{-std::sin(yaw) * std::cos(pitch), std::cos(yaw) * std::cos(pitch), std::sin(pitch)};
    std::vector<Vec3f> points;
    for (const auto &[x, y] : shape) {
      points.push_back({float(5 + x * u.x + y * w.x), float(-2 + x * u.y + y * w.y),
                        float(1 + x * u.z + y * w.z)});
    }
    SCOPED_TRACE("step " + std::to_string(step));
    const TessRun run = Tessellate(points);
    ASSERT_TRUE(run.ok) << run.code;
    CheckOptions options;
    options.simple = true;
    options.tolerance = 1e-5;
    EXPECT_EQ(CheckTriangles(points, run, options), "");
    EXPECT_EQ(CheckMesh(true), "");
  }
}

TEST(Triangulation, NearDegenerateSlivers) {
  // Corners a hair off one line, in float: the sweep must neither cross its own edges nor lose
  // area beyond rounding.
  const std::vector<Vec3f> slivers[] = {
      {{0, 0, 0}, {1000, 0.001f, 0}, {2000, 0, 0}, {1000, -0.001f, 0}},
      {{0, 0, 0}, {1, 1e-7f, 0}, {2, 0, 0}, {3, 1e-7f, 0}, {3, 1, 0}},
      {{0, 0, 0}, {1e6f, 1, 0}, {1e6f, 2, 0}, {1, 1, 0}},
  };
  for (const std::vector<Vec3f> &points : slivers) {
    const TessRun run = Tessellate(points);
    ASSERT_TRUE(run.ok) << run.code;
    CheckOptions options;
    options.simple = true;
    options.tolerance = 1e-4;
    EXPECT_EQ(CheckTriangles(points, run, options), "");
    EXPECT_EQ(CheckMesh(true), "");
  }
}

TEST(Triangulation, LargeSimplePolygons) {
  for (const std::vector<GridPoint> &xy : {Comb(400), Saw(2000)}) {
    SCOPED_TRACE(xy.size());
    const std::vector<Vec3f> points = Flat(xy);
    const TessRun run = Tessellate(points);
    ASSERT_TRUE(run.ok) << run.code;
    CheckOptions options;
    options.simple = true;
    EXPECT_EQ(CheckTriangles(points, run, options), "");
    EXPECT_EQ(CheckMesh(true), "");
  }
}

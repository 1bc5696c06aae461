// The tessellator object through its own interface, with a recording set of callbacks: the call
// order checks and their recovery, the callback forms, the rendering choices (fast path, fans and
// strips, independent triangles with edge flags, boundary loops, the mesh callback) and contours.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tessellator/Tessellator.h"
#include "tests/tessellator/TessTestSupport.h"

namespace {

struct Recorder {
  std::vector<std::string> events;
  std::vector<int32_t> errors;
  std::vector<std::pair<int32_t, std::vector<int>>> primitives;  ///< type, vertex indices
};

// The recorder of the current run; the callbacks do not rely on the polygon data, which the
// call-order recovery sets to null.
Recorder *gRec = nullptr;

void RecBegin(int32_t type, void *) {
  Recorder *rec = gRec;
  rec->events.push_back("begin " + std::to_string(type));
  rec->primitives.push_back({type, {}});
}
void RecFlag(int32_t flag, void *) {
  gRec->events.push_back("flag " + std::to_string(flag));
}
void RecVertex(void *data, void *) {
  Recorder *rec = gRec;
  const int index = int(reinterpret_cast<uintptr_t>(data));
  rec->events.push_back("vertex " + std::to_string(index));
  rec->primitives.back().second.push_back(index);
}
void RecEnd(void *) { gRec->events.push_back("end"); }
void RecError(int32_t code, void *) { gRec->errors.push_back(code); }

int gPlainErrors = 0;
void PlainError(int32_t) { ++gPlainErrors; }

TessMesh *gMeshSeen = nullptr;
void TakeMesh(TessMesh *mesh) { gMeshSeen = mesh; }

template <class Fn>
TessCallback Cb(Fn f) {
  return reinterpret_cast<TessCallback>(f);
}

/// A tessellator with every data callback recording; edge flags only when asked.
Tessellator *NewRecording(bool edgeFlags) {
  tess_test::StartTessellation();
  Tessellator *tess = TessNew();
  TessSetCallback(tess, kTessBeginData, Cb(RecBegin));
  TessSetCallback(tess, kTessVertexData, Cb(RecVertex));
  TessSetCallback(tess, kTessEndData, Cb(RecEnd));
  TessSetCallback(tess, kTessErrorData, Cb(RecError));
  if (edgeFlags) TessSetCallback(tess, kTessEdgeFlagData, Cb(RecFlag));
  return tess;
}

using Contour = std::vector<std::pair<float, float>>;

/// One polygon of the given contours in the z = 0 plane; vertex data is the running index.
void RunPolygon(Tessellator *tess, Recorder *rec, const std::vector<Contour> &contours) {
  gRec = rec;
  TessBeginPolygon(tess, rec);
  int index = 0;
  for (const Contour &contour : contours) {
    TessBeginContour(tess);
    for (const auto &[x, y] : contour) {
      TessAddVertex(tess, x, y, 0, reinterpret_cast<void *>(uintptr_t(index++)));
    }
    TessEndContour(tess);
  }
  TessEndPolygon(tess);
}

double TwiceArea(const Contour &c) {
  double area = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const auto [x0, y0] = c[i];
    const auto [x1, y1] = c[(i + 1) % c.size()];
    area += double(x0) * y1 - double(x1) * y0;
  }
  return area;
}

/// Twice the signed area of everything emitted, whatever the primitive types.
double EmittedArea(const Recorder &rec, const std::vector<std::pair<float, float>> &points) {
  double area = 0;
  auto add = [&](int a, int b, int c) {
    const auto [ax, ay] = points[a];
    const auto [bx, by] = points[b];
    const auto [cx, cy] = points[c];
    area += double(bx - ax) * (cy - ay) - double(by - ay) * (cx - ax);
  };
  for (const auto &[type, v] : rec.primitives) {
    for (size_t i = 0; i + 2 < v.size(); ++i) {
      if (type == kTessTriangles && i % 3 == 0) add(v[i], v[i + 1], v[i + 2]);
      if (type == kTessTriangleFan) add(v[0], v[i + 1], v[i + 2]);
      if (type == kTessTriangleStrip) {
        if (i % 2 == 0) {
          add(v[i], v[i + 1], v[i + 2]);
        } else {
          add(v[i + 1], v[i], v[i + 2]);
        }
      }
    }
  }
  return area;
}

const Contour kSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};

}  // namespace

TEST(Tessellator, WrongCallOrderIsReportedAndRecovered) {
  Tessellator *tess = NewRecording(false);
  Recorder rec;
  gRec = &rec;
  TessAddVertex(tess, 0, 0, 0, nullptr);  // dormant
  EXPECT_EQ(rec.errors, (std::vector<int32_t>{kTessMissingBeginPolygon, kTessMissingBeginContour}));
  EXPECT_EQ(tess->state, 2);
  EXPECT_EQ(tess->cacheCount, 1);
  TessAddVertex(tess, 4, 0, 0, reinterpret_cast<void *>(1));
  TessAddVertex(tess, 4, 4, 0, reinterpret_cast<void *>(2));
  rec.errors.clear();
  TessEndPolygon(tess);  // still in the contour: ends it, then tessellates
  EXPECT_EQ(rec.errors, (std::vector<int32_t>{kTessMissingEndContour}));
  EXPECT_EQ(rec.events, (std::vector<std::string>{"begin 4", "vertex 0", "vertex 1", "vertex 2", "end"}));

  Recorder dropped;
  gRec = &dropped;
  TessBeginPolygon(tess, &dropped);
  TessBeginContour(tess);
  TessAddVertex(tess, 0, 0, 0, nullptr);
  TessBeginPolygon(tess, &dropped);  // in a contour: the collected contours are dropped
  EXPECT_EQ(dropped.errors, (std::vector<int32_t>{kTessMissingEndContour, kTessMissingEndPolygon}));
  EXPECT_EQ(tess->state, 1);
  EXPECT_EQ(tess->cacheCount, 0);
  TessDelete(tess);
}

TEST(Tessellator, CallbackKindsAndForms) {
  Tessellator *tess = TessNew();
  Recorder rec;
  TessSetCallback(tess, kTessError, Cb(PlainError));
  TessSetCallback(tess, 100099, Cb(RecBegin));
  TessSetCallback(tess, 100113, Cb(RecBegin));
  EXPECT_EQ(gPlainErrors, 2);  // 100900 twice, through the plain form
  EXPECT_FALSE(TessHasRenderCallbacks(tess));
  TessSetCallback(tess, kTessErrorData, Cb(RecError));
  gRec = &rec;
  TessSetCallback(tess, 100200, nullptr);
  EXPECT_EQ(rec.errors, (std::vector<int32_t>{kTessInvalidEnum}));  // the data form wins
  EXPECT_EQ(gPlainErrors, 2);
  TessSetCallback(tess, kTessEdgeFlag, Cb(RecFlag));
  EXPECT_EQ(tess->flagBoundary, 1);
  TessSetCallback(tess, kTessEdgeFlag, nullptr);
  EXPECT_EQ(tess->flagBoundary, 0);
  TessSetCallback(tess, kTessEdgeFlagData, Cb(RecFlag));
  EXPECT_EQ(tess->flagBoundary, 1);
  TessDelete(tess);
}

TEST(Tessellator, InfiniteCoordinateIsClampedAndReportedOnce) {
  Tessellator *tess = NewRecording(false);
  Recorder rec;
  gRec = &rec;
  TessBeginPolygon(tess, &rec);
  TessBeginContour(tess);
  const float inf = std::numeric_limits<float>::infinity();
  TessAddVertex(tess, inf, -inf, 1, nullptr);
  EXPECT_EQ(rec.errors, (std::vector<int32_t>{kTessCoordinateTooLarge}));
  EXPECT_EQ(tess->cache[0].coordinates[0], 1e150);
  EXPECT_EQ(tess->cache[0].coordinates[1], -1e150);
  EXPECT_EQ(tess->cache[0].coordinates[2], 1.0);
  TessDelete(tess);
}

TEST(Tessellator, FastPathEmitsOneFan) {
  // A computed normal follows the polygon, so the fan keeps the given order; against a given
  // normal a clockwise polygon is emitted the other way round.
  Tessellator *tess = NewRecording(false);
  Recorder ccw, cw, cwAgainstNormal, triangle;
  const Contour clockwise = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
  RunPolygon(tess, &ccw, {kSquare});
  EXPECT_EQ(ccw.events, (std::vector<std::string>{"begin 6", "vertex 0", "vertex 1", "vertex 2",
                                                  "vertex 3", "end"}));
  RunPolygon(tess, &cw, {clockwise});
  EXPECT_EQ(cw.events, ccw.events);
  TessSetNormal(tess, 0, 0, 1);
  RunPolygon(tess, &cwAgainstNormal, {clockwise});
  EXPECT_EQ(cwAgainstNormal.events, (std::vector<std::string>{"begin 6", "vertex 0", "vertex 3",
                                                              "vertex 2", "vertex 1", "end"}));
  RunPolygon(tess, &triangle, {{{0, 0}, {4, 0}, {0, 4}}});
  EXPECT_EQ(triangle.primitives.front().first, kTessTriangles);
  TessDelete(tess);
}

TEST(Tessellator, EdgeFlagsGiveIndependentTrianglesAndFlagChanges) {
  Tessellator *tess = NewRecording(true);
  Recorder rec;
  const Contour arrow = {{0, 0}, {8, 4}, {0, 8}, {3, 4}, {1, 2}};
  RunPolygon(tess, &rec, {arrow});
  ASSERT_EQ(rec.primitives.size(), 1u);
  EXPECT_EQ(rec.primitives[0].first, kTessTriangles);
  EXPECT_EQ(rec.primitives[0].second.size(), 9u);
  ASSERT_GE(rec.events.size(), 3u);
  EXPECT_EQ(rec.events[1].rfind("flag", 0), 0u);  // before the first vertex
  std::string last;
  for (const std::string &event : rec.events) {
    if (event.rfind("flag", 0) != 0) continue;
    EXPECT_NE(event, last);  // only where the boundary state changes
    last = event;
  }
  EXPECT_EQ(EmittedArea(rec, arrow), TwiceArea(arrow));
  TessDelete(tess);
}

TEST(Tessellator, ConvexQuadComesOutInMeshOrder) {
  // The diagonal from corner 3 to corner 1 cuts off the triangle 3-1-2, whose face is listed
  // first and so is emitted second; each triangle starts at its face's edge, and a flag comes
  // before every corner whose following edge changes between inside (0) and boundary (1).
  Tessellator *tess = NewRecording(true);
  Recorder rec;
  RunPolygon(tess, &rec, {kSquare});
  EXPECT_EQ(rec.events, (std::vector<std::string>{
                            "begin 4", "flag 0", "vertex 1", "flag 1", "vertex 3", "vertex 0",
                            "flag 0", "vertex 3", "flag 1", "vertex 1", "vertex 2", "end"}));
  TessDelete(tess);
}

TEST(Tessellator, FansAndStripsCoverTheMeshAndNoFanAvoidsFans) {
  // A concave polygon takes the mesh path, where groups are fans and strips.
  const Contour star = {{4, 0}, {5, 3}, {8, 4}, {5, 5}, {4, 8}, {3, 5}, {0, 4}, {3, 3}};
  for (int noFan : {0, 1}) {
    Tessellator *tess = NewRecording(false);
    tess->noFan = noFan;
    Recorder rec;
    RunPolygon(tess, &rec, {star});
    EXPECT_EQ(EmittedArea(rec, star), TwiceArea(star));
    bool fans = false;
    for (const auto &primitive : rec.primitives) fans |= primitive.first == kTessTriangleFan;
    EXPECT_TRUE(noFan == 0 || !fans);
    TessDelete(tess);
  }
}

TEST(Tessellator, NestedContoursFollowTheOddRule) {
  // A square inside a square, both wound the same way: the inner one has winding 2 and stays
  // empty; wound the other way it is a hole just the same.
  const Contour inner = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
  const Contour innerReversed = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};
  for (const Contour &hole : {inner, innerReversed}) {
    Tessellator *tess = NewRecording(true);
    Recorder rec;
    RunPolygon(tess, &rec, {kSquare, hole});
    std::vector<std::pair<float, float>> all(kSquare);
    all.insert(all.end(), hole.begin(), hole.end());
    EXPECT_EQ(EmittedArea(rec, all), TwiceArea(kSquare) - 4.0 * 2);
    EXPECT_TRUE(rec.errors.empty());
    TessDelete(tess);
  }
}

TEST(Tessellator, BoundaryLoopsAndMeshCallback) {
  Tessellator *tess = NewRecording(true);
  tess->boundaryOnly = 1;
  Recorder rec;
  RunPolygon(tess, &rec, {kSquare, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}});
  ASSERT_EQ(rec.primitives.size(), 2u);
  for (const auto &[type, v] : rec.primitives) {
    EXPECT_EQ(type, kTessLineLoop);
    EXPECT_EQ(v.size(), 4u);
  }
  tess->boundaryOnly = 0;
  TessSetCallback(tess, kTessMesh, Cb(TakeMesh));
  Recorder meshRun;
  RunPolygon(tess, &meshRun, {kSquare});
  ASSERT_NE(gMeshSeen, nullptr);
  int faces = 0;
  for (TessFace *f = gMeshSeen->faceHead.next; f != &gMeshSeen->faceHead; f = f->next, ++faces) {
    EXPECT_TRUE(f->inside);
  }
  EXPECT_EQ(faces, 2);
  TessDelete(tess);
}

TEST(Tessellator, CrossingsAreReportedOncePerPolygon) {
  Tessellator *tess = NewRecording(true);
  Recorder rec;
  RunPolygon(tess, &rec, {{{0, 0}, {9, 9}, {9, 0}, {0, 9}, {4, 0}, {4, 9}, {0, 4}, {9, 4}}});
  EXPECT_EQ(rec.errors, (std::vector<int32_t>{kTessNeedCombine}));
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(tess->fatalError, 1);
  TessDelete(tess);
}

TEST(Tessellator, TemporaryEdgeThatStillBoundsARegionGivesThePolygonUp) {
  // Grid corners in the tilted plane z = x + y: rounding orders the nearly collinear edges so
  // that closing the left regions would remove a temporary edge whose twin still bounds a region.
  const int xy[][2] = {{0, 4}, {15, 15}, {6, 15}, {10, 15}, {4, 9}, {0, 4},
                       {0, 2}, {0, 9},   {0, 1},  {1, 3},   {0, 0}, {0, 9}};
  Tessellator *tess = NewRecording(true);
  Recorder rec;
  gRec = &rec;
  TessBeginPolygon(tess, &rec);
  TessBeginContour(tess);
  int index = 0;
  for (const auto &p : xy) {
    TessAddVertex(tess, float(p[0]), float(p[1]), float(p[0] + p[1]),
                  reinterpret_cast<void *>(uintptr_t(index++)));
  }
  TessEndContour(tess);
  TessEndPolygon(tess);
  EXPECT_EQ(rec.errors, (std::vector<int32_t>{kTessNeedCombine}));
  EXPECT_TRUE(rec.events.empty());
  TessDelete(tess);
}

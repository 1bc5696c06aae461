// The tessellator's building blocks on their own: mesh operations, predicates and projection, and
// the event queue.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tessellator/EventQueue.h"
#include "tessellator/TessGeometry.h"
#include "tessellator/TessMesh.h"
#include "tessellator/TessSweep.h"
#include "tessellator/Tessellator.h"
#include "tests/tessellator/TessTestSupport.h"

namespace {

int CountFaces(const TessMesh *mesh) {
  int n = 0;
  for (const TessFace *f = mesh->faceHead.next; f != &mesh->faceHead; f = f->next) ++n;
  return n;
}

int CountVertices(const TessMesh *mesh) {
  int n = 0;
  for (const TessVertex *v = mesh->vertexHead.next; v != &mesh->vertexHead; v = v->next) ++n;
  return n;
}

TessVertex At(double s, double t) {
  TessVertex v{};
  v.s = s;
  v.t = t;
  return v;
}

/// A tessellator holding one projected contour of the given points in its mesh.
Tessellator *Projected(const std::vector<std::pair<float, float>> &xy, float z) {
  tess_test::StartTessellation();
  Tessellator *tess = TessNew();
  TessBeginPolygon(tess, nullptr);
  TessBeginContour(tess);
  for (const auto &[x, y] : xy) TessAddVertex(tess, x, y, z, nullptr);
  EXPECT_TRUE(TessFlushCache(tess));
  TessProjectPolygon(tess);
  return tess;
}

/// Twice the signed (s, t) area along the half-edges of winding +1.
double ForwardArea(const TessMesh *mesh) {
  double area = 0;
  for (const TessHalfEdge *e = mesh->edgeHead.next; e != &mesh->edgeHead; e = e->next) {
    const TessHalfEdge *h = e->winding > 0 ? e : e->twin;
    area += h->origin->s * Destination(h)->t - Destination(h)->s * h->origin->t;
  }
  return area;
}


/// Where the record pools ended before a mesh was built: its records are named by their places
/// after these marks, so that two meshes built one after the other can be compared.
struct PoolMarks {
  const TessVertex *vertices;
  const TessFace *faces;
  const TessHalfEdge *halfEdges;
};

PoolMarks MarkPools() {
  PolygonTessellation *holder = tess_test::StartTessellation();
  return {holder->meshVertices.End(), holder->meshFaces.End(),
          &holder->edgePairs.End()->first};
}

/// Every list, link, position and datum of the mesh, with records named by their pool places.
std::string DescribeMesh(const TessMesh *mesh, const PoolMarks &marks) {
  auto vertex = [&](const TessVertex *v) {
    return v == &mesh->vertexHead ? std::string("vh") : "v" + std::to_string(v - marks.vertices);
  };
  auto face = [&](const TessFace *f) {
    return f == &mesh->faceHead ? std::string("fh") : "f" + std::to_string(f - marks.faces);
  };
  auto edge = [&](const TessHalfEdge *e) {
    if (e == nullptr) return std::string("none");
    if (e == &mesh->edgeHead) return std::string("eh");
    if (e == &mesh->edgeHeadTwin) return std::string("et");
    return "e" + std::to_string(e - marks.halfEdges);
  };
  std::string text;
  for (const TessVertex *v = mesh->vertexHead.next;; v = v->next) {
    text += vertex(v) + " prev " + vertex(v->prev) + " edge " + edge(v->anEdge) + " data " +
            std::to_string(reinterpret_cast<uintptr_t>(v->data)) + " at " +
            std::to_string(v->coordinates[0]) + "," + std::to_string(v->coordinates[1]) + "," +
            std::to_string(v->coordinates[2]) + "\n";
    if (v == &mesh->vertexHead) break;
  }
  for (const TessFace *f = mesh->faceHead.next;; f = f->next) {
    text += face(f) + " prev " + face(f->prev) + " edge " + edge(f->anEdge) + " inside " +
            std::to_string(f->inside) + "\n";
    if (f == &mesh->faceHead) break;
  }
  for (const TessHalfEdge *head : {&mesh->edgeHead, &mesh->edgeHeadTwin}) {
    for (const TessHalfEdge *e = head->next; e != head; e = e->next) {
      text += edge(e) + " next " + edge(e->next) + " twin " + edge(e->twin) + " onext " +
              edge(e->originNext) + " lnext " + edge(e->leftNext) + " origin " + vertex(e->origin) +
              " face " + face(e->leftFace) + " winding " + std::to_string(e->winding) +
              (e->activeRegion == nullptr ? "" : " region") + "\n";
    }
  }
  return text;
}
}  // namespace

TEST(Mesh, OneVertexContourIsASelfLoopOnTwoFaces) {
  tess_test::StartTessellation();
  TessMesh *mesh = MeshCreate();
  TessHalfEdge *e = MeshAddIsolatedEdge(mesh);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(CountVertices(mesh), 2);
  EXPECT_EQ(CountFaces(mesh), 1);
  ASSERT_TRUE(MeshSpliceEdges(e, e->twin));
  EXPECT_EQ(e->origin, e->twin->origin);
  EXPECT_NE(e->leftFace, e->twin->leftFace);
  EXPECT_EQ(CountVertices(mesh), 1);
  EXPECT_EQ(CountFaces(mesh), 2);
  // Splicing an edge with itself changes nothing.
  ASSERT_TRUE(MeshSpliceEdges(e, e));
  EXPECT_EQ(CountVertices(mesh), 1);
  EXPECT_EQ(CountFaces(mesh), 2);
  EXPECT_EQ(tess_test::CheckMesh(false), "");
}

TEST(Mesh, LoopAtOnceMatchesASelfLoopSplitOncePerVertex) {
  tess_test::StartTessellation();
  for (uint32_t count : {1u, 2u, 3u, 4u, 7u}) {
    SCOPED_TRACE(count);
    TessCacheEntry vertices[7];
    for (uint32_t i = 0; i < count; ++i) {
      vertices[i] = TessCacheEntry{{i * 1.5, i * 0.25 - 1, 2.0 + i},
                                   reinterpret_cast<void *>(uintptr_t{i + 10})};
    }
    // One vertex after the other, as a contour takes them.
    const PoolMarks splitMarks = MarkPools();
    TessMesh *split = MeshCreate();
    TessHalfEdge *e = MeshAddIsolatedEdge(split);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(MeshSpliceEdges(e, e->twin));
    for (uint32_t i = 0; i < count; ++i) {
      if (i > 0) {
        ASSERT_NE(MeshSplitEdgeAtVertex(e), nullptr);
        e = e->leftNext;
      }
      e->origin->data = vertices[i].data;
      for (int c = 0; c < 3; ++c) e->origin->coordinates[c] = vertices[i].coordinates[c];
      e->winding = 1;
      e->twin->winding = -1;
    }
    const std::string expected = DescribeMesh(split, splitMarks);
    const TessHalfEdge *splitLast = e;

    const PoolMarks loopMarks = MarkPools();
    TessMesh *loop = MeshCreate();
    const TessHalfEdge *loopLast = MeshAddLoop(loop, vertices, count);
    ASSERT_NE(loopLast, nullptr);
    EXPECT_EQ(DescribeMesh(loop, loopMarks), expected);
    EXPECT_EQ(loopLast - loopMarks.halfEdges, splitLast - splitMarks.halfEdges);
  }
}

TEST(Mesh, DiagonalSplitsAFaceBeforeItWithItsInsideFlag) {
  tess_test::StartTessellation();
  TessMesh *mesh = MeshCreate();
  TessHalfEdge *e = MeshAddIsolatedEdge(mesh);
  ASSERT_TRUE(MeshSpliceEdges(e, e->twin));
  // Three splits make a loop of four edges.
  std::vector<TessHalfEdge *> loop = {e};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(MeshSplitEdgeAtVertex(loop.back()), nullptr);
    loop.push_back(loop.back()->leftNext);
  }
  TessFace *face = loop[0]->leftFace;
  face->inside = 1;
  EXPECT_EQ(loop[3]->leftNext, loop[0]);
  TessHalfEdge *diagonal = MeshAddDiagonal(loop[1], loop[0]);
  ASSERT_NE(diagonal, nullptr);
  EXPECT_EQ(CountFaces(mesh), 3);
  EXPECT_EQ(diagonal->leftFace->next, face);
  EXPECT_EQ(diagonal->leftFace->inside, 1);
  EXPECT_NE(diagonal->leftFace, diagonal->twin->leftFace);
  EXPECT_EQ(tess_test::CheckMesh(false), "");
  // Removing the diagonal joins the two faces again.
  ASSERT_TRUE(MeshRemoveEdge(diagonal));
  EXPECT_EQ(CountFaces(mesh), 2);
  EXPECT_EQ(tess_test::CheckMesh(false), "");
}

TEST(Predicates, SweepOrderOffsetsAndCrossings) {
  const TessVertex a = At(1, 2), b = At(1, 3), c = At(1, 2), d = At(0, 9);
  EXPECT_TRUE(VertexLessOrEqual(&a, &b));
  EXPECT_FALSE(VertexLessOrEqual(&b, &a));
  EXPECT_TRUE(VertexLessOrEqual(&d, &a));
  EXPECT_TRUE(VertexCoincides(&a, &c));
  EXPECT_FALSE(VertexCoincides(&a, &b));
  // A vertical edge has no offset; otherwise positive is above.
  const TessVertex u = At(2, 0), v = At(2, 5), w = At(2, 9);
  EXPECT_EQ(EdgeOffsetAt(&u, &v, &w), 0);
  const TessVertex left = At(0, 0), mid = At(1, 3), right = At(4, 0);
  EXPECT_EQ(EdgeOffsetAt(&left, &mid, &right), 3);
  EXPECT_GT(EdgeSideOf(&left, &mid, &right), 0);
  // Edges that do not overlap in s meet halfway between the second origin and first destination.
  const TessVertex o1 = At(0, 0), d1 = At(1, 1), o2 = At(3, 0), d2 = At(4, 1);
  TessVertex crossing{};
  EdgeCrossingPoint(&o1, &d1, &o2, &d2, &crossing);
  EXPECT_EQ(crossing.s, 2);
  const TessVertex p1 = At(0, 0), q1 = At(4, 4), p2 = At(0, 4), q2 = At(4, 0);
  EdgeCrossingPoint(&p1, &q1, &p2, &q2, &crossing);
  EXPECT_EQ(crossing.s, 2);
  EXPECT_EQ(crossing.t, 2);
}

/// The region of an edge from `right` to `left`, as the sweep keeps it.
struct EdgeRegion {
  TessHalfEdge edge{}, twin{};
  ActiveRegion region{};
  EdgeRegion(TessVertex *right, TessVertex *left) {
    edge.twin = &twin;
    twin.twin = &edge;
    edge.origin = right;
    twin.origin = left;
    region.upperEdge = &edge;
  }
};

// Edges leaving one event to the right, at angles that differ from a little above the rounding of
// the slope comparison down to below it, with lengths far apart and the event far off the origin:
// whenever the pseudo-angles tell that one edge's region lies above the other's, the sweep's own
// comparison finds it so, and well separated edges are told apart.
TEST(Predicates, FanCertaintyAgreesWithTheRegionOrder) {
  tess_test::StartTessellation();
  Tessellator *tess = TessNew();
  std::mt19937_64 rng(4711);
  std::uniform_real_distribution<double> unit(0, 1);
  const double kPi = 3.14159265358979323846;
  int certain = 0, separated = 0, separatedCertain = 0;
  for (int i = 0; i < 200000; ++i) {
    const double offset = i % 3 == 0 ? 0 : std::pow(10.0, 6 * unit(rng));
    TessVertex h = At(offset * (unit(rng) - 0.5), offset * (unit(rng) - 0.5));
    double alpha = kPi * (unit(rng) - 0.5);
    if (i % 7 == 0) alpha = i % 14 == 0 ? kPi / 2 : -kPi / 2 + std::pow(10.0, -12 * unit(rng));
    const double gap = i % 2 == 0 ? std::pow(10.0, -17 + 5 * unit(rng)) : kPi * unit(rng) - alpha;
    const double beta = i % 4 == 1 ? alpha + gap : alpha - gap;
    if (beta <= -kPi / 2 || beta > kPi / 2) continue;
    const double lengthA = std::pow(10.0, 8 * unit(rng) - 3);
    const double lengthB = std::pow(10.0, 8 * unit(rng) - 3);
    TessVertex a = At(h.s + lengthA * std::cos(alpha), h.t + lengthA * std::sin(alpha));
    TessVertex b = At(h.s + lengthB * std::cos(beta), h.t + lengthB * std::sin(beta));
    if (!VertexLessOrEqual(&h, &a) || !VertexLessOrEqual(&h, &b)) continue;
    EdgeRegion regionA(&a, &h), regionB(&b, &h);
    tess->event = &h;
    const bool aboveCertain = SweepFanCertainlyAbove(&h, &a, &b);
    if (aboveCertain) {
      ++certain;
      if (SweepRegionLeq(tess, &regionA.region, &regionB.region)) {
        ADD_FAILURE() << "pair " << i << " is told above but compares below or at";
        break;
      }
    }
    if (alpha - beta > 1e-9 && alpha - beta < kPi - 1e-9) {
      ++separated;
      separatedCertain += aboveCertain ? 1 : 0;
    }
  }
  TessDelete(tess);
  EXPECT_GT(certain, 10000);
  EXPECT_GT(separatedCertain, separated * 95 / 100);
}

TEST(Projection, ComputedFrameMakesTheContourCounterClockwise) {
  const std::vector<std::pair<float, float>> ccw = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  const std::vector<std::pair<float, float>> cw = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
  Tessellator *a = Projected(ccw, 5);
  Tessellator *b = Projected(cw, 5);
  EXPECT_EQ(ForwardArea(a->mesh), 8);
  EXPECT_EQ(ForwardArea(b->mesh), 8);
  // The frames agree in s; one of the two had its t negated.
  EXPECT_EQ(a->sAxis[0], b->sAxis[0]);
  EXPECT_EQ(a->tAxis[1], -b->tAxis[1]);
  TessDelete(a);
  TessDelete(b);
}

TEST(Projection, CollinearPointsTakeTheAxisOfTheLine) {
  Tessellator *tess = Projected({{1, 2}, {2, 5}, {3, 8}}, 0);
  double normal[3];
  ComputePlaneNormal(tess, normal);
  EXPECT_EQ(normal[0], 0);
  EXPECT_EQ(normal[1], 1);
  EXPECT_EQ(normal[2], 0);
  TessDelete(tess);
}

TEST(EventQueue, FrontAndHeapOrderRemovalAndCapacity) {
  tess_test::StartTessellation();
  EventQueue *queue = EventQueueCreate(nullptr);
  ASSERT_NE(queue, nullptr);
  std::vector<TessVertex> front = {At(3, 0), At(1, 0), At(2, 0), At(1, 0), At(0, 5)};
  std::vector<int32_t> handles;
  for (TessVertex &v : front) handles.push_back(EventQueueInsert(queue, &v));
  for (int32_t h : handles) EXPECT_LT(h, 0);
  ASSERT_EQ(EventQueueSortFront(queue), 1);
  EventQueueRemove(queue, handles[4]);  // the current minimum
  EXPECT_EQ(EventQueueMinimum(queue)->s, 1);
  TessVertex tie = At(1, 0);
  const int32_t tieHandle = EventQueueInsert(queue, &tie);
  EXPECT_GT(tieHandle, 0);
  EXPECT_EQ(EventQueueExtractMin(queue), &tie);  // ties go to the heap
  TessVertex *next = EventQueueExtractMin(queue);
  EXPECT_TRUE(next == &front[1] || next == &front[3]);
  EventQueueRemove(queue, handles[2]);
  EXPECT_EQ(EventQueueExtractMin(queue)->s, 1);
  EXPECT_EQ(EventQueueExtractMin(queue), &front[0]);
  EXPECT_EQ(EventQueueExtractMin(queue), nullptr);
  EXPECT_EQ(EventQueueMinimum(queue), nullptr);

  // The heap holds 0x2000 vertices; the next is refused.
  std::vector<TessVertex> many(0x2001);
  for (size_t i = 0; i < many.size(); ++i) many[i] = At(double(i % 97), double(i));
  for (int i = 0; i < 0x2000; ++i) ASSERT_NE(EventQueueInsert(queue, &many[i]), kEventHandleInvalid);
  EXPECT_EQ(EventQueueInsert(queue, &many[0x2000]), kEventHandleInvalid);
}

TEST(EventQueue, ExtractsInSweepOrder) {
  tess_test::StartTessellation();
  EventQueue *queue = EventQueueCreate(nullptr);
  std::vector<TessVertex> front(3000), later(500);
  for (size_t i = 0; i < front.size(); ++i) front[i] = At(double((i * 7919) % 61), double(i % 13));
  for (size_t i = 0; i < later.size(); ++i) later[i] = At(double((i * 31) % 67), double(i % 5));
  for (TessVertex &v : front) EventQueueInsert(queue, &v);
  ASSERT_EQ(EventQueueSortFront(queue), 1);
  for (TessVertex &v : later) EventQueueInsert(queue, &v);
  const TessVertex *previous = nullptr;
  size_t count = 0;
  while (const TessVertex *v = EventQueueExtractMin(queue)) {
    ASSERT_TRUE(previous == nullptr || VertexLessOrEqual(previous, v));
    previous = v;
    ++count;
  }
  EXPECT_EQ(count, front.size() + later.size());
}

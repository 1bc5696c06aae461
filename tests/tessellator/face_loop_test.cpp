// Face loops that split and join: the faces, their places in the face list and their fields come
// out the same whichever side of the loop is the shorter one.
#include <gtest/gtest.h>

#include <algorithm>
#include <algorithm>
#include <set>
#include <vector>

#include "tessellator/TessMesh.h"
#include "tests/tessellator/TessTestSupport.h"

namespace {

/// The number of half-edges in e's loop, or -1 when one of them names another face.
int LoopSize(const TessHalfEdge *e) {
  int n = 0;
  const TessHalfEdge *h = e;
  do {
    if (h->leftFace != e->leftFace) return -1;
    ++n;
    h = h->leftNext;
  } while (h != e);
  return n;
}

/// Every face of the list bounds the loop of its edge, and every half-edge names a listed face.
bool FacesAgree(const TessMesh *mesh) {
  std::set<const TessFace *> faces;
  for (const TessFace *f = mesh->faceHead.next; f != &mesh->faceHead; f = f->next) {
    if (f->next->prev != f || f->anEdge->leftFace != f || LoopSize(f->anEdge) < 0) return false;
    faces.insert(f);
  }
  for (const TessHalfEdge *e = mesh->edgeHead.next; e != &mesh->edgeHead; e = e->next) {
    if (faces.count(e->leftFace) == 0 || faces.count(e->twin->leftFace) == 0) return false;
  }
  return true;
}

/// A loop of `count` half-edges between two other faces of the face list.
std::vector<TessHalfEdge *> LoopBetweenFaces(TessMesh *mesh, int count) {
  EXPECT_NE(MeshAddIsolatedEdge(mesh), nullptr);
  TessHalfEdge *e = MeshAddIsolatedEdge(mesh);
  EXPECT_TRUE(MeshSpliceEdges(e, e->twin));
  std::vector<TessHalfEdge *> loop = {e};
  for (int i = 1; i < count; ++i) {
    EXPECT_NE(MeshSplitEdgeAtVertex(loop.back()), nullptr);
    loop.push_back(loop.back()->leftNext);
  }
  EXPECT_NE(MeshAddIsolatedEdge(mesh), nullptr);
  return loop;
}

}  // namespace

// A diagonal from loop[0]'s end to loop[cut]'s start leaves the old face's loop of `cut` half-edges
// (through the diagonal's twin) and a new loop of 26 - cut (through the diagonal), so the cuts
// cover the old side much shorter, a little shorter, a tie, a little longer and longer; removing
// the diagonal joins the two again. Each cut also follows a split and a join of another long loop
// in which the old and the kept side were the shorter ones, which the next long split and join
// then walk first.
TEST(FaceLoops, SplitAndJoinKeepPlacesAndFieldsOnEitherShorterSide) {
  tess_test::StartTessellation();
  for (bool afterShorterOld : {false, true}) {
    for (int cut : {2, 5, 8, 9, 13, 15, 20}) {
      SCOPED_TRACE(testing::Message() << cut << (afterShorterOld ? " after shorter old" : ""));
      TessMesh *mesh = MeshCreate();
      std::vector<TessHalfEdge *> loop = LoopBetweenFaces(mesh, 24);
      if (afterShorterOld) {
        std::vector<TessHalfEdge *> other = LoopBetweenFaces(mesh, 20);
        TessHalfEdge *d = MeshAddDiagonal(other[0], other[5]);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(LoopSize(d->twin), 5);
        ASSERT_TRUE(MeshRemoveEdge(d));
      }
      TessFace *face = loop[0]->leftFace;
      TessFace *before = face->prev;
      TessFace *after = face->next;
      face->inside = 1;
      face->marked = 1;

      TessHalfEdge *diagonal = MeshAddDiagonal(loop[0], loop[cut]);
      ASSERT_NE(diagonal, nullptr);
      TessFace *cutOff = diagonal->leftFace;
      TessFace *kept = diagonal->twin->leftFace;
      EXPECT_EQ(LoopSize(diagonal), 26 - cut);
      EXPECT_EQ(LoopSize(diagonal->twin), cut);
      // The new face goes just before the old one and inherits its inside flag; the old one keeps
      // its place, its fields and the diagonal's twin as its edge.
      EXPECT_EQ(before->next, cutOff);
      EXPECT_EQ(cutOff->next, kept);
      EXPECT_EQ(kept->next, after);
      EXPECT_EQ(after->prev, kept);
      EXPECT_EQ(cutOff->inside, 1);
      EXPECT_EQ(cutOff->marked, 0);
      EXPECT_EQ(cutOff->trail, nullptr);
      EXPECT_EQ(cutOff->anEdge, diagonal);
      EXPECT_EQ(kept->marked, 1);
      EXPECT_EQ(kept->anEdge, diagonal->twin);
      EXPECT_TRUE(FacesAgree(mesh));

      // The diagonal's face goes; the face on its right keeps its place and fields.
      cutOff->inside = 0;
      TessHalfEdge *rest = diagonal->twin->leftNext;
      ASSERT_TRUE(MeshRemoveEdge(diagonal));
      TessFace *joined = rest->leftFace;
      EXPECT_EQ(LoopSize(rest), 24);
      EXPECT_EQ(before->next, joined);
      EXPECT_EQ(joined->next, after);
      EXPECT_EQ(after->prev, joined);
      EXPECT_EQ(joined->inside, 1);
      EXPECT_EQ(joined->marked, 1);
      EXPECT_EQ(joined->anEdge->leftFace, joined);
      EXPECT_TRUE(FacesAgree(mesh));
    }
  }
}

namespace {

/// What a face of the list holds: its edge and inside flag, and the half-edges of the mesh that
/// name it, all by their places among the pairs from `first` on. Removed edges keep whatever
/// labels they had and are left out.
struct FaceContents {
  long anEdge;
  int32_t inside;
  std::vector<long> loop;
  bool operator==(const FaceContents &) const = default;
};

std::vector<FaceContents> ListFaces(const TessMesh *mesh, const TessEdgePair *first) {
  const TessHalfEdge *base = &first->first;
  std::vector<FaceContents> faces;
  for (const TessFace *f = mesh->faceHead.next; f != &mesh->faceHead; f = f->next) {
    FaceContents c{f->anEdge - base, f->inside, {}};
    for (const TessHalfEdge *e = mesh->edgeHead.next; e != &mesh->edgeHead; e = e->next) {
      if (e->leftFace == f) c.loop.push_back(e - base);
      if (e->twin->leftFace == f) c.loop.push_back(e->twin - base);
    }
    std::sort(c.loop.begin(), c.loop.end());
    faces.push_back(c);
  }
  return faces;
}

/// A loop of 160 edges between two other faces, then `steps` splices, removals and splits of
/// edges picked by a fixed sequence; with `stretch`, inside MeshDeferLabels / MeshSettleLabels.
/// With `detach`, some splices instead take an edge off its origin, so that removals also meet
/// edges with an end that has no other edge. Returns whether the labels were deferred at some
/// point, and the faces and pools after.
struct RandomRun {
  bool deferred = false;
  std::vector<FaceContents> faces;
  uint64_t faceRecords = 0;
  uint64_t vertexRecords = 0;
};

RandomRun RunRandomSplices(bool stretch, int steps, bool detach) {
  // A polygon empties the record pools first, so that each run has them all, whatever ran before.
  EXPECT_TRUE(tess_test::Tessellate({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).ok);
  PolygonTessellation *holder = tess_test::StartTessellation();
  const uint64_t faces0 = holder->meshFaces.Size();
  const uint64_t vertices0 = holder->meshVertices.Size();
  TessEdgePair *first = holder->edgePairs.End();
  TessMesh *mesh = MeshCreate();
  std::vector<TessHalfEdge *> loop = LoopBetweenFaces(mesh, 160);
  std::vector<TessHalfEdge *> live;
  for (TessEdgePair *p = first; p != holder->edgePairs.End(); ++p) live.push_back(&p->first);
  RandomRun run;
  if (stretch) MeshDeferLabels();
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < steps; ++i) {
    const uint32_t kind = next(20);
    TessHalfEdge *a = live[next(uint32_t(live.size()))];
    if (next(2) == 1) a = a->twin;
    if (kind == 0 && live.size() > 8) {
      EXPECT_TRUE(MeshRemoveEdge(a));
      live.erase(std::find(live.begin(), live.end(), a < a->twin ? a : a->twin));
    } else if (kind == 1) {
      TessHalfEdge *n = MeshSplitEdgeAtVertex(a);
      EXPECT_NE(n, nullptr);
      live.push_back(n < n->twin ? n : n->twin);
    } else if (detach && kind <= 4) {
      EXPECT_TRUE(MeshSpliceEdges(OriginPrev(a), a));
    } else {
      TessHalfEdge *b = live[next(uint32_t(live.size()))];
      if (next(2) == 1) b = b->twin;
      EXPECT_TRUE(MeshSpliceEdges(a, b));
    }
    run.deferred = run.deferred || gMeshLabelStretch.mode == kLabelsDeferred;
  }
  if (stretch) MeshSettleLabels();
  EXPECT_TRUE(FacesAgree(mesh));
  run.faces = ListFaces(mesh, first);
  run.faceRecords = holder->meshFaces.Size() - faces0;
  run.vertexRecords = holder->meshVertices.Size() - vertices0;
  (void)loop;
  return run;
}

}  // namespace

// Splices that join and split long loops again and again: within a stretch the labels are kept
// aside once the relabelling has cost more than the mesh's size, and the faces, their order,
// their fields and loops, and the records taken come out as without it.
TEST(FaceLoops, DeferredLabelsGiveTheSameFaces) {
  const struct {
    int steps;
    bool detach;
  } cases[] = {{60, false}, {400, false}, {3000, false}, {400, true}, {3000, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.steps << (c.detach ? " with detaching" : ""));
    const RandomRun plain = RunRandomSplices(false, c.steps, c.detach);
    const RandomRun deferred = RunRandomSplices(true, c.steps, c.detach);
    EXPECT_FALSE(plain.deferred);
    EXPECT_TRUE(deferred.deferred);
    EXPECT_EQ(plain.faceRecords, deferred.faceRecords);
    EXPECT_EQ(plain.vertexRecords, deferred.vertexRecords);
    EXPECT_TRUE(plain.faces == deferred.faces);
  }
}

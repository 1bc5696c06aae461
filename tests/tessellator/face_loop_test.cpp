// Face loops that split and join: the faces, their places in the face list and their fields come
// out the same whichever side of the loop is the shorter one.
#include <gtest/gtest.h>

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
// cover the old side much shorter, a little shorter, a tie and longer; removing the diagonal joins
// the two again.
TEST(FaceLoops, SplitAndJoinKeepPlacesAndFieldsOnEitherShorterSide) {
  tess_test::StartTessellation();
  for (int cut : {2, 5, 8, 9, 13, 20}) {
    SCOPED_TRACE(cut);
    TessMesh *mesh = MeshCreate();
    std::vector<TessHalfEdge *> loop = LoopBetweenFaces(mesh, 24);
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

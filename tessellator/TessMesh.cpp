#include "tessellator/TessMesh.h"

#include "tessellator/PolygonTessellation.h"
#include "tessellator/Tessellator.h"

namespace {

// The first half-edge of a pair is the one stored first in it.
TessHalfEdge *FirstOfPair(TessHalfEdge *e) { return e->twin < e ? e->twin : e; }

}  // namespace

/// A new edge pair inserted in the edge list just before the pair of `nextEdge`; both halves
/// form a loop of their own and have no origin or face yet. Null when no pair is left.
static TessHalfEdge *MeshNewEdgePair(TessHalfEdge *nextEdge) {
  TessEdgePair *pair = AllocTessEdgePairToFill();
  if (pair == nullptr) return nullptr;
  TessHalfEdge *e = &pair->first;
  TessHalfEdge *twin = &pair->second;
  nextEdge = FirstOfPair(nextEdge);
  // The list runs forward through first halves and backward through second halves.
  TessHalfEdge *prevSecond = nextEdge->twin->next;
  twin->next = prevSecond;
  prevSecond->twin->next = e;
  e->next = nextEdge;
  nextEdge->twin->next = twin;

  e->twin = twin;
  e->originNext = e;
  e->leftNext = twin;
  e->origin = nullptr;
  e->leftFace = nullptr;
  e->winding = 0;
  e->activeRegion = nullptr;

  twin->twin = e;
  twin->originNext = twin;
  twin->leftNext = e;
  twin->origin = nullptr;
  twin->leftFace = nullptr;
  twin->winding = 0;
  twin->activeRegion = nullptr;
  return e;
}

/// Exchanges the origin-next successors of `a` and `b` and repairs the left-next links, so that
/// two rings become one or one ring becomes two.
static void MeshExchangeRings(TessHalfEdge *a, TessHalfEdge *b) {
  TessHalfEdge *a1 = a->originNext;
  TessHalfEdge *b1 = b->originNext;
  a1->twin->leftNext = b;
  b1->twin->leftNext = a;
  a->originNext = b1;
  b->originNext = a1;
}

/// Makes `origin` (may be null) the origin of every half-edge of edge's ring.
static void SetRingOrigin(TessHalfEdge *edge, TessVertex *origin) {
  TessHalfEdge *e = edge;
  do {
    e->origin = origin;
    e = e->originNext;
  } while (e != edge);
}

/// Inserts `vertex` just before `nextVertex` and makes it the origin of edge's whole ring.
static void MeshLinkVertex(TessVertex *vertex, TessHalfEdge *edge, TessVertex *nextVertex) {
  TessVertex *prevVertex = nextVertex->prev;
  vertex->prev = prevVertex;
  prevVertex->next = vertex;
  vertex->next = nextVertex;
  nextVertex->prev = vertex;
  vertex->anEdge = edge;
  vertex->data = nullptr;
  SetRingOrigin(edge, vertex);
}

/// Inserts `face` just before `nextFace`, copying its inside flag, with `edge` as its edge; the
/// loop's half-edges are left to the caller.
static void InsertFace(TessFace *face, TessHalfEdge *edge, TessFace *nextFace) {
  TessFace *prevFace = nextFace->prev;
  face->prev = prevFace;
  prevFace->next = face;
  face->next = nextFace;
  nextFace->prev = face;
  face->anEdge = edge;
  face->data = nullptr;
  face->trail = nullptr;
  face->marked = 0;
  face->inside = nextFace->inside;
}

/// Inserts `face` just before `nextFace`, copying its inside flag, and makes it the left face of
/// edge's whole loop.
static void MeshLinkFace(TessFace *face, TessHalfEdge *edge, TessFace *nextFace) {
  InsertFace(face, edge, nextFace);
  TessHalfEdge *e = edge;
  do {
    e->leftFace = face;
    e = e->leftNext;
  } while (e != edge);
}

/// Unlinks the pair of `edge` from the edge list.
static void MeshUnlinkEdge(TessHalfEdge *edge) {
  edge = FirstOfPair(edge);
  TessHalfEdge *nextEdge = edge->next;
  TessHalfEdge *prevSecond = edge->twin->next;
  nextEdge->twin->next = prevSecond;
  prevSecond->twin->next = nextEdge;
}

/// Gives every half-edge of the vertex's ring `newOrigin` (may be null) and unlinks the vertex.
static void MeshUnlinkVertex(TessVertex *vertex, TessVertex *newOrigin) {
  SetRingOrigin(vertex->anEdge, newOrigin);
  vertex->prev->next = vertex->next;
  vertex->next->prev = vertex->prev;
}

/// Gives every half-edge of the face's loop `newFace` (may be null) and unlinks the face.
static void MeshUnlinkFace(TessFace *face, TessFace *newFace) {
  TessHalfEdge *start = face->anEdge;
  TessHalfEdge *e = start;
  do {
    e->leftFace = newFace;
    e = e->leftNext;
  } while (e != start);
  face->prev->next = face->next;
  face->next->prev = face->prev;
}

namespace {

/// A walk along a long loop. The half-edges of a contour's edges are stored in loop order, so the
/// next one along a loop lies mostly as far from this one in memory as this one from the one
/// before: a step takes that address as the next and checks it against the stored link, so that
/// the next step's loads need not wait for this one's. Another distance is taken at a mismatch.
struct LoopWalk {
  uintptr_t stride = 2 * sizeof(TessHalfEdge);

  TessHalfEdge *Next(TessHalfEdge *e) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(e);
    const uintptr_t next = reinterpret_cast<uintptr_t>(e->leftNext);
    const uintptr_t guess = at + stride;
    // A copy hidden from the compiler, which would otherwise take the loaded link for it.
    uintptr_t predicted = guess;
    asm("" : "+r"(predicted));
    if (next == guess) [[likely]] return reinterpret_cast<TessHalfEdge *>(predicted);
    stride = next - at;
    return reinterpret_cast<TessHalfEdge *>(next);
  }
};

}  // namespace

/// Makes `face` the left face of the half-edges from `first` up to `last` (exclusive) along
/// their loop; the whole loop when they are the same.
static void RelabelLoop(TessHalfEdge *first, TessHalfEdge *last, TessFace *face) {
  TessHalfEdge *e = first;
  LoopWalk walk;
  do {
    e->leftFace = face;
    e = walk.Next(e);
  } while (e != last);
}

/// RelabelLoop of the half-edges from `a` up to `aLast` with `aFace` and of those from `b` up to
/// `bLast` with `bFace`, in two loops that share no half-edge: the two walks go in step.
static void RelabelTwoLoops(TessHalfEdge *a, TessHalfEdge *aLast, TessFace *aFace, TessHalfEdge *b,
                            TessHalfEdge *bLast, TessFace *bFace) {
  LoopWalk aWalk;
  LoopWalk bWalk;
  for (;;) {
    a->leftFace = aFace;
    a = aWalk.Next(a);
    b->leftFace = bFace;
    b = bWalk.Next(b);
    if (a == aLast) break;
    if (b == bLast) {
      RelabelLoop(a, aLast, aFace);
      return;
    }
  }
  for (; b != bLast; b = bWalk.Next(b)) b->leftFace = bFace;
}

// Labels held back. Where one event splits and joins the same long loops again and again (many
// edges on one line, all meeting at one vertex), even the shorter sides are long, and their labels
// move back and forth. Within a stretch that the sweep marks with MeshDeferLabels and
// MeshSettleLabels, once the relabelling there has walked half as many half-edges as the mesh
// holds, the loops are kept instead as splay trees over their half-edges in loop order, each
// tree's root naming the loop's face: a join, a split or a relabelling of a whole loop then costs
// a few rotations. A join or split is decided, as with labels, by comparing the two loops' faces,
// and the face records, their order in the list and their fields follow the plain rule, so that
// the faces come out the same. A tree is built for a loop when an operation first touches it;
// MeshSettleLabels writes the labels back. Removed edges keep stale labels either way.

namespace {

/// Half-edges that the edge-pair pool can hold.
constexpr uint32_t kTreeNodes = 2 * 8192;
/// A stretch defers the labels only past this many relabelling steps, and past half the mesh's
/// size.
constexpr uint32_t kDeferAfterSteps = 1024;

/// A half-edge's place in the tree of its loop.
struct TreeNode {
  int32_t up;      ///< the parent, or -1 at the root
  int32_t kid[2];  ///< the children before and after it in loop order, or -1
  int32_t face;    ///< at the root: the loop's face, as its place in the face pool (-1: none)
};

struct LoopTrees {
  uint32_t stamp;        ///< the nodes whose stamp is this one are in a tree
  uint32_t trackedCount;
  TessHalfEdge *base;    ///< the half-edge of node 0: the first of the edge-pair pool
  TessFace *faceBase;    ///< the first record of the face pool
  /// The nodes from slot 1 on; slot 0 stands for "none" (-1), so that links to none may be
  /// written like any other: nothing reads what it holds.
  TreeNode slots[kTreeNodes + 1];
  uint32_t stamps[kTreeNodes];
  int32_t tracked[kTreeNodes];
  int32_t pending[kTreeNodes];  ///< the nodes that a walk over a tree has still to visit
};

LoopTrees gTrees;

}  // namespace

MeshLabelStretch gMeshLabelStretch;

/// Counts relabelling steps of a long loop in a stretch, and defers the labels from the next
/// operation on once they reach half the mesh's half-edges.
static void NoteLongLoop(uint32_t steps) {
  gMeshLabelStretch.steps += steps;
  if (gMeshLabelStretch.steps < kDeferAfterSteps) return;
  PolygonTessellation *holder = GetPolygonTessellation();
  const uint64_t halfEdges = 2 * holder->edgePairs.Size();
  if (2 * uint64_t{gMeshLabelStretch.steps} >= halfEdges && halfEdges <= kTreeNodes) {
    gMeshLabelStretch.mode = kLabelsDeferNext;
  }
}

/// Labels the half-edges of a long loop from `e` on with `face`, walking the loop through `other`
/// in step, until the first loop ends at `edge` or the other one at `other`; returns where the
/// first walk stopped. Within a stretch it counts its steps.
static TessHalfEdge *RelabelInStep(TessFace *face, TessHalfEdge *edge, TessHalfEdge *e,
                                   TessHalfEdge *other) {
  TessHalfEdge *o = other;
  LoopWalk eWalk;
  LoopWalk oWalk;
  if (gMeshLabelStretch.mode != kLabelsWatched) {
    for (;;) {
      e->leftFace = face;
      e = eWalk.Next(e);
      if (e == edge) return e;
      o = oWalk.Next(o);
      if (o == other) return e;
    }
  }
  // Counted by pairs of steps, so that the count costs the walk little.
  uint32_t pairs = 0;
  for (;; ++pairs) {
    e->leftFace = face;
    e = eWalk.Next(e);
    if (e == edge) break;
    o = oWalk.Next(o);
    if (o == other) break;
    e->leftFace = face;
    e = eWalk.Next(e);
    if (e == edge) break;
    o = oWalk.Next(o);
    if (o == other) break;
  }
  NoteLongLoop(2 * pairs);
  return e;
}

// A loop that splits or joins walks only its shorter side, give or take kShortLoop half-edges. The
// faces are defined by the plain rule: on a split the new face takes the loop of the given edge, on
// a join the face of the gone loop is unlinked. That loop is labelled first; past kShortLoop
// half-edges the other loop is walked in step, and when it ends first, the labels are taken back
// and the two face records trade roles: each then holds the list place, fields and loop that the
// other would hold under the plain rule, so the face list, the faces' fields and the loops are
// those of the plain rule. Where the other loop is guessed to be the shorter one (LoopGuess), it is
// labelled first instead, for the trade, and the labels are taken back when it is the longer one; a
// stretch still counts the steps of the plain walk. Only which pool record names which face
// differs, and nothing reads a face record's pool place. No caller keeps a face pointer across a
// split or join, except the face walks that take the next face first: a split only adds a face
// before the one being cut, and a join that drops a face of two half-edges (the two-edge face
// sweep) relabels that face itself, as it is shorter than kShortLoop.

/// Loops of up to this many half-edges are relabelled without measuring the other side, so that
/// the small faces of ordinary polygons pay nothing for the measuring.
constexpr uint32_t kShortLoop = 8;
static_assert(kShortLoop >= 2, "a two-edge face that joins another is relabelled itself");

/// Which loop of a long split or join is likely the shorter one: the loop walked first is that
/// one's, so that a sweep that cuts and joins the same long loops on every event walks each
/// shorter loop once. Guessed from the last outcome: the one that followed it the last time, so
/// that a run of one outcome and two outcomes in turn (a long cut and a short one per turn of a
/// wound contour) are both guessed right.
struct LoopGuess {
  bool after[2];  ///< per outcome: the one that followed it last time
  bool last;

  bool Next() const { return after[last]; }
  void Take(bool outcome) {
    after[last] = outcome;
    last = outcome;
  }
};

struct LongLoopGuess {
  LoopGuess split;  ///< true: other's loop was shorter
  LoopGuess join;   ///< true: kept's loop was shorter
};
LongLoopGuess gLongLoopGuess;

/// Whether a long split or join starts on the loop that it keeps as it is under the plain rule.
/// Within a deferring stretch the loops are not walked.
static bool GuessTrade(bool trades) {
  return trades && gMeshLabelStretch.mode <= kLabelsWatched;
}

/// The steps that the counting walk of RelabelInStep notes when its first loop ends `rest` steps
/// on (0: more than `others` steps on) and the other loop after `others` steps: it stops at the
/// first end it meets, checking its first loop before the other at each step, and counts pairs of
/// steps of both.
static uint32_t PlainWalkSteps(uint32_t rest, uint32_t others) {
  const uint32_t stop = rest != 0 && 2 * rest - 1 < 2 * others ? 2 * rest - 1 : 2 * others;
  return 2 * ((stop - 1) / 4);
}

/// RelabelInStep(face, first, first, from), labelling the loop through `first` whole, in step
/// with the loop through `from`: the walk that a guessed trade takes, of the loops the plain walk
/// RelabelInStep(face, fromEnd, from, first) takes the other way round. Returns where the first
/// walk stopped. Within a stretch it notes the plain walk's count, from the lengths it finds.
static TessHalfEdge *RelabelFromOther(TessFace *face, TessHalfEdge *first, TessHalfEdge *from,
                                      TessHalfEdge *fromEnd) {
  if (gMeshLabelStretch.mode != kLabelsWatched) return RelabelInStep(face, first, first, from);
  TessHalfEdge *a = first;
  TessHalfEdge *b = from;
  LoopWalk aWalk;
  LoopWalk bWalk;
  uint32_t steps = 0;
  uint32_t rest = 0;  // the steps from `from` to fromEnd, once passed
  for (;;) {
    a->leftFace = face;
    a = aWalk.Next(a);
    ++steps;
    if (a == first) break;
    b = bWalk.Next(b);
    rest = b == fromEnd ? steps : rest;
    if (b == from) break;
  }
  if (a == first) {
    // The first loop has `steps` half-edges; the other's walk stopped a step short of that.
    if (rest == 0 && b->leftNext == fromEnd) rest = steps;
    NoteLongLoop(PlainWalkSteps(rest, steps));
  } else {
    // The other loop ended first, past fromEnd: the plain walk ends there, before its other loop.
    NoteLongLoop(PlainWalkSteps(rest, steps + 1));
  }
  return a;
}

/// The trading split: the old record, which edge's half-edges name, becomes the new face, and
/// the new record, which other's half-edges name, takes the old face's place and fields after it.
static void TradeSplitFaces(TessFace *face, TessHalfEdge *edge, TessFace *oldFace) {
  *face = *oldFace;
  face->prev = oldFace;
  face->next->prev = face;
  oldFace->next = face;
  oldFace->anEdge = edge;
  oldFace->data = nullptr;
  oldFace->trail = nullptr;
  oldFace->marked = 0;
}

/// SplitLongLoop guessing that other's loop is the shorter: it is labelled `face` first, in step
/// with edge's loop from `e`.
static void SplitLongLoopFromOther(TessFace *face, TessHalfEdge *edge, TessHalfEdge *e,
                                   TessFace *oldFace, TessHalfEdge *other) {
  TessHalfEdge *o = RelabelFromOther(face, other, e, edge);
  if (o == other) {
    gLongLoopGuess.split.Take(true);
    RelabelLoop(edge, e, oldFace);
    TradeSplitFaces(face, edge, oldFace);
    return;
  }
  gLongLoopGuess.split.Take(false);
  RelabelTwoLoops(other, o, oldFace, e, edge, face);
  InsertFace(face, edge, oldFace);
}

/// MeshSplitFace past the first kShortLoop half-edges of edge's loop, which already name `face`;
/// `e` is the next one. When other's loop is the shorter one, edge's half-edges name the old
/// record again, the new record takes the old face's place and fields after it, and the old
/// record becomes the new face.
[[gnu::noinline]] static void SplitLongLoop(TessFace *face, TessHalfEdge *edge, TessHalfEdge *e,
                                            TessFace *oldFace, TessHalfEdge *other) {
  if (GuessTrade(gLongLoopGuess.split.Next())) {
    SplitLongLoopFromOther(face, edge, e, oldFace, other);
    return;
  }
  e = RelabelInStep(face, edge, e, other);
  if (e == edge) {
    gLongLoopGuess.split.Take(false);
    InsertFace(face, edge, oldFace);
    return;
  }
  gLongLoopGuess.split.Take(true);
  RelabelTwoLoops(edge, e, oldFace, other, other, face);
  TradeSplitFaces(face, edge, oldFace);
}

/// One loop has become two: `face` (new) becomes the left face of edge's loop, just before
/// `oldFace`, which keeps the loop through `other`.
[[gnu::noinline]] static void MeshSplitFace(TessFace *face, TessHalfEdge *edge, TessFace *oldFace,
                          TessHalfEdge *other) {
  TessHalfEdge *e = edge;
  // Kept as a loop, so that the inlined steps stay as small as before.
#pragma GCC unroll 1
  for (uint32_t k = 0; k < kShortLoop; ++k) {
    e->leftFace = face;
    e = e->leftNext;
    if (e == edge) {
      InsertFace(face, edge, oldFace);
      return;
    }
  }
  SplitLongLoop(face, edge, e, oldFace, other);
}

/// Unlinks `face` from the face list.
static void RemoveFace(TessFace *face) {
  face->prev->next = face->next;
  face->next->prev = face->prev;
}

/// The trading join: the gone record, which both loops' half-edges name, takes the kept face's
/// place and fields, and the kept record is unlinked.
static void TradeJoinFaces(TessFace *kept, TessFace *gone) {
  RemoveFace(gone);
  TessFace *prevFace = kept->prev;
  TessFace *nextFace = kept->next;
  *gone = *kept;
  prevFace->next = gone;
  nextFace->prev = gone;
}

/// JoinLongLoop guessing that kept's loop is the shorter: it is labelled `gone` first, in step
/// with gone's loop from `e`.
static void JoinLongLoopFromKept(TessHalfEdge *goneEdge, TessHalfEdge *e, TessHalfEdge *keptEdge,
                                 TessFace *kept, TessFace *gone) {
  TessHalfEdge *k = RelabelFromOther(gone, keptEdge, e, goneEdge);
  if (k == keptEdge) {
    gLongLoopGuess.join.Take(true);
    RelabelLoop(goneEdge, e, gone);
    TradeJoinFaces(kept, gone);
    return;
  }
  gLongLoopGuess.join.Take(false);
  RelabelTwoLoops(keptEdge, k, kept, e, goneEdge, kept);
  RemoveFace(gone);
}

/// MeshJoinFaces past the first kShortLoop half-edges of gone's loop, which already name kept's
/// face; `e` is the next one. When kept's loop is the shorter one, the half-edges of both loops
/// name the gone record, which TradeJoinFaces puts in kept's place.
[[gnu::noinline]] static void JoinLongLoop(TessHalfEdge *goneEdge, TessHalfEdge *e,
                                           TessHalfEdge *keptEdge) {
  TessFace *kept = keptEdge->leftFace;
  TessFace *gone = e->leftFace;
  if (GuessTrade(gLongLoopGuess.join.Next())) {
    JoinLongLoopFromKept(goneEdge, e, keptEdge, kept, gone);
    return;
  }
  e = RelabelInStep(kept, goneEdge, e, keptEdge);
  if (e == goneEdge) {
    gLongLoopGuess.join.Take(false);
    RemoveFace(gone);
    return;
  }
  gLongLoopGuess.join.Take(true);
  RelabelTwoLoops(goneEdge, e, gone, keptEdge, keptEdge, gone);
  TradeJoinFaces(kept, gone);
}

/// Two loops have become one: the face of gone's loop is unlinked and its half-edges take the
/// face of kept's loop.
[[gnu::noinline]] static void MeshJoinFaces(TessHalfEdge *goneEdge, TessHalfEdge *keptEdge) {
  TessFace *kept = keptEdge->leftFace;
  TessHalfEdge *e = goneEdge;
#pragma GCC unroll 1
  for (uint32_t k = 0; k < kShortLoop; ++k) {
    TessFace *gone = e->leftFace;
    e->leftFace = kept;
    e = e->leftNext;
    if (e == goneEdge) {
      RemoveFace(gone);
      return;
    }
  }
  JoinLongLoop(goneEdge, e, keptEdge);
}

// ---- Deferred labels ----------------------------------------------------------------------------

/// The node of a half-edge of the edge-pair pool.
static int32_t Node(const TessHalfEdge *e) { return static_cast<int32_t>(e - gTrees.base); }

static int32_t FacePlace(const TessFace *face) {
  return face == nullptr ? -1 : static_cast<int32_t>(face - gTrees.faceBase);
}

static TessFace *FaceAt(int32_t place) { return place < 0 ? nullptr : gTrees.faceBase + place; }

/// The nodes, indexed from -1 (none) on.
TreeNode *const gNodes = gTrees.slots + 1;

/// Sets x's child on `side` to c (or none, -1).
static void SetKid(TreeNode *nodes, int32_t x, int side, int32_t c) {
  nodes[x].kid[side] = c;
  nodes[c].up = x;
}

/// Lifts x, child of p on side s, above p and p's parent g, p being g's child on the same side.
static void ZigZig(TreeNode *nodes, int32_t x, int32_t p, int32_t g, int s) {
  SetKid(nodes, g, s, nodes[p].kid[1 - s]);
  SetKid(nodes, p, s, nodes[x].kid[1 - s]);
  nodes[p].kid[1 - s] = g;
  nodes[g].up = p;
  nodes[x].kid[1 - s] = p;
  nodes[p].up = x;
}

/// Lifts x, child of p on side s, between p and p's parent g, p being g's child on the other side.
static void ZigZag(TreeNode *nodes, int32_t x, int32_t p, int32_t g, int s) {
  SetKid(nodes, p, s, nodes[x].kid[1 - s]);
  SetKid(nodes, g, 1 - s, nodes[x].kid[s]);
  nodes[x].kid[1 - s] = p;
  nodes[p].up = x;
  nodes[x].kid[s] = g;
  nodes[g].up = x;
}

/// Makes x the root of its tree, which keeps its order; the root's face moves to x.
static void Splay(TreeNode *nodes, int32_t x) {
  TreeNode &n = nodes[x];
  int32_t p = n.up;
  if (p < 0) return;
  int s = nodes[p].kid[1] == x;
  // x's own parent link, and the link down to x from above, are written only once x has stopped
  // rising: each step overwrites the link that the one before it left.
  for (;;) {
    const int32_t g = nodes[p].up;
    if (g < 0) {
      SetKid(nodes, p, s, n.kid[1 - s]);
      n.kid[1 - s] = p;
      nodes[p].up = x;
      n.up = -1;
      n.face = nodes[p].face;
      return;
    }
    const int32_t above = nodes[g].up;
    if ((nodes[g].kid[1] == p) == s) {
      ZigZig(nodes, x, p, g, s);
    } else {
      ZigZag(nodes, x, p, g, s);
    }
    if (above < 0) {
      n.up = -1;
      n.face = nodes[g].face;
      return;
    }
    s = nodes[above].kid[1] == g;
    p = above;
  }
}

/// Makes x the root of its tree; returns the loop's face, which the root holds.
static int32_t Access(int32_t x) {
  Splay(gNodes, x);
  return gNodes[x].face;
}

/// Tracks the nodes of e's loop, in loop order from e, and puts them into a balanced tree; returns
/// its root. Node i of the loop (from 1), of height h (the lowest set bit of i), takes the place it
/// has in the perfect tree over 1..2^k - 1: its left child is i - 2^(h - 1), and it is the right
/// child of i - 2^h when bit h + 1 of i is set, else the left child of i + 2^h. Of the nodes whose
/// parent lies past the loop, the last of each height, the highest is the root and each other one
/// goes below the last node of the right spine, which is the greatest node before it. The tree is
/// built as the loop is walked.
static int32_t BuildTree(TessHalfEdge *e) {
  TreeNode *nodes = gNodes;
  uint32_t *stamps = gTrees.stamps;
  const uint32_t stamp = gTrees.stamp;
  int32_t *run = gTrees.tracked + gTrees.trackedCount;
  // Per height from -1 on: the latest node of that height, or none. The links are written
  // without branches, those to none into its slot: the shapes alternate.
  int32_t heights[34];
  for (int32_t &node : heights) node = -1;
  int32_t *latest = heights + 1;
  uint32_t count = 0;
  TessHalfEdge *edge = e;
  do {
    const uint32_t i = ++count;
    const int h = __builtin_ctz(i);
    const int32_t x = Node(edge);
    stamps[x] = stamp;
    run[i - 1] = x;
    TreeNode &n = nodes[x];
    const int32_t left = latest[h - 1];
    n.kid[0] = left;
    nodes[left].up = x;
    n.kid[1] = -1;
    // All ones when x is a right child.
    const int32_t right = -static_cast<int32_t>((i >> (h + 1)) & 1);
    const int32_t p = latest[h + 1] | ~right;
    nodes[p].kid[1] = x;
    n.up = p;
    latest[h] = x;
    edge = edge->leftNext;
  } while (edge != e);
  gTrees.trackedCount += count;
  const int top = 31 - __builtin_clz(count);
  const int32_t root = latest[top];
  int32_t spine = root;
  for (int h = top - 1; h >= 0; --h) {
    const int32_t x = latest[h];
    if (nodes[x].up >= 0) continue;
    while (nodes[spine].kid[1] >= 0) spine = nodes[spine].kid[1];
    nodes[spine].kid[1] = x;
    nodes[x].up = spine;
    spine = x;
  }
  return root;
}

/// Puts e's loop into a tree, unless it is in one: balanced, in loop order from e.
static int32_t Track(TessHalfEdge *e) {
  const int32_t x = Node(e);
  if (gTrees.stamps[x] == gTrees.stamp) return x;
  const int32_t root = BuildTree(e);
  gNodes[root].face = FacePlace(e->leftFace);
  return x;
}

static TessFace *LoopFace(TessHalfEdge *e) { return FaceAt(Access(Track(e))); }

/// Gives e's loop `face`; returns e's node, now its tree's root.
static int32_t SetLoopFace(TessHalfEdge *e, TessFace *face) {
  const int32_t x = Track(e);
  Access(x);
  gNodes[x].face = FacePlace(face);
  return x;
}

/// Joins the trees of the roots x and y, both naming `face`, into one tree of x's sequence then
/// y's, or y's then x's, which is the same loop. Either tree's first or last node can take the
/// other tree as its child once splayed; the four ends are sought in step, and the nearest is
/// taken.
static void JoinTrees(int32_t x, int32_t y, int32_t face) {
  TreeNode *nodes = gNodes;
  nodes[x].face = face;
  nodes[y].face = face;
  // End k is the last (k even) or first (k odd) node of tree k < 2 ? x : y.
  int32_t at[4] = {x, x, y, y};
  for (int k = 0;; k = (k + 1) & 3) {
    const int32_t next = nodes[at[k]].kid[1 - (k & 1)];
    if (next >= 0) {
      at[k] = next;
      continue;
    }
    const int32_t end = at[k];
    Splay(nodes, end);
    SetKid(nodes, end, 1 - (k & 1), k < 2 ? y : x);
    return;
  }
}

/// The side of root r under which its descendant q lies: 0 before r, 1 after it.
static int SideUnder(int32_t q, int32_t r) {
  const TreeNode *nodes = gNodes;
  while (nodes[q].up != r) q = nodes[q].up;
  return nodes[r].kid[1] == q;
}

/// The loops after the half-edges before x and before y exchange their successors, x and y, with
/// `face` on the result: y is its tree's root, x is another tree's root or lies in y's tree. One
/// loop splits into the part from x up to y, rooted at x, and the part from y up to x, rooted at
/// y; two loops become one. Loops are cycles, so each tree may start anywhere, and only one
/// further splay is needed.
static void RelinkRoots(int32_t x, int32_t y, int32_t face) {
  TreeNode *nodes = gNodes;
  if (nodes[x].up < 0) {
    // Two loops A1 x B1 and A2 y B2 become A2 x B1 A1 y B2.
    const int32_t first1 = nodes[x].kid[0];
    SetKid(nodes, x, 0, nodes[y].kid[0]);
    SetKid(nodes, y, 0, first1);
    JoinTrees(x, y, face);
    return;
  }
  // x's side of y is cut off and x made its root, which leaves the four parts around x and y.
  const int side = SideUnder(x, y);
  nodes[nodes[y].kid[side]].up = -1;
  Splay(nodes, x);
  if (side == 0) {
    // A x B y C becomes x B and A y C.
    SetKid(nodes, y, 0, nodes[x].kid[0]);
    nodes[x].kid[0] = -1;
  } else {
    // A y B x C becomes y B and A x C.
    const int32_t before = nodes[y].kid[0];
    SetKid(nodes, y, 1, nodes[x].kid[0]);
    nodes[y].kid[0] = -1;
    SetKid(nodes, x, 0, before);
  }
  nodes[x].face = face;
  nodes[y].face = face;
}

/// The loops after the half-edges before x and before y exchange their successors, x and y: one
/// loop splits in two, both keeping its face, or two loops become one with x's face.
static void ExchangePredecessors(int32_t x, int32_t y) {
  const int32_t face = Access(x);
  Access(y);
  RelinkRoots(x, y, face);
}

/// MeshExchangeRings with the trees following the loops.
static void ExchangeRingsDeferred(TessHalfEdge *a, TessHalfEdge *b) {
  const int32_t x = Track(a);
  const int32_t y = Track(b);
  MeshExchangeRings(a, b);
  ExchangePredecessors(x, y);
}

/// Empties the trees: no node carries the current stamp any more.
static void DropTrees() {
  gTrees.trackedCount = 0;
  if (++gTrees.stamp == 0) {
    for (uint32_t i = 0; i < kTreeNodes; ++i) gTrees.stamps[i] = 0;
    gTrees.stamp = 1;
  }
}

/// Writes `face` into the labels of the half-edges in the tree of `root`.
static void LabelTree(int32_t root, TessFace *face) {
  const TreeNode *nodes = gNodes;
  int32_t *pending = gTrees.pending;
  uint32_t count = 0;
  int32_t x = root;
  // Down the first children, keeping the second ones for later; each node is pushed at most once.
  for (;;) {
    (gTrees.base + x)->leftFace = face;
    const TreeNode &n = nodes[x];
    if (n.kid[1] >= 0) pending[count++] = n.kid[1];
    if (n.kid[0] >= 0) {
      x = n.kid[0];
    } else if (count > 0) {
      x = pending[--count];
    } else {
      return;
    }
  }
}

/// True when the tree of `root` holds a loop that `face` names and leads round: the face is
/// still listed (a removed face never is again) and its edge lies in that tree. The tree's other
/// half-edges are then removed ones, whose labels nothing reads.
[[gnu::noinline]] static bool LeadsRoundTree(const TessFace *face, int32_t root) {
  if (face == nullptr || face->prev->next != face) return false;
  const TreeNode *nodes = gNodes;
  const int32_t x = Node(face->anEdge);
  if (gTrees.stamps[x] != gTrees.stamp) return false;
  int32_t q = x;
  while (nodes[q].up >= 0) q = nodes[q].up;
  return q == root;
}

/// Writes every tree's face into the labels of its half-edges: round the loop from the face's
/// edge where that leads round the tree, else down the tree.
static void LabelAllTrees() {
  const TreeNode *nodes = gNodes;
  for (uint32_t i = 0; i < gTrees.trackedCount; ++i) {
    const int32_t root = gTrees.tracked[i];
    if (nodes[root].up >= 0) continue;
    TessFace *face = FaceAt(nodes[root].face);
    if (LeadsRoundTree(face, root)) {
      RelabelLoop(face->anEdge, face->anEdge, face);
    } else {
      LabelTree(root, face);
    }
  }
}

/// The root of x's tree.
static int32_t RootOf(int32_t x) {
  const TreeNode *nodes = gNodes;
  while (nodes[x].up >= 0) x = nodes[x].up;
  return x;
}

/// Writes every tree's face into the labels of its half-edges and empties the trees. The trees
/// that hold live loops are found from the face list, which is far shorter than the tracked
/// nodes: each listed face whose edge is tracked and whose tree it names leads round that tree.
/// The other trees hold removed half-edges only, whose labels nothing reads. Should a tracked
/// face name another tree, every tree is labelled from the tracked nodes instead.
static void SettleLabels() {
  if (gTrees.trackedCount == 0) {
    DropTrees();
    return;
  }
  const TreeNode *nodes = gNodes;
  // Some listed face: a root that names one, found from the first tracked node.
  TessFace *start = FaceAt(nodes[RootOf(gTrees.tracked[0])].face);
  if (start == nullptr || start->prev->next != start) {
    LabelAllTrees();
    DropTrees();
    return;
  }
  TessFace *face = start;
  do {
    TessHalfEdge *edge = face->anEdge;
    if (edge != nullptr && gTrees.stamps[Node(edge)] == gTrees.stamp) {
      if (FaceAt(nodes[RootOf(Node(edge))].face) != face) {
        // The loops labelled so far get the same labels again.
        LabelAllTrees();
        DropTrees();
        return;
      }
      RelabelLoop(face->anEdge, face->anEdge, face);
    }
    face = face->next;
  } while (face != start);
  DropTrees();
}

/// Leaves the deferred labels before an operation that reads labels itself; the stretch goes on
/// with exact labels.
[[gnu::noinline, gnu::cold]] static void LeaveDeferredLabels() {
  if (gMeshLabelStretch.mode == kLabelsDeferred) SettleLabels();
  gMeshLabelStretch.mode = kLabelsWatched;
  gMeshLabelStretch.steps = 0;
}

/// Starts deferring at the first operation after the stretch asked for it.
static void EnterDeferredLabels() {
  if (gMeshLabelStretch.mode != kLabelsDeferNext) return;
  PolygonTessellation *holder = GetPolygonTessellation();
  gTrees.base = &holder->edgePairs.Begin()->first;
  gTrees.faceBase = holder->meshFaces.Begin();
  gMeshLabelStretch.mode = kLabelsDeferred;
}

void MeshWriteBackLabels() { SettleLabels(); }

/// When the tracked half-edges x and y lie in loops of different faces, y's loop takes x's: x's
/// face is unlinked and x's tree root names y's face. Returns whether the loops were joined.
static bool JoinDeferredLoops(int32_t x, int32_t y) {
  const int32_t gone = Access(x);
  const int32_t kept = Access(y);
  if (gone == kept) return false;
  RemoveFace(FaceAt(gone));
  Access(x);
  gNodes[x].face = kept;
  return true;
}

/// Makes x's and then y's tree root and sets `kept` to y's face. When the two loops differ, x's
/// face is removed, as a join of the loops keeps y's; returns whether they differ. The trees are
/// relinked by the caller.
static bool DropJoinedFace(int32_t x, int32_t y, int32_t *kept) {
  const int32_t gone = Access(x);
  *kept = Access(y);
  if (gone == *kept) return false;
  RemoveFace(FaceAt(gone));
  return true;
}

bool gMeshJoinIntoLongerRing = false;

/// JoinOrigins when a's ring is the shorter: b's record takes a's vertex and its place in the
/// vertex list, and a's ring moves onto it. False, with nothing done, when b's ring is no longer.
[[gnu::noinline]] static bool JoinIntoLongerRing(TessHalfEdge *a, TessHalfEdge *b) {
  // Both rings are walked in step until the shorter one closes.
  TessHalfEdge *ea = a->originNext;
  TessHalfEdge *eb = b->originNext;
  while (ea != a) {
    if (eb == b) return false;
    ea = ea->originNext;
    eb = eb->originNext;
  }
  if (eb == b) return false;
  TessVertex *vertex = a->origin;
  TessVertex *record = b->origin;
  record->prev->next = record->next;
  record->next->prev = record->prev;
  TessVertex *prev = vertex->prev;
  TessVertex *next = vertex->next;
  *record = *vertex;
  prev->next = record;
  next->prev = record;
  SetRingOrigin(a, record);
  return true;
}

/// The first step of a splice: when a and b leave different vertices, b's vertex is unlinked and
/// its ring takes a's origin (or a's vertex moves into b's record, see gMeshJoinIntoLongerRing).
/// Returns whether the origins were joined.
static bool JoinOrigins(TessHalfEdge *a, TessHalfEdge *b) {
  if (b->origin == a->origin) return false;
  if (gMeshJoinIntoLongerRing) [[unlikely]] {
    // Asked for one splice only.
    gMeshJoinIntoLongerRing = false;
    if (JoinIntoLongerRing(a, b)) return true;
  }
  MeshUnlinkVertex(b->origin, a->origin);
  return true;
}

/// After a splice that cut one origin ring in two: b's ring gets a vertex of its own. False when
/// no vertex record is left.
static bool SplitOrigin(TessHalfEdge *a, TessHalfEdge *b) {
  TessVertex *vertex = AllocTessVertex();
  if (vertex == nullptr) return false;
  MeshLinkVertex(vertex, b, a->origin);
  a->origin->anEdge = a;
  return true;
}

/// MeshSpliceEdges on deferred labels.
[[gnu::noinline]] static bool SpliceDeferred(TessHalfEdge *a, TessHalfEdge *b) {
  EnterDeferredLabels();
  const bool joiningVertices = JoinOrigins(a, b);
  const int32_t x = Track(b);
  const int32_t y = Track(a);
  // a's loop keeps its face; b's face goes.
  int32_t kept = -1;
  const bool joiningLoops = DropJoinedFace(x, y, &kept);
  MeshExchangeRings(b, a);
  RelinkRoots(x, y, kept);
  if (!joiningVertices && !SplitOrigin(a, b)) return false;
  if (!joiningLoops) {
    TessFace *face = AllocTessFaceToFill();
    if (face == nullptr) return false;
    TessFace *oldFace = FaceAt(kept);
    InsertFace(face, b, oldFace);
    SetLoopFace(b, face);
    oldFace->anEdge = a;
  }
  return true;
}

/// RemoveEdgeDeferred for an edge with an end that has no other edge.
static bool RemoveLooseEdgeDeferred(TessHalfEdge *e) {
  TessHalfEdge *twin = e->twin;
  const int32_t x = Track(e);
  const int32_t y = Track(twin);
  // twin's loop keeps its face; e's face goes.
  const bool joiningLoops = JoinDeferredLoops(x, y);
  if (e->originNext == e) {
    MeshUnlinkVertex(e->origin, nullptr);
  } else {
    LoopFace(twin)->anEdge = OriginPrev(e);
    e->origin->anEdge = e->originNext;
    ExchangeRingsDeferred(e, OriginPrev(e));
    if (!joiningLoops) {
      TessFace *face = AllocTessFaceToFill();
      if (face == nullptr) return false;
      InsertFace(face, e, LoopFace(e));
      SetLoopFace(e, face);
    }
  }
  if (twin->originNext == twin) {
    MeshUnlinkVertex(twin->origin, nullptr);
    TessFace *face = LoopFace(twin);
    SetLoopFace(face->anEdge, nullptr);
    RemoveFace(face);
  } else {
    LoopFace(e)->anEdge = OriginPrev(twin);
    twin->origin->anEdge = twin->originNext;
    ExchangeRingsDeferred(twin, OriginPrev(twin));
  }
  MeshUnlinkEdge(e);
  return true;
}

/// MeshRemoveEdge on deferred labels.
[[gnu::noinline]] static bool RemoveEdgeDeferred(TessHalfEdge *e) {
  EnterDeferredLabels();
  TessHalfEdge *twin = e->twin;
  if (e->originNext == e || twin->originNext == twin) return RemoveLooseEdgeDeferred(e);
  const int32_t x = Track(e);
  const int32_t y = Track(twin);
  // twin's loop keeps its face; e's face goes.
  int32_t kept = -1;
  const bool joiningLoops = DropJoinedFace(x, y, &kept);
  // With both ends on other edges, the two ring exchanges below leave the rest of the loops as
  // one exchange of e's and twin's predecessors does; e and twin stay in the trees, where nothing
  // reads them again.
  RelinkRoots(x, y, kept);
  TessFace *keptFace = FaceAt(kept);
  keptFace->anEdge = OriginPrev(e);
  e->origin->anEdge = e->originNext;
  MeshExchangeRings(e, OriginPrev(e));
  TessFace *face = keptFace;
  if (!joiningLoops) {
    // The loop was cut: e's part, now rooted at x, takes a new face.
    face = AllocTessFaceToFill();
    if (face == nullptr) return false;
    InsertFace(face, e, keptFace);
    gNodes[x].face = FacePlace(face);
  }
  face->anEdge = OriginPrev(twin);
  twin->origin->anEdge = twin->originNext;
  MeshExchangeRings(twin, OriginPrev(twin));
  MeshUnlinkEdge(e);
  return true;
}

TessMesh *MeshCreate() {
  // A polygon given up within a stretch leaves it open; its trees go with its mesh.
  gMeshLabelStretch.mode = kLabelsExact;
  gLongLoopGuess = LongLoopGuess{};
  DropTrees();
  TessMesh *mesh = AllocTessMeshToFill();
  if (mesh == nullptr) return nullptr;
  TessVertex *v = &mesh->vertexHead;
  TessFace *f = &mesh->faceHead;
  TessHalfEdge *e = &mesh->edgeHead;
  TessHalfEdge *twin = &mesh->edgeHeadTwin;
  *v = TessVertex{};
  v->next = v->prev = v;
  *f = TessFace{};
  f->next = f->prev = f;
  *e = TessHalfEdge{};
  e->next = e;
  e->twin = twin;
  *twin = TessHalfEdge{};
  twin->next = twin;
  twin->twin = e;
  return mesh;
}

TessHalfEdge *MeshAddIsolatedEdge(TessMesh *mesh) {
  TessVertex *vertices = AllocTessVertices(2);
  TessFace *face = AllocTessFaceToFill();
  if (vertices == nullptr || face == nullptr) return nullptr;
  TessHalfEdge *e = MeshNewEdgePair(&mesh->edgeHead);
  if (e == nullptr) return nullptr;
  MeshLinkVertex(&vertices[0], e, &mesh->vertexHead);
  MeshLinkVertex(&vertices[1], e->twin, &mesh->vertexHead);
  MeshLinkFace(face, e, &mesh->faceHead);
  return e;
}

/// Gives a new loop vertex the position and data of `entry` and links it after `prevVertex`.
static void SetLoopVertex(TessVertex *vertex, const TessCacheEntry &entry, TessHalfEdge *edge,
                          TessVertex *prevVertex) {
  vertex->prev = prevVertex;
  prevVertex->next = vertex;
  vertex->anEdge = edge;
  vertex->data = entry.data;
  vertex->coordinates[0] = entry.coordinates[0];
  vertex->coordinates[1] = entry.coordinates[1];
  vertex->coordinates[2] = entry.coordinates[2];
}

/// Sets the fields of a loop half-edge that do not depend on its neighbours.
static void SetLoopEdge(TessHalfEdge *e, TessHalfEdge *twin, TessFace *face, int32_t winding) {
  e->twin = twin;
  e->leftFace = face;
  e->activeRegion = nullptr;
  e->winding = winding;
}

static void SetLoopFace(TessFace *face, TessFace *next, TessFace *prev, TessHalfEdge *edge,
                        int32_t inside) {
  face->next = next;
  face->prev = prev;
  face->anEdge = edge;
  face->data = nullptr;
  face->trail = nullptr;
  face->marked = 0;
  face->inside = inside;
}

TessHalfEdge *MeshAddLoop(TessMesh *mesh, const TessCacheEntry *vertices, uint32_t count) {
  // The records in the order the self-loop edge and the splits take them: the loop's vertices,
  // with the self-loop's second vertex (merged away at once, it stays unlinked) after the first;
  // the self-loop's face and then the one that its splice splits off; one edge pair per vertex.
  TessVertex *loopVertices = AllocTessVertices(count + 1);
  TessFace *faces = AllocTessFacesToFill(2);
  TessEdgePair *pairs = AllocTessEdgePairsToFill(count);
  if (loopVertices == nullptr || faces == nullptr || pairs == nullptr) return nullptr;
  TessVertex *first = &loopVertices[0];
  TessVertex *spare = &loopVertices[1];
  TessFace *left = &faces[0];
  TessFace *right = &faces[1];
  TessEdgePair *firstPair = &pairs[0];
  TessVertex *vertexHead = &mesh->vertexHead;
  TessFace *faceHead = &mesh->faceHead;
  // The first pair's first half runs forward from the first vertex; each split adds a pair whose
  // second half runs forward. The vertex list holds the first vertex last.
  TessHalfEdge *forward0 = &firstPair->first;
  TessHalfEdge *backward0 = &firstPair->second;
  SetLoopEdge(forward0, backward0, left, 1);
  SetLoopEdge(backward0, forward0, right, -1);
  forward0->origin = first;
  forward0->next = &mesh->edgeHead;
  first->data = vertices[0].data;
  first->coordinates[0] = vertices[0].coordinates[0];
  first->coordinates[1] = vertices[0].coordinates[1];
  first->coordinates[2] = vertices[0].coordinates[2];
  spare->next = vertexHead;
  spare->prev = first;
  spare->anEdge = backward0;
  TessHalfEdge *forward = forward0;
  TessHalfEdge *backward = backward0;
  TessHalfEdge *firstHalf = forward0;
  TessHalfEdge *secondHalf = backward0;
  TessVertex *prevVertex = vertexHead;
  for (uint32_t k = 1; k < count; ++k) {
    TessHalfEdge *nextForward = &pairs[k].second;
    TessHalfEdge *nextBackward = &pairs[k].first;
    TessVertex *vertex = &loopVertices[k + 1];
    SetLoopVertex(vertex, vertices[k], nextForward, prevVertex);
    SetLoopEdge(nextForward, nextBackward, left, 1);
    SetLoopEdge(nextBackward, nextForward, right, -1);
    nextForward->origin = vertex;
    forward->leftNext = nextForward;
    nextForward->originNext = backward;
    backward->originNext = nextForward;
    nextBackward->leftNext = backward;
    backward->origin = vertex;
    // The edge list runs forward through first halves and backward through second halves.
    secondHalf->next = nextForward;
    nextBackward->next = firstHalf;
    firstHalf = nextBackward;
    secondHalf = nextForward;
    forward = nextForward;
    backward = nextBackward;
    prevVertex = vertex;
  }
  // Close the loop at the first vertex.
  forward->leftNext = forward0;
  forward0->originNext = backward;
  backward->originNext = forward0;
  backward0->leftNext = backward;
  backward->origin = first;
  secondHalf->next = &mesh->edgeHeadTwin;
  mesh->edgeHeadTwin.next = backward0;
  mesh->edgeHead.next = firstHalf;
  first->anEdge = firstHalf;
  first->prev = prevVertex;
  prevVertex->next = first;
  first->next = vertexHead;
  vertexHead->prev = first;
  SetLoopFace(left, faceHead, right, forward0, faceHead->inside);
  SetLoopFace(right, left, faceHead, backward0, faceHead->inside);
  faceHead->next = right;
  faceHead->prev = left;
  return forward;
}

bool MeshSpliceEdges(TessHalfEdge *a, TessHalfEdge *b) {
  if (a == b) return true;
  if (gMeshLabelStretch.mode >= kLabelsDeferNext) [[unlikely]] return SpliceDeferred(a, b);
  const bool joiningVertices = JoinOrigins(a, b);
  bool joiningLoops = false;
  if (b->leftFace != a->leftFace) {
    joiningLoops = true;
    MeshJoinFaces(b, a);
  }
  MeshExchangeRings(b, a);
  if (!joiningVertices && !SplitOrigin(a, b)) return false;
  if (!joiningLoops) {
    // One loop has become two: b's loop gets a face of its own.
    TessFace *face = AllocTessFaceToFill();
    if (face == nullptr) return false;
    MeshSplitFace(face, b, a->leftFace, a);
    a->leftFace->anEdge = a;
  }
  return true;
}

bool MeshRemoveEdge(TessHalfEdge *e) {
  if (gMeshLabelStretch.mode >= kLabelsDeferNext) [[unlikely]] return RemoveEdgeDeferred(e);
  TessHalfEdge *twin = e->twin;
  bool joiningLoops = false;
  if (e->leftFace != RightFace(e)) {
    joiningLoops = true;
    MeshJoinFaces(e, twin);
  }
  if (e->originNext == e) {
    MeshUnlinkVertex(e->origin, nullptr);
  } else {
    RightFace(e)->anEdge = OriginPrev(e);
    e->origin->anEdge = e->originNext;
    MeshExchangeRings(e, OriginPrev(e));
    if (!joiningLoops) {
      TessFace *face = AllocTessFaceToFill();
      if (face == nullptr) return false;
      MeshSplitFace(face, e, e->leftFace, e->leftFace->anEdge);
    }
  }
  if (twin->originNext == twin) {
    MeshUnlinkVertex(twin->origin, nullptr);
    MeshUnlinkFace(twin->leftFace, nullptr);
  } else {
    e->leftFace->anEdge = OriginPrev(twin);
    twin->origin->anEdge = twin->originNext;
    MeshExchangeRings(twin, OriginPrev(twin));
  }
  MeshUnlinkEdge(e);
  return true;
}

TessHalfEdge *MeshAppendEdge(TessHalfEdge *e) {
  if (gMeshLabelStretch.mode >= kLabelsDeferNext) [[unlikely]] LeaveDeferredLabels();
  TessHalfEdge *n = MeshNewEdgePair(e);
  if (n == nullptr) return nullptr;
  TessHalfEdge *twin = n->twin;
  MeshExchangeRings(n, e->leftNext);
  n->origin = Destination(e);
  TessVertex *vertex = AllocTessVertex();
  if (vertex == nullptr) return nullptr;
  MeshLinkVertex(vertex, twin, n->origin);
  n->leftFace = twin->leftFace = e->leftFace;
  return n;
}

TessHalfEdge *MeshSplitEdgeAtVertex(TessHalfEdge *e) {
  TessHalfEdge *appended = MeshAppendEdge(e);
  if (appended == nullptr) return nullptr;
  TessHalfEdge *n = appended->twin;
  // Move e's twin from the old destination to the new vertex.
  MeshExchangeRings(e->twin, OriginPrev(e->twin));
  MeshExchangeRings(e->twin, n);
  e->twin->origin = n->origin;
  Destination(n)->anEdge = n->twin;
  n->twin->leftFace = RightFace(e);
  n->winding = e->winding;
  n->twin->winding = e->twin->winding;
  return n;
}

TessHalfEdge *MeshAddDiagonal(TessHalfEdge *a, TessHalfEdge *b) {
  TessHalfEdge *n = MeshNewEdgePair(a);
  if (n == nullptr) return nullptr;
  TessHalfEdge *twin = n->twin;
  bool joiningLoops = false;
  if (b->leftFace != a->leftFace) {
    joiningLoops = true;
    MeshJoinFaces(b, a);
  }
  MeshExchangeRings(n, a->leftNext);
  MeshExchangeRings(twin, b);
  n->origin = Destination(a);
  twin->origin = b->origin;
  n->leftFace = twin->leftFace = a->leftFace;
  a->leftFace->anEdge = twin;
  if (!joiningLoops) {
    TessFace *face = AllocTessFaceToFill();
    if (face == nullptr) return nullptr;
    MeshSplitFace(face, n, a->leftFace, twin);
  }
  return n;
}

/// Detaches `e` from its origin: the origin goes when e was its only edge.
static void DetachFromOrigin(TessHalfEdge *e) {
  if (e->originNext == e) {
    MeshUnlinkVertex(e->origin, nullptr);
  } else {
    e->origin->anEdge = e->originNext;
    MeshExchangeRings(e, OriginPrev(e));
  }
}

void MeshRemoveFace(TessFace *face) {
  TessHalfEdge *start = face->anEdge;
  TessHalfEdge *nextEdge = start->leftNext;
  TessHalfEdge *e;
  do {
    e = nextEdge;
    nextEdge = e->leftNext;
    e->leftFace = nullptr;
    if (RightFace(e) == nullptr) {
      DetachFromOrigin(e);
      DetachFromOrigin(e->twin);
      MeshUnlinkEdge(e);
    }
  } while (e != start);
  face->prev->next = face->next;
  face->next->prev = face->prev;
}

void MeshDestroy(TessMesh *) {}

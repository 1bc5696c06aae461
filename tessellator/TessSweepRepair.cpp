// Order repairs and edge crossings of the sweep: neighbouring regions whose edges are out of order
// at their ends, or cross further right, are marked dirty and repaired here by splicing a vertex
// into the edge that passes on its wrong side, splitting crossing edges where they meet, and
// merging coincident vertices.
#include <cmath>

#include "tessellator/EventQueue.h"
#include "tessellator/TessGeometry.h"
#include "tessellator/TessSweep.h"
#include "tessellator/Tessellator.h"

/// Asks the combine callbacks for the data of a merged or new vertex. Without an answer a merged
/// vertex keeps data[0]; a needed one (a real crossing) fails the polygon once.
static void SweepCombineVertex(Tessellator *tess, TessVertex *v, void *data[4],
                               const float weights[4], bool needed) {
  // The callback gets a copy, so that it cannot move the vertex.
  const double coordinates[3] = {v->coordinates[0], v->coordinates[1], v->coordinates[2]};
  v->data = nullptr;
  TessCallCombine(tess, coordinates, data, weights, &v->data);
  if (v->data != nullptr) return;
  if (!needed) {
    v->data = data[0];
  } else if (!tess->fatalError) {
    TessReportError(tess, kTessNeedCombine);
    tess->fatalError = 1;
  }
}

void SweepMergeVertices(Tessellator *tess, TessHalfEdge *e1, TessHalfEdge *e2) {
  void *data[4] = {e1->origin->data, e2->origin->data, nullptr, nullptr};
  const float weights[4] = {0.5f, 0.5f, 0.0f, 0.0f};
  SweepCombineVertex(tess, e1->origin, data, weights, false);
  if (!MeshSpliceEdges(e1, e2)) TessJumpOutOfMemory(tess);
}

/// The shares of the ends of edge od in the crossing v, by L1 distance in the sweep plane; v's
/// coordinates grow by the weighted ends.
static void SweepCrossingWeights(TessVertex *v, const TessVertex *o, const TessVertex *d,
                                 float weights[2]) {
  const double t1 = std::fabs(o->s - v->s) + std::fabs(o->t - v->t);
  const double t2 = std::fabs(d->s - v->s) + std::fabs(d->t - v->t);
  weights[0] = static_cast<float>(0.5 * t2 / (t1 + t2));
  weights[1] = static_cast<float>(0.5 * t1 / (t1 + t2));
  for (int i = 0; i < 3; ++i) {
    v->coordinates[i] += weights[0] * o->coordinates[i] + weights[1] * d->coordinates[i];
  }
}

static void SweepCrossingData(Tessellator *tess, TessVertex *v, TessVertex *orgUp,
                              TessVertex *dstUp, TessVertex *orgLo, TessVertex *dstLo) {
  void *data[4] = {orgUp->data, dstUp->data, orgLo->data, dstLo->data};
  float weights[4];
  v->coordinates[0] = v->coordinates[1] = v->coordinates[2] = 0;
  SweepCrossingWeights(v, orgUp, dstUp, &weights[0]);
  SweepCrossingWeights(v, orgLo, dstLo, &weights[2]);
  SweepCombineVertex(tess, v, data, weights, true);
}

static TessHalfEdge *SplitOrJump(Tessellator *tess, TessHalfEdge *e) {
  EdgeDictEdgesMoved();
  TessHalfEdge *n = MeshSplitEdgeAtVertex(e);
  if (n == nullptr) TessJumpOutOfMemory(tess);
  return n;
}

static void SpliceOrJump(Tessellator *tess, TessHalfEdge *a, TessHalfEdge *b) {
  if (!MeshSpliceEdges(a, b)) TessJumpOutOfMemory(tess);
}

/// The repair of SweepFixRightOrder when eUp's origin lies on or below eLo. Out of line, like the
/// one below: the order is mostly right, and the test then stays small enough to inline.
[[gnu::noinline]] static void MoveUpperOriginOntoLower(Tessellator *tess, ActiveRegion *regUp,
                                                       ActiveRegion *regLo, TessHalfEdge *eUp,
                                                       TessHalfEdge *eLo) {
  if (!VertexCoincides(eUp->origin, eLo->origin)) {
    SplitOrJump(tess, eLo->twin);
    SpliceOrJump(tess, eUp, OriginPrev(eLo));
    regUp->dirty = 1;
    regLo->dirty = 1;
  } else if (eUp->origin != eLo->origin) {
    // Many edges may meet at eUp's origin (a hub whose copies are merged one by one): the
    // shorter ring is relabelled, and eLo's vertex may then move into the other record.
    const TessVertex *kept = eLo->origin;
    gMeshJoinIntoLongerRing = kept != tess->event && eUp->origin != tess->event;
    EventQueueRemove(tess->eventQueue, eUp->origin->queueHandle);
    SweepMergeVertices(tess, OriginPrev(eLo), eUp);
    gMeshJoinIntoLongerRing = false;
    if (eLo->origin != kept) {
      EventQueueMoveKey(tess->eventQueue, eLo->origin->queueHandle, kept, eLo->origin);
    }
  }
}

/// The repair of SweepFixRightOrder when eLo's origin lies on or above eUp.
[[gnu::noinline]] static void MoveLowerOriginOntoUpper(Tessellator *tess, ActiveRegion *regUp,
                                                       TessHalfEdge *eUp, TessHalfEdge *eLo) {
  MarkDirty(RegionAbove(regUp));
  regUp->dirty = 1;
  SplitOrJump(tess, eUp->twin);
  SpliceOrJump(tess, OriginPrev(eLo), eUp);
}

bool SweepFixRightOrder(Tessellator *tess, ActiveRegion *regUp) {
  ActiveRegion *regLo = RegionBelow(regUp);
  TessHalfEdge *eUp = regUp->upperEdge;
  TessHalfEdge *eLo = regLo->upperEdge;
  if (VertexLessOrEqual(eUp->origin, eLo->origin)) {
    if (EdgeSideOf(Destination(eLo), eUp->origin, eLo->origin) > 0) return false;
    // eUp's origin lies on or below eLo.
    MoveUpperOriginOntoLower(tess, regUp, regLo, eUp, eLo);
    return true;
  }
  if (EdgeSideOf(Destination(eUp), eLo->origin, eUp->origin) < 0) return false;
  // eLo's origin lies on or above eUp.
  MoveLowerOriginOntoUpper(tess, regUp, eUp, eLo);
  return true;
}

/// The repair of SweepFixLeftOrder when eLo's destination lies above eUp; out of line as the
/// right-end repairs are.
[[gnu::noinline]] static void SpliceLowerDestinationIntoUpper(Tessellator *tess, ActiveRegion *regUp,
                                                              TessHalfEdge *eUp, TessHalfEdge *eLo) {
  MarkDirty(RegionAbove(regUp));
  regUp->dirty = 1;
  TessHalfEdge *e = SplitOrJump(tess, eUp);
  SpliceOrJump(tess, eLo->twin, e);
  e->leftFace->inside = regUp->inside;
}

/// The repair of SweepFixLeftOrder when eUp's destination lies below eLo.
[[gnu::noinline]] static void SpliceUpperDestinationIntoLower(Tessellator *tess, ActiveRegion *regUp,
                                                              ActiveRegion *regLo, TessHalfEdge *eUp,
                                                              TessHalfEdge *eLo) {
  regUp->dirty = 1;
  regLo->dirty = 1;
  TessHalfEdge *e = SplitOrJump(tess, eLo);
  SpliceOrJump(tess, eUp->leftNext, eLo->twin);
  RightFace(e)->inside = regUp->inside;
}

bool SweepFixLeftOrder(Tessellator *tess, ActiveRegion *regUp) {
  ActiveRegion *regLo = RegionBelow(regUp);
  TessHalfEdge *eUp = regUp->upperEdge;
  TessHalfEdge *eLo = regLo->upperEdge;
  if (VertexLessOrEqual(Destination(eUp), Destination(eLo))) {
    if (EdgeSideOf(Destination(eUp), Destination(eLo), eUp->origin) < 0) return false;
    // eLo's destination lies above eUp.
    SpliceLowerDestinationIntoUpper(tess, regUp, eUp, eLo);
    return true;
  }
  if (EdgeSideOf(Destination(eLo), Destination(eUp), eLo->origin) > 0) return false;
  // eUp's destination lies below eLo.
  SpliceUpperDestinationIntoLower(tess, regUp, regLo, eUp, eLo);
  return true;
}

namespace {

// The two edges under test and their ends.
struct CrossingEdges {
  ActiveRegion *regUp;
  ActiveRegion *regLo;
  TessHalfEdge *eUp;
  TessHalfEdge *eLo;
  TessVertex *orgUp;
  TessVertex *dstUp;
  TessVertex *orgLo;
  TessVertex *dstLo;
};

}  // namespace

/// True when the edges meet, at least marginally; then `point` holds the crossing, kept between
/// the sweep line and the leftmost right end.
static bool FindCrossing(Tessellator *tess, const CrossingEdges &c, TessVertex *point) {
  if (c.orgUp == c.orgLo) return false;
  const double tMinUp = c.orgUp->t < c.dstUp->t ? c.orgUp->t : c.dstUp->t;
  const double tMaxLo = c.orgLo->t > c.dstLo->t ? c.orgLo->t : c.dstLo->t;
  if (tMinUp > tMaxLo) return false;
  if (VertexLessOrEqual(c.orgUp, c.orgLo)) {
    if (EdgeSideOf(c.dstLo, c.orgUp, c.orgLo) > 0) return false;
  } else if (EdgeSideOf(c.dstUp, c.orgLo, c.orgUp) < 0) {
    return false;
  }
  EdgeCrossingPoint(c.dstUp, c.orgUp, c.dstLo, c.orgLo, point);
  const TessVertex *event = tess->event;
  if (VertexLessOrEqual(point, event)) point->s = event->s, point->t = event->t;
  const TessVertex *orgMin = VertexLessOrEqual(c.orgUp, c.orgLo) ? c.orgUp : c.orgLo;
  if (VertexLessOrEqual(orgMin, point)) point->s = orgMin->s, point->t = orgMin->t;
  return true;
}

/// The crossing would put a new edge on the wrong side of the event, or through it: the edges
/// are split at the event instead. Returns true when the dirty walk was finished here.
static bool SplitAtEvent(Tessellator *tess, CrossingEdges c, const TessVertex *point) {
  TessVertex *event = tess->event;
  if (c.dstLo == event) {
    SplitOrJump(tess, c.eUp->twin);
    SpliceOrJump(tess, c.eLo->twin, c.eUp);
    ActiveRegion *regUp = SweepRegionAboveOrigin(tess, c.regUp);
    if (regUp == nullptr) TessJumpOutOfMemory(tess);
    TessHalfEdge *eUp = RegionBelow(regUp)->upperEdge;
    SweepCloseLeftRegions(tess, RegionBelow(regUp), c.regLo);
    SweepInsertRightEdges(tess, regUp, OriginPrev(eUp), eUp, eUp, true);
    return true;
  }
  if (c.dstUp == event) {
    SplitOrJump(tess, c.eLo->twin);
    SpliceOrJump(tess, c.eUp->leftNext, OriginPrev(c.eLo));
    ActiveRegion *regLo = c.regUp;
    ActiveRegion *regUp = SweepRegionAboveDestination(c.regUp);
    TessHalfEdge *e = RightPrev(RegionBelow(regUp)->upperEdge);
    regLo->upperEdge = OriginPrev(c.eLo);
    TessHalfEdge *eLo = SweepCloseLeftRegions(tess, regLo, nullptr);
    SweepInsertRightEdges(tess, regUp, eLo->originNext, RightPrev(c.eUp), e, true);
    return true;
  }
  if (EdgeSideOf(c.dstUp, event, point) >= 0) {
    MarkDirty(RegionAbove(c.regUp));
    c.regUp->dirty = 1;
    SplitOrJump(tess, c.eUp->twin);
    c.eUp->origin->s = event->s;
    c.eUp->origin->t = event->t;
  }
  if (EdgeSideOf(c.dstLo, event, point) <= 0) {
    c.regUp->dirty = 1;
    c.regLo->dirty = 1;
    SplitOrJump(tess, c.eLo->twin);
    c.eLo->origin->s = event->s;
    c.eLo->origin->t = event->t;
  }
  return false;
}

/// SweepResolveCrossing past its first two tests, which it repeats.
[[gnu::noinline]] static bool ResolveCrossingOfEdges(Tessellator *tess, ActiveRegion *regUp) {
  CrossingEdges c;
  c.regUp = regUp;
  c.regLo = RegionBelow(regUp);
  c.eUp = regUp->upperEdge;
  c.eLo = c.regLo->upperEdge;
  c.orgUp = c.eUp->origin;
  c.dstUp = Destination(c.eUp);
  c.orgLo = c.eLo->origin;
  c.dstLo = Destination(c.eLo);
  // Only the point's s and t are ever read or written.
  TessVertex point;
  point.s = 0;
  point.t = 0;
  if (!FindCrossing(tess, c, &point)) return false;
  if (VertexCoincides(&point, c.orgUp) || VertexCoincides(&point, c.orgLo)) {
    SweepFixRightOrder(tess, regUp);
    return false;
  }
  const TessVertex *event = tess->event;
  if ((!VertexCoincides(c.dstUp, event) && EdgeSideOf(c.dstUp, event, &point) >= 0) ||
      (!VertexCoincides(c.dstLo, event) && EdgeSideOf(c.dstLo, event, &point) <= 0)) {
    return SplitAtEvent(tess, c, &point);
  }
  // A real crossing: both edges are split and joined at a new vertex, which becomes an event.
  SplitOrJump(tess, c.eUp->twin);
  SplitOrJump(tess, c.eLo->twin);
  SpliceOrJump(tess, OriginPrev(c.eLo), c.eUp);
  TessVertex *v = c.eUp->origin;
  v->s = point.s;
  v->t = point.t;
  v->queueHandle = EventQueueInsert(tess->eventQueue, v);
  if (v->queueHandle == kEventHandleInvalid) {
    tess->eventQueue = nullptr;
    TessJumpOutOfMemory(tess);
  }
  SweepCrossingData(tess, v, c.orgUp, c.dstUp, c.orgLo, c.dstLo);
  MarkDirty(RegionAbove(regUp));
  regUp->dirty = 1;
  c.regLo->dirty = 1;
  return false;
}

bool SweepResolveCrossing(Tessellator *tess, ActiveRegion *regUp) {
  // Most edge pairs tested here share their origin or lie apart in t; those are told apart
  // before the call of the full test.
  const TessHalfEdge *eUp = regUp->upperEdge;
  const TessHalfEdge *eLo = RegionBelow(regUp)->upperEdge;
  const TessVertex *orgUp = eUp->origin;
  const TessVertex *dstUp = Destination(eUp);
  const TessVertex *orgLo = eLo->origin;
  const TessVertex *dstLo = Destination(eLo);
  if (orgUp == orgLo) return false;
  const double tMinUp = orgUp->t < dstUp->t ? orgUp->t : dstUp->t;
  const double tMaxLo = orgLo->t > dstLo->t ? orgLo->t : dstLo->t;
  if (tMinUp > tMaxLo) return false;
  return ResolveCrossingOfEdges(tess, regUp);
}

/// Removes the region of a temporary edge that a left-end repair made redundant; returns the
/// region that takes its place as regLo (`lower` true) or regUp.
static ActiveRegion *DropTempRegion(Tessellator *tess, ActiveRegion *region, ActiveRegion *other,
                                    bool lower) {
  TessHalfEdge *e = region->upperEdge;
  SweepDropRegion(tess, region);
  SweepRemoveEdge(tess, e);
  return lower ? RegionBelow(other) : RegionAbove(other);
}

void SweepCleanDirtyRegions(Tessellator *tess, ActiveRegion *regUp) {
  ActiveRegion *regLo = RegionBelow(regUp);
  for (;;) {
    while (regLo->dirty) {
      regUp = regLo;
      regLo = RegionBelow(regLo);
    }
    if (!regUp->dirty) {
      regLo = regUp;
      regUp = RegionAbove(regUp);
      if (regUp == nullptr || !regUp->dirty) return;
    }
    regUp->dirty = 0;
    TessHalfEdge *eUp = regUp->upperEdge;
    TessHalfEdge *eLo = regLo->upperEdge;
    if (Destination(eUp) != Destination(eLo) && SweepFixLeftOrder(tess, regUp)) {
      if (regLo->fixUpperEdge) {
        regLo = DropTempRegion(tess, regLo, regUp, true);
        eLo = regLo->upperEdge;
      } else if (regUp->fixUpperEdge) {
        regUp = DropTempRegion(tess, regUp, regLo, false);
        eUp = regUp->upperEdge;
      }
    }
    if (eUp->origin != eLo->origin) {
      if (Destination(eUp) != Destination(eLo) && !regUp->fixUpperEdge && !regLo->fixUpperEdge &&
          (Destination(eUp) == tess->event || Destination(eLo) == tess->event)) {
        if (SweepResolveCrossing(tess, regUp)) return;
      } else {
        SweepFixRightOrder(tess, regUp);
      }
    }
    if (eUp->origin == eLo->origin && Destination(eUp) == Destination(eLo)) {
      // Two edges that bound a region of no area: keep the lower one with both windings.
      AddWinding(eLo, eUp);
      SweepDropRegion(tess, regUp);
      SweepRemoveEdge(tess, eUp);
      regUp = RegionAbove(regLo);
    }
  }
}

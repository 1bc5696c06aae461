/*
 * Cuts each inside face of the swept mesh into triangles with diagonals and reports them through
 * the callbacks, then offers boundary output, a fast path over the vertex cache and two mesh
 * clean-ups. TessTessellateInterior must run before TessRenderMesh, which reads the faces it
 * leaves. The rendering step shares each face's marked flag and its trail link: fans and strips
 * are measured by marking faces on a trail and then unmarking them, and are emitted by marking
 * faces for good. Faces left as independent triangles are chained through the same trail field
 * onto tess->separateTriangles and emitted together at the end.
 */
#include "tessellator/TessRender.h"

#include "tessellator/TessGeometry.h"
#include "tessellator/Tessellator.h"

// ---- Triangulation -------------------------------------------------------------------------------

/// Cuts off a triangle with a diagonal from a's destination to b's origin and returns the twin of
/// the diagonal (the edge that stays on the face being cut); null when no record is left.
static TessHalfEdge *CutTriangle(TessHalfEdge *a, TessHalfEdge *b) {
  // The diagonal's twin stays on the shrinking face, so callers keep walking that face's chain
  // from the result.
  TessHalfEdge *diagonal = MeshAddDiagonal(a, b);
  return diagonal == nullptr ? nullptr : diagonal->twin;
}

// Starting at the rightmost vertex, up and lo move leftward along the upper and lower chains. At
// each step the chain whose next vertex comes first in sweep order has triangles cut off it until
// its turn is no longer convex.
bool TriangulateMonotoneRegion(TessFace *face) {
  TessHalfEdge *up = face->anEdge;
  // Find the rightmost vertex: up runs along the upper chain, lo along the lower one.
  while (EdgeGoesLeft(up)) up = LeftPrev(up);
  while (EdgeGoesRight(up)) up = up->leftNext;
  TessHalfEdge *lo = LeftPrev(up);
  // The loop ends when up and lo become neighbours around the face, which means the two chains
  // have met.
  while (up->leftNext != lo) {
    if (VertexLessOrEqual(Destination(up), lo->origin)) {
      // up's destination is further left: cut triangles off the lower chain.
      while (lo->leftNext != up &&
             (EdgeGoesLeft(lo->leftNext) ||
              EdgeSideOf(lo->origin, Destination(lo), Destination(lo->leftNext)) <= 0)) {
        lo = CutTriangle(lo->leftNext, lo);
        if (lo == nullptr) return false;
      }
      // The cuts are done; lo steps one vertex further left on the lower chain.
      lo = LeftPrev(lo);
    } else {
      // This mirrors the lower-chain case for the upper chain, with the opposite sign test.
      while (lo->leftNext != up &&
             (EdgeGoesRight(LeftPrev(up)) ||
              EdgeSideOf(Destination(up), up->origin, LeftPrev(up)->origin) >= 0)) {
        up = CutTriangle(up, LeftPrev(up));
        if (up == nullptr) return false;
      }
      up = up->leftNext;
    }
  }
  // lo's origin is now the leftmost vertex: fan out the rest from it.
  while (lo->leftNext->leftNext != up) {
    lo = CutTriangle(lo->leftNext, lo);
    if (lo == nullptr) return false;
  }
  return true;
}

bool TessTessellateInterior(TessMesh *mesh) {
  TessFace *head = &mesh->faceHead;
  TessFace *next;
  for (TessFace *f = head->next; f != head; f = next) {
    // next is read before f is cut, because cutting changes the mesh's faces.
    next = f->next;
    if (f->inside && !TriangulateMonotoneRegion(f)) return false;
  }
  return true;
}

// ---- Groups of triangles -------------------------------------------------------------------------

namespace {

enum class GroupKind { kSeparateTriangle, kFan, kStrip };

struct FaceGroup {
  int32_t size;  ///< in triangles
  TessHalfEdge *start;
  GroupKind kind;
};

// A measuring walk stops at an outside face or at a face already used, either by this walk's trail
// or by an earlier group.
bool Taken(const TessFace *f) { return !f->inside || f->marked; }

/// Marks a face and puts it on a trail, so that the walk can unmark it again.
void AddToTrail(TessFace *f, TessFace **trail) {
  // The trail is an intrusive stack linked through f->trail with *trail as its head.
  // tess->separateTriangles uses the same link.
  f->trail = *trail;
  *trail = f;
  f->marked = 1;
}

void ClearTrail(TessFace *trail) {
  for (; trail != nullptr; trail = trail->trail) trail->marked = 0;
}

}  // namespace

/// The largest fan around e0's origin.
static FaceGroup MeasureFan(TessHalfEdge *e0) {
  // The walk first turns one way around the origin (originNext) and then the other way
  // (OriginPrev). Marking stops either walk from counting a face twice when the ring closes. start
  // ends at the furthest face in the OriginPrev direction, so RenderFanGroup can go by originNext
  // from there.
  FaceGroup group{0, nullptr, GroupKind::kFan};
  TessFace *trail = nullptr;
  TessHalfEdge *e;
  for (e = e0; !Taken(e->leftFace); e = e->originNext) {
    AddToTrail(e->leftFace, &trail);
    ++group.size;
  }
  for (e = e0; !Taken(RightFace(e)); e = OriginPrev(e)) {
    AddToTrail(RightFace(e), &trail);
    ++group.size;
  }
  group.start = e;
  ClearTrail(trail);
  return group;
}

/// The largest strip through e0's left face; a strip starts on an even side.
static FaceGroup MeasureStrip(TessHalfEdge *e0) {
  // Each side advances in a zigzag, alternating DestinationPrev and originNext, and counts one
  // face per step. For example, tailSize 3 and headSize 2 gives size 5, starting from eHead. With
  // tailSize 3 and headSize 3 both sides are odd, so one face is dropped: size 5, starting from
  // eHead->originNext.
  FaceGroup group{0, nullptr, GroupKind::kStrip};
  TessFace *trail = nullptr;
  int32_t tailSize = 0;
  int32_t headSize = 0;
  TessHalfEdge *e;
  for (e = e0; !Taken(e->leftFace); ++tailSize, e = e->originNext) {
    AddToTrail(e->leftFace, &trail);
    ++tailSize;
    e = DestinationPrev(e);
    if (Taken(e->leftFace)) break;
    AddToTrail(e->leftFace, &trail);
  }
  TessHalfEdge *eTail = e;
  for (e = e0; !Taken(RightFace(e)); ++headSize, e = DestinationNext(e)) {
    AddToTrail(RightFace(e), &trail);
    ++headSize;
    e = OriginPrev(e);
    if (Taken(RightFace(e))) break;
    AddToTrail(RightFace(e), &trail);
  }
  TessHalfEdge *eHead = e;
  group.size = tailSize + headSize;
  if (tailSize % 2 == 0) {
    group.start = eTail->twin;
  } else if (headSize % 2 == 0) {
    group.start = eHead;
  } else {
    --group.size;
    group.start = eHead->originNext;
  }
  ClearTrail(trail);
  return group;
}

static void QueueSeparateTriangle(Tessellator *tess, TessHalfEdge *e) {
  AddToTrail(e->leftFace, &tess->separateTriangles);
}

// The size argument is unused. The walk goes on until it reaches a taken face, and it marks faces
// permanently so that TessRenderMesh skips them.
static void RenderFanGroup(Tessellator *tess, TessHalfEdge *e, int32_t) {
  TessCallBegin(tess, kTessTriangleFan);
  TessCallVertex(tess, e->origin->data);
  TessCallVertex(tess, Destination(e)->data);
  while (!Taken(e->leftFace)) {
    e->leftFace->marked = 1;
    e = e->originNext;
    TessCallVertex(tess, Destination(e)->data);
  }
  TessCallEnd(tess);
}

// Each loop turn emits up to two triangles, one vertex per triangle, with the same zigzag as
// MeasureStrip.
static void RenderStripGroup(Tessellator *tess, TessHalfEdge *e, int32_t) {
  TessCallBegin(tess, kTessTriangleStrip);
  TessCallVertex(tess, e->origin->data);
  TessCallVertex(tess, Destination(e)->data);
  while (!Taken(e->leftFace)) {
    e->leftFace->marked = 1;
    e = DestinationPrev(e);
    TessCallVertex(tess, e->origin->data);
    if (Taken(e->leftFace)) break;
    e->leftFace->marked = 1;
    e = e->originNext;
    TessCallVertex(tess, Destination(e)->data);
  }
  TessCallEnd(tess);
}

/// Emits the queued faces, head first, as one primitive of independent triangles; with edge
/// flags, reports where the boundary state changes between consecutive corners.
static void RenderSeparateTriangles(Tessellator *tess, TessFace *list) {
  // Starting at -1 guarantees that the first corner reports a flag.
  int32_t edgeState = -1;
  TessCallBegin(tess, kTessTriangles);
  for (TessFace *f = list; f != nullptr; f = f->trail) {
    TessHalfEdge *e = f->anEdge;
    do {
      if (tess->flagBoundary) {
        // e runs from this corner to the next one, so its right face is the neighbour across that
        // side; an outside neighbour marks a boundary side (flag 1).
        const int32_t newState = RightFace(e)->inside ? 0 : 1;
        if (newState != edgeState) {
          edgeState = newState;
          TessCallEdgeFlag(tess, edgeState);
        }
      }
      TessCallVertex(tess, e->origin->data);
      e = e->leftNext;
    } while (e != f->anEdge);
  }
  TessCallEnd(tess);
}

static void ConsiderGroup(const FaceGroup &candidate, FaceGroup *best) {
  if (candidate.size > best->size) *best = candidate;
}

// Groups tried later replace best only when strictly larger, so a fan wins a tie with a strip. A
// lone triangle (size 1) is the fallback. Both fans and strips are measured from each of the
// face's three edges.
static void RenderLargestGroup(Tessellator *tess, TessFace *face) {
  TessHalfEdge *e = face->anEdge;
  if (tess->flagBoundary) {
    // Edge flags need independent triangles.
    QueueSeparateTriangle(tess, e);
    return;
  }
  FaceGroup best{1, e, GroupKind::kSeparateTriangle};
  if (!tess->noFan) {
    ConsiderGroup(MeasureFan(e), &best);
    ConsiderGroup(MeasureFan(e->leftNext), &best);
    ConsiderGroup(MeasureFan(LeftPrev(e)), &best);
  }
  ConsiderGroup(MeasureStrip(e), &best);
  ConsiderGroup(MeasureStrip(e->leftNext), &best);
  ConsiderGroup(MeasureStrip(LeftPrev(e)), &best);
  switch (best.kind) {
    case GroupKind::kSeparateTriangle: QueueSeparateTriangle(tess, best.start); break;
    case GroupKind::kFan: RenderFanGroup(tess, best.start, best.size); break;
    case GroupKind::kStrip: RenderStripGroup(tess, best.start, best.size); break;
  }
}

void TessRenderMesh(Tessellator *tess, TessMesh *mesh) {
  TessFace *head = &mesh->faceHead;
  tess->separateTriangles = nullptr;
  // Taken reads marked, so every face is cleared before any group is measured.
  for (TessFace *f = head->next; f != head; f = f->next) f->marked = 0;
  for (TessFace *f = head->next; f != head; f = f->next) {
    if (f->inside && !f->marked) RenderLargestGroup(tess, f);
  }
  // The queued independent triangles all come out after every fan and strip, in reverse queueing
  // order, because AddToTrail pushes onto the front of the list.
  if (tess->separateTriangles != nullptr) {
    RenderSeparateTriangles(tess, tess->separateTriangles);
    tess->separateTriangles = nullptr;
  }
}

void TessRenderBoundary(Tessellator *tess, TessMesh *mesh) {
  TessFace *head = &mesh->faceHead;
  for (TessFace *f = head->next; f != head; f = f->next) {
    // Only inside faces get a loop; each face's loop is a separate begin/end pair.
    if (!f->inside) continue;
    TessCallBegin(tess, kTessLineLoop);
    TessHalfEdge *e = f->anEdge;
    do {
      TessCallVertex(tess, e->origin->data);
      e = e->leftNext;
    } while (e != f->anEdge);
    TessCallEnd(tess);
  }
}

// ---- The single-contour fast path ----------------------------------------------------------------

int32_t CacheFanOrientation(Tessellator *tess, double normal[3], bool check) {
  // Each corner triangle has cache[0] as its apex, and n is its cross product. In check mode,
  // triangles with d == 0 are ignored. For example, the square (0,0), (1,0), (1,1), (0,1) with
  // normal (0,0,1) gives z = 1 for both i = 2 and i = 3, so the function returns 1.
  const TessCacheEntry *apex = &tess->cache[0];
  int32_t sign = 0;
  if (!check) normal[0] = normal[1] = normal[2] = 0;
  for (int32_t i = 2; i < tess->cacheCount; ++i) {
    const double *p = tess->cache[i - 1].coordinates;
    const double *c = tess->cache[i].coordinates;
    const double d1[3] = {p[0] - apex->coordinates[0], p[1] - apex->coordinates[1],
                          p[2] - apex->coordinates[2]};
    const double d2[3] = {c[0] - apex->coordinates[0], c[1] - apex->coordinates[1],
                          c[2] - apex->coordinates[2]};
    const double n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                         d1[0] * d2[1] - d1[1] * d2[0]};
    const double d = n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2];
    if (!check) {
      // Turned towards the sum, so that the parts of a self-crossing polygon do not cancel.
      const double turn = d >= 0 ? 1 : -1;
      normal[0] += turn * n[0], normal[1] += turn * n[1], normal[2] += turn * n[2];
    } else if (d != 0) {
      const int32_t here = d > 0 ? 1 : -1;
      if (sign != 0 && sign != here) return 2;
      sign = here;
    }
  }
  return sign;
}

bool TessRenderCache(Tessellator *tess) {
  const int32_t count = tess->cacheCount;
  // With fewer than three vertices nothing is emitted, yet the polygon counts as handled.
  if (count < 3) return true;
  double normal[3] = {tess->normal[0], tess->normal[1], tess->normal[2]};
  if (normal[0] == 0 && normal[1] == 0 && normal[2] == 0) CacheFanOrientation(tess, normal, false);
  const int32_t sign = CacheFanOrientation(tess, normal, true);
  // Corner triangles that turn different ways leave the polygon unhandled.
  if (sign == 2) return false;
  if (sign == 0) return true;
  // A contour that passes the check winds ±1 in the sign's sense: odd and non-zero always fill it,
  // positive and negative fill only one sense, and any other rule (such as AbsGeqTwo) emits
  // nothing.
  switch (tess->windingRule) {
    case kTessWindingOdd:
    case kTessWindingNonZero: break;
    case kTessWindingPositive:
      if (sign < 0) return true;
      break;
    case kTessWindingNegative:
      if (sign > 0) return true;
      break;
    default: return true;
  }
  // A fan of three vertices is a single triangle, so the plain kTessTriangles primitive is used
  // instead.
  const int32_t type = tess->boundaryOnly ? kTessLineLoop
                                          : (count > 3 ? kTessTriangleFan : kTessTriangles);
  TessCallBegin(tess, type);
  TessCallVertex(tess, tess->cache[0].data);
  if (sign > 0) {
    for (int32_t i = 1; i < count; ++i) TessCallVertex(tess, tess->cache[i].data);
  } else {
    // For a negative sign the vertices after the apex are emitted in reverse, so that each
    // triangle turns positively against the normal.
    for (int32_t i = count - 1; i > 0; --i) TessCallVertex(tess, tess->cache[i].data);
  }
  TessCallEnd(tess);
  return true;
}

// ---- Mesh clean-ups ------------------------------------------------------------------------------

void MeshDiscardOutside(TessMesh *mesh) {
  TessFace *head = &mesh->faceHead;
  TessFace *next;
  for (TessFace *f = head->next; f != head; f = next) {
    // next is read first because MeshRemoveFace takes f out of the list.
    next = f->next;
    if (!f->inside) MeshRemoveFace(f);
  }
}

bool MeshKeepBoundaryOnly(TessMesh *mesh) {
  TessHalfEdge *head = &mesh->edgeHead;
  TessHalfEdge *next;
  for (TessHalfEdge *e = head->next; e != head; e = next) {
    next = e->next;
    // Edges between two inside faces or two outside faces are removed. A kept edge's winding
    // records which of its sides is inside.
    if (RightFace(e)->inside != e->leftFace->inside) {
      e->winding = e->leftFace->inside ? 1 : -1;
    } else if (!MeshRemoveEdge(e)) {
      return false;
    }
  }
  return true;
}

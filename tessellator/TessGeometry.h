// Geometric predicates in the sweep plane (s, t) and the projection that gives every vertex its
// s and t. The predicates stay consistent under rounding: an evaluation at a vertex lies between
// the values at the edge's ends, and a computed intersection lies inside both edges' boxes.
#pragma once

#include "tessellator/TessMesh.h"

struct Tessellator;

/// The sweep order: u.s < v.s, or equal s and u.t <= v.t. "Left" means smaller in this order.
inline bool VertexLessOrEqual(const TessVertex *u, const TessVertex *v) {
  return u->s < v->s || (u->s == v->s && u->t <= v->t);
}

/// Exact coincidence in the sweep plane.
inline bool VertexCoincides(const TessVertex *u, const TessVertex *v) {
  return u->s == v->s && u->t == v->t;
}

/// The sweep order with s and t exchanged.
inline bool TransposedLessOrEqual(const TessVertex *u, const TessVertex *v) {
  return u->t < v->t || (u->t == v->t && u->s <= v->s);
}

/// The edge's destination is at or before its origin in the sweep order.
inline bool EdgeGoesLeft(const TessHalfEdge *e) { return VertexLessOrEqual(Destination(e), e->origin); }
/// The edge's origin is at or before its destination in the sweep order.
inline bool EdgeGoesRight(const TessHalfEdge *e) { return VertexLessOrEqual(e->origin, Destination(e)); }

/// For u <= v <= w in the sweep order: the signed t-distance from edge uw to v at v's s
/// (positive: v above the edge); 0 for a vertical edge.
inline double EdgeOffsetAt(const TessVertex *u, const TessVertex *v, const TessVertex *w) {
  const double gapL = v->s - u->s;
  const double gapR = w->s - v->s;
  if (gapL + gapR > 0) {
    // Interpolate from the nearer end, so the value stays between those at the two ends.
    if (gapL < gapR) return (v->t - u->t) + (u->t - w->t) * gapL / (gapL + gapR);
    return (v->t - w->t) + (w->t - u->t) * gapR / (gapL + gapR);
  }
  return 0;
}

/// A value of the sign of EdgeOffsetAt, cheaper to compute.
inline double EdgeSideOf(const TessVertex *u, const TessVertex *v, const TessVertex *w) {
  const double gapL = v->s - u->s;
  const double gapR = w->s - v->s;
  if (gapL + gapR > 0) return (v->t - w->t) * gapL + (v->t - u->t) * gapR;
  return 0;
}

/// EdgeOffsetAt with s and t exchanged, for u <= v <= w in the transposed order.
inline double EdgeOffsetAlongT(const TessVertex *u, const TessVertex *v, const TessVertex *w) {
  const double gapL = v->t - u->t;
  const double gapR = w->t - v->t;
  if (gapL + gapR > 0) {
    if (gapL < gapR) return (v->s - u->s) + (u->s - w->s) * gapL / (gapL + gapR);
    return (v->s - w->s) + (w->s - u->s) * gapR / (gapL + gapR);
  }
  return 0;
}

/// EdgeSideOf with s and t exchanged.
inline double EdgeSideAlongT(const TessVertex *u, const TessVertex *v, const TessVertex *w) {
  const double gapL = v->t - u->t;
  const double gapR = w->t - v->t;
  if (gapL + gapR > 0) return (v->s - w->s) * gapL + (v->s - u->s) * gapR;
  return 0;
}

/// Writes into result's s and t the intersection of edges o1d1 and o2d2; the point always lies
/// inside both edges' bounding boxes.
void EdgeCrossingPoint(const TessVertex *o1, const TessVertex *d1, const TessVertex *o2,
                       const TessVertex *d2, TessVertex *result);

/// The index (0, 1, 2) of the component of largest magnitude; ties keep the lower index.
int DominantAxis(const double vector[3]);

/// Divides the vector by its length; callers pass non-zero vectors.
void NormalizeVector(double vector[3]);

/// A normal of the polygon from the mesh's vertices: the largest cross product spanned by the
/// two vertices farthest apart on the axis of largest extent and any third vertex.
void ComputePlaneNormal(Tessellator *tess, double normal[3]);

/// Makes the total signed area of the contours of positive winding non-negative in (s, t), by
/// negating every t and the t axis when it is negative.
void FixProjectedOrientation(Tessellator *tess);

/// Sets the tessellator's s and t axes and every mesh vertex's s and t: an exact orthonormal
/// frame of the computed plane when no normal was given, else a projection along an axis.
/// Returns false when some s or t is not finite (huge coordinates can overflow the frame).
bool TessProjectPolygon(Tessellator *tess);

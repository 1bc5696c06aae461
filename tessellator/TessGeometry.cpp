#include "tessellator/TessGeometry.h"

#include <cmath>

#include "tessellator/Tessellator.h"

/// A value between x and y, weighted towards the one whose weight is smaller; negative weights
/// count as 0, and two zero weights give the midpoint.
static double Interpolate(double a, double x, double b, double y) {
  if (a < 0) a = 0;
  if (b < 0) b = 0;
  if (a <= b) {
    if (b == 0) return (x + y) / 2;
    return x + (y - x) * a / (a + b);
  }
  return y + (x - y) * b / (a + b);
}

namespace {

using VertexOrder = bool (*)(const TessVertex *, const TessVertex *);
using VertexMeasure = double (*)(const TessVertex *, const TessVertex *, const TessVertex *);

// One coordinate of the crossing, in the given order. `Coordinate` picks s or t.
template <class Coordinate>
double CrossingCoordinate(const TessVertex *o1, const TessVertex *d1, const TessVertex *o2,
                          const TessVertex *d2, VertexOrder leq, VertexMeasure offset,
                          VertexMeasure side, Coordinate coordinate) {
  const TessVertex *swap;
  if (!leq(o1, d1)) swap = o1, o1 = d1, d1 = swap;
  if (!leq(o2, d2)) swap = o2, o2 = d2, d2 = swap;
  if (!leq(o1, o2)) {
    swap = o1, o1 = o2, o2 = swap;
    swap = d1, d1 = d2, d2 = swap;
  }
  if (!leq(o2, d1)) return (coordinate(o2) + coordinate(d1)) / 2;  // no overlap
  if (leq(d1, d2)) {
    double z1 = offset(o1, o2, d1);
    double z2 = offset(o2, d1, d2);
    if (z1 + z2 < 0) z1 = -z1, z2 = -z2;
    return Interpolate(z1, coordinate(o2), z2, coordinate(d1));
  }
  double z1 = side(o1, o2, d1);
  double z2 = -side(o1, d2, d1);
  if (z1 + z2 < 0) z1 = -z1, z2 = -z2;
  return Interpolate(z1, coordinate(o2), z2, coordinate(d2));
}

}  // namespace

void EdgeCrossingPoint(const TessVertex *o1, const TessVertex *d1, const TessVertex *o2,
                       const TessVertex *d2, TessVertex *result) {
  const double s = CrossingCoordinate(o1, d1, o2, d2, VertexLessOrEqual, EdgeOffsetAt, EdgeSideOf,
                                      [](const TessVertex *v) { return v->s; });
  const double t = CrossingCoordinate(o1, d1, o2, d2, TransposedLessOrEqual, EdgeOffsetAlongT,
                                      EdgeSideAlongT, [](const TessVertex *v) { return v->t; });
  result->s = s;
  result->t = t;
}

int DominantAxis(const double vector[3]) {
  int axis = 0;
  if (std::fabs(vector[1]) > std::fabs(vector[0])) axis = 1;
  if (std::fabs(vector[2]) > std::fabs(vector[axis])) axis = 2;
  return axis;
}

void NormalizeVector(double vector[3]) {
  const double length =
      std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
  vector[0] /= length;
  vector[1] /= length;
  vector[2] /= length;
}

static void CrossProduct(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

/// Per axis, the smallest and largest coordinate and the first vertex holding each.
struct AxisExtents {
  double minValue[3] = {2e150, 2e150, 2e150};
  double maxValue[3] = {-2e150, -2e150, -2e150};
  const TessVertex *minVertex[3] = {nullptr, nullptr, nullptr};
  const TessVertex *maxVertex[3] = {nullptr, nullptr, nullptr};
};

static AxisExtents MeasureExtents(const TessMesh *mesh) {
  AxisExtents extents;
  const TessVertex *head = &mesh->vertexHead;
  for (const TessVertex *v = head->next; v != head; v = v->next) {
    for (int i = 0; i < 3; ++i) {
      const double c = v->coordinates[i];
      if (c < extents.minValue[i]) extents.minValue[i] = c, extents.minVertex[i] = v;
      if (c > extents.maxValue[i]) extents.maxValue[i] = c, extents.maxVertex[i] = v;
    }
  }
  return extents;
}

void ComputePlaneNormal(Tessellator *tess, double normal[3]) {
  const AxisExtents x = MeasureExtents(tess->mesh);
  int i = 0;
  if (x.maxValue[1] - x.minValue[1] > x.maxValue[0] - x.minValue[0]) i = 1;
  if (x.maxValue[2] - x.minValue[2] > x.maxValue[i] - x.minValue[i]) i = 2;
  if (x.minValue[i] >= x.maxValue[i]) {
    normal[0] = 0, normal[1] = 0, normal[2] = 1;
    return;
  }
  const TessVertex *p = x.minVertex[i];
  const TessVertex *q = x.maxVertex[i];
  const double d1[3] = {p->coordinates[0] - q->coordinates[0], p->coordinates[1] - q->coordinates[1],
                        p->coordinates[2] - q->coordinates[2]};
  double maxLength2 = 0;
  const TessVertex *head = &tess->mesh->vertexHead;
  for (const TessVertex *v = head->next; v != head; v = v->next) {
    // From q itself d2 is 0, and from p it is d1: either cross product has no positive length
    // (0, or NaN when a coordinate is infinite), so neither can become the normal.
    if (v == p || v == q) continue;
    const double d2[3] = {v->coordinates[0] - q->coordinates[0],
                          v->coordinates[1] - q->coordinates[1],
                          v->coordinates[2] - q->coordinates[2]};
    double n[3];
    CrossProduct(d1, d2, n);
    const double length2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    if (length2 > maxLength2) {
      maxLength2 = length2;
      normal[0] = n[0], normal[1] = n[1], normal[2] = n[2];
    }
  }
  if (maxLength2 <= 0) {
    // All vertices on one line: any plane through it will do.
    normal[0] = 0, normal[1] = 0, normal[2] = 0;
    normal[DominantAxis(d1)] = 1;
  }
}

void FixProjectedOrientation(Tessellator *tess) {
  double area = 0;
  const TessFace *faceHead = &tess->mesh->faceHead;
  for (const TessFace *f = faceHead->next; f != faceHead; f = f->next) {
    const TessHalfEdge *e = f->anEdge;
    if (e->winding <= 0) continue;
    do {
      area += (e->origin->s - Destination(e)->s) * (e->origin->t + Destination(e)->t);
      e = e->leftNext;
    } while (e != f->anEdge);
  }
  if (area >= 0) return;
  TessVertex *vertexHead = &tess->mesh->vertexHead;
  for (TessVertex *v = vertexHead->next; v != vertexHead; v = v->next) v->t = -v->t;
  tess->tAxis[0] = -tess->tAxis[0];
  tess->tAxis[1] = -tess->tAxis[1];
  tess->tAxis[2] = -tess->tAxis[2];
}

/// The exact orthonormal frame of a computed normal: s is the next axis after the dominant one,
/// made orthogonal to the normal; t completes the right-handed frame.
static void SetComputedFrame(Tessellator *tess, double normal[3], int i) {
  NormalizeVector(normal);
  double *s = tess->sAxis;
  s[0] = 0, s[1] = 0, s[2] = 0;
  s[(i + 1) % 3] = 1;
  const double dot = normal[0] * s[0] + normal[1] * s[1] + normal[2] * s[2];
  s[0] -= normal[0] * dot;
  s[1] -= normal[1] * dot;
  s[2] -= normal[2] * dot;
  NormalizeVector(s);
  CrossProduct(normal, s, tess->tAxis);
  NormalizeVector(tess->tAxis);
}

/// Projection along the given normal's dominant axis.
static void SetAxisFrame(Tessellator *tess, const double normal[3], int i) {
  double *s = tess->sAxis;
  double *t = tess->tAxis;
  s[0] = 0, s[1] = 0, s[2] = 0;
  s[(i + 1) % 3] = 1;
  t[0] = 0, t[1] = 0, t[2] = 0;
  t[(i + 2) % 3] = normal[i] > 0 ? 1 : -1;
}

bool TessProjectPolygon(Tessellator *tess) {
  double normal[3] = {tess->normal[0], tess->normal[1], tess->normal[2]};
  const bool computed = normal[0] == 0 && normal[1] == 0 && normal[2] == 0;
  if (computed) ComputePlaneNormal(tess, normal);
  const int i = DominantAxis(normal);
  if (computed) {
    SetComputedFrame(tess, normal, i);
  } else {
    SetAxisFrame(tess, normal, i);
  }
  const double *s = tess->sAxis;
  const double *t = tess->tAxis;
  TessVertex *head = &tess->mesh->vertexHead;
  // Zero times a finite value is a zero, times an infinity or a NaN it is a NaN, and a NaN stays in
  // the sum: the sum is 0 exactly when every s and t is finite. Negating t later keeps it so.
  double nonFinite = 0;
  for (TessVertex *v = head->next; v != head; v = v->next) {
    const double *c = v->coordinates;
    v->s = c[0] * s[0] + c[1] * s[1] + c[2] * s[2];
    v->t = c[0] * t[0] + c[1] * t[1] + c[2] * t[2];
    nonFinite += v->s * 0 + v->t * 0;
  }
  if (computed) FixProjectedOrientation(tess);
  return nonFinite == 0;
}

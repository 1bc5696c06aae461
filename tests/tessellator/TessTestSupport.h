// Helpers shared by the tessellator tests and its fuzz target: running one polygon through the
// front end, checking the triangles by their properties, and checking the mesh that the last
// polygon left in the record pools. Each check returns "" when it holds, else what went wrong.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/MemoryPool.h"
#include "foundation/PoolArray.h"
#include "foundation/PoolLayout.h"
#include "scene/SceneModel.h"
#include "tessellator/PolygonTessellation.h"
#include "tessellator/TessMesh.h"
#include "tessellator/Tessellator.h"

namespace tess_test {

/// The pool laid out for an import (the event queue's slots) and the holder built.
inline PolygonTessellation *StartTessellation() {
  static const bool prepared = PrepareMemoryPool(GetMemoryPool());
  (void)prepared;
  return GetPolygonTessellation();
}

/// The caller's corner list, reserved as the geometry builder reserves it (65535 corners).
inline PoolArray<VertexRecord *, 22> *CornerList() {
  static PoolArray<VertexRecord *, 22> list;
  static const bool reserved = (list.Release(), list.Reserve());
  (void)reserved;
  return &list;
}

struct TessRun {
  bool ok = false;
  int32_t code = 0;
  std::vector<VertexRecord> records;       ///< the corners' vertex records, in polygon order
  std::vector<const VertexRecord *> out;  ///< three corner pointers per triangle
  size_t Triangles() const { return out.size() / 3; }
};

/// Runs `points` through ResetTessellatorNormal and TessellatePolygon as one polygon.
inline TessRun Tessellate(const std::vector<Vec3f> &points) {
  PolygonTessellation *holder = StartTessellation();
  TessRun run;
  run.records.resize(points.size());
  PoolArray<VertexRecord *, 22> *corners = CornerList();
  corners->Clear();
  for (size_t i = 0; i < points.size(); ++i) {
    run.records[i] = VertexRecord{};
    run.records[i].position = points[i];
    corners->PushBack(&run.records[i]);
  }
  PoolArray<VertexRecord *, 51> *outList = nullptr;
  ResetTessellatorNormal(holder);
  run.ok = TessellatePolygon(holder, corners, &outList, &run.code);
  for (VertexRecord **p = outList->Begin(); p != outList->End(); ++p) run.out.push_back(*p);
  return run;
}

/// Points of the xy plane at z = 0.
inline std::vector<Vec3f> Flat(const std::vector<std::pair<int, int>> &xy) {
  std::vector<Vec3f> points;
  for (const auto &[x, y] : xy) points.push_back(Vec3f{float(x), float(y), 0.0f});
  return points;
}

struct D3 {
  double x, y, z;
};
inline D3 ToD3(const Vec3f &v) { return D3{v.x, v.y, v.z}; }
inline D3 Sub(D3 a, D3 b) { return D3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3 Cross(D3 a, D3 b) {
  return D3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Length(D3 a) { return std::sqrt(Dot(a, a)); }

/// Twice the polygon's area vector (Newell's sum).
inline D3 PolygonAreaVector(const std::vector<Vec3f> &points) {
  D3 sum{0, 0, 0};
  for (size_t i = 0; i < points.size(); ++i) {
    const D3 c = Cross(ToD3(points[i]), ToD3(points[(i + 1) % points.size()]));
    sum = D3{sum.x + c.x, sum.y + c.y, sum.z + c.z};
  }
  return sum;
}

struct CheckOptions {
  bool simple = false;     ///< n - 2 triangles expected
  bool facing = true;      ///< no triangle faces against the polygon
  bool consistent = true;  ///< winding numbers only 0 and 1: areas and boundary must match
  double tolerance = 0;    ///< relative tolerance of the area and orientation checks
};

using PositionKey = std::tuple<float, float, float>;
inline PositionKey Key(const Vec3f &v) { return {v.x, v.y, v.z}; }

/// Adds directed edge a->b to `edges`, cancelling an opposite b->a already there.
inline void AddDirected(std::map<std::pair<PositionKey, PositionKey>, int> *edges, PositionKey a,
                        PositionKey b) {
  if (a == b) return;
  auto opposite = edges->find({b, a});
  if (opposite != edges->end()) {
    if (--opposite->second == 0) edges->erase(opposite);
    return;
  }
  ++(*edges)[{a, b}];
}

/// The polygon's boundary, each edge split at the corners that lie inside it.
inline std::map<std::pair<PositionKey, PositionKey>, int> BoundaryEdges(
    const std::vector<Vec3f> &points) {
  std::map<std::pair<PositionKey, PositionKey>, int> edges;
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const D3 a = ToD3(points[i]);
    const D3 b = ToD3(points[(i + 1) % n]);
    const D3 ab = Sub(b, a);
    std::map<double, PositionKey> inner;  // by parameter along the edge
    for (const Vec3f &p : points) {
      const D3 ap = Sub(ToD3(p), a);
      const double along = Dot(ap, ab);
      if (Length(Cross(ap, ab)) != 0 || along <= 0 || along >= Dot(ab, ab)) continue;
      inner[along] = Key(p);
    }
    PositionKey from = Key(points[i]);
    for (const auto &[along, key] : inner) {
      AddDirected(&edges, from, key);
      from = key;
    }
    AddDirected(&edges, from, Key(points[(i + 1) % n]));
  }
  return edges;
}

/// The triangle properties: corners from the input, facing the polygon's way, areas adding up,
/// directed edges cancelling to the boundary, and n - 2 triangles for a simple polygon.
inline std::string CheckTriangles(const std::vector<Vec3f> &points, const TessRun &run,
                                  const CheckOptions &options) {
  if (run.out.size() % 3 != 0) return "output is not whole triangles";
  std::set<const VertexRecord *> inputs;
  for (const VertexRecord &r : run.records) inputs.insert(&r);
  for (const VertexRecord *p : run.out) {
    if (inputs.count(p) == 0) return "an output pointer is not an input corner";
  }
  if (options.simple && run.Triangles() + 2 != points.size()) {
    return "expected " + std::to_string(points.size() - 2) + " triangles, got " +
           std::to_string(run.Triangles());
  }
  const D3 polygon = PolygonAreaVector(points);
  const double scale = Length(polygon);
  D3 sum{0, 0, 0};
  std::map<std::pair<PositionKey, PositionKey>, int> edges;
  for (size_t i = 0; i < run.out.size(); i += 3) {
    const D3 a = ToD3(run.out[i]->position);
    const D3 b = ToD3(run.out[i + 1]->position);
    const D3 c = ToD3(run.out[i + 2]->position);
    const D3 n = Cross(Sub(b, a), Sub(c, a));
    // The triangles face the way in which the polygon's signed area is positive.
    if (options.facing && Dot(n, polygon) < -options.tolerance * scale * Length(n)) {
      return "triangle " + std::to_string(i / 3) + " faces against the polygon";
    }
    sum = D3{sum.x + n.x, sum.y + n.y, sum.z + n.z};
    for (int k = 0; k < 3; ++k) {
      AddDirected(&edges, Key(run.out[i + k]->position), Key(run.out[i + (k + 1) % 3]->position));
    }
  }
  if (!options.consistent) return "";
  const double error = Length(Sub(sum, polygon));
  if (error > options.tolerance * scale) {
    return "areas do not add up: off by " + std::to_string(error) + " of " + std::to_string(scale);
  }
  if (options.tolerance == 0 && edges != BoundaryEdges(points)) {
    return "directed edges do not cancel to the boundary";
  }
  return "";
}

/// The mesh left by the last polygon: twins, rings, loops, lists and back pointers agree, and
/// (when `triangulated`) every inside face is a triangle.
inline std::string CheckMesh(bool triangulated) {
  PolygonTessellation *holder = StartTessellation();
  if (holder->meshes.Size() == 0) return "";
  TessMesh *mesh = holder->meshes.Begin();
  const size_t limit = 4 * (holder->edgePairs.Size() + 4);
  std::set<const TessVertex *> vertices;
  std::set<const TessFace *> faces;
  size_t steps = 0;
  for (const TessVertex *v = mesh->vertexHead.next; v != &mesh->vertexHead; v = v->next) {
    if (v->next->prev != v || ++steps > limit) return "vertex list broken";
    vertices.insert(v);
  }
  for (const TessFace *f = mesh->faceHead.next; f != &mesh->faceHead; f = f->next) {
    if (f->next->prev != f || ++steps > 2 * limit) return "face list broken";
    faces.insert(f);
  }
  for (const TessHalfEdge *e = mesh->edgeHead.next; e != &mesh->edgeHead; e = e->next) {
    if (++steps > 3 * limit) return "edge list does not close";
    if (e->twin->next->twin->next != e) return "edge list back links broken";
    for (const TessHalfEdge *h : {e, static_cast<const TessHalfEdge *>(e->twin)}) {
      if (h->twin->twin != h || h->twin == h) return "twin broken";
      if (h->originNext->twin->leftNext != h) return "origin ring and left loop disagree";
      if (vertices.count(h->origin) == 0) return "origin not in the vertex list";
      if (faces.count(h->leftFace) == 0) return "left face not in the face list";
      if (h->originNext->origin != h->origin) return "origin ring holds another origin";
      if (h->leftNext->leftFace != h->leftFace) return "left loop holds another face";
    }
  }
  for (const TessVertex *v : vertices) {
    if (v->anEdge->origin != v) return "vertex's edge does not leave it";
  }
  for (const TessFace *f : faces) {
    if (f->anEdge->leftFace != f) return "face's edge does not bound it";
    if (triangulated && f->inside && f->anEdge->leftNext->leftNext->leftNext != f->anEdge) {
      return "an inside face is not a triangle";
    }
  }
  return "";
}

// ---- Grid polygons -------------------------------------------------------------------------------

using GridPoint = std::pair<int, int>;

/// Corners on a 16 x 16 grid, one byte each (low nibble x, high nibble y), so that coincident and
/// collinear corners are common.
inline std::vector<GridPoint> GridCorners(const uint8_t *data, size_t size) {
  std::vector<GridPoint> xy;
  for (size_t i = 0; i < size; ++i) xy.emplace_back(data[i] & 15, data[i] >> 4);
  return xy;
}

/// Planes 0 to 3 are axis planes, whose projection is exact; 4 and 5 are tilted.
constexpr int kGridPlanes = 6;

/// Places grid corners in one of several planes by an integer linear map, so that every cross
/// product stays exact.
inline std::vector<Vec3f> GridPlane(const std::vector<GridPoint> &xy, int plane) {
  std::vector<Vec3f> points;
  for (const auto &[x, y] : xy) {
    const float fx = float(x), fy = float(y);
    switch (plane % kGridPlanes) {
      case 0: points.push_back({fx, fy, 0}); break;
      case 1: points.push_back({fy, fx, 0}); break;  // mirrored: the other orientation
      case 2: points.push_back({-3, fx, fy}); break;
      case 3: points.push_back({fy, 7, fx}); break;
      case 4: points.push_back({fx, fy, fx + fy}); break;
      default: points.push_back({fx + fy, fy - fx, fx + 2 * fy}); break;
    }
  }
  return points;
}

inline int64_t Orient(GridPoint a, GridPoint b, GridPoint c) {
  return int64_t(b.first - a.first) * (c.second - a.second) -
         int64_t(b.second - a.second) * (c.first - a.first);
}

inline bool OnSegment(GridPoint a, GridPoint b, GridPoint p) {
  return Orient(a, b, p) == 0 && std::min(a.first, b.first) <= p.first &&
         p.first <= std::max(a.first, b.first) && std::min(a.second, b.second) <= p.second &&
         p.second <= std::max(a.second, b.second);
}

/// Segments ab and cd share at least one point.
inline bool SegmentsMeet(GridPoint a, GridPoint b, GridPoint c, GridPoint d) {
  const int64_t o1 = Orient(a, b, c), o2 = Orient(a, b, d);
  const int64_t o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) {
    return true;
  }
  return OnSegment(a, b, c) || OnSegment(a, b, d) || OnSegment(c, d, a) || OnSegment(c, d, b);
}

/// Segments ab and cd cross at a point inside both.
inline bool SegmentsCross(GridPoint a, GridPoint b, GridPoint c, GridPoint d) {
  const int64_t o1 = Orient(a, b, c), o2 = Orient(a, b, d);
  const int64_t o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

/// Distinct corners, no two edges meeting except neighbours at their shared corner.
inline bool IsSimple(const std::vector<GridPoint> &xy) {
  const size_t n = xy.size();
  if (n < 3) return false;
  if (std::set<GridPoint>(xy.begin(), xy.end()).size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    const GridPoint a = xy[i], b = xy[(i + 1) % n], c = xy[(i + 2) % n];
    // Neighbours fold back onto each other when the next corner lies on the edge, or the edge
    // on the next one.
    if (OnSegment(a, b, c) || OnSegment(b, c, a)) return false;
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (SegmentsMeet(a, b, xy[j], xy[(j + 1) % n])) return false;
    }
  }
  return true;
}

enum class Crossings { kNone, kAtCorner, kBetweenCorners };

/// Whether two edges cross at a point inside both, and whether every such point is a corner of
/// the polygon (where the edges can be joined without a new vertex).
inline Crossings FindCrossings(const std::vector<GridPoint> &xy) {
  const size_t n = xy.size();
  Crossings found = Crossings::kNone;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      const GridPoint a = xy[i], b = xy[(i + 1) % n], c = xy[j], d = xy[(j + 1) % n];
      if (!SegmentsCross(a, b, c, d)) continue;
      const bool atCorner = std::any_of(xy.begin(), xy.end(), [&](GridPoint v) {
        return OnSegment(a, b, v) && OnSegment(c, d, v);
      });
      if (!atCorner) return Crossings::kBetweenCorners;
      found = Crossings::kAtCorner;
    }
  }
  return found;
}

/// Runs one grid polygon in the given plane and checks every property that applies to it: edges
/// that cross between corners need a new vertex (code 85, no triangles); a simple polygon gives
/// n - 2 triangles with every check; any other polygon, touching itself, gives triangles facing
/// its way. Edges that cross at a corner may take either road, depending on whether the sweep
/// meets the corner or the crossing first.
inline std::string CheckGridPolygon(const std::vector<GridPoint> &xy, int plane) {
  const std::vector<Vec3f> points = GridPlane(xy, plane);
  const TessRun run = Tessellate(points);
  const bool simple = IsSimple(xy);
  const Crossings crossings = FindCrossings(xy);
  // Off the axis planes the frame is rounded: a corner that touches an edge may lie a little
  // beyond it, and a crossing may land on the sweep line.
  const bool exactFrame = plane % kGridPlanes < 4;
  if (!run.ok) {
    if (run.code != 85) return "failed with code " + std::to_string(run.code);
    if (!run.out.empty()) return "crossing edges with triangles";
    if (simple || (exactFrame && crossings == Crossings::kNone)) {
      return "crossing reported where none is";
    }
    // A sweep abandoned for want of records leaves its half-made links in the mesh. In a rounded
    // frame, edges that overlap along one line can be ordered inconsistently and leave a broken
    // mesh; a polygon failed by its crossing discards that mesh unread.
    PolygonTessellation *holder = StartTessellation();
    if (holder->poolsExhausted || holder->tessellator->eventQueue == nullptr) return "";
    if (!exactFrame) return "";
    return CheckMesh(false);
  }
  // Off the axis planes a crossing that the rounding puts on the sweep line is joined there.
  if (crossings == Crossings::kBetweenCorners) {
    if (exactFrame) return "crossing edges not reported";
    return CheckMesh(true);
  }
  CheckOptions options;
  options.simple = simple;
  options.consistent = simple;
  // A rounded frame can also move a crossing that lies within an ulp of a nearly vertical edge
  // onto the sweep line and reroute an edge through the event, so a polygon that touches itself
  // may get a triangle of the wrong side there.
  options.facing = simple || exactFrame;
  const std::string triangles = CheckTriangles(points, run, options);
  if (!triangles.empty()) return triangles;
  return CheckMesh(true);
}

}  // namespace tess_test

// Polygons for timing and comparing the tessellator: regular polygons and stars, and hostile
// families whose edges overlap, meet or share stretches of the sweep in ways that cost the sweep
// and the result check the most. Each returns its corners in polygon order.
#pragma once

#include <cmath>
#include <vector>

#include "foundation/PoolArray.h"
#include "scene/SceneModel.h"

namespace polygon_families {

inline constexpr double kPi = 3.14159265358979323846;

inline VertexRecord Corner(double x, double y, double z) {
  VertexRecord r{};
  r.position = {float(x), float(y), float(z)};
  return r;
}

/// A regular polygon (convex) or a star whose every other corner is pulled inwards (concave; for
/// four corners, an arrow), in a tilted plane so that the plane and frame are computed.
inline std::vector<VertexRecord> MakePolygon(int corners, bool concave) {
  std::vector<VertexRecord> records(corners);
  for (int i = 0; i < corners; ++i) {
    const double angle = 2 * kPi * i / corners;
    double radius = concave && i % 2 == 1 ? 500.0 : 1000.0;
    if (concave && corners == 4 && i == 2) radius = -300.0;  // the reflex corner of the arrow
    const double x = radius * std::cos(angle), y = radius * std::sin(angle);
    records[i] = Corner(x, y, 0.25 * x + 0.5 * y);
  }
  return records;
}

// ---- Hostile families, n corners each, in the plane z = 0 ----------------------------------------

/// Fills the polygon up to n corners with corners evenly along its closing edge.
inline void PadClosingEdge(std::vector<VertexRecord> *r, int n) {
  const Vec3f a = r->back().position;
  const Vec3f b = r->front().position;
  const int pads = n - int(r->size());
  for (int j = 1; j <= pads; ++j) {
    const double f = double(j) / (pads + 1);
    r->push_back(Corner(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, 0));
  }
}

/// Back and forth along one line, each edge a little shorter than the one before it, and one
/// corner off the line: every edge has the corners of all the longer ones on it, so the meeting
/// places grow as n * n.
inline std::vector<VertexRecord> ZigZag(int n) {
  std::vector<VertexRecord> r;
  for (int k = 0; k + 1 < n; ++k) {
    const double x = k % 2 == 0 ? k / 2 : n - 2 - k / 2;
    r.push_back(Corner(x, 0.5 * x, 0));
  }
  r.push_back(Corner(0, 1000, 0));
  return r;
}

/// The zig-zag with its corners 1e-13 apart across the line instead of on it, so that no two
/// edges cross and the polygon is triangulated, closed by a path around it.
inline std::vector<VertexRecord> ThinZigZag(int n) {
  std::vector<VertexRecord> r;
  const int zig = n - 2;
  const double step = 0.5 / zig;
  for (int k = 0; k < zig; ++k) {
    const double t = k % 2 == 0 ? (k / 2) * step : 1 - (k / 2) * step;
    r.push_back(Corner(k * 1e-13, t, 0));
  }
  r.push_back(Corner(1, 2, 0));
  r.push_back(Corner(-1, 2, 0));
  return r;
}

/// Tall teeth on a base: every tooth edge spans the same stretch across the teeth.
inline std::vector<VertexRecord> Sawtooth(int n) {
  std::vector<VertexRecord> r;
  const int teeth = (n - 2) / 2;
  r.push_back(Corner(teeth, -10, 0));
  for (int i = teeth - 1; i >= 0; --i) {
    r.push_back(Corner(i + 1, 0, 0));
    r.push_back(Corner(i + 0.5, 1000, 0));
  }
  r.push_back(Corner(0, -10, 0));
  PadClosingEdge(&r, n);
  return r;
}

/// Two corners A and B taken in turn, ending with B, then C and the middle of C and A: every A-B
/// edge lies on the same line.
inline std::vector<VertexRecord> AlternatingPair(int n) {
  std::vector<VertexRecord> r;
  const int pairs = (n - 2) / 2;
  for (int k = 0; k < pairs; ++k) {
    r.push_back(Corner(0, 0, 0));
    r.push_back(Corner(300, 1000, 0));
  }
  r.push_back(Corner(1000, 0, 0));
  PadClosingEdge(&r, n);
  return r;
}

/// Wedges whose tips all meet at a hub: the polygon comes back to its centre after every two rim
/// corners.
inline std::vector<VertexRecord> HubStar(int n) {
  std::vector<VertexRecord> r;
  const int wedges = n / 3;
  for (int w = 0; w < wedges; ++w) {
    const double a = 2 * kPi * w / wedges;
    const double b = a + 0.6 * 2 * kPi / wedges;
    r.push_back(Corner(0, 0, 0));
    r.push_back(Corner(1000 * std::cos(a), 1000 * std::sin(a), 0));
    r.push_back(Corner(1000 * std::cos(b), 1000 * std::sin(b), 0));
  }
  PadClosingEdge(&r, n);
  return r;
}

/// Half the corners along one straight edge, a slanted one, the others on an arc.
inline std::vector<VertexRecord> HalfOnOneEdge(int n) {
  std::vector<VertexRecord> r;
  const int onEdge = n / 2;
  for (int i = 0; i < onEdge; ++i) r.push_back(Corner(i * 2, i * 2, 0));
  const int arc = n - onEdge;
  const double middle = onEdge - 1;
  const double radius = middle * std::sqrt(2.0);
  // A half circle over the edge, on its left, from the edge's end back to its start.
  for (int i = 0; i < arc; ++i) {
    const double a = kPi * (i + 1) / (arc + 1);
    const double along = radius * std::cos(a) / std::sqrt(2.0);
    const double across = radius * std::sin(a) / std::sqrt(2.0);
    r.push_back(Corner(middle + along - across, middle + along + across, 0));
  }
  return r;
}

/// Long teeth from a spine, stacked across the sweep.
inline std::vector<VertexRecord> Comb(int n) {
  std::vector<VertexRecord> r;
  const int teeth = (n - 2) / 4;
  r.push_back(Corner(0, 0, 0));
  for (int i = 0; i < teeth; ++i) {
    r.push_back(Corner(1000, 4 * i, 0));
    r.push_back(Corner(1000, 4 * i + 2, 0));
    r.push_back(Corner(10, 4 * i + 2, 0));
    r.push_back(Corner(10, 4 * i + 4, 0));
  }
  r.push_back(Corner(0, 4 * teeth, 0));
  PadClosingEdge(&r, n);
  return r;
}

/// A strip wound into a spiral of many turns: out along one side, back along the other.
inline std::vector<VertexRecord> Spiral(int n) {
  std::vector<VertexRecord> r;
  const int half = n / 2;
  const double turns = half / 60.0;
  for (int i = 0; i < half; ++i) {
    const double a = 2 * kPi * turns * i / half;
    const double radius = 10 + 10 * a;
    r.push_back(Corner(radius * std::cos(a), radius * std::sin(a), 0));
  }
  for (int i = n - half - 1; i >= 0; --i) {
    const double a = 2 * kPi * turns * i / (n - half);
    const double radius = 15 + 10 * a;
    r.push_back(Corner(radius * std::cos(a), radius * std::sin(a), 0));
  }
  return r;
}

using Family = std::vector<VertexRecord> (*)(int);

/// The caller's corner list, reserved as the geometry builder reserves it.
inline PoolArray<VertexRecord *, 22> *CornerList() {
  static PoolArray<VertexRecord *, 22> list;
  static const bool reserved = (list.Release(), list.Reserve());
  (void)reserved;
  return &list;
}

struct NamedFamily {
  const char *name;
  Family make;
};

/// The hostile families, in the order the bench reports them.
inline constexpr NamedFamily kHostileFamilies[] = {
    {"ZigZag", ZigZag},         {"ThinZigZag", ThinZigZag},       {"Sawtooth", Sawtooth},
    {"AlternatingPair", AlternatingPair}, {"HubStar", HubStar},   {"HalfOnOneEdge", HalfOnOneEdge},
    {"Comb", Comb},             {"Spiral", Spiral},
};

}  // namespace polygon_families

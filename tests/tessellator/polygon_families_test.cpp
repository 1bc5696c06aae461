// Hostile polygon shapes of a few hundred corners through TessellatePolygon: each keeps the verdict
// and the triangle count it has always had, the result check included.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/tessellator/TessTestSupport.h"

using namespace tess_test;

namespace {

constexpr double kPi = 3.14159265358979323846;

Vec3f At(double x, double y) { return Vec3f{float(x), float(y), 0}; }

/// Back and forth along one line, each edge shorter than the last, closed through one corner off it.
std::vector<Vec3f> ZigZag(int n) {
  std::vector<Vec3f> p;
  for (int k = 0; k + 1 < n; ++k) {
    const double x = k % 2 == 0 ? k / 2 : n - 2 - k / 2;
    p.push_back(At(x, 0.5 * x));
  }
  p.push_back(At(0, 1000));
  return p;
}

/// The zig-zag with its corners 1e-13 apart across the line, closed around it.
std::vector<Vec3f> ThinZigZag(int n) {
  std::vector<Vec3f> p;
  const int zig = n - 2;
  for (int k = 0; k < zig; ++k) {
    p.push_back(At(k * 1e-13, k % 2 == 0 ? (k / 2) * (0.5 / zig) : 1 - (k / 2) * (0.5 / zig)));
  }
  p.push_back(At(1, 2));
  p.push_back(At(-1, 2));
  return p;
}

/// The thin zig-zag mirrored, its corners drifting apart by uneven steps of about `step`: each edge
/// passes from one side of the tie around another's line to the other within their common stretch.
std::vector<Vec3f> DriftingZigZag(int n, double step) {
  std::vector<Vec3f> p;
  const int zig = n - 2;
  double s = 0;
  for (int k = 0; k < zig; ++k) {
    p.push_back(At(s, k % 2 == 0 ? (k / 2) * (0.5 / zig) : 1 - (k / 2) * (0.5 / zig)));
    s -= step * ((k * 7919) % 13) / 6.0;
  }
  p.push_back(At(-1, 2));
  p.push_back(At(1, 2));
  return p;
}

/// Tall teeth on a base.
std::vector<Vec3f> Sawtooth(int n) {
  const int teeth = (n - 2) / 2;
  std::vector<Vec3f> p{At(teeth, -10)};
  for (int i = teeth - 1; i >= 0; --i) {
    p.push_back(At(i + 1, 0));
    p.push_back(At(i + 0.5, 1000));
  }
  p.push_back(At(0, -10));
  return p;
}

/// A and B in turn, then C; with `pad`, also the middle of C and A.
std::vector<Vec3f> AlternatingPair(int pairs, bool pad) {
  std::vector<Vec3f> p;
  for (int k = 0; k < pairs; ++k) {
    p.push_back(At(0, 0));
    p.push_back(At(300, 1000));
  }
  p.push_back(At(1000, 0));
  if (pad) p.push_back(At(500, 0));
  return p;
}

/// Wedges with their tips at one hub.
std::vector<Vec3f> HubStar(int n) {
  std::vector<Vec3f> p;
  const int wedges = n / 3;
  for (int w = 0; w < wedges; ++w) {
    const double a = 2 * kPi * w / wedges;
    const double b = a + 0.6 * 2 * kPi / wedges;
    p.push_back(At(0, 0));
    p.push_back(At(1000 * std::cos(a), 1000 * std::sin(a)));
    p.push_back(At(1000 * std::cos(b), 1000 * std::sin(b)));
  }
  return p;
}

/// Half the corners on one slanted edge, the others on a half circle over it.
std::vector<Vec3f> HalfOnOneEdge(int n) {
  std::vector<Vec3f> p;
  const int onEdge = n / 2;
  for (int i = 0; i < onEdge; ++i) p.push_back(At(i * 2, i * 2));
  const int arc = n - onEdge;
  const double middle = onEdge - 1;
  for (int i = 0; i < arc; ++i) {
    const double a = kPi * (i + 1) / (arc + 1);
    const double along = middle * std::cos(a), across = middle * std::sin(a);
    p.push_back(At(middle + along - across, middle + along + across));
  }
  return p;
}

/// Long teeth from a spine.
std::vector<Vec3f> Comb(int n) {
  const int teeth = (n - 2) / 4;
  std::vector<Vec3f> p{At(0, 0)};
  for (int i = 0; i < teeth; ++i) {
    p.push_back(At(1000, 4 * i));
    p.push_back(At(1000, 4 * i + 2));
    p.push_back(At(10, 4 * i + 2));
    p.push_back(At(10, 4 * i + 4));
  }
  p.push_back(At(0, 4 * teeth));
  return p;
}

/// A strip wound five turns: out along one side, back along the other.
std::vector<Vec3f> Spiral(int n) {
  std::vector<Vec3f> p;
  const int half = n / 2;
  for (int i = 0; i < half; ++i) {
    const double a = 2 * kPi * 5 * i / half;
    p.push_back(At((10 + 10 * a) * std::cos(a), (10 + 10 * a) * std::sin(a)));
  }
  for (int i = n - half - 1; i >= 0; --i) {
    const double a = 2 * kPi * 5 * i / (n - half);
    p.push_back(At((15 + 10 * a) * std::cos(a), (15 + 10 * a) * std::sin(a)));
  }
  return p;
}

struct FamilyCase {
  const char *name;
  std::function<std::vector<Vec3f>()> make;
  bool kept;
  size_t triangles;
};

TEST(PolygonFamilies, KeepTheirVerdictAndTriangles) {
  const FamilyCase cases[] = {
      {"zig-zag along one line", [] { return ZigZag(300); }, true, 149},
      {"thin zig-zag", [] { return ThinZigZag(300); }, true, 298},
      {"zig-zag drifting across the tie", [] { return DriftingZigZag(300, 2e-11); }, false, 0},
      {"zig-zag drifting further", [] { return DriftingZigZag(300, 5e-11); }, false, 0},
      {"sawtooth", [] { return Sawtooth(300); }, true, 298},
      {"A-B-A-B...C", [] { return AlternatingPair(150, false); }, true, 1},
      {"A-B-A-B...C and a corner on C-A", [] { return AlternatingPair(149, true); }, true, 2},
      {"star with a hub", [] { return HubStar(300); }, true, 100},
      {"half the corners on one edge", [] { return HalfOnOneEdge(300); }, true, 298},
      {"comb", [] { return Comb(302); }, true, 300},
      {"spiral", [] { return Spiral(300); }, true, 298},
  };
  for (const FamilyCase &c : cases) {
    const TessRun run = Tessellate(c.make());
    EXPECT_EQ(run.ok, c.kept) << c.name << ": code " << run.code;
    if (!c.kept) {
      EXPECT_EQ(run.code, 85) << c.name;
    }
    EXPECT_EQ(run.Triangles(), c.triangles) << c.name;
  }
}

}  // namespace

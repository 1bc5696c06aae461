// Throughput of the polygon tessellator through its front end (the sweep and the result check):
// convex and concave (star) polygons of 4 to 4096 corners, in triangles per second, and hostile
// polygon families, each timed against a convex polygon of the same corners. A 4096-corner polygon
// makes 4094 triangles, more than the output list holds, so its result is code 28; the whole
// tessellation still runs and is what is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "foundation/MemoryPool.h"
#include "foundation/PoolLayout.h"
#include "scene/SceneModel.h"
#include "tessellator/PolygonTessellation.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

VertexRecord Corner(double x, double y, double z) {
  VertexRecord r{};
  r.position = {float(x), float(y), float(z)};
  return r;
}

/// A regular polygon (convex) or a star whose every other corner is pulled inwards (concave; for
/// four corners, an arrow), in a tilted plane so that the plane and frame are computed.
std::vector<VertexRecord> MakePolygon(int corners, bool concave) {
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
void PadClosingEdge(std::vector<VertexRecord> *r, int n) {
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
std::vector<VertexRecord> ZigZag(int n) {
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
std::vector<VertexRecord> ThinZigZag(int n) {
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
std::vector<VertexRecord> Sawtooth(int n) {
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
std::vector<VertexRecord> AlternatingPair(int n) {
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
std::vector<VertexRecord> HubStar(int n) {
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
std::vector<VertexRecord> HalfOnOneEdge(int n) {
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
std::vector<VertexRecord> Comb(int n) {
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
std::vector<VertexRecord> Spiral(int n) {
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

PoolArray<VertexRecord *, 22> *CornerList() {
  static PoolArray<VertexRecord *, 22> list;
  static const bool reserved = (list.Release(), list.Reserve());
  (void)reserved;
  return &list;
}

/// Tessellates the polygon of `records` once: the result, its code and its triangle count.
bool TessellateOnce(std::vector<VertexRecord> &records, int32_t *code, uint64_t *triangles) {
  PoolArray<VertexRecord *, 22> *list = CornerList();
  list->Clear();
  for (VertexRecord &r : records) list->PushBack(&r);
  PolygonTessellation *holder = GetPolygonTessellation();
  PoolArray<VertexRecord *, 51> *out = nullptr;
  ResetTessellatorNormal(holder);
  const bool ok = TessellatePolygon(holder, list, &out, code);
  *triangles = out == nullptr ? 0 : out->Size() / 3;
  return ok;
}

/// Seconds per tessellation of the polygon, over runs of together at least `atLeast` seconds.
double SecondsPerRun(std::vector<VertexRecord> &records, double atLeast) {
  using Clock = std::chrono::steady_clock;
  int32_t code = 0;
  uint64_t triangles = 0;
  uint64_t runs = 0;
  const Clock::time_point start = Clock::now();
  double seconds = 0;
  do {
    benchmark::DoNotOptimize(TessellateOnce(records, &code, &triangles));
    ++runs;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (seconds < atLeast || runs < 3);
  return seconds / double(runs);
}

bool PreparePool(benchmark::State &state) {
  static const bool prepared = PrepareMemoryPool(GetMemoryPool());
  if (!prepared) state.SkipWithError("pool layout failed");
  return prepared;
}

void TessellateBench(benchmark::State &state, bool concave) {
  if (!PreparePool(state)) return;
  const int corners = int(state.range(0));
  std::vector<VertexRecord> records = MakePolygon(corners, concave);
  int32_t code = 0;
  uint64_t triangles = 0;
  bool ok = false;
  for (auto _ : state) {
    ok = TessellateOnce(records, &code, &triangles);
    benchmark::DoNotOptimize(ok);
  }
  // Past 2730 triangles only the output list refuses them (code 28).
  if (!ok && (corners - 2 <= 2730 || code != 28)) state.SkipWithError("the polygon failed");
  state.counters["triangles/s"] = benchmark::Counter(
      double(state.iterations()) * (corners - 2), benchmark::Counter::kIsRate);
  state.counters["ns/corner"] = benchmark::Counter(
      double(state.iterations()) * corners, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/// A hostile family at the benchmark's corner count. Besides its own time it reports
/// "vs_convex", its time over the time of the convex polygon of as many corners (targets: 3, and
/// 50 for the zig-zags along one line), its verdict (1 kept, 0 dropped) and its triangles.
void FamilyBench(benchmark::State &state, Family family) {
  if (!PreparePool(state)) return;
  const int corners = int(state.range(0));
  std::vector<VertexRecord> records = family(corners);
  std::vector<VertexRecord> convex = MakePolygon(corners, false);
  int32_t code = 0;
  uint64_t triangles = 0;
  bool ok = false;
  for (auto _ : state) {
    ok = TessellateOnce(records, &code, &triangles);
    benchmark::DoNotOptimize(ok);
  }
  const double familySeconds = SecondsPerRun(records, 0.2);
  const double convexSeconds = SecondsPerRun(convex, 0.2);
  state.counters["vs_convex"] = familySeconds / convexSeconds;
  state.counters["kept"] = ok ? 1 : 0;
  state.counters["code"] = ok ? 0 : code;
  state.counters["triangles"] = double(triangles);
}

void BM_TessellateConvex(benchmark::State &state) { TessellateBench(state, false); }
void BM_TessellateConcave(benchmark::State &state) { TessellateBench(state, true); }

BENCHMARK(BM_TessellateConvex)->Arg(4)->Arg(16)->Arg(100)->Arg(256)->Arg(2732)->Arg(4096);
BENCHMARK(BM_TessellateConcave)->Arg(4)->Arg(16)->Arg(256)->Arg(4096);

#define VEK_FAMILY_BENCH(name)                                                      \
  void BM_Family##name(benchmark::State &state) { FamilyBench(state, name); }       \
  BENCHMARK(BM_Family##name)->Arg(300)->Arg(2700)->Unit(benchmark::kMillisecond)

VEK_FAMILY_BENCH(ZigZag);
VEK_FAMILY_BENCH(ThinZigZag);
VEK_FAMILY_BENCH(Sawtooth);
VEK_FAMILY_BENCH(AlternatingPair);
VEK_FAMILY_BENCH(HubStar);
VEK_FAMILY_BENCH(HalfOnOneEdge);
VEK_FAMILY_BENCH(Comb);
VEK_FAMILY_BENCH(Spiral);

}  // namespace

BENCHMARK_MAIN();

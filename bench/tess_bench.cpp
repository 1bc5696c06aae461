// Throughput of the polygon tessellator through its front end (the sweep and the result check):
// convex and concave (star) polygons of 4 to 4096 corners, in triangles per second, and hostile
// polygon families, each timed against a convex polygon of the same corners. A 4096-corner polygon
// makes 4094 triangles, more than the output list holds, so its result is code 28; the whole
// tessellation still runs and is what is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/PolygonFamilies.h"
#include "foundation/MemoryPool.h"
#include "foundation/PoolLayout.h"
#include "scene/SceneModel.h"
#include "tessellator/PolygonTessellation.h"

namespace {

using namespace polygon_families;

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

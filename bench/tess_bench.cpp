// Throughput of the polygon tessellator through its front end: convex and concave (star) polygons
// of 4, 16, 256 and 4096 corners, in triangles per second. A 4096-corner polygon makes 4094
// triangles, more than the output list holds, so its result is code 28; the whole tessellation
// still runs and is what is timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "foundation/MemoryPool.h"
#include "foundation/PoolLayout.h"
#include "scene/SceneModel.h"
#include "tessellator/PolygonTessellation.h"

namespace {

/// A regular polygon (convex) or a star whose every other corner is pulled inwards (concave; for
/// four corners, an arrow), in a tilted plane so that the plane and frame are computed.
std::vector<VertexRecord> MakePolygon(int corners, bool concave) {
  std::vector<VertexRecord> records(corners);
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < corners; ++i) {
    const double angle = 2 * pi * i / corners;
    double radius = concave && i % 2 == 1 ? 500.0 : 1000.0;
    if (concave && corners == 4 && i == 2) radius = -300.0;  // the reflex corner of the arrow
    const double x = radius * std::cos(angle), y = radius * std::sin(angle);
    records[i] = VertexRecord{};
    records[i].position = {float(x), float(y), float(0.25 * x + 0.5 * y)};
  }
  return records;
}

void TessellateBench(benchmark::State &state, bool concave) {
  static const bool prepared = PrepareMemoryPool(GetMemoryPool());
  if (!prepared) {
    state.SkipWithError("pool layout failed");
    return;
  }
  const int corners = int(state.range(0));
  std::vector<VertexRecord> records = MakePolygon(corners, concave);
  static PoolArray<VertexRecord *, 22> list;
  static const bool reserved = (list.Release(), list.Reserve());
  (void)reserved;
  list.Clear();
  for (VertexRecord &r : records) list.PushBack(&r);
  PolygonTessellation *holder = GetPolygonTessellation();
  PoolArray<VertexRecord *, 51> *out = nullptr;
  int32_t code = 0;
  bool ok = false;
  for (auto _ : state) {
    ResetTessellatorNormal(holder);
    ok = TessellatePolygon(holder, &list, &out, &code);
    benchmark::DoNotOptimize(ok);
  }
  // Past 2730 triangles only the output list refuses them (code 28).
  if (!ok && (corners - 2 <= 2730 || code != 28)) state.SkipWithError("the polygon failed");
  state.counters["triangles/s"] = benchmark::Counter(
      double(state.iterations()) * (corners - 2), benchmark::Counter::kIsRate);
}

void BM_TessellateConvex(benchmark::State &state) { TessellateBench(state, false); }
void BM_TessellateConcave(benchmark::State &state) { TessellateBench(state, true); }

BENCHMARK(BM_TessellateConvex)->Arg(4)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_TessellateConcave)->Arg(4)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();

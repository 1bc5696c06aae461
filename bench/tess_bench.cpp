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

std::vector<VertexRecord> MakePolygon(int corners, bool concave) {
  std::vector<VertexRecord> records(corners);
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < corners; ++i) {
    const double angle = 2 * pi * i / corners;
    // A dart for four corners, a star otherwise: every other corner pulled inwards.
    const double radius = concave && i % 2 == 1 ? (corners == 4 && i == 3 ? 200.0 : 500.0) : 1000.0;
    records[i] = VertexRecord{};
    records[i].position = {float(radius * std::cos(angle)), float(radius * std::sin(angle)),
                           float(0.25 * radius * std::sin(angle))};
  }
  if (concave && corners == 4) records[1].position = records[0].position, records[1].position.y += 400;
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
  for (auto _ : state) {
    ResetTessellatorNormal(holder);
    const bool ok = TessellatePolygon(holder, &list, &out, &code);
    benchmark::DoNotOptimize(ok);
  }
  if (corners <= 2732 && (code != 0 && !TessellatePolygon(holder, &list, &out, &code))) {
    state.SkipWithError("polygon failed");
  }
  state.counters["triangles/s"] = benchmark::Counter(
      double(state.iterations()) * (corners - 2), benchmark::Counter::kIsRate);
}

void BM_TessellateConvex(benchmark::State &state) { TessellateBench(state, false); }
void BM_TessellateConcave(benchmark::State &state) { TessellateBench(state, true); }

BENCHMARK(BM_TessellateConvex)->Arg(4)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_TessellateConcave)->Arg(4)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();

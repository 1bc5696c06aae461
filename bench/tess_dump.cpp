// Prints one line per polygon of a fixed, large set: the hostile families and convex and star
// polygons at many sizes and placements, random polygons on grids and in the plane, and the
// tessellator's fuzz corpus in every prefix and plane. Each line holds the verdict, the code, the
// triangle count, a digest of the output corners in order and the record pools' sizes, so that two
// builds compared line by line (tools/tess-compare.sh) show every polygon whose result moved.
//
//   tess_dump [--quick] [FUZZ_CORPUS_DIR]
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/PolygonFamilies.h"
#include "foundation/MemoryPool.h"
#include "foundation/PoolLayout.h"
#include "scene/SceneModel.h"
#include "tessellator/PolygonTessellation.h"

namespace {

using namespace polygon_families;

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h * 0x100000001b3ull;
}

void DumpOne(const std::string &name, std::vector<VertexRecord> records) {
  PoolArray<VertexRecord *, 22> *list = CornerList();
  list->Clear();
  for (VertexRecord &r : records) list->PushBack(&r);
  PolygonTessellation *holder = GetPolygonTessellation();
  PoolArray<VertexRecord *, 51> *out = nullptr;
  int32_t code = 0;
  ResetTessellatorNormal(holder);
  const bool ok = TessellatePolygon(holder, list, &out, &code);
  uint64_t digest = 1469598103934665603ull;
  uint64_t count = 0;
  for (VertexRecord **p = out->Begin(); p != out->End(); ++p, ++count) {
    digest = Mix(digest, uint64_t(*p - records.data()));
  }
  const uint64_t pools[] = {holder->dictHeads.Size(),  holder->dictNodes.Size(),
                            holder->meshVertices.Size(), holder->meshFaces.Size(),
                            holder->edgePairs.Size(),  holder->meshes.Size(),
                            holder->sweepRegions.Size()};
  printf("%s ok=%d code=%d tri=%" PRIu64 " out=%016" PRIx64 " pools=", name.c_str(), ok ? 1 : 0,
         ok ? 0 : code, count / 3, digest);
  for (int k = 0; k < 7; ++k) printf("%" PRIu64 "%c", pools[k], k == 6 ? '\n' : ',');
}

/// The eight placements of a polygon: as made, mirrored, turned by quarter turns, reversed,
/// moved far off the origin, scaled down, and in two tilted planes.
std::vector<VertexRecord> Place(const std::vector<VertexRecord> &in, int placement) {
  std::vector<VertexRecord> r = in;
  for (VertexRecord &v : r) {
    const double x = v.position.x, y = v.position.y;
    switch (placement) {
      case 0: break;
      case 1: v.position = {float(y), float(x), 0}; break;
      case 2: v.position = {float(-y), float(x), 0}; break;
      case 3: v.position = {float(x), 0, float(y)}; break;
      case 4: v.position = {float(x + 12345.5), float(y - 777.25), 3}; break;
      case 5: v.position = {float(x * 1e-3), float(y * 1e-3), float(x * 2e-3)}; break;
      case 6: v.position = {float(x), float(y), float(0.25 * x + 0.5 * y)}; break;
      default: v.position = {float(0.6 * x - 0.8 * y), float(0.8 * x + 0.6 * y), float(y)}; break;
    }
  }
  if (placement == 7) std::reverse(r.begin(), r.end());
  return r;
}

void DumpFamilies(bool quick) {
  const int sizes[] = {5, 7, 8, 9, 12, 16, 31, 64, 65, 100, 127, 200, 256, 300, 513,
                       700, 1000, 1350, 1700, 2048, 2400, 2700, 2730};
  for (const NamedFamily &family : kHostileFamilies) {
    for (int n : sizes) {
      if (quick && n > 700 && n != 2700) continue;
      for (int p = 0; p < 8; ++p) {
        if (quick && p % 3 != 0) continue;
        DumpOne(std::string(family.name) + "/" + std::to_string(n) + "/p" + std::to_string(p),
                Place(family.make(n), p));
      }
    }
  }
  for (int n : {4, 5, 16, 100, 256, 1000, 2732}) {
    for (int concave = 0; concave < 2; ++concave) {
      DumpOne((concave ? "Star/" : "Convex/") + std::to_string(n), MakePolygon(n, concave != 0));
    }
  }
}

/// Random polygons: corners on small grids, where coincident and collinear corners and crossings
/// are common, and corners in the plane of a random star-shaped outline with noise.
void DumpRandom(bool quick) {
  std::mt19937_64 rng(20261217);
  const int rounds = quick ? 3000 : 30000;
  for (int i = 0; i < rounds; ++i) {
    const int grid = 2 + int(rng() % 40);
    const int n = 4 + int(rng() % (i % 10 == 0 ? 400 : 40));
    std::vector<VertexRecord> r;
    for (int k = 0; k < n; ++k) r.push_back(Corner(double(rng() % grid), double(rng() % grid), 0));
    DumpOne("grid/" + std::to_string(i), Place(r, int(rng() % 8)));
  }
  for (int i = 0; i < rounds / 3; ++i) {
    const int n = 4 + int(rng() % (i % 10 == 0 ? 1500 : 100));
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<VertexRecord> r;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * kPi * (k + 0.8 * unit(rng)) / n;
      const double radius = 100 + 900 * unit(rng);
      r.push_back(Corner(radius * std::cos(a), radius * std::sin(a), 0));
    }
    DumpOne("star/" + std::to_string(i), Place(r, int(rng() % 8)));
  }
}

/// The fuzz corpus as its replay reads it: the first byte picks the plane, each further byte is a
/// corner on a 16 x 16 grid; every prefix of every file, in every plane.
void DumpFuzzCorpus(const char *dir) {
  std::vector<std::filesystem::path> files;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto &path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    for (size_t end = 4; end <= bytes.size(); ++end) {
      for (int plane = 0; plane < 8; ++plane) {
        std::vector<VertexRecord> r;
        for (size_t k = 1; k < end; ++k) r.push_back(Corner(bytes[k] & 15, bytes[k] >> 4, 0));
        DumpOne("fuzz/" + path.filename().string() + "/" + std::to_string(end) + "/p" +
                    std::to_string(plane),
                Place(r, plane));
      }
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  bool quick = false;
  const char *corpus = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else {
      corpus = argv[i];
    }
  }
  if (!PrepareMemoryPool(GetMemoryPool())) {
    fprintf(stderr, "tess_dump: pool layout failed\n");
    return 1;
  }
  DumpFamilies(quick);
  DumpRandom(quick);
  if (corpus != nullptr) DumpFuzzCorpus(corpus);
  return 0;
}

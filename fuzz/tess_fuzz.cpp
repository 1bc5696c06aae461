// The polygon tessellator on grid polygons made from bytes: the first byte picks the plane, each
// further byte is one corner on a 16 x 16 grid. Every polygon ends in triangles that pass the
// property checks, or in code 85 with none when two of its edges cross; never in a crash. Built
// without libFuzzer, the program replays the files of the directories it is given, each whole and
// in every prefix.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzReplay.h"
#include "tests/tessellator/TessTestSupport.h"

namespace {

void RunOne(const uint8_t *data, size_t size) {
  if (size == 0) return;
  const std::string failure =
      tess_test::CheckGridPolygon(tess_test::GridCorners(data + 1, size - 1), data[0]);
  if (failure.empty()) return;
  fprintf(stderr, "tess_fuzz: %s\n", failure.c_str());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  RunOne(data, size);
  return 0;
}

#ifdef VEK_FUZZ_REPLAY
int main(int argc, char **argv) {
  return ReplayCorpora(argc, argv, LLVMFuzzerTestOneInput, ReplayPlan{"tess_fuzz", 0, nullptr, nullptr});
}
#endif

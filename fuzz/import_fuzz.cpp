// The whole conversion on arbitrary bytes: the bytes become the import file, the import runs every
// stage and, when it succeeds, the export writes the ".vek7q" file. Every input ends in success
// with no code pending, or in failure with a code of the message table; never in a crash. One
// importer serves every input of the process: before each input the error state, the scene model,
// the CFX arrays and the two text buffers are emptied, as a fresh process would have them. Built
// without libFuzzer, the program replays the files of the directories it is given, each whole and
// in a series of prefixes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "foundation/ErrorState.h"
#include "foundation/MemoryPool.h"
#include "foundation/PathBuffers.h"
#include "foundation/PoolLayout.h"
#include "fuzz/FuzzReplay.h"
#include "scene/SceneModel.h"
#include "vrml/ProgressSink.h"
#include "vrml/SceneConverter.h"

namespace {

void Check(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "import_fuzz: %s (code %d, line %u)\n", what, GetErrorState()->code,
          GetErrorState()->line);
  abort();
}

// Checks the stage contract on the way: a phase starts before its values, and totals are >= 1.
class CheckingSink : public ProgressSink {
public:
  void StartProgress(uint32_t total) override {
    Check(total >= 1, "progress started with a total of 0");
    started = true;
  }
  void UpdateProgress(uint32_t phase, uint32_t) override {
    Check(phase <= 5, "progress phase out of range");
    Check(started, "progress value before any start");
  }
  bool started = false;
};

struct Harness {
  Harness() {
    Check(PrepareMemoryPool(), "pool layout failed");
    importer = new CSceneConverter();
    const std::string dir = std::filesystem::temp_directory_path().string();
    inputPath = dir + "/import_fuzz_" + std::to_string(getpid()) + ".wrl";
    Check(CopyPath(GetImportPath(), inputPath.c_str()), "input path too long");
    Check(DeriveWrittenOutputPath(GetWrittenOutputPath(), GetImportPath()), "output path");
    atexit(RemoveFiles);
  }
  // The input and output files are the process's own; they go when it ends.
  static void RemoveFiles() {
    std::error_code ignored;
    std::filesystem::remove(GetImportPath(), ignored);
    std::filesystem::remove(GetWrittenOutputPath(), ignored);
  }
  CSceneConverter *importer = nullptr;
  std::string inputPath;
};

Harness &GetHarness() {
  static Harness *harness = new Harness();
  return *harness;
}

void Fresh() {
  InitErrorState();
  SceneModel *model = GetSceneModel();
  ClearSceneModel(model);
  model->lineSegments.Release();
  model->bufferSpans.Release();
  MemoryPool *pool = GetMemoryPool();
  if (PoolQuery(pool, 1, nullptr, nullptr, nullptr) != nullptr) PoolRelease(pool, 1);
  if (PoolQuery(pool, 2, nullptr, nullptr, nullptr) != nullptr) PoolFreeFileBuffer(pool);
}

bool IsTableCode(int32_t code) { return code > 0 && code <= kMsgCalcFanEnergyMissingPoint; }

void RunOne(std::string_view input) {
  Harness &harness = GetHarness();
  Fresh();
  {
    std::ofstream file(harness.inputPath, std::ios::binary | std::ios::trunc);
    file.write(input.data(), static_cast<std::streamsize>(input.size()));
    Check(file.good(), "cannot write the input file");
  }
  CheckingSink sink;
  bool lineFlag = true;
  if (!harness.importer->Import(&lineFlag, &sink)) {
    Check(IsTableCode(GetErrorState()->code), "import failed without a code");
    return;
  }
  Check(GetErrorState()->code == kMsgNoError, "import succeeded with a code pending");
  if (!harness.importer->Export()) {
    Check(IsTableCode(GetErrorState()->code), "export failed without a code");
    return;
  }
  Check(GetErrorState()->code == kMsgNoError, "export succeeded with a code pending");
  Check(std::filesystem::exists(GetWrittenOutputPath()), "export succeeded without a file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  RunOne(std::string_view(reinterpret_cast<const char *>(data), size));
  return 0;
}

#ifdef VEK_FUZZ_REPLAY
namespace {

// IMPORT_FUZZ_VERBOSE shows how each whole file ended, to see what the corpus reaches.
void ShowEnd(const char *fileName) {
  printf("%s: code %d line %u\n", fileName, GetErrorState()->code, GetErrorState()->line);
}

}  // namespace

// Each file whole and cut at up to 64 evenly spread points, so that every stage also meets
// inputs that end early.
int main(int argc, char **argv) {
  return ReplayCorpora(argc, argv, LLVMFuzzerTestOneInput,
                       ReplayPlan{"import_fuzz", 64, "IMPORT_FUZZ_VERBOSE", ShowEnd});
}
#endif

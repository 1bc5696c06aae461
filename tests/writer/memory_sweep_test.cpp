// Whole conversions of small scenes with the n-th memory call failing, for every n that a clean
// conversion makes: each run must end in the clean run's exact bytes, or in code 27 or 28. Any
// other code means a memory failure was reported as bad data; run under the sanitizers, a crash or
// a leak shows as well. One importer serves every run, emptied between runs as a fresh process
// would have it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "WriterFixture.h"
#include "foundation/ErrorState.h"
#include "foundation/MemoryPool.h"
#include "foundation/PathBuffers.h"
#include "foundation/PoolLayout.h"
#include "platform/VirtualMemory.h"
#include "scene/SceneModel.h"
#include "vrml/ProgressSink.h"
#include "vrml/SceneConverter.h"

/// The importer of every run, never freed as in the program; a global keeps it reachable for the
/// leak checker.
CSceneConverter *gSweepImporter = nullptr;

namespace {

class NullSink : public ProgressSink {
public:
  void StartProgress(uint32_t) override {}
  void UpdateProgress(uint32_t, uint32_t) override {}
};

struct Outcome {
  bool exported = false;
  int32_t code = 0;
  std::string file;
};

class MemorySweepTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(PrepareMemoryPool());
    gSweepImporter = new CSceneConverter();
    importer = gSweepImporter;
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    input = ::testing::TempDir() + "sweep_" + name + ".wrl";
    ASSERT_TRUE(CopyPath(GetImportPath(), input.c_str()));
    ASSERT_TRUE(DeriveWrittenOutputPath(GetWrittenOutputPath(), GetImportPath()));
    output = GetWrittenOutputPath();
  }

  void TearDown() override {
    remove(input.c_str());
    remove(output.c_str());
  }

  /// Empties what one conversion leaves behind that the next would not empty itself.
  static void Fresh() {
    InitErrorState();
    SceneModel *model = GetSceneModel();
    ClearSceneModel(model);
    model->lineSegments.Release();
    model->bufferSpans.Release();
    MemoryPool *pool = GetMemoryPool();
    if (PoolQuery(pool, 1, nullptr, nullptr, nullptr) != nullptr) PoolRelease(pool, 1);
    if (PoolQuery(pool, 2, nullptr, nullptr, nullptr) != nullptr) PoolFreeFileBuffer(pool);
  }

  /// The import and, when it succeeds, the export.
  Outcome Convert() {
    Fresh();
    remove(output.c_str());
    NullSink sink;
    bool lineFlag = true;
    Outcome outcome;
    outcome.exported = importer->Import(&lineFlag, &sink) && importer->Export();
    outcome.code = GetErrorState()->code;
    if (outcome.exported) outcome.file = ReadWholeFile(output);
    return outcome;
  }

  void SweepScene(const std::string &fixture) {
    {
      std::ofstream(input, std::ios::binary)
          << ReadWholeFile(std::string(VEK_SOURCE_DIR) + "/tests/writer/golden/" + fixture);
    }
    // A count that is never reached only counts the calls.
    VmFailAtCall(UINT64_MAX);
    const Outcome clean = Convert();
    const uint64_t calls = VmCountedCalls();
    VmResetFailureHooks();
    ASSERT_TRUE(clean.exported) << "code " << clean.code;
    ASSERT_GT(calls, 0u);
    for (uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(calls));
      VmFailAtCall(n);
      const Outcome run = Convert();
      VmResetFailureHooks();
      if (run.exported) {
        EXPECT_EQ(run.file, clean.file);
      } else {
        EXPECT_TRUE(run.code == kMsgNoMemoryForFile || run.code == kMsgNoMemoryForModel) << "code " << run.code;
      }
    }
    // The process is whole again afterwards.
    const Outcome again = Convert();
    EXPECT_TRUE(again.exported);
    EXPECT_EQ(again.file, clean.file);
  }

  CSceneConverter *importer = nullptr;
  std::string input;
  std::string output;
};

TEST_F(MemorySweepTest, DefUseScene) { SweepScene("def_use.wrl"); }
TEST_F(MemorySweepTest, ConcavePolygonScene) { SweepScene("polygons.wrl"); }
TEST_F(MemorySweepTest, CfxScene) { SweepScene("cfx_scene.wrl"); }
TEST_F(MemorySweepTest, MaterialTextureScene) { SweepScene("material_texture.wrl"); }
TEST_F(MemorySweepTest, ColoursAndNormalsScene) { SweepScene("colors_normals.wrl"); }

}  // namespace

// Whole conversions compared byte for byte with expected files worked out by hand. In an expected
// file the first line "{identification}" stands for the line made of the message table's rows, and
// the date line is left out: it is checked by its form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "WriterFixture.h"
#include "foundation/PathBuffers.h"
#include "import/ImportCommand.h"
#include "import/ProcessObjects.h"

namespace {

class QuietHost final : public ImportHost, public ProgressSink {
public:
  ProgressSink *GetProgressSink() override { return this; }
  void ShowMessage(const char *text, const char *, MessageIcon) override { messages += text; }
  void SetProgressRange() override {}
  void ResetLastPercentage() override {}
  void ResetProgress() override {}
  void EndDialog(int) override {}
  void NotifyParent(const char *, uint32_t, const char *, uint32_t) override {}
  void StartProgress(uint32_t) override {}
  void UpdateProgress(uint32_t, uint32_t) override {}
  std::string messages;
};

class NoProfile final : public ProfileSource {
public:
  void ReadProfileString(const char *, const char *, char *out, size_t capacity) override {
    if (capacity > 0) out[0] = '\0';
  }
};

void ExpectGolden(const std::string &name) {
  const std::string source = std::string(VEK_SOURCE_DIR) + "/tests/writer/golden/" + name;
  const std::string input = ::testing::TempDir() + "golden_" + name + ".wrl";
  const std::string output = ::testing::TempDir() + "golden_" + name + ".vek7q";
  {
    std::ofstream(input, std::ios::binary) << ReadWholeFile(source + ".wrl");
  }
  remove(output.c_str());
  StartProcessObjects();
  ASSERT_TRUE(CopyPath(GetInputPath(), input.c_str()));
  QuietHost host;
  NoProfile profile;
  EXPECT_EQ(RunImportCommand(&host, &profile, false, false), ImportOutcome::kExported) << host.messages;
  std::string expected = ReadWholeFile(source + ".vek7q");
  const std::string placeholder = "{identification}\n";
  ASSERT_EQ(expected.compare(0, placeholder.size(), placeholder), 0) << "expected file of " << name;
  expected.replace(0, placeholder.size(), IdentificationLine());
  EXPECT_EQ(WithoutDateLine(ReadWholeFile(output)), expected);
}

TEST(Golden, OneTriangle) { ExpectGolden("one_triangle"); }
TEST(Golden, TransformMaterialTextureAndTextureTransform) { ExpectGolden("material_texture"); }
TEST(Golden, ColoursAndNormals) { ExpectGolden("colors_normals"); }
TEST(Golden, DefUseSharingInTheHierarchy) { ExpectGolden("def_use"); }
TEST(Golden, OutlierShapeLeftOut) { ExpectGolden("outlier"); }
TEST(Golden, CfxBufferAndLineBlocks) { ExpectGolden("cfx_scene"); }
TEST(Golden, QuadAndConcavePolygonThroughTheTessellator) { ExpectGolden("polygons"); }
// Nested Transforms with every field, placed again through USE at several depths, and face sets
// that share one Coordinate, Normal and Color.
TEST(Golden, DeepSharedTransformsAndValueNodes) { ExpectGolden("shared_transforms"); }

}  // namespace

// Builds scene models by hand and exports them, so that the writer is tested on exactly the records
// it is given, without the import stages.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ErrorState.h"
#include "foundation/MessageTable.h"
#include "foundation/PathBuffers.h"
#include "scene/GroupHierarchy.h"
#include "scene/SceneModel.h"
#include "scene/ScenePasses.h"
#include "vrml/ProgressSink.h"
#include "vrml/SceneConverter.h"

/// Keeps every progress call.
class WriterRecordingSink : public ProgressSink {
public:
  void StartProgress(uint32_t total) override { starts.push_back(total); }
  void UpdateProgress(uint32_t phase, uint32_t value) override { updates.emplace_back(phase, value); }
  std::vector<uint32_t> starts;
  std::vector<std::pair<uint32_t, uint32_t>> updates;
};

/// The first line every file starts with, from the message table.
inline std::string IdentificationLine() {
  std::string line = std::string(GetMessageText(kMsgProductName)) + " " +
                     GetMessageText(kMsgVersion) + " " + GetMessageText(kMsgMakerAddress);
  if (!line.empty() && line.back() == '/') line.pop_back();
  return line + "\n";
}

/// Splits a file into its text before the date line and the date line, which must be the last line
/// and have the form "Written YYYY/MM/DD" with no line feed after it.
inline std::string WithoutDateLine(const std::string &file) {
  const size_t at = file.rfind("Written ");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no date line";
    return file;
  }
  const std::string date = file.substr(at);
  EXPECT_TRUE(std::regex_match(date, std::regex("Written [0-9]{4}/[0-9]{2}/[0-9]{2}"))) << date;
  return file.substr(0, at);
}

inline std::string ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool FileExists(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  fclose(f);
  return true;
}

class WriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Never freed, as in the program; a static keeps it reachable for the leak checker.
    static CSceneConverter *importer = nullptr;
    importer = new CSceneConverter();
    converter = importer;
    converter->progressSink = &sink;
    model = GetSceneModel();
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    outputPath = ::testing::TempDir() + "writer_" + info->test_suite_name() + "_" + info->name() + ".vek7q";
    remove(outputPath.c_str());
    SetOutputPath(outputPath);
  }

  void SetOutputPath(const std::string &path) { ASSERT_TRUE(CopyPath(GetWrittenOutputPath(), path.c_str())); }

  /// A material with its creation values, stored in the model.
  MaterialRecord *AddMaterial(const MaterialRecord &material = MaterialRecord()) {
    EXPECT_TRUE(model->materials.PushBack(material));
    return model->materials.Back();
  }

  /// A shape with `flags` added to the creation flags, an identity normal matrix and the given
  /// crease angle; its triangles are added with AddTriangleAt.
  ShapeRecord *AddShapeRecord(uint32_t flags = 0, MaterialRecord *material = nullptr, float crease = 0.0f) {
    ShapeRecord shape;
    shape.flags |= flags;
    shape.material = material != nullptr ? material : AddMaterial();
    shape.creaseAngle = crease;
    MatrixIdentity(&shape.normalMatrix);
    return AddShape(model, shape);
  }

  VertexRecord *AddVertexAt(ShapeRecord *shape, float x, float y, float z) {
    VertexRecord vertex(Vec3f{x, y, z}, shape);
    if ((shape->flags & kShapeOutlier) != 0) vertex.flags |= kVertexOutlier;
    return AddVertex(model, vertex);
  }

  /// One triangle of three new vertices.
  TriangleRecord *AddTriangleAt(ShapeRecord *shape, const float (&p)[9], uint32_t flags = 0) {
    TriangleRecord triangle(shape);
    triangle.flags |= flags;
    for (int c = 0; c < 3; ++c) triangle.corners[c] = AddVertexAt(shape, p[3 * c], p[3 * c + 1], p[3 * c + 2]);
    return AddTriangle(model, triangle);
  }

  /// Builds the per-shape tables, as the geometry stage does before the export.
  void FinishModel() { ASSERT_TRUE(BuildShapeTables(model)); }

  /// Runs the export; `file` then holds the written bytes.
  bool Export() {
    const bool result = converter->Export();
    file = FileExists(outputPath) ? ReadWholeFile(outputPath) : std::string();
    return result;
  }

  CSceneConverter *converter = nullptr;
  SceneModel *model = nullptr;
  WriterRecordingSink sink;
  std::string outputPath;
  std::string file;
};

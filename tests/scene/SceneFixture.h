// Runs the import stages on a VRML text and gives the tests the records of the scene builder and
// the scene model. One importer per test process, as in the program.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/ErrorState.h"
#include "foundation/MemoryPool.h"
#include "foundation/PathBuffers.h"
#include "foundation/PoolLayout.h"
#include "scene/BuilderRecords.h"
#include "scene/SceneModel.h"
#include "vrml/ParseRecords.h"
#include "vrml/ProgressSink.h"
#include "vrml/SceneConverter.h"
#include "vrml/Tokens.h"

/// Keeps every progress call.
class SceneRecordingSink : public ProgressSink {
public:
  void StartProgress(uint32_t total) override { starts.push_back(total); }
  void UpdateProgress(uint32_t phase, uint32_t value) override { updates.emplace_back(phase, value); }
  /// The values reported for `phase`, in order.
  std::vector<uint32_t> Values(uint32_t phase) const {
    std::vector<uint32_t> out;
    for (const auto &u : updates) {
      if (u.first == phase) out.push_back(u.second);
    }
    return out;
  }
  std::vector<uint32_t> starts;
  std::vector<std::pair<uint32_t, uint32_t>> updates;
};

class SceneTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(PrepareMemoryPool());
    // Never freed, as in the program; a static keeps it reachable for the leak checker.
    static CSceneConverter *kept = nullptr;
    kept = new CSceneConverter();
    importer = kept;
    importer->progressSink = &sink;
    model = GetSceneModel();
  }

  /// The lexer and the parser on `text`, held where the load puts the file.
  bool Read(std::string_view text) {
    char *buffer = static_cast<char *>(PoolAllocBuffer(2, static_cast<uint32_t>(text.size() + 1)));
    if (buffer == nullptr) return false;
    memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    importer->text = buffer;
    importer->textLength = static_cast<uint32_t>(text.size());
    importer->inputText = buffer;
    importer->inputLength = importer->textLength;
    return importer->Tokenize() && importer->Parse();
  }

  /// Read, then node conversion.
  bool Convert(std::string_view text) { return Read(text) && importer->BuildShapes(); }

  /// Convert, then the geometry stage.
  bool Build(std::string_view text) { return Convert(text) && importer->BuildGeometry(); }

  /// Convert, then the points and vertices of the first face set alone, for a shape of its own:
  /// the geometry stage's arrays are reserved, the Transform stack is empty.
  bool Collect(std::string_view text) {
    if (!Convert(text) || !importer->ReserveGeometryArrays()) return false;
    faceSet = importer->faceSetExts.At(0);
    shape = AddShape(model, ShapeRecord());
    return importer->CollectPoints(faceSet, shape);
  }

  /// The vertex of each point of the current point array, null where none.
  std::vector<VertexRecord *> PointVertices() {
    std::vector<VertexRecord *> out;
    for (uint64_t i = 0; i < importer->points.Size(); ++i) out.push_back(importer->points.At(i).vertex);
    return out;
  }

  /// The whole import from a file holding `text`.
  bool Import(const std::string &text) {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = ::testing::TempDir() + "scene_" + info->name() + ".wrl";
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_TRUE(CopyPath(GetImportPath(), path.c_str()));
    bool lineFlag = true;
    return importer->Import(&lineFlag, &sink);
  }

  int32_t Code() const { return GetErrorState()->code; }
  uint32_t Line() const { return GetErrorState()->line; }
  uint32_t Options() const { return GetErrorState()->optionBits; }

  /// The node record named `name` by DEF (not a USE instance).
  NodeRecord *Named(std::string_view name) {
    for (uint32_t i = 0; i < importer->nodes.Size(); ++i) {
      NodeRecord *node = importer->nodes.At(i);
      if (node->defNameToken != nullptr && std::string_view(node->name, node->nameLength) == name) {
        return node;
      }
    }
    return nullptr;
  }

  /// The first node record of `code` that is not a USE instance.
  NodeRecord *FirstOfType(uint32_t code) {
    for (uint32_t i = 0; i < importer->nodes.Size(); ++i) {
      NodeRecord *node = importer->nodes.At(i);
      if (node->typeToken != nullptr && node->typeToken->Code() == code && !node->IsUseInstance()) {
        return node;
      }
    }
    return nullptr;
  }

  template <class T>
  static T *Ext(const NodeRecord *node) { return static_cast<T *>(node->extRecord); }

  /// The shape ext records linked as children of `ext`.
  std::vector<ShapeExtRecord *> Children(const ShapeExtRecord *ext) {
    std::vector<ShapeExtRecord *> out;
    for (uint32_t i = 0; i < ext->childCount; ++i) out.push_back(importer->shapeChildren.At(ext->firstChild + i));
    return out;
  }

  std::vector<Vec3f> VertexPositions() {
    std::vector<Vec3f> out;
    for (uint32_t i = 0; i < model->vertices.Size(); ++i) out.push_back(model->vertices.At(i)->position);
    return out;
  }

  std::vector<BufferSpan> Spans() {
    return std::vector<BufferSpan>(model->bufferSpans.Begin(), model->bufferSpans.End());
  }

  static std::string SpanText(const BufferSpan &span) { return std::string(span.begin, span.end); }

  CSceneConverter *importer = nullptr;
  FaceSetExtRecord *faceSet = nullptr;
  ShapeRecord *shape = nullptr;
  SceneModel *model = nullptr;
  SceneRecordingSink sink;
};

/// Wraps face-set geometry in a Shape, so that a test text only names what it is about.
inline std::string ShapeWith(const std::string &points, const std::string &coordIndex) {
  return "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n coord Coordinate { point [ " + points +
         " ] }\n coordIndex [ " + coordIndex + " ] } }\n";
}

#define EXPECT_VEC3_NEAR(v, ex, ey, ez) \
  do {                                  \
    EXPECT_NEAR((v).x, (ex), 1e-5);     \
    EXPECT_NEAR((v).y, (ey), 1e-5);     \
    EXPECT_NEAR((v).z, (ez), 1e-5);     \
  } while (0)

#define EXPECT_VEC3_EQ(v, ex, ey, ez) \
  do {                                \
    EXPECT_FLOAT_EQ((v).x, (ex));     \
    EXPECT_FLOAT_EQ((v).y, (ey));     \
    EXPECT_FLOAT_EQ((v).z, (ez));     \
  } while (0)

// The geometry stage's driver: the walk of the shape tree with its stack of Transform nodes, and
// the composition of each Shape's matrices from that stack, kept per level.
#include "foundation/ErrorState.h"
#include "foundation/Matrix4f.h"
#include "scene/BuilderRecords.h"
#include "scene/FieldReaders.h"
#include "scene/GroupHierarchy.h"
#include "scene/PointMerge.h"
#include "scene/SceneModel.h"
#include "scene/ScenePasses.h"
#include "tessellator/PolygonTessellation.h"
#include "vrml/ParseRecords.h"
#include "vrml/SceneConverter.h"
#include "vrml/Tokens.h"

namespace {

/// The fields of one Transform node, each with whether the node names it.
struct TransformFields {
  float center[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 1, 0};
  float scale[3] = {1, 1, 1};
  float scaleOrientation[4] = {0, 0, 1, 0};
  float translation[3] = {0, 0, 0};
  bool hasCenter = false;
  bool hasRotation = false;
  bool hasScale = false;
  bool hasScaleOrientation = false;
  bool hasTranslation = false;
};

bool ReadTransformField(const FieldRecord *field, TransformFields *f) {
  switch (field->nameToken->Code()) {
    case kFieldCenter: return f->hasCenter = ReadFloat3(field, f->center);
    case kFieldRotation: return f->hasRotation = ReadFloat4(field, f->rotation);
    case kFieldScale: return f->hasScale = ReadFloat3(field, f->scale);
    case kFieldScaleOrientation: return f->hasScaleOrientation = ReadFloat4(field, f->scaleOrientation);
    case kFieldTranslation: return f->hasTranslation = ReadFloat3(field, f->translation);
    default: return true;
  }
}

uint32_t LineOf(const NodeRecord *node) {
  return node->typeToken == nullptr ? 0 : node->typeToken->Line();
}

bool IsType(const NodeRecord *node, uint32_t code) {
  return node->typeToken != nullptr && node->typeToken->Code() == code;
}

}  // namespace

bool CSceneConverter::ReserveGeometryArrays() {
  polygonCorners.Release();
  polygonIndices.Release();
  polygonTriangles.Release();
  transformStack.Release();
  if (!polygonCorners.Reserve() || !polygonIndices.Reserve() || !polygonTriangles.Reserve() ||
      !transformStack.Reserve()) {
    return Fail(kMsgNoMemoryForModel, 0);
  }
  ReleaseKeptNodes();
  points.Release();
  faceSetCorners.Release();
  colorIndices.Release();
  if (!points.Reserve() || !faceSetCorners.Reserve() || !colorIndices.Reserve()) {
    return Fail(kMsgNoMemoryForModel, 0);
  }
  return true;
}

void CSceneConverter::ReleaseKeptNodes() {
  keptEntries.Release();
  keptSlots.Release();
  keptSlotCount = 0;
  keptPositions.Release();
  keptMerges.Release();
  keptTexCoords.Release();
  keptNormals.Release();
  keptColors.Release();
  heldTexCoords = nullptr;
  heldNormals = nullptr;
  heldColors = nullptr;
  heldPoints = nullptr;
}

bool CSceneConverter::BuildGeometry() {
  progressSink->StartProgress(40);
  if (!ReserveGeometryArrays()) return false;
  tessellation = GetPolygonTessellation();
  transformStack.Clear();
  MatrixIdentity(&shapeMatrix);
  MatrixIdentity(&rotationMatrix);
  if (shapeExts.Size() == 0) return Fail(kMsgNoShapesInModel, 0);
  uint32_t visits = 0;
  if (!WalkShapeTree(&shapeExts.Front(), 0, &visits)) return false;
  progressSink->UpdateProgress(4, 37);
  if (!BuildShapeTables(GetSceneModel())) return false;
  progressSink->UpdateProgress(4, 38);
  if (!FillRepeatedCornerTexCoords()) return false;
  progressSink->UpdateProgress(4, 39);
  if (!BuildGroups() || !MarkOutlierShapes()) return false;
  transformStack.Clear();
  polygonIndices.Clear();
  polygonCorners.Clear();
  polygonTriangles.Clear();
  ReleaseKeptNodes();
  points.Clear();
  faceSetCorners.Clear();
  cornerTriangles.Release();
  texCoords.Release();
  normals.Release();
  colors.Release();
  colorIndices.Clear();
  tokens.Release();
  progressSink->UpdateProgress(4, 40);
  return true;
}

bool CSceneConverter::WalkShapeTree(ShapeExtRecord *ext, uint32_t depth, uint32_t *visits) {
  NodeRecord *node = ext->node;
  // Nesting and USE sharing come from the file: both are bounded so that no input overflows
  // the stack or walks without end.
  if (depth >= kMaxShapeTreeDepth || ++*visits > kMaxShapeWalkVisits) {
    return Fail(kMsgNoMemoryForModel, LineOf(node));
  }
  const bool isTransform = IsType(node, kNodeTransform);
  if (isTransform) {
    // Its fields are read once in this visit, by the first Shape below it.
    TransformLevel level;
    level.node = node;
    level.composed = 0;
    const uint64_t before = transformStack.Size();
    transformStack.PushBack(level);
    if (transformStack.Size() == before) return Fail(kMsgNoMemoryForModel, LineOf(node));
  }
  for (uint32_t i = 0; i < ext->childCount; ++i) {
    if (!WalkShapeTree(shapeChildren.At(ext->firstChild + i), depth + 1, visits)) return false;
  }
  if (node->typeToken == nullptr) return true;
  if (IsType(node, kNodeShape) && !ComputeShapeMatrix()) return false;
  const bool cfxMode = (GetErrorState()->optionBits & kOptionCfxMode) != 0;
  const bool skipped = cfxMode && (node->flags & kNodeFlagCfxMark) != 0;
  if (ext->faceSet != nullptr && !skipped && !BuildFaceSetShape(ext, node)) return false;
  if (cfxMode && ext->lineSet != nullptr && !skipped && !BuildLineSegments(ext, node)) return false;
  if (isTransform) transformStack.PopBack();
  return true;
}

bool CSceneConverter::ComputeShapeMatrix() {
  TransformLevel *bottom = transformStack.Begin();
  TransformLevel *top = transformStack.End();
  // Levels are composed from the outermost one down, so those composed form the stack's bottom;
  // each level is composed once per visit, so the search costs what the composing does.
  TransformLevel *next = top;
  while (next != bottom && next[-1].composed == 0) --next;
  if (next == bottom) {
    MatrixIdentity(&shapeMatrix);
    MatrixIdentity(&rotationMatrix);
  } else {
    shapeMatrix = next[-1].shape;
    rotationMatrix = next[-1].rotation;
  }
  // Each level applies its steps to its parent's matrices: the same operations in the same order
  // as composing the whole stack from the identity.
  for (; next != top; ++next) {
    if (!ApplyTransform(next->node)) return false;
    next->shape = shapeMatrix;
    next->rotation = rotationMatrix;
    next->composed = 1;
  }
  return true;
}

bool CSceneConverter::ApplyTransform(NodeRecord *transform) {
  TransformFields f;
  for (uint32_t i = 0; i < transform->fieldCount; ++i) {
    if (!ReadTransformField(nodeFields.At(transform->firstField + i), &f)) return false;
  }
  Matrix4f *m = &shapeMatrix;
  if (f.hasTranslation) MatrixTranslate(f.translation[0], f.translation[1], f.translation[2], m);
  if (f.hasCenter) MatrixTranslate(f.center[0], f.center[1], f.center[2], m);
  if (f.hasRotation) {
    MatrixRotate(f.rotation[3], f.rotation[0], f.rotation[1], f.rotation[2], m);
    MatrixRotate(f.rotation[3], f.rotation[0], f.rotation[1], f.rotation[2], &rotationMatrix);
  }
  if (f.hasScale) {
    const float *so = f.scaleOrientation;
    if (f.hasScaleOrientation) MatrixRotate(so[3], so[0], so[1], so[2], m);
    MatrixScale(f.scale[0], f.scale[1], f.scale[2], m);
    if (f.hasScaleOrientation) MatrixRotate(-so[3], so[0], so[1], so[2], m);
  }
  if (f.hasCenter) MatrixTranslate(-f.center[0], -f.center[1], -f.center[2], m);
  return true;
}

// Splitting a face set's coordIndex into polygons and turning each into triangles of the scene
// model: three corners directly, four or more through the tessellator.

#include <cmath>

#include "foundation/ErrorState.h"
#include "foundation/Sort.h"
#include "scene/BuilderRecords.h"
#include "scene/FaceSetValues.h"
#include "scene/SceneModel.h"
#include "tessellator/PolygonTessellation.h"
#include "vrml/SceneConverter.h"

namespace {

/// The line of the token that ends the polygon being read: the next -1 of the walk, or the token
/// after the field's last value when no -1 follows.
uint32_t PolygonEndLine(NumberWalk walk, const FieldRecord *field) {
  while (walk.Next()) {
    if (walk.Index() == -1) return walk.Line();
  }
  return LineAfterLastValue(field);
}

/// Records `code` and `line` and returns -1, the failure result of BuildPolygons.
int FailPolygons(MessageCode code, uint32_t line) {
  GetErrorState()->SetError(code, line);
  return -1;
}

}  // namespace

int CSceneConverter::BuildPolygons(FaceSetExtRecord *faceSet, ShapeRecord *shape) {
  const FieldRecord *coordIndex = faceSet->coordIndex;
  if (!HasValues(coordIndex)) return 0;
  polygonIndices.Clear();
  faceSetCorners.Clear();
  cornerTriangles.Release();
  polygonOrdinal = 0;

  NumberWalk walk(coordIndex);
  while (walk.Next()) {
    const int32_t i = walk.Index();
    if (i == -1) {
      if (!FinishPolygon(faceSet, shape, walk.Line())) return -1;
      continue;
    }
    if (i < -1) return FailPolygons(kMsgNegativeCoordIndex, walk.Line());
    // A polygon too long for the index list must not lose corners silently.
    if (!polygonIndices.PushBack(i)) {
      return FailPolygons(kMsgNoMemoryForModel, PolygonEndLine(walk, coordIndex));
    }
  }
  if (polygonIndices.Size() > 0 && !FinishPolygon(faceSet, shape, LineAfterLastValue(coordIndex))) {
    return -1;
  }
  return static_cast<int>(shape->triangleCount);
}

bool CSceneConverter::FinishPolygon(FaceSetExtRecord *faceSet, ShapeRecord *shape, uint32_t line) {
  if ((faceSet->flags & kFaceSetCcw) == 0) ReverseRange(polygonIndices.Begin(), polygonIndices.End());
  const bool result = TriangulatePolygon(faceSet, shape, line);
  polygonIndices.Clear();
  return result;
}

bool CSceneConverter::AddPolygonTriangle(ShapeRecord *shape, VertexRecord *a, VertexRecord *b,
                                         VertexRecord *c, uint32_t line) {
  TriangleRecord t(shape);
  t.corners[0] = a;
  t.corners[1] = b;
  t.corners[2] = c;
  t.polygon = polygonOrdinal;
  TriangleRecord *stored = AddTriangle(GetSceneModel(), t);
  if (stored == nullptr) return Fail(kMsgNoMemoryForModel, line);
  if (!polygonTriangles.PushBack(stored)) return Fail(kMsgNoMemoryForModel, line);
  return true;
}

bool CSceneConverter::CollectPolygonCorners(uint32_t line) {
  const uint64_t pointCount = points.Size();
  for (const int *i = polygonIndices.Begin(); i != polygonIndices.End(); ++i) {
    if (static_cast<uint32_t>(*i) >= pointCount) return Fail(kMsgCoordIndexTooLarge, line);
    if (!polygonCorners.PushBack(points.At(static_cast<uint32_t>(*i)).vertex)) {
      return Fail(kMsgNoMemoryForModel, line);
    }
  }
  return true;
}

bool CSceneConverter::TessellateCorners(ShapeRecord *shape, uint32_t line) {
  ResetTessellatorNormal(tessellation);
  PoolArray<VertexRecord *, 51> *output = nullptr;
  int32_t code = 0;
  if (!TessellatePolygon(tessellation, &polygonCorners, &output, &code)) {
    // Crossing edges drop the polygon without an error; every other code ends the import.
    if (code == kMsgTessEdgesIntersect) return true;
    return Fail(static_cast<MessageCode>(code), line);
  }
  if (output == nullptr) return true;
  // Only whole triples are triangles.
  const uint64_t cornerCount = output->Size() / 3 * 3;
  VertexRecord **out = output->Begin();
  for (uint64_t k = 0; k < cornerCount; k += 3) {
    if (!AddPolygonTriangle(shape, out[k], out[k + 1], out[k + 2], line)) return false;
  }
  return true;
}

bool CSceneConverter::TriangulatePolygon(FaceSetExtRecord *faceSet, ShapeRecord *shape,
                                         uint32_t line) {
  polygonCorners.Clear();
  polygonTriangles.Clear();
  const uint64_t c = polygonIndices.Size();
  if (c < 3) return Fail(kMsgFewerThanThreeCoordIndices, line);
  if (!CollectPolygonCorners(line)) return false;
  if (c == 3) {
    VertexRecord **v = polygonCorners.Begin();
    // The tessellator refuses such a corner in a larger polygon; a triangle must not slip past
    // with it, or the bound box and every written position would be lost to the infinity.
    for (int k = 0; k < 3; ++k) {
      if (!IsFiniteVec3(v[k]->position)) return Fail(kMsgTessCoordinateTooLarge, line);
    }
    if (!AddPolygonTriangle(shape, v[0], v[1], v[2], line)) return false;
  } else if (!TessellateCorners(shape, line)) {
    return false;
  }
  // The face-set corners stay in file order whatever the orientation of the triangles.
  if ((faceSet->flags & kFaceSetCcw) == 0) ReverseRange(polygonCorners.Begin(), polygonCorners.End());
  for (VertexRecord **v = polygonCorners.Begin(); v != polygonCorners.End(); ++v) {
    if (!faceSetCorners.PushBack(*v)) return Fail(kMsgNoMemoryForModel, line);
  }
  if (!MapCornersToTriangles(&polygonCorners, &polygonTriangles)) {
    return Fail(kMsgNoMemoryForModel, line);
  }
  ++polygonOrdinal;
  return true;
}

bool CSceneConverter::MapCornersToTriangles(PoolArray<VertexRecord *, 22> *corners,
                                            PoolArray<TriangleRecord *, 3> *triangles) {
  for (VertexRecord **w = corners->Begin(); w != corners->End(); ++w) {
    CornerTrianglePair pair{nullptr, nullptr};
    for (TriangleRecord **t = triangles->Begin(); t != triangles->End(); ++t) {
      if ((*t)->CornerOf(*w) < 0) continue;
      if (pair.first == nullptr) pair.first = *t;
      pair.second = *t;
    }
    if (!cornerTriangles.PushBack(pair)) return false;
  }
  return true;
}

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

/// FinishPolygon for a polygon of exactly the three indices at `indices`, which have not gone
/// into the polygon indices: the same triangle, lists, pairs, ordinal and codes, with one room
/// check per list. The polygon indices stay empty, as FinishPolygon leaves them.
bool FinishTriangle(CSceneConverter *importer, const FaceSetExtRecord *faceSet, ShapeRecord *shape,
                    const int *indices, uint32_t line) {
  importer->polygonCorners.Clear();
  importer->polygonTriangles.Clear();
  const bool ccw = (faceSet->flags & kFaceSetCcw) != 0;
  const int order[3] = {indices[ccw ? 0 : 2], indices[1], indices[ccw ? 2 : 0]};
  const uint64_t pointCount = importer->points.Size();
  const CoordPointRecord *records = importer->points.Begin();
  VertexRecord *v[3];
  for (uint32_t k = 0; k < 3; ++k) {
    if (static_cast<uint32_t>(order[k]) >= pointCount) {
      if (!importer->polygonCorners.Append(v, k)) return Fail(kMsgNoMemoryForModel, line);
      return Fail(kMsgCoordIndexTooLarge, line);
    }
    v[k] = records[static_cast<uint32_t>(order[k])].vertex;
  }
  if (!importer->polygonCorners.Append(v, 3)) return Fail(kMsgNoMemoryForModel, line);
  // The tessellator refuses such a corner in a larger polygon; a triangle must not slip past
  // with it, or the bound box and every written position would be lost to the infinity.
  for (uint32_t k = 0; k < 3; ++k) {
    if (!IsFiniteVec3(v[k]->position)) return Fail(kMsgTessCoordinateTooLarge, line);
  }
  if (!importer->AddPolygonTriangle(shape, v[0], v[1], v[2], line)) return false;
  TriangleRecord *triangle = importer->polygonTriangles.Back();
  // The face-set corners stay in file order whatever the orientation of the triangle.
  if (!ccw) {
    ReverseRange(importer->polygonCorners.Begin(), importer->polygonCorners.End());
    SwapValues(v[0], v[2]);
  }
  if (!importer->faceSetCorners.Append(v, 3)) return Fail(kMsgNoMemoryForModel, line);
  // Each corner of the polygon's only triangle lies in it and in no other.
  const CornerTrianglePair pair{triangle, triangle};
  for (uint32_t k = 0; k < 3; ++k) {
    if (!importer->cornerTriangles.PushBack(pair)) return Fail(kMsgNoMemoryForModel, line);
  }
  ++importer->polygonOrdinal;
  return true;
}

/// A polygon corner's vertex with the first and last of the polygon's triangles that hold it.
struct VertexPair {
  const VertexRecord *vertex;
  CornerTrianglePair pair;
};

struct VertexPairLess {
  bool operator()(const VertexPair &a, const VertexRecord *b) const {
    return reinterpret_cast<uintptr_t>(a.vertex) < reinterpret_cast<uintptr_t>(b);
  }
  bool operator()(const VertexPair &a, const VertexPair &b) const { return (*this)(a, b.vertex); }
};

/// The corner table of the polygon being mapped, ordered by vertex; a vertex that several corners
/// share has one entry that counts, the first of its equal ones.
VertexPair gCornerPairs[kTessCornerLimit];

/// The counting entry of `vertex` in gCornerPairs up to `tableEnd`, or null when no corner has it.
VertexPair *FindVertexPair(VertexPair *tableEnd, const VertexRecord *vertex) {
  VertexPair *entry = LowerBound<VertexPair, VertexPairLess>(gCornerPairs, tableEnd, vertex);
  return entry != tableEnd && entry->vertex == vertex ? entry : nullptr;
}

}  // namespace

int CSceneConverter::BuildPolygons(FaceSetExtRecord *faceSet, ShapeRecord *shape) {
  const FieldRecord *coordIndex = faceSet->coordIndex;
  if (!HasValues(coordIndex)) return 0;
  polygonIndices.Clear();
  faceSetCorners.Clear();
  cornerTriangles.Release();
  polygonOrdinal = 0;

  // Indices go into the polygon's list by runs, one room check each. A run is stored before
  // anything that reads the list or ends the walk, so that a list too long for its slot fails
  // where pushing one index at a time would: with 28 at the line of the token ending the polygon.
  constexpr uint32_t kRun = 16;
  int run[kRun];
  uint32_t n = 0;
  NumberWalk walk(coordIndex);
  while (walk.Next()) {
    const int32_t i = walk.Index();
    if (i >= 0) {
      run[n++] = i;
      if (n < kRun) continue;
      if (!polygonIndices.Append(run, n)) {
        return FailPolygons(kMsgNoMemoryForModel, PolygonEndLine(walk, coordIndex));
      }
      n = 0;
      continue;
    }
    if (i == -1 && n == 3 && polygonIndices.Size() == 0) {
      n = 0;
      if (!FinishTriangle(this, faceSet, shape, run, walk.Line())) return -1;
      continue;
    }
    const bool stored = polygonIndices.Append(run, n);
    n = 0;
    if (i == -1) {
      if (!stored) return FailPolygons(kMsgNoMemoryForModel, walk.Line());
      if (!FinishPolygon(faceSet, shape, walk.Line())) return -1;
      continue;
    }
    if (!stored) return FailPolygons(kMsgNoMemoryForModel, PolygonEndLine(walk, coordIndex));
    return FailPolygons(kMsgNegativeCoordIndex, walk.Line());
  }
  if (!polygonIndices.Append(run, n)) {
    return FailPolygons(kMsgNoMemoryForModel, LineAfterLastValue(coordIndex));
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
  const CoordPointRecord *records = points.Begin();
  const int *i = polygonIndices.Begin();
  const int *last = polygonIndices.End();
  // The corners go in by runs, one room check each; a run ends at an index past the points, so
  // that the stored corners and the code are those of checking and pushing one index at a time.
  constexpr uint32_t kRun = 16;
  VertexRecord *run[kRun];
  while (i != last) {
    uint32_t n = 0;
    bool tooLarge = false;
    for (; i != last && n < kRun; ++i) {
      if (static_cast<uint32_t>(*i) >= pointCount) {
        tooLarge = true;
        break;
      }
      run[n++] = records[static_cast<uint32_t>(*i)].vertex;
    }
    if (!polygonCorners.Append(run, n)) return Fail(kMsgNoMemoryForModel, line);
    if (tooLarge) return Fail(kMsgCoordIndexTooLarge, line);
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
  if (!faceSetCorners.Append(polygonCorners.Begin(), polygonCorners.Size())) {
    return Fail(kMsgNoMemoryForModel, line);
  }
  if (!MapCornersToTriangles(&polygonCorners, &polygonTriangles)) {
    return Fail(kMsgNoMemoryForModel, line);
  }
  ++polygonOrdinal;
  return true;
}

template <class PairOf>
bool CSceneConverter::AppendCornerPairs(VertexRecord **begin, VertexRecord **end, PairOf pairOf) {
  // The pairs go straight into the newest block while it has room, as PushBack stores them.
  CornerTrianglePair *write = cornerTriangles.writePtr;
  CornerTrianglePair *roomEnd = cornerTriangles.RoomEnd();
  for (VertexRecord **w = begin; w != end; ++w) {
    const CornerTrianglePair pair = pairOf(*w);
    if (write != roomEnd) {
      *write++ = pair;
      continue;
    }
    cornerTriangles.Appended(write);
    if (!cornerTriangles.PushBack(pair)) return false;
    write = cornerTriangles.writePtr;
    roomEnd = cornerTriangles.RoomEnd();
  }
  cornerTriangles.Appended(write);
  return true;
}

bool CSceneConverter::MapCornersToTriangles(PoolArray<VertexRecord *, 22> *corners,
                                            PoolArray<TriangleRecord *, 3> *triangles) {
  VertexRecord **const cornerBegin = corners->Begin();
  VertexRecord **const cornerEnd = corners->End();
  TriangleRecord **const first = triangles->Begin();
  TriangleRecord **const last = triangles->End();
  const uint64_t cornerCount = corners->Size();
  // A few corners walk the triangles each, which costs least there; so is a polygon larger than
  // the table walked, which cannot have reached here (the tessellator refuses it).
  constexpr uint64_t kWalkedCorners = 32;
  if (cornerCount <= kWalkedCorners || cornerCount > kTessCornerLimit) {
    return AppendCornerPairs(cornerBegin, cornerEnd, [first, last](const VertexRecord *vertex) {
      CornerTrianglePair pair{nullptr, nullptr};
      for (TriangleRecord **t = first; t != last; ++t) {
        const VertexRecord *const *c = (*t)->corners;
        if (c[0] != vertex && c[1] != vertex && c[2] != vertex) continue;
        if (pair.first == nullptr) pair.first = *t;
        pair.second = *t;
      }
      return pair;
    });
  }
  // Past a few corners, each corner's pair is looked up among the corners ordered by vertex,
  // filled by one walk over the triangles in creation order: a vertex's first and last triangle,
  // as a walk per corner finds them.
  for (uint64_t k = 0; k < cornerCount; ++k) {
    gCornerPairs[k] = VertexPair{cornerBegin[k], {nullptr, nullptr}};
  }
  VertexPair *const tableEnd = gCornerPairs + cornerCount;
  Sort<VertexPair, VertexPairLess>(gCornerPairs, tableEnd);
  for (TriangleRecord **t = first; t != last; ++t) {
    const VertexRecord *const *c = (*t)->corners;
    for (uint32_t k = 0; k < 3; ++k) {
      VertexPair *entry = FindVertexPair(tableEnd, c[k]);
      if (entry == nullptr) continue;
      if (entry->pair.first == nullptr) entry->pair.first = *t;
      entry->pair.second = *t;
    }
  }
  return AppendCornerPairs(cornerBegin, cornerEnd, [tableEnd](const VertexRecord *vertex) {
    return FindVertexPair(tableEnd, vertex)->pair;
  });
}

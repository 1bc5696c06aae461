// Texture coordinates, normals and colours of a face set's triangle corners, chosen by their
// index fields (or by coordIndex) and reaching the triangles through the corner-triangle pairs.

#include "foundation/ErrorState.h"
#include "scene/BuilderRecords.h"
#include "scene/FaceSetValues.h"
#include "scene/SceneModel.h"
#include "vrml/SceneConverter.h"

namespace {

/// The index field that chooses the values: `own` when it has values, otherwise coordIndex.
const FieldRecord *ChooseIndexField(const FieldRecord *own, const FaceSetExtRecord *faceSet) {
  return HasValues(own) ? own : faceSet->coordIndex;
}

/// Calls `apply` for each of the shape's triangles, the last `triangleCount` of the model's list,
/// in order; stops at the first call that returns false and returns false then.
template <class Apply>
bool ForEachShapeTriangle(const ShapeRecord *shape, Apply apply) {
  BlockList<TriangleRecord, 32> &triangles = GetSceneModel()->triangles;
  const uint32_t end = triangles.Size();
  const uint32_t count = shape->triangleCount <= end ? shape->triangleCount : end;
  if (count == 0) return true;
  for (auto it = triangles.AtIndex(end - count); it.index != end; ++it) {
    if (!apply(*it)) return false;
  }
  return true;
}

/// The per-corner walk: each index other than -1 takes the next face-set corner; value `i` is
/// stored by `store` in the corner's triangles (the pair's first and, when different, second).
/// An index outside the values, or past the corners, records `code` with its line.
template <class Store>
bool WalkCornerIndices(CSceneConverter *importer, const FieldRecord *indexField,
                       uint32_t valueCount, MessageCode code, Store store) {
  const uint64_t cornerCount = importer->faceSetCorners.Size();
  const uint32_t pairCount = importer->cornerTriangles.Size();
  uint32_t k = 0;
  NumberWalk walk(indexField);
  while (walk.Next()) {
    const int32_t i = walk.Index();
    if (i == -1) continue;
    if (i < 0 || static_cast<uint32_t>(i) >= valueCount || k >= cornerCount || k >= pairCount) {
      return Fail(code, walk.Line());
    }
    VertexRecord *w = importer->faceSetCorners.At(k);
    const CornerTrianglePair pair = *importer->cornerTriangles.At(k);
    ++k;
    store(static_cast<uint32_t>(i), w, pair);
  }
  return true;
}

/// Stores through `set` into the pair's triangles; a null pair stores nothing.
template <class Set>
void StoreInPair(const CornerTrianglePair &pair, Set set) {
  if (pair.first == nullptr) return;
  set(pair.first);
  if (pair.second != nullptr && pair.second != pair.first) set(pair.second);
}

Vec2f MakeTexCoord(const float *g) { return Vec2f{g[0], g[1]}; }
Vec3f MakeNormal(const float *g) { return Vec3f{g[0], g[1], g[2]}; }
PackedColor MakeColor(const float *g) { return PackColor(g[0], g[1], g[2]); }

/// The number of number tokens in the field.
uint64_t CountNumbers(const FieldRecord *field) {
  uint64_t n = 0;
  NumberWalk walk(field);
  while (walk.Next()) ++n;
  return n;
}

}  // namespace

namespace {

bool TakeTexCoords(CSceneConverter *c, const FieldRecord *field, ValueSpan<Vec2f, 28> *out) {
  const KeptValues<Vec2f, 28> kept{&c->texCoords, &c->heldTexCoords, &c->keptTexCoords};
  return TakeValueList(KeptTable(c), field, 2, kept, MakeTexCoord, out);
}

bool TakeNormals(CSceneConverter *c, const FieldRecord *field, ValueSpan<Vec3f, 29> *out) {
  const KeptValues<Vec3f, 29> kept{&c->normals, &c->heldNormals, &c->keptNormals};
  return TakeValueList(KeptTable(c), field, 3, kept, MakeNormal, out);
}

}  // namespace

bool TakeColorList(CSceneConverter *c, const FieldRecord *field, ValueSpan<PackedColor, 30> *out) {
  const KeptValues<PackedColor, 30> kept{&c->colors, &c->heldColors, &c->keptColors};
  return TakeValueList(KeptTable(c), field, 3, kept, MakeColor, out);
}

bool CSceneConverter::ApplyVertexTexCoords(FaceSetExtRecord *faceSet, ShapeRecord *shape) {
  if (!HasValues(faceSet->texCoord) || !HasValues(faceSet->coordIndex)) return true;
  ValueSpan<Vec2f, 28> texCoordValues;
  if (!TakeTexCoords(this, faceSet->texCoord, &texCoordValues)) return false;
  const uint32_t valueCount = texCoordValues.Size();
  const uint64_t cornerCount = faceSetCorners.Size();
  uint32_t k = 0;
  NumberWalk walk(faceSet->coordIndex);
  while (walk.Next()) {
    const int32_t i = walk.Index();
    if (i == -1) continue;
    // Coordinates that coordIndex cannot choose leave the shape without them; this is no error.
    if (i < 0 || static_cast<uint32_t>(i) >= valueCount || k >= cornerCount) return true;
    faceSetCorners.At(k)->texCoord = *texCoordValues.At(static_cast<uint32_t>(i));
    ++k;
  }
  ForEachShapeTriangle(shape, [](TriangleRecord *t) {
    t->CopyVertexTexCoords();
    return true;
  });
  shape->flags |= kShapeTexCoords;
  return true;
}

bool CSceneConverter::ApplyCornerTexCoords(FaceSetExtRecord *faceSet, ShapeRecord *shape) {
  if (!HasValues(faceSet->texCoord)) return true;
  ValueSpan<Vec2f, 28> values;
  if (!TakeTexCoords(this, faceSet->texCoord, &values)) return false;
  auto store = [values](uint32_t i, VertexRecord *w, const CornerTrianglePair &pair) {
    const Vec2f value = *values.At(i);
    StoreInPair(pair, [&](TriangleRecord *t) { t->SetCornerTexCoord(value, w); });
  };
  if (!WalkCornerIndices(this, faceSet->texCoordIndex, values.Size(),
                         kMsgTexCoordIndexTooLarge, store)) {
    return false;
  }
  shape->flags |= kShapeTexCoords;
  return true;
}

bool CSceneConverter::ApplyCornerNormals(FaceSetExtRecord *faceSet, ShapeRecord *shape) {
  if (!HasValues(faceSet->normal)) return true;
  ValueSpan<Vec3f, 29> values;
  if (!TakeNormals(this, faceSet->normal, &values)) return false;
  auto store = [values](uint32_t i, VertexRecord *w, const CornerTrianglePair &pair) {
    const Vec3f value = *values.At(i);
    StoreInPair(pair, [&](TriangleRecord *t) { t->SetCornerNormal(value, w); });
  };
  if (!WalkCornerIndices(this, ChooseIndexField(faceSet->normalIndex, faceSet), values.Size(),
                         kMsgNormalIndexTooLarge, store)) {
    return false;
  }
  shape->flags |= kShapeNormals;
  return true;
}

bool CSceneConverter::LoadColors(FaceSetExtRecord *faceSet) {
  if (!HasValues(faceSet->color)) return true;
  ValueSpan<PackedColor, 30> values;
  if (!TakeColorList(this, faceSet->color, &values)) return false;
  if (!HasValues(faceSet->colorIndex)) return true;
  colorIndices.Clear();
  // An index the array cannot hold is not stored; ApplyFaceColors tells that apart from a short
  // colorIndex when it needs the index.
  NumberWalk walk(faceSet->colorIndex);
  while (walk.Next()) colorIndices.PushBack(walk.Index());
  return true;
}

bool CSceneConverter::ApplyCornerColors(FaceSetExtRecord *faceSet, ShapeRecord *shape) {
  if (!HasValues(faceSet->color)) return true;
  const bool cfxMode = (GetErrorState()->optionBits & kOptionCfxMode) != 0;
  // LoadColors has taken them: the work list or the store holds them now.
  ValueSpan<PackedColor, 30> values;
  if (!TakeColorList(this, faceSet->color, &values)) return false;
  auto store = [values, cfxMode](uint32_t i, VertexRecord *w, const CornerTrianglePair &pair) {
    PackedColor value = *values.At(i);
    if (cfxMode) {
      // CFX vertex colours mark byte 3; the triangles take them from the vertices later.
      if (pair.first == nullptr) return;
      value.unused = 1;
      w->color = ColorWord(value);
      return;
    }
    const uint32_t word = ColorWord(value);
    StoreInPair(pair, [&](TriangleRecord *t) { t->SetCornerColor(word, w); });
  };
  if (!WalkCornerIndices(this, ChooseIndexField(faceSet->colorIndex, faceSet), values.Size(),
                         kMsgColorIndexTooLarge, store)) {
    return false;
  }
  shape->flags |= kShapeColors;
  return true;
}

bool CSceneConverter::ApplyFaceColors(FaceSetExtRecord *faceSet, ShapeRecord *shape) {
  if (!HasValues(faceSet->color)) return true;
  const bool indexed = HasValues(faceSet->colorIndex);
  const uint64_t indexCount = colorIndices.Size();
  ValueSpan<PackedColor, 30> values;
  if (!TakeColorList(this, faceSet->color, &values)) return false;
  const uint32_t colorCount = values.Size();
  const bool colored = ForEachShapeTriangle(shape, [&](TriangleRecord *t) {
    uint32_t p = t->polygon;
    if (indexed) {
      if (p >= indexCount) {
        // A colorIndex longer than its array could hold is a memory failure, not a short field.
        const bool truncated = CountNumbers(faceSet->colorIndex) > indexCount;
        return Fail(truncated ? kMsgNoMemoryForModel : kMsgColorIndexTooLarge, 0);
      }
      p = static_cast<uint32_t>(colorIndices.At(p));
    }
    if (p >= colorCount) return Fail(kMsgColorIndexTooLarge, 0);
    t->SetColors(ColorWord(*values.At(p)));
    return true;
  });
  if (!colored) return false;
  shape->flags |= kShapeColors;
  return true;
}

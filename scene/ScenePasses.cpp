// Passes over the finished scene model, run by the geometry builder after the shape walk.

#include "scene/ScenePasses.h"

#include <cfloat>
#include <cmath>

#include "foundation/ErrorState.h"
#include "foundation/PoolArray.h"
#include "scene/SceneModel.h"

namespace {

/// The work arrays of BuildShapeTables, one entry per shape, held only while it runs.
struct ShapeTableWork {
  PoolArray<unsigned, 39> vertexCounts;
  PoolArray<VertexRecord **, 40> vertexCursors;
  PoolArray<TriangleRecord **, 41> triangleCursors;
  // Whether every record of the list belongs in its table and the list holds them by shape
  // already, as the builder appends them: the table is then the list itself, and filling it
  // reads no record again.
  bool verticesInOrder = true;
  bool trianglesInOrder = true;
};

/// Notes the table position `p` of the next record in list order: the list stays in table order
/// while every record is taken and no position is below the one before.
inline void NoteTablePosition(int64_t p, int64_t *last, bool *inOrder) {
  if (p < *last) *inOrder = false;
  *last = p;
}

/// The records of `list` in list order, into `table`.
template <class T, uint32_t S>
void CopyListOrder(BlockList<T, S> *list, T **table) {
  for (auto it = list->Begin(); it != list->End(); ++it) *table++ = *it;
}

/// The position in `shapes` of the record's shape when the record belongs in the tables: in use,
/// with a numbered shape. -1 otherwise.
template <class Record>
int64_t TablePosition(const Record *r, uint32_t shapeCount) {
  if (r->IsOutOfUse() || r->shape == nullptr) return -1;
  const int32_t index = r->shape->index;
  if (index < 0 || static_cast<uint32_t>(index) >= shapeCount) return -1;
  return index;
}

/// Empties `array` and gives it exactly `n` entries. False when the pool cannot reserve or
/// commit them.
template <class T, uint32_t S>
bool ReserveExactly(PoolArray<T, S> *array, uint32_t n) {
  array->Release();
  if (n == 0) return true;
  if (!array->Reserve(n)) return false;
  array->Resize(n);
  return array->Size() == n;
}

/// Steps 1 to 3: per-shape counts of the in-use vertices and triangles.
bool CountShapeRecords(SceneModel *model, ShapeTableWork *work, uint32_t *nv, uint32_t *nt) {
  const uint32_t shapeCount = model->shapes.Size();
  if (!ReserveExactly(&work->vertexCounts, shapeCount)) return false;
  for (uint32_t i = 0; i < shapeCount; ++i) work->vertexCounts.At(i) = 0;
  for (auto it = model->shapes.Begin(); it != model->shapes.End(); ++it) it->tableTriangleCount = 0;
  *nv = 0;
  int64_t last = 0;
  for (auto it = model->vertices.Begin(); it != model->vertices.End(); ++it) {
    const int64_t p = TablePosition(*it, shapeCount);
    NoteTablePosition(p, &last, &work->verticesInOrder);
    if (p < 0) continue;
    ++work->vertexCounts.At(static_cast<uint64_t>(p));
    ++*nv;
  }
  *nt = 0;
  last = 0;
  for (auto it = model->triangles.Begin(); it != model->triangles.End(); ++it) {
    const int64_t p = TablePosition(*it, shapeCount);
    NoteTablePosition(p, &last, &work->trianglesInOrder);
    if (p < 0) continue;
    ++it->shape->tableTriangleCount;
    ++*nt;
  }
  return true;
}

/// Steps 4 to 6: the vertex table, grouped by shape.
bool FillVertexTable(SceneModel *model, ShapeTableWork *work, uint32_t nv) {
  const uint32_t shapeCount = model->shapes.Size();
  if (!ReserveExactly(&model->vertexTable, nv)) return false;
  work->vertexCursors.Release();
  if (!work->vertexCursors.Reserve(shapeCount)) return false;
  VertexRecord **next = model->vertexTable.Begin();
  for (uint32_t i = 0; i < shapeCount; ++i) {
    work->vertexCursors.PushBack(next);
    if (work->vertexCursors.Size() != i + 1u) return false;
    next += work->vertexCounts.At(i);
  }
  if (work->verticesInOrder) {
    CopyListOrder(&model->vertices, model->vertexTable.Begin());
    return true;
  }
  for (auto it = model->vertices.Begin(); it != model->vertices.End(); ++it) {
    const int64_t p = TablePosition(*it, shapeCount);
    if (p < 0) continue;
    *work->vertexCursors.At(static_cast<uint64_t>(p))++ = *it;
  }
  return true;
}

/// Steps 7 to 9: the triangle table and each shape's range in it.
bool FillTriangleTable(SceneModel *model, ShapeTableWork *work, uint32_t nt) {
  const uint32_t shapeCount = model->shapes.Size();
  if (!ReserveExactly(&model->triangleTable, nt)) return false;
  work->triangleCursors.Release();
  if (!work->triangleCursors.Reserve(shapeCount)) return false;
  TriangleRecord **table = model->triangleTable.Begin();
  uint32_t sum = 0;
  uint32_t i = 0;
  for (auto it = model->shapes.Begin(); it != model->shapes.End(); ++it, ++i) {
    it->firstTableTriangle = sum;
    work->triangleCursors.PushBack(table + sum);
    if (work->triangleCursors.Size() != i + 1u) return false;
    sum += it->tableTriangleCount;
    it->endTableTriangle = sum;
  }
  if (work->trianglesInOrder) {
    CopyListOrder(&model->triangles, table);
    return true;
  }
  for (auto it = model->triangles.Begin(); it != model->triangles.End(); ++it) {
    const int64_t p = TablePosition(*it, shapeCount);
    if (p < 0) continue;
    *work->triangleCursors.At(static_cast<uint64_t>(p))++ = *it;
  }
  return true;
}

/// Copies texture coordinates between the corners a and b of one triangle when they hold the
/// same vertex: an unset side takes the other's value.
void FillCornerPair(TriangleRecord *t, int a, int b) {
  if (t->corners[a] != t->corners[b]) return;
  if (t->texCoords[a].x == FLT_MAX) {
    t->texCoords[a] = t->texCoords[b];
  } else if (t->texCoords[b].x == FLT_MAX) {
    t->texCoords[b] = t->texCoords[a];
  }
}

/// The distance of a vertex from the centroid, in the model's fixed mix of precisions.
float CentroidDistance(const Vec3f &p, const Vec3f &c) {
  const float dx = p.x - c.x;
  const float dy = p.y - c.y;
  const float dz = p.z - c.z;
  float s = dy * dy + dx * dx;
  s = s + dz * dz;
  return static_cast<float>(std::sqrt(static_cast<double>(s)));
}

/// The centroid of all vertices: double sums, divided in double, rounded to single.
Vec3f VertexCentroid(SceneModel *model, uint32_t n) {
  double sx = 0, sy = 0, sz = 0;
  for (auto it = model->vertices.Begin(); it != model->vertices.End(); ++it) {
    sx += static_cast<double>(it->position.x);
    sy += static_cast<double>(it->position.y);
    sz += static_cast<double>(it->position.z);
  }
  const double dn = static_cast<double>(n);
  return Vec3f{static_cast<float>(sx / dn), static_cast<float>(sy / dn), static_cast<float>(sz / dn)};
}

}  // namespace

bool BuildShapeTables(SceneModel *model) {
  ShapeTableWork work;
  uint32_t nv = 0, nt = 0;
  const bool built = CountShapeRecords(model, &work, &nv, &nt) && FillVertexTable(model, &work, nv) &&
                     FillTriangleTable(model, &work, nt);
  work.vertexCounts.Release();
  work.vertexCursors.Release();
  work.triangleCursors.Release();
  if (!built) return Fail(kMsgNoMemoryForModel, 0);
  return true;
}

bool FillRepeatedCornerTexCoords() {
  SceneModel *model = GetSceneModel();
  for (auto it = model->triangles.Begin(); it != model->triangles.End(); ++it) {
    TriangleRecord *t = *it;
    if (t->corners[0] == t->corners[1] && t->corners[1] == t->corners[2]) {
      for (int k = 0; k < 3; ++k) {
        if (t->texCoords[k].x == FLT_MAX) continue;
        const Vec2f value = t->texCoords[k];
        for (int m = 0; m < 3; ++m) t->texCoords[m] = value;
        break;
      }
      continue;
    }
    FillCornerPair(t, 1, 2);
    FillCornerPair(t, 0, 2);
    FillCornerPair(t, 0, 1);
  }
  return true;
}

bool MarkOutlierShapes() {
  SceneModel *model = GetSceneModel();
  const uint32_t n = model->vertices.Size();
  if (n == 0) return true;
  const Vec3f centroid = VertexCentroid(model, n);
  float largest = 0;
  for (auto it = model->vertices.Begin(); it != model->vertices.End(); ++it) {
    const float d = CentroidDistance(it->position, centroid);
    if (d > largest) largest = d;
  }
  const float r = largest / 10.0f;
  uint32_t beyond = 0;
  for (auto it = model->vertices.Begin(); it != model->vertices.End(); ++it) {
    if (CentroidDistance(it->position, centroid) > r) ++beyond;
  }
  if (static_cast<double>(beyond) / static_cast<double>(n) > 0.02) return true;

  for (auto it = model->vertices.Begin(); it != model->vertices.End(); ++it) {
    if (!(CentroidDistance(it->position, centroid) > r)) continue;
    it->flags |= kVertexOutlier;
    if (it->shape != nullptr) ++it->shape->outlierCount;
  }
  for (auto it = model->shapes.Begin(); it != model->shapes.End(); ++it) {
    if (it->outlierCount >= it->vertexCount) it->flags |= kShapeOutlier;
  }
  // From here on a vertex's mark says exactly that its shape is an outlier.
  for (auto it = model->vertices.Begin(); it != model->vertices.End(); ++it) {
    it->flags &= ~kVertexOutlier;
    if (it->shape != nullptr && (it->shape->flags & kShapeOutlier) != 0) it->flags |= kVertexOutlier;
  }
  return true;
}

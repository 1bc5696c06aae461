// The points of a face set's Coordinate node become vertices of the scene model: only the points
// that coordIndex names, equal positions merged, placed in world space by the shape matrix.
#include <cstring>

#include "foundation/ErrorState.h"
#include "foundation/Matrix4f.h"
#include "foundation/Sort.h"
#include "scene/BuilderRecords.h"
#include "scene/FieldReaders.h"
#include "scene/PointMerge.h"
#include "scene/SceneModel.h"
#include "vrml/ParseRecords.h"
#include "vrml/SceneConverter.h"
#include "vrml/Tokens.h"

namespace {

/// Key arrays up to this many keys (1 MB) stay reserved and committed between face sets.
constexpr uint64_t kKeptPointKeys = 65536;

/// The face set whose used points and run links the converter's point array holds. Which points
/// are used and which run each joins depend on the face set's fields alone, so that a face set
/// shared through USE, met again at once on the next path, only needs vertices of its own.
struct MergedFaceSet {
  const CSceneConverter *converter;
  const FaceSetExtRecord *faceSet;
  const FieldRecord *coord;
  const FieldRecord *coordIndex;
  uint64_t count;  ///< records in the point array; 0 when nothing is held
};

MergedFaceSet gMerged = {nullptr, nullptr, nullptr, nullptr, 0};

}  // namespace

void ForgetMergedPoints() { gMerged.count = 0; }

/// Appends one record per whole group of three numbers of `coord`, numbered from 0. Returns false
/// with 28 at the point field name when the array cannot hold a record: a point lost there would
/// otherwise come back as a bad index (72, or 76 in CFX mode) about a correct file.
static bool ReadPoints(PoolArray<CoordPointRecord, 24> *points, const FieldRecord *coord, bool used) {
  FieldTokenWalk walk(coord);
  float xyz[3] = {0, 0, 0};
  uint32_t have = 0;
  uint32_t index = 0;
  while (const TokenRecord *token = walk.Next()) {
    if (token->Code() != kTokNumber) continue;
    xyz[have++] = token->Number();
    if (have < 3) continue;
    have = 0;
    if (!points->PushBack(CoordPointRecord(used ? 1 : 0, index, xyz[0], xyz[1], xyz[2]))) {
      return Fail(kMsgNoMemoryForModel, coord->nameToken->Line());
    }
    ++index;
  }
  return true;
}

bool CSceneConverter::CollectPoints(FaceSetExtRecord *faceSet, ShapeRecord *shape) {
  const FieldRecord *coord = faceSet->coord;
  const bool cfxMode = (GetErrorState()->optionBits & kOptionCfxMode) != 0;
  const MergedFaceSet held = gMerged;
  if (!cfxMode && held.count != 0 && held.count == points.Size() && held.converter == this &&
      held.faceSet == faceSet && held.coord == coord && held.coordIndex == faceSet->coordIndex) {
    for (uint64_t i = 0; i < held.count; ++i) points.At(i).vertex = nullptr;
    return CreateVertices(shape, coord->nameToken);
  }
  ForgetMergedPoints();
  points.Clear();
  if (coord == nullptr || coord->valueCount == 0) return true;
  if (!ReadPoints(&points, coord, cfxMode)) return false;
  // In CFX mode every point gets a vertex of its own.
  if (cfxMode) return CreateVertices(shape, coord->nameToken);
  if (!MarkUsedPoints(faceSet) || !MergeDuplicatePoints()) return false;
  gMerged = MergedFaceSet{this, faceSet, coord, faceSet->coordIndex, points.Size()};
  return CreateVertices(shape, coord->nameToken);
}

bool CSceneConverter::MarkUsedPoints(FaceSetExtRecord *faceSet) {
  const FieldRecord *coordIndex = faceSet->coordIndex;
  if (coordIndex == nullptr || coordIndex->valueCount == 0) {
    points.Clear();
    return true;
  }
  const int64_t count = static_cast<int64_t>(points.Size());
  FieldTokenWalk walk(coordIndex);
  while (const TokenRecord *token = walk.Next()) {
    if (token->Code() != kTokNumber) continue;
    // Signed, so that -2 is left to the polygons' check; out-of-range floats become negative.
    const int32_t i = TruncateToInt32(token->Number());
    if (i == -1) continue;
    if (i >= count) return Fail(kMsgDuplicateIndexTooLarge, token->Line());
    if (i < -1) continue;
    points.At(static_cast<uint64_t>(i)).used = 1;
  }
  return true;
}

void MergePointsInPlace(CoordPointRecord *first, uint64_t count) {
  uint64_t used = 0;
  for (uint64_t r = 0; r < count; ++r) {
    if (first[r].used == 0) continue;
    SwapValues(first[r], first[used]);
    ++used;
  }
  if (used == 0) return;
  Sort<CoordPointRecord, PointPositionLess>(first, first + used);
  // Each point is compared with the head of its run, never with its neighbour.
  const CoordPointRecord *head = first;
  for (uint64_t i = 0; i < used; ++i) {
    CoordPointRecord *p = first + i;
    const bool near = NearEqualVec3(Vec3f{head->x, head->y, head->z}, Vec3f{p->x, p->y, p->z});
    if (p != head && near) {
      p->duplicate = static_cast<int32_t>(head->pointIndex);
    } else {
      head = p;
    }
  }
  Sort<CoordPointRecord, PointIndexLess>(first, first + count);
}

namespace {

/// A point's position as one ordered integer, when no coordinate is NaN: x, y and z each mapped
/// so that unsigned order is float order (both zeros as one), x in the top bits. The low word
/// of `low` holds the point index and takes no part in the order.
struct PointOrderKey {
  uint64_t high;  // x, then y
  uint64_t low;   // z, then the point index
};
static_assert(sizeof(PointOrderKey) == sizeof(PointSortKey), "both forms share the key array");

/// The order PointPositionLess gives positions without NaN: lexicographic on the mapped words,
/// the index left out, so that equal positions stay equivalent.
struct PointOrderLess {
  bool operator()(const PointOrderKey &a, const PointOrderKey &b) const {
    const unsigned __int128 ka = static_cast<unsigned __int128>(a.high) << 64 | (a.low >> 32);
    const unsigned __int128 kb = static_cast<unsigned __int128>(b.high) << 64 | (b.low >> 32);
    return ka < kb;
  }
};

uint32_t OrderedBits(float value) {
  uint32_t bits = 0;
  const float canonical = value == 0.0f ? 0.0f : value;
  memcpy(&bits, &canonical, sizeof bits);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

float FromOrderedBits(uint32_t ordered) {
  const uint32_t bits = (ordered & 0x80000000u) != 0 ? ordered & 0x7fffffffu : ~ordered;
  float value = 0;
  memcpy(&value, &bits, sizeof value);
  return value;
}

Vec3f OrderKeyPosition(const PointOrderKey &k) {
  const uint32_t x = static_cast<uint32_t>(k.high >> 32);
  const uint32_t y = static_cast<uint32_t>(k.high);
  const uint32_t z = static_cast<uint32_t>(k.low >> 32);
  return Vec3f{FromOrderedBits(x), FromOrderedBits(y), FromOrderedBits(z)};
}

/// Links each run of near-equal positions in the sorted keys to its first point; each point is
/// compared with the head of its run, never with its neighbour.
template <class Key, class Position, class Index>
void LinkRuns(CoordPointRecord *first, const Key *keys, uint64_t used, Position position, Index index) {
  uint32_t head = index(keys[0]);
  Vec3f headPosition = position(keys[0]);
  for (uint64_t i = 1; i < used; ++i) {
    const Vec3f p = position(keys[i]);
    if (NearEqualVec3(headPosition, p)) {
      first[index(keys[i])].duplicate = static_cast<int32_t>(head);
    } else {
      head = index(keys[i]);
      headPosition = p;
    }
  }
}

}  // namespace

void MergePointsByKeys(CoordPointRecord *first, uint64_t count, PointSortKey *keys) {
  // The keys of the used points in point order: the order in which the in-place merge moves
  // them to the front, so that the sort sees the same sequence and cuts it the same way.
  uint64_t used = 0;
  bool unordered = false;
  for (uint64_t r = 0; r < count; ++r) {
    const CoordPointRecord &p = first[r];
    if (p.used == 0) continue;
    keys[used++] = PointSortKey{p.x, p.y, p.z, p.pointIndex};
    unordered = unordered || p.x != p.x || p.y != p.y || p.z != p.z;
  }
  if (used == 0) return;
  if (unordered) {
    // NaN makes the order depend on which coordinate it sits in: the floats decide as they are.
    Sort<PointSortKey, PointPositionLess>(keys, keys + used);
    LinkRuns(
        first, keys, used, [](const PointSortKey &k) { return Vec3f{k.x, k.y, k.z}; },
        [](const PointSortKey &k) { return k.pointIndex; });
    return;
  }
  // The same answers to every comparison, from integers: the sort takes the same steps.
  PointOrderKey *order = reinterpret_cast<PointOrderKey *>(keys);
  for (uint64_t i = 0; i < used; ++i) {
    const PointSortKey k = keys[i];
    order[i].high = static_cast<uint64_t>(OrderedBits(k.x)) << 32 | OrderedBits(k.y);
    order[i].low = static_cast<uint64_t>(OrderedBits(k.z)) << 32 | k.pointIndex;
  }
  Sort<PointOrderKey, PointOrderLess>(order, order + used);
  LinkRuns(first, order, used, OrderKeyPosition,
           [](const PointOrderKey &k) { return static_cast<uint32_t>(k.low); });
}

bool CSceneConverter::MergeDuplicatePoints() {
  const uint64_t count = points.Size();
  PointSortKey *keys = TakePointKeys(count);
  if (keys == nullptr) {
    MergePointsInPlace(points.Begin(), count);
    return true;
  }
  MergePointsByKeys(points.Begin(), count, keys);
  // Large key arrays go back at once; a small one stays for the next face set.
  if (pointKeys.Size() > kKeptPointKeys) {
    pointKeys.Release();
  } else {
    pointKeys.Clear();
  }
  return true;
}

PointSortKey *CSceneConverter::TakePointKeys(uint64_t n) {
  if (n == 0 || n > UINT32_MAX) return nullptr;
  uint32_t elementSize = 0;
  uint32_t capacity = 0;
  const void *base = PoolQuery(GetMemoryPool(), 44, &elementSize, nullptr, &capacity);
  // The slot's start-up reservation has a layout of pointers: the keys take one of their own.
  if (base == nullptr || elementSize != sizeof(PointSortKey) || capacity < n) {
    if (base != nullptr) pointKeys.Release();
    const uint64_t reserved = n > kKeptPointKeys ? n : kKeptPointKeys;
    if (!pointKeys.Reserve(static_cast<uint32_t>(reserved))) return nullptr;
  }
  pointKeys.Resize(static_cast<uint32_t>(n));
  return pointKeys.Size() == n ? pointKeys.Begin() : nullptr;
}

bool CSceneConverter::CreateVertices(ShapeRecord *shape, const TokenRecord *pointName) {
  const bool transformed = transformStack.Size() > 0;
  const bool cfxMode = (GetErrorState()->optionBits & kOptionCfxMode) != 0;
  SceneModel *model = GetSceneModel();
  const uint64_t count = points.Size();
  for (uint64_t i = 0; i < count; ++i) {
    CoordPointRecord &p = points.At(i);
    if (p.used == 0 || p.duplicate != -1) continue;
    Vec3f position = {p.x, p.y, p.z};
    if (transformed) TransformByShapeMatrix(&position);
    // In CFX mode every point is written, named by a polygon or not: one past the float range
    // fails as a polygon's corner would, so that no written box or vertex is infinite.
    if (cfxMode && !IsFiniteVec3(position)) return Fail(kMsgTessCoordinateTooLarge, pointName->Line());
    p.vertex = AddVertex(model, VertexRecord(position, shape));
    if (p.vertex == nullptr) return Fail(kMsgNoMemoryForModel, pointName->Line());
  }
  for (uint64_t i = 0; i < count; ++i) {
    CoordPointRecord &p = points.At(i);
    if (p.used == 0 || p.vertex != nullptr) continue;
    const uint32_t d = static_cast<uint32_t>(p.duplicate);
    if (d >= count) return Fail(kMsgDuplicateIndexTooLarge, pointName->Line());
    if (points.At(d).vertex == nullptr) return Fail(kMsgDuplicatePointNull, pointName->Line());
    p.vertex = points.At(d).vertex;
  }
  return true;
}

void CSceneConverter::TransformByShapeMatrix(Vec3f *position) { TransformPoint(position, &shapeMatrix); }

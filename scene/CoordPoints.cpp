// The points of a face set's Coordinate node become vertices of the scene model: only the points
// that coordIndex names, equal positions merged, placed in world space by the shape matrix.
#include <cstring>

#include "foundation/ErrorState.h"
#include "foundation/Matrix4f.h"
#include "foundation/Sort.h"
#include "scene/BuilderRecords.h"
#include "scene/FaceSetValues.h"
#include "scene/FieldReaders.h"
#include "scene/PointMerge.h"
#include "scene/SceneModel.h"
#include "vrml/ParseRecords.h"
#include "vrml/SceneConverter.h"
#include "vrml/Tokens.h"

namespace {

/// Key arrays up to this many keys (1 MB) stay reserved and committed between face sets.
constexpr uint64_t kKeptPointKeys = 65536;

/// Orders sort keys by point index.
struct KeyIndexLess {
  bool operator()(const PointSortKey &a, const PointSortKey &b) const { return a.pointIndex < b.pointIndex; }
};

}  // namespace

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
  KeptEntry *entry = nullptr;
  if (!cfxMode) {
    if (!HasValues(coord)) {
      // No points: the polygons find none. The records stay as they are for the next face set.
      points.Resize(0);
      return true;
    }
    entry = KeptTable(this).Find(coord);
    if (entry != nullptr && entry->state != kKeptRefused) return CollectKnownPoints(faceSet, shape, entry);
  }
  heldPoints = nullptr;
  points.Clear();
  if (coord == nullptr || coord->valueCount == 0) return true;
  if (!ReadPoints(&points, coord, cfxMode)) return false;
  // In CFX mode every point gets a vertex of its own.
  if (cfxMode) return CreateVertices(shape, coord->nameToken);
  const uint64_t count = points.Size();
  if (!MarkUsedPoints(faceSet) || !MergeDuplicatePoints()) return false;
  if (!CreateVertices(shape, coord->nameToken)) return false;
  // The field is known from now on. The merge keeps the records in point order: they hold its
  // positions until the next "point" field is read.
  if (entry == nullptr) entry = KeptTable(this).Insert(coord, nullptr);
  if (entry == nullptr) return true;
  entry->points = static_cast<uint32_t>(count);
  if (points.Size() == count) heldPoints = coord;
  return true;
}

Vec3f CSceneConverter::KnownPosition(const KeptEntry *entry, uint32_t i) {
  if (heldPoints == entry->key) {
    const CoordPointRecord &p = points.At(i);
    return Vec3f{p.x, p.y, p.z};
  }
  return *keptPositions.At(entry->first + i);
}

bool CSceneConverter::KeepPositions(KeptEntry *entry, const FieldRecord *coord) {
  if (entry->state == kKeptStored) return true;
  if (entry->state == kKeptRefused) return false;
  const uint32_t first = keptPositions.Size();
  if (!StoreValueList(coord, 3, &keptPositions,
                      [](const float *g) { return Vec3f{g[0], g[1], g[2]}; })) {
    entry->state = kKeptRefused;
    return false;
  }
  entry->state = kKeptStored;
  entry->first = first;
  entry->count = keptPositions.Size() - first;
  return true;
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

/// Links each run of near-equal positions in the sorted keys to its first point through
/// `link(index, head)`; each point is compared with the head of its run, never with its neighbour.
template <class Key, class Position, class Index, class Link>
void LinkRuns(const Key *keys, uint64_t used, Position position, Index index, Link link) {
  uint32_t head = index(keys[0]);
  Vec3f headPosition = position(keys[0]);
  for (uint64_t i = 1; i < used; ++i) {
    const Vec3f p = position(keys[i]);
    if (NearEqualVec3(headPosition, p)) {
      link(index(keys[i]), head);
    } else {
      head = index(keys[i]);
      headPosition = p;
    }
  }
}

}  // namespace

template <class Link>
void MergeKeysInPointOrder(PointSortKey *keys, uint64_t used, Link link) {
  if (used == 0) return;
  bool unordered = false;
  for (uint64_t i = 0; i < used; ++i) {
    const PointSortKey &k = keys[i];
    unordered = unordered || k.x != k.x || k.y != k.y || k.z != k.z;
  }
  if (unordered) {
    // NaN makes the order depend on which coordinate it sits in: the floats decide as they are.
    Sort<PointSortKey, PointPositionLess>(keys, keys + used);
    LinkRuns(
        keys, used, [](const PointSortKey &k) { return Vec3f{k.x, k.y, k.z}; },
        [](const PointSortKey &k) { return k.pointIndex; }, link);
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
  LinkRuns(order, used, OrderKeyPosition, [](const PointOrderKey &k) { return static_cast<uint32_t>(k.low); },
           link);
}

void MergePointsByKeys(CoordPointRecord *first, uint64_t count, PointSortKey *keys) {
  // The keys of the used points in point order: the order in which the in-place merge moves
  // them to the front, so that the sort sees the same sequence and cuts it the same way.
  uint64_t used = 0;
  for (uint64_t r = 0; r < count; ++r) {
    const CoordPointRecord &p = first[r];
    if (p.used == 0) continue;
    keys[used++] = PointSortKey{p.x, p.y, p.z, p.pointIndex};
  }
  MergeKeysInPointOrder(keys, used, [first](uint32_t index, uint32_t head) {
    first[index].duplicate = static_cast<int32_t>(head);
  });
}

bool CSceneConverter::MergeDuplicatePoints() {
  const uint64_t count = points.Size();
  PointSortKey *keys = TakePointKeys(count);
  if (keys == nullptr) {
    MergePointsInPlace(points.Begin(), count);
    return true;
  }
  MergePointsByKeys(points.Begin(), count, keys);
  ReleasePointKeys();
  return true;
}

void CSceneConverter::ReleasePointKeys() {
  // Large key arrays go back at once; a small one stays for the next face set.
  if (pointKeys.Size() > kKeptPointKeys) {
    pointKeys.Release();
  } else {
    pointKeys.Clear();
  }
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

namespace {

/// The distinct valid indices of `coordIndex` (all below the number of point records), marking
/// each in its record's `named` byte: the number of them, or with `keys` (room for that number),
/// stored in first-seen order, each mark cleared again.
uint64_t GatherNamedPoints(const FieldRecord *coordIndex, CoordPointRecord *records, PointSortKey *keys) {
  uint64_t n = 0;
  FieldTokenWalk walk(coordIndex);
  while (const TokenRecord *token = walk.Next()) {
    if (token->Code() != kTokNumber) continue;
    const int32_t i = TruncateToInt32(token->Number());
    if (i < 0) continue;
    CoordPointRecord &p = records[i];
    if (keys == nullptr ? p.named != 0 : p.named != 1) continue;
    p.named = keys == nullptr ? 1 : 2;
    if (keys != nullptr) keys[n].pointIndex = static_cast<uint32_t>(i);
    ++n;
  }
  if (keys != nullptr) {
    for (uint64_t k = 0; k < n; ++k) records[keys[k].pointIndex].named = 0;
  }
  return n;
}

/// Clears the marks that GatherNamedPoints without keys left.
void ClearNamedPoints(const FieldRecord *coordIndex, CoordPointRecord *records) {
  FieldTokenWalk walk(coordIndex);
  while (const TokenRecord *token = walk.Next()) {
    if (token->Code() != kTokNumber) continue;
    const int32_t i = TruncateToInt32(token->Number());
    if (i >= 0) records[i].named = 0;
  }
}

/// Appends the merge of the `used` points in `keys` (their indices in point order) to `links`:
/// each with the head of its run, as MarkUsedPoints and the merge give them for the whole point
/// array. Its cost is that of the used points.
template <class Position>
bool AppendMerge(PointSortKey *keys, uint64_t used, Position position, BlockList<MergeLink, 44> *links) {
  const uint32_t first = links->Size();
  for (uint64_t r = 0; r < used; ++r) {
    if (!links->PushBack(MergeLink{keys[r].pointIndex, -1})) return false;
    const Vec3f p = position(keys[r].pointIndex);
    // The rank stands for the point index: the sort never compares it.
    keys[r] = PointSortKey{p.x, p.y, p.z, static_cast<uint32_t>(r)};
  }
  MergeKeysInPointOrder(keys, used, [links, first](uint32_t rank, uint32_t headRank) {
    links->At(first + rank)->duplicate = static_cast<int32_t>(links->At(first + headRank)->pointIndex);
  });
  return true;
}

}  // namespace

bool CSceneConverter::CollectKnownPoints(FaceSetExtRecord *faceSet, ShapeRecord *shape, KeptEntry *entry) {
  const FieldRecord *coord = faceSet->coord;
  const FieldRecord *coordIndex = faceSet->coordIndex;
  // Without coordIndex no point is used and no vertex made.
  if (!HasValues(coordIndex)) return true;
  const uint32_t line = coord->nameToken->Line();
  const int64_t count = entry->points;
  KeptEntry *merge = KeptTable(this).Find(coordIndex);
  const bool kept = merge != nullptr && merge->partner == coord && merge->state == kKeptStored;
  uint32_t firstLink = kept ? merge->first : keptMerges.Size();
  uint32_t used = kept ? merge->count : 0;
  const bool positioned = heldPoints == coord || KeepPositions(entry, coord);
  if (!kept) {
    // The indices MarkUsedPoints checks, with its code at the first one past the points.
    FieldTokenWalk walk(coordIndex);
    while (const TokenRecord *token = walk.Next()) {
      if (token->Code() != kTokNumber) continue;
      const int32_t i = TruncateToInt32(token->Number());
      if (i != -1 && i >= count) return Fail(kMsgDuplicateIndexTooLarge, token->Line());
    }
    if (!positioned) return CollectPointsAgain(faceSet, shape, entry);
    // The polygons find each used point's vertex by its index in the point records.
    if (!CoverPoints(static_cast<uint32_t>(count), line)) return false;
    used = static_cast<uint32_t>(GatherNamedPoints(coordIndex, points.Begin(), nullptr));
    if (used > 0) {
      PointSortKey *keys = TakePointKeys(used);
      if (keys == nullptr) {
        ClearNamedPoints(coordIndex, points.Begin());
        return CollectPointsAgain(faceSet, shape, entry);
      }
      GatherNamedPoints(coordIndex, points.Begin(), keys);
      Sort<PointSortKey, KeyIndexLess>(keys, keys + used);
      auto position = [this, entry](uint32_t i) { return KnownPosition(entry, i); };
      const bool appended = AppendMerge(keys, used, position, &keptMerges);
      ReleasePointKeys();
      if (!appended) return CollectPointsAgain(faceSet, shape, entry);
    }
    if (merge == nullptr) merge = KeptTable(this).Insert(coordIndex, coord);
    if (merge != nullptr && merge->partner == coord) {
      merge->state = kKeptStored;
      merge->first = firstLink;
      merge->count = used;
    }
  }
  if (used == 0) return true;
  if (!positioned) return CollectPointsAgain(faceSet, shape, entry);
  if (!CoverPoints(static_cast<uint32_t>(count), line)) return false;
  const bool transformed = transformStack.Size() > 0;
  SceneModel *model = GetSceneModel();
  const auto begin = keptMerges.AtIndex(firstLink);
  const uint32_t end = firstLink + used;
  for (auto it = begin; it.index != end; ++it) {
    const MergeLink link = **it;
    if (link.duplicate != -1) continue;
    Vec3f position = KnownPosition(entry, link.pointIndex);
    if (transformed) TransformByShapeMatrix(&position);
    VertexRecord *vertex = AddVertex(model, VertexRecord(position, shape));
    if (vertex == nullptr) return Fail(kMsgNoMemoryForModel, line);
    points.At(link.pointIndex).vertex = vertex;
  }
  for (auto it = begin; it.index != end; ++it) {
    const MergeLink link = **it;
    if (link.duplicate == -1) continue;
    points.At(link.pointIndex).vertex = points.At(static_cast<uint32_t>(link.duplicate)).vertex;
  }
  return true;
}

bool CSceneConverter::CoverPoints(uint32_t count, uint32_t line) {
  if (points.Size() >= count) return true;
  points.Resize(count);
  if (points.Size() >= count) return true;
  heldPoints = nullptr;
  return Fail(kMsgNoMemoryForModel, line);
}

bool CSceneConverter::CollectPointsAgain(FaceSetExtRecord *faceSet, ShapeRecord *shape, KeptEntry *entry) {
  // Only memory refused the kept form: the field is read as the first time, to the same result.
  entry->state = kKeptRefused;
  return CollectPoints(faceSet, shape);
}

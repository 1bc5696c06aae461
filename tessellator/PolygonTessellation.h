// The tessellation front end: the process-wide holder through which the geometry builder turns
// one polygon at a time into triangles. It owns the process's one tessellator, the polygon's
// corners, the triangle corners that come back, the last reported error and the seven record
// pools from which the tessellator takes every record; all of a polygon's records are reclaimed
// at once when the next polygon starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/PoolArray.h"
#include "tessellator/TessMesh.h"
#include "tessellator/TessSweep.h"

struct VertexRecord;
struct Tessellator;
struct EdgeDict;
struct EdgeDictNode;
struct TessVertex;
struct TessFace;
struct TessEdgePair;
struct TessMesh;
struct ActiveRegion;

/// Corners per polygon that the input and output lists hold (the output: 2730 triangles).
constexpr uint32_t kTessCornerLimit = 8192;

/// Rounding allowed in the result check, relative to the square of the polygon's extent in its
/// plane: a triangle may turn clockwise by this much, and each triangle may move the area sum by it.
constexpr double kTessCheckRounding = 1e-12;
/// Places along a line through the polygon closer than this, relative to its extent, are taken
/// as one when its odd-rule area is measured.
constexpr double kTessCheckTie = 1e-9;
/// Relative difference allowed between the triangles' total area and the polygon's area.
constexpr double kTessCheckAreaTolerance = 1e-9;

/// The process-wide holder. Reached through GetPolygonTessellation.
class PolygonTessellation {
public:
  Tessellator *tessellator;  ///< null when it could not be created
  int32_t error;             ///< -1: no error this polygon; else the last error code - 100151
  PoolArray<VertexRecord *, 52> inputCorners;
  PoolArray<VertexRecord *, 51> outputCorners;  ///< three per triangle
  PoolArray<EdgeDict, 53> dictHeads;
  PoolArray<EdgeDictNode, 54> dictNodes;
  PoolArray<TessVertex, 55> meshVertices;
  PoolArray<TessFace, 56> meshFaces;
  PoolArray<TessEdgePair, 57> edgePairs;
  PoolArray<TessMesh, 58> meshes;
  PoolArray<ActiveRegion, 63> sweepRegions;
  /// A record pool could not grow: every allocation fails until the pools are reset, so that no
  /// record still linked into the mesh is handed out again.
  bool poolsExhausted;
  /// The output list could not take a corner: the polygon's triangles are dropped.
  bool outputOverflow;
  /// The last reset found both corner lists over static slots and every record pool bound to its
  /// static slot. Only an exhausted pool can lose its binding, so while the pools are not
  /// exhausted the next reset just moves the ends back.
  bool poolsBound;
  /// Per record pool, in the order of kTessRoom...: the end of the room that is reserved and
  /// committed already, below which a record is handed out by moving the pool's end alone. Null
  /// while not known and while the pools are exhausted.
  void *roomEnd[7];
};

// Indices of the record pools in PolygonTessellation::roomEnd.
constexpr uint32_t kTessRoomDictHeads = 0;
constexpr uint32_t kTessRoomDictNodes = 1;
constexpr uint32_t kTessRoomVertices = 2;
constexpr uint32_t kTessRoomFaces = 3;
constexpr uint32_t kTessRoomEdgePairs = 4;
constexpr uint32_t kTessRoomMeshes = 5;
constexpr uint32_t kTessRoomRegions = 6;

/// The end of the pool's room that is reserved and committed already; null when it has none.
template <class T, uint32_t S>
inline T *TessRecordRoomEnd(const PoolArray<T, S> *pool) {
  if (pool->begin == nullptr || pool->end == nullptr) return nullptr;
  const uint32_t room =
      pool->capacity < pool->committedCapacity ? pool->capacity : pool->committedCapacity;
  return pool->begin + room;
}

/// Builds the holder: error -1, the nine pool arrays over their static slots, the tessellator and
/// its six data callbacks; registers DestroyPolygonTessellation to run at exit. A tessellator
/// that cannot be created leaves `tessellator` null (every polygon then fails with 28).
[[gnu::cold]] void InitPolygonTessellation();

/// The holder once built, null before; read it through GetPolygonTessellation.
extern PolygonTessellation *gPolygonTessellation;

/// The process-wide holder, built with InitPolygonTessellation on first use (after the pool).
inline PolygonTessellation *GetPolygonTessellation() {
  if (gPolygonTessellation == nullptr) [[unlikely]] InitPolygonTessellation();
  return gPolygonTessellation;
}

/// Deletes the tessellator and destroys the arrays in reverse order (static slots stay reserved).
void DestroyPolygonTessellation();

/// Makes the tessellator compute the plane of the next polygon itself. Call before every
/// TessellatePolygon.
void ResetTessellatorNormal(PolygonTessellation *holder);

/// Triangulates the polygon whose corners are `corners`, in order, up to the first null pointer.
/// `*outList` receives the holder's output list: three corner pointers per triangle, each
/// triangle facing the polygon's way; valid until the next call. Returns true when the
/// tessellator reported no error and its triangles passed the result check (none clockwise in
/// the polygon's plane beyond rounding, their areas adding up to the polygon's odd-rule area). On
/// false `*outCode` is 80 to 85 (kMsgTess... codes; 85, two edges cross or the triangles failed
/// the check, comes with no triangles), or 28 (kMsgNoMemoryForModel) when records ran out, the
/// polygon has more than kTessCornerLimit corners, its triangles overflow the output list, or no
/// tessellator exists; with 28 the output list is empty. Records no code itself.
bool TessellatePolygon(PolygonTessellation *holder, PoolArray<VertexRecord *, 22> *corners,
                       PoolArray<VertexRecord *, 51> **outList, int32_t *outCode);

/// The odd-rule area the result check gives the contour of the n corners (s[i], t[i]), n from 3 to
/// kTessCornerLimit, measured from `origin`, with places closer than `tie` taken as one. Contours
/// of more than six corners are measured by a sweep over t alone or, when `windowed` and every
/// value is finite and far below overflow, by windows in s; both give the same bits, and the
/// check picks the cheaper.
/// For tests.
double CheckContourArea(const double *s, const double *t, uint32_t n, double origin, double tie,
                        bool windowed);

// The tessellator's callbacks; each receives the holder as its polygon data.
void OnTessBeginData(int32_t type, void *holder);
void OnTessEdgeFlagData(int32_t flag, void *holder);
/// Appends the input corner whose index is the low 32 bits of `data` to the output list.
void OnTessVertexData(void *data, void *holder);
void OnTessEndData(void *holder);
/// Stores code - 100151 as the holder's error; a later error overwrites an earlier one.
void OnTessErrorData(int32_t code, void *holder);
/// Leaves `outData` unset, so every crossing of two edges stays unresolved (code 85) and a
/// merged vertex keeps its own corner index.
void OnTessCombineData(const double coordinates[3], void *data[4], const float weights[4],
                       void **outData, void *holder);

/// AllocTessRecord past the committed room: grows the pool by one record, or marks the pools
/// exhausted and returns null. Kept out of line, so that the hand-out stays a few instructions
/// in the mesh operations that inline it.
template <class T, uint32_t S>
[[gnu::noinline, gnu::cold]] T *GrowTessRecordPool(PolygonTessellation *holder, PoolArray<T, S> *pool,
                                                   uint32_t room) {
  if (holder->poolsExhausted) return nullptr;
  const uint64_t size = pool->Size();
  pool->Resize(static_cast<uint32_t>(size + 1));
  if (pool->Size() != size + 1) {
    pool->Resize(static_cast<uint32_t>(size));
    holder->poolsExhausted = true;
    for (void *&end : holder->roomEnd) end = nullptr;
    return nullptr;
  }
  holder->roomEnd[room] = TessRecordRoomEnd(pool);
  return pool->Begin() + size;
}

/// Sets a record handed out from a pool to zeros. Cleared in pieces of 64 bytes, which compile to
/// plain stores: one clear of a whole larger record becomes a string instruction that costs more
/// to start than the record takes to clear.
template <class T>
inline void ClearTessRecord(T *record) {
  unsigned char *bytes = reinterpret_cast<unsigned char *>(record);
  constexpr uint64_t kPiece = 64;
  for (uint64_t i = 0; i + kPiece <= sizeof(T); i += kPiece) memset(bytes + i, 0, kPiece);
  if constexpr (sizeof(T) % kPiece != 0) {
    memset(bytes + sizeof(T) / kPiece * kPiece, 0, sizeof(T) % kPiece);
  }
}

/// Hands out the next record of a pool, zeroed. A pool that cannot grow stays as it was (its
/// records may still be linked into the mesh) and makes every allocation fail until the reset.
/// With `kClear` false the record keeps what its memory holds, for callers that set every field.
template <class T, uint32_t S, bool kClear = true>
inline T *AllocTessRecord(PolygonTessellation *holder, PoolArray<T, S> *pool, uint32_t room) {
  T *record = pool->end;
  if (record != nullptr && record < static_cast<T *>(holder->roomEnd[room])) [[likely]] {
    // Room that is reserved and committed already: growing by one moves only the end, as
    // Resize would.
    pool->end = record + 1;
  } else {
    record = GrowTessRecordPool(holder, pool, room);
    if (record == nullptr) return nullptr;
  }
  if constexpr (kClear) ClearTessRecord(record);
  return record;
}

/// Hands out the next `count` (at least 1) records of a pool, as as many AllocTessRecord calls
/// would: consecutive records, the first returned, or null when one of them is missing.
template <class T, uint32_t S, bool kClear = true>
inline T *AllocTessRecords(PolygonTessellation *holder, PoolArray<T, S> *pool, uint32_t room,
                           uint32_t count) {
  T *first = pool->end;
  T *limit = static_cast<T *>(holder->roomEnd[room]);
  if (first != nullptr && limit != nullptr && limit - first >= static_cast<ptrdiff_t>(count))
      [[likely]] {
    pool->end = first + count;
    if constexpr (kClear) {
      for (uint32_t i = 0; i < count; ++i) ClearTessRecord(first + i);
    }
    return first;
  }
  first = AllocTessRecord<T, S, kClear>(holder, pool, room);
  if (first == nullptr) return nullptr;
  for (uint32_t i = 1; i < count; ++i) {
    if (AllocTessRecord<T, S, kClear>(holder, pool, room) == nullptr) return nullptr;
  }
  return first;
}

// Record allocators of the tessellator: each hands out the next whole record of its pool, or null
// when the pool is full (or was found full earlier in this polygon). The records hold zeros.
inline EdgeDict *AllocTessDict() {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecord(holder, &holder->dictHeads, kTessRoomDictHeads);
}
inline EdgeDictNode *AllocTessDictNode() {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecord(holder, &holder->dictNodes, kTessRoomDictNodes);
}
inline TessVertex *AllocTessVertex() {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecord(holder, &holder->meshVertices, kTessRoomVertices);
}
inline TessFace *AllocTessFace() {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecord(holder, &holder->meshFaces, kTessRoomFaces);
}
inline TessEdgePair *AllocTessEdgePair() {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecord(holder, &holder->edgePairs, kTessRoomEdgePairs);
}
inline TessMesh *AllocTessMesh() {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecord(holder, &holder->meshes, kTessRoomMeshes);
}
inline ActiveRegion *AllocTessRegion() {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecord(holder, &holder->sweepRegions, kTessRoomRegions);
}

// The same allocators for the mesh and dictionary operations that set every field of the new
// record at once: their records are not cleared first.
inline EdgeDictNode *AllocTessDictNodeToFill() {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecord<EdgeDictNode, 54, false>(holder, &holder->dictNodes, kTessRoomDictNodes);
}
inline TessFace *AllocTessFaceToFill() {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecord<TessFace, 56, false>(holder, &holder->meshFaces, kTessRoomFaces);
}
inline TessEdgePair *AllocTessEdgePairToFill() {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecord<TessEdgePair, 57, false>(holder, &holder->edgePairs, kTessRoomEdgePairs);
}
// Runs of consecutive records, for operations that build several at once.
inline TessVertex *AllocTessVertices(uint32_t count) {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecords(holder, &holder->meshVertices, kTessRoomVertices, count);
}
inline TessFace *AllocTessFacesToFill(uint32_t count) {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecords<TessFace, 56, false>(holder, &holder->meshFaces, kTessRoomFaces, count);
}
inline TessEdgePair *AllocTessEdgePairsToFill(uint32_t count) {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecords<TessEdgePair, 57, false>(holder, &holder->edgePairs, kTessRoomEdgePairs,
                                                   count);
}
inline TessMesh *AllocTessMeshToFill() {
  PolygonTessellation *holder = GetPolygonTessellation();
  return AllocTessRecord<TessMesh, 58, false>(holder, &holder->meshes, kTessRoomMeshes);
}

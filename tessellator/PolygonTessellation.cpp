#include "tessellator/PolygonTessellation.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/ErrorState.h"
#include "tessellator/TessMesh.h"
#include "tessellator/TessSweep.h"
#include "tessellator/Tessellator.h"

namespace {

alignas(PolygonTessellation) unsigned char gHolderStorage[sizeof(PolygonTessellation)];
PolygonTessellation *gHolder = nullptr;

/// Hands out the next record of a pool, zeroed. A pool that cannot grow stays as it was (its
/// records may still be linked into the mesh) and makes every allocation fail until the reset.
template <class T, uint32_t S>
T *AllocRecord(PoolArray<T, S> *pool) {
  PolygonTessellation *holder = GetPolygonTessellation();
  if (holder->poolsExhausted) return nullptr;
  const uint64_t n = pool->Size();
  T *record = nullptr;
  if (pool->begin != nullptr && n < pool->capacity && n < pool->committedCapacity) {
    // Room that is reserved and committed already: growing by one moves only the end, as
    // Resize would.
    record = pool->end;
    pool->end = record + 1;
  } else {
    pool->Resize(static_cast<uint32_t>(n + 1));
    if (pool->Size() != n + 1) {
      pool->Resize(static_cast<uint32_t>(n));
      holder->poolsExhausted = true;
      return nullptr;
    }
    record = pool->Begin() + n;
  }
  memset(static_cast<void *>(record), 0, sizeof(T));
  return record;
}

PolygonTessellation *Holder(void *polygonData) {
  return static_cast<PolygonTessellation *>(polygonData);
}

}  // namespace

EdgeDict *AllocTessDict() { return AllocRecord(&GetPolygonTessellation()->dictHeads); }
EdgeDictNode *AllocTessDictNode() { return AllocRecord(&GetPolygonTessellation()->dictNodes); }
TessVertex *AllocTessVertex() { return AllocRecord(&GetPolygonTessellation()->meshVertices); }
TessFace *AllocTessFace() { return AllocRecord(&GetPolygonTessellation()->meshFaces); }
TessEdgePair *AllocTessEdgePair() { return AllocRecord(&GetPolygonTessellation()->edgePairs); }
TessMesh *AllocTessMesh() { return AllocRecord(&GetPolygonTessellation()->meshes); }
ActiveRegion *AllocTessRegion() { return AllocRecord(&GetPolygonTessellation()->sweepRegions); }

// ---- Callbacks -----------------------------------------------------------------------------------

void OnTessBeginData(int32_t, void *) {}
void OnTessEdgeFlagData(int32_t, void *) {}
void OnTessEndData(void *) {}

void OnTessVertexData(void *data, void *polygonData) {
  PolygonTessellation *holder = Holder(polygonData);
  const uint32_t index = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
  const uint64_t before = holder->outputCorners.Size();
  holder->outputCorners.PushBack(holder->inputCorners.At(index));
  if (holder->outputCorners.Size() == before) holder->outputOverflow = true;
}

void OnTessErrorData(int32_t code, void *polygonData) {
  Holder(polygonData)->error = code - kTessMissingBeginPolygon;
}

void OnTessCombineData(const double *, void **, const float *, void **, void *) {}

// ---- Holder --------------------------------------------------------------------------------------

template <class Fn>
static TessCallback AsCallback(Fn function) {
  return reinterpret_cast<TessCallback>(function);
}

void InitPolygonTessellation() {
  if (gHolder != nullptr) return;
  // The arrays attach to their slots as they are built, in field order.
  PolygonTessellation *holder = new (gHolderStorage) PolygonTessellation;
  holder->error = -1;
  holder->poolsExhausted = false;
  holder->outputOverflow = false;
  gHolder = holder;
  holder->tessellator = TessNew();
  Tessellator *tess = holder->tessellator;
  if (tess != nullptr) {
    TessSetCallback(tess, kTessBeginData, AsCallback(OnTessBeginData));
    TessSetCallback(tess, kTessEdgeFlagData, AsCallback(OnTessEdgeFlagData));
    TessSetCallback(tess, kTessVertexData, AsCallback(OnTessVertexData));
    TessSetCallback(tess, kTessEndData, AsCallback(OnTessEndData));
    TessSetCallback(tess, kTessErrorData, AsCallback(OnTessErrorData));
    TessSetCallback(tess, kTessCombineData, AsCallback(OnTessCombineData));
  }
  atexit(DestroyPolygonTessellation);
}

void DestroyPolygonTessellation() {
  PolygonTessellation *holder = gHolder;
  if (holder == nullptr) return;
  if (holder->tessellator != nullptr) TessDelete(holder->tessellator);
  holder->~PolygonTessellation();
  gHolder = nullptr;
}

PolygonTessellation *GetPolygonTessellation() {
  if (gHolder == nullptr) InitPolygonTessellation();
  return gHolder;
}

void ResetTessellatorNormal(PolygonTessellation *holder) {
  if (holder->tessellator != nullptr) TessSetNormal(holder->tessellator, 0, 0, 0);
}

/// Reclaims every record of the previous polygon and empties both corner lists.
static void ResetPools(PolygonTessellation *holder) {
  holder->inputCorners.Clear();
  holder->outputCorners.Clear();
  holder->dictHeads.Clear();
  holder->dictNodes.Clear();
  holder->meshVertices.Clear();
  holder->meshFaces.Clear();
  holder->edgePairs.Clear();
  holder->meshes.Clear();
  holder->sweepRegions.Clear();
  holder->poolsExhausted = false;
  holder->outputOverflow = false;
}

/// Copies the corners up to the first null into the input list. Returns false when they do not
/// fit: cutting the polygon short would close it with a false edge.
static bool CollectCorners(PolygonTessellation *holder, PoolArray<VertexRecord *, 22> *corners) {
  for (VertexRecord **corner = corners->Begin(); corner != corners->End(); ++corner) {
    if (*corner == nullptr) break;
    const uint64_t before = holder->inputCorners.Size();
    holder->inputCorners.PushBack(*corner);
    if (holder->inputCorners.Size() == before) return false;
  }
  return true;
}

/// Hands the input corners to the tessellator as one contour, each with its index as data.
static void RunTessellator(PolygonTessellation *holder) {
  Tessellator *tess = holder->tessellator;
  TessBeginPolygon(tess, holder);
  TessBeginContour(tess);
  const uint64_t count = holder->inputCorners.Size();
  for (uint64_t i = 0; i < count; ++i) {
    // The position is the three floats at the start of the vertex record.
    const float *position = reinterpret_cast<const float *>(holder->inputCorners.At(i));
    TessAddVertex(tess, position[0], position[1], position[2],
                  reinterpret_cast<void *>(static_cast<uintptr_t>(i)));
  }
  TessEndContour(tess);
  TessEndPolygon(tess);
}

bool TessellatePolygon(PolygonTessellation *holder, PoolArray<VertexRecord *, 22> *corners,
                       PoolArray<VertexRecord *, 51> **outList, int32_t *outCode) {
  constexpr int32_t kOutOfMemoryError = kTessOutOfMemory - kTessMissingBeginPolygon;
  holder->error = -1;
  ResetPools(holder);
  *outList = &holder->outputCorners;
  if (holder->tessellator == nullptr || !CollectCorners(holder, corners)) {
    holder->inputCorners.Clear();
    holder->error = kOutOfMemoryError;
  } else {
    RunTessellator(holder);
  }
  if (holder->outputOverflow) {
    // No partial polygon is handed back.
    holder->outputCorners.Clear();
    holder->error = kOutOfMemoryError;
  }
  *outCode = holder->error == kOutOfMemoryError ? kMsgNoMemoryForModel : holder->error + 80;
  return holder->error == -1;
}

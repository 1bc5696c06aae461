#include "tessellator/Tessellator.h"

#include <cmath>
#include <new>

#include "tessellator/TessGeometry.h"
#include "tessellator/TessRender.h"
#include "tessellator/TessSweep.h"

// ---- Callbacks ---------------------------------------------------------------------------------

// Defaults that do nothing, one per callback field: a field counts as set when it holds anything
// but its own default.
static void DefaultBegin(int32_t) {}
static void DefaultEdgeFlag(int32_t) {}
static void DefaultVertex(void *) {}
static void DefaultEnd() {}
static void DefaultError(int32_t) {}
static void DefaultCombine(const double *, void **, const float *, void **) {}
static void DefaultMesh(TessMesh *) {}
static void DefaultBeginData(int32_t, void *) {}
static void DefaultEdgeFlagData(int32_t, void *) {}
static void DefaultVertexData(void *, void *) {}
static void DefaultEndData(void *) {}
static void DefaultErrorData(int32_t, void *) {}
static void DefaultCombineData(const double *, void **, const float *, void **, void *) {}

template <class Fn>
static TessCallback AsCallback(Fn function) {
  return reinterpret_cast<TessCallback>(function);
}

/// The field of a callback kind and its default; false for a kind outside the table.
static bool CallbackSlot(Tessellator *tess, int32_t kind, TessCallback **field,
                         TessCallback *fallback) {
  switch (kind) {
    case kTessBegin: *field = &tess->beginCallback, *fallback = AsCallback(DefaultBegin); break;
    case kTessVertex: *field = &tess->vertexCallback, *fallback = AsCallback(DefaultVertex); break;
    case kTessEnd: *field = &tess->endCallback, *fallback = AsCallback(DefaultEnd); break;
    case kTessError: *field = &tess->errorCallback, *fallback = AsCallback(DefaultError); break;
    case kTessEdgeFlag:
      *field = &tess->edgeFlagCallback, *fallback = AsCallback(DefaultEdgeFlag);
      break;
    case kTessCombine:
      *field = &tess->combineCallback, *fallback = AsCallback(DefaultCombine);
      break;
    case kTessBeginData:
      *field = &tess->beginDataCallback, *fallback = AsCallback(DefaultBeginData);
      break;
    case kTessVertexData:
      *field = &tess->vertexDataCallback, *fallback = AsCallback(DefaultVertexData);
      break;
    case kTessEndData: *field = &tess->endDataCallback, *fallback = AsCallback(DefaultEndData); break;
    case kTessErrorData:
      *field = &tess->errorDataCallback, *fallback = AsCallback(DefaultErrorData);
      break;
    case kTessEdgeFlagData:
      *field = &tess->edgeFlagDataCallback, *fallback = AsCallback(DefaultEdgeFlagData);
      break;
    case kTessCombineData:
      *field = &tess->combineDataCallback, *fallback = AsCallback(DefaultCombineData);
      break;
    case kTessMesh: *field = &tess->meshCallback, *fallback = AsCallback(DefaultMesh); break;
    default: return false;
  }
  return true;
}

void TessSetCallback(Tessellator *tess, int32_t kind, TessCallback function) {
  TessCallback *field = nullptr;
  TessCallback fallback = nullptr;
  if (!CallbackSlot(tess, kind, &field, &fallback)) {
    TessReportError(tess, kTessInvalidEnum);
    return;
  }
  *field = function != nullptr ? function : fallback;
  if (kind == kTessEdgeFlag || kind == kTessEdgeFlagData) tess->flagBoundary = function != nullptr;
}

template <class Fn>
static Fn As(TessCallback callback) {
  return reinterpret_cast<Fn>(callback);
}

void TessReportError(Tessellator *tess, int32_t code) {
  if (tess->errorDataCallback != AsCallback(DefaultErrorData)) {
    As<TessErrorDataFn>(tess->errorDataCallback)(code, tess->polygonData);
  } else {
    As<TessErrorFn>(tess->errorCallback)(code);
  }
}

void TessCallBegin(Tessellator *tess, int32_t type) {
  if (tess->beginDataCallback != AsCallback(DefaultBeginData)) {
    As<TessBeginDataFn>(tess->beginDataCallback)(type, tess->polygonData);
  } else {
    As<TessBeginFn>(tess->beginCallback)(type);
  }
}

void TessCallEdgeFlag(Tessellator *tess, int32_t flag) {
  if (tess->edgeFlagDataCallback != AsCallback(DefaultEdgeFlagData)) {
    As<TessEdgeFlagDataFn>(tess->edgeFlagDataCallback)(flag, tess->polygonData);
  } else {
    As<TessEdgeFlagFn>(tess->edgeFlagCallback)(flag);
  }
}

void TessCallVertex(Tessellator *tess, void *data) {
  if (tess->vertexDataCallback != AsCallback(DefaultVertexData)) {
    As<TessVertexDataFn>(tess->vertexDataCallback)(data, tess->polygonData);
  } else {
    As<TessVertexFn>(tess->vertexCallback)(data);
  }
}

void TessCallEnd(Tessellator *tess) {
  if (tess->endDataCallback != AsCallback(DefaultEndData)) {
    As<TessEndDataFn>(tess->endDataCallback)(tess->polygonData);
  } else {
    As<TessEndFn>(tess->endCallback)();
  }
}

void TessCallCombine(Tessellator *tess, const double coordinates[3], void *data[4],
                     const float weights[4], void **outData) {
  if (tess->combineDataCallback != AsCallback(DefaultCombineData)) {
    As<TessCombineDataFn>(tess->combineDataCallback)(coordinates, data, weights, outData,
                                                     tess->polygonData);
  } else {
    As<TessCombineFn>(tess->combineCallback)(coordinates, data, weights, outData);
  }
}

bool TessHasRenderCallbacks(const Tessellator *tess) {
  return tess->beginCallback != AsCallback(DefaultBegin) ||
         tess->endCallback != AsCallback(DefaultEnd) ||
         tess->vertexCallback != AsCallback(DefaultVertex) ||
         tess->edgeFlagCallback != AsCallback(DefaultEdgeFlag) ||
         tess->beginDataCallback != AsCallback(DefaultBeginData) ||
         tess->endDataCallback != AsCallback(DefaultEndData) ||
         tess->vertexDataCallback != AsCallback(DefaultVertexData) ||
         tess->edgeFlagDataCallback != AsCallback(DefaultEdgeFlagData);
}

bool TessHasMeshCallback(const Tessellator *tess) {
  return tess->meshCallback != AsCallback(DefaultMesh);
}

// ---- Object and state machine ------------------------------------------------------------------

Tessellator *TessNew() {
  Tessellator *tess = new (std::nothrow) Tessellator();
  if (tess == nullptr) return nullptr;
  tess->state = 0;
  tess->normal[0] = tess->normal[1] = tess->normal[2] = 0;
  tess->tolerance = 0;
  tess->windingRule = kTessWindingOdd;
  tess->flagBoundary = 0;
  tess->boundaryOnly = 0;
  tess->polygonData = nullptr;
  tess->noFan = 0;
  for (int32_t kind = kTessBegin; kind <= kTessMesh; ++kind) {
    TessCallback *field = nullptr;
    TessCallback fallback = nullptr;
    if (CallbackSlot(tess, kind, &field, &fallback)) *field = fallback;
  }
  return tess;
}

void TessDelete(Tessellator *tess) {
  if (tess->state != 0) TessGotoState(tess, 0);
  delete tess;
}

void TessResetToDormant(Tessellator *tess) {
  tess->state = 0;
  tess->lastEdge = nullptr;
  tess->mesh = nullptr;
}

void TessGotoState(Tessellator *tess, int32_t target) {
  while (tess->state != target) {
    if (tess->state < target) {
      if (tess->state == 0) {
        TessReportError(tess, kTessMissingBeginPolygon);
        TessBeginPolygon(tess, nullptr);
      } else {
        TessReportError(tess, kTessMissingBeginContour);
        TessBeginContour(tess);
      }
    } else if (tess->state == 2) {
      TessReportError(tess, kTessMissingEndContour);
      TessEndContour(tess);
    } else {
      TessReportError(tess, kTessMissingEndPolygon);
      TessResetToDormant(tess);
    }
  }
}

static void RequireState(Tessellator *tess, int32_t state) {
  if (tess->state != state) TessGotoState(tess, state);
}

void TessSetNormal(Tessellator *tess, double x, double y, double z) {
  tess->normal[0] = x;
  tess->normal[1] = y;
  tess->normal[2] = z;
}

void TessBeginPolygon(Tessellator *tess, void *polygonData) {
  RequireState(tess, 0);
  tess->state = 1;
  tess->cacheCount = 0;
  tess->emptyCache = 0;
  tess->mesh = nullptr;
  tess->polygonData = polygonData;
  tess->outOfMemory = 0;
  tess->notANumber = 0;
  tess->fatalError = 0;
}

void TessBeginContour(Tessellator *tess) {
  RequireState(tess, 1);
  tess->state = 2;
  tess->lastEdge = nullptr;
  if (tess->cacheCount > 0) tess->emptyCache = 1;
}

void TessEndContour(Tessellator *tess) {
  RequireState(tess, 2);
  tess->state = 1;
}

// ---- Vertices ----------------------------------------------------------------------------------

/// Adds a vertex after the contour's last one; the half-edges of winding +1 run along the contour
/// in the order given. Returns false when a record is missing.
static bool TessAppendMeshVertex(Tessellator *tess, const double coordinates[3], void *data) {
  TessHalfEdge *e = tess->lastEdge;
  if (e == nullptr) {
    // The first vertex of a contour: a self-loop edge.
    e = MeshAddIsolatedEdge(tess->mesh);
    if (e == nullptr || !MeshSpliceEdges(e, e->twin)) return false;
  } else {
    if (MeshSplitEdgeAtVertex(e) == nullptr) return false;
    e = e->leftNext;
  }
  TessVertex *vertex = e->origin;
  vertex->data = data;
  vertex->coordinates[0] = coordinates[0];
  vertex->coordinates[1] = coordinates[1];
  vertex->coordinates[2] = coordinates[2];
  e->winding = 1;
  e->twin->winding = -1;
  tess->lastEdge = e;
  return true;
}

static void TessBufferVertex(Tessellator *tess, const double coordinates[3], void *data) {
  TessCacheEntry *entry = &tess->cache[tess->cacheCount];
  entry->coordinates[0] = coordinates[0];
  entry->coordinates[1] = coordinates[1];
  entry->coordinates[2] = coordinates[2];
  entry->data = data;
  ++tess->cacheCount;
}

bool TessFlushCache(Tessellator *tess) {
  tess->mesh = MeshCreate();
  if (tess->mesh == nullptr) return false;
  if (tess->cacheCount > 0 && tess->lastEdge == nullptr) {
    // The cache holds one contour from its start: the loop is built at once.
    tess->lastEdge = MeshAddLoop(tess->mesh, tess->cache, static_cast<uint32_t>(tess->cacheCount));
    if (tess->lastEdge == nullptr) return false;
    tess->cacheCount = 0;
    tess->emptyCache = 0;
    return true;
  }
  for (int32_t i = 0; i < tess->cacheCount; ++i) {
    const TessCacheEntry &entry = tess->cache[i];
    if (!TessAppendMeshVertex(tess, entry.coordinates, entry.data)) return false;
  }
  tess->cacheCount = 0;
  tess->emptyCache = 0;
  return true;
}

/// Reports the polygon's first out-of-memory failure; the polygon then takes no more vertices
/// and emits nothing, so that nothing runs on a half-built mesh.
static void FailVertex(Tessellator *tess) {
  tess->outOfMemory = 1;
  TessReportError(tess, kTessOutOfMemory);
}

/// Widens and clamps one coordinate; returns false when it is not a number.
static bool ClampCoordinate(float value, double *out, bool *clamped) {
  double x = value;
  if (x < -kTessMaxCoordinate) x = -kTessMaxCoordinate, *clamped = true;
  if (x > kTessMaxCoordinate) x = kTessMaxCoordinate, *clamped = true;
  *out = x;
  return !std::isnan(x);
}

/// TessAddVertex in every case but the common one below.
[[gnu::noinline]] static void TessAddVertexInGeneral(Tessellator *tess, float x, float y, float z,
                                                     void *data) {
  RequireState(tess, 2);
  if (tess->outOfMemory) return;
  if (tess->emptyCache) {
    if (!TessFlushCache(tess)) return FailVertex(tess);
    tess->lastEdge = nullptr;
  }
  double coordinates[3];
  bool clamped = false;
  bool isNumber = ClampCoordinate(x, &coordinates[0], &clamped);
  isNumber = ClampCoordinate(y, &coordinates[1], &clamped) && isNumber;
  isNumber = ClampCoordinate(z, &coordinates[2], &clamped) && isNumber;
  if (!isNumber) tess->notANumber = 1;
  if (clamped || !isNumber) TessReportError(tess, kTessCoordinateTooLarge);
  if (tess->mesh == nullptr) {
    if (tess->cacheCount < kTessCacheSize) return TessBufferVertex(tess, coordinates, data);
    if (!TessFlushCache(tess)) return FailVertex(tess);
  }
  if (!TessAppendMeshVertex(tess, coordinates, data)) FailVertex(tess);
}

/// A coordinate that needs no clamp and is a number.
static bool OrdinaryCoordinate(double x) { return x >= -kTessMaxCoordinate && x <= kTessMaxCoordinate; }

void TessAddVertex(Tessellator *tess, float x, float y, float z, void *data) {
  // The common case, a vertex of ordinary coordinates that goes into the cache of a contour in
  // progress, takes none of the calls of the general path.
  const double coordinates[3] = {x, y, z};
  if (tess->state == 2 && !tess->outOfMemory && !tess->emptyCache && tess->mesh == nullptr &&
      tess->cacheCount < kTessCacheSize && OrdinaryCoordinate(coordinates[0]) &&
      OrdinaryCoordinate(coordinates[1]) && OrdinaryCoordinate(coordinates[2])) {
    return TessBufferVertex(tess, coordinates, data);
  }
  TessAddVertexInGeneral(tess, x, y, z, data);
}

// ---- Polygon -----------------------------------------------------------------------------------

void TessJumpOutOfMemory(Tessellator *tess) { longjmp(tess->jumpBuffer, 1); }

/// Triangulates (or keeps the boundary of) the swept mesh and emits it; hands the mesh to the
/// mesh callback when one is set.
static void TessEmitPolygon(Tessellator *tess) {
  TessMesh *mesh = tess->mesh;
  const bool done = tess->boundaryOnly ? MeshKeepBoundaryOnly(mesh) : TessTessellateInterior(mesh);
  if (!done) TessJumpOutOfMemory(tess);
  if (TessHasRenderCallbacks(tess)) {
    if (tess->boundaryOnly) {
      TessRenderBoundary(tess, mesh);
    } else {
      TessRenderMesh(tess, mesh);
    }
  }
  if (!TessHasMeshCallback(tess)) return;
  MeshDiscardOutside(mesh);
  As<TessMeshFn>(tess->meshCallback)(mesh);
}

/// The body of TessEndPolygon below its jump point. Every frame between here and a jump holds
/// only trivially destructible locals.
static void TessRunPolygon(Tessellator *tess) {
  if (tess->mesh == nullptr) {
    if (!tess->flagBoundary && !TessHasMeshCallback(tess) && TessRenderCache(tess)) return;
    if (!TessFlushCache(tess)) TessJumpOutOfMemory(tess);
  }
  // After clamping, huge coordinates can overflow the plane normal and the frame: such a
  // projection cannot be swept.
  if (!TessProjectPolygon(tess)) {
    TessReportError(tess, kTessCoordinateTooLarge);
    return;
  }
  if (!TessComputeInterior(tess)) TessJumpOutOfMemory(tess);
  if (!tess->fatalError) TessEmitPolygon(tess);
}

void TessEndPolygon(Tessellator *tess) {
  if (setjmp(tess->jumpBuffer) != 0) {
    // A polygon given up for crossing edges has reported 85 already, and records that run out
    // after it are not reported over it: rounding can make the sweep split the same two edges
    // again and again until the pools are empty, and that polygon must be dropped as a crossing
    // one rather than end the import with 28. So a real memory failure that follows a reported
    // crossing also gives 85; the polygon is lost either way.
    if (!tess->fatalError) TessReportError(tess, kTessOutOfMemory);
    tess->state = 0;
    tess->mesh = nullptr;
    tess->polygonData = nullptr;
    return;
  }
  RequireState(tess, 1);
  tess->state = 0;
  // A polygon that lost a vertex or holds a NaN has reported it already and emits nothing.
  if (!tess->outOfMemory && !tess->notANumber) TessRunPolygon(tess);
  tess->mesh = nullptr;
  tess->polygonData = nullptr;
}

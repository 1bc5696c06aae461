// The polygon tessellator: contours of three-dimensional vertices in, triangles (or boundary
// loops) out through callbacks. A sweep line over a half-edge mesh splits the polygon into
// monotone regions, which are then cut into triangles. Vertices come in as floats and are kept
// as doubles; every record comes from the tessellation holder's pools; the event queue is
// process-wide, so only one polygon is tessellated at a time in the whole process.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "tessellator/TessMesh.h"

struct EdgeDict;
struct EventQueue;

/// Callback kinds of TessSetCallback.
enum TessCallbackKind : int32_t {
  kTessBegin = 100100,
  kTessVertex = 100101,
  kTessEnd = 100102,
  kTessError = 100103,
  kTessEdgeFlag = 100104,
  kTessCombine = 100105,
  kTessBeginData = 100106,
  kTessVertexData = 100107,
  kTessEndData = 100108,
  kTessErrorData = 100109,
  kTessEdgeFlagData = 100110,
  kTessCombineData = 100111,
  kTessMesh = 100112,
};

/// Error codes passed to the error callbacks.
enum TessErrorCode : int32_t {
  kTessMissingBeginPolygon = 100151,
  kTessMissingBeginContour = 100152,
  kTessMissingEndPolygon = 100153,
  kTessMissingEndContour = 100154,
  kTessCoordinateTooLarge = 100155,
  kTessNeedCombine = 100156,
  kTessInvalidEnum = 100900,
  kTessOutOfMemory = 100902,
};

/// Primitive types passed to the begin callbacks.
enum TessPrimitive : int32_t {
  kTessLineLoop = 2,
  kTessTriangles = 4,
  kTessTriangleStrip = 5,
  kTessTriangleFan = 6,
};

/// Winding rules.
enum TessWindingRule : int32_t {
  kTessWindingOdd = 100130,
  kTessWindingNonZero = 100131,
  kTessWindingPositive = 100132,
  kTessWindingNegative = 100133,
  kTessWindingAbsGeqTwo = 100134,
};

/// Every callback is stored as this type and cast back to its exact type before it is called.
using TessCallback = void (*)();

// The exact callback types.
using TessBeginFn = void (*)(int32_t type);
using TessEdgeFlagFn = void (*)(int32_t flag);
using TessVertexFn = void (*)(void *vertexData);
using TessEndFn = void (*)();
using TessErrorFn = void (*)(int32_t code);
using TessCombineFn = void (*)(const double coordinates[3], void *data[4], const float weights[4],
                               void **outData);
using TessMeshFn = void (*)(TessMesh *mesh);
using TessBeginDataFn = void (*)(int32_t type, void *polygonData);
using TessEdgeFlagDataFn = void (*)(int32_t flag, void *polygonData);
using TessVertexDataFn = void (*)(void *vertexData, void *polygonData);
using TessEndDataFn = void (*)(void *polygonData);
using TessErrorDataFn = void (*)(int32_t code, void *polygonData);
using TessCombineDataFn = void (*)(const double coordinates[3], void *data[4],
                                   const float weights[4], void **outData, void *polygonData);

constexpr int32_t kTessCacheSize = 100;
/// Coordinates beyond this magnitude are clamped to it (reported as too large).
constexpr double kTessMaxCoordinate = 1e150;

/// One vertex held back until the polygon needs a mesh.
struct TessCacheEntry {
  double coordinates[3];
  void *data;
};

/// The tessellator object. Flags are i32, 0 or 1.
struct Tessellator {
  int32_t state;  ///< 0 dormant, 1 in polygon, 2 in contour
  TessHalfEdge *lastEdge;  ///< its origin is the latest vertex of the contour; null at its start
  TessMesh *mesh;          ///< null while the vertices are only cached
  TessCallback errorCallback;
  double normal[3];  ///< (0, 0, 0): compute it
  double sAxis[3];
  double tAxis[3];
  double tolerance;
  int32_t windingRule;
  int32_t fatalError;  ///< an intersection needed a combined vertex and none was given
  EdgeDict *dictionary;
  EventQueue *eventQueue;  ///< null after a failed insertion
  TessVertex *event;       ///< the vertex the sweep is processing
  TessCallback combineCallback;
  int32_t flagBoundary;  ///< an edge-flag callback is registered: only independent triangles
  int32_t boundaryOnly;
  TessFace *separateTriangles;  ///< head of the faces to emit as independent triangles
  TessCallback beginCallback;
  TessCallback edgeFlagCallback;
  TessCallback vertexCallback;
  TessCallback endCallback;
  TessCallback meshCallback;
  int32_t emptyCache;  ///< the cache must move into a mesh before the next vertex
  int32_t cacheCount;
  TessCacheEntry cache[kTessCacheSize];
  int32_t noFan;
  TessCallback beginDataCallback;
  TessCallback edgeFlagDataCallback;
  TessCallback vertexDataCallback;
  TessCallback endDataCallback;
  TessCallback errorDataCallback;
  TessCallback combineDataCallback;
  jmp_buf jumpBuffer;  ///< return point of the out-of-memory exit of TessEndPolygon
  void *polygonData;
  // Per polygon, so that a polygon never runs on bad input:
  int32_t outOfMemory;  ///< a vertex could not be added: the polygon emits nothing
  int32_t notANumber;   ///< a coordinate was NaN: the polygon emits nothing
};

/// A new tessellator in the dormant state with default callbacks, winding rule odd and normal
/// (0, 0, 0); null when the heap has no room.
Tessellator *TessNew();

/// Brings the tessellator back to dormant (reporting as TessGotoState does) and frees it.
void TessDelete(Tessellator *tess);

/// Stores `function` for the callback `kind`, or the default when it is null; the edge-flag kinds
/// also set or clear flag boundary. Reports kTessInvalidEnum for any other kind.
void TessSetCallback(Tessellator *tess, int32_t kind, TessCallback function);

/// Stores the normal of the next polygons; (0, 0, 0) makes the tessellator compute it.
void TessSetNormal(Tessellator *tess, double x, double y, double z);

/// Starts a polygon whose data callbacks receive `polygonData`.
void TessBeginPolygon(Tessellator *tess, void *polygonData);

/// Starts a contour of the current polygon.
void TessBeginContour(Tessellator *tess);

/// Adds one vertex to the current contour. Reports kTessCoordinateTooLarge for a coordinate
/// beyond kTessMaxCoordinate (clamped) or NaN, kTessOutOfMemory when no record is left.
void TessAddVertex(Tessellator *tess, float x, float y, float z, void *data);

/// Ends the current contour.
void TessEndContour(Tessellator *tess);

/// Tessellates the collected contours and emits the result through the callbacks. Every failure
/// of an allocation reports kTessOutOfMemory once and emits nothing; crossing edges report
/// kTessNeedCombine and emit nothing, and records that run out after that are not reported.
void TessEndPolygon(Tessellator *tess);

/// Steps the state one level at a time towards `target`, reporting the missing call of each step.
void TessGotoState(Tessellator *tess, int32_t target);

/// State 0, no last edge, no mesh (its records stay in their pools).
void TessResetToDormant(Tessellator *tess);

/// Reports `code` through the error callback (the polygon-data form when it is set).
void TessReportError(Tessellator *tess, int32_t code);

/// Leaves TessEndPolygon through its out-of-memory exit. Only valid inside TessEndPolygon.
[[noreturn, gnu::cold]] void TessJumpOutOfMemory(Tessellator *tess);

/// Moves the cached vertices into a new mesh. Returns false when a record is missing.
bool TessFlushCache(Tessellator *tess);

// Emission through the callbacks: the polygon-data form when it is set, else the plain form.

/// Reports the start of a primitive of `type`.
void TessCallBegin(Tessellator *tess, int32_t type);
/// Reports whether the edge that follows lies on the boundary.
void TessCallEdgeFlag(Tessellator *tess, int32_t flag);
/// Reports one corner of the current primitive by its user data.
void TessCallVertex(Tessellator *tess, void *data);
/// Reports the end of the current primitive.
void TessCallEnd(Tessellator *tess);
/// Asks for the user data of a new vertex at `coordinates`, made from up to four vertices.
void TessCallCombine(Tessellator *tess, const double coordinates[3], void *data[4],
                     const float weights[4], void **outData);

/// True when any begin, end, vertex or edge-flag callback, in either form, is set.
bool TessHasRenderCallbacks(const Tessellator *tess);
/// True when the mesh callback is set.
bool TessHasMeshCallback(const Tessellator *tess);

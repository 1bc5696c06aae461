// The half-edge mesh on which the tessellator works: every edge is a pair of opposite half-edges,
// and all topology changes go through the few operations below, which keep vertices, faces and
// edges consistent. Records come from the tessellation holder's pools and are never freed one by
// one: removing a record only unlinks it.
#pragma once

#include <cstdint>

#include "foundation/MemoryPool.h"

struct TessHalfEdge;
struct ActiveRegion;
struct TessCacheEntry;

/// A vertex of the mesh: its position in space and in the sweep plane.
struct TessVertex {
  TessVertex *next;      ///< circular vertex list through the mesh's vertex head
  TessVertex *prev;
  TessHalfEdge *anEdge;  ///< some half-edge leaving this vertex
  void *data;            ///< the user data (the front end's corner index)
  double coordinates[3];
  double s;              ///< sweep-plane position
  double t;
  int32_t queueHandle;   ///< event-queue handle: negative in the sorted front, positive in the heap
};

/// A face of the mesh: a loop of half-edges that all have it on their left.
struct TessFace {
  TessFace *next;        ///< circular face list through the mesh's face head
  TessFace *prev;
  TessHalfEdge *anEdge;  ///< some half-edge whose left face this is
  void *data;            ///< always null here
  TessFace *trail;       ///< link of the renderer's temporary face lists
  int32_t marked;        ///< renderer's mark
  int32_t inside;        ///< inside the polygon under the winding rule
};

/// One half of an edge.
struct TessHalfEdge {
  TessHalfEdge *next;          ///< edge list: the first half-edge of the next pair
  TessHalfEdge *twin;          ///< the opposite half-edge
  TessHalfEdge *originNext;    ///< next half-edge counter-clockwise around the origin
  TessHalfEdge *leftNext;      ///< next half-edge counter-clockwise around the left face
  TessVertex *origin;
  TessFace *leftFace;
  ActiveRegion *activeRegion;  ///< during the sweep, the region whose upper edge this is
  int32_t winding;             ///< change of winding number from the right face to the left face
};

/// Both halves of an edge in one record, the first half-edge then its twin.
struct TessEdgePair {
  TessHalfEdge first;
  TessHalfEdge second;
};

/// The mesh: list heads that are never part of the subdivision.
struct TessMesh {
  TessVertex vertexHead;
  TessFace faceHead;
  TessHalfEdge edgeHead;
  TessHalfEdge edgeHeadTwin;
};

static_assert(sizeof(TessVertex) == kTessVertexSize, "the slot table holds TessVertex records");
static_assert(sizeof(TessFace) == kTessFaceSize, "the slot table holds TessFace records");
static_assert(sizeof(TessEdgePair) == kTessEdgePairSize, "the slot table holds edge pairs");
static_assert(sizeof(TessMesh) == kTessMeshSize, "the slot table holds TessMesh records");

// Derived relations of a half-edge.
inline TessVertex *Destination(const TessHalfEdge *e) { return e->twin->origin; }
inline TessFace *RightFace(const TessHalfEdge *e) { return e->twin->leftFace; }
inline TessHalfEdge *OriginPrev(const TessHalfEdge *e) { return e->twin->leftNext; }
inline TessHalfEdge *LeftPrev(const TessHalfEdge *e) { return e->originNext->twin; }
inline TessHalfEdge *DestinationPrev(const TessHalfEdge *e) { return e->leftNext->twin; }
inline TessHalfEdge *RightPrev(const TessHalfEdge *e) { return e->twin->originNext; }
inline TessHalfEdge *DestinationNext(const TessHalfEdge *e) { return RightPrev(e)->twin; }

/// A new, empty mesh; null when no mesh record is left.
TessMesh *MeshCreate();

/// A new edge pair with two new vertices and one new face, all at the ends of their lists.
/// Returns the first half-edge, or null when a record is missing.
TessHalfEdge *MeshAddIsolatedEdge(TessMesh *mesh);

/// A new contour of the `count` (at least 1) given vertices in one loop, with the records, their
/// order in the pools and lists, and the links that a self-loop edge at the first vertex followed
/// by a split for each further vertex would leave; the half-edges of winding +1 run from each
/// vertex to the next. Returns the half-edge that leaves the last vertex, or null when a record is
/// missing.
TessHalfEdge *MeshAddLoop(TessMesh *mesh, const TessCacheEntry *vertices, uint32_t count);

/// Joins or splits the origin rings and face loops of `a` and `b` (nothing when a == b): distinct
/// origins are joined into a's, distinct faces into a's; a ring or loop that splits gets a new
/// vertex or face. Returns false when a record is missing (links already changed stay changed).
bool MeshSpliceEdges(TessHalfEdge *a, TessHalfEdge *b);

/// Removes the edge of `e`, joining its two faces or splitting a face or vertex as needed.
/// Returns false when a new face is needed and none is left.
bool MeshRemoveEdge(TessHalfEdge *e);

/// A new edge that follows `e` around e's left face and ends in a new vertex. Returns it, or null.
TessHalfEdge *MeshAppendEdge(TessHalfEdge *e);

/// Splits `e` at a new vertex; `e` then ends there and the returned half-edge runs on to e's old
/// destination, with e's windings. Returns null when a record is missing.
TessHalfEdge *MeshSplitEdgeAtVertex(TessHalfEdge *e);

/// A new edge from a's destination to b's origin. Splits a's left face when a and b share it
/// (the new face, listed just before, inherits its inside flag), else joins b's face into a's.
/// Returns the new half-edge, or null when a record is missing.
TessHalfEdge *MeshAddDiagonal(TessHalfEdge *a, TessHalfEdge *b);

/// Removes `face`: its loop loses its left face, and every edge left without faces on both
/// sides goes, with any vertex left without edges.
void MeshRemoveFace(TessFace *face);

/// Where the labels of a stretch stand (see MeshDeferLabels); kept by the mesh operations.
enum MeshLabelMode : uint8_t {
  kLabelsExact,      ///< no stretch is open
  kLabelsWatched,    ///< a stretch with every label exact
  kLabelsDeferNext,  ///< the next operation of the stretch starts deferring the labels
  kLabelsDeferred,   ///< the loops touched within the stretch are labelled aside
};

struct MeshLabelStretch {
  MeshLabelMode mode;
  uint32_t steps;  ///< relabelling steps in long loops within the stretch
};

/// The one stretch: the tessellator is not re-entrant.
extern MeshLabelStretch gMeshLabelStretch;

/// Writes the deferred labels back into the half-edges (see MeshSettleLabels).
void MeshWriteBackLabels();

/// Opens a stretch of operations in which no code outside this mesh reads `leftFace` and only
/// MeshSpliceEdges, MeshRemoveEdge, MeshAppendEdge and MeshSplitEdgeAtVertex change the mesh:
/// once relabelling long loops there has walked more half-edges than the mesh holds, the loops
/// keep their faces in a side structure instead of in their half-edges' labels, with the same
/// faces, face list and face fields. MeshSettleLabels ends the stretch.
inline void MeshDeferLabels() {
  gMeshLabelStretch.mode = kLabelsWatched;
  gMeshLabelStretch.steps = 0;
}

/// Ends the stretch that MeshDeferLabels opened: every half-edge's `leftFace` names its loop's
/// face again.
inline void MeshSettleLabels() {
  if (gMeshLabelStretch.mode == kLabelsDeferred) [[unlikely]] MeshWriteBackLabels();
  gMeshLabelStretch.mode = kLabelsExact;
}

/// When set, the next splice that joins two origins of which b's ring (see MeshSpliceEdges) is the
/// longer moves a's vertex into the record of b's, which keeps its place in the vertex list, so
/// that only the shorter ring's half-edges are relabelled; a's record is unlinked instead. That
/// splice clears the flag. The caller then holds no other pointer to either record and hands the
/// event queue the new one.
extern bool gMeshJoinIntoLongerRing;

/// Nothing to free: the records stay in their pools until the front end resets them.
void MeshDestroy(TessMesh *mesh);

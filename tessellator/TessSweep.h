// The sweep-line pass: a vertical line crosses the (s, t) plane from the smallest vertex to the
// largest, keeping the edges it crosses bottom to top in the edge dictionary as active regions
// (the region between an edge and the edge above it). Afterwards every face of the mesh is
// monotone in s and marked inside or outside; coincident vertices are merged, zero-length edges
// and two-edge faces are gone, and crossing edges have been split where they meet. Every failed
// allocation or mesh operation leaves through the out-of-memory exit of TessEndPolygon.
#pragma once

#include <cstdint>

#include "foundation/MemoryPool.h"
#include "tessellator/TessMesh.h"

struct Tessellator;
struct EdgeDictNode;

/// One region of the dictionary.
struct ActiveRegion {
  TessHalfEdge *upperEdge;  ///< bounds the region from above, directed right to left
  EdgeDictNode *node;       ///< the region's place in the dictionary
  int32_t windingNumber;
  int32_t inside;
  int32_t sentinel;      ///< one of the two guard regions
  int32_t dirty;         ///< order and crossing of its edges must be tested again
  int32_t fixUpperEdge;  ///< the upper edge is temporary, to be replaced by a real one
};

using RegionOrderFn = bool (*)(Tessellator *tess, const ActiveRegion *r1, const ActiveRegion *r2);

struct EdgeDictNode {
  ActiveRegion *key;   ///< null for the head
  EdgeDictNode *next;  ///< the node above
  EdgeDictNode *prev;  ///< the node below
};

/// The dictionary: a sorted ring of nodes from the bottom (head's next) to the top (head's prev).
struct EdgeDict {
  EdgeDictNode head;
  Tessellator *context;
  RegionOrderFn function;
};

static_assert(sizeof(ActiveRegion) == kActiveRegionSize, "the slot table holds ActiveRegion");
static_assert(sizeof(EdgeDictNode) == kEdgeDictNodeSize, "the slot table holds EdgeDictNode");
static_assert(sizeof(EdgeDict) == kEdgeDictSize, "the slot table holds EdgeDict");

/// Runs the sweep over the projected mesh. Returns 1, or 0 when the event queue cannot be loaded
/// or the two-edge faces cannot be removed (the caller takes the out-of-memory exit). A crossing
/// that needed a combined vertex leaves the tessellator's fatal error flag set.
int32_t TessComputeInterior(Tessellator *tess);

// ---- Dictionary ----------------------------------------------------------------------------------

/// A new empty dictionary ordered by SweepRegionLeq; null when no record is left.
EdgeDict *EdgeDictCreate(Tessellator *tess);
/// Inserts `key` just above the first node at or below `node` (exclusive) whose key orders at or
/// below it. Returns the new node, or null when no record is left.
EdgeDictNode *EdgeDictInsertAt(EdgeDict *dict, EdgeDictNode *node, ActiveRegion *key);
void EdgeDictRemove(EdgeDictNode *node);
/// The lowest node whose key orders at or above `key` (the head when none does).
EdgeDictNode *EdgeDictFind(EdgeDict *dict, ActiveRegion *key);
void EdgeDictDestroy(EdgeDict *dict);
/// To be called before an edge of the dictionary is split: its ends are about to move, and the
/// bounds that searches rely on must be taken afresh.
void EdgeDictEdgesMoved();
/// To be called when the region of `node` has been given another upper edge.
void EdgeDictKeyEdgeChanged(EdgeDictNode *node);

/// True when r1's upper edge lies below or at r2's at the current event.
bool SweepRegionLeq(Tessellator *tess, const ActiveRegion *r1, const ActiveRegion *r2);

/// True when, judged by the pseudo-angles of the edges from the event h to a and to b alone, the
/// region bounded by the edge from a to h certainly orders above that of the edge from b to h:
/// SweepRegionLeq of the two, computed at h, is then false. False when it cannot be told.
bool SweepFanCertainlyAbove(const TessVertex *h, const TessVertex *a, const TessVertex *b);

// ---- Regions -------------------------------------------------------------------------------------

inline ActiveRegion *RegionBelow(const ActiveRegion *r) { return r->node->prev->key; }
inline ActiveRegion *RegionAbove(const ActiveRegion *r) { return r->node->next->key; }

/// Marks a region dirty; the dictionary head (null) has nothing to mark.
inline void MarkDirty(ActiveRegion *r) {
  if (r != nullptr) r->dirty = 1;
}

/// True when winding number `n` lies inside under the tessellator's winding rule.
bool WindingRuleAccepts(const Tessellator *tess, int32_t n);

/// A new region below `above` with `edge` as its upper edge (winding and inside are left to the
/// caller). Jumps to the out-of-memory exit when no record is left.
ActiveRegion *SweepInsertRegion(Tessellator *tess, ActiveRegion *above, TessHalfEdge *edge);

/// Takes the region out of the dictionary; its upper edge no longer points to it.
void SweepDropRegion(Tessellator *tess, ActiveRegion *region);

/// Removes an edge that no region of the dictionary is bounded by any more. Jumps to the
/// out-of-memory exit when the mesh operation fails; gives the polygon up as one whose edges
/// cross (kTessNeedCombine, reported once) when a region is still bounded by the edge.
void SweepRemoveEdge(Tessellator *tess, TessHalfEdge *e);

/// Removes the region's temporary upper edge from the mesh and puts `edge` in its place.
/// Returns false when the mesh operation fails; gives the polygon up as SweepRemoveEdge does when
/// the temporary edge's twin still bounds another region.
bool SweepReplaceTempEdge(Tessellator *tess, ActiveRegion *region, TessHalfEdge *edge);

/// The first region above all those whose upper edge has the region's origin, its temporary edge
/// replaced first. Null when a mesh operation fails.
ActiveRegion *SweepRegionAboveOrigin(Tessellator *tess, ActiveRegion *region);

/// The first region above all those whose upper edge has the region's destination.
ActiveRegion *SweepRegionAboveDestination(ActiveRegion *region);

/// Closes the regions from `first` down to `last` (exclusive; null: as far as they share the
/// event's edges), giving their faces the regions' inside flags. Returns the lowest upper edge.
TessHalfEdge *SweepCloseLeftRegions(Tessellator *tess, ActiveRegion *first, ActiveRegion *last);

/// Inserts regions below `regUp` for the right-going edges eFirst up to eLast around the event,
/// sets their windings and, with `cleanUp`, repairs the dirty regions.
void SweepInsertRightEdges(Tessellator *tess, ActiveRegion *regUp, TessHalfEdge *eFirst,
                           TessHalfEdge *eLast, TessHalfEdge *eTopLeft, bool cleanUp);

/// Processes one event: closes the regions that end at `v` and opens those of its right edges.
void SweepHandleEvent(Tessellator *tess, TessVertex *v);

/// Adds the windings of `source` and its twin to `target` and its twin.
inline void AddWinding(TessHalfEdge *target, const TessHalfEdge *source) {
  target->winding += source->winding;
  target->twin->winding += source->twin->winding;
}

// ---- Order repairs and crossings -----------------------------------------------------------------

/// Walks the dirty regions around `region` and repairs their order and crossings.
void SweepCleanDirtyRegions(Tessellator *tess, ActiveRegion *region);
/// Repairs the order of the region's upper edge and the edge below at their right ends. Returns
/// true when it changed the mesh.
bool SweepFixRightOrder(Tessellator *tess, ActiveRegion *regUp);
/// The same at their left ends.
bool SweepFixLeftOrder(Tessellator *tess, ActiveRegion *regUp);
/// Splits the region's upper edge and the edge below at their intersection. Returns true when it
/// finished the dirty walk itself.
bool SweepResolveCrossing(Tessellator *tess, ActiveRegion *regUp);
/// Merges the origin of e2 into the origin of e1, which keeps its own data.
void SweepMergeVertices(Tessellator *tess, TessHalfEdge *e1, TessHalfEdge *e2);

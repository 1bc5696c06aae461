#include "tessellator/TessSweep.h"

#include <cmath>

#include "tessellator/EventQueue.h"
#include "tessellator/PolygonTessellation.h"
#include "tessellator/TessGeometry.h"
#include "tessellator/Tessellator.h"

namespace {

/// The guard edges lie beyond every clamped coordinate.
constexpr double kGuardCoordinate = 4e150;

}  // namespace

// ---- Dictionary ----------------------------------------------------------------------------------

// A long dictionary is also cut into blocks: runs of neighbouring nodes with bounds on the ends of
// their regions' upper edges. EdgeDictFind passes over a block whose every edge certainly fails
// its comparison, so it decides on exactly the nodes the walk from the head would and returns
// the same node. The blocks live in static arrays of their own, so the record pools hand out
// what they did without them.
namespace {

/// A block is cut in two past this many nodes.
constexpr uint32_t kDictBlockMax = 32;
/// Blocks are made once a search from the head has passed this many nodes.
constexpr uint32_t kDictSkipAfter = 96;
/// The node pool's capacity, and more blocks than a polygon can need: blocks are first made of
/// kDictBlockMax / 2 nodes, and each cut follows as many inserts. Past them the search goes back
/// to walking from the head.
constexpr uint32_t kDictNodeRecords = 8192;
constexpr uint32_t kDictBlockRecords = 2048;

/// Bounds on the ends of the upper edges of a block's regions: their largest t, the largest s
/// of their left ends (destinations), the smallest s of their right ends (origins) and the
/// smallest computed s extent (origin's s minus destination's s).
struct EdgeBounds {
  double maxT;
  double maxLeftS;
  double minRightS;
  double minExtent;
};

/// No block: the end of the blocks' chain.
constexpr uint32_t kNoBlock = ~0u;

struct DictBlock {
  EdgeDictNode *first;  ///< the lowest node
  EdgeDictNode *last;   ///< the highest node
  uint32_t count;
  /// The block above in the dictionary's order, or kNoBlock; blocks emptied by removals stay in
  /// the chain with no nodes.
  uint32_t next;
  /// The bounds hold for the present ends of the edges while this equals the skip state's
  /// epoch; otherwise they only take in every edge inserted since, and are not used.
  uint64_t epoch;
  EdgeBounds bounds;
};

struct DictSkip {
  bool active;   ///< the blocks cover the dictionary
  bool refused;  ///< this polygon searches from the head only
  uint32_t blockCount;
  /// Moves on whenever an edge of the dictionary may have changed its ends.
  uint64_t epoch;
  EdgeDictNode *nodeBase;
  uint16_t nodeBlock[kDictNodeRecords];
  DictBlock blocks[kDictBlockRecords];
};

DictSkip gDictSkip;

constexpr EdgeBounds kNoBounds = {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};

inline void TakeInEdge(EdgeBounds *b, const TessHalfEdge *e) {
  const TessVertex *left = Destination(e);
  const TessVertex *right = e->origin;
  if (left->t > b->maxT) b->maxT = left->t;
  if (right->t > b->maxT) b->maxT = right->t;
  if (left->s > b->maxLeftS) b->maxLeftS = left->s;
  if (right->s < b->minRightS) b->minRightS = right->s;
  const double extent = right->s - left->s;
  if (extent < b->minExtent) b->minExtent = extent;
}

/// True when every edge of the bounds certainly lies below the event v at v's s, so that
/// SweepRegionLeq (key, node) is false for each of them whenever key's upper edge ends at v:
/// that comparison is EdgeSideOf (left end, v, right end) <= 0, and here both gaps in s are
/// non-negative, both differences in t are at least d > 0, and the larger gap, at least about
/// half the extent, keeps its product with d far above the smallest doubles. The sum of two
/// such products is then positive, whatever the rounding.
inline bool CertainlyBelow(const EdgeBounds &b, const TessVertex *v) {
  if (!(b.maxLeftS <= v->s && v->s <= b.minRightS)) return false;
  const double d = v->t - b.maxT;
  return d > 0 && d * b.minExtent >= 0x1p-1018;
}

inline uint32_t NodeSlot(const EdgeDictNode *node) {
  return static_cast<uint32_t>(node - gDictSkip.nodeBase);
}

inline DictBlock *BlockOf(const EdgeDictNode *node) {
  return &gDictSkip.blocks[gDictSkip.nodeBlock[NodeSlot(node)]];
}

/// A new block of the nodes from `first` on, at most `count` of them, with the bounds
/// `inherited` when given (bounds of more nodes hold for them too), else each edge taken in.
/// Returns the node above the last one. False when no block is left.
bool MakeBlock(EdgeDictNode *first, uint32_t count, uint64_t epoch, const EdgeBounds *inherited,
               EdgeDictNode **after) {
  DictSkip &skip = gDictSkip;
  if (skip.blockCount == kDictBlockRecords) return false;
  const uint32_t index = skip.blockCount++;
  DictBlock *block = &skip.blocks[index];
  block->first = first;
  block->count = 0;
  block->next = kNoBlock;
  block->epoch = epoch;
  block->bounds = inherited != nullptr ? *inherited : kNoBounds;
  EdgeDictNode *node = first;
  do {
    skip.nodeBlock[NodeSlot(node)] = static_cast<uint16_t>(index);
    if (inherited == nullptr) TakeInEdge(&block->bounds, node->key->upperEdge);
    block->last = node;
    ++block->count;
    node = node->next;
  } while (block->count < count && node->key != nullptr);
  *after = node;
  return true;
}

/// Cuts the dictionary into blocks. Leaves the skip state inactive, and this polygon searching
/// from the head, when a node lies outside the node pool's capacity.
[[gnu::noinline, gnu::cold]] void StartSkipping(EdgeDict *dict) {
  DictSkip &skip = gDictSkip;
  if (skip.refused) return;
  skip.refused = true;
  skip.nodeBase = GetPolygonTessellation()->dictNodes.Begin();
  for (EdgeDictNode *node = dict->head.next; node->key != nullptr; node = node->next) {
    if (node < skip.nodeBase || NodeSlot(node) >= kDictNodeRecords) return;
  }
  skip.blockCount = 0;
  EdgeDictNode *node = dict->head.next;
  while (node->key != nullptr) {
    if (!MakeBlock(node, kDictBlockMax / 2, skip.epoch, nullptr, &node)) return;
    if (skip.blockCount > 1) skip.blocks[skip.blockCount - 2].next = skip.blockCount - 1;
  }
  skip.refused = false;
  skip.active = true;
}

/// Sets the blocks aside: a later long search cuts the dictionary into blocks afresh.
void PauseSkipping() { gDictSkip.active = false; }

/// Stops using the blocks for the rest of the polygon.
void StopSkipping() {
  gDictSkip.active = false;
  gDictSkip.refused = true;
}

/// Takes a node just inserted into the blocks: into its lower neighbour's block, else into its
/// upper one's, else a block of its own. A block past kDictBlockMax is cut in two; the halves
/// keep the block's bounds and epoch, which hold for each of them (a search that walks a half
/// whole takes its own).
[[gnu::noinline]] void AddToBlocks(EdgeDictNode *added) {
  DictSkip &skip = gDictSkip;
  if (added < skip.nodeBase || NodeSlot(added) >= kDictNodeRecords) {
    StopSkipping();
    return;
  }
  DictBlock *block;
  if (added->prev->key != nullptr) {
    block = BlockOf(added->prev);
    if (block->last == added->prev) block->last = added;
  } else if (added->next->key != nullptr) {
    block = BlockOf(added->next);
    block->first = added;
  } else {
    EdgeDictNode *after;
    if (!MakeBlock(added, 1, skip.epoch, nullptr, &after)) StopSkipping();
    return;
  }
  skip.nodeBlock[NodeSlot(added)] = static_cast<uint16_t>(block - skip.blocks);
  ++block->count;
  TakeInEdge(&block->bounds, added->key->upperEdge);
  if (block->count <= kDictBlockMax) return;
  // Cut: the lower half stays, the upper half becomes a new block.
  EdgeDictNode *last = block->last;
  const uint32_t lower = block->count / 2;
  EdgeDictNode *node = block->first;
  for (uint32_t i = 0; i < lower; ++i) node = node->next;
  block->last = node->prev;
  const uint32_t upper = block->count - lower;
  block->count = lower;
  EdgeDictNode *after;
  if (!MakeBlock(node, upper, block->epoch, &block->bounds, &after) ||
      skip.blocks[skip.blockCount - 1].last != last) {
    StopSkipping();
    return;
  }
  skip.blocks[skip.blockCount - 1].next = block->next;
  block->next = skip.blockCount - 1;
}

[[gnu::noinline]] void RemoveFromBlocks(EdgeDictNode *node) {
  DictBlock *block = BlockOf(node);
  --block->count;
  if (block->first == node) block->first = node->next;
  if (block->last == node) block->last = node->prev;
}

/// The lowest node above `block` and its block: the next block in the chain that holds nodes, whose
/// first node that is, without reading the nodes passed. Null at the chain's end.
inline DictBlock *BlockAbove(const DictBlock *block) {
  DictSkip &skip = gDictSkip;
  uint32_t next = block->next;
  while (next != kNoBlock && skip.blocks[next].count == 0) next = skip.blocks[next].next;
  return next == kNoBlock ? nullptr : &skip.blocks[next];
}

/// EdgeDictFind over the blocks, for a key whose upper edge ends at the event. A block that is
/// not passed over is walked node by node, and its bounds are taken afresh once it is passed. A
/// block passed over leads through the chain to the next one's first node.
[[gnu::noinline]] EdgeDictNode *FindBySkipping(EdgeDict *dict, ActiveRegion *key) {
  DictSkip &skip = gDictSkip;
  Tessellator *tess = dict->context;
  const TessVertex *v = tess->event;
  EdgeDictNode *node = dict->head.next;
  if (Destination(key->upperEdge) != v) {
    // The bounds tell nothing about other keys.
    while (node->key != nullptr && !SweepRegionLeq(tess, key, node->key)) node = node->next;
    return node;
  }
  DictBlock *block = node->key != nullptr ? BlockOf(node) : nullptr;
  while (node->key != nullptr) {
    if (block->first != node) {
      // Not at a block's start (never expected): decide on this node alone.
      if (SweepRegionLeq(tess, key, node->key)) return node;
      node = node->next;
      if (node->key != nullptr) block = BlockOf(node);
      continue;
    }
    if (block->epoch == skip.epoch && CertainlyBelow(block->bounds, v)) {
      DictBlock *above = BlockAbove(block);
      if (above != nullptr) {
        block = above;
        node = above->first;
        continue;
      }
      node = block->last->next;
      if (node->key != nullptr) block = BlockOf(node);
      continue;
    }
    for (;;) {
      if (SweepRegionLeq(tess, key, node->key)) return node;
      if (node == block->last) break;
      node = node->next;
    }
    // Walked whole: the block's bounds are taken afresh for the searches to come. A search that
    // stops within a block leaves its bounds as they were.
    EdgeBounds bounds = kNoBounds;
    for (EdgeDictNode *walked = block->first;; walked = walked->next) {
      TakeInEdge(&bounds, walked->key->upperEdge);
      if (walked == node) break;
    }
    block->bounds = bounds;
    block->epoch = skip.epoch;
    node = node->next;
    if (node->key != nullptr) block = BlockOf(node);
  }
  return node;
}

}  // namespace

void EdgeDictEdgesMoved() { ++gDictSkip.epoch; }

EdgeDict *EdgeDictCreate(Tessellator *tess) {
  EdgeDict *dict = AllocTessDict();
  if (dict == nullptr) return nullptr;
  dict->head.key = nullptr;
  dict->head.next = &dict->head;
  dict->head.prev = &dict->head;
  dict->context = tess;
  // The order is always SweepRegionLeq; the walks call it directly, so it inlines.
  dict->function = SweepRegionLeq;
  gDictSkip.active = false;
  gDictSkip.refused = false;
  return dict;
}

/// A new node for `key` just above `node`; null when no record is left.
static EdgeDictNode *EdgeDictLinkAbove(EdgeDictNode *node, ActiveRegion *key) {
  EdgeDictNode *added = AllocTessDictNodeToFill();
  if (added == nullptr) return nullptr;
  added->key = key;
  added->next = node->next;
  node->next->prev = added;
  added->prev = node;
  node->next = added;
  if (gDictSkip.active) [[unlikely]] AddToBlocks(added);
  return added;
}

EdgeDictNode *EdgeDictInsertAt(EdgeDict *dict, EdgeDictNode *node, ActiveRegion *key) {
  do {
    node = node->prev;
  } while (node->key != nullptr && !SweepRegionLeq(dict->context, node->key, key));
  return EdgeDictLinkAbove(node, key);
}

void EdgeDictRemove(EdgeDictNode *node) {
  if (gDictSkip.active) [[unlikely]] RemoveFromBlocks(node);
  node->next->prev = node->prev;
  node->prev->next = node->next;
}

void EdgeDictKeyEdgeChanged(EdgeDictNode *node) {
  if (gDictSkip.active) TakeInEdge(&BlockOf(node)->bounds, node->key->upperEdge);
}

EdgeDictNode *EdgeDictFind(EdgeDict *dict, ActiveRegion *key) {
  if (gDictSkip.active) [[unlikely]] return FindBySkipping(dict, key);
  EdgeDictNode *node = &dict->head;
  uint32_t steps = 0;
  do {
    node = node->next;
    ++steps;
  } while (node->key != nullptr && !SweepRegionLeq(dict->context, key, node->key));
  if (steps > kDictSkipAfter) [[unlikely]] StartSkipping(dict);
  return node;
}

void EdgeDictDestroy(EdgeDict *) {}

bool SweepRegionLeq(Tessellator *tess, const ActiveRegion *r1, const ActiveRegion *r2) {
  const TessVertex *v = tess->event;
  const TessHalfEdge *e1 = r1->upperEdge;
  const TessHalfEdge *e2 = r2->upperEdge;
  if (Destination(e1) == v) {
    if (Destination(e2) == v) {
      // Both edges end at the event: order them by slope.
      if (VertexLessOrEqual(e1->origin, e2->origin)) {
        return EdgeSideOf(Destination(e2), e1->origin, e2->origin) <= 0;
      }
      return EdgeSideOf(Destination(e1), e2->origin, e1->origin) >= 0;
    }
    return EdgeSideOf(Destination(e2), v, e2->origin) <= 0;
  }
  if (Destination(e2) == v) return EdgeSideOf(Destination(e1), v, e1->origin) >= 0;
  return EdgeOffsetAt(Destination(e1), v, e1->origin) >= EdgeOffsetAt(Destination(e2), v, e2->origin);
}

// ---- Fans ----------------------------------------------------------------------------------------

// The right-going edges of one event are inserted in the order of its origin ring, which after
// coincident vertices were merged follows no slope, so each walk from the region above passes all
// the fan's regions that lie above the new edge. Once the walks have passed more than a few of its
// regions per edge, the fan keeps its regions in blocks with bounds on a pseudo-angle of their
// edges around the event, and passes over a block or a region whose every edge certainly lies
// above the new one. That is what the walk would find for each of them, and the comparisons it
// does make are the walk's own in the walk's order, so the new node goes where the walk would put
// it. Only the regions' order matters for that, not which of them the walk inserted.
//
// Why a pass is certain: for edges from the event h to a and to b, right of h, SweepRegionLeq
// computes EdgeSideOf of h, a and b (in the order of a and b), whose exact value is
// |A| |B| sin(alpha - beta) for A = a - h and B = b - h at angles alpha and beta within
// [-pi/2, pi/2]. Its rounding moves it by at most 4.5e-16 |A| |B| sin(|alpha| + |beta|), plus
// 2^-1073 for products too small to be normal. The pseudo-angle dt / (ds + |dt|) rises with the
// angle at between half and all of its rate and is computed within 2^-50, edges of at least 2^-300
// in ds + |dt| keep the absolute term far below the rest, and the bounds in FanCertainlyAbove keep
// alpha - beta away from 0 and, unless the edges lie on both sides of the horizontal (where the
// error term is the value times 4.5e-16), away from pi. The computed sign is then the exact one.
namespace {

/// The fan opens once the plain walks of its edges have passed more than four of its regions per
/// edge and this many besides.
constexpr uint32_t kFanOpenAfter = 32;
/// Past this many edges of one event that walked no further, the rest walk without counting.
constexpr uint32_t kFanWatchedEdges = 256;
/// A block is cut in two past this many regions; the fan opens with blocks of half as many.
constexpr uint32_t kFanBlockMax = 32;
/// More regions than one event can have: the dictionary node pool's capacity. Blocks hold at
/// least kFanBlockMax / 2 regions, except the highest one.
constexpr uint32_t kFanBlockRecords = 2 * 8192 / kFanBlockMax + 1;

struct FanBlock {
  double low;   ///< the smallest pseudo-angle of its edges
  double high;  ///< the largest
  uint32_t count;
  double angle[kFanBlockMax + 1];        ///< bottom up
  EdgeDictNode *node[kFanBlockMax + 1];  ///< bottom up
};

struct Fan {
  /// The fan's regions lie together just above `below`, and the blocks hold each of them.
  bool open;
  /// While the fan is not open: how many regions the plain walks have passed.
  uint32_t passed;
  /// The blocks' ranges of pseudo-angles follow one another bottom up without overlapping.
  bool sorted;
  const TessVertex *event;
  EdgeDictNode *below;
  uint32_t blockCount;
  uint16_t order[kFanBlockRecords];  ///< the blocks bottom up
  FanBlock blocks[kFanBlockRecords];
};

Fan gFan;

/// The pseudo-angle of the edge from h to a, from -1 (down) to 1 (up). False when a does not lie
/// right of h in the sweep order, or so near it (or so far) that the bounds do not hold.
inline bool FanAngle(const TessVertex *h, const TessVertex *a, double *angle) {
  const double ds = a->s - h->s;
  const double dt = a->t - h->t;
  const double length = ds + std::fabs(dt);
  if (!(ds >= 0 && length >= 0x1p-300 && length <= 0x1p600)) return false;
  if (ds == 0 && dt < 0) return false;
  *angle = dt / length;
  return true;
}

/// A pseudo-angle this far above another's certainly lies above it, beyond the rounding of both.
constexpr double kFanAboveMargin = 0x1p-46;
/// Below this pseudo-angle a key lies too near straight down for a block wholly above zero to be
/// certainly above it whatever its spread.
constexpr double kFanLowestKey = -1 + 0x1p-40;

/// True when every edge of a pseudo-angle in [low, high] certainly lies above the edge of
/// pseudo-angle `key` at the event, so that SweepRegionLeq (its region, key's region) is false.
inline bool FanCertainlyAbove(double low, double high, double key) {
  if (!(low - key > kFanAboveMargin)) return false;
  return high - key <= 1.5 || (key < 0 && low > 0 && key >= kFanLowestKey);
}

void FanTakeBounds(FanBlock *block) {
  block->low = HUGE_VAL;
  block->high = -HUGE_VAL;
  for (uint32_t j = 0; j < block->count; ++j) {
    if (block->angle[j] < block->low) block->low = block->angle[j];
    if (block->angle[j] > block->high) block->high = block->angle[j];
  }
}

/// A new block above the k-th from the bottom (k = -1: the lowest), empty. Closes the fan and
/// returns null when no block is left.
FanBlock *FanNewBlock(int32_t k) {
  Fan &fan = gFan;
  if (fan.blockCount == kFanBlockRecords) {
    fan.open = false;
    return nullptr;
  }
  const uint32_t index = fan.blockCount++;
  for (uint32_t m = fan.blockCount - 1; int32_t(m) > k + 1; --m) fan.order[m] = fan.order[m - 1];
  fan.order[k + 1] = static_cast<uint16_t>(index);
  FanBlock *block = &fan.blocks[index];
  block->count = 0;
  block->low = HUGE_VAL;
  block->high = -HUGE_VAL;
  return block;
}

/// Keeps the fan's sorted flag for the k-th block from the bottom, whose range may have grown.
void FanCheckSorted(uint32_t k) {
  Fan &fan = gFan;
  const FanBlock *block = &fan.blocks[fan.order[k]];
  if ((k > 0 && fan.blocks[fan.order[k - 1]].high > block->low) ||
      (k + 1 < fan.blockCount && block->high > fan.blocks[fan.order[k + 1]].low)) {
    fan.sorted = false;
  }
}

/// Cuts the k-th block from the bottom in two; the upper half becomes the block above it.
void FanCut(uint32_t k) {
  FanBlock *upper = FanNewBlock(int32_t(k));
  if (upper == nullptr) return;
  FanBlock *lower = &gFan.blocks[gFan.order[k]];
  const uint32_t keep = lower->count / 2;
  upper->count = lower->count - keep;
  for (uint32_t j = 0; j < upper->count; ++j) {
    upper->angle[j] = lower->angle[keep + j];
    upper->node[j] = lower->node[keep + j];
  }
  lower->count = keep;
  FanTakeBounds(lower);
  FanTakeBounds(upper);
  FanCheckSorted(k);
  FanCheckSorted(k + 1);
}

/// Puts `node` into the k-th block from the bottom as its j-th region from the bottom.
void FanAdd(uint32_t k, uint32_t j, EdgeDictNode *node, double angle) {
  FanBlock *block = &gFan.blocks[gFan.order[k]];
  for (uint32_t m = block->count; m > j; --m) {
    block->angle[m] = block->angle[m - 1];
    block->node[m] = block->node[m - 1];
  }
  block->angle[j] = angle;
  block->node[j] = node;
  ++block->count;
  if (angle < block->low) block->low = angle;
  if (angle > block->high) block->high = angle;
  FanCheckSorted(k);
  if (block->count > kFanBlockMax) FanCut(k);
}

/// Opens the fan over the regions just below `regUp` whose upper edges end at the event, as far
/// down as their pseudo-angles can be bounded. False when there are none.
[[gnu::noinline]] bool FanOpen(const Tessellator *tess, const ActiveRegion *regUp) {
  Fan &fan = gFan;
  fan.open = true;
  fan.event = tess->event;
  fan.blockCount = 0;
  // The blocks are filled from the bottom: find the lowest region first.
  EdgeDictNode *node = regUp->node->prev;
  uint32_t count = 0;
  double angle = 0;
  while (node->key != nullptr && Destination(node->key->upperEdge) == fan.event &&
         FanAngle(fan.event, node->key->upperEdge->origin, &angle)) {
    node = node->prev;
    ++count;
  }
  fan.below = node;
  FanBlock *block = nullptr;
  for (uint32_t n = 0; n < count; ++n) {
    node = node->next;
    if (n % (kFanBlockMax / 2) == 0) block = FanNewBlock(int32_t(fan.blockCount) - 1);
    if (block == nullptr) return false;
    FanAngle(fan.event, node->key->upperEdge->origin, &angle);
    block->angle[block->count] = angle;
    block->node[block->count++] = node;
    if (angle < block->low) block->low = angle;
    if (angle > block->high) block->high = angle;
  }
  fan.sorted = true;
  for (uint32_t k = 0; k < fan.blockCount; ++k) FanCheckSorted(k);
  fan.open = count > 0;
  return fan.open;
}

/// On sorted blocks: the lowest block whose lowest pseudo-angle minus `key` exceeds `margin`
/// (the block count when none does). Above it every block's does.
uint32_t FanFirstLowAbove(double key, double margin) {
  Fan &fan = gFan;
  uint32_t below = 0;
  uint32_t top = fan.blockCount;
  while (below < top) {
    const uint32_t middle = (below + top) / 2;
    if (fan.blocks[fan.order[middle]].low - key > margin) {
      top = middle;
    } else {
      below = middle + 1;
    }
  }
  return below;
}

/// The node above which the walk down from the fan's top inserts `key`, of pseudo-angle `angle`.
/// Sets the block and place the new node will take in the fan, or closes the fan when the walk
/// goes past its lowest region.
EdgeDictNode *FanFindAbove(Tessellator *tess, ActiveRegion *key, double angle, uint32_t *k,
                           uint32_t *j) {
  Fan &fan = gFan;
  uint32_t b = fan.blockCount;
  if (fan.sorted && angle >= kFanLowestKey) {
    // Then a block is certainly above when its lowest pseudo-angle exceeds the key's by the
    // margin, except perhaps, for a negative key, the highest block that reaches down to 0: the
    // walk passes every block from the lowest that does on, unless that one stops it.
    b = FanFirstLowAbove(angle, kFanAboveMargin);
    if (angle < 0) {
      const uint32_t positive = FanFirstLowAbove(0, 0);
      if (positive > b && !FanCertainlyAbove(fan.blocks[fan.order[positive - 1]].low,
                                            fan.blocks[fan.order[positive - 1]].high, angle)) {
        b = positive;
      }
    }
  }
  while (b-- > 0) {
    const FanBlock *block = &fan.blocks[fan.order[b]];
    if (FanCertainlyAbove(block->low, block->high, angle)) continue;
    for (uint32_t r = block->count; r-- > 0;) {
      if (FanCertainlyAbove(block->angle[r], block->angle[r], angle)) continue;
      EdgeDictNode *node = block->node[r];
      if (SweepRegionLeq(tess, node->key, key)) {
        *k = b;
        *j = r + 1;
        return node;
      }
    }
  }
  // Every region of the fan lies above the key: the walk goes on below them.
  EdgeDictNode *node = fan.below;
  while (node->key != nullptr && !SweepRegionLeq(tess, node->key, key)) node = node->prev;
  if (node != fan.below) fan.open = false;
  *k = 0;
  *j = 0;
  return node;
}

/// EdgeDictInsertAt from `start`, the node just above the fan, for a region of the fan's event.
EdgeDictNode *FanInsert(EdgeDict *dict, EdgeDictNode *start, ActiveRegion *key) {
  Fan &fan = gFan;
  const TessHalfEdge *e = key->upperEdge;
  double angle = 0;
  if (fan.open && (Destination(e) != fan.event || !FanAngle(fan.event, e->origin, &angle))) {
    fan.open = false;
  }
  if (!fan.open) {
    // The plain walk, counting what it passes.
    EdgeDictNode *node = start->prev;
    while (node->key != nullptr && !SweepRegionLeq(dict->context, node->key, key)) {
      node = node->prev;
      ++fan.passed;
    }
    return EdgeDictLinkAbove(node, key);
  }
  uint32_t k = 0;
  uint32_t j = 0;
  EdgeDictNode *node = FanFindAbove(dict->context, key, angle, &k, &j);
  EdgeDictNode *added = EdgeDictLinkAbove(node, key);
  if (added != nullptr && fan.open) FanAdd(k, j, added, angle);
  return added;
}

}  // namespace

bool SweepFanCertainlyAbove(const TessVertex *h, const TessVertex *a, const TessVertex *b) {
  double angleA = 0;
  double angleB = 0;
  return FanAngle(h, a, &angleA) && FanAngle(h, b, &angleB) &&
         FanCertainlyAbove(angleA, angleA, angleB);
}

// ---- Regions -------------------------------------------------------------------------------------

bool WindingRuleAccepts(const Tessellator *tess, int32_t n) {
  switch (tess->windingRule) {
    case kTessWindingOdd: return (n & 1) != 0;
    case kTessWindingNonZero: return n != 0;
    case kTessWindingPositive: return n > 0;
    case kTessWindingNegative: return n < 0;
    case kTessWindingAbsGeqTwo: return n >= 2 || n <= -2;
    default: return false;
  }
}

static void SweepSetRegionWinding(Tessellator *tess, ActiveRegion *region) {
  region->windingNumber = RegionAbove(region)->windingNumber + region->upperEdge->winding;
  region->inside = WindingRuleAccepts(tess, region->windingNumber);
}

/// SweepInsertRegion, through the fan when `fan` is set.
static ActiveRegion *InsertRegion(Tessellator *tess, ActiveRegion *above, TessHalfEdge *edge,
                                  bool fan) {
  ActiveRegion *region = AllocTessRegion();
  if (region == nullptr) TessJumpOutOfMemory(tess);
  region->upperEdge = edge;
  region->node = fan ? FanInsert(tess->dictionary, above->node, region)
                     : EdgeDictInsertAt(tess->dictionary, above->node, region);
  if (region->node == nullptr) TessJumpOutOfMemory(tess);
  region->fixUpperEdge = 0;
  region->sentinel = 0;
  region->dirty = 0;
  edge->activeRegion = region;
  return region;
}

ActiveRegion *SweepInsertRegion(Tessellator *tess, ActiveRegion *above, TessHalfEdge *edge) {
  return InsertRegion(tess, above, edge, false);
}

/// Inserts regions below `regUp` for the edges e up to eLast (exclusive) around the event, after
/// `count` of them: through the fan once it opens.
[[gnu::noinline]] static void InsertFanRegions(Tessellator *tess, ActiveRegion *regUp,
                                               TessHalfEdge *e, TessHalfEdge *eLast,
                                               uint32_t count) {
  // Events of a few edges, the most common after those of one, walk as before.
  for (; count < 2; ++count) {
    SweepInsertRegion(tess, regUp, e->twin);
    e = e->originNext;
    if (e == eLast) return;
  }
  gFan.open = false;
  gFan.passed = 0;
  do {
    InsertRegion(tess, regUp, e->twin, true);
    ++count;
    e = e->originNext;
    if (e == eLast) return;
  } while (gFan.passed < kFanOpenAfter + 4 * count && count < kFanWatchedEdges);
  // Walks that passed many regions open the fan; edges whose walks stayed short over the first
  // kFanWatchedEdges are taken to go on so, and the rest walk plainly.
  if (count < kFanWatchedEdges && FanOpen(tess, regUp)) {
    // The fan's many regions would each be taken into the blocks; cutting the dictionary afresh
    // when a search needs it costs less.
    PauseSkipping();
    do {
      InsertRegion(tess, regUp, e->twin, true);
      e = e->originNext;
    } while (e != eLast);
    gFan.open = false;
    return;
  }
  do {
    SweepInsertRegion(tess, regUp, e->twin);
    e = e->originNext;
  } while (e != eLast);
}

/// Inserts regions below `regUp` for the edges eFirst up to eLast (exclusive) around the event.
static void InsertRightRegions(Tessellator *tess, ActiveRegion *regUp, TessHalfEdge *eFirst,
                               TessHalfEdge *eLast) {
  // Most events have one right-going edge; more go on out of line.
  if (eFirst->originNext == eLast) [[likely]] {
    SweepInsertRegion(tess, regUp, eFirst->twin);
    return;
  }
  InsertFanRegions(tess, regUp, eFirst, eLast, 0);
}

void SweepDropRegion(Tessellator *, ActiveRegion *region) {
  region->upperEdge->activeRegion = nullptr;
  EdgeDictRemove(region->node);
}

static bool BoundsRegion(const TessHalfEdge *e) {
  return e->activeRegion != nullptr && e->activeRegion->upperEdge == e;
}

/// Gives the polygon up as one whose edges cross: reports kTessNeedCombine once and leaves through
/// the out-of-memory exit, which keeps that code.
[[noreturn, gnu::cold]] static void GiveUpAsCrossing(Tessellator *tess) {
  if (!tess->fatalError) TessReportError(tess, kTessNeedCombine);
  tess->fatalError = 1;
  TessJumpOutOfMemory(tess);
}

void SweepRemoveEdge(Tessellator *tess, TessHalfEdge *e) {
  // Rounding can order nearly collinear edges inconsistently, so that the edge to go still
  // bounds a region; removing it would leave that region on a dead edge and a later step would
  // follow a null link. The polygon fails with 85 instead, as crossing edges do. This also
  // refuses a few polygons in tilted planes whose edges do not cross at all: losing such a
  // polygon is preferred to wrong triangles or a crash.
  if (BoundsRegion(e) || BoundsRegion(e->twin)) GiveUpAsCrossing(tess);
  if (!MeshRemoveEdge(e)) TessJumpOutOfMemory(tess);
}

bool SweepReplaceTempEdge(Tessellator *tess, ActiveRegion *region, TessHalfEdge *edge) {
  // The same inconsistent order can leave the temporary edge's twin as the upper edge of another
  // region, which would then be split as a dead edge and give wrong triangles.
  if (BoundsRegion(region->upperEdge->twin)) GiveUpAsCrossing(tess);
  if (!MeshRemoveEdge(region->upperEdge)) return false;
  region->fixUpperEdge = 0;
  region->upperEdge = edge;
  EdgeDictKeyEdgeChanged(region->node);
  edge->activeRegion = region;
  return true;
}

/// The region's face is complete: it takes the region's inside flag.
static void SweepCloseRegion(Tessellator *tess, ActiveRegion *region) {
  TessHalfEdge *e = region->upperEdge;
  e->leftFace->inside = region->inside;
  e->leftFace->anEdge = e;
  SweepDropRegion(tess, region);
}

ActiveRegion *SweepRegionAboveOrigin(Tessellator *tess, ActiveRegion *region) {
  const TessVertex *origin = region->upperEdge->origin;
  do {
    region = RegionAbove(region);
  } while (region->upperEdge->origin == origin);
  if (region->fixUpperEdge) {
    // The temporary edge must go before the edges above the origin can be finished.
    TessHalfEdge *e = MeshAddDiagonal(RegionBelow(region)->upperEdge->twin,
                                      region->upperEdge->leftNext);
    if (e == nullptr || !SweepReplaceTempEdge(tess, region, e)) return nullptr;
    region = RegionAbove(region);
  }
  return region;
}

ActiveRegion *SweepRegionAboveDestination(ActiveRegion *region) {
  const TessVertex *destination = Destination(region->upperEdge);
  do {
    region = RegionAbove(region);
  } while (Destination(region->upperEdge) == destination);
  return region;
}

// Out of line, so that every event's handling keeps one shape whatever else this file holds.
[[gnu::noinline]] TessHalfEdge *SweepCloseLeftRegions(Tessellator *tess, ActiveRegion *first,
                                                      ActiveRegion *last) {
  ActiveRegion *regPrev = first;
  TessHalfEdge *ePrev = first->upperEdge;
  while (regPrev != last) {
    regPrev->fixUpperEdge = 0;
    ActiveRegion *reg = RegionBelow(regPrev);
    TessHalfEdge *e = reg->upperEdge;
    if (e->origin != ePrev->origin) {
      if (!reg->fixUpperEdge) {
        SweepCloseRegion(tess, regPrev);
        break;
      }
      // The temporary edge below is replaced by one that reaches the event's left edges.
      e = MeshAddDiagonal(LeftPrev(ePrev), e->twin);
      if (e == nullptr || !SweepReplaceTempEdge(tess, reg, e)) TessJumpOutOfMemory(tess);
    }
    if (ePrev->originNext != e) {
      if (!MeshSpliceEdges(OriginPrev(e), e) || !MeshSpliceEdges(ePrev, e)) {
        TessJumpOutOfMemory(tess);
      }
    }
    SweepCloseRegion(tess, regPrev);
    ePrev = reg->upperEdge;
    regPrev = reg;
  }
  return ePrev;
}

/// Relinks `e` just below `ePrev` in their common origin ring. The first relink at an event opens
/// the stretch in which the relinking loop's faces are read only by the mesh.
static void RelinkBelow(Tessellator *tess, TessHalfEdge *e, TessHalfEdge *ePrev) {
  if (gMeshLabelStretch.mode == kLabelsExact) MeshDeferLabels();
  if (!MeshSpliceEdges(OriginPrev(e), e) || !MeshSpliceEdges(OriginPrev(ePrev), e)) {
    TessJumpOutOfMemory(tess);
  }
}

void SweepInsertRightEdges(Tessellator *tess, ActiveRegion *regUp, TessHalfEdge *eFirst,
                           TessHalfEdge *eLast, TessHalfEdge *eTopLeft, bool cleanUp) {
  InsertRightRegions(tess, regUp, eFirst, eLast);
  TessHalfEdge *e;
  if (eTopLeft == nullptr) eTopLeft = RightPrev(RegionBelow(regUp)->upperEdge);
  ActiveRegion *regPrev = regUp;
  TessHalfEdge *ePrev = eTopLeft;
  bool firstTime = true;
  // From the first relink to the end of the loop only mesh operations read the faces, so that
  // the loops that many edges at one origin split and join again and again keep their labels
  // aside.
  for (;;) {
    ActiveRegion *reg = RegionBelow(regPrev);
    e = reg->upperEdge->twin;
    if (e->origin != ePrev->origin) break;
    if (e->originNext != ePrev) RelinkBelow(tess, e, ePrev);
    reg->windingNumber = regPrev->windingNumber - e->winding;
    reg->inside = WindingRuleAccepts(tess, reg->windingNumber);
    regPrev->dirty = 1;
    if (!firstTime && SweepFixRightOrder(tess, regPrev)) {
      // Two right-going edges of the same slope: keep one, with both windings.
      AddWinding(e, ePrev);
      SweepDropRegion(tess, regPrev);
      // A polygon given up here keeps its mesh as it stands, with its faces labelled.
      if (BoundsRegion(ePrev) || BoundsRegion(ePrev->twin)) MeshSettleLabels();
      SweepRemoveEdge(tess, ePrev);
    }
    firstTime = false;
    regPrev = reg;
    ePrev = e;
  }
  MeshSettleLabels();
  regPrev->dirty = 1;
  if (cleanUp) SweepCleanDirtyRegions(tess, regPrev);
}

// ---- Events --------------------------------------------------------------------------------------

/// Splices two origins that both coincide with the event into one ring.
static void Splice(Tessellator *tess, TessHalfEdge *a, TessHalfEdge *b) {
  if (!MeshSpliceEdges(a, b)) TessJumpOutOfMemory(tess);
}

/// An event without right-going edges: connects it to the nearer right end of the edges around it
/// with a temporary edge, unless one of them passes through the event.
static void SweepAddTempEdge(Tessellator *tess, ActiveRegion *regUp, TessHalfEdge *eBottomLeft) {
  TessHalfEdge *eTopLeft = eBottomLeft->originNext;
  ActiveRegion *regLo = RegionBelow(regUp);
  TessHalfEdge *eUp = regUp->upperEdge;
  TessHalfEdge *eLo = regLo->upperEdge;
  bool degenerate = false;
  if (Destination(eUp) != Destination(eLo)) SweepResolveCrossing(tess, regUp);
  if (VertexCoincides(eUp->origin, tess->event)) {
    Splice(tess, OriginPrev(eTopLeft), eUp);
    regUp = SweepRegionAboveOrigin(tess, regUp);
    if (regUp == nullptr) TessJumpOutOfMemory(tess);
    eTopLeft = RegionBelow(regUp)->upperEdge;
    SweepCloseLeftRegions(tess, RegionBelow(regUp), regLo);
    degenerate = true;
  }
  if (VertexCoincides(eLo->origin, tess->event)) {
    Splice(tess, eBottomLeft, OriginPrev(eLo));
    eBottomLeft = SweepCloseLeftRegions(tess, regLo, nullptr);
    degenerate = true;
  }
  if (degenerate) {
    SweepInsertRightEdges(tess, regUp, eBottomLeft->originNext, eTopLeft, eTopLeft, true);
    return;
  }
  TessHalfEdge *target = VertexLessOrEqual(eLo->origin, eUp->origin) ? OriginPrev(eLo) : eUp;
  TessHalfEdge *eNew = MeshAddDiagonal(LeftPrev(eBottomLeft), target);
  if (eNew == nullptr) TessJumpOutOfMemory(tess);
  SweepInsertRightEdges(tess, regUp, eNew, eNew->originNext, eNew->originNext, false);
  eNew->twin->activeRegion->fixUpperEdge = 1;
  SweepCleanDirtyRegions(tess, regUp);
}

/// The third case of an event on processed geometry: it coincides with the destination of
/// regUp's upper edge, which has been swept already.
static void MergeOntoProcessedDestination(Tessellator *tess, ActiveRegion *regUp, TessVertex *v) {
  regUp = SweepRegionAboveDestination(regUp);
  ActiveRegion *reg = RegionBelow(regUp);
  TessHalfEdge *eTopRight = reg->upperEdge->twin;
  TessHalfEdge *eTopLeft = eTopRight->originNext;
  TessHalfEdge *eLast = eTopLeft;
  if (reg->fixUpperEdge) {
    SweepDropRegion(tess, reg);
    SweepRemoveEdge(tess, eTopRight);
    eTopRight = OriginPrev(eTopLeft);
  }
  Splice(tess, v->anEdge, eTopRight);
  if (!EdgeGoesLeft(eTopLeft)) eTopLeft = nullptr;
  SweepInsertRightEdges(tess, regUp, eTopRight->originNext, eLast, eTopLeft, true);
}

/// An event that lies on an edge or vertex already swept.
static void SweepMergeOntoProcessed(Tessellator *tess, ActiveRegion *regUp, TessVertex *v) {
  TessHalfEdge *e = regUp->upperEdge;
  if (VertexCoincides(e->origin, v)) {
    SweepMergeVertices(tess, e, v->anEdge);
    return;
  }
  if (!VertexCoincides(Destination(e), v)) {
    // v lies inside e: split e there and handle v again with the new edges.
    EdgeDictEdgesMoved();
    if (MeshSplitEdgeAtVertex(e->twin) == nullptr) TessJumpOutOfMemory(tess);
    if (regUp->fixUpperEdge) {
      SweepRemoveEdge(tess, e->originNext);
      regUp->fixUpperEdge = 0;
    }
    Splice(tess, v->anEdge, e);
    SweepHandleEvent(tess, v);
    return;
  }
  MergeOntoProcessedDestination(tess, regUp, v);
}

/// An event none of whose edges is in the dictionary yet.
static void SweepLinkNewVertex(Tessellator *tess, TessVertex *v) {
  ActiveRegion probe{};
  probe.upperEdge = v->anEdge->twin;
  ActiveRegion *regUp = EdgeDictFind(tess->dictionary, &probe)->key;
  // The guards bound every finite event, so the search always ends between two regions.
  if (regUp == nullptr || RegionBelow(regUp) == nullptr) TessJumpOutOfMemory(tess);
  ActiveRegion *regLo = RegionBelow(regUp);
  TessHalfEdge *eUp = regUp->upperEdge;
  TessHalfEdge *eLo = regLo->upperEdge;
  if (EdgeSideOf(Destination(eUp), v, eUp->origin) == 0) {
    SweepMergeOntoProcessed(tess, regUp, v);
    return;
  }
  // The region whose edge has the rightmost processed end.
  ActiveRegion *reg = VertexLessOrEqual(Destination(eLo), Destination(eUp)) ? regUp : regLo;
  if (!regUp->inside && !reg->fixUpperEdge) {
    // Outside: v needs no connection.
    SweepInsertRightEdges(tess, regUp, v->anEdge, v->anEdge, nullptr, true);
    return;
  }
  TessHalfEdge *eNew = reg == regUp ? MeshAddDiagonal(v->anEdge->twin, eUp->leftNext)
                                    : MeshAddDiagonal(DestinationNext(eLo), v->anEdge);
  if (eNew == nullptr) TessJumpOutOfMemory(tess);
  if (reg != regUp) eNew = eNew->twin;
  if (reg->fixUpperEdge) {
    if (!SweepReplaceTempEdge(tess, reg, eNew)) TessJumpOutOfMemory(tess);
  } else {
    SweepSetRegionWinding(tess, SweepInsertRegion(tess, regUp, eNew));
  }
  SweepHandleEvent(tess, v);
}

void SweepHandleEvent(Tessellator *tess, TessVertex *v) {
  tess->event = v;
  TessHalfEdge *e = v->anEdge;
  while (e->activeRegion == nullptr) {
    e = e->originNext;
    if (e == v->anEdge) {
      SweepLinkNewVertex(tess, v);
      return;
    }
  }
  ActiveRegion *regUp = SweepRegionAboveOrigin(tess, e->activeRegion);
  if (regUp == nullptr) TessJumpOutOfMemory(tess);
  ActiveRegion *reg = RegionBelow(regUp);
  TessHalfEdge *eTopLeft = reg->upperEdge;
  TessHalfEdge *eBottomLeft = SweepCloseLeftRegions(tess, reg, nullptr);
  if (eBottomLeft->originNext == eTopLeft) {
    SweepAddTempEdge(tess, regUp, eBottomLeft);
  } else {
    SweepInsertRightEdges(tess, regUp, eBottomLeft->originNext, eTopLeft, eTopLeft, true);
  }
}

// ---- The pass ------------------------------------------------------------------------------------

/// Removes zero-length edges (merging their ends) and contours of one or two edges.
static void SweepDropZeroEdges(Tessellator *tess) {
  TessHalfEdge *head = &tess->mesh->edgeHead;
  TessHalfEdge *eNext;
  for (TessHalfEdge *e = head->next; e != head; e = eNext) {
    eNext = e->next;
    TessHalfEdge *eLeftNext = e->leftNext;
    if (VertexCoincides(e->origin, Destination(e)) && e->leftNext->leftNext != e) {
      SweepMergeVertices(tess, eLeftNext, e);
      if (!MeshRemoveEdge(e)) TessJumpOutOfMemory(tess);
      e = eLeftNext;
      eLeftNext = e->leftNext;
    }
    if (eLeftNext->leftNext != e) continue;
    // A contour of one or two edges encloses nothing.
    if (eLeftNext != e) {
      if (eLeftNext == eNext || eLeftNext == eNext->twin) eNext = eNext->next;
      if (!MeshRemoveEdge(eLeftNext)) TessJumpOutOfMemory(tess);
    }
    if (e == eNext || e == eNext->twin) eNext = eNext->next;
    if (!MeshRemoveEdge(e)) TessJumpOutOfMemory(tess);
  }
}

/// Fills and sorts the event queue with every mesh vertex. Returns false on a full queue or a
/// buffer that cannot be committed.
static bool SweepLoadEvents(Tessellator *tess) {
  EventQueue *queue = EventQueueCreate(tess);
  tess->eventQueue = queue;
  if (queue == nullptr) return false;
  TessVertex *head = &tess->mesh->vertexHead;
  for (TessVertex *v = head->next; v != head; v = v->next) {
    v->queueHandle = EventQueueInsert(queue, v);
    if (v->queueHandle == kEventHandleInvalid) {
      tess->eventQueue = nullptr;
      return false;
    }
  }
  if (!EventQueueSortFront(queue)) {
    tess->eventQueue = nullptr;
    return false;
  }
  return true;
}

/// A guard region bounded by a horizontal edge at `t` that spans every event.
static void SweepAddGuardEdge(Tessellator *tess, double t) {
  ActiveRegion *region = AllocTessRegion();
  if (region == nullptr) TessJumpOutOfMemory(tess);
  TessHalfEdge *e = MeshAddIsolatedEdge(tess->mesh);
  if (e == nullptr) TessJumpOutOfMemory(tess);
  e->origin->s = kGuardCoordinate;
  e->origin->t = t;
  Destination(e)->s = -kGuardCoordinate;
  Destination(e)->t = t;
  tess->event = Destination(e);
  region->upperEdge = e;
  region->windingNumber = 0;
  region->inside = 0;
  region->fixUpperEdge = 0;
  region->sentinel = 1;
  region->dirty = 0;
  region->node = EdgeDictInsertAt(tess->dictionary, &tess->dictionary->head, region);
  if (region->node == nullptr) TessJumpOutOfMemory(tess);
}

static void SweepOpenDict(Tessellator *tess) {
  tess->dictionary = EdgeDictCreate(tess);
  if (tess->dictionary == nullptr) TessJumpOutOfMemory(tess);
  SweepAddGuardEdge(tess, -kGuardCoordinate);
  SweepAddGuardEdge(tess, kGuardCoordinate);
}

/// Drops the remaining regions: the two guards and at most one temporary edge's region.
static void SweepCloseDict(Tessellator *tess) {
  EdgeDict *dict = tess->dictionary;
  ActiveRegion *region;
  while ((region = dict->head.next->key) != nullptr) SweepDropRegion(tess, region);
  EdgeDictDestroy(dict);
}

static void SweepDropEvents(Tessellator *tess) { EventQueueDestroy(tess->eventQueue); }

/// Removes faces of two edges, keeping one edge with both windings. Returns false when an edge
/// cannot be removed.
static bool SweepDropTwoEdgeFaces(TessMesh *mesh) {
  TessFace *head = &mesh->faceHead;
  TessFace *fNext;
  for (TessFace *f = head->next; f != head; f = fNext) {
    fNext = f->next;
    TessHalfEdge *e = f->anEdge;
    if (e->leftNext->leftNext != e) continue;
    AddWinding(e->originNext, e);
    if (!MeshRemoveEdge(e)) return false;
  }
  return true;
}

int32_t TessComputeInterior(Tessellator *tess) {
  tess->fatalError = 0;
  gMeshJoinIntoLongerRing = false;
  SweepDropZeroEdges(tess);
  if (!SweepLoadEvents(tess)) return 0;
  SweepOpenDict(tess);
  EventQueue *queue = tess->eventQueue;
  TessVertex *v;
  while ((v = EventQueueExtractMin(queue)) != nullptr) {
    // Coincident vertices become one event; only the mesh reads the faces meanwhile.
    TessVertex *next = EventQueueMinimum(queue);
    if (next != nullptr && VertexCoincides(next, v)) {
      MeshDeferLabels();
      do {
        next = EventQueueExtractMin(queue);
        SweepMergeVertices(tess, v->anEdge, next->anEdge);
        next = EventQueueMinimum(queue);
      } while (next != nullptr && VertexCoincides(next, v));
      MeshSettleLabels();
    }
    SweepHandleEvent(tess, v);
  }
  tess->event = tess->dictionary->head.next->key->upperEdge->origin;
  SweepCloseDict(tess);
  SweepDropEvents(tess);
  return SweepDropTwoEdgeFaces(tess->mesh) ? 1 : 0;
}

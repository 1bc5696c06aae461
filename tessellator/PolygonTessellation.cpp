#include "tessellator/PolygonTessellation.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/ErrorState.h"
#include "foundation/Sort.h"
#include "tessellator/TessMesh.h"
#include "tessellator/TessSweep.h"
#include "tessellator/Tessellator.h"

namespace {

alignas(PolygonTessellation) unsigned char gHolderStorage[sizeof(PolygonTessellation)];

/// PoolIsStatic read in place: the reset asks it nine times per polygon.
bool SlotIsStatic(const MemoryPool *pool, uint32_t slot) {
  return (pool->slots[slot].flags & kSlotStatic) != 0;
}

/// Empties a record pool. Over a static slot the records stay reserved and committed, so only the
/// end moves back and the next polygon takes them again without binding the array anew.
/// `roomEnd` is the pool's entry of PolygonTessellation::roomEnd: it stays right while the room
/// stays, and is worked out again when the pool is cleared or the pools were exhausted.
/// Returns true when the pool stays bound to its slot.
template <class T, uint32_t S>
bool EmptyRecordPool(PoolArray<T, S> *pool, void **roomEnd, bool exhausted) {
  bool bound = true;
  if (pool->begin != nullptr && pool->capacity != 0 && SlotIsStatic(pool->pool, S)) {
    pool->end = pool->begin;
    pool->count = 0;
  } else {
    pool->Clear();
    exhausted = true;
    bound = false;
  }
  if (exhausted) *roomEnd = TessRecordRoomEnd(pool);
  return bound;
}

/// EmptyRecordPool for a pool known to be bound to its static slot, with its room end still right.
template <class T, uint32_t S>
void EmptyBoundRecordPool(PoolArray<T, S> *pool) {
  pool->end = pool->begin;
  pool->count = 0;
}

/// Empties a corner list over a static slot as Clear does.
template <class T, uint32_t S>
void EmptyStaticCornerList(PoolArray<T, S> *list) {
  list->end = list->begin;
  list->count = 0;
  list->capacity = 0;
}

/// Empties a corner list as Clear does, without a call for the slot's flags when it is static.
/// Returns true when the slot is static.
template <class T, uint32_t S>
bool EmptyCornerList(PoolArray<T, S> *list) {
  if (!SlotIsStatic(list->pool, S)) {
    list->Clear();
    return false;
  }
  EmptyStaticCornerList(list);
  return true;
}

/// Per output corner, the index of its input corner, so that the result check takes the corner's
/// projection from the input corners instead of projecting it again.
uint32_t gOutputIndices[kTessCornerLimit];

PolygonTessellation *Holder(void *polygonData) {
  return static_cast<PolygonTessellation *>(polygonData);
}

}  // namespace

PolygonTessellation *gPolygonTessellation = nullptr;

// ---- Callbacks -----------------------------------------------------------------------------------

void OnTessBeginData(int32_t, void *) {}
void OnTessEdgeFlagData(int32_t, void *) {}
void OnTessEndData(void *) {}

/// OnTessVertexData when the output list may have to grow or refuse the corner.
[[gnu::noinline]] static void PushOutputCorner(PolygonTessellation *holder, uint32_t index) {
  const uint64_t before = holder->outputCorners.Size();
  holder->outputCorners.PushBack(holder->inputCorners.At(index));
  if (holder->outputCorners.Size() == before) {
    holder->outputOverflow = true;
  } else if (before < kTessCornerLimit) {
    gOutputIndices[before] = index;
  }
}

void OnTessVertexData(void *data, void *polygonData) {
  PolygonTessellation *holder = Holder(polygonData);
  const uint32_t index = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
  PoolArray<VertexRecord *, 51> &out = holder->outputCorners;
  const uint64_t before = out.Size();
  if (out.end != nullptr && out.end != out.limit && before < out.committedCapacity &&
      before < kTessCornerLimit) [[likely]] {
    // Committed room: the corner is stored as the push would store it, without its checks again.
    *out.end = holder->inputCorners.At(index);
    ++out.end;
    out.count = static_cast<uint32_t>(before + 1);
    gOutputIndices[before] = index;
    return;
  }
  PushOutputCorner(holder, index);
}

void OnTessErrorData(int32_t code, void *polygonData) {
  Holder(polygonData)->error = code - kTessMissingBeginPolygon;
}

void OnTessCombineData(const double *, void **, const float *, void **, void *) {}

// ---- Holder --------------------------------------------------------------------------------------

template <class Fn>
static TessCallback AsTessCallback(Fn function) {
  return reinterpret_cast<TessCallback>(function);
}

void InitPolygonTessellation() {
  if (gPolygonTessellation != nullptr) return;
  // The arrays attach to their slots as they are built, in field order.
  PolygonTessellation *holder = new (gHolderStorage) PolygonTessellation;
  holder->error = -1;
  holder->poolsExhausted = false;
  holder->outputOverflow = false;
  holder->poolsBound = false;
  for (void *&end : holder->roomEnd) end = nullptr;
  gPolygonTessellation = holder;
  holder->tessellator = TessNew();
  Tessellator *tess = holder->tessellator;
  if (tess != nullptr) {
    TessSetCallback(tess, kTessBeginData, AsTessCallback(OnTessBeginData));
    TessSetCallback(tess, kTessEdgeFlagData, AsTessCallback(OnTessEdgeFlagData));
    TessSetCallback(tess, kTessVertexData, AsTessCallback(OnTessVertexData));
    TessSetCallback(tess, kTessEndData, AsTessCallback(OnTessEndData));
    TessSetCallback(tess, kTessErrorData, AsTessCallback(OnTessErrorData));
    TessSetCallback(tess, kTessCombineData, AsTessCallback(OnTessCombineData));
  }
  atexit(DestroyPolygonTessellation);
}

void DestroyPolygonTessellation() {
  PolygonTessellation *holder = gPolygonTessellation;
  if (holder == nullptr) return;
  if (holder->tessellator != nullptr) TessDelete(holder->tessellator);
  holder->~PolygonTessellation();
  gPolygonTessellation = nullptr;
}

void ResetTessellatorNormal(PolygonTessellation *holder) {
  if (holder->tessellator != nullptr) TessSetNormal(holder->tessellator, 0, 0, 0);
}

/// Reclaims every record of the previous polygon and empties both corner lists.
static void ResetPools(PolygonTessellation *holder) {
  holder->outputOverflow = false;
  if (holder->poolsBound && !holder->poolsExhausted) {
    EmptyStaticCornerList(&holder->inputCorners);
    EmptyStaticCornerList(&holder->outputCorners);
    EmptyBoundRecordPool(&holder->dictHeads);
    EmptyBoundRecordPool(&holder->dictNodes);
    EmptyBoundRecordPool(&holder->meshVertices);
    EmptyBoundRecordPool(&holder->meshFaces);
    EmptyBoundRecordPool(&holder->edgePairs);
    EmptyBoundRecordPool(&holder->meshes);
    EmptyBoundRecordPool(&holder->sweepRegions);
    return;
  }
  bool bound = EmptyCornerList(&holder->inputCorners);
  bound = EmptyCornerList(&holder->outputCorners) && bound;
  // Exhausted pools have lost their room ends.
  const bool exhausted = holder->poolsExhausted;
  void **room = holder->roomEnd;
  bound = EmptyRecordPool(&holder->dictHeads, &room[kTessRoomDictHeads], exhausted) && bound;
  bound = EmptyRecordPool(&holder->dictNodes, &room[kTessRoomDictNodes], exhausted) && bound;
  bound = EmptyRecordPool(&holder->meshVertices, &room[kTessRoomVertices], exhausted) && bound;
  bound = EmptyRecordPool(&holder->meshFaces, &room[kTessRoomFaces], exhausted) && bound;
  bound = EmptyRecordPool(&holder->edgePairs, &room[kTessRoomEdgePairs], exhausted) && bound;
  bound = EmptyRecordPool(&holder->meshes, &room[kTessRoomMeshes], exhausted) && bound;
  bound = EmptyRecordPool(&holder->sweepRegions, &room[kTessRoomRegions], exhausted) && bound;
  holder->poolsExhausted = false;
  holder->poolsBound = bound;
}

/// Copies the corners up to the first null into the input list. Returns false when they do not
/// fit: cutting the polygon short would close it with a false edge.
static bool CollectCorners(PolygonTessellation *holder, PoolArray<VertexRecord *, 22> *corners) {
  VertexRecord *const *first = corners->Begin();
  VertexRecord *const *last = corners->End();
  VertexRecord *const *corner = first;
  while (corner != last && *corner != nullptr) ++corner;
  return holder->inputCorners.Append(first, static_cast<uint64_t>(corner - first));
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

// ---- Result check --------------------------------------------------------------------------------

namespace {

/// A corner in the plane frame of the last polygon.
struct PlanePoint {
  double s, t;
};

/// The corner's position in the frame the tessellator swept the last polygon in, computed as the
/// sweep computed it, so that both see the same values.
PlanePoint Project(const Tessellator *tess, const VertexRecord *corner) {
  const float *p = reinterpret_cast<const float *>(corner);
  const double c[3] = {p[0], p[1], p[2]};
  const double *s = tess->sAxis;
  const double *t = tess->tAxis;
  return PlanePoint{c[0] * s[0] + c[1] * s[1] + c[2] * s[2], c[0] * t[0] + c[1] * t[1] + c[2] * t[2]};
}

/// Twice the signed area of the triangle a b c: positive when it turns counter-clockwise.
double TwiceArea(PlanePoint a, PlanePoint b, PlanePoint c) {
  return (b.s - a.s) * (c.t - a.t) - (b.t - a.t) * (c.s - a.s);
}

/// An edge of the contour with what every measure on it needs, worked out once per polygon: the
/// values are the ones each measure would compute itself, so they give the same places and sums.
struct CheckEdge {
  PlanePoint from, to;
  double ds, dt;     ///< to - from
  double low, high;  ///< its stretch of t
  double reach;      ///< how far off its line a point still counts as on it
};

/// Twice the signed area of the triangle from, to, c of edge `e`.
inline double TwiceAreaOf(const CheckEdge &e, PlanePoint c) {
  return e.ds * (c.t - e.from.t) - e.dt * (c.s - e.from.s);
}

/// An edge's reach in t: from its lower to its upper end, widened by more than the rounding of a
/// crossing place computed on it, so that every place the edge can offer lies inside.
struct EdgeSpan {
  double low, high;
  uint32_t edge;
};

struct EdgeSpanLowLess {
  bool operator()(const EdgeSpan &a, const EdgeSpan &b) const {
    return a.low < b.low || (a.low == b.low && a.edge < b.edge);
  }
};

constexpr double kSpanMargin = 1e-12;

// The check's working memory, for the largest polygon the input list holds. The plane points
// repeat the first corner after the last, so that every edge f runs from point f to point f + 1.
PlanePoint gPlanePoints[kTessCornerLimit + 1];
CheckEdge gCheckEdges[kTessCornerLimit];
EdgeSpan gSpans[kTessCornerLimit];
uint32_t gActiveSpans[kTessCornerLimit];
uint32_t gNearEdges[kTessCornerLimit];
double gEdgeAreas[kTessCornerLimit];
double gMeetingPlaces[3 * kTessCornerLimit];  ///< three places at most per other edge

// ---- Ordering by value ----
// The windows order up to n values or edges by a value and then by index. Values that are finite
// have keys whose bits run in their order; a stable pass per byte of those keys over entries given
// by index costs a few walks over them, where comparisons cost n log n branches taken at random.
// Every order is total, so any sort gives the same one.

/// The bits of a finite value as an unsigned key in the same order; both zeros alike.
inline uint64_t OrderKey(double value) {
  const double v = value == 0 ? 0.0 : value;
  uint64_t bits = 0;
  memcpy(&bits, &v, sizeof bits);
  return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

/// Entries to order: a key and an item each, filled in the order that breaks ties.
uint64_t gOrderKeys[2][kTessCornerLimit];
uint32_t gOrderItems[2][kTessCornerLimit];
uint32_t gByteCounts[8][256];

/// Below this many entries the passes cost more than comparisons: those are sorted by key and
/// then by their given place.
constexpr uint32_t kOrderByBytesEntries = 1024;

struct OrderEntry {
  uint64_t key;
  uint32_t item, place;
};
struct OrderEntryLess {
  bool operator()(const OrderEntry &a, const OrderEntry &b) const {
    return a.key < b.key || (a.key == b.key && a.place < b.place);
  }
};
OrderEntry gOrderEntries[kOrderByBytesEntries];

/// Stable passes over bytes [FirstByte, EndByte) of the keys of entries [first, end) of buffer
/// `from`, each byte's pass into the other buffer's same places. Returns which buffer holds the
/// entries ordered by those bytes, equal bytes in their given order.
template <uint32_t FirstByte, uint32_t EndByte>
uint32_t PassBytes(uint32_t from, uint32_t first, uint32_t end) {
  for (uint32_t b = FirstByte; b < EndByte; ++b) {
    for (uint32_t i = 0; i < 256; ++i) gByteCounts[b][i] = 0;
  }
  const uint64_t *keys = gOrderKeys[from];
  for (uint32_t i = first; i < end; ++i) {
    const uint64_t key = keys[i];
    for (uint32_t b = FirstByte; b < EndByte; ++b) ++gByteCounts[b][(key >> (8 * b)) & 255];
  }
  const uint32_t count = end - first;
  for (uint32_t b = FirstByte; b < EndByte; ++b) {
    uint32_t *counts = gByteCounts[b];
    // A byte that all keys share leaves the order as it is.
    if (counts[(gOrderKeys[from][first] >> (8 * b)) & 255] == count) continue;
    uint32_t sum = first;
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t c = counts[i];
      counts[i] = sum;
      sum += c;
    }
    const uint64_t *srcKeys = gOrderKeys[from];
    const uint32_t *srcItems = gOrderItems[from];
    uint64_t *dstKeys = gOrderKeys[from ^ 1];
    uint32_t *dstItems = gOrderItems[from ^ 1];
    for (uint32_t i = first; i < end; ++i) {
      const uint64_t key = srcKeys[i];
      const uint32_t at = counts[(key >> (8 * b)) & 255]++;
      dstKeys[at] = key;
      dstItems[at] = srcItems[i];
    }
    from ^= 1;
  }
  return from;
}

/// Up to this many entries whose keys share their high half are ordered by moving each back past
/// the greater keys before it; a longer run costs less by passes of its own.
constexpr uint32_t kFewSharedHigh = 48;

/// Orders entries [first, end) of buffer `from`, whose keys share their high half and which stand
/// in their given order, by their low half, equal keys in their given order.
void OrderSharedHigh(uint32_t from, uint32_t first, uint32_t end) {
  uint64_t *keys = gOrderKeys[from];
  uint32_t *items = gOrderItems[from];
  if (end - first > kFewSharedHigh) {
    const uint32_t at = PassBytes<0, 4>(from, first, end);
    if (at == from) return;
    for (uint32_t i = first; i < end; ++i) {
      keys[i] = gOrderKeys[at][i];
      items[i] = gOrderItems[at][i];
    }
    return;
  }
  for (uint32_t i = first + 1; i < end; ++i) {
    const uint64_t key = keys[i];
    const uint32_t item = items[i];
    uint32_t j = i;
    // Only a greater key is passed, so that equal keys keep their order.
    for (; j > first && keys[j - 1] > key; --j) {
      keys[j] = keys[j - 1];
      items[j] = items[j - 1];
    }
    keys[j] = key;
    items[j] = item;
  }
}

/// Orders the first `count` entries of gOrderKeys[0] and gOrderItems[0] by key, equal keys in
/// their given order. Returns which of the two buffers, 0 or 1, holds them ordered.
/// Many entries are ordered by the high halves of their keys first: few keys share one, so the
/// low halves are needed only within those runs.
[[gnu::noinline]] uint32_t OrderEntries(uint32_t count) {
  if (count < kOrderByBytesEntries) {
    for (uint32_t i = 0; i < count; ++i) {
      gOrderEntries[i] = OrderEntry{gOrderKeys[0][i], gOrderItems[0][i], i};
    }
    Sort<OrderEntry, OrderEntryLess>(gOrderEntries, gOrderEntries + count);
    for (uint32_t i = 0; i < count; ++i) {
      gOrderKeys[0][i] = gOrderEntries[i].key;
      gOrderItems[0][i] = gOrderEntries[i].item;
    }
    return 0;
  }
  const uint32_t from = PassBytes<4, 8>(0, 0, count);
  const uint64_t *keys = gOrderKeys[from];
  uint32_t runStart = 0;
  for (uint32_t i = 1; i <= count; ++i) {
    if (i < count && (keys[i] >> 32) == (keys[runStart] >> 32)) continue;
    if (i - runStart > 1) OrderSharedHigh(from, runStart, i);
    runStart = i;
  }
  return from;
}

/// Fills gCheckEdges for the n edges of gPlanePoints.
void PrepareCheckEdges(uint32_t n, double tie) {
  const PlanePoint *points = gPlanePoints;
  for (uint32_t f = 0; f < n; ++f) {
    CheckEdge &edge = gCheckEdges[f];
    const PlanePoint a = points[f];
    const PlanePoint b = points[f + 1];
    edge.from = a;
    edge.to = b;
    edge.ds = b.s - a.s;
    edge.dt = b.t - a.t;
    edge.low = a.t < b.t ? a.t : b.t;
    edge.high = a.t < b.t ? b.t : a.t;
    edge.reach = tie * ((edge.ds < 0 ? -edge.ds : edge.ds) + (edge.dt < 0 ? -edge.dt : edge.dt));
  }
}

/// Appends to `places` the places in t strictly between e's ends where edge f meets edge e: a
/// corner of f within e's reach of e's line, or a crossing. When f starts where e ends
/// (`startShared`) or ends where e starts (`endShared`), that corner lies on e's line exactly and
/// at one of e's ends, so it offers nothing and cannot make the two cross: only f's other corner
/// is measured. Returns the new count.
[[gnu::always_inline]] inline uint32_t AddMeetings(const CheckEdge &e, const CheckEdge &f,
                                                   bool startShared, bool endShared, double *places,
                                                   uint32_t count) {
  const double reach = e.reach;
  auto offer = [&](double t) {
    if (t > e.low && t < e.high) places[count++] = t;
  };
  if (startShared || endShared) {
    if (startShared && endShared) return count;
    // The place is measured only where it could be offered.
    const PlanePoint far = startShared ? f.to : f.from;
    if (!(far.t > e.low && far.t < e.high)) return count;
    const double d = TwiceAreaOf(e, far);
    if (d <= reach && d >= -reach) places[count++] = far.t;
    return count;
  }
  const PlanePoint p = f.from;
  const PlanePoint q = f.to;
  const double dp = TwiceAreaOf(e, p);
  const double dq = TwiceAreaOf(e, q);
  if (dp <= reach && dp >= -reach) offer(p.t);
  if (dq <= reach && dq >= -reach) offer(q.t);
  if ((dp > reach && dq < -reach) || (dp < -reach && dq > reach)) {
    offer(p.t + dp / (dp - dq) * (q.t - p.t));
  }
  return count;
}

/// Up to this many places on an edge, its pieces are measured one by one.
constexpr uint32_t kFewPlaces = 6;

/// The contribution of edge `e` to the odd-rule area, cut at the `placeCount` places where other
/// edges meet it, each piece measured against every edge that forEachNear offers (see EdgeArea).
template <class ForEachNear, class FarLeft>
[[gnu::always_inline]] inline double FewPiecesArea(const CheckEdge *edges, uint32_t e,
                                                   ForEachNear forEachNear, const double *places,
                                                   uint32_t placeCount, double origin, double tie,
                                                   FarLeft farLeft) {
  const CheckEdge &edge = edges[e];
  const double high = edge.high;
  double area = 0;
  for (double from = edge.low; from < high;) {
    double to = high;
    for (uint32_t k = 0; k < placeCount; ++k) {
      if (places[k] > from && places[k] < to) to = places[k];
    }
    const double tm = (from + to) * 0.5;
    const double sm = edge.from.s + (tm - edge.from.t) * edge.ds / edge.dt;
    const double leftOf = sm - tie;
    const double tiedUpTo = sm + tie;
    uint32_t left = farLeft(tm);
    forEachNear([&](uint32_t f) {
      if (f == e) return;
      const CheckEdge &other = edges[f];
      // Half-open in t, so that a line through a corner meets its two edges once or not at all.
      if (!(tm >= other.low && tm < other.high)) return;
      const double sf = other.from.s + (tm - other.from.t) * other.ds / other.dt;
      if (sf < leftOf || (f < e && sf <= tiedUpTo)) ++left;
    });
    area += (left % 2 == 1 ? sm - origin : origin - sm) * (to - from);
    from = to;
  }
  return area;
}

/// The contribution of edge `e` to the odd-rule area. `forEachNear(visit)` calls visit(f) for
/// every edge f whose reach meets e's (e itself may be among them); no other edge can cut e or lie
/// across a line of it. `before` and `after` are the edges that share e's start and its end.
/// `manyPlaces(count)` gives the same area from the `count` places gathered, for an edge with more
/// than `fewPlaces` of them. `farLeft(tm)` is the parity of the edges left of e at tm that
/// forEachNear leaves out. Inlined in every measure of the area: for a few corners its call costs
/// as much as its body.
template <class ForEachNear, class ManyPlaces, class FarLeft>
[[gnu::always_inline]] inline double EdgeArea(const CheckEdge *edges, uint32_t e, uint32_t before,
                                              uint32_t after, ForEachNear forEachNear, double *places,
                                              double origin, double tie, uint32_t fewPlaces,
                                              ManyPlaces manyPlaces, FarLeft farLeft) {
  const CheckEdge &edge = edges[e];
  // The places where other edges meet this one do not depend on the piece: they are found once,
  // and each piece ends at the nearest of them past its start.
  uint32_t placeCount = 0;
  forEachNear([&](uint32_t f) {
    if (f == e) return;
    placeCount = AddMeetings(edge, edges[f], f == after, f == before, places, placeCount);
  });
  // Past a few places, measuring each piece against every near edge costs more than `manyPlaces`.
  if (placeCount > fewPlaces) return manyPlaces(placeCount);
  return FewPiecesArea(edges, e, forEachNear, places, placeCount, origin, tie, farLeft);
}

// ---- Edges far left of an edge ----
// The windowed measure (WindowedOddRuleArea) takes each edge only against the edges whose stretch
// of s meets a window around its own. An edge wholly left of the window offers no place and counts
// as left wherever it reaches; those edges are kept as a parity over t: a bit flipped at each of
// their two ends in the ordered corner t values, so that the parity of the bits up to t is the
// parity of those reaching t (lower end included, upper end not).

/// The corners' t values, ascending, each once, and after them a NaN, which is above no t: a walk
/// along them stops there without a count.
double gCornerTs[kTessCornerLimit + 1];
/// Per edge, the places of its low and high t in gCornerTs.
uint32_t gTPlaces[2][kTessCornerLimit];
uint32_t gCornerTCount = 0;
// The flips are kept as bits of words, with the parity of each word as a bit of a word per 64
// words, and the parity of each of those as a bit of one word: a flip and a parity of the bits
// before a place then take a few word operations each.
constexpr uint32_t kFarLeftWords = kTessCornerLimit / 64 + 1;
constexpr uint32_t kFarLeftGroups = kFarLeftWords / 64 + 1;
static_assert(kFarLeftGroups <= 64, "the groups' parities fit one word");
uint64_t gFarLeftBits[kFarLeftWords];        ///< bit p: the flip at corner t value p
uint64_t gFarLeftWordParity[kFarLeftGroups];  ///< bit w % 64 of group w / 64: word w's parity
uint64_t gFarLeftGroupParity = 0;             ///< bit g: group g's parity
uint32_t gFarLeftCount = 0;                   ///< edges kept in gFarLeftBits

/// How many of the ordered corner t values are at most t.
struct DoubleNotAbove {
  bool operator()(double a, double b) const { return a <= b; }
};

uint32_t CornerTsUpTo(double t) {
  return static_cast<uint32_t>(
      LowerBound<double, DoubleNotAbove>(gCornerTs, gCornerTs + gCornerTCount, t) - gCornerTs);
}

unsigned char gFarLeftFlips[kTessCornerLimit];  ///< the flips at each corner t value itself

void FlipFarLeftBit(uint32_t position) {
  gFarLeftFlips[position] ^= 1;
  const uint32_t word = position / 64;
  gFarLeftBits[word] ^= uint64_t{1} << (position % 64);
  gFarLeftWordParity[word / 64] ^= uint64_t{1} << (word % 64);
  gFarLeftGroupParity ^= uint64_t{1} << (word / 64);
}

/// Empties gFarLeftBits for the ordered corner t values.
void ClearFarLeftBits() {
  for (uint32_t i = 0; i <= gCornerTCount / 64; ++i) gFarLeftBits[i] = 0;
  for (uint32_t i = 0; i < kFarLeftGroups; ++i) gFarLeftWordParity[i] = 0;
  gFarLeftGroupParity = 0;
  for (uint32_t i = 0; i < gCornerTCount; ++i) gFarLeftFlips[i] = 0;
  gFarLeftCount = 0;
}

/// The parity of the bits of `word` below bit `count`, count below 64.
inline uint32_t ParityBelow(uint64_t word, uint32_t count) {
  return static_cast<uint32_t>(__builtin_parityll(word & ((uint64_t{1} << count) - 1)));
}

// The ordered corner t values by bucket of t: buckets are numbered by a rounded value that never
// decreases as t grows, so that the values before a bucket's run lie below every t of the bucket
// and those after it above. A count up to t then reads the run of t's bucket, mostly of a value or
// two, instead of halving a range a load at a time.
constexpr uint32_t kTBucketsPerValue = 2;
uint32_t gTBucketStart[kTBucketsPerValue * kTessCornerLimit + 1];  ///< per bucket: its first value
uint32_t gTBuckets = 0;  ///< how many there are; 0: none, the values are searched
double gTBucketLow = 0;
double gTBucketScale = 0;

uint32_t TBucket(double t) {
  const double c = (t - gTBucketLow) * gTBucketScale;
  if (!(c >= 1)) return 0;
  return c < static_cast<double>(gTBuckets) ? static_cast<uint32_t>(c) : gTBuckets - 1;
}

/// Fills the buckets for the gCornerTCount ordered corner t values, or leaves none when their
/// extent gives no finite scale.
void FillTBuckets() {
  gTBuckets = 0;
  const uint32_t count = gCornerTCount;
  if (count < 2) return;
  const double low = gCornerTs[0];
  const double extent = gCornerTs[count - 1] - low;
  const uint32_t buckets = kTBucketsPerValue * count;
  const double scale = buckets / extent;
  if (!(extent > 0 && scale < HUGE_VAL)) return;
  gTBucketLow = low;
  gTBucketScale = scale;
  gTBuckets = buckets;
  // Counted per bucket and then summed: no step depends on how the values fall.
  for (uint32_t b = 0; b <= buckets; ++b) gTBucketStart[b] = 0;
  for (uint32_t i = 0; i < count; ++i) ++gTBucketStart[TBucket(gCornerTs[i]) + 1];
  for (uint32_t b = 0; b < buckets; ++b) gTBucketStart[b + 1] += gTBucketStart[b];
}

/// CornerTsUpTo for a t within the stretch of t of edge e: the answer lies from the place after
/// its low end's to the place after its high end's, so only that run is searched, or the run of
/// t's bucket.
uint32_t EdgeCornerTsUpTo(uint32_t e, double t) {
  const CheckEdge &edge = gCheckEdges[e];
  if (!(t >= edge.low && t <= edge.high)) return CornerTsUpTo(t);
  uint32_t first = gTPlaces[0][e] + 1;
  uint32_t count = gTPlaces[1][e] + 1 - first;
  if (gTBuckets != 0) {
    const uint32_t b = TBucket(t);
    first = gTBucketStart[b];
    const uint32_t end = gTBucketStart[b + 1];
    count = end - first;
    if (count <= 2) {
      // Read at places up to the end of the values, where a NaN stands, and counted only inside
      // the run; the values ascend, so those at most t come first.
      const uint32_t second = count == 2 ? first + 1 : first;
      const uint32_t firstUpTo = static_cast<uint32_t>(gCornerTs[first] <= t);
      const uint32_t secondUpTo = static_cast<uint32_t>(gCornerTs[second] <= t);
      return first + (static_cast<uint32_t>(count != 0) & firstUpTo) +
             (static_cast<uint32_t>(count == 2) & secondUpTo);
    }
  }
  if (count == 0) return first;
  // Each halving is a select rather than a branch: the t asked falls anywhere in the run, so a
  // branch on it would be mispredicted about every other step.
  while (count > 1) {
    const uint32_t half = count / 2;
    first = gCornerTs[first + half - 1] <= t ? first + half : first;
    count -= half;
  }
  return first + (gCornerTs[first] <= t ? 1 : 0);
}

/// The parity of the kept edges that reach a t at which `upTo` corner t values are at most t.
uint32_t FarLeftParityUpTo(uint32_t upTo) {
  const uint32_t word = upTo / 64;
  return ParityBelow(gFarLeftBits[word], upTo % 64) ^
         ParityBelow(gFarLeftWordParity[word / 64], word % 64) ^
         ParityBelow(gFarLeftGroupParity, word / 64);
}

/// The parity of the kept edges that reach t, a t within the stretch of edge e.
uint32_t FarLeftParity(uint32_t e, double t) {
  if (gFarLeftCount == 0) return 0;
  return FarLeftParityUpTo(EdgeCornerTsUpTo(e, t));
}

/// The parity of the edges from the same two corners as edge e with a lower index; set for each
/// edge the windows measure.
uint32_t gOwnBundleParity = 0;

/// The parity of the lower members of edge e's own bundle left of it at tm: they reach where e
/// does.
uint32_t OwnBundleParity(uint32_t e, double tm) {
  return tm < gCheckEdges[e].high ? gOwnBundleParity : 0;
}

/// The parity of the edges left of edge e at tm that the windows leave out of its near edges: the
/// kept far left ones and its own bundle's lower members.
uint32_t WindowedLeftParity(uint32_t e, double tm) {
  return FarLeftParity(e, tm) ^ OwnBundleParity(e, tm);
}

/// Pieces of one edge, ordered along it: their middle in t and the edge's s there, as EdgeArea
/// computes them, and a flip per piece start of the parity. The tie bounds around s are those
/// EdgeArea computes, s - tie and s + tie.
struct EdgePieces {
  const double *from;  ///< count + 1 bounds: the low end, the distinct places, the high end
  double *middle;
  double *s;
  unsigned char *flips;
  uint32_t count;
  double tie;
  double Middle(uint32_t k) const { return middle[k]; }
  double S(uint32_t k) const { return s[k]; }
};

/// The s of edge `other` at t = tm, as EdgeArea computes it.
inline double SAt(const CheckEdge &other, double tm) {
  return other.from.s + (tm - other.from.t) * other.ds / other.dt;
}

/// Pieces of one edge known by their bounds alone: a middle and its s are worked out when asked,
/// as EdgeArea computes them, so that an edge whose pieces are mostly summed and seldom compared
/// does not store them.
struct BoundPieces {
  const double *from;  ///< count + 1 bounds: the low end, the distinct places, the high end
  const CheckEdge *edge;
  unsigned char *flips;
  uint32_t count;
  double tie;
  double Middle(uint32_t k) const { return (from[k] + from[k + 1]) * 0.5; }
  double S(uint32_t k) const { return SAt(*edge, Middle(k)); }
};

double gPieceBounds[3 * kTessCornerLimit + 2];
double gPieceMiddles[3 * kTessCornerLimit + 1];
double gPieceS[3 * kTessCornerLimit + 1];
unsigned char gPieceFlips[3 * kTessCornerLimit + 2];

struct DoubleLess {
  bool operator()(double a, double b) const { return a < b; }
};

struct UintLess {
  bool operator()(uint32_t a, uint32_t b) const { return a < b; }
};

/// Whether edge `other` counts as left of the edge at piece k, as EdgeArea decides it; `lower`
/// tells that its index is below the edge's.
template <class Pieces>
inline bool LeftAtPiece(const CheckEdge &other, bool lower, const Pieces &pieces, uint32_t k) {
  const double sf = SAt(other, pieces.Middle(k));
  const double sm = pieces.S(k);
  return sf < sm - pieces.tie || (lower && sf <= sm + pieces.tie);
}

template <class Pieces>
inline void FlipPieces(Pieces *pieces, uint32_t first, uint32_t end) {
  pieces->flips[first] ^= 1;
  pieces->flips[end] ^= 1;
}

/// Flips the parity of the pieces in [first, end) at which edge `other` counts as left
/// (LeftAtPiece).
/// Its s and the edge's bound (leftOf, or tiedUpTo for a lower index, which decides alone then)
/// are each linear in t up to their rounding, less than half of `margin` together. Their
/// difference is linear, so where its values at the first and the last middle are both beyond the
/// margin on one side, every middle between is on that side too and the range is decided whole.
/// Other ranges are halved, and a few pieces are measured one by one: only the pieces near where
/// `other` meets the bound cost a measure each.
template <class Pieces>
void AddLeftPieces(const CheckEdge &other, bool lower, Pieces *pieces, uint32_t first, uint32_t end,
                   double margin) {
  const double tie = lower ? pieces->tie : -pieces->tie;
  while (end - first > 4) {
    const uint32_t last = end - 1;
    const double d0 = SAt(other, pieces->Middle(first)) - (pieces->S(first) + tie);
    const double d1 = SAt(other, pieces->Middle(last)) - (pieces->S(last) + tie);
    if (d0 < -margin && d1 < -margin) {
      FlipPieces(pieces, first, end);
      return;
    }
    if (d0 > margin && d1 > margin) return;
    const uint32_t middle = first + (end - first) / 2;
    AddLeftPieces(other, lower, pieces, first, middle, margin);
    first = middle;
  }
  for (uint32_t k = first; k < end; ++k) {
    if (LeftAtPiece(other, lower, *pieces, k)) FlipPieces(pieces, k, k + 1);
  }
}

/// The first index in [first, end) at which `below` fails, or end; `below` holds on a prefix of
/// the range and fails on the rest. The search starts at `hint` and widens from there, so that it
/// costs the logarithm of how far the answer lies from the hint.
template <class Below>
[[gnu::always_inline]] inline uint32_t GallopFirstFailing(uint32_t first, uint32_t end,
                                                          uint32_t hint, Below below) {
  hint = hint < first ? first : hint > end ? end : hint;
  uint32_t low;
  uint32_t high;
  uint32_t step = 1;
  if (hint < end && below(hint)) {
    // After the hint: widen the step until `below` fails, or the end.
    low = hint + 1;
    while (end - low >= step && below(low + step - 1)) {
      low += step;
      step *= 2;
    }
    high = end - low >= step ? low + step - 1 : end;
  } else {
    // At or before the hint.
    high = hint;
    while (high - first >= step && !below(high - step)) {
      high -= step;
      step *= 2;
    }
    low = high - first >= step ? high - step + 1 : first;
  }
  // The answer lies in [low, high]; `below` holds before low.
  while (low < high) {
    const uint32_t half = low + (high - low) / 2;
    // Chosen by a mask, not a branch: the steps' outcomes follow no pattern.
    const uint32_t holds = 0u - static_cast<uint32_t>(below(half));
    low = (low & ~holds) | ((half + 1) & holds);
    high = (high & holds) | (half & ~holds);
  }
  return low;
}

/// The first piece whose middle is not below `t`, or pieces.count; the middles never decrease.
/// Searched from piece `hint`: the near edges come in the order of their lower ends, so
/// consecutive answers lie close together on most contours.
template <class Pieces>
uint32_t FirstPieceFrom(const Pieces &pieces, double t, uint32_t hint) {
  auto below = [&pieces, t](uint32_t k) { return pieces.Middle(k) < t; };
  return GallopFirstFailing(0, pieces.count, hint, below);
}

// ---- A thin cluster ----
// Where many edges lie within a small fraction of the tie of one line (a zig-zag along it, thin or
// not), every corner of one lies within reach of every other's line and every two of them are
// tied wherever both reach: each offers the others its corners and no crossing, and counts as
// left of another exactly where it reaches and its index is lower. The windowed measure then
// takes those edges, the cluster, as a whole: their corner t values in order and a parity of the
// lower members reaching t, instead of every pair.

/// At least this many members make a cluster worth its setup.
constexpr uint32_t kClusterEdges = 64;
/// Members per stored row of reaching parities.
constexpr uint32_t kReachRowStride = 16;
constexpr uint32_t kReachWords = kTessCornerLimit / 64 + 1;
constexpr uint32_t kReachRows = kTessCornerLimit / kReachRowStride + 1;
uint64_t gReachFlips[kReachWords];  ///< the flips of the members up to a row, while rows are filled

/// Ordered corner t values per block of the summaries that let a walk pass a block at once.
constexpr uint32_t kSpanBlock = 64;

/// Edges in a chosen order, with what tells fast the parity of those before a place in it that
/// reach a given t: per corner t value the members with an end there, and every
/// kReachRowStride members a row of the parities of those so far over all corner t values.
struct ReachingMembers {
  uint32_t members[kTessCornerLimit];
  uint32_t count;
  uint32_t places[kTessCornerLimit];  ///< per member: its place in `members`
  /// Per ordered corner t value (gCornerTs), the places of the members with an end there, from
  /// endStart[r] to endStart[r + 1].
  uint32_t endStart[kTessCornerLimit + 1];
  uint32_t ends[2 * kTessCornerLimit];
  /// Row c, bit j: the parity of the members before place c * kReachRowStride that reach any t at
  /// which exactly j corner t values are at most t.
  uint64_t rows[kReachRows * kReachWords];
  uint32_t rowWords;
  /// Bit j: the parity of all the members that reach any t at which exactly j corner t values are
  /// at most t.
  uint64_t allRow[kReachWords];
  /// Per ordered corner t value: the parity of the members' ends there.
  unsigned char allEnds[kTessCornerLimit];
  /// Per place: the member's ends among the ordered corner t values (its gTPlaces), so that the
  /// walk along a row reads them in order.
  uint32_t lowPlaces[kTessCornerLimit];
  uint32_t highPlaces[kTessCornerLimit];
  /// Per ordered corner t value with at most two member ends: the keys before which exactly one
  /// of them lies, as {first, count}, so that it changes the parity for a key k exactly when
  /// k - first < count; {0, 0} for none. With more ends: {kManyEnds, 0}, and the value is listed
  /// in manyEnds.
  uint32_t endSpans[kTessCornerLimit][2];
  static constexpr uint32_t kManyEnds = ~0u;
  uint32_t manyEnds[kTessCornerLimit];
  uint32_t manyEndCount;
  /// Per block of kSpanBlock ordered corner t values: the least and the greatest key that one of
  /// their spans holds, or {kManyEnds, 0} for none.
  uint32_t blockKeys[kTessCornerLimit / kSpanBlock + 1][2];

  void Add(uint32_t f) {
    places[f] = count;
    members[count++] = f;
  }

  /// Flips the bits at both ends of members[first, end) in gReachFlips, then writes to `row`
  /// each bit's parity with all the bits before it, over `words` words.
  void AddUpRow(uint32_t first, uint32_t end, uint32_t words, uint64_t *row) {
    for (uint32_t i = first; i < end; ++i) {
      const uint32_t a = gTPlaces[0][members[i]] + 1;
      const uint32_t b = gTPlaces[1][members[i]] + 1;
      gReachFlips[a / 64] ^= uint64_t{1} << (a % 64);
      gReachFlips[b / 64] ^= uint64_t{1} << (b % 64);
    }
    uint64_t carry = 0;
    for (uint32_t i = 0; i < words; ++i) {
      uint64_t x = gReachFlips[i];
      x ^= x << 1;
      x ^= x << 2;
      x ^= x << 4;
      x ^= x << 8;
      x ^= x << 16;
      x ^= x << 32;
      x ^= carry;
      row[i] = x;
      carry = (x >> 63) != 0 ? ~uint64_t{0} : 0;
    }
  }

  /// Fills the ends and rows from the members and gTPlaces.
  void Index() {
    const uint32_t values = gCornerTCount;
    for (uint32_t i = 0; i < count; ++i) {
      lowPlaces[i] = gTPlaces[0][members[i]];
      highPlaces[i] = gTPlaces[1][members[i]];
    }
    for (uint32_t r = 0; r <= values; ++r) endStart[r] = 0;
    for (uint32_t i = 0; i < count; ++i) {
      ++endStart[gTPlaces[0][members[i]] + 1];
      ++endStart[gTPlaces[1][members[i]] + 1];
    }
    for (uint32_t r = 0; r < values; ++r) endStart[r + 1] += endStart[r];
    for (uint32_t i = 0; i < count; ++i) {
      ends[endStart[gTPlaces[0][members[i]]]++] = i;
      ends[endStart[gTPlaces[1][members[i]]]++] = i;
    }
    for (uint32_t r = values; r > 0; --r) endStart[r] = endStart[r - 1];
    endStart[0] = 0;
    SpanEnds(values);
    // A member reaches where between its places j in (low, high] corner t values are at most t:
    // flips at both ends, added up along each row.
    const uint32_t words = values / 64 + 1;
    rowWords = words;
    for (uint32_t i = 0; i < words; ++i) {
      rows[i] = 0;
      gReachFlips[i] = 0;
    }
    for (uint32_t row = 1; row <= count / kReachRowStride; ++row) {
      AddUpRow((row - 1) * kReachRowStride, row * kReachRowStride, words, &rows[row * words]);
    }
    // The members past the last row, added up along one more.
    AddUpRow(count / kReachRowStride * kReachRowStride, count, words, allRow);
    for (uint32_t r = 0; r < values; ++r) allEnds[r] = (endStart[r + 1] - endStart[r]) & 1;
  }

  /// The parity of the members before place `key` that reach t, where `upTo` corner t values are
  /// at most t.
  uint32_t ReachingBefore(uint32_t key, uint32_t upTo) const {
    const uint32_t row = key / kReachRowStride;
    uint32_t parity = (rows[row * rowWords + upTo / 64] >> (upTo % 64)) & 1;
    for (uint32_t i = row * kReachRowStride; i < key; ++i) {
      parity ^= lowPlaces[i] < upTo && upTo <= highPlaces[i];
    }
    return parity;
  }

  /// ReachingBefore(count, upTo): the parity of all the members that reach t.
  uint32_t AllReaching(uint32_t upTo) const {
    return static_cast<uint32_t>(allRow[upTo / 64] >> (upTo % 64)) & 1;
  }

  /// Fills endSpans, manyEnds and blockKeys from the ends of the `values` ordered corner t
  /// values.
  void SpanEnds(uint32_t values) {
    manyEndCount = 0;
    for (uint32_t b = 0; b <= values / kSpanBlock; ++b) {
      blockKeys[b][0] = kManyEnds;
      blockKeys[b][1] = 0;
    }
    for (uint32_t r = 0; r < values; ++r) {
      const uint32_t start = endStart[r];
      const uint32_t end = endStart[r + 1];
      uint32_t *span = endSpans[r];
      span[0] = 0;
      span[1] = 0;
      if (end - start > 2) {
        span[0] = kManyEnds;
        manyEnds[manyEndCount++] = r;
        continue;
      }
      if (end == start) continue;
      // The keys after the lower end and up to the higher one, or all keys after a lone end.
      uint32_t low = ends[start];
      uint32_t high = kManyEnds - 1;
      if (end - start == 2) {
        const uint32_t other = ends[start + 1];
        high = other > low ? other : low;
        low = other > low ? low : other;
      }
      if (low == high) continue;
      span[0] = low + 1;
      span[1] = high - low;
      uint32_t *keys = blockKeys[r / kSpanBlock];
      keys[0] = low + 1 < keys[0] ? low + 1 : keys[0];
      keys[1] = high > keys[1] ? high : keys[1];
    }
  }

  /// The parity of the members before place `key` with an end at ordered corner t value r.
  uint32_t EndsBefore(uint32_t key, uint32_t r) const {
    const uint32_t *span = endSpans[r];
    if (span[0] == kManyEnds) [[unlikely]] return ManyEndsBefore(key, r);
    return key - span[0] < span[1];
  }

  /// EndsBefore from the ends themselves.
  uint32_t ManyEndsBefore(uint32_t key, uint32_t r) const {
    const uint32_t start = endStart[r];
    const uint32_t end = endStart[r + 1];
    uint32_t parity = 0;
    for (uint32_t i = start; i < end; ++i) parity ^= ends[i] < key;
    return parity;
  }
};

/// The members of a ReachingMembers that count as left of an edge: those before place `key`, or
/// with `after`, those from it on.
struct LeftMembers {
  const ReachingMembers *set;
  uint32_t key;
  bool after;
  // Those from `key` on are all the members but those before it: taken without a branch, as
  // which way members are counted may change from one edge to the next.
  uint32_t Reaching(uint32_t upTo) const {
    const uint32_t all = set->AllReaching(upTo);
    return set->ReachingBefore(key, upTo) ^ (static_cast<uint32_t>(after) & all);
  }
  uint32_t Ends(uint32_t r) const {
    return set->EndsBefore(key, r) ^ (static_cast<uint32_t>(after) & set->allEnds[r]);
  }
};

unsigned char gApart[kTessCornerLimit];  ///< per edge: whether it is in the cluster or at the hub
ReachingMembers gCluster;                    ///< the members by index
double gClusterTs[kTessCornerLimit];  ///< the members' corner t values, ascending, each once
uint32_t gClusterTCount = 0;

/// Flips the parity of the pieces of edge e at which an edge listed in `near` counts as left of e
/// (LeftAtPiece), with `magnitude` at least every |s| and |t| of the contour.
template <class Pieces>
void AddNearLeft(uint32_t e, const uint32_t *near, uint32_t nearCount, Pieces *pieces,
                 double magnitude) {
  const CheckEdge *edges = gCheckEdges;
  // Every s and bound computed lies within a few times `magnitude`, and rounds by a few units of
  // its last place; the margin is hundreds of them.
  const double margin = 1e-13 * magnitude + 1e-300;
  const double lowest = pieces->Middle(0);
  const double highest = pieces->Middle(pieces->count - 1);
  uint32_t firstHint = 0;
  uint32_t endHint = pieces->count;
  for (uint32_t k = 0; k < nearCount; ++k) {
    const uint32_t f = near[k];
    if (f == e) continue;
    const CheckEdge &other = edges[f];
    // Half-open in t: the pieces whose middle lies in [other.low, other.high).
    const uint32_t first = other.low <= lowest ? 0 : FirstPieceFrom(*pieces, other.low, firstHint);
    const uint32_t end =
        other.high > highest ? pieces->count : FirstPieceFrom(*pieces, other.high, endHint);
    firstHint = first;
    endHint = end;
    if (first < end) AddLeftPieces(other, f < e, pieces, first, end, margin);
  }
}

/// EdgeArea of edge e from its pieces, whose bounds are in pieces->from, and the edges listed in
/// `near`, with `magnitude` at least every |s| and |t| of the contour. With `windowed`, the edges
/// kept in gFarLeftBits count as left wherever they reach, and either the lower members of its own
/// bundle or, when given, the members `left`.
double AreaOfPieces(uint32_t e, const uint32_t *near, uint32_t nearCount, EdgePieces *pieces,
                    double origin, double tie, double magnitude, bool windowed,
                    const LeftMembers *left) {
  const CheckEdge *edges = gCheckEdges;
  const CheckEdge &edge = edges[e];
  for (uint32_t k = 0; k < pieces->count; ++k) {
    const double tm = (pieces->from[k] + pieces->from[k + 1]) * 0.5;
    const double sm = SAt(edge, tm);
    pieces->middle[k] = tm;
    pieces->s[k] = sm;
    pieces->flips[k] = 0;
  }
  pieces->tie = tie;
  pieces->flips[pieces->count] = 0;
  AddNearLeft(e, near, nearCount, pieces, magnitude);
  double area = 0;
  unsigned char odd = 0;
  // With windows, the far left parity (and the cluster's) is taken once and then carried along
  // the corner t values passed, as the middles never decrease.
  const bool carried = windowed && (gFarLeftCount != 0 || left != nullptr);
  uint32_t passed = carried ? EdgeCornerTsUpTo(e, pieces->middle[0]) : gCornerTCount;
  uint32_t farLeft = carried && gFarLeftCount != 0 ? FarLeftParityUpTo(passed) : 0;
  uint32_t members = left != nullptr ? left->Reaching(passed) : 0;
  for (uint32_t k = 0; k < pieces->count; ++k) {
    odd ^= pieces->flips[k];
    uint32_t far = 0;
    if (windowed) {
      const double tm = pieces->middle[k];
      for (; passed < gCornerTCount && gCornerTs[passed] <= tm; ++passed) {
        farLeft ^= gFarLeftFlips[passed];
        if (left != nullptr) members ^= left->Ends(passed);
      }
      far = farLeft ^ (left != nullptr ? members : OwnBundleParity(e, tm));
    }
    const double sm = pieces->s[k];
    const double length = pieces->from[k + 1] - pieces->from[k];
    area += ((odd ^ far) != 0 ? sm - origin : origin - sm) * length;
  }
  return area;
}

/// Flips, among the `count` pieces, the parity of each piece from the first at which the walk of
/// AreaOfPieces passes a corner t value that changes the parity of the far left edges or of the
/// cluster's members before place `key`: those with places [first, end) in gCornerTs.
template <class Pieces>
void AddCornerFlips(Pieces *pieces, uint32_t key, uint32_t first, uint32_t end) {
  static_assert(kSpanBlock == 64, "a block of corner t values is one word of far left flips");
  const ReachingMembers &cluster = gCluster;
  uint32_t hint = 0;
  // The walk passes corner t value r at the first piece whose middle is not below it.
  auto flipAt = [&](uint32_t r) {
    hint = FirstPieceFrom(*pieces, gCornerTs[r], hint);
    if (hint < pieces->count) pieces->flips[hint] ^= 1;
  };
  for (uint32_t r = first; r < end;) {
    const uint32_t block = r / kSpanBlock;
    const uint32_t blockEnd = (block + 1) * kSpanBlock < end ? (block + 1) * kSpanBlock : end;
    // Mostly no change in a whole block: its corners lie between two later members, or two
    // earlier ones, and no far left edge ends there.
    const uint32_t *keys = cluster.blockKeys[block];
    if (gFarLeftBits[block] == 0 && (key < keys[0] || key > keys[1])) {
      r = blockEnd;
      continue;
    }
    for (; r < blockEnd; ++r) {
      const uint32_t *span = cluster.endSpans[r];
      if (((key - span[0] < span[1]) ^ gFarLeftFlips[r]) != 0) flipAt(r);
    }
  }
  // The values with more member ends, apart: their spans hold no key.
  const uint32_t *many = cluster.manyEnds;
  const uint32_t *manyEnd = many + cluster.manyEndCount;
  for (const uint32_t *r = LowerBound<const uint32_t, UintLess>(many, manyEnd, first);
       r < manyEnd && *r < end; ++r) {
    if (cluster.ManyEndsBefore(key, *r) != 0) flipAt(*r);
  }
}

/// The first piece after k, and before `count`, whose flip is set, or `count`.
uint32_t NextFlip(const unsigned char *flips, uint32_t k, uint32_t count) {
  uint32_t j = k + 1;
  // Flips are few: eight at a time are passed over while clear.
  for (uint64_t word = 0; j + 8 <= count; j += 8) {
    memcpy(&word, flips + j, sizeof word);
    if (word != 0) break;
  }
  while (j < count && flips[j] == 0) ++j;
  return j < count ? j : count;
}

/// Up to this many pieces, a member's walk along the corner t values goes with its sum: marking
/// the flips first costs more than it saves.
constexpr uint32_t kFewClusterPieces = 32;

/// The last parity that MemberReachingBefore gave, for the cluster indexed last: the members
/// mostly come in order of their places, with the same corner t values passed.
struct LastReaching {
  uint32_t key;
  uint32_t upTo;
  uint32_t parity;
  bool valid;
};
LastReaching gLastReaching;

/// gCluster.ReachingBefore(key, upTo), from the last one asked when that lies a few places
/// before key at the same upTo: the members between are added one at a time.
uint32_t MemberReachingBefore(uint32_t key, uint32_t upTo) {
  LastReaching &last = gLastReaching;
  uint32_t parity = 0;
  if (last.valid && last.upTo == upTo && key >= last.key && key - last.key < kReachRowStride) {
    parity = last.parity;
    const uint32_t *lowPlaces = gCluster.lowPlaces;
    const uint32_t *highPlaces = gCluster.highPlaces;
    for (uint32_t i = last.key; i < key; ++i) {
      parity ^= lowPlaces[i] < upTo && upTo <= highPlaces[i];
    }
  } else {
    parity = gCluster.ReachingBefore(key, upTo);
  }
  last = LastReaching{key, upTo, parity, true};
  return parity;
}

/// AreaOfPieces, windowed with the cluster's lower members as left, for member e from the `count`
/// pieces bounded by `from`: the same pieces, parities and sum, bit for bit. A member has about as
/// many pieces as member corners lie within its stretch, few near edges and few changes of
/// parity: past a few pieces, the changes at corner t values are marked as flips of the pieces
/// where the walk would pass them, and the sum runs from one flip to the next with the parity
/// fixed. Each middle and s is worked out in the pass that sums it.
double ClusterPiecesArea(uint32_t e, const uint32_t *near, uint32_t nearCount, const double *from,
                         uint32_t count, double origin, double tie, double magnitude) {
  const CheckEdge &edge = gCheckEdges[e];
  BoundPieces pieces{from, &edge, gPieceFlips, count, tie};
  memset(gPieceFlips, 0, count + 1);
  AddNearLeft(e, near, nearCount, &pieces, magnitude);
  const uint32_t key = gCluster.places[e];
  // The walk starts from the corner t values up to the first middle.
  uint32_t passed = EdgeCornerTsUpTo(e, pieces.Middle(0));
  uint32_t odd = (gFarLeftCount != 0 ? FarLeftParityUpTo(passed) : 0) ^
                 MemberReachingBefore(key, passed);
  const unsigned char *flips = gPieceFlips;
  double area = 0;
  if (count <= kFewClusterPieces) {
    for (uint32_t k = 0; k < count; ++k) {
      const double low = from[k];
      const double high = from[k + 1];
      const double tm = (low + high) * 0.5;
      const double sm = SAt(edge, tm);
      odd ^= flips[k];
      for (; gCornerTs[passed] <= tm; ++passed) {
        odd ^= gFarLeftFlips[passed] ^ gCluster.EndsBefore(key, passed);
      }
      area += ((odd & 1) != 0 ? sm - origin : origin - sm) * (high - low);
    }
    return area;
  }
  AddCornerFlips(&pieces, key, passed, EdgeCornerTsUpTo(e, pieces.Middle(count - 1)));
  for (uint32_t k = 0; k < count;) {
    odd ^= flips[k];
    const uint32_t end = NextFlip(flips, k, count);
    const bool left = (odd & 1) != 0;
    for (; k < end; ++k) {
      const double low = from[k];
      const double high = from[k + 1];
      const double tm = (low + high) * 0.5;
      const double sm = SAt(edge, tm);
      area += (left ? sm - origin : origin - sm) * (high - low);
    }
  }
  return area;
}

EdgePieces PieceArrays() {
  return EdgePieces{gPieceBounds, gPieceMiddles, gPieceS, gPieceFlips, 0, 0};
}

/// EdgeArea of edge e from the `placeCount` places in gMeetingPlaces that the edges listed in
/// `near` offer it, with `magnitude` at least every |s| and |t| of the contour. Gives the pieces,
/// parities and sum of EdgeArea bit for bit; the parities are gathered per near edge over the
/// range of pieces it spans instead of per piece over every near edge.
[[gnu::noinline]] double PiecewiseEdgeArea(uint32_t e, const uint32_t *near, uint32_t nearCount,
                                           uint32_t placeCount, double origin, double tie,
                                           double magnitude, bool windowed,
                                           const LeftMembers *left) {
  const CheckEdge &edge = gCheckEdges[e];
  double *places = gMeetingPlaces;
  // Each piece runs to the nearest place past its start: the places in order, equal ones once.
  Sort<double, DoubleLess>(places, places + placeCount);
  EdgePieces pieces = PieceArrays();
  double *bounds = gPieceBounds;
  bounds[0] = edge.low;
  for (uint32_t k = 0; k < placeCount; ++k) {
    if (places[k] > bounds[pieces.count]) bounds[++pieces.count] = places[k];
  }
  bounds[++pieces.count] = edge.high;
  return AreaOfPieces(e, near, nearCount, &pieces, origin, tie, magnitude, windowed, left);
}

/// EdgeArea of member e of the cluster, of the n edges, with the other edges listed in `near`:
/// its places are theirs and the members' corner t values strictly inside its stretch of t.
[[gnu::noinline]] double ClusterEdgeArea(uint32_t e, uint32_t n, const uint32_t *near,
                                         uint32_t nearCount, double origin, double tie,
                                         double magnitude) {
  const CheckEdge *edges = gCheckEdges;
  const CheckEdge &edge = edges[e];
  const uint32_t before = e == 0 ? n - 1 : e - 1;
  const uint32_t after = e + 1 == n ? 0 : e + 1;
  double *places = gMeetingPlaces;
  uint32_t placeCount = 0;
  for (uint32_t k = 0; k < nearCount; ++k) {
    const uint32_t f = near[k];
    placeCount = AddMeetings(edge, edges[f], f == after, f == before, places, placeCount);
  }
  Sort<double, DoubleLess>(places, places + placeCount);
  // Both runs in order, merged, equal values once.
  const double *member =
      LowerBound<const double, DoubleNotAbove>(gClusterTs, gClusterTs + gClusterTCount, edge.low);
  const double *memberEnd =
      LowerBound<const double, DoubleLess>(member, gClusterTs + gClusterTCount, edge.high);
  EdgePieces pieces = PieceArrays();
  if (placeCount == 0) {
    // The members' run alone: it holds e's own ends just around it.
    pieces.from = member - 1;
    pieces.count = static_cast<uint32_t>(memberEnd - member) + 1;
  } else {
    // The members' values are distinct and above e's low end: between the other places they are
    // taken as they come, a run at a time, as the places are mostly far fewer.
    double *bounds = gPieceBounds;
    bounds[0] = edge.low;
    uint32_t count = 0;
    auto copyMembers = [&](const double *runEnd) {
      const size_t size = static_cast<size_t>(runEnd - member);
      memcpy(bounds + count + 1, member, size * sizeof(double));
      count += static_cast<uint32_t>(size);
      member = runEnd;
    };
    for (uint32_t k = 0; k < placeCount; ++k) {
      const double place = places[k];
      const double *run = member;
      auto below = [run, place](uint32_t i) { return run[i] < place; };
      copyMembers(run + GallopFirstFailing(0, static_cast<uint32_t>(memberEnd - run), 0, below));
      if (place > bounds[count]) bounds[++count] = place;
      for (; member < memberEnd && *member <= bounds[count]; ++member) {
      }
    }
    copyMembers(memberEnd);
    bounds[++count] = edge.high;
    pieces.count = count;
  }
  return ClusterPiecesArea(e, near, nearCount, pieces.from, pieces.count, origin, tie, magnitude);
}

/// EdgeArea of edge e of the n edges, with the edges listed in `near` taken as near and, when
/// `windowed`, the edges kept in gFarLeftBits as left wherever they reach, with either its own
/// bundle's lower members or, when given, the members `left`.
[[gnu::always_inline]] inline double ListedEdgeArea(uint32_t e, uint32_t n, const uint32_t *near,
                                                    uint32_t nearCount, double origin, double tie,
                                                    double magnitude, bool windowed,
                                                    const LeftMembers *left = nullptr) {
  const uint32_t before = e == 0 ? n - 1 : e - 1;
  const uint32_t after = e + 1 == n ? 0 : e + 1;
  auto forEachNear = [near, nearCount](auto visit) {
    for (uint32_t k = 0; k < nearCount; ++k) visit(near[k]);
  };
  auto manyPlaces = [=](uint32_t placeCount) {
    return PiecewiseEdgeArea(e, near, nearCount, placeCount, origin, tie, magnitude, windowed,
                             left);
  };
  auto farLeft = [windowed, e, left](double tm) -> uint32_t {
    if (!windowed) return 0;
    if (left == nullptr) return WindowedLeftParity(e, tm);
    const uint32_t upTo = EdgeCornerTsUpTo(e, tm);
    return (gFarLeftCount != 0 ? FarLeftParityUpTo(upTo) : 0) ^ left->Reaching(upTo);
  };
  return EdgeArea(gCheckEdges, e, before, after, forEachNear, gMeetingPlaces, origin, tie,
                  kFewPlaces, manyPlaces, farLeft);
}

/// The largest |s| and |t| of the n corners in gPlanePoints.
double ContourMagnitude(uint32_t n) {
  double magnitude = 0;
  for (uint32_t f = 0; f < n; ++f) {
    const PlanePoint p = gPlanePoints[f];
    const double s = p.s < 0 ? -p.s : p.s;
    const double t = p.t < 0 ? -p.t : p.t;
    magnitude = s > magnitude ? s : magnitude;
    magnitude = t > magnitude ? t : magnitude;
  }
  return magnitude;
}

/// Up to this many corners every edge is taken against every other: ordering the reaches costs
/// more than the pairs it would leave out.
constexpr uint32_t kAllPairsCorners = 6;

/// EdgeArea of edge E of a contour of N corners, with every other edge taken as near. With both
/// counts fixed, the walks over the other edges unroll and the shared corners are known.
template <uint32_t N, uint32_t E>
[[gnu::always_inline]] inline double FewEdgeArea(const CheckEdge *edges, double origin, double tie) {
  constexpr uint32_t kBefore = E == 0 ? N - 1 : E - 1;
  constexpr uint32_t kAfter = E + 1 == N ? 0 : E + 1;
  auto forEachEdge = [](auto visit) {
#pragma GCC unroll 8
    for (uint32_t f = 0; f < N; ++f) visit(f);
  };
  double places[3 * N];
  // With so few edges every piece is measured against each of them.
  auto unused = [](uint32_t) { return 0.0; };
  auto none = [](double) { return 0u; };
  return EdgeArea(edges, E, kBefore, kAfter, forEachEdge, places, origin, tie, ~0u, unused, none);
}

/// The sum over the edges E, E + 1, ... N - 1 of their EdgeArea, added to `area` in that order.
template <uint32_t N, uint32_t E>
[[gnu::always_inline]] inline double AddFewEdgeAreas(const CheckEdge *edges, double origin, double tie,
                                                     double area) {
  if constexpr (E == N) {
    return area;
  } else {
    const CheckEdge &edge = edges[E];
    area += edge.low < edge.high ? FewEdgeArea<N, E>(edges, origin, tie) : 0;
    return AddFewEdgeAreas<N, E + 1>(edges, origin, tie, area);
  }
}

/// OddRuleArea for a contour of N corners, N at most kAllPairsCorners.
template <uint32_t N>
double FewOddRuleArea(double origin, double tie) {
  return AddFewEdgeAreas<N, 0>(gCheckEdges, origin, tie, 0);
}

/// OddRuleArea for a few corners. An edge whose reach does not meet e's lies wholly above or below
/// e's stretch of t, beyond the rounding of any place computed on it, so it offers no place and
/// never counts as left of e: taking it as well gives the same places, parities and sums.
double SmallOddRuleArea(uint32_t n, double origin, double tie) {
  switch (n) {
    case 3: return FewOddRuleArea<3>(origin, tie);
    case 4: return FewOddRuleArea<4>(origin, tie);
    case 5: return FewOddRuleArea<5>(origin, tie);
    case 6: return FewOddRuleArea<6>(origin, tie);
    default: break;
  }
  uint32_t edges[kAllPairsCorners];
  for (uint32_t f = 0; f < n; ++f) edges[f] = f;
  double area = 0;
  for (uint32_t e = 0; e < n; ++e) {
    area += gCheckEdges[e].low < gCheckEdges[e].high
                ? ListedEdgeArea(e, n, edges, n, origin, tie, ContourMagnitude(n), false)
                : 0;
  }
  return area;
}

// ---- The windowed measure ----------------------------------------------------------------------

/// From this many corners, and more later near spans than kWindowedPairs per corner, the edges are
/// taken by windows in s (WindowedOddRuleArea); below, the sweep over t alone costs less.
constexpr uint32_t kWindowedCorners = 128;
constexpr uint64_t kWindowedPairs = 4;

double gSLow[kTessCornerLimit];        ///< per edge: its least s
double gSHigh[kTessCornerLimit];       ///< its greatest s
double gWindowLow[kTessCornerLimit];   ///< its window in s
double gWindowHigh[kTessCornerLimit];
uint32_t gSpanPlace[kTessCornerLimit];  ///< its place in gSpans
double gReachLow[kTessCornerLimit];     ///< its span
double gReachHigh[kTessCornerLimit];
uint32_t gSpansBelow[kTessCornerLimit];  ///< per span place: the spans ending below its low end
uint32_t gSpansByHigh[kTessCornerLimit];  ///< span places by high end, while gSpansBelow is filled
/// How many spans FewEarlierReach has counted over for this contour, or ~0u once gSpansBelow is
/// filled.
uint32_t gSpansBelowAsked = 0;
/// Up to this many spans per span in all, FewEarlierReach counts over the spans; past it, all
/// places are counted at once by ordering the spans' high ends, which costs as much as many more.
constexpr uint32_t kSpansBelowCounted = 6;
uint32_t gCornerRanks[kTessCornerLimit];  ///< per corner: the place of its t in gCornerTs
uint32_t gForwardEnd[kTessCornerLimit];  ///< per span place: the end of the later spans near it
uint32_t gBySLow[kTessCornerLimit];
uint32_t gBySHigh[kTessCornerLimit];
uint32_t gByWindow[kTessCornerLimit];
/// Bundles found by a scan, before they are taken.
uint32_t gFoundBundles[kTessCornerLimit];

/// 1 when [low, high] meets [spanLow, spanHigh], else 0. The scans keep what they find by adding
/// this to a count instead of branching on it: on most contours either end alone holds about half
/// the time, so a branch on it is mispredicted often.
inline uint32_t MeetsSpan(double low, double high, double spanLow, double spanHigh) {
  return static_cast<uint32_t>(high >= spanLow) & static_cast<uint32_t>(low <= spanHigh);
}

/// A set of bundles in no order, each with the widest span of its members, so that those meeting a
/// stretch of t are found by one pass over packed values.
struct BundleSet {
  uint32_t bundles[kTessCornerLimit];
  double lows[kTessCornerLimit];
  double highs[kTessCornerLimit];
  uint32_t places[kTessCornerLimit];  ///< per bundle in the set, at its first member: its place
  uint32_t count;

  void Add(uint32_t first, double low, double high) {
    places[first] = count;
    bundles[count] = first;
    lows[count] = low;
    highs[count] = high;
    ++count;
  }
  void Remove(uint32_t first) {
    const uint32_t place = places[first];
    const uint32_t last = --count;
    bundles[place] = bundles[last];
    lows[place] = lows[last];
    highs[place] = highs[last];
    places[bundles[place]] = place;
  }
  /// Calls visit(bundle) for every bundle whose span meets [low, high], in the set's order.
  template <class Visit>
  void VisitMeeting(double low, double high, Visit visit) const {
    uint32_t *found = gFoundBundles;
    uint32_t foundCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
      found[foundCount] = bundles[i];
      foundCount += MeetsSpan(lows[i], highs[i], low, high);
    }
    for (uint32_t k = 0; k < foundCount; ++k) visit(found[k]);
  }
};

/// The bundles whose stretch of s holds the low end of the current window; and those of them that
/// are not in the cluster or at the hub, when there is one.
BundleSet gListed;
BundleSet gOthersListed;
double gBundleLow[kTessCornerLimit];  ///< per bundle, at its first member: its widest span
double gBundleHigh[kTessCornerLimit];
uint32_t gOtherBySLow[kTessCornerLimit];  ///< the bundles outside the cluster or hub, by least s

/// A bundle's stretch of s and widest span, kept in the order of a list of bundles, so that a run
/// of the list is searched and scanned over packed values.
struct BundleReach {
  double sLow, sHigh, low, high;
};
// MeetsBox loads each pair of ends at once.
static_assert(offsetof(BundleReach, sHigh) == offsetof(BundleReach, sLow) + sizeof(double) &&
                  offsetof(BundleReach, high) == offsetof(BundleReach, low) + sizeof(double),
              "the ends of a stretch lie side by side");
BundleReach gBySLowReach[kTessCornerLimit];  ///< per place of gBySLow
BundleReach gOtherReach[kTessCornerLimit];   ///< per place of gOtherBySLow
double gHighTree[2 * kTessCornerLimit];  ///< the greatest span high below each node, over places

/// The end of the run from place `first` of a list of bundles ordered by least s, whose values are
/// `reach`, of those whose least s is at most `s`. Searched from `first`: a window holds few on
/// most contours.
uint32_t BundlesFromUpTo(const BundleReach *reach, uint32_t first, uint32_t end, double s) {
  auto below = [reach, s](uint32_t i) { return reach[i].sLow <= s; };
  return GallopFirstFailing(first, end, first, below);
}
/// Orders the `count` edges of `list`, given by ascending index, by `values` and then by index.
void OrderEdgesBy(uint32_t *list, uint32_t count, const double *values) {
  for (uint32_t i = 0; i < count; ++i) {
    gOrderKeys[0][i] = OrderKey(values[list[i]]);
    gOrderItems[0][i] = list[i];
  }
  const uint32_t *ordered = gOrderItems[OrderEntries(count)];
  for (uint32_t i = 0; i < count; ++i) list[i] = ordered[i];
}

// ---- Orders from ranks ----
// Most orders the windows need follow from the order of the corners' s or t values: an edge's
// least s is that of one of its corners, and the other values differ from a corner's by far less
// than most corners lie apart. Those are ordered by the rank of that corner, and then by their own
// values where those differ from it, instead of by byte passes each.

/// Orders the n corners of gPlanePoints by their t (`byT`) or their s, ties by index, as
/// OrderEntries does; returns which of gOrderKeys and gOrderItems holds the order.
uint32_t OrderCorners(uint32_t n, bool byT) {
  for (uint32_t i = 0; i < n; ++i) {
    gOrderKeys[0][i] = OrderKey(byT ? gPlanePoints[i].t : gPlanePoints[i].s);
    gOrderItems[0][i] = i;
  }
  return OrderEntries(n);
}

uint32_t gCornerSRanks[kTessCornerLimit];  ///< per corner: the place of its s among the distinct s
uint32_t gItemRanks[kTessCornerLimit];
uint32_t gRankStarts[kTessCornerLimit + 1];
uint32_t gRankOrdered[kTessCornerLimit];

/// Fills gCornerSRanks for the n corners of gPlanePoints, equal values alike (both zeros too), and
/// returns the number of distinct values.
uint32_t RankCornerS(uint32_t n) {
  const uint32_t sorted = OrderCorners(n, false);
  const uint64_t *keys = gOrderKeys[sorted];
  const uint32_t *corners = gOrderItems[sorted];
  uint32_t rank = 0;
  for (uint32_t i = 0; i < n; ++i) {
    rank += i != 0 && keys[i] != keys[i - 1];
    gCornerSRanks[corners[i]] = rank;
  }
  return rank + 1;
}

/// Orders the `count` items of `list` by rankOf(item), a rank below `ranks`, items of one rank in
/// their given order.
template <class RankOf>
void OrderByRank(uint32_t *list, uint32_t count, uint32_t ranks, RankOf rankOf) {
  for (uint32_t r = 0; r <= ranks; ++r) gRankStarts[r] = 0;
  for (uint32_t k = 0; k < count; ++k) {
    gItemRanks[k] = rankOf(list[k]);
    ++gRankStarts[gItemRanks[k] + 1];
  }
  for (uint32_t r = 0; r < ranks; ++r) gRankStarts[r + 1] += gRankStarts[r];
  for (uint32_t k = 0; k < count; ++k) gRankOrdered[gRankStarts[gItemRanks[k]]++] = list[k];
  for (uint32_t k = 0; k < count; ++k) list[k] = gRankOrdered[k];
}

/// An item and its value, ordered by the value and then by the item.
struct ValueItem {
  double value;
  uint32_t item;
};
struct ValueItemLess {
  bool operator()(const ValueItem &a, const ValueItem &b) const {
    return a.value < b.value || (a.value == b.value && a.item < b.item);
  }
};
ValueItem gValueItems[kTessCornerLimit];
double gSuffixLeast[kTessCornerLimit + 1];

/// Runs longer than this are not ordered by comparisons: byte passes over all cost less.
constexpr uint32_t kLongestNearRun = 1024;
/// Runs at least this long are ordered by byte passes of their own: comparisons of values that
/// follow no pattern are mispredicted about every other time.
constexpr uint32_t kNearRunByBytes = 128;

/// Orders entries [first, end) of gValueItems by value and then by item, as ValueItemLess does;
/// only their items are kept. Returns false, with the entries as they were, when many share a
/// value.
bool OrderNearRunByBytes(uint32_t first, uint32_t end) {
  for (uint32_t i = first; i < end; ++i) {
    gOrderKeys[0][i] = OrderKey(gValueItems[i].value);
    gOrderItems[0][i] = gValueItems[i].item;
  }
  const uint32_t from = PassBytes<4, 8>(0, first, end);
  uint64_t *keys = gOrderKeys[from];
  uint32_t *items = gOrderItems[from];
  uint32_t runStart = first;
  for (uint32_t i = first + 1; i <= end; ++i) {
    if (i < end && (keys[i] >> 32) == (keys[runStart] >> 32)) continue;
    if (i - runStart > 1) OrderSharedHigh(from, runStart, i);
    runStart = i;
  }
  // Equal values by item: the passes kept them in their given order.
  uint32_t tieStart = first;
  for (uint32_t i = first + 1; i <= end; ++i) {
    if (i < end && keys[i] == keys[tieStart]) continue;
    if (i - tieStart > kFewSharedHigh) return false;
    for (uint32_t j = tieStart + 1; j < i; ++j) {
      const uint32_t item = items[j];
      uint32_t k = j;
      for (; k > tieStart && items[k - 1] > item; --k) items[k] = items[k - 1];
      items[k] = item;
    }
    tieStart = i;
  }
  for (uint32_t i = first; i < end; ++i) gValueItems[i].item = items[i];
  return true;
}

/// Orders the `count` items of `list` by value(item), a finite value, and then by item. The list
/// stands ordered by values close to the items' own, so it is cut wherever every value before lies
/// below every value after, and only the runs between cuts are ordered. Returns false, with the
/// list as it was, when a run is longer than kLongestNearRun.
template <class Value>
bool OrderByNearValues(uint32_t *list, uint32_t count, Value value) {
  for (uint32_t k = 0; k < count; ++k) gValueItems[k] = ValueItem{value(list[k]), list[k]};
  gSuffixLeast[count] = HUGE_VAL;
  for (uint32_t k = count; k > 0; --k) {
    const double v = gValueItems[k - 1].value;
    gSuffixLeast[k - 1] = v < gSuffixLeast[k] ? v : gSuffixLeast[k];
  }
  double greatest = -HUGE_VAL;
  uint32_t start = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const double v = gValueItems[k].value;
    greatest = v > greatest ? v : greatest;
    if (k - start >= kLongestNearRun) return false;
    if (!(greatest < gSuffixLeast[k + 1])) continue;
    if (k + 1 - start < kNearRunByBytes || !OrderNearRunByBytes(start, k + 1)) {
      if (k > start) Sort<ValueItem, ValueItemLess>(gValueItems + start, gValueItems + k + 1);
    }
    start = k + 1;
  }
  for (uint32_t k = 0; k < count; ++k) list[k] = gValueItems[k].item;
  return true;
}

/// The span places from 0 whose gForwardEnd is filled.
uint32_t gForwardEndsFilled = 0;
/// How often ForwardEnd searched for an end not filled, for this contour.
uint32_t gForwardEndSearches = 0;

/// Fills gForwardEnd from span place `k` of the n spans on, as FillForwardEnds does, and returns
/// how many later spans they hold, stopping past `enough` in all.
uint64_t FillForwardEndsFrom(uint32_t n, uint32_t k, uint64_t enough) {
  uint64_t pairs = 0;
  uint32_t end = k == 0 ? 1 : gForwardEnd[k - 1];
  for (; k < n && pairs <= enough; ++k) {
    const double high = gCheckEdges[gSpans[k].edge].high;
    // From the previous end, which lies close on most contours.
    end = GallopFirstFailing(k + 1, n, end, [high](uint32_t j) { return gSpans[j].low <= high; });
    gForwardEnd[k] = end;
    pairs += end - k - 1;
  }
  gForwardEndsFilled = k;
  return pairs;
}

/// For each span place k, the end of the run of later spans that start by its edge's high t: the
/// later spans the sweep over t takes as near. Returns how many there are in all, about half the
/// near pairs, or a count past kWindowedPairs per span, where it stops: the windows then take the
/// sweep's near edges for few places, and ForwardEnd finds the others' ends when asked.
uint64_t FillForwardEnds(uint32_t n) {
  gForwardEndSearches = 0;
  return FillForwardEndsFrom(n, 0, kWindowedPairs * n);
}

/// A search for an end from its own place costs about this many times a fill of one from the one
/// before.
constexpr uint32_t kForwardEndSearchCost = 4;

/// The end that FillForwardEnds gives span place `place` of the n spans. Once the searches for
/// ends not filled have cost as much as filling the rest, the rest are filled.
uint32_t ForwardEnd(uint32_t n, uint32_t place) {
  if (place < gForwardEndsFilled) return gForwardEnd[place];
  if (++gForwardEndSearches * kForwardEndSearchCost > n - gForwardEndsFilled) {
    FillForwardEndsFrom(n, gForwardEndsFilled, ~uint64_t{0});
    return gForwardEnd[place];
  }
  const double high = gCheckEdges[gSpans[place].edge].high;
  return GallopFirstFailing(place + 1, n, place + 1,
                            [high](uint32_t j) { return gSpans[j].low <= high; });
}

/// Fills gSpansBelow for the n spans of gSpans: the lows ascend with the places, so the spans
/// ending below each low end are a run of them ordered by high end that grows with the place.
void FillSpansBelow(uint32_t n) {
  // By the rank of the edge's high end, then by the span's own high end, unless many edges share
  // a high end: their spans' ends then lie close together in long runs.
  uint32_t *byHigh = gSpansByHigh;
  for (uint32_t k = 0; k < n; ++k) byHigh[k] = k;
  bool ordered = 2 * gCornerTCount >= n;
  if (ordered) {
    OrderByRank(byHigh, n, gCornerTCount, [](uint32_t k) { return gTPlaces[1][gSpans[k].edge]; });
    ordered = OrderByNearValues(byHigh, n, [](uint32_t k) { return gSpans[k].high; });
  }
  if (!ordered) {
    for (uint32_t k = 0; k < n; ++k) {
      gOrderKeys[0][k] = OrderKey(gSpans[k].high);
      gOrderItems[0][k] = k;
    }
    const uint32_t *byKey = gOrderItems[OrderEntries(n)];
    for (uint32_t k = 0; k < n; ++k) byHigh[k] = byKey[k];
  }
  uint32_t below = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const double low = gSpans[k].low;
    while (below < n && gSpans[byHigh[below]].high < low) ++below;
    gSpansBelow[k] = below;
  }
}

/// Whether fewer than `limit` of the spans before place `place` of the n spans of gSpans reach
/// its low end: all earlier spans but those ending below it. The windows ask it only for edges the
/// grid does not serve, on most contours a few or none. Counted from the nearest earlier span
/// down, as those reaching lie mostly close before it: where many reach, the count passes the
/// limit after a few.
bool FewEarlierReach(uint32_t n, uint32_t place, uint32_t limit) {
  if (gSpansBelowAsked == ~0u) return place - gSpansBelow[place] < limit;
  // A later span starts at or above this one's low end, and ends at or above its own start.
  const double low = gSpans[place].low;
  uint32_t reaching = 0;
  uint32_t k = place;
  while (k > 0 && reaching < limit) {
    --k;
    reaching += static_cast<uint32_t>(!(gSpans[k].high < low));
  }
  gSpansBelowAsked += place - k;
  if (gSpansBelowAsked > kSpansBelowCounted * n) {
    FillSpansBelow(n);
    gSpansBelowAsked = ~0u;
  }
  return reaching < limit;
}

/// Whether every corner and the tie are finite and far below overflow: the windows order values
/// that must compare, and their bounds hold only while differences and products stay finite.
bool ContourFitsWindows(uint32_t n, double tie, double magnitude) {
  double sum = tie - tie;
  for (uint32_t f = 0; f < n; ++f) {
    const PlanePoint p = gPlanePoints[f];
    sum += (p.s - p.s) + (p.t - p.t);
  }
  return sum == 0 && magnitude <= 1e150 && tie <= 1e150;
}

constexpr uint32_t kNoEdge = ~0u;

uint32_t gBundleFirst[kTessCornerLimit];  ///< per edge: the lowest index of its bundle
uint32_t gBundleNext[kTessCornerLimit];   ///< the next member by index, or kNoEdge
unsigned char gBundleOdd[kTessCornerLimit];  ///< the parity of the members before it

/// A hash of a place by value: both zeros alike.
uint32_t PlaceHash(PlanePoint p) {
  const double s = p.s == 0 ? 0.0 : p.s;
  const double t = p.t == 0 ? 0.0 : p.t;
  uint64_t a = 0;
  uint64_t b = 0;
  memcpy(&a, &s, sizeof a);
  memcpy(&b, &t, sizeof b);
  auto mix = [](uint64_t h) {
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
  };
  return static_cast<uint32_t>(mix(a ^ mix(b)));
}

/// An edge's two corners, the lower one first by s then t.
struct CornerKey {
  double s0, t0, s1, t1;
};

/// Whether two edges' corners compare equal, both zeros alike.
inline bool SameCorners(const CornerKey &a, const CornerKey &b) {
  return a.s0 == b.s0 && a.t0 == b.t0 && a.s1 == b.s1 && a.t1 == b.t1;
}

CornerKey gCornerKeys[kTessCornerLimit];
uint32_t gCornerHashes[kTessCornerLimit];  ///< per corner: PlaceHash of its place
/// A table of twice the edges or more: per slot the latest edge whose corners hash there, or
/// kNoEdge.
uint32_t gCornerSlots[2 * kTessCornerLimit];

/// Groups the n edges into bundles when `bundled` (each edge alone otherwise), and lists the first
/// member of each bundle in gBySLow and gBySHigh, by index. Returns the number of bundles.
/// Edges whose corners compare equal are taken by index, and each is joined to the one before it
/// when their corners are equal bit for bit: only such corners make one bundle.
uint32_t FillBundles(uint32_t n, bool bundled) {
  for (uint32_t f = 0; f < n; ++f) {
    gBundleFirst[f] = f;
    gBundleNext[f] = kNoEdge;
    gBundleOdd[f] = 0;
  }
  if (bundled) {
    uint32_t size = 1;
    while (size < 2 * n) size *= 2;
    for (uint32_t i = 0; i < size; ++i) gCornerSlots[i] = kNoEdge;
    // Each corner is hashed once: edge f runs from corner f to corner f + 1.
    for (uint32_t i = 0; i < n; ++i) gCornerHashes[i] = PlaceHash(gPlanePoints[i]);
    for (uint32_t f = 0; f < n; ++f) {
      const CheckEdge &edge = gCheckEdges[f];
      const bool fromFirst =
          edge.from.s < edge.to.s || (edge.from.s == edge.to.s && edge.from.t < edge.to.t);
      const PlanePoint first = fromFirst ? edge.from : edge.to;
      const PlanePoint second = fromFirst ? edge.to : edge.from;
      const CornerKey key{first.s, first.t, second.s, second.t};
      gCornerKeys[f] = key;
      const uint32_t fromHash = gCornerHashes[f];
      const uint32_t toHash = gCornerHashes[f + 1 == n ? 0 : f + 1];
      const uint32_t firstHash = fromFirst ? fromHash : toHash;
      const uint32_t secondHash = fromFirst ? toHash : fromHash;
      uint32_t slot = (firstHash ^ (secondHash * 0x9E3779B9u)) & (size - 1);
      while (gCornerSlots[slot] != kNoEdge && !SameCorners(gCornerKeys[gCornerSlots[slot]], key)) {
        slot = (slot + 1) & (size - 1);
      }
      const uint32_t a = gCornerSlots[slot];
      gCornerSlots[slot] = f;
      if (a == kNoEdge || memcmp(&gCornerKeys[a], &key, sizeof key) != 0) continue;
      gBundleFirst[f] = gBundleFirst[a];
      gBundleNext[a] = f;
      gBundleOdd[f] = gBundleOdd[a] ^ 1;
    }
  }
  uint32_t bundles = 0;
  for (uint32_t f = 0; f < n; ++f) {
    if (gBundleFirst[f] != f) continue;
    gBySLow[bundles] = f;
    gBySHigh[bundles] = f;
    ++bundles;
  }
  return bundles;
}

/// Fills gHighTree over the n spans of gSpans, with `leaves` leaves, a power of two from n.
void BuildHighTree(uint32_t n, uint32_t leaves) {
  for (uint32_t k = 0; k < leaves; ++k) gHighTree[leaves + k] = k < n ? gSpans[k].high : -HUGE_VAL;
  for (uint32_t node = leaves - 1; node > 0; --node) {
    const double below = gHighTree[2 * node];
    const double above = gHighTree[2 * node + 1];
    gHighTree[node] = below > above ? below : above;
  }
}

/// Lists, from the spans at places [first, first + size) of the tree node `node`, those before
/// place `end` that reach t = `low`, as the sweep over t keeps them active, and whose stretch of s
/// meets [windowLow, windowHigh].
void ListEarlierNear(uint32_t node, uint32_t first, uint32_t size, uint32_t end, double low,
                     double windowLow, double windowHigh, uint32_t *count) {
  if (first >= end || !(gHighTree[node] >= low)) return;
  if (size == 1) {
    const uint32_t f = gSpans[first].edge;
    gNearEdges[*count] = f;
    *count += MeetsSpan(gSLow[f], gSHigh[f], windowLow, windowHigh);
    return;
  }
  const uint32_t half = size / 2;
  ListEarlierNear(2 * node, first, half, end, low, windowLow, windowHigh, count);
  ListEarlierNear(2 * node + 1, first + half, half, end, low, windowLow, windowHigh, count);
}


double gCornerOffsets[kTessCornerLimit];  ///< per corner: a bound on its offset from the line

/// Marks the members of the cluster along the line of edge `line` among the n edges, as
/// FindCluster tells, and returns how many there are.
uint32_t MarkMembers(uint32_t n, uint32_t line, double tie, double magnitude) {
  const CheckEdge *edges = gCheckEdges;
  for (uint32_t i = 0; i < gCluster.count; ++i) gApart[gCluster.members[i]] = 0;
  gCluster.count = 0;
  const CheckEdge &l = edges[line];
  if (!(l.low < l.high)) return 0;
  const double slope = l.ds / l.dt;
  if (!(slope <= 8 && slope >= -8)) return 0;
  // An offset below is computed within 60 units of rounding of the magnitude.
  const double rounding = 4e-14 * magnitude + 1e-300;
  const double quarter = tie / 4;
  // The edges whose corners lie near the line, and the stretch of t of those corners, taken as
  // the offsets are computed: most edges fail them, and their records are not read.
  double low = HUGE_VAL;
  double high = -HUGE_VAL;
  uint32_t nearEdges = 0;
  auto takeEdge = [&](uint32_t f) {
    const CheckEdge &edge = edges[f];
    if (edge.low < edge.high) {
      low = edge.low < low ? edge.low : low;
      high = edge.high > high ? edge.high : high;
      ++nearEdges;
    }
  };
  bool lastNear = false;
  for (uint32_t i = 0; i < n; ++i) {
    const PlanePoint c = gPlanePoints[i];
    const double offset = c.s - (l.from.s + (c.t - l.from.t) * slope);
    // rounding - offset is rounding + |offset| for a negative offset, bit for bit.
    gCornerOffsets[i] = rounding + std::fabs(offset);
    const bool near = gCornerOffsets[i] <= quarter;
    if (near & lastNear) takeEdge(i - 1);
    lastNear = near;
  }
  if (lastNear && gCornerOffsets[0] <= quarter) takeEdge(n - 1);
  // Every member is among those edges: too few make no cluster.
  if (nearEdges < kClusterEdges) return 0;
  // Those whose line stays near it over that stretch.
  for (uint32_t f = 0; f < n; ++f) {
    const uint32_t next = f + 1 == n ? 0 : f + 1;
    if (gCornerOffsets[f] > quarter || gCornerOffsets[next] > quarter) continue;
    const CheckEdge &edge = edges[f];
    if (!(edge.low < edge.high)) continue;
    // A later member of a bundle decides as its first one, taken before it: the same two corners
    // bit for bit give the same offsets, the same slope (a reversed edge negates both ds and dt)
    // and the same test at either corner.
    const uint32_t first = gBundleFirst[f];
    if (first != f) {
      if (gApart[first]) {
        gApart[f] = 1;
        gCluster.Add(f);
      }
      continue;
    }
    const double own = edge.ds / edge.dt;
    if (!(own <= 16 && own >= -16)) continue;
    const double apart = (own < slope ? slope - own : own - slope) +
                         1e-15 * ((own < 0 ? -own : own) + (slope < 0 ? -slope : slope));
    // The line's distance from the cluster's, measured from either corner: from the nearer of
    // the two bounds, so that an edge and its reverse decide alike.
    auto within = [&](uint32_t corner) {
      const double t = gPlanePoints[corner].t;
      const double reach = (high - t > t - low ? high - t : t - low) * (1 + 1e-12);
      return gCornerOffsets[corner] + apart * reach <= quarter;
    };
    if (within(f) || within(next)) {
      gApart[f] = 1;
      gCluster.Add(f);
    }
  }
  return gCluster.count;
}

unsigned char gClusterTMarks[kTessCornerLimit];  ///< per ordered corner t value: a member ends there

/// Whether two edges run between the same two places, bit for bit, in the same direction.
inline bool SameEnds(const CheckEdge &a, const CheckEdge &b) {
  return memcmp(&a.from, &b.from, sizeof a.from) == 0 && memcmp(&a.to, &b.to, sizeof a.to) == 0;
}

/// Lines tried for a cluster: those of the edges with the longest stretches of t.
constexpr uint32_t kClusterLines = 4;

/// The members of the best line so far, by index, kept while another line is tried.
uint32_t gBestMembers[kTessCornerLimit];

/// Finds the cluster among the n edges, when one is worth taking, and prepares what its members'
/// measure needs; gCornerTs and gTPlaces are set. The line is that of one of the edges with the
/// longest stretches of t, no shallower than 1 in 8, the one with the most members. Its members
/// are the edges of a slope within 16 whose corners lie within a quarter of the tie of that line,
/// in s at their t, and whose own line stays within a quarter of it over the stretch of t of all
/// such corners: two members' lines then lie within half the tie of each other, and every member
/// corner within half the tie of a member's line, wherever both are measured. The bounds allow
/// for the rounding of every value computed, which `margin` dwarfs, and ask for a tie of many
/// margins. Returns the number of members.
uint32_t FindCluster(uint32_t n, double tie, double margin, double magnitude) {
  const CheckEdge *edges = gCheckEdges;
  for (uint32_t f = 0; f < n; ++f) gApart[f] = 0;
  gCluster.count = 0;
  if (!(tie > 16 * margin)) return 0;
  uint32_t lines[kClusterLines];
  double stretches[kClusterLines];  // theirs, kept along with them
  uint32_t lineCount = 0;
  for (uint32_t f = 0; f < n; ++f) {
    const double stretch = edges[f].high - edges[f].low;
    uint32_t k = lineCount < kClusterLines ? lineCount++ : kClusterLines;
    while (k > 0 && stretches[k - 1] < stretch) {
      if (k < kClusterLines) {
        lines[k] = lines[k - 1];
        stretches[k] = stretches[k - 1];
      }
      --k;
    }
    if (k < kClusterLines) {
      lines[k] = f;
      stretches[k] = stretch;
    }
  }
  uint32_t best = 0;
  uint32_t most = 0;
  uint32_t marked = kNoEdge;  // the line whose members are marked now
  bool kept = false;          // whether gBestMembers holds the best line's members
  for (uint32_t k = 0; k < lineCount; ++k) {
    // A line with the same two corners as one tried before has its members, and no more of them.
    bool tried = false;
    for (uint32_t j = 0; j < k; ++j) tried = tried || SameEnds(edges[lines[j]], edges[lines[k]]);
    if (tried) continue;
    if (marked == best && most != 0 && !kept) {
      // The best line's members are kept before another line's are marked: copying them back
      // costs less than marking them again.
      memcpy(gBestMembers, gCluster.members, most * sizeof gBestMembers[0]);
      kept = true;
    }
    const uint32_t members = MarkMembers(n, lines[k], tie, magnitude);
    marked = lines[k];
    if (members > most) {
      most = members;
      best = lines[k];
      kept = false;
    }
  }
  if (most < kClusterEdges) {
    for (uint32_t i = 0; i < gCluster.count; ++i) gApart[gCluster.members[i]] = 0;
    gCluster.count = 0;
    return 0;
  }
  if (marked != best) {
    // The same members, in the same order, as marking the best line again gives.
    for (uint32_t i = 0; i < gCluster.count; ++i) gApart[gCluster.members[i]] = 0;
    gCluster.count = 0;
    for (uint32_t i = 0; i < most; ++i) {
      gApart[gBestMembers[i]] = 1;
      gCluster.Add(gBestMembers[i]);
    }
  }
  // The members' corner t values, each once, in order: those of the ordered corner t values that
  // a member ends at. Equal values are one there, as they are here.
  for (uint32_t r = 0; r < gCornerTCount; ++r) gClusterTMarks[r] = 0;
  for (uint32_t i = 0; i < gCluster.count; ++i) {
    gClusterTMarks[gTPlaces[0][gCluster.members[i]]] = 1;
    gClusterTMarks[gTPlaces[1][gCluster.members[i]]] = 1;
  }
  gClusterTCount = 0;
  for (uint32_t r = 0; r < gCornerTCount; ++r) {
    gClusterTs[gClusterTCount] = gCornerTs[r];
    gClusterTCount += gClusterTMarks[r];
  }
  gCluster.Index();
  gLastReaching.valid = false;
  return gCluster.count;
}

// ---- A grid of bundles ----
// The windows find an edge's near bundles among those whose stretch of s meets its window, and
// keep those whose span meets its own: on a contour wound around itself (a spiral) most of them
// lie far off in t. A grid over s and t holds each bundle in the cells its box of stretch and span
// covers, so that the bundles whose box meets the window and span are found among those of a few
// cells. Cells are numbered by a rounded value that never decreases as s or t grows, so that two
// boxes that meet share a cell whatever the rounding. Bundles covering many cells are kept apart
// and scanned for every edge. With a hub or a cluster, the bundles outside it have a grid of
// their own, asked for the members' near bundles: a member's window and span may cover many cells,
// but each row of cells holds its bundles in one run, so a query costs a step per row and a visit
// per bundle offered.

constexpr uint32_t kGridSide = 64;
constexpr uint32_t kGridCellsPerBundle = 16;  ///< a bundle covering more cells is kept apart
constexpr uint32_t kGridEntries = kGridCellsPerBundle * kTessCornerLimit;

/// The bundles of a list by cell: cell (i, j), i across s and j across t, is number j * side + i.
struct BundleGrid {
  const BundleReach *reach;  ///< per place of the list: the bundle's stretch of s and span
  const uint32_t *list;      ///< per place: the bundle's first member
  double sLow, sScale, tLow, tScale;  ///< a cell's number across is (value - low) * scale
  uint32_t side, sideT;               ///< cells across s and across t
  /// Per cell, the number of entries before it: the cells' counts, by which a query is priced.
  uint32_t cellStart[kGridSide * kGridSide + 1];
  /// The entries: per cell, the place * 2 of each bundle whose box covers it, plus kLaterColumn
  /// where the cell is not in the first column of the box. Those of the boxes' first rows come
  /// first, cell by cell, then those of their later rows: firstRows[c] and laterRows[c] tell where
  /// cell c's start.
  uint32_t entries[kGridEntries];
  uint32_t firstRows[kGridSide * kGridSide + 1];
  uint32_t laterRows[kGridSide * kGridSide + 1];
  uint32_t wide[kTessCornerLimit];    ///< places of the bundles kept apart
  uint32_t wideCount;
  bool usable;

  static constexpr uint32_t kLaterColumn = 1;

  static uint32_t Cell(double value, double low, double scale, uint32_t cells) {
    const double c = (value - low) * scale;
    if (!(c >= 1)) return 0;
    return c < static_cast<double>(cells) ? static_cast<uint32_t>(c) : cells - 1;
  }
  uint32_t CellS(double s) const { return Cell(s, sLow, sScale, side); }
  uint32_t CellT(double t) const { return Cell(t, tLow, tScale, sideT); }
};

BundleGrid gGrid;        ///< over gBySLow
BundleGrid gOthersGrid;  ///< over gOtherBySLow, the bundles outside the cluster or hub
bool gOthersGridBuilt = false;
uint32_t gGridCounts[(kGridSide + 1) * (kGridSide + 1)];
uint32_t gGridFirstCounts[(kGridSide + 1) * (kGridSide + 1)];
/// Per cell, while a grid is filled: its next entry of the boxes' first rows and of later rows.
uint32_t gGridNext[kGridSide * kGridSide];
uint32_t gGridNextLater[kGridSide * kGridSide];
/// Per place, while a grid is filled: the first and last cells across s and t of its bundle's box,
/// a byte each, or kWideBox for a bundle kept apart.
uint32_t gGridBoxes[kTessCornerLimit];
constexpr uint32_t kWideBox = ~0u;

/// The cells a query's window and span meet: columns s0 to s1 and rows t0 to t1.
struct GridQuery {
  uint32_t s0, s1, t0, t1;
};

GridQuery QueryCells(const BundleGrid &grid, double windowLow, double windowHigh, double low,
                     double high) {
  return GridQuery{grid.CellS(windowLow), grid.CellS(windowHigh), grid.CellT(low),
                   grid.CellT(high)};
}

/// Fills the cells of `grid`, whose list, values and scales are set, from its `count` bundles,
/// and makes it usable.
void FillGridCells(BundleGrid *to, uint32_t count) {
  BundleGrid &grid = *to;
  const BundleReach *reach = grid.reach;
  const uint32_t sideS = grid.side;
  const uint32_t sideT = grid.sideT;
  const uint32_t cells = sideS * sideT;
  // Each box adds one at its corner cell and takes one off past each far side, in a table one cell
  // wider each way: the sums over rows and columns then give each cell's count, with no step that
  // depends on a box's size. Its first row alone goes the same way along the row in a second
  // table.
  const uint32_t across = sideS + 1;
  for (uint32_t c = 0; c < across * (sideT + 1); ++c) {
    gGridCounts[c] = 0;
    gGridFirstCounts[c] = 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const BundleReach &r = reach[i];
    const uint32_t s0 = grid.CellS(r.sLow);
    const uint32_t s1 = grid.CellS(r.sHigh);
    const uint32_t t0 = grid.CellT(r.low);
    const uint32_t t1 = grid.CellT(r.high);
    if ((s1 - s0 + 1) * (t1 - t0 + 1) > kGridCellsPerBundle) {
      grid.wide[grid.wideCount++] = i;
      gGridBoxes[i] = kWideBox;
      continue;
    }
    gGridBoxes[i] = s0 | s1 << 8 | t0 << 16 | t1 << 24;
    ++gGridCounts[t0 * across + s0];
    --gGridCounts[t0 * across + s1 + 1];
    --gGridCounts[(t1 + 1) * across + s0];
    ++gGridCounts[(t1 + 1) * across + s1 + 1];
    ++gGridFirstCounts[t0 * across + s0];
    --gGridFirstCounts[t0 * across + s1 + 1];
  }
  // Down the columns, then along each row with the cell starts.
  for (uint32_t t = 1; t < sideT; ++t) {
    for (uint32_t c = 0; c < sideS; ++c) {
      gGridCounts[t * across + c] += gGridCounts[(t - 1) * across + c];
    }
  }
  uint32_t sum = 0;
  uint32_t firstSum = 0;
  for (uint32_t t = 0; t < sideT; ++t) {
    uint32_t rowCount = 0;
    uint32_t rowFirst = 0;
    for (uint32_t c = 0; c < sideS; ++c) {
      rowCount += gGridCounts[t * across + c];
      rowFirst += gGridFirstCounts[t * across + c];
      grid.cellStart[t * sideS + c] = sum;
      grid.firstRows[t * sideS + c] = firstSum;
      sum += rowCount;
      firstSum += rowFirst;
      // The later rows' counts, kept for their starts below.
      gGridCounts[t * across + c] = rowCount - rowFirst;
    }
  }
  grid.cellStart[cells] = sum;
  grid.firstRows[cells] = firstSum;
  uint32_t laterSum = firstSum;
  for (uint32_t t = 0; t < sideT; ++t) {
    for (uint32_t c = 0; c < sideS; ++c) {
      grid.laterRows[t * sideS + c] = laterSum;
      laterSum += gGridCounts[t * across + c];
    }
  }
  grid.laterRows[cells] = laterSum;
  for (uint32_t c = 0; c < cells; ++c) {
    gGridNext[c] = grid.firstRows[c];
    gGridNextLater[c] = grid.laterRows[c];
  }
  // The same cells again, from their numbers kept above, as one walk per box along its rows.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t box = gGridBoxes[i];
    if (box == kWideBox) continue;
    const uint32_t s0 = box & 255;
    const uint32_t s1 = (box >> 8) & 255;
    const uint32_t t0 = (box >> 16) & 255;
    const uint32_t t1 = box >> 24;
    const uint32_t boxCells = (s1 - s0 + 1) * (t1 - t0 + 1);
    uint32_t sAt = s0;
    uint32_t row = t0 * sideS;
    uint32_t *next = gGridNext;
    for (uint32_t k = 0; k < boxCells; ++k) {
      const uint32_t laterColumn = sAt != s0 ? BundleGrid::kLaterColumn : 0;
      grid.entries[next[row + sAt]++] = i * 2 | laterColumn;
      const bool rowEnds = sAt == s1;
      sAt = rowEnds ? s0 : sAt + 1;
      row += rowEnds ? sideS : 0;
      next = rowEnds ? gGridNextLater : next;
    }
  }
  grid.usable = true;
}

/// Fills `grid` from the `count` bundles of `list`, whose values are `reach`, with cells
/// `boxesPerCell` times as large as the boxes are on average. Leaves it unusable when their extent
/// gives no finite scale. Out of line: inlined into the windowed measure, it costs the measure's
/// loop its registers.
[[gnu::noinline]] void BuildBundleGrid(BundleGrid *to, const BundleReach *reach,
                                       const uint32_t *list, uint32_t count, double boxesPerCell) {
  BundleGrid &grid = *to;
  grid.reach = reach;
  grid.list = list;
  grid.usable = false;
  grid.wideCount = 0;
  if (count == 0) return;
  double sLow = HUGE_VAL, sHigh = -HUGE_VAL, tLow = HUGE_VAL, tHigh = -HUGE_VAL;
  double widths = 0;
  double heights = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const BundleReach &r = reach[i];
    const double s0 = r.sLow;
    const double s1 = r.sHigh;
    sLow = s0 < sLow ? s0 : sLow;
    sHigh = s1 > sHigh ? s1 : sHigh;
    tLow = r.low < tLow ? r.low : tLow;
    tHigh = r.high > tHigh ? r.high : tHigh;
    widths += s1 - s0;
    heights += r.high - r.low;
  }
  // Cells about as large as the boxes, so that most boxes cover a few.
  auto cellsAcross = [count, boxesPerCell](double extent, double sizes) {
    const double across = extent / (boxesPerCell * sizes / count);
    return across >= kGridSide ? kGridSide : across >= 1 ? static_cast<uint32_t>(across) : 1;
  };
  const uint32_t sideS = cellsAcross(sHigh - sLow, widths);
  const uint32_t sideT = cellsAcross(tHigh - tLow, heights);
  grid.side = sideS;
  grid.sideT = sideT;
  grid.sLow = sLow;
  grid.tLow = tLow;
  grid.sScale = sHigh > sLow ? sideS / (sHigh - sLow) : 0;
  grid.tScale = tHigh > tLow ? sideT / (tHigh - tLow) : 0;
  if (!(grid.sScale < HUGE_VAL && grid.tScale < HUGE_VAL)) return;
  FillGridCells(&grid, count);
}

/// Cells met by one query past which the grid is not asked.
constexpr uint32_t kGridQueryCells = 16;

/// How many bundles the grid offers for the window [windowLow, windowHigh] and span [low, high]
/// whose cells `query` holds, repeats included, or ~0u when the query meets more than `maxCells`
/// cells.
uint32_t GridCost(const BundleGrid &grid, GridQuery query, uint32_t maxCells) {
  const uint32_t s0 = query.s0;
  const uint32_t s1 = query.s1;
  const uint32_t t0 = query.t0;
  const uint32_t t1 = query.t1;
  if ((s1 - s0 + 1) * (t1 - t0 + 1) > maxCells) return ~0u;
  uint32_t cost = grid.wideCount;
  for (uint32_t t = t0; t <= t1; ++t) {
    cost += grid.cellStart[t * grid.side + s1 + 1] - grid.cellStart[t * grid.side + s0];
  }
  return cost;
}

/// Lists in gFoundBundles the place in the grid's list of every bundle whose stretch of s meets
/// [windowLow, windowHigh] and whose span meets [low, high], each once, in no particular order;
/// `query` holds their cells. Returns how many there are. Out of line, so that its loop keeps its
/// registers wherever it is asked.
/// A bundle is taken in the first of its cells that the walk meets, row by row and along each row:
/// the cell in the later of its box's and the query's first rows and the later of their first
/// columns. In the query's later rows only the entries of boxes' first rows are walked; in later
/// columns the others are passed over by their marks, without a branch: which of them come again
/// follows no pattern.
[[gnu::noinline]] uint32_t FindGridMeeting(BundleGrid *in, GridQuery query, double windowLow,
                                           double windowHigh, double low, double high) {
  BundleGrid &grid = *in;
  // Read once: the stores below could otherwise be taken to change them.
  const BundleReach *reach = grid.reach;
  const uint32_t *firstRows = grid.firstRows;
  const uint32_t *laterRows = grid.laterRows;
  const uint32_t *entries = grid.entries;
  const uint32_t side = grid.side;
  const uint32_t wideCount = grid.wideCount;
  auto meets = [&](uint32_t i) {
    const BundleReach &r = reach[i];
    return MeetsSpan(r.sLow, r.sHigh, windowLow, windowHigh) & MeetsSpan(r.low, r.high, low, high);
  };
  uint32_t *found = gFoundBundles;
  uint32_t foundCount = 0;
  for (uint32_t k = 0; k < wideCount; ++k) {
    found[foundCount] = grid.wide[k];
    foundCount += meets(grid.wide[k]);
  }
  const uint32_t s0 = query.s0;
  const uint32_t s1 = query.s1;
  const uint32_t t0 = query.t0;
  const uint32_t t1 = query.t1;
  // The cells of a row met lie next to each other: their bundles are one run of the entries, and
  // those of the query's first column end at firstEnd.
  auto walk = [&](const uint32_t *row) {
    const uint32_t firstEnd = row[s0 + 1];
    const uint32_t end = row[s1 + 1];
    for (uint32_t k = row[s0]; k < end; ++k) {
      const uint32_t entry = entries[k];
      const uint32_t i = entry / 2;
      const uint32_t later = k >= firstEnd ? BundleGrid::kLaterColumn : 0;
      found[foundCount] = i;
      foundCount += static_cast<uint32_t>((entry & later) == 0) & meets(i);
    }
  };
  if (t0 <= t1) walk(laterRows + t0 * side);
  for (uint32_t t = t0; t <= t1; ++t) walk(firstRows + t * side);
  return foundCount;
}

/// Calls take(first member) for every bundle that FindGridMeeting lists, in its order.
template <class Take>
void VisitGridMeeting(BundleGrid *in, GridQuery query, double windowLow, double windowHigh,
                      double low, double high, Take take) {
  const uint32_t count = FindGridMeeting(in, query, windowLow, windowHigh, low, high);
  const uint32_t *list = in->list;
  for (uint32_t k = 0; k < count; ++k) take(list[gFoundBundles[k]]);
}

// ---- A hub ----
// Where many edges end at one corner H, the hub, an edge e from it meets the others from it only
// there: each offers e at most its far corner, no crossing (H lies on e's line exactly), and lies
// on one side of e's line. Those going the other way in t, or along t = H.t, never reach a t of
// e's pieces and offer none of them. The others are ordered by slope: away from e's in that order
// they offer no place and are decided by their side of e at every piece, beyond the tie and the
// rounding, so that only a band around e's slope is measured one by one and the rest count by
// their far ends, as the cluster's members do.

/// At least this many edges at one corner make a hub worth its setup.
constexpr uint32_t kHubEdges = 64;
/// Members of a hub have slopes of at most this size, so that the slopes' rounding is bounded.
constexpr double kHubSlopeCap = 1048576;

ReachingMembers gHubUp;    ///< the members whose far end lies above the hub in t, by slope
ReachingMembers gHubDown;  ///< those whose far end lies below it
bool gHubOthersBuilt = false;  ///< whether gHubOthers holds this contour's; cleared by FindHub
double gHubUpSlopes[kTessCornerLimit];  ///< their slopes in that order
double gHubDownSlopes[kTessCornerLimit];
unsigned char gHubSide[kTessCornerLimit];  ///< per edge: 0, or 1 up and 2 down for a member
double gHubS = 0;                          ///< the hub's s
double gHubT = 0;                          ///< the hub's t
double gHubUpNearest = 0;    ///< a lower bound on the members' reach in t from the hub, up
double gHubDownNearest = 0;  ///< and down
double gEdgeSlopes[kTessCornerLimit];

PlanePoint gPlaceKeys[2 * kTessCornerLimit];  ///< a table of the corners' places
uint32_t gPlaceCounts[2 * kTessCornerLimit];  ///< and how many corners lie at each, 0 for a free slot
uint32_t gPlaceLast[2 * kTessCornerLimit];    ///< and the last of them by index

uint32_t gHubOrder[kTessCornerLimit];

/// The corners by ordered t value (gCornerRanks), by index within one, and where each value's run
/// starts.
uint32_t gCornersByT[kTessCornerLimit];
uint32_t gTRunStart[kTessCornerLimit + 1];

/// Up to this many corners sharing a t are grouped by s pair by pair; more go through a table.
constexpr uint32_t kFewSharingT = 16;

/// Takes in a place of `count` corners whose last by index is `last`: the place most corners
/// share wins, and of those the one whose last corner comes first, which is the corner at which
/// a count taken corner by corner in index order first reached the most.
inline void TakePlace(uint32_t count, uint32_t last, uint32_t *bestCount, uint32_t *best) {
  if (count > *bestCount || (count == *bestCount && last < *best)) {
    *bestCount = count;
    *best = last;
  }
}

/// TakePlace for every place of the `count` corners at `run`, which share their t and stand by
/// index.
void TakePlacesSharingT(const uint32_t *run, uint32_t count, uint32_t *bestCount, uint32_t *best) {
  const PlanePoint *points = gPlanePoints;
  const double s0 = points[run[0]].s;
  uint32_t same = 1;
  while (same < count && points[run[same]].s == s0) ++same;
  if (same == count) {
    // Mostly one place, as at a hub.
    TakePlace(count, run[count - 1], bestCount, best);
    return;
  }
  // Pair by pair over the corners of `few`, in index order.
  auto takeFew = [points, bestCount, best](const uint32_t *few, uint32_t fewCount) {
    for (uint32_t i = 0; i < fewCount; ++i) {
      const double s = points[few[i]].s;
      bool seen = false;
      for (uint32_t k = 0; k < i && !seen; ++k) seen = points[few[k]].s == s;
      if (seen) continue;
      uint32_t members = 0;
      uint32_t last = few[i];
      for (uint32_t k = i; k < fewCount; ++k) {
        if (points[few[k]].s != s) continue;
        ++members;
        last = few[k];
      }
      TakePlace(members, last, bestCount, best);
    }
  };
  if (count <= kFewSharingT) {
    takeFew(run, count);
    return;
  }
  // The place of the first corner and a few others, as at a hub with rim corners at its t: that
  // place at once, the others pair by pair. Each place has a last corner of its own, so that the
  // order in which places are taken does not change the one kept.
  uint32_t rest[kFewSharingT];
  uint32_t restCount = 0;
  uint32_t firstPlace = 0;
  uint32_t firstLast = run[0];
  for (uint32_t i = 0; i < count && restCount < kFewSharingT; ++i) {
    if (points[run[i]].s == s0) {
      ++firstPlace;
      firstLast = run[i];
    } else {
      rest[restCount++] = run[i];
    }
  }
  if (firstPlace + restCount == count) {
    TakePlace(firstPlace, firstLast, bestCount, best);
    takeFew(rest, restCount);
    return;
  }
  // By a table of twice their number or more, probed in turn.
  uint32_t size = 1;
  while (size < 2 * count) size *= 2;
  for (uint32_t i = 0; i < size; ++i) gPlaceCounts[i] = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const PlanePoint p = points[run[i]];
    uint32_t slot = PlaceHash(p) & (size - 1);
    while (gPlaceCounts[slot] != 0 && !(gPlaceKeys[slot].s == p.s)) slot = (slot + 1) & (size - 1);
    gPlaceKeys[slot] = p;
    ++gPlaceCounts[slot];
    gPlaceLast[slot] = run[i];
  }
  for (uint32_t i = 0; i < size; ++i) {
    if (gPlaceCounts[i] != 0) TakePlace(gPlaceCounts[i], gPlaceLast[i], bestCount, best);
  }
}

/// The place most of the n corners share, both s and t comparing equal: its corner count and the
/// corner at which a count taken corner by corner in index order first reached it. Corners that
/// share t share an ordered corner t value (gCornerRanks), so only those are compared. False, with
/// nothing found, when no t value is shared by `least` corners: no place is then shared by more.
bool MostSharedPlace(uint32_t n, uint32_t least, uint32_t *bestCount, uint32_t *best) {
  const uint32_t values = gCornerTCount;
  for (uint32_t r = 0; r <= values; ++r) gTRunStart[r] = 0;
  for (uint32_t i = 0; i < n; ++i) ++gTRunStart[gCornerRanks[i] + 1];
  uint32_t longest = 0;
  for (uint32_t r = 1; r <= values; ++r) longest = gTRunStart[r] > longest ? gTRunStart[r] : longest;
  if (longest < least) return false;
  for (uint32_t r = 0; r < values; ++r) gTRunStart[r + 1] += gTRunStart[r];
  for (uint32_t i = 0; i < n; ++i) gCornersByT[gTRunStart[gCornerRanks[i]]++] = i;
  // Each run's start moved to the next one's.
  *bestCount = 0;
  *best = 0;
  uint32_t start = 0;
  for (uint32_t r = 0; r < values; ++r) {
    const uint32_t end = gTRunStart[r];
    if (end - start == 1) {
      TakePlace(1, gCornersByT[start], bestCount, best);
    } else {
      TakePlacesSharingT(gCornersByT + start, end - start, bestCount, best);
    }
    start = end;
  }
  return true;
}

/// Up to this many runs of keys in order, OrderHubSlopes merges them instead of ordering anew.
constexpr uint32_t kHubSlopeRuns = 8;
uint64_t gHubSlopeKeys[kTessCornerLimit];
uint32_t gHubSlopeItems[kTessCornerLimit];

/// The first `count` items of gOrderItems[0] ordered by their keys in gOrderKeys[0], equal keys in
/// their given order, as OrderEntries orders them. The slopes of a hub's members, given by index,
/// mostly fall into a few runs ascending or descending: each descending run, strictly so, is
/// turned around, and the runs are merged one after another, the earlier run first at equal keys.
/// More runs are left to OrderEntries, whose order the turned runs do not change: they hold no
/// equal keys, and each stays before the next.
const uint32_t *OrderHubSlopes(uint32_t count) {
  uint64_t *keys = gOrderKeys[0];
  uint32_t *items = gOrderItems[0];
  uint32_t ends[kHubSlopeRuns];
  uint32_t runs = 0;
  for (uint32_t i = 0; i < count;) {
    uint32_t j = i + 1;
    if (j < count && keys[j] < keys[i]) {
      while (j < count && keys[j] < keys[j - 1]) ++j;
      for (uint32_t a = i, b = j - 1; a < b; ++a, --b) {
        const uint64_t key = keys[a];
        keys[a] = keys[b];
        keys[b] = key;
        const uint32_t item = items[a];
        items[a] = items[b];
        items[b] = item;
      }
    } else {
      while (j < count && keys[j] >= keys[j - 1]) ++j;
    }
    if (runs == kHubSlopeRuns) return gOrderItems[OrderEntries(count)];
    ends[runs++] = j;
    i = j;
  }
  if (runs <= 1) return items;
  // The runs merged so far stand in the output; each next one is merged with them into the other
  // buffer.
  uint64_t *fromKeys = keys;
  uint32_t *fromItems = items;
  uint64_t *toKeys = gHubSlopeKeys;
  uint32_t *toItems = gHubSlopeItems;
  for (uint32_t r = 1; r < runs; ++r) {
    const uint32_t middle = ends[r - 1];
    const uint32_t end = ends[r];
    uint32_t a = 0;
    uint32_t b = middle;
    uint32_t at = 0;
    while (a < middle && b < end) {
      const bool earlier = fromKeys[a] <= fromKeys[b];
      const uint32_t k = earlier ? a++ : b++;
      toKeys[at] = fromKeys[k];
      toItems[at++] = fromItems[k];
    }
    for (; a < middle; ++a, ++at) {
      toKeys[at] = fromKeys[a];
      toItems[at] = fromItems[a];
    }
    for (; b < end; ++b, ++at) {
      toKeys[at] = fromKeys[b];
      toItems[at] = fromItems[b];
    }
    // The rest, not merged yet, moves along unchanged.
    for (uint32_t k = end; k < count; ++k) {
      toKeys[k] = fromKeys[k];
      toItems[k] = fromItems[k];
    }
    uint64_t *keysNow = fromKeys;
    uint32_t *itemsNow = fromItems;
    fromKeys = toKeys;
    fromItems = toItems;
    toKeys = keysNow;
    toItems = itemsNow;
  }
  return fromItems;
}

/// Finds the corner that the most edges of the n end at and, when enough do, its members: the
/// edges from it with a slope of at most kHubSlopeCap, by side and slope; they are marked in
/// `special`. gCornerTs, gCornerRanks and gTPlaces are set. Returns the number of members.
uint32_t FindHub(uint32_t n, unsigned char *special) {
  const CheckEdge *edges = gCheckEdges;
  for (uint32_t f = 0; f < n; ++f) gHubSide[f] = 0;
  gHubUp.count = 0;
  gHubDown.count = 0;
  gHubOthersBuilt = false;
  uint32_t best = 0;
  uint32_t bestCount = 0;
  // A hub has at least half as many corners as edges.
  const uint32_t least = (kHubEdges + 1) / 2;
  if (!MostSharedPlace(n, least, &bestCount, &best) || 2 * bestCount < kHubEdges) return 0;
  const double hubS = gPlanePoints[best].s;
  const double hubT = gPlanePoints[best].t;
  gHubS = hubS;
  gHubT = hubT;
  uint32_t members = 0;
  // The corners at the hub, by index, are among those sharing its t.
  const uint32_t rank = gCornerRanks[best];
  const uint32_t runEnd = gTRunStart[rank];
  for (uint32_t k = rank == 0 ? 0 : gTRunStart[rank - 1]; k < runEnd; ++k) {
    const uint32_t corner = gCornersByT[k];
    if (!(gPlanePoints[corner].s == hubS)) continue;
    const uint32_t around[2] = {corner == 0 ? n - 1 : corner - 1, corner};
    for (const uint32_t f : around) {
      const CheckEdge &edge = edges[f];
      if (gHubSide[f] != 0 || !(edge.low < edge.high)) continue;
      const bool fromHub = edge.from.s == hubS && edge.from.t == hubT;
      const PlanePoint far = fromHub ? edge.to : edge.from;
      const double slope = edge.ds / edge.dt;
      if (!(slope <= kHubSlopeCap && slope >= -kHubSlopeCap)) continue;
      gEdgeSlopes[f] = slope;
      gHubSide[f] = far.t > hubT ? 1 : 2;
      gHubOrder[members++] = f;
    }
  }
  if (members < kHubEdges) {
    for (uint32_t i = 0; i < members; ++i) gHubSide[gHubOrder[i]] = 0;
    return 0;
  }
  // By slope and then by index: the members are given to the ordering by index.
  uint32_t given = 0;
  for (uint32_t f = 0; f < n; ++f) {
    if (gHubSide[f] == 0) continue;
    gOrderKeys[0][given] = OrderKey(gEdgeSlopes[f]);
    gOrderItems[0][given++] = f;
  }
  const uint32_t *bySlope = OrderHubSlopes(members);
  for (uint32_t i = 0; i < members; ++i) gHubOrder[i] = bySlope[i];
  double upNearest = HUGE_VAL;
  double downNearest = HUGE_VAL;
  for (uint32_t i = 0; i < members; ++i) {
    const uint32_t f = gHubOrder[i];
    const double reach = edges[f].high - edges[f].low;
    special[f] = 1;
    if (gHubSide[f] == 1) {
      gHubUpSlopes[gHubUp.count] = gEdgeSlopes[f];
      gHubUp.Add(f);
      upNearest = reach < upNearest ? reach : upNearest;
    } else {
      gHubDownSlopes[gHubDown.count] = gEdgeSlopes[f];
      gHubDown.Add(f);
      downNearest = reach < downNearest ? reach : downNearest;
    }
  }
  gHubUpNearest = upNearest * (1 - 1e-12);
  gHubDownNearest = downNearest * (1 - 1e-12);
  gHubUp.Index();
  gHubDown.Index();
  return members;
}

/// Over `count` slopes ascending, the range [*first, *end) of those within `band` of `slope`.
/// Searched from place `rank`, that of `slope` itself: the band is narrow on most contours.
void SlopeRange(const double *slopes, uint32_t count, double slope, double band, uint32_t rank,
                uint32_t *first, uint32_t *end) {
  const double low = slope - band;
  const double high = slope + band;
  *first = GallopFirstFailing(0, count, rank, [slopes, low](uint32_t i) { return slopes[i] < low; });
  *end = GallopFirstFailing(0, count, rank, [slopes, high](uint32_t i) { return slopes[i] <= high; });
}

/// Fills `sums` for a grid of `side` columns and `rows` rows whose cells start at `cellStart`, row
/// by row: at corner (i, j), i up to side and j up to rows, the entries of the cells in the
/// columns before i and the rows before j, so that those of any block of cells are told by four
/// values instead of a step per row.
void FillCellSums(const uint32_t *cellStart, uint32_t side, uint32_t rows, uint32_t *sums) {
  const uint32_t width = side + 1;
  for (uint32_t i = 0; i < width; ++i) sums[i] = 0;
  for (uint32_t t = 0; t < rows; ++t) {
    const uint32_t *row = cellStart + t * side;
    const uint32_t *below = sums + t * width;
    uint32_t *to = sums + (t + 1) * width;
    to[0] = 0;
    for (uint32_t i = 1; i < width; ++i) to[i] = below[i] + (row[i] - row[0]);
  }
}

/// The entries, repeats included, of the cells in columns [s0, s1] and rows [t0, t1] of a grid of
/// `side` columns whose FillCellSums are `sums`.
inline uint32_t BlockEntries(const uint32_t *sums, uint32_t side, uint32_t s0, uint32_t s1,
                             uint32_t t0, uint32_t t1) {
  const uint32_t width = side + 1;
  // Added in this order the unsigned values wrap back to the block's count.
  return sums[(t1 + 1) * width + s1 + 1] - sums[t0 * width + s1 + 1] - sums[(t1 + 1) * width + s0] +
         sums[t0 * width + s0];
}

/// Narrows rows [*t0, *t1] to those from the first to the last one holding entries in columns
/// [s0, s1], each found by halving; false when none does. The rows left out hold nothing there.
bool TrimRows(const uint32_t *sums, uint32_t side, uint32_t s0, uint32_t s1, uint32_t *t0,
              uint32_t *t1) {
  const uint32_t low = *t0;
  const uint32_t high = *t1;
  if (BlockEntries(sums, side, s0, s1, low, high) == 0) return false;
  const uint32_t first = GallopFirstFailing(low, high, low, [&](uint32_t t) {
    return BlockEntries(sums, side, s0, s1, low, t) == 0;
  });
  *t0 = first;
  *t1 = GallopFirstFailing(first, high, first, [&](uint32_t t) {
    return BlockEntries(sums, side, s0, s1, t + 1, high) != 0;
  });
  return true;
}

uint32_t gOthersCellSums[(kGridSide + 1) * (kGridSide + 1)];  ///< of gOthersGrid

/// Fills gOthersGrid from the first `others` bundles of gOtherBySLow, and gOthersCellSums from it,
/// unless they are filled already for this contour.
void BuildOthersGridOnce(uint32_t others) {
  if (gOthersGridBuilt) return;
  // Its queries span many rows: larger cells keep the rows few.
  BuildBundleGrid(&gOthersGrid, gOtherReach, gOtherBySLow, others, 2);
  gOthersGridBuilt = true;
  if (!gOthersGrid.usable) return;
  FillCellSums(gOthersGrid.cellStart, gOthersGrid.side, gOthersGrid.sideT, gOthersCellSums);
}

/// GridCost of gOthersGrid for the window [windowLow, windowHigh] and span [low, high], with a
/// step per row of cells met and no cap on the cells: the whole count, at the cost of one block.
uint32_t OthersGridCost(double windowLow, double windowHigh, double low, double high) {
  const BundleGrid &grid = gOthersGrid;
  const uint32_t s0 = grid.CellS(windowLow);
  const uint32_t s1 = grid.CellS(windowHigh);
  const uint32_t t0 = grid.CellT(low);
  const uint32_t t1 = grid.CellT(high);
  return grid.wideCount + (t1 - t0 + 1) + BlockEntries(gOthersCellSums, grid.side, s0, s1, t0, t1);
}

/// VisitGridMeeting over gOthersGrid: the same bundles, each once. Only the rows from the first to
/// the last one holding entries in the columns met are walked.
template <class Take>
void VisitOthersGridMeeting(double windowLow, double windowHigh, double low, double high,
                            Take take) {
  GridQuery query = QueryCells(gOthersGrid, windowLow, windowHigh, low, high);
  if (!TrimRows(gOthersCellSums, gOthersGrid.side, query.s0, query.s1, &query.t0, &query.t1)) {
    // No row holds entries there: only the wide bundles are asked.
    query.t0 = 1;
    query.t1 = 0;
  }
  VisitGridMeeting(&gOthersGrid, query, windowLow, windowHigh, low, high, take);
}

/// Lists in gNearEdges, and counts, every member of the bundles outside the cluster or hub that
/// meet the window of edge e, which reaches up to windowHigh in s, and whose span meets e's: those
/// listed across the window's low end, and those from place nextOther of gOtherBySLow's first
/// `others` that start inside it.
uint32_t ListOthersNear(uint32_t e, double windowHigh, uint32_t nextOther, uint32_t others) {
  const EdgeSpan &span = gSpans[gSpanPlace[e]];
  uint32_t nearCount = 0;
  auto take = [&](uint32_t first) {
    for (uint32_t f = first; f != kNoEdge; f = gBundleNext[f]) {
      if ((gReachHigh[f] >= span.low) & (gReachLow[f] <= span.high)) gNearEdges[nearCount++] = f;
    }
  };
  const uint32_t otherEnd = BundlesFromUpTo(gOtherReach, nextOther, others, windowHigh);
  BuildOthersGridOnce(others);
  const double windowLow = gWindowLow[e];
  const uint32_t scanCost = gOthersListed.count + (otherEnd - nextOther);
  const uint32_t gridCost =
      gOthersGrid.usable ? OthersGridCost(windowLow, windowHigh, span.low, span.high) : ~0u;
  if (gridCost < scanCost) {
    // The grid holds the same bundles: those whose stretch of s meets the window and whose span
    // meets e's.
    VisitOthersGridMeeting(windowLow, windowHigh, span.low, span.high, take);
    return nearCount;
  }
  gOthersListed.VisitMeeting(span.low, span.high, take);
  uint32_t found = 0;
  for (uint32_t i = nextOther; i < otherEnd; ++i) {
    gFoundBundles[found] = gOtherBySLow[i];
    found += MeetsSpan(gOtherReach[i].low, gOtherReach[i].high, span.low, span.high);
  }
  for (uint32_t k = 0; k < found; ++k) take(gFoundBundles[k]);
  return nearCount;
}

// ---- The bundles not at the hub, by quadrant ----
// A member's window and span reach from the hub to its far corner: the grid of the others offers
// every bundle in the cells of that long box, where few meet it. The others are split in nine
// parts by where their box lies against the hub, in s and in t: wholly before it, across it or
// wholly after it. A member's box lies on one side of the hub in t, and on one side in s but for
// its window's reach, so that it meets the boxes of few parts. Each part is by least s ascending,
// as gOtherBySLow holds them, or on the left by greatest s descending: a query's bundles lie in a
// run from the part's start, and the blocks of that run, which lie near one another, are passed
// over whole where the box around them misses the window or span.

/// Entries in a block, and in a run of blocks, of a part of the lists below: each has a box.
constexpr uint32_t kHubBlock = 8;
constexpr uint32_t kHubRun = 64;
/// Parts of the bundles outside the hub, and room for them or for the four of the hub's bundles,
/// each starting at a run of its own.
constexpr uint32_t kHubOtherParts = 9;
constexpr uint32_t kHubPlaces = kTessCornerLimit + kHubOtherParts * kHubRun;

/// The bundles outside the hub by part, each part from start[part] to end[part].
struct HubOthers {
  uint32_t start[kHubOtherParts];
  uint32_t end[kHubOtherParts];
  uint32_t entries[kHubPlaces];  ///< the first members
  BundleReach reach[kHubPlaces];
  BundleReach blockBox[kHubPlaces / kHubBlock];  ///< the least and greatest s and span ends
  BundleReach runBox[kHubPlaces / kHubRun];
  BundleReach box[kHubOtherParts];
  /// The bundles whose box is far larger than most, kept apart so that the blocks stay small.
  uint32_t wide[kTessCornerLimit];
  uint32_t wideCount;
};

HubOthers gHubOthers;
uint32_t gHubOthersFound[kTessCornerLimit];
uint32_t gHubOthersFoundCount = 0;  ///< of gHubOthersFound, by the query of gHubFoundQuery
/// The query whose finds gHubFound and gHubOthersFound hold, for VisitHubSplitMeeting; a NaN
/// when they hold none.
double gHubFoundQuery[4] = {NAN, NAN, NAN, NAN};
uint32_t gHubRunList[kHubPlaces / kHubRun];  ///< the runs a query lists, of one part

/// `into` widened to hold `r`.
inline void WidenBox(BundleReach *into, const BundleReach &r) {
  into->sLow = r.sLow < into->sLow ? r.sLow : into->sLow;
  into->sHigh = r.sHigh > into->sHigh ? r.sHigh : into->sHigh;
  into->low = r.low < into->low ? r.low : into->low;
  into->high = r.high > into->high ? r.high : into->high;
}

/// Fills gHubOthers from the first `others` bundles of gOtherBySLow and gOtherReach, of the
/// `bundles` of gBySHigh, unless they are filled already for this contour.
void BuildHubOthersOnce(uint32_t bundles, uint32_t others) {
  if (gHubOthersBuilt) return;
  gHubOthersBuilt = true;
  HubOthers &lists = gHubOthers;
  const BundleReach empty{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
  // By s and by t: 0 wholly before the hub, 1 across it, 2 wholly after it. Part 3 * t + s;
  // those wholly before it in s, the left ones, are parts 0, 3 and 6.
  auto partOf = [](const BundleReach &r) {
    const uint32_t s = r.sHigh < gHubS ? 0u : r.sLow < gHubS ? 1u : 2u;
    const uint32_t t = r.high < gHubT ? 0u : r.low < gHubT ? 1u : 2u;
    return 3 * t + s;
  };
  // A box whose width or height passes this many times the average is wide.
  constexpr double kWideBoxes = 16;
  double widths = 0;
  double heights = 0;
  for (uint32_t i = 0; i < others; ++i) {
    widths += gOtherReach[i].sHigh - gOtherReach[i].sLow;
    heights += gOtherReach[i].high - gOtherReach[i].low;
  }
  const double wideS = kWideBoxes * widths / others;
  const double wideT = kWideBoxes * heights / others;
  auto isWide = [wideS, wideT](const BundleReach &r) {
    return r.sHigh - r.sLow > wideS || r.high - r.low > wideT;
  };
  lists.wideCount = 0;
  uint32_t sizes[kHubOtherParts] = {};
  for (uint32_t i = 0; i < others; ++i) {
    if (isWide(gOtherReach[i])) {
      lists.wide[lists.wideCount++] = i;
      continue;
    }
    ++sizes[partOf(gOtherReach[i])];
  }
  uint32_t next[kHubOtherParts];
  uint32_t at = 0;
  for (uint32_t part = 0; part < kHubOtherParts; ++part) {
    lists.start[part] = at;
    lists.end[part] = at + sizes[part];
    lists.box[part] = empty;
    next[part] = at;
    at = (lists.end[part] + kHubRun - 1) / kHubRun * kHubRun;
  }
  for (uint32_t b = 0; b < at / kHubBlock; ++b) lists.blockBox[b] = empty;
  for (uint32_t r = 0; r < at / kHubRun; ++r) lists.runBox[r] = empty;
  // The room past a part's end meets nothing, so that its blocks are read whole.
  for (uint32_t part = 0; part < kHubOtherParts; ++part) {
    const uint32_t end = lists.end[part];
    for (uint32_t k = end; k < (end + kHubRun - 1) / kHubRun * kHubRun; ++k) {
      lists.entries[k] = kNoEdge;
      lists.reach[k] = empty;
    }
  }
  auto place = [&](uint32_t first, const BundleReach &r, bool left) {
    if (isWide(r)) return;
    const uint32_t part = partOf(r);
    if ((part % 3 == 0) != left) return;
    const uint32_t k = next[part]++;
    lists.entries[k] = first;
    lists.reach[k] = r;
    WidenBox(&lists.blockBox[k / kHubBlock], r);
    WidenBox(&lists.runBox[k / kHubRun], r);
    WidenBox(&lists.box[part], r);
  };
  // Across the hub and right of it by least s ascending, left of it by greatest s descending: a
  // query's bundles lie in a run from a part's start.
  for (uint32_t i = 0; i < others; ++i) place(gOtherBySLow[i], gOtherReach[i], false);
  for (uint32_t k = bundles; k-- > 0;) {
    const uint32_t first = gBySHigh[k];
    if (gApart[first]) continue;
    place(first, BundleReach{gSLow[first], gSHigh[first], gBundleLow[first], gBundleHigh[first]},
          true);
  }
}

/// A stretch of s and a span, to which boxes are compared: MeetsBox gives what MeetsSpan gives for
/// both. Each box's low ends and the query's high ends are compared with their signs turned,
/// which is exact, so that each pair of ends is compared at once.
struct BoxQuery {
#if defined(__SSE2__)
  __m128d s;  ///< -windowHigh, windowLow
  __m128d t;  ///< -high, low
#else
  double windowLow, windowHigh, low, high;
#endif
};

inline BoxQuery MakeBoxQuery(double windowLow, double windowHigh, double low, double high) {
#if defined(__SSE2__)
  return BoxQuery{_mm_set_pd(windowLow, -windowHigh), _mm_set_pd(low, -high)};
#else
  return BoxQuery{windowLow, windowHigh, low, high};
#endif
}

/// MeetsSpan(r.sLow, r.sHigh, windowLow, windowHigh) & MeetsSpan(r.low, r.high, low, high).
inline uint32_t MeetsBox(const BundleReach &r, const BoxQuery &q) {
#if defined(__SSE2__)
  // Ordered compares: false where either side is NaN, as in MeetsSpan.
  const __m128d turn = _mm_set_pd(0.0, -0.0);
  const __m128d s = _mm_xor_pd(_mm_loadu_pd(&r.sLow), turn);
  const __m128d t = _mm_xor_pd(_mm_loadu_pd(&r.low), turn);
  const __m128d both = _mm_and_pd(_mm_cmpge_pd(s, q.s), _mm_cmpge_pd(t, q.t));
  return static_cast<uint32_t>(_mm_movemask_pd(both) == 3);
#else
  return MeetsSpan(r.sLow, r.sHigh, q.windowLow, q.windowHigh) &
         MeetsSpan(r.low, r.high, q.low, q.high);
#endif
}

/// Lists in gHubOthersFound, and counts, the first member of every bundle outside the hub whose
/// stretch of s meets [windowLow, windowHigh] and whose span meets [low, high], each once;
/// *checks counts the boxes and bundles looked at.
uint32_t FindHubOthers(double windowLow, double windowHigh, double low, double high,
                       uint32_t *checks) {
  const HubOthers &lists = gHubOthers;
  const BoxQuery query = MakeBoxQuery(windowLow, windowHigh, low, high);
  auto meets = [&query](const BundleReach &r) { return MeetsBox(r, query); };
  // The finds of the split query are written over.
  gHubFoundQuery[0] = NAN;
  uint32_t found = 0;
  uint32_t looked = lists.wideCount;
  for (uint32_t k = 0; k < lists.wideCount; ++k) {
    const uint32_t i = lists.wide[k];
    gHubOthersFound[found] = gOtherBySLow[i];
    found += meets(gOtherReach[i]);
  }
  // Each level lists what meets without a branch, as whether it meets follows no pattern.
  uint32_t parts[kHubOtherParts];
  uint32_t partCount = 0;
  for (uint32_t part = 0; part < kHubOtherParts; ++part) {
    parts[partCount] = part;
    partCount += meets(lists.box[part]);
  }
  for (uint32_t p = 0; p < partCount; ++p) {
    const uint32_t part = parts[p];
    // Past the first run wholly beyond the window on the far side of the part's order, none
    // meets it.
    const bool left = part % 3 == 0;
    const uint32_t end = lists.end[part];
    uint32_t runCount = 0;
    for (uint32_t r = lists.start[part]; r < end; r += kHubRun) {
      const BundleReach &runBox = lists.runBox[r / kHubRun];
      if (left ? runBox.sHigh < windowLow : runBox.sLow > windowHigh) break;
      gHubRunList[runCount] = r;
      runCount += meets(runBox);
      ++looked;
    }
    for (uint32_t i = 0; i < runCount; ++i) {
      const uint32_t r = gHubRunList[i];
      uint32_t blocks[kHubRun / kHubBlock];
      uint32_t blockCount = 0;
      for (uint32_t b = r; b < r + kHubRun; b += kHubBlock) {
        blocks[blockCount] = b;
        blockCount += meets(lists.blockBox[b / kHubBlock]);
      }
      looked += kHubRun / kHubBlock + blockCount * kHubBlock;
      for (uint32_t j = 0; j < blockCount; ++j) {
        for (uint32_t k = blocks[j]; k < blocks[j] + kHubBlock; ++k) {
          gHubOthersFound[found] = lists.entries[k];
          found += meets(lists.reach[k]);
        }
      }
    }
  }
  *checks = looked;
  return found;
}

/// Lists in gNearEdges, and counts, every member of the bundles outside the hub that meet the
/// window of edge e, which reaches up to windowHigh in s, and whose span meets e's: the same
/// edges as ListOthersNear, from the first `others` of gOtherBySLow.
uint32_t HubOthersNear(uint32_t e, double windowHigh, uint32_t bundles, uint32_t others) {
  const EdgeSpan &span = gSpans[gSpanPlace[e]];
  BuildHubOthersOnce(bundles, others);
  uint32_t checks = 0;
  const uint32_t found = FindHubOthers(gWindowLow[e], windowHigh, span.low, span.high, &checks);
  uint32_t nearCount = 0;
  for (uint32_t k = 0; k < found; ++k) {
    for (uint32_t f = gHubOthersFound[k]; f != kNoEdge; f = gBundleNext[f]) {
      if ((gReachHigh[f] >= span.low) & (gReachLow[f] <= span.high)) gNearEdges[nearCount++] = f;
    }
  }
  return nearCount;
}

/// EdgeArea of hub member e with the edges listed in `near`, whose `placeCount` places in
/// gMeetingPlaces are gathered already, in their order, and the members `left`: the pieces,
/// parities and sum of ListedEdgeArea with them, bit for bit.
double HubEdgeArea(uint32_t e, const uint32_t *near, uint32_t nearCount, uint32_t placeCount,
                   double origin, double tie, double magnitude, const LeftMembers *left) {
  if (placeCount > kFewPlaces) {
    return PiecewiseEdgeArea(e, near, nearCount, placeCount, origin, tie, magnitude, true, left);
  }
  auto forEachNear = [near, nearCount](auto visit) {
    for (uint32_t k = 0; k < nearCount; ++k) visit(near[k]);
  };
  auto farLeft = [e, left](double tm) {
    const uint32_t upTo = EdgeCornerTsUpTo(e, tm);
    return (gFarLeftCount != 0 ? FarLeftParityUpTo(upTo) : 0) ^ left->Reaching(upTo);
  };
  return FewPiecesArea(gCheckEdges, e, forEachNear, gMeetingPlaces, placeCount, origin, tie,
                       farLeft);
}

/// The area of edge e at the hub, of the n edges, with its window reaching up to windowHigh in s
/// and the bundles not at the hub the first `others` of gOtherBySLow, of the `bundles`.
/// Written to gEdgeAreas with true, unless a piece's middle lies at the hub's t, where the members
/// going the other way would reach it: then false, and nothing is written.
bool HubMemberArea(uint32_t e, uint32_t n, double windowHigh, uint32_t bundles, uint32_t others,
                   double origin, double tie, double margin, double magnitude) {
  const CheckEdge *edges = gCheckEdges;
  const CheckEdge &edge = edges[e];
  const bool up = gHubSide[e] == 1;
  const ReachingMembers &side = up ? gHubUp : gHubDown;
  const double *slopes = up ? gHubUpSlopes : gHubDownSlopes;
  const uint32_t rank = side.places[e];
  const double slope = slopes[rank];
  const double size = slope < 0 ? -slope : slope;
  // Each slope compared lies within this of the exact one.
  const double slack = 1e-15 * (kHubSlopeCap + size);
  // The bundles not at the hub that meet the window and e's span.
  uint32_t nearCount = HubOthersNear(e, windowHigh, bundles, others);
  // The members whose far corner may lie within reach of e's line: a member's far corner at a
  // distance y in t from the hub lies off it by y times the slopes' difference, over 1 + |slope|.
  const double nearest = up ? gHubUpNearest : gHubDownNearest;
  const double placeBand = (tie + margin) * (1 + size) * (1 + 1e-9) / nearest + slack;
  uint32_t placeFirst = 0;
  uint32_t placeEnd = 0;
  SlopeRange(slopes, side.count, slope, placeBand, rank, &placeFirst, &placeEnd);
  for (uint32_t i = placeFirst; i < placeEnd; ++i) {
    if (i != rank) gNearEdges[nearCount++] = side.members[i];
  }
  // The middle of the piece nearest the hub, from the places those offer: gathered as EdgeArea
  // gathers them, and kept for the pieces.
  const uint32_t before = e == 0 ? n - 1 : e - 1;
  const uint32_t after = e + 1 == n ? 0 : e + 1;
  double *places = gMeetingPlaces;
  uint32_t placeCount = 0;
  for (uint32_t k = 0; k < nearCount; ++k) {
    const uint32_t f = gNearEdges[k];
    placeCount = AddMeetings(edge, edges[f], f == after, f == before, places, placeCount);
  }
  // Every place lies strictly inside e's stretch of t.
  double nearestPlace = up ? edge.high : edge.low;
  for (uint32_t k = 0; k < placeCount; ++k) {
    const double t = places[k];
    nearestPlace = (up ? t < nearestPlace : t > nearestPlace) ? t : nearestPlace;
  }
  const double middle = up ? (edge.low + nearestPlace) * 0.5 : (nearestPlace + edge.high) * 0.5;
  const double apart = (up ? middle - gHubT : gHubT - middle) * (1 - 1e-12);
  if (!(apart > 0)) return false;
  // The members decided by their side at every piece: at a distance x in t from the hub a member
  // lies off e by x times the slopes' difference.
  const double sideBand = (tie + margin) / apart * (1 + 1e-9) + slack;
  // A band no wider than the first one holds no member outside it.
  uint32_t sideFirst = placeFirst;
  uint32_t sideEnd = placeEnd;
  if (!(sideBand <= placeBand)) {
    SlopeRange(slopes, side.count, slope, sideBand, rank, &sideFirst, &sideEnd);
    const uint32_t listed = nearCount;
    for (uint32_t i = sideFirst; i < sideEnd; ++i) {
      if (i != rank && (i < placeFirst || i >= placeEnd)) gNearEdges[nearCount++] = side.members[i];
    }
    for (uint32_t k = listed; k < nearCount; ++k) {
      const uint32_t f = gNearEdges[k];
      placeCount = AddMeetings(edge, edges[f], f == after, f == before, places, placeCount);
    }
  }
  // Left of e: the members of lesser slope above the hub, of greater slope below it.
  const uint32_t first = placeFirst < sideFirst ? placeFirst : sideFirst;
  const uint32_t end = placeEnd > sideEnd ? placeEnd : sideEnd;
  const LeftMembers left = up ? LeftMembers{&side, first, false} : LeftMembers{&side, end, true};
  gEdgeAreas[e] = HubEdgeArea(e, gNearEdges, nearCount, placeCount, origin, tie, magnitude, &left);
  return true;
}

// ---- The hub's bundles by far corner ----
// An edge away from the hub meets the boxes of few members, but those boxes are wide: the grid of
// bundles keeps them apart, and the window's list holds many. A bundle's box meets a window and
// span only where its greatest s is at least the window's low end and its greatest span end at
// least the span's low end, and likewise for the least ones. The hub's bundles are split in four
// parts by the side of the hub their far corner lies on, in s and in t; in each part the bound
// facing away from the hub in s, u, and the one in t, v, are taken with their signs turned on the
// low sides, so that a bundle whose box meets has u and v at least the query's own on that side.
// A part lists its bundles by u, greatest first: a query's bundles lie in a run from the part's
// start, and blocks of that run whose greatest v falls short are passed over whole.

/// The hub's bundles by part, each part by u, greatest first, from start[part] to end[part].
struct HubPoints {
  uint32_t start[4];
  uint32_t end[4];
  uint32_t entries[kHubPlaces];  ///< the first members of the hub's bundles
  /// Per entry: its bundle's stretch of s and widest span, so that a query reads them in order.
  BundleReach reach[kHubPlaces];
  double u[kHubPlaces];
  double v[kHubPlaces];
  double blockV[kHubPlaces / kHubBlock];  ///< the greatest v per block of entries
  double runV[kHubPlaces / kHubRun];      ///< the greatest v per run of blocks
  double box[4][4];  ///< per part: the least and greatest s, the least and greatest span end
};

HubPoints gHubPoints;
bool gHubPointsBuilt = false;
/// The hub's bundles a query of HubSplitCost found, and that query.
uint32_t gHubFound[kTessCornerLimit];
uint32_t gHubFoundCount = 0;

/// The part of the hub's bundle with first member `first`: bit 0 set when its far corner lies left
/// of the hub, bit 1 when below it.
uint32_t HubPart(uint32_t first) {
  return (gSLow[first] < gHubS ? 1u : 0u) | (gHubSide[first] == 2 ? 2u : 0u);
}

/// Fills gHubPoints from the hub's bundles among the `count` of gBySLow and gBySHigh.
void BuildHubPoints(uint32_t count) {
  HubPoints &grid = gHubPoints;
  gHubFoundQuery[0] = NAN;
  for (auto &box : grid.box) {
    box[0] = HUGE_VAL;
    box[1] = -HUGE_VAL;
    box[2] = HUGE_VAL;
    box[3] = -HUGE_VAL;
  }
  // Each part's room, from a run of its own.
  uint32_t sizes[4] = {0, 0, 0, 0};
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t first = gBySLow[k];
    if (gHubSide[first] != 0) ++sizes[HubPart(first)];
  }
  uint32_t at = 0;
  uint32_t next[4];
  for (uint32_t part = 0; part < 4; ++part) {
    grid.start[part] = at;
    grid.end[part] = at + sizes[part];
    next[part] = at;
    at = (grid.end[part] + kHubRun - 1) / kHubRun * kHubRun;
  }
  // Greatest u first: on the right by greatest s descending, on the left by least s ascending.
  auto place = [&next](uint32_t first, bool left) {
    if (gHubSide[first] == 0) return;
    const uint32_t part = HubPart(first);
    if (((part & 1) != 0) != left) return;
    const BundleReach r{gSLow[first], gSHigh[first], gBundleLow[first], gBundleHigh[first]};
    const uint32_t i = next[part]++;
    grid.entries[i] = first;
    grid.reach[i] = r;
    grid.u[i] = left ? -r.sLow : r.sHigh;
    grid.v[i] = (part & 2) != 0 ? -r.low : r.high;
    double *box = grid.box[part];
    box[0] = r.sLow < box[0] ? r.sLow : box[0];
    box[1] = r.sHigh > box[1] ? r.sHigh : box[1];
    box[2] = r.low < box[2] ? r.low : box[2];
    box[3] = r.high > box[3] ? r.high : box[3];
  };
  for (uint32_t k = 0; k < count; ++k) place(gBySLow[k], true);
  for (uint32_t k = count; k-- > 0;) place(gBySHigh[k], false);
  for (uint32_t part = 0; part < 4; ++part) {
    const uint32_t end = grid.end[part];
    const uint32_t runEnd = (end + kHubRun - 1) / kHubRun * kHubRun;
    // The room past the part's end meets nothing, so that its blocks are read whole.
    for (uint32_t k = end; k < runEnd; ++k) {
      grid.entries[k] = kNoEdge;
      grid.reach[k] = BundleReach{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
      grid.u[k] = -HUGE_VAL;
      grid.v[k] = -HUGE_VAL;
    }
    for (uint32_t b = grid.start[part] / kHubBlock; b < runEnd / kHubBlock; ++b) {
      double greatest = -HUGE_VAL;
      for (uint32_t i = b * kHubBlock; i < (b + 1) * kHubBlock && i < end; ++i) {
        greatest = grid.v[i] > greatest ? grid.v[i] : greatest;
      }
      grid.blockV[b] = greatest;
    }
    for (uint32_t r = grid.start[part] / kHubRun; r < runEnd / kHubRun; ++r) {
      double greatest = -HUGE_VAL;
      for (uint32_t b = r * (kHubRun / kHubBlock); b < (r + 1) * (kHubRun / kHubBlock); ++b) {
        greatest = grid.blockV[b] > greatest ? grid.blockV[b] : greatest;
      }
      grid.runV[r] = greatest;
    }
  }
}

/// Lists in gHubFound, and counts, the first member of every hub bundle whose stretch of s meets
/// [windowLow, windowHigh] and whose span meets [low, high], each once; *checks counts the blocks
/// and bundles looked at.
uint32_t FindHubMeeting(double windowLow, double windowHigh, double low, double high,
                        uint32_t *checks) {
  const HubPoints &grid = gHubPoints;
  const BoxQuery query = MakeBoxQuery(windowLow, windowHigh, low, high);
  uint32_t found = 0;
  uint32_t looked = 0;
  for (uint32_t part = 0; part < 4; ++part) {
    const double *box = grid.box[part];
    if (!(MeetsSpan(box[0], box[1], windowLow, windowHigh) & MeetsSpan(box[2], box[3], low, high))) {
      continue;
    }
    const double uLeast = (part & 1) == 0 ? windowLow : -windowHigh;
    const double vLeast = (part & 2) == 0 ? low : -high;
    // By u descending: past the first run starting below uLeast, none meets. Within a run the
    // blocks that may meet are listed without a branch.
    const uint32_t end = grid.end[part];
    for (uint32_t r = grid.start[part]; r < end && grid.u[r] >= uLeast; r += kHubRun) {
      ++looked;
      if (!(grid.runV[r / kHubRun] >= vLeast)) continue;
      uint32_t blocks[kHubRun / kHubBlock];
      uint32_t blockCount = 0;
      for (uint32_t b = r; b < r + kHubRun; b += kHubBlock) {
        blocks[blockCount] = b;
        blockCount += static_cast<uint32_t>(grid.u[b] >= uLeast) &
                      static_cast<uint32_t>(grid.blockV[b / kHubBlock] >= vLeast);
      }
      looked += kHubRun / kHubBlock + blockCount * kHubBlock;
      for (uint32_t j = 0; j < blockCount; ++j) {
        for (uint32_t k = blocks[j]; k < blocks[j] + kHubBlock; ++k) {
          gHubFound[found] = grid.entries[k];
          found += MeetsBox(grid.reach[k], query);
        }
      }
    }
  }
  *checks = looked;
  return found;
}

/// What a query of the hub's bundles and of the others costs: a step per box and bundle looked at.
/// The bundles found are kept for VisitHubSplitMeeting.
uint64_t HubSplitCost(double windowLow, double windowHigh, double low, double high) {
  uint32_t hubChecks = 0;
  uint32_t otherChecks = 0;
  gHubFoundCount = FindHubMeeting(windowLow, windowHigh, low, high, &hubChecks);
  gHubOthersFoundCount = FindHubOthers(windowLow, windowHigh, low, high, &otherChecks);
  gHubFoundQuery[0] = windowLow;
  gHubFoundQuery[1] = windowHigh;
  gHubFoundQuery[2] = low;
  gHubFoundQuery[3] = high;
  return uint64_t{hubChecks} + otherChecks;
}

/// Calls take(first member) for every bundle, at the hub or not, whose stretch of s meets
/// [windowLow, windowHigh] and whose span meets [low, high], each once, in no particular order.
template <class Take>
void VisitHubSplitMeeting(double windowLow, double windowHigh, double low, double high, Take take) {
  if (!(gHubFoundQuery[0] == windowLow && gHubFoundQuery[1] == windowHigh &&
        gHubFoundQuery[2] == low && gHubFoundQuery[3] == high)) {
    HubSplitCost(windowLow, windowHigh, low, high);
  }
  for (uint32_t k = 0; k < gHubOthersFoundCount; ++k) take(gHubOthersFound[k]);
  for (uint32_t k = 0; k < gHubFoundCount; ++k) take(gHubFound[k]);
}

EdgeSpan gSpansByEdge[kTessCornerLimit];

/// Orders the n spans of gSpans, given by edge, by their low ends and then by edge. Many spans
/// without a NaN are ordered by the bits of their low ends.
void OrderSpans(uint32_t n) {
  bool ordered = n >= kOrderByBytesEntries;
  for (uint32_t f = 0; ordered && f < n; ++f) ordered = gSpans[f].low == gSpans[f].low;
  if (!ordered) {
    Sort<EdgeSpan, EdgeSpanLowLess>(gSpans, gSpans + n);
    return;
  }
  for (uint32_t f = 0; f < n; ++f) {
    gSpansByEdge[f] = gSpans[f];
    gOrderKeys[0][f] = OrderKey(gSpans[f].low);
    gOrderItems[0][f] = f;
  }
  const uint32_t *byLow = gOrderItems[OrderEntries(n)];
  for (uint32_t k = 0; k < n; ++k) gSpans[k] = gSpansByEdge[byLow[k]];
}

/// Orders gBySLow and gBySHigh, the first members of the `bundles` bundles of the n edges, by their
/// least and greatest s, and gByWindow, the `windowed` edges, by their window's low end, each list
/// filled by index and ordered then by index. An edge's least and greatest s are those of its
/// corners, and its window's low end lies just below the least: with many bundles the corners' s
/// values are ordered once and the lists follow from their ranks.
void OrderWindowLists(uint32_t n, uint32_t bundles, uint32_t windowed) {
  if (2 * bundles < n) {
    OrderEdgesBy(gBySLow, bundles, gSLow);
    OrderEdgesBy(gBySHigh, bundles, gSHigh);
    OrderEdgesBy(gByWindow, windowed, gWindowLow);
    return;
  }
  const uint32_t ranks = RankCornerS(n);
  auto lowRank = [n](uint32_t f) {
    const uint32_t a = gCornerSRanks[f];
    const uint32_t b = gCornerSRanks[f + 1 == n ? 0 : f + 1];
    return a < b ? a : b;
  };
  auto highRank = [n](uint32_t f) {
    const uint32_t a = gCornerSRanks[f];
    const uint32_t b = gCornerSRanks[f + 1 == n ? 0 : f + 1];
    return a < b ? b : a;
  };
  OrderByRank(gBySLow, bundles, ranks, lowRank);
  OrderByRank(gBySHigh, bundles, ranks, highRank);
  if (bundles == n) {
    // Every edge is a bundle of its own: the windowed ones by rank are those of gBySLow, in its
    // order.
    uint32_t listed = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t f = gBySLow[i];
      gByWindow[listed] = f;
      listed += static_cast<uint32_t>(gCheckEdges[f].low < gCheckEdges[f].high);
    }
  } else {
    OrderByRank(gByWindow, windowed, ranks, lowRank);
  }
  if (OrderByNearValues(gByWindow, windowed, [](uint32_t f) { return gWindowLow[f]; })) return;
  // The order by rank is lost: the edges are listed by index again.
  windowed = 0;
  for (uint32_t f = 0; f < n; ++f) {
    if (gCheckEdges[f].low < gCheckEdges[f].high) gByWindow[windowed++] = f;
  }
  OrderEdgesBy(gByWindow, windowed, gWindowLow);
}

/// OddRuleArea by windows. Each edge e gets a window in s around its own stretch, wide enough that
/// an edge whose stretch of s lies wholly outside offers e no place, and counts as left of e
/// wherever it reaches (left of the window) or nowhere (right of it), beyond the rounding of every
/// value compared: the tie, and for a corner or a crossing near e's line the tie over e's slope.
/// Near e are then only the edges whose span meets e's and whose stretch of s meets the window,
/// found through whichever is shorter: the edges overlapping the window in s (a list kept as the
/// windows move right, and a range of the edges ordered by least s), those in the cells of a grid
/// over s and t that the window and span meet, or the sweep's near edges (a range of later spans,
/// and the earlier ones found through gHighTree). The edges left of the window flip bits in
/// gFarLeftBits as the windows pass them. The members of a cluster, or of a
/// hub, are taken apart (ClusterEdgeArea, HubMemberArea), each against the other edges near it and
/// its cluster or hub as a whole.
/// Edges with the same two corners (a bundle) offer one another no place, since those corners are
/// their ends, and lie on one line: where the tie is well beyond the rounding of s on it, each
/// counts as left of another exactly when its index is lower. A bundle is then listed once, and an
/// edge takes its own bundle by the parity of the members before it.
/// Each edge's places, pieces, parities and sum are those of the sweep over t.
[[gnu::noinline]] double WindowedOddRuleArea(uint32_t n, double origin, double tie,
                                             double magnitude) {
  const CheckEdge *edges = gCheckEdges;
  const double margin = 1e-13 * magnitude + 1e-300;
  uint32_t windowed = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const EdgeSpan &span = gSpans[k];
    gSpanPlace[span.edge] = k;
    gReachLow[span.edge] = span.low;
    gReachHigh[span.edge] = span.high;
  }
  gSpansBelowAsked = 0;
  for (uint32_t f = 0; f < n; ++f) {
    const CheckEdge &edge = edges[f];
    gSLow[f] = edge.from.s < edge.to.s ? edge.from.s : edge.to.s;
    gSHigh[f] = edge.from.s < edge.to.s ? edge.to.s : edge.from.s;
    gEdgeAreas[f] = 0;
    if (edge.low < edge.high) {
      const double ds = edge.ds < 0 ? -edge.ds : edge.ds;
      const double dt = edge.dt < 0 ? -edge.dt : edge.dt;
      const double reach = 2 * (tie + margin) * (1 + ds / dt);
      gWindowLow[f] = gSLow[f] - reach;
      gWindowHigh[f] = gSHigh[f] + reach;
      gByWindow[windowed++] = f;
    }
  }
  const uint32_t bundles = FillBundles(n, tie > 2 * margin);
  for (uint32_t i = 0; i < bundles; ++i) {
    const uint32_t first = gBySLow[i];
    double low = gReachLow[first];
    double high = gReachHigh[first];
    for (uint32_t f = gBundleNext[first]; f != kNoEdge; f = gBundleNext[f]) {
      low = gReachLow[f] < low ? gReachLow[f] : low;
      high = gReachHigh[f] > high ? gReachHigh[f] : high;
    }
    gBundleLow[first] = low;
    gBundleHigh[first] = high;
  }
  OrderWindowLists(n, bundles, windowed);
  // The corner t values, each once, and the places of every edge's ends among them: an edge's
  // ends are the t values of its two corners.
  {
    const uint32_t sorted = OrderCorners(n, true);
    const uint64_t *keys = gOrderKeys[sorted];
    const uint32_t *corners = gOrderItems[sorted];
    gCornerTCount = 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (i == 0 || keys[i] != keys[i - 1]) gCornerTs[gCornerTCount++] = gPlanePoints[corners[i]].t;
      gCornerRanks[corners[i]] = gCornerTCount - 1;
    }
    gCornerTs[gCornerTCount] = NAN;
    FillTBuckets();
  }
  for (uint32_t f = 0; f < n; ++f) {
    const uint32_t next = f + 1 == n ? 0 : f + 1;
    const bool fromLow = gPlanePoints[f].t < gPlanePoints[f + 1].t;
    gTPlaces[0][f] = gCornerRanks[fromLow ? f : next];
    gTPlaces[1][f] = gCornerRanks[fromLow ? next : f];
  }
  ClearFarLeftBits();
  for (uint32_t i = 0; i < bundles; ++i) {
    const uint32_t first = gBySLow[i];
    gBySLowReach[i] =
        BundleReach{gSLow[first], gSHigh[first], gBundleLow[first], gBundleHigh[first]};
  }
  // With a cluster or a hub, their members are found apart: the other bundles are also listed on
  // their own.
  const bool clustered = FindCluster(n, tie, margin, magnitude) != 0;
  const bool hubbed = !clustered && FindHub(n, gApart) != 0;
  uint32_t others = 0;
  if (clustered || hubbed) {
    for (uint32_t i = 0; i < bundles; ++i) {
      if (gApart[gBySLow[i]]) continue;
      gOtherReach[others] = gBySLowReach[i];
      gOtherBySLow[others++] = gBySLow[i];
    }
  }
  uint32_t leaves = 1;
  while (leaves < n) leaves *= 2;
  bool highTreeBuilt = false;
  bool gridBuilt = false;
  gOthersGridBuilt = false;
  gHubPointsBuilt = false;
  gListed.count = 0;
  gOthersListed.count = 0;
  uint32_t nextBySLow = 0;
  uint32_t nextBySHigh = 0;
  uint32_t nextOther = 0;
  for (uint32_t w = 0; w < windowed; ++w) {
    const uint32_t e = gByWindow[w];
    const uint32_t ownBundle = gBundleFirst[e];
    const double windowLow = gWindowLow[e];
    const double windowHigh = gWindowHigh[e];
    // The bundles reaching past the window's low end are listed; those wholly below it are kept
    // in gFarLeftBits, every member.
    for (; nextBySLow < bundles && gBySLowReach[nextBySLow].sLow < windowLow; ++nextBySLow) {
      const uint32_t f = gBySLow[nextBySLow];
      gListed.Add(f, gBundleLow[f], gBundleHigh[f]);
      if ((clustered || hubbed) && !gApart[f]) {
        gOthersListed.Add(f, gBundleLow[f], gBundleHigh[f]);
      }
    }
    for (; nextBySHigh < bundles && gSHigh[gBySHigh[nextBySHigh]] < windowLow; ++nextBySHigh) {
      const uint32_t first = gBySHigh[nextBySHigh];
      gListed.Remove(first);
      if ((clustered || hubbed) && !gApart[first]) gOthersListed.Remove(first);
      for (uint32_t f = first; f != kNoEdge; f = gBundleNext[f]) {
        if (edges[f].low < edges[f].high) {
          FlipFarLeftBit(gTPlaces[0][f]);
          FlipFarLeftBit(gTPlaces[1][f]);
          ++gFarLeftCount;
        }
      }
    }
    for (; nextOther < others && gOtherReach[nextOther].sLow < windowLow; ++nextOther) {
    }
    if (hubbed && gHubSide[e] != 0 &&
        HubMemberArea(e, n, windowHigh, bundles, others, origin, tie, margin, magnitude)) {
      continue;
    }
    if (clustered && gApart[e]) {
      // A member: the other bundles meeting the window, and the cluster as a whole.
      const uint32_t nearCount = ListOthersNear(e, windowHigh, nextOther, others);
      gEdgeAreas[e] = ClusterEdgeArea(e, n, gNearEdges, nearCount, origin, tie, magnitude);
      continue;
    }
    const uint32_t place = gSpanPlace[e];
    const EdgeSpan &span = gSpans[place];
    uint32_t nearCount = 0;
    // Any edge may be taken: one whose span does not meet e's offers no place and reaches no t of
    // e's pieces. Those are left out for speed.
    // Every way of finding bundles offers only those whose widest span meets e's: a bundle of one
    // edge is taken whole.
    auto take = [&](uint32_t first) {
      uint32_t f = first;
      if (gBundleNext[f] == kNoEdge) {
        // Kept by a count rather than a branch: where the own bundle comes among those found
        // follows no pattern.
        gNearEdges[nearCount] = f;
        nearCount += static_cast<uint32_t>(first != ownBundle);
        return;
      }
      if (first == ownBundle) return;
      do {
        const bool meets = (gReachHigh[f] >= span.low) & (gReachLow[f] <= span.high);
        if (meets) gNearEdges[nearCount++] = f;
        f = gBundleNext[f];
      } while (f != kNoEdge);
    };
    if (hubbed && !gHubPointsBuilt) {
      BuildHubPoints(bundles);
      BuildHubOthersOnce(bundles, others);
      gHubPointsBuilt = true;
    }
    // With a hub the grid of all bundles keeps its members apart, as their boxes are wide: the
    // query split between the others' grid and the hub's bundles takes its place, and it is never
    // built. Both give the bundles meeting the window and span.
    if (!hubbed && !gridBuilt) {
      // Cells as large as the boxes: a window and span then meet a few cells, and the boxes in
      // them lie near.
      BuildBundleGrid(&gGrid, gBySLowReach, gBySLow, bundles, 1);
      gridBuilt = true;
    }
    const bool gridUsable = !hubbed && gGrid.usable;
    const GridQuery query =
        gridUsable ? QueryCells(gGrid, windowLow, windowHigh, span.low, span.high) : GridQuery{};
    const uint64_t gridCost =
        hubbed       ? HubSplitCost(windowLow, windowHigh, span.low, span.high)
        : gridUsable ? GridCost(gGrid, query, kGridQueryCells)
                     : ~0u;
    auto visitGrid = [&]() {
      if (hubbed) {
        VisitHubSplitMeeting(windowLow, windowHigh, span.low, span.high, take);
      } else {
        VisitGridMeeting(&gGrid, query, windowLow, windowHigh, span.low, span.high, take);
      }
    };
    if (gridCost <= gListed.count) {
      // No more than the listed bundles alone.
      visitGrid();
    } else {
      // The bundles starting inside the window: [nextBySLow, rangeEnd) of gBySLow.
      const uint32_t rangeEnd = BundlesFromUpTo(gBySLowReach, nextBySLow, bundles, windowHigh);
      const uint32_t inWindow = gListed.count + (rangeEnd - nextBySLow);
      // The sweep's near edges: the later spans starting by e's high t, and the earlier ones still
      // reaching e's low end, which are all earlier spans but those ending before it.
      // The earlier ones are counted only where the later ones alone leave the sweep cheaper.
      const uint32_t forwardEnd = ForwardEnd(n, place);
      const uint32_t later = forwardEnd - place - 1;
      if (later < inWindow / 4 && FewEarlierReach(n, place, inWindow / 4 - later)) {
        // Each earlier one costs a walk down gHighTree: taken only when far fewer.
        for (uint32_t j = place + 1; j < forwardEnd; ++j) {
          const uint32_t f = gSpans[j].edge;
          if ((gSHigh[f] >= windowLow) & (gSLow[f] <= windowHigh)) gNearEdges[nearCount++] = f;
        }
        if (!highTreeBuilt) {
          BuildHighTree(n, leaves);
          highTreeBuilt = true;
        }
        ListEarlierNear(1, 0, leaves, place, span.low, windowLow, windowHigh, &nearCount);
        // The own bundle is taken by its parity.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < nearCount; ++i) {
          if (gBundleFirst[gNearEdges[i]] != ownBundle) gNearEdges[kept++] = gNearEdges[i];
        }
        nearCount = kept;
      } else if (gridCost < inWindow) {
        visitGrid();
      } else {
        gListed.VisitMeeting(span.low, span.high, take);
        uint32_t found = 0;
        for (uint32_t i = nextBySLow; i < rangeEnd; ++i) {
          gFoundBundles[found] = gBySLow[i];
          found += MeetsSpan(gBySLowReach[i].low, gBySLowReach[i].high, span.low, span.high);
        }
        for (uint32_t k = 0; k < found; ++k) take(gFoundBundles[k]);
      }
    }
    gOwnBundleParity = gBundleOdd[e];
    gEdgeAreas[e] = ListedEdgeArea(e, n, gNearEdges, nearCount, origin, tie, magnitude, true);
  }
  double area = 0;
  for (uint32_t e = 0; e < n; ++e) area += gEdgeAreas[e];
  return area;
}

/// The area that the odd winding rule gives the contour of the n corners in gPlanePoints, for more
/// than kAllPairsCorners of them. Along
/// every horizontal line the inside lies between the 1st and 2nd, the 3rd and 4th ... crossing, so
/// each edge adds or subtracts its s by the parity of the edges left of it. That parity can change
/// only where another edge meets the edge, so each edge is cut at those places and the parity is
/// taken in the middle of each piece. Places are measured from `origin`; places and lines closer
/// than `tie` count as meeting, and equal places are ordered by edge, so that edges overlapping
/// along one line cancel even when rounding has moved them apart.
/// Only edges whose reaches in t meet can cut one another, so the edges are taken in the order of
/// their lower ends, each against those still reaching it and those starting within it: the cost
/// follows the pairs of edges that share a stretch of t, not the square of the corner count. Where
/// many pairs share one, WindowedOddRuleArea leaves out those far apart in s.
/// How SpannedOddRuleArea measures: by the cheaper way, or as told.
enum class AreaMeasure { kCheaper, kSweep, kWindows };

[[gnu::noinline]] double SpannedOddRuleArea(uint32_t n, double origin, double tie,
                                            AreaMeasure measure) {
  const double magnitude = ContourMagnitude(n);
  for (uint32_t f = 0; f < n; ++f) {
    const double low = gCheckEdges[f].low;
    const double high = gCheckEdges[f].high;
    const double margin = kSpanMargin * ((low < 0 ? -low : low) + (high < 0 ? -high : high));
    gSpans[f] = EdgeSpan{low - margin, high + margin, f};
  }
  OrderSpans(n);
  const bool windows = measure == AreaMeasure::kCheaper
                           ? n >= kWindowedCorners && FillForwardEnds(n) > kWindowedPairs * n
                           : measure == AreaMeasure::kWindows && (FillForwardEnds(n), true);
  if (windows && ContourFitsWindows(n, tie, magnitude)) {
    return WindowedOddRuleArea(n, origin, tie, magnitude);
  }
  uint32_t activeCount = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const EdgeSpan &span = gSpans[k];
    // An edge that ends below this one's start ends below every later start too.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < activeCount; ++i) {
      if (gSpans[gActiveSpans[i]].high >= span.low) gActiveSpans[kept++] = gActiveSpans[i];
    }
    activeCount = kept;
    const uint32_t e = span.edge;
    gEdgeAreas[e] = 0;
    if (gCheckEdges[e].low < gCheckEdges[e].high) {
      const double high = gCheckEdges[e].high;
      uint32_t nearCount = 0;
      for (uint32_t i = 0; i < activeCount; ++i) gNearEdges[nearCount++] = gSpans[gActiveSpans[i]].edge;
      for (uint32_t j = k + 1; j < n && gSpans[j].low <= high; ++j) gNearEdges[nearCount++] = gSpans[j].edge;
      gEdgeAreas[e] = ListedEdgeArea(e, n, gNearEdges, nearCount, origin, tie, magnitude, false);
    }
    gActiveSpans[activeCount++] = k;
  }
  double area = 0;
  for (uint32_t e = 0; e < n; ++e) area += gEdgeAreas[e];
  return area;
}

/// OddRuleArea of a contour of n corners: few corners are taken all against all.
[[gnu::noinline]] double OddRuleArea(uint32_t n, double origin, double tie) {
  PrepareCheckEdges(n, tie);
  if (n <= kAllPairsCorners) return SmallOddRuleArea(n, origin, tie);
  return SpannedOddRuleArea(n, origin, tie, AreaMeasure::kCheaper);
}

/// Output corner k in the plane: the projection of its input corner, computed once per corner.
PlanePoint OutputPoint(const Tessellator *tess, VertexRecord *const *corners, uint64_t n,
                       VertexRecord *const *out, uint64_t k) {
  const uint32_t index = gOutputIndices[k];
  if (index < n && corners[index] == out[k]) return gPlanePoints[index];
  return Project(tess, out[k]);
}

}  // namespace

/// True when the output triangles are a plausible triangulation of the input polygon: none turns
/// clockwise in the sweep's frame beyond rounding, and their areas add up to the polygon's
/// odd-rule area. Rounding can order nearly collinear edges inconsistently in the sweep, which
/// then may drop or repeat parts of the polygon without reporting anything.
static bool TrianglesMatchPolygon(PolygonTessellation *holder) {
  const Tessellator *tess = holder->tessellator;
  VertexRecord *const *corners = holder->inputCorners.Begin();
  const uint64_t n = holder->inputCorners.Size();
  if (n == 0) return true;
  // The input list holds at most kTessCornerLimit corners; the check's memory is sized by it.
  if (n > kTessCornerLimit) return false;
  PlanePoint *points = gPlanePoints;
  points[0] = Project(tess, corners[0]);
  PlanePoint low = points[0];
  PlanePoint high = low;
  for (uint64_t i = 1; i < n; ++i) {
    const PlanePoint p = Project(tess, corners[i]);
    points[i] = p;
    low = PlanePoint{p.s < low.s ? p.s : low.s, p.t < low.t ? p.t : low.t};
    high = PlanePoint{p.s > high.s ? p.s : high.s, p.t > high.t ? p.t : high.t};
  }
  points[n] = points[0];
  const double extent = high.s - low.s > high.t - low.t ? high.s - low.s : high.t - low.t;
  const double rounding = kTessCheckRounding * extent * extent;
  double twiceArea = 0;
  VertexRecord *const *out = holder->outputCorners.Begin();
  const uint64_t count = holder->outputCorners.Size() / 3 * 3;
  for (uint64_t k = 0; k < count; k += 3) {
    const PlanePoint a = OutputPoint(tess, corners, n, out, k);
    const PlanePoint b = OutputPoint(tess, corners, n, out, k + 1);
    const PlanePoint c = OutputPoint(tess, corners, n, out, k + 2);
    const double twice = TwiceArea(a, b, c);
    if (twice < -rounding) return false;
    twiceArea += twice;
  }
  const double polygonArea = OddRuleArea(static_cast<uint32_t>(n), low.s, kTessCheckTie * extent);
  const double difference = twiceArea * 0.5 - polygonArea;
  const double magnitude = difference < 0 ? -difference : difference;
  // Both sums gather rounding from every corner and every triangle.
  const double allowance = static_cast<double>(n + count / 3) * rounding;
  return magnitude <= kTessCheckAreaTolerance * (polygonArea < 0 ? -polygonArea : polygonArea) + allowance;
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
  } else if (holder->error == -1 && !TrianglesMatchPolygon(holder)) {
    // Wrong triangles are dropped as a crossing polygon's are.
    holder->outputCorners.Clear();
    holder->error = kTessNeedCombine - kTessMissingBeginPolygon;
  }
  *outCode = holder->error == kOutOfMemoryError ? kMsgNoMemoryForModel : holder->error + 80;
  return holder->error == -1;
}

double CheckContourArea(const double *s, const double *t, uint32_t n, double origin, double tie,
                        bool windowed) {
  if (n < 3 || n > kTessCornerLimit) return 0;
  for (uint32_t i = 0; i < n; ++i) gPlanePoints[i] = PlanePoint{s[i], t[i]};
  gPlanePoints[n] = gPlanePoints[0];
  PrepareCheckEdges(n, tie);
  if (n <= kAllPairsCorners) return SmallOddRuleArea(n, origin, tie);
  return SpannedOddRuleArea(n, origin, tie, windowed ? AreaMeasure::kWindows : AreaMeasure::kSweep);
}

// The sweep's event queue: the vertices that exist before the sweep are sorted once (the sorted
// front); vertices made during the sweep go into a binary heap; extraction takes the smaller of
// the two minima, ties going to the heap. Both are process-wide, with their four arrays in fixed
// buffers of pool slots 59 to 62, so their capacity is fixed and nothing allocates per event.
#pragma once

#include <cstdint>

#include "tessellator/TessMesh.h"

struct Tessellator;

using VertexOrderFn = bool (*)(const TessVertex *, const TessVertex *);

/// The failure value of an insertion.
constexpr int32_t kEventHandleInvalid = 0x7fffffff;

/// One handle of the heap: its vertex (null when free) and its heap position, or for a free
/// handle the next free handle.
struct EventHandle {
  TessVertex *key;
  int32_t node;
};

static_assert(sizeof(EventHandle) == kEventHandleSize, "the slot table sizes the handles");

struct EventHeap {
  int32_t *nodes;        ///< positions 1 to size, each holding a handle (slot 61)
  EventHandle *handles;  ///< slot 62
  int32_t size;
  int32_t capacity;      ///< an insertion is refused when twice the new size exceeds it
  int32_t freeList;      ///< first free handle, 0 when none
  int32_t built;         ///< heap order is kept on insertion
  VertexOrderFn orderFunction;
};

struct EventQueue {
  EventHeap *heap;
  TessVertex **keys;    ///< the front's vertices in insertion order; null once removed (slot 59)
  TessVertex ***order;  ///< after sorting: the key entries in descending order (slot 60)
  int32_t size;         ///< live entries of the front; the minimum is *order[size - 1]
  int32_t capacity;
  int32_t sorted;       ///< later insertions go to the heap
  VertexOrderFn orderFunction;
};

/// Sets up the process-wide heap afresh: nodes and handles committed whole from slots 61 and 62.
/// Returns null when either cannot be committed.
EventHeap *EventHeapCreate(Tessellator *tess);

/// Sets up the process-wide queue afresh with its heap and the keys of slot 59. Returns null when
/// a buffer cannot be committed.
EventQueue *EventQueueCreate(Tessellator *tess);

/// Nothing to free: the arrays stay in their pool slots.
void EventQueueDestroy(EventQueue *queue);
/// Nothing to free: the arrays stay in their pool slots.
void EventHeapDestroy(EventHeap *heap);

/// Inserts a vertex: into the front (negative handle) before sorting, into the heap (positive
/// handle) after. Returns kEventHandleInvalid when the part is full.
int32_t EventQueueInsert(EventQueue *queue, TessVertex *vertex);

/// Sorts the front (order array from slot 60) and builds the heap. Returns 1, or 0 when the order
/// array cannot be committed.
int32_t EventQueueSortFront(EventQueue *queue);

/// Removes and returns the smallest vertex; null when the queue is empty.
TessVertex *EventQueueExtractMin(EventQueue *queue);

/// The smallest vertex, left in place; null when the queue is empty.
TessVertex *EventQueueMinimum(EventQueue *queue);

/// Removes the vertex of `handle`.
void EventQueueRemove(EventQueue *queue, int32_t handle);

/// The vertex of `handle`, while queued, now lives in the record `to` instead of `from`.
void EventQueueMoveKey(EventQueue *queue, int32_t handle, const TessVertex *from, TessVertex *to);

// Heap operations; positions start at 1.

/// Inserts a vertex and returns its handle (1 or more), or kEventHandleInvalid when the heap
/// holds 0x2000 vertices already; a refused vertex leaves the heap as it was.
int32_t EventHeapInsert(EventHeap *heap, TessVertex *vertex);
/// Removes and returns the smallest vertex; null when the heap is empty.
TessVertex *EventHeapExtractMin(EventHeap *heap);
/// Removes the vertex of `handle`, which joins the free list.
void EventHeapRemove(EventHeap *heap, int32_t handle);
/// Restores heap order over all positions; from then on insertions keep it.
void EventHeapBuild(EventHeap *heap);
/// Moves the handle at `position` down until its children are not smaller.
void EventHeapSiftDown(EventHeap *heap, int32_t position);
/// Moves the handle at `position` up until its parent is not larger.
void EventHeapSiftUp(EventHeap *heap, int32_t position);

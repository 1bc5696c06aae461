#include "tessellator/EventQueue.h"

#include "foundation/MemoryPool.h"
#include "tessellator/TessGeometry.h"

namespace {

constexpr uint32_t kKeysSlot = 59;
constexpr uint32_t kOrderSlot = 60;
constexpr uint32_t kNodesSlot = 61;
constexpr uint32_t kHandlesSlot = 62;
constexpr int32_t kHeapCapacity = 0x4000;
constexpr int32_t kFrontCapacity = 0x4000;
constexpr int32_t kSortStackSize = 50;
constexpr uint32_t kSortSeed = 2016473283u;
constexpr uint32_t kSortMultiplier = 1539415821u;

EventHeap gEventHeap;
EventQueue gEventQueue;

/// The whole buffer of a queue slot, committed; null when the slot cannot commit `bytes`. A
/// buffer that an earlier sweep committed whole stays committed, and costs no system call.
void *CommitQueueBuffer(uint32_t slot, uint32_t bytes) {
  const PoolSlot &record = GetMemoryPool()->slots[slot];
  if (record.base != nullptr && record.committedBytes >= bytes) return record.base;
  if (PoolCommitBytes(slot, bytes) < bytes) return nullptr;
  return PoolQuery(slot, nullptr, nullptr, nullptr);
}

}  // namespace

// ---- Heap --------------------------------------------------------------------------------------

EventHeap *EventHeapCreate(Tessellator *) {
  EventHeap *heap = &gEventHeap;
  heap->capacity = kHeapCapacity;
  heap->size = 0;
  heap->nodes = static_cast<int32_t *>(CommitQueueBuffer(kNodesSlot, kEventNodesBytes));
  heap->handles = static_cast<EventHandle *>(CommitQueueBuffer(kHandlesSlot, kEventHandlesBytes));
  if (heap->nodes == nullptr || heap->handles == nullptr) return nullptr;
  // The order is always VertexLessOrEqual; the heap and the sort call it directly, so it inlines.
  heap->orderFunction = VertexLessOrEqual;
  heap->freeList = 0;
  heap->built = 0;
  // The minimum of the empty heap reads as null.
  heap->nodes[1] = 1;
  heap->handles[1].key = nullptr;
  return heap;
}

void EventHeapDestroy(EventHeap *) {}

static TessVertex *HeapKey(const EventHeap *heap, int32_t position) {
  return heap->handles[heap->nodes[position]].key;
}

static void PlaceHandle(EventHeap *heap, int32_t position, int32_t handle) {
  heap->nodes[position] = handle;
  heap->handles[handle].node = position;
}

void EventHeapSiftDown(EventHeap *heap, int32_t position) {
  const int32_t handle = heap->nodes[position];
  TessVertex *key = heap->handles[handle].key;
  for (;;) {
    int32_t child = position * 2;
    if (child < heap->size && VertexLessOrEqual(HeapKey(heap, child + 1), HeapKey(heap, child))) {
      ++child;
    }
    if (child > heap->size || VertexLessOrEqual(key, HeapKey(heap, child))) {
      PlaceHandle(heap, position, handle);
      return;
    }
    PlaceHandle(heap, position, heap->nodes[child]);
    position = child;
  }
}

void EventHeapSiftUp(EventHeap *heap, int32_t position) {
  const int32_t handle = heap->nodes[position];
  TessVertex *key = heap->handles[handle].key;
  for (;;) {
    const int32_t parent = position / 2;
    if (parent == 0 || VertexLessOrEqual(HeapKey(heap, parent), key)) {
      PlaceHandle(heap, position, handle);
      return;
    }
    PlaceHandle(heap, position, heap->nodes[parent]);
    position = parent;
  }
}

void EventHeapBuild(EventHeap *heap) {
  for (int32_t position = heap->size; position >= 1; --position) EventHeapSiftDown(heap, position);
  heap->built = 1;
}

int32_t EventHeapInsert(EventHeap *heap, TessVertex *vertex) {
  // A refused vertex is not counted: the heap keeps the entries it holds.
  const int32_t position = heap->size + 1;
  if (position * 2 > heap->capacity) return kEventHandleInvalid;
  heap->size = position;
  int32_t handle = position;
  if (heap->freeList != 0) {
    handle = heap->freeList;
    heap->freeList = heap->handles[handle].node;
  }
  PlaceHandle(heap, position, handle);
  heap->handles[handle].key = vertex;
  if (heap->built) EventHeapSiftUp(heap, position);
  return handle;
}

/// Puts a handle on the free list; its key becomes null.
static void FreeHandle(EventHeap *heap, int32_t handle) {
  heap->handles[handle].key = nullptr;
  heap->handles[handle].node = heap->freeList;
  heap->freeList = handle;
}

TessVertex *EventHeapExtractMin(EventHeap *heap) {
  const int32_t handle = heap->nodes[1];
  TessVertex *min = heap->handles[handle].key;
  if (heap->size > 0) {
    PlaceHandle(heap, 1, heap->nodes[heap->size]);
    FreeHandle(heap, handle);
    if (--heap->size > 0) EventHeapSiftDown(heap, 1);
  }
  return min;
}

void EventHeapRemove(EventHeap *heap, int32_t handle) {
  const int32_t position = heap->handles[handle].node;
  PlaceHandle(heap, position, heap->nodes[heap->size]);
  if (position <= --heap->size) {
    if (position <= 1 ||
        VertexLessOrEqual(HeapKey(heap, position / 2), HeapKey(heap, position))) {
      EventHeapSiftDown(heap, position);
    } else {
      EventHeapSiftUp(heap, position);
    }
  }
  FreeHandle(heap, handle);
}

// ---- Queue -------------------------------------------------------------------------------------

EventQueue *EventQueueCreate(Tessellator *tess) {
  EventQueue *queue = &gEventQueue;
  queue->heap = EventHeapCreate(tess);
  if (queue->heap == nullptr) return nullptr;
  queue->keys = static_cast<TessVertex **>(CommitQueueBuffer(kKeysSlot, kEventKeysBytes));
  if (queue->keys == nullptr) return nullptr;
  queue->order = nullptr;
  queue->size = 0;
  queue->capacity = kFrontCapacity;
  queue->sorted = 0;
  queue->orderFunction = VertexLessOrEqual;
  return queue;
}

void EventQueueDestroy(EventQueue *) {}

int32_t EventQueueInsert(EventQueue *queue, TessVertex *vertex) {
  if (queue->sorted) return EventHeapInsert(queue->heap, vertex);
  if (queue->size >= queue->capacity) return kEventHandleInvalid;
  const int32_t index = queue->size++;
  queue->keys[index] = vertex;
  return -(index + 1);
}

namespace {

struct SortRange {
  TessVertex ***p;
  TessVertex ***r;
};

// Comparisons of key entries, in the queue's order.
bool EntryGreater(const EventQueue *, TessVertex **x, TessVertex **y) {
  return !VertexLessOrEqual(*x, *y);
}
bool EntryLess(const EventQueue *, TessVertex **x, TessVertex **y) {
  return !VertexLessOrEqual(*y, *x);
}

void SwapEntries(TessVertex ***a, TessVertex ***b) {
  TessVertex **swap = *a;
  *a = *b;
  *b = swap;
}

/// Partitions [p, r] around a pivot drawn from the seed, descending; hands back the two inner
/// ends i and j.
void PartitionRange(const EventQueue *q, TessVertex ***p, TessVertex ***r, uint32_t *seed,
                    TessVertex ****iOut, TessVertex ****jOut) {
  *seed = *seed * kSortMultiplier + 1;
  SwapEntries(p + *seed % static_cast<uint32_t>(r - p + 1), p);
  TessVertex **pivot = *p;
  TessVertex ***i = p - 1;
  TessVertex ***j = r + 1;
  do {
    do ++i; while (EntryGreater(q, *i, pivot));
    do --j; while (EntryLess(q, *j, pivot));
    SwapEntries(i, j);
  } while (i < j);
  SwapEntries(i, j);  // undo the last exchange
  *iOut = i;
  *jOut = j;
}

/// Finishes a short range by insertion sort, descending.
void InsertionSort(const EventQueue *q, TessVertex ***p, TessVertex ***r) {
  for (TessVertex ***i = p + 1; i <= r; ++i) {
    TessVertex **entry = *i;
    TessVertex ***j = i;
    for (; j > p && EntryLess(q, *(j - 1), entry); --j) *j = *(j - 1);
    *j = entry;
  }
}

}  // namespace

/// Sorts the order array descending with an explicit stack; the smaller part is sorted first, so
/// the stack stays within log2 of the front's size.
static void SortFrontEntries(EventQueue *q) {
  // A front too short to partition is the one range the loop below would finish by insertion.
  if (q->size <= 11) return InsertionSort(q, q->order, q->order + q->size - 1);
  SortRange stack[kSortStackSize];
  SortRange *top = stack;
  uint32_t seed = kSortSeed;
  *top++ = SortRange{q->order, q->order + q->size - 1};
  while (top > stack) {
    --top;
    TessVertex ***p = top->p;
    TessVertex ***r = top->r;
    while (r > p + 10) {
      TessVertex ***i;
      TessVertex ***j;
      PartitionRange(q, p, r, &seed, &i, &j);
      if (i - p < r - j) {
        *top++ = SortRange{j + 1, r};
        r = i - 1;
      } else {
        *top++ = SortRange{p, i - 1};
        p = j + 1;
      }
    }
    InsertionSort(q, p, r);
  }
}

int32_t EventQueueSortFront(EventQueue *queue) {
  queue->order = static_cast<TessVertex ***>(CommitQueueBuffer(kOrderSlot, kEventOrderBytes));
  if (queue->order == nullptr) return 0;
  // Locals, so that the stores through order do not make the loop read the queue again.
  TessVertex ***order = queue->order;
  TessVertex **keys = queue->keys;
  const int32_t size = queue->size;
  for (int32_t i = 0; i < size; ++i) order[i] = &keys[i];
  if (queue->size > 0) SortFrontEntries(queue);
  queue->capacity = queue->size;
  queue->sorted = 1;
  EventHeapBuild(queue->heap);
  return 1;
}

/// Drops the removed entries at the front's minimum end.
static void TrimFront(EventQueue *queue) {
  int32_t size = queue->size;
  TessVertex *const *const *order = queue->order;
  while (size > 0 && *order[size - 1] == nullptr) --size;
  queue->size = size;
}

TessVertex *EventQueueExtractMin(EventQueue *queue) {
  if (queue->size == 0) return EventHeapExtractMin(queue->heap);
  TessVertex *frontMin = *queue->order[queue->size - 1];
  EventHeap *heap = queue->heap;
  if (heap->size > 0 && VertexLessOrEqual(HeapKey(heap, 1), frontMin)) {
    return EventHeapExtractMin(heap);
  }
  --queue->size;
  TrimFront(queue);
  return frontMin;
}

TessVertex *EventQueueMinimum(EventQueue *queue) {
  EventHeap *heap = queue->heap;
  if (queue->size == 0) return HeapKey(heap, 1);
  TessVertex *frontMin = *queue->order[queue->size - 1];
  if (heap->size > 0 && VertexLessOrEqual(HeapKey(heap, 1), frontMin)) return HeapKey(heap, 1);
  return frontMin;
}

void EventQueueRemove(EventQueue *queue, int32_t handle) {
  if (handle >= 0) {
    EventHeapRemove(queue->heap, handle);
    return;
  }
  queue->keys[-(handle + 1)] = nullptr;
  TrimFront(queue);
}

void EventQueueMoveKey(EventQueue *queue, int32_t handle, const TessVertex *from, TessVertex *to) {
  TessVertex **key = handle >= 0 ? &queue->heap->handles[handle].key : &queue->keys[-(handle + 1)];
  if (*key == from) *key = to;
}

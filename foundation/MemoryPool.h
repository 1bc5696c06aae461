// The process-wide memory pool: 64 numbered slots, each a reservation of address space committed
// in 64 KB units as it fills, plus fresh 64 KB blocks for the block lists and raw buffers. The
// pool records no error code: its operations return null, 0 or false and the caller records.
#pragma once

#include <cstdint>

constexpr uint32_t kPoolSlotCount = 64;
/// Bytes in one unit of reservation and commitment.
constexpr uint32_t kPoolUnit = 65536;

/// Slot flag: reserved at start-up; never given back by the arrays' Clear and destructor.
constexpr uint32_t kSlotStatic = 2;
/// Slot flag: an array's destructor releases the slot instead of decommitting it.
constexpr uint32_t kSlotReleaseOnFree = 4;
/// Slot flag: a release or decommit of the slot failed (a mark for inspection only).
constexpr uint32_t kSlotFreeFailed = 8;

// Element sizes of the slot table. Each record type that a slot holds static_asserts its sizeof
// against the constant here, so the table and the records cannot drift apart.
constexpr uint32_t kPointerSize = 8;
constexpr uint32_t kIntSize = 4;
constexpr uint32_t kDefEntrySize = 16;
constexpr uint32_t kNodeLinkSize = 16;
constexpr uint32_t kFieldLinkSize = 16;
constexpr uint32_t kShapeExtRecordSize = 80;
constexpr uint32_t kCoordPointRecordSize = 40;
constexpr uint32_t kEdgeDictSize = 40;        // head node (3 pointers), context, function
constexpr uint32_t kEdgeDictNodeSize = 24;    // key, next, previous
constexpr uint32_t kTessVertexSize = 80;      // 4 pointers, 5 doubles, i32, padding
constexpr uint32_t kTessFaceSize = 48;        // 5 pointers, 2 i32
constexpr uint32_t kTessEdgePairSize = 128;   // two 64-byte half-edges
constexpr uint32_t kTessMeshSize = 256;       // vertex head, face head, edge head and twin
constexpr uint32_t kActiveRegionSize = 40;    // 2 pointers, 5 i32, padding

// The event queue's four buffers (slots 59 to 62), each one element of the bytes its array needs
// at the queue's capacity.
constexpr uint32_t kEventQueueCapacity = 0x4000;
constexpr uint32_t kEventHeapHandleCount = 0x2000;
constexpr uint32_t kEventKeysBytes = kEventQueueCapacity * kPointerSize;
constexpr uint32_t kEventOrderBytes = kEventQueueCapacity * kPointerSize;
constexpr uint32_t kEventNodesBytes = (kEventQueueCapacity + 1) * kIntSize;
constexpr uint32_t kEventHandleSize = 16;  // vertex pointer, i32 position, padding
constexpr uint32_t kEventHandlesBytes = (kEventHeapHandleCount + 1) * kEventHandleSize;

/// One row of the start-up slot table: the element size and capacity that InitMemoryPool gives
/// the slot, and whether it is static (reserved at start-up).
struct SlotLayout {
  uint32_t slot;
  uint32_t elementSize;
  uint32_t capacity;
  bool isStatic;
};

/// The start-up slot table, in slot order.
inline constexpr SlotLayout kStartupSlots[] = {
    {3, kPointerSize, 8192, true},
    {6, kPointerSize, 8192, false},
    {11, kPointerSize, 8192, true},
    {22, kPointerSize, 8192, true},
    {23, kPointerSize, 8192, true},
    {25, kIntSize, 16384, true},
    {38, kPointerSize, 8192, true},
    {44, kPointerSize, 8192, true},
    {45, kPointerSize, 8192, true},
    {46, kIntSize, 16384, true},
    {51, kPointerSize, 8192, true},
    {52, kPointerSize, 8192, true},
    {53, kEdgeDictSize, 8192, true},
    {54, kEdgeDictNodeSize, 8192, true},
    {55, kTessVertexSize, 8192, true},
    {56, kTessFaceSize, 8192, true},
    {57, kTessEdgePairSize, 8192, true},
    {58, kTessMeshSize, 2048, true},
    {59, kEventKeysBytes, 1, false},
    {60, kEventOrderBytes, 1, false},
    {61, kEventNodesBytes, 1, false},
    {62, kEventHandlesBytes, 1, false},
    {63, kActiveRegionSize, 8192, true},
};

/// The fixed count N that `PoolArray<T, S>::Reserve()` reserves, by slot; 0 where the array is
/// reserved only with a count its stage computes.
inline constexpr uint32_t kPoolArrayFixedCount[kPoolSlotCount] = {
    0, 0, 0, 65535,                                          // 0-3
    0, 1048560, 1048560, 0,                                  // 4-7
    1048560, 1048560, 1048560, 1048560,                      // 8-11
    1048560, 1048560, 1048560, 1048560,                      // 12-15
    0, 0, 0, 0,                                              // 16-19
    1048560, 1048560, 65535, 262140,                         // 20-23
    4194240, 65535, 4194240, 0,                              // 24-27
    0, 0, 0, 4194240,                                        // 28-31
};

/// One slot of the pool. All counts are unsigned 32-bit.
struct PoolSlot {
  uint32_t elementSize;        ///< bytes per element; 0 while the slot has no element layout
  uint32_t reservedBytes;      ///< size of the reservation, or the size PrepareMemoryPool reserves
  uint32_t reservedUnits;      ///< reservedBytes rounded up to 64 KB units
  uint32_t capacity;           ///< elements that the reservation holds
  uint32_t committedBytes;     ///< committed capacity x element size; raw buffers: committed size
  uint32_t committedUnits;     ///< committed 64 KB units, counted from the base
  uint32_t committedCapacity;  ///< elements the committed part holds; 1 for raw buffers
  void *base;                  ///< the reservation; null when the slot has none
  uint32_t flags;              ///< kSlotStatic, kSlotReleaseOnFree, kSlotFreeFailed
};

/// The pool's limits, from which the per-import layout is computed.
struct PoolLimits {
  uint32_t pointLimit;        ///< e: slot 24; 3e for slots 26 and 31
  uint32_t lineSegmentLimit;  ///< slot 42 in CFX mode
  uint32_t shapeLimit;        ///< d: slots 20 and 21
  uint32_t bufferSpanLimit;   ///< slot 43 in CFX mode
  uint32_t linkLimit;         ///< b: slots 8 and 13; b/2 for slots 9, 10, 12 and 14
  uint32_t fieldLimit;        ///< a: slots 5 and 15
};

constexpr PoolLimits kStartupLimits = {0x500000, 0x300000, 0x24000, 1000, 0x80000, 0x100000};

struct MemoryPool {
  PoolSlot slots[kPoolSlotCount];
  PoolSlot *sortTable[kPoolSlotCount];  ///< PrepareMemoryPool's work table
  PoolLimits limits;
};

/// The process-wide pool, built with InitMemoryPool on first use.
MemoryPool *GetMemoryPool();

/// Start-up initialiser: every slot new, static flags, limits, the start-up layout, and the
/// reservation of every static slot. A static slot whose reservation fails stays without one.
void InitMemoryPool(MemoryPool *pool);

/// Makes room for `count` elements in `slot`; a non-zero `elementSize` becomes the slot's. Keeps
/// the present reservation (and what is committed) when it already holds `count`; otherwise
/// replaces it with ceil(count x size / 64 KB) uncommitted units. Returns the base, or null when
/// the slot has no element size, the size reaches 4 GB, or the system refuses.
void *PoolReserve(MemoryPool *pool, uint32_t slot, uint32_t count, uint32_t elementSize);

/// Commits the slot's reservation up to at least `count` elements, in whole units from the base.
/// Returns the committed capacity afterwards: at least `count` on success, 0 when `count`
/// exceeds the capacity, the unchanged committed capacity when the system refuses.
uint32_t PoolCommit(MemoryPool *pool, uint32_t slot, uint32_t count);

/// Commits the first `bytes` of the slot's reservation, in whole units. Returns the bytes
/// committed, or 0 when `bytes` exceeds the reservation or the system refuses.
uint32_t PoolCommitBytes(MemoryPool *pool, uint32_t slot, uint32_t bytes);

/// Reserves and commits a raw buffer of `bytes` rounded up to whole units and makes it the slot's
/// base. Does not release a buffer the slot held before. Returns the buffer, or null.
void *PoolAllocBuffer(MemoryPool *pool, uint32_t slot, uint32_t bytes);

/// Releases the raw buffer of slot 2. Returns false (and flags the slot) when it has none or the
/// release fails.
bool PoolFreeFileBuffer(MemoryPool *pool);

/// Hands back the slot's element size, committed capacity and capacity (each out pointer may be
/// null). Returns the slot's base, null when it has none.
void *PoolQuery(MemoryPool *pool, uint32_t slot, uint32_t *elementSize,
                uint32_t *committedCapacity, uint32_t *capacity);

/// True when the slot is static (reserved at start-up).
inline bool PoolIsStatic(MemoryPool *pool, uint32_t slot) {
  return slot < kPoolSlotCount && (pool->slots[slot].flags & kSlotStatic) != 0;
}
/// True when an array's destructor is to release the slot.
inline bool PoolReleaseOnFree(MemoryPool *pool, uint32_t slot) {
  return slot < kPoolSlotCount && (pool->slots[slot].flags & kSlotReleaseOnFree) != 0;
}

/// A fresh committed, zeroed 64 KB block for the block list tagged `slot`; the slot record is not
/// touched. Later blocks of one tag lie at higher addresses. Returns null on failure.
void *PoolAllocBlock(MemoryPool *pool, uint32_t slot);
/// Releases a block from PoolAllocBlock, of which only the first `dirtyBytes` may hold anything
/// but zeros (the block is cleared that far when handed out again). Returns false when `block`
/// is null or the release fails.
bool PoolFreeBlock(MemoryPool *pool, uint32_t slot, void *block, uint32_t dirtyBytes = kPoolUnit);

/// Gives back the slot's committed memory; memory committed again reads as zeros. `writtenBytes`
/// may say that only that many bytes from the base were ever written since the commit, which
/// lets the memory come back cleared for less. Returns true when nothing was committed; false
/// (and flags the slot) when the system refuses.
bool PoolDecommit(MemoryPool *pool, uint32_t slot, uint64_t writtenBytes = UINT64_MAX);

/// Gives back the slot's reservation and zeroes its counters; the element size stays. Returns
/// false (and flags the slot) when the slot has no base or the release fails.
bool PoolRelease(MemoryPool *pool, uint32_t slot);

// The same operations on the process-wide pool.
inline void *PoolReserve(uint32_t slot, uint32_t count, uint32_t elementSize) {
  return PoolReserve(GetMemoryPool(), slot, count, elementSize);
}
inline uint32_t PoolCommit(uint32_t slot, uint32_t count) {
  return PoolCommit(GetMemoryPool(), slot, count);
}
inline uint32_t PoolCommitBytes(uint32_t slot, uint32_t bytes) {
  return PoolCommitBytes(GetMemoryPool(), slot, bytes);
}
inline void *PoolAllocBuffer(uint32_t slot, uint32_t bytes) {
  return PoolAllocBuffer(GetMemoryPool(), slot, bytes);
}
inline bool PoolFreeFileBuffer() { return PoolFreeFileBuffer(GetMemoryPool()); }
inline void *PoolQuery(uint32_t slot, uint32_t *elementSize, uint32_t *committedCapacity,
                       uint32_t *capacity) {
  return PoolQuery(GetMemoryPool(), slot, elementSize, committedCapacity, capacity);
}
inline bool PoolIsStatic(uint32_t slot) { return PoolIsStatic(GetMemoryPool(), slot); }
inline bool PoolReleaseOnFree(uint32_t slot) { return PoolReleaseOnFree(GetMemoryPool(), slot); }
inline void *PoolAllocBlock(uint32_t slot) { return PoolAllocBlock(GetMemoryPool(), slot); }
inline bool PoolFreeBlock(uint32_t slot, void *block) {
  return PoolFreeBlock(GetMemoryPool(), slot, block);
}
inline bool PoolDecommit(uint32_t slot) { return PoolDecommit(GetMemoryPool(), slot); }
inline bool PoolRelease(uint32_t slot) { return PoolRelease(GetMemoryPool(), slot); }

/*
 * Lays the memory pool out for one import. The per-import slot sizes are set from the pool limits,
 * and each slot that is not static gets its reserved bytes rounded up to whole pool units. The
 * shared sort table then ranks every slot by reserved bytes. Dynamic slots are released and then
 * reserved anew in that order, largest first. The release must come first, because reserving
 * overwrites each slot's base.
 */
#include "foundation/PoolLayout.h"

#include "foundation/Sort.h"
#include "platform/VirtualMemory.h"

namespace {

struct ImportSlot {
  uint32_t slot;
  uint32_t elementSize;
  uint32_t capacity;
};

// The per-import column of the slot table, from the limits.
void SetImportLayout(MemoryPool *pool) {
  const PoolLimits &l = pool->limits;
  const ImportSlot layout[] = {
      {5, kPointerSize, l.fieldLimit},
      {8, kPointerSize, l.linkLimit},
      {9, kPointerSize, l.linkLimit / 2},
      {10, kPointerSize, l.linkLimit / 2},
      {12, kDefEntrySize, l.linkLimit / 2},
      {13, kNodeLinkSize, l.linkLimit},
      {14, kNodeLinkSize, l.linkLimit / 2},
      {15, kFieldLinkSize, l.fieldLimit},
      {20, kShapeExtRecordSize, l.shapeLimit},
      {21, kPointerSize, l.shapeLimit},
      {24, kCoordPointRecordSize, l.pointLimit},
      {26, kPointerSize, 3 * l.pointLimit},
      {31, kIntSize, 3 * l.pointLimit},
  };
  // Only the slots listed in the table change; every other slot keeps its element size and
  // capacity.
  for (const ImportSlot &row : layout) {
    pool->slots[row.slot].elementSize = row.elementSize;
    pool->slots[row.slot].capacity = row.capacity;
  }
}

bool IsStatic(const PoolSlot *slot) { return (slot->flags & kSlotStatic) != 0; }

// Releasing zeroes the commitment counters too: nothing of a released slot is committed, and a
// second layout must not inherit counts that claim otherwise.
bool ReleaseDynamicSlots(MemoryPool *pool) {
  bool ok = true;
  for (PoolSlot *slot : pool->sortTable) {
    if (IsStatic(slot) || slot->base == nullptr) continue;
    if (!VmRelease(slot->base)) {
      slot->flags |= kSlotFreeFailed;
      ok = false;
    }
    // The base is cleared even when the release failed, with the failure kept in kSlotFreeFailed,
    // so the reserve step starts from an empty slot.
    slot->base = nullptr;
    slot->committedBytes = 0;
    slot->committedUnits = 0;
    slot->committedCapacity = 0;
  }
  return ok;
}

bool ReserveDynamicSlots(MemoryPool *pool) {
  bool ok = true;
  for (PoolSlot *slot : pool->sortTable) {
    // A slot of zero units gets no reservation and stays with a null base.
    if (IsStatic(slot) || slot->reservedUnits == 0) continue;
    slot->base = VmReserve(static_cast<uint64_t>(slot->reservedUnits) * kPoolUnit);
    // One failed reservation does not stop the rest; the result only reports it.
    if (slot->base == nullptr) ok = false;
  }
  return ok;
}

}  // namespace

bool PrepareMemoryPool(MemoryPool *pool) {
  SetImportLayout(pool);
  for (uint32_t i = 0; i < kPoolSlotCount; ++i) {
    PoolSlot &slot = pool->slots[i];
    if (!IsStatic(&slot)) {
      slot.reservedBytes = slot.elementSize * slot.capacity;
      const uint64_t bytes = slot.reservedBytes;
      // Rounds up: with a unit of 4096, 10000 bytes take 3 units.
      slot.reservedUnits = static_cast<uint32_t>((bytes + kPoolUnit - 1) / kPoolUnit);
    }
    pool->sortTable[i] = &slot;
  }
  Sort<PoolSlot *, SlotSizeGreater>(pool->sortTable, pool->sortTable + kPoolSlotCount);
  const bool released = ReleaseDynamicSlots(pool);
  const bool reserved = ReserveDynamicSlots(pool);
  return released && reserved;
}

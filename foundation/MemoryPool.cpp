/*
 * Keeps the slot records of the process-wide pool over the virtual-memory layer. Each slot records
 * a reservation (base, bytes, 64 KB units, element capacity) and a committed prefix counted in
 * whole units from the base. InitMemoryPool fills the slots from the start-up table and reserves
 * the static ones; PoolReserve replaces a reservation that is too small, PoolCommit grows the
 * committed prefix, and PoolDecommit and PoolRelease give memory back. Raw buffers set
 * committedCapacity to 1 instead of an element count, and the block calls pass straight to the
 * virtual-memory layer without touching any slot.
 */
#include "foundation/MemoryPool.h"

#include <cstring>

#include "platform/VirtualMemory.h"

namespace {

// The slot counters are uint32_t, so any size at or above this is refused rather than truncated.
constexpr uint64_t kFourGigabytes = uint64_t{1} << 32;

// Rounds up to whole units: 65537 bytes give 2 units and 0 bytes give 0.
uint64_t UnitsFor(uint64_t bytes) { return (bytes + kPoolUnit - 1) / kPoolUnit; }

void ZeroCommitment(PoolSlot &slot) {
  slot.committedBytes = 0;
  slot.committedUnits = 0;
  slot.committedCapacity = 0;
}

// Keeps elementSize and flags, so a later PoolReserve with elementSize 0 can reuse the old element
// size.
void ZeroReservation(PoolSlot &slot) {
  slot.reservedBytes = 0;
  slot.reservedUnits = 0;
  slot.capacity = 0;
  ZeroCommitment(slot);
  slot.base = nullptr;
}

}  // namespace

MemoryPool *GetMemoryPool() {
  static MemoryPool pool;
  // The initialiser of this local static runs InitMemoryPool exactly once, on the first call.
  static const bool initialised = (InitMemoryPool(&pool), true);
  (void)initialised;
  return &pool;
}

void InitMemoryPool(MemoryPool *pool) {
  memset(static_cast<void *>(pool), 0, sizeof *pool);
  pool->limits = kStartupLimits;
  for (const SlotLayout &row : kStartupSlots) {
    PoolSlot &slot = pool->slots[row.slot];
    if (row.isStatic) slot.flags |= kSlotStatic;
    slot.elementSize = row.elementSize;
    slot.capacity = row.capacity;
  }
  // Every slot gets its reservation size here, but only static slots get an address range. For
  // example, slot 3 holds 8 x 8192 = 65536 bytes, which is 1 unit.
  for (PoolSlot &slot : pool->slots) {
    slot.reservedBytes = slot.elementSize * slot.capacity;
    slot.reservedUnits = static_cast<uint32_t>(UnitsFor(slot.reservedBytes));
    if ((slot.flags & kSlotStatic) != 0) {
      slot.base = VmReserve(static_cast<uint64_t>(slot.reservedUnits) * kPoolUnit);
    }
  }
}

void *PoolReserve(MemoryPool *pool, uint32_t slotNumber, uint32_t count, uint32_t elementSize) {
  if (slotNumber >= kPoolSlotCount) return nullptr;
  PoolSlot &slot = pool->slots[slotNumber];
  if (elementSize != 0) slot.elementSize = elementSize;
  if (slot.elementSize == 0) return nullptr;
  // A capacity without a base (a layout whose reservation failed) holds nothing: reserve anew.
  if (slot.base != nullptr && slot.capacity >= count) return slot.base;
  if (slot.base != nullptr) {
    if (!VmRelease(slot.base)) return nullptr;
    ZeroReservation(slot);
  }
  // For example, 1000 elements of 24 bytes are 24000 bytes, which rounds up to 1 unit; the
  // capacity then becomes 65536 / 24 = 2730, more than was asked for.
  const uint64_t units = UnitsFor(static_cast<uint64_t>(slot.elementSize) * count);
  if (units * kPoolUnit >= kFourGigabytes) return nullptr;
  slot.base = VmReserve(units * kPoolUnit);
  if (slot.base == nullptr) return nullptr;
  slot.reservedBytes = static_cast<uint32_t>(units * kPoolUnit);
  slot.reservedUnits = static_cast<uint32_t>(units);
  slot.capacity = slot.reservedBytes / slot.elementSize;
  ZeroCommitment(slot);
  return slot.base;
}

uint32_t PoolCommit(MemoryPool *pool, uint32_t slotNumber, uint32_t count) {
  if (slotNumber >= kPoolSlotCount) return 0;
  PoolSlot &slot = pool->slots[slotNumber];
  // A count above the reservation's capacity gives 0 even when part of the slot is already
  // committed.
  if (count > slot.capacity) return 0;
  if (slot.committedCapacity >= count) return slot.committedCapacity;
  if (slot.elementSize == 0 || slot.base == nullptr) return slot.committedCapacity;
  const uint64_t units = UnitsFor(static_cast<uint64_t>(slot.elementSize) * count);
  // The commit starts at the end of the committed units, which is page-aligned; the committed
  // bytes (whole elements) need not be.
  if (units > slot.committedUnits &&
      !VmCommit(slot.base, static_cast<uint64_t>(slot.committedUnits) * kPoolUnit,
                (units - slot.committedUnits) * kPoolUnit)) {
    return slot.committedCapacity;
  }
  slot.committedUnits = static_cast<uint32_t>(units);
  // The capacity is rounded down to whole elements. For example, 1000 elements of 80 bytes need 2
  // units, which hold 131072 / 80 = 1638 elements, so committedBytes becomes 131040.
  slot.committedCapacity = static_cast<uint32_t>(units * kPoolUnit / slot.elementSize);
  slot.committedBytes = slot.committedCapacity * slot.elementSize;
  return slot.committedCapacity;
}

uint32_t PoolCommitBytes(MemoryPool *pool, uint32_t slotNumber, uint32_t bytes) {
  if (slotNumber >= kPoolSlotCount) return 0;
  PoolSlot &slot = pool->slots[slotNumber];
  if (bytes > slot.reservedBytes || slot.base == nullptr) return 0;
  const uint64_t units = UnitsFor(bytes);
  // Commits from offset 0 whatever was committed before, and afterwards treats the slot as a raw
  // buffer.
  if (!VmCommit(slot.base, 0, units * kPoolUnit)) return 0;
  slot.committedUnits = static_cast<uint32_t>(units);
  slot.committedBytes = static_cast<uint32_t>(units * kPoolUnit);
  slot.committedCapacity = 1;
  return slot.committedBytes;
}

void *PoolAllocBuffer(MemoryPool *pool, uint32_t slotNumber, uint32_t bytes) {
  if (slotNumber >= kPoolSlotCount) return nullptr;
  PoolSlot &slot = pool->slots[slotNumber];
  const uint64_t size = UnitsFor(bytes) * kPoolUnit;
  // The committed size is a 32-bit count: a buffer that rounds up to 4 GB is refused.
  slot.base = size == 0 || size >= kFourGigabytes ? nullptr : VmReserveCommitted(size);
  if (slot.base == nullptr) return nullptr;
  slot.committedUnits = static_cast<uint32_t>(size / kPoolUnit);
  slot.committedBytes = static_cast<uint32_t>(size);
  slot.committedCapacity = 1;
  return slot.base;
}

bool PoolFreeFileBuffer(MemoryPool *pool) {
  // Only slot 2 is freed here. Unlike PoolRelease, this clears just the commitment and the base,
  // so reservedBytes, reservedUnits and capacity keep their old values.
  PoolSlot &slot = pool->slots[2];
  if (slot.base == nullptr || !VmRelease(slot.base)) {
    slot.flags |= kSlotFreeFailed;
    return false;
  }
  ZeroCommitment(slot);
  slot.base = nullptr;
  return true;
}

void *PoolQuery(MemoryPool *pool, uint32_t slotNumber, uint32_t *elementSize,
                uint32_t *committedCapacity, uint32_t *capacity) {
  if (slotNumber >= kPoolSlotCount) return nullptr;
  const PoolSlot &slot = pool->slots[slotNumber];
  if (elementSize != nullptr) *elementSize = slot.elementSize;
  if (committedCapacity != nullptr) *committedCapacity = slot.committedCapacity;
  if (capacity != nullptr) *capacity = slot.capacity;
  return slot.base;
}

// The pool record is not used; the slot number only tags which block list the new block belongs
// to.
void *PoolAllocBlock(MemoryPool *, uint32_t slotNumber) {
  if (slotNumber >= kPoolSlotCount) return nullptr;
  return VmAllocBlock(slotNumber);
}

bool PoolFreeBlock(MemoryPool *, uint32_t slotNumber, void *block, uint32_t dirtyBytes) {
  if (slotNumber >= kPoolSlotCount || block == nullptr) return false;
  return VmFreeBlock(block, dirtyBytes);
}

bool PoolDecommit(MemoryPool *pool, uint32_t slotNumber, uint64_t writtenBytes) {
  if (slotNumber >= kPoolSlotCount) return false;
  PoolSlot &slot = pool->slots[slotNumber];
  // A slot with nothing committed returns true without calling the virtual-memory layer, even when
  // its base is null.
  if (slot.committedUnits == 0) return true;
  if (!VmDecommit(slot.base, static_cast<uint64_t>(slot.committedUnits) * kPoolUnit,
                  writtenBytes)) {
    slot.flags |= kSlotFreeFailed;
    return false;
  }
  ZeroCommitment(slot);
  return true;
}

bool PoolRelease(MemoryPool *pool, uint32_t slotNumber) {
  if (slotNumber >= kPoolSlotCount) return false;
  PoolSlot &slot = pool->slots[slotNumber];
  // A missing base counts as a failure, so releasing the same slot twice flags it.
  if (slot.base == nullptr || !VmRelease(slot.base)) {
    slot.flags |= kSlotFreeFailed;
    return false;
  }
  ZeroReservation(slot);
  return true;
}

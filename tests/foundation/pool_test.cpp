// The memory pool: start-up layout, reservation and commitment in 64 KB units, raw buffers,
// failures through the virtual-memory hook.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/MemoryPool.h"
#include "platform/VirtualMemory.h"

namespace {

constexpr uint32_t kFreeSlot = 40;  // no start-up layout

PoolSlot &Slot(uint32_t n) { return GetMemoryPool()->slots[n]; }

TEST(MemoryPool, StartupReservesStaticSlotsOnly) {
  MemoryPool *pool = GetMemoryPool();
  for (const SlotLayout &row : kStartupSlots) {
    SCOPED_TRACE(row.slot);
    const PoolSlot &slot = pool->slots[row.slot];
    EXPECT_EQ(slot.elementSize, row.elementSize);
    EXPECT_EQ(slot.capacity, row.capacity);
    EXPECT_EQ(PoolIsStatic(pool, row.slot), row.isStatic);
    EXPECT_EQ(slot.base != nullptr, row.isStatic);
    EXPECT_EQ(slot.committedUnits, 0u);
  }
  EXPECT_EQ(pool->slots[0].base, nullptr);
  EXPECT_EQ(pool->slots[24].capacity, 0u);
  EXPECT_EQ(pool->limits.pointLimit, 0x500000u);
  EXPECT_EQ(pool->limits.fieldLimit, 0x100000u);
  // The event queue's buffers hold its arrays at capacity: 0x4000 keys and order entries, heap
  // positions 0 to 0x4000, handles 0 to 0x2000.
  EXPECT_EQ(pool->slots[59].reservedBytes, 0x4000u * 8);
  EXPECT_EQ(pool->slots[61].reservedBytes, 0x4001u * 4);
  EXPECT_EQ(pool->slots[62].reservedBytes, 0x2001u * 16);
  EXPECT_EQ(pool->slots[62].reservedUnits, 3u);
  EXPECT_EQ(pool->slots[58].reservedUnits, 8u);  // 2048 meshes of 256 bytes
}

TEST(MemoryPool, ReserveRoundsToUnitsAndKeepsACoveringReservation) {
  MemoryPool *pool = GetMemoryPool();
  void *base = PoolReserve(pool, kFreeSlot, 1048560, 8);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(Slot(kFreeSlot).reservedUnits, 128u);
  EXPECT_EQ(Slot(kFreeSlot).reservedBytes, 8u << 20);
  EXPECT_EQ(Slot(kFreeSlot).capacity, 1048576u);
  ASSERT_EQ(PoolCommit(pool, kFreeSlot, 10), 8192u);
  static_cast<char *>(base)[5] = 42;
  // A count the reservation covers keeps it, with what is committed and its contents.
  EXPECT_EQ(PoolReserve(pool, kFreeSlot, 1048576, 0), base);
  EXPECT_EQ(Slot(kFreeSlot).committedCapacity, 8192u);
  EXPECT_EQ(static_cast<char *>(base)[5], 42);
  // A larger count replaces it with an uncommitted one.
  ASSERT_NE(PoolReserve(pool, kFreeSlot, 1048577, 0), nullptr);
  EXPECT_EQ(Slot(kFreeSlot).reservedUnits, 129u);
  EXPECT_EQ(Slot(kFreeSlot).committedUnits, 0u);
  EXPECT_EQ(Slot(kFreeSlot).committedCapacity, 0u);
}

TEST(MemoryPool, ReserveRefusals) {
  MemoryPool *pool = GetMemoryPool();
  EXPECT_EQ(PoolReserve(pool, kFreeSlot, 10, 0), nullptr);  // no element size yet
  EXPECT_EQ(PoolReserve(pool, kFreeSlot, 0x10000000, 16), nullptr);  // exactly 4 GB
  EXPECT_EQ(Slot(kFreeSlot).base, nullptr);
  EXPECT_NE(PoolReserve(pool, kFreeSlot, 0x0FFFF000, 16), nullptr);  // just below
  EXPECT_EQ(Slot(kFreeSlot).reservedUnits, 65535u);
}

// Slot 6 has a start-up capacity but no reservation until the per-import layout; a capacity
// without a base holds nothing, so a reservation must still be made.
TEST(MemoryPool, ReserveOverACapacityWithoutBase) {
  MemoryPool *pool = GetMemoryPool();
  ASSERT_EQ(Slot(6).base, nullptr);
  ASSERT_EQ(Slot(6).capacity, 8192u);
  void *base = PoolReserve(pool, 6, 100, 8);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(Slot(6).reservedUnits, 1u);
  EXPECT_EQ(PoolCommit(pool, 6, 100), 8192u);
}

TEST(MemoryPool, CommitGrowsOneUnitAtATime) {
  MemoryPool *pool = GetMemoryPool();
  ASSERT_NE(PoolReserve(pool, kFreeSlot, 4000, 80), nullptr);
  ASSERT_EQ(PoolCommit(pool, kFreeSlot, 1), 819u);
  EXPECT_EQ(Slot(kFreeSlot).committedUnits, 1u);
  EXPECT_EQ(Slot(kFreeSlot).committedBytes, 65520u);
  // Counts within the committed part make no system call.
  VmFailAtCall(1, kVmCallsAll);
  EXPECT_EQ(PoolCommit(pool, kFreeSlot, 0), 819u);
  EXPECT_EQ(PoolCommit(pool, kFreeSlot, 819), 819u);
  EXPECT_EQ(VmCountedCalls(), 0u);
  VmResetFailureHooks();
  ASSERT_EQ(PoolCommit(pool, kFreeSlot, 820), 1638u);
  EXPECT_EQ(Slot(kFreeSlot).committedUnits, 2u);
  // Element 820 lies across the unit boundary and must be writable.
  char *base = static_cast<char *>(Slot(kFreeSlot).base);
  memset(base + 819 * 80, 7, 80);
  EXPECT_EQ(PoolCommit(pool, kFreeSlot, Slot(kFreeSlot).capacity + 1), 0u);
}

TEST(MemoryPool, RefusedCommitKeepsTheCommittedCapacity) {
  MemoryPool *pool = GetMemoryPool();
  ASSERT_NE(PoolReserve(pool, kFreeSlot, 100000, 8), nullptr);
  ASSERT_EQ(PoolCommit(pool, kFreeSlot, 5), 8192u);
  VmSetCommitBudget(VmCommittedBytes());
  EXPECT_EQ(PoolCommit(pool, kFreeSlot, 8193), 8192u);
  EXPECT_EQ(Slot(kFreeSlot).committedUnits, 1u);
  VmResetFailureHooks();
  EXPECT_EQ(PoolCommit(pool, kFreeSlot, 8193), 16384u);
}

TEST(MemoryPool, DecommitZeroesAndReleaseForgets) {
  MemoryPool *pool = GetMemoryPool();
  EXPECT_FALSE(PoolRelease(pool, kFreeSlot));  // no reservation
  EXPECT_NE(Slot(kFreeSlot).flags & kSlotFreeFailed, 0u);
  ASSERT_NE(PoolReserve(pool, kFreeSlot, 100, 4), nullptr);
  EXPECT_TRUE(PoolDecommit(pool, kFreeSlot));  // nothing committed
  ASSERT_EQ(PoolCommit(pool, kFreeSlot, 100), 16384u);
  int *data = static_cast<int *>(Slot(kFreeSlot).base);
  data[99] = 5;
  EXPECT_TRUE(PoolDecommit(pool, kFreeSlot));
  EXPECT_EQ(Slot(kFreeSlot).committedUnits, 0u);
  EXPECT_EQ(Slot(kFreeSlot).committedCapacity, 0u);
  ASSERT_EQ(PoolCommit(pool, kFreeSlot, 100), 16384u);
  EXPECT_EQ(data[99], 0);
  EXPECT_TRUE(PoolRelease(pool, kFreeSlot));
  EXPECT_EQ(Slot(kFreeSlot).base, nullptr);
  EXPECT_EQ(Slot(kFreeSlot).capacity, 0u);
  EXPECT_EQ(Slot(kFreeSlot).committedUnits, 0u);
  EXPECT_EQ(Slot(kFreeSlot).elementSize, 4u);
}

TEST(MemoryPool, SlotOutOfRangeGivesFailureValues) {
  MemoryPool *pool = GetMemoryPool();
  uint32_t out = 77;
  EXPECT_EQ(PoolReserve(pool, 64, 1, 8), nullptr);
  EXPECT_EQ(PoolCommit(pool, 64, 1), 0u);
  EXPECT_EQ(PoolCommitBytes(pool, 64, 1), 0u);
  EXPECT_EQ(PoolAllocBuffer(pool, 64, 1), nullptr);
  EXPECT_EQ(PoolQuery(pool, 64, &out, &out, &out), nullptr);
  EXPECT_EQ(out, 77u);
  EXPECT_FALSE(PoolIsStatic(pool, 64));
  EXPECT_FALSE(PoolReleaseOnFree(pool, 64));
  EXPECT_EQ(PoolAllocBlock(pool, 64), nullptr);
  EXPECT_FALSE(PoolFreeBlock(pool, 64, &out));
  EXPECT_FALSE(PoolDecommit(pool, 64));
  EXPECT_FALSE(PoolRelease(pool, 64));
}

TEST(MemoryPool, CommitBytesCommitsTheEventBuffersWhole) {
  MemoryPool *pool = GetMemoryPool();
  // Before the per-import layout the buffer has no reservation.
  EXPECT_EQ(PoolCommitBytes(pool, 62, kEventHandlesBytes), 0u);
  ASSERT_NE(PoolReserve(pool, 62, 1, 0), nullptr);
  EXPECT_EQ(PoolCommitBytes(pool, 62, 3 * kPoolUnit + 1), 0u);
  ASSERT_EQ(PoolCommitBytes(pool, 62, kEventHandlesBytes), 3 * kPoolUnit);
  EXPECT_EQ(Slot(62).committedCapacity, 1u);
  memset(Slot(62).base, 1, kEventHandlesBytes);
  VmFailAtCall(1);
  EXPECT_EQ(PoolCommitBytes(pool, 62, kEventHandlesBytes), 0u);
}

TEST(MemoryPool, FileBufferAllocAndFree) {
  MemoryPool *pool = GetMemoryPool();
  EXPECT_FALSE(PoolFreeFileBuffer(pool));
  char *text = static_cast<char *>(PoolAllocBuffer(pool, 2, 70000));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Slot(2).committedUnits, 2u);
  EXPECT_EQ(Slot(2).committedBytes, 2 * kPoolUnit);
  EXPECT_EQ(Slot(2).committedCapacity, 1u);
  EXPECT_EQ(text[2 * kPoolUnit - 1], 0);
  text[2 * kPoolUnit - 1] = 'x';
  EXPECT_TRUE(PoolFreeFileBuffer(pool));
  EXPECT_EQ(Slot(2).base, nullptr);
  EXPECT_EQ(Slot(2).committedUnits, 0u);
  VmSetCommitBudget(VmCommittedBytes() + kPoolUnit);
  EXPECT_EQ(PoolAllocBuffer(pool, 2, kPoolUnit + 1), nullptr);
  EXPECT_NE(PoolAllocBuffer(pool, 2, kPoolUnit), nullptr);
  // A size that rounds up to 4 GB does not fit the 32-bit counts.
  VmResetFailureHooks();
  EXPECT_TRUE(PoolFreeFileBuffer(pool));
  EXPECT_EQ(PoolAllocBuffer(pool, 2, UINT32_MAX), nullptr);
  EXPECT_EQ(PoolAllocBuffer(pool, 2, 0), nullptr);
}

TEST(MemoryPool, QueryReportsTheSlot) {
  MemoryPool *pool = GetMemoryPool();
  uint32_t elementSize = 0, committed = 0, capacity = 0;
  void *base = PoolQuery(pool, 53, &elementSize, &committed, &capacity);
  EXPECT_EQ(base, Slot(53).base);
  EXPECT_EQ(elementSize, kEdgeDictSize);
  EXPECT_EQ(committed, 0u);
  EXPECT_EQ(capacity, 8192u);
}

}  // namespace

// The per-import layout: sizes from the limits, largest first, static slots untouched, and a
// second layout that leaves no stale commitment.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/MemoryPool.h"
#include "foundation/PoolLayout.h"
#include "platform/VirtualMemory.h"

namespace {

PoolSlot &Slot(uint32_t n) { return GetMemoryPool()->slots[n]; }

struct ImportRow {
  // These are the element size and element count each per-import slot should have after the
  // layout.
  uint32_t slot, elementSize, capacity;
};

// Reserved bytes are elementSize times capacity, for example 40*5242880 = 209715200 for slot 24,
// the largest; slots 59 and 62 each hold one large element.
constexpr ImportRow kImportRows[] = {
    {5, 8, 1048576},   {8, 8, 524288},    {9, 8, 262144},     {10, 8, 262144},
    {12, 16, 262144},  {13, 16, 524288},  {14, 16, 262144},   {15, 16, 1048576},
    {20, 80, 147456},  {21, 8, 147456},   {24, 40, 5242880},  {26, 8, 15728640},
    {31, 4, 15728640}, {6, 8, 8192},      {59, 0x20000, 1},   {62, 0x20010, 1},
};

TEST(PoolLayout, ReservesEveryImportSlotAtItsSize) {
  // PrepareMemoryPool returns true only when every reservation it makes succeeds.
  ASSERT_TRUE(PrepareMemoryPool());
  for (const ImportRow &row : kImportRows) {
    SCOPED_TRACE(row.slot);
    const PoolSlot &slot = Slot(row.slot);
    EXPECT_EQ(slot.elementSize, row.elementSize);
    EXPECT_EQ(slot.capacity, row.capacity);
    EXPECT_EQ(slot.reservedBytes, row.elementSize * row.capacity);
    EXPECT_NE(slot.base, nullptr);
  }
  // Block-list tags and raw-buffer slots without a base are left alone.
  for (uint32_t n : {0u, 1u, 2u, 4u, 7u, 30u, 36u, 47u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Slot(n).base, nullptr);
    EXPECT_EQ(Slot(n).reservedUnits, 0u);
  }
}

TEST(PoolLayout, LeavesStaticSlotsAndTheirContentsAsTheyWere) {
  // PoolCommit returns how many elements are committed, here for one unit of static slot 55.
  ASSERT_EQ(PoolCommit(GetMemoryPool(), 55, 1), 819u);
  void *base = Slot(55).base;
  static_cast<char *>(base)[100] = 9;
  // A new layout leaves a static slot alone: its base, its committed unit and the byte written to
  // it all survive.
  ASSERT_TRUE(PrepareMemoryPool());
  EXPECT_EQ(Slot(55).base, base);
  EXPECT_EQ(Slot(55).committedUnits, 1u);
  EXPECT_EQ(static_cast<char *>(base)[100], 9);
  EXPECT_EQ(Slot(55).capacity, 8192u);
}

TEST(PoolLayout, ReservesTheLargestSlotFirst) {
  MemoryPool *pool = GetMemoryPool();
  // The first reservation fails; slot 24 (209715200 bytes) is the one left without a base and slot
  // 26 (125829120 bytes) still gets one, which shows the order.
  VmFailAtCall(1, kVmCallReserve);
  EXPECT_FALSE(PrepareMemoryPool());
  VmResetFailureHooks();
  EXPECT_EQ(pool->sortTable[0], &pool->slots[24]);
  EXPECT_EQ(pool->sortTable[1], &pool->slots[26]);
  EXPECT_EQ(Slot(24).base, nullptr);
  EXPECT_NE(Slot(26).base, nullptr);
  EXPECT_NE(Slot(5).base, nullptr);
  // sortTable orders slots by reservedBytes, largest first.
  for (uint32_t i = 1; i < kPoolSlotCount; ++i) {
    EXPECT_GE(pool->sortTable[i - 1]->reservedBytes, pool->sortTable[i]->reservedBytes);
  }
}

// Each reservation failing in turn: the layout reports it, the failed slot keeps no base and the
// loop still reserves every other slot.
TEST(PoolLayout, EachFailedReservationIsReportedAndTheRestAreMade) {
  MemoryPool *pool = GetMemoryPool();
  constexpr uint32_t kReservedSlots = 18;  // 13 per-import, slot 6, slots 59 to 62
  // n runs one past the count, so the last round fails no reservation and the layout succeeds.
  for (uint32_t n = 1; n <= kReservedSlots + 1; ++n) {
    SCOPED_TRACE(n);
    VmFailAtCall(n, kVmCallReserve);
    const bool ok = PrepareMemoryPool();
    VmResetFailureHooks();
    EXPECT_EQ(ok, n > kReservedSlots);
    uint32_t order = 0;
    for (const PoolSlot *slot : pool->sortTable) {
      // Static and unreserved slots are skipped, so order counts only the slots the layout
      // reserves.
      if ((slot->flags & kSlotStatic) != 0 || slot->reservedUnits == 0) continue;
      ++order;
      // In each round exactly the nth reserved slot in sort order has no base.
      EXPECT_EQ(slot->base == nullptr, order == n) << order;
    }
    EXPECT_EQ(order, kReservedSlots);
  }
}

TEST(PoolLayout, SecondLayoutLeavesNoCommitmentBehind) {
  MemoryPool *pool = GetMemoryPool();
  ASSERT_TRUE(PrepareMemoryPool());
  // Ten 8-byte elements commit a whole unit, which is 8192 elements.
  ASSERT_EQ(PoolCommit(pool, 5, 10), 8192u);
  static_cast<uint64_t *>(Slot(5).base)[3] = 77;
  ASSERT_NE(PoolAllocBuffer(pool, 2, 100), nullptr);
  const uint64_t committed = VmCommittedBytes();
  ASSERT_TRUE(PrepareMemoryPool());
  // The second layout gives back both committed units, slot 5's and slot 2's buffer.
  EXPECT_EQ(VmCommittedBytes(), committed - 2 * kPoolUnit);
  for (uint32_t n : {2u, 5u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Slot(n).committedUnits, 0u);
    EXPECT_EQ(Slot(n).committedBytes, 0u);
    EXPECT_EQ(Slot(n).committedCapacity, 0u);
  }
  EXPECT_EQ(Slot(2).base, nullptr);
  ASSERT_EQ(PoolCommit(pool, 5, 10), 8192u);
  // The new reservation's memory reads zero, so the 77 written before does not come back.
  EXPECT_EQ(static_cast<uint64_t *>(Slot(5).base)[3], 0u);
}

TEST(PoolLayout, FailedReleaseIsFlaggedAndReported) {
  ASSERT_TRUE(PrepareMemoryPool());
  VmFailAtCall(1, kVmCallRelease);
  // A failed release of an old reservation makes the layout report failure.
  EXPECT_FALSE(PrepareMemoryPool());
  VmResetFailureHooks();
  const PoolSlot &first = *GetMemoryPool()->sortTable[0];
  EXPECT_NE(first.flags & kSlotFreeFailed, 0u);
  // The slot gets its new reservation all the same; the old one is lost to the process.
  EXPECT_NE(first.base, nullptr);
  // The failure flag does not stop a later layout from succeeding.
  EXPECT_TRUE(PrepareMemoryPool());
}

}  // namespace

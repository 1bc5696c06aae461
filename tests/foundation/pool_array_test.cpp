// Pooled arrays: attaching, reserving, growth by units, the three ways of emptying, and pushes and
// resizes that find no room.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/MemoryPool.h"
#include "foundation/PoolArray.h"
#include "platform/VirtualMemory.h"

namespace {

// A 40-byte element does not divide the 65536-byte unit evenly, which tests the rounding in
// per-unit counts.
struct Record40 {
  uint64_t words[5];
};

// Gives direct access to slot n's bookkeeping, so tests can check what an array did to its slot.
PoolSlot &Slot(uint32_t n) { return GetMemoryPool()->slots[n]; }

TEST(PoolArray, WithoutReservationStoresNothingUntilTheSlotIsReserved) {
  PoolArray<uint64_t, 40> array;
  EXPECT_EQ(array.Size(), 0u);
  EXPECT_EQ(array.Begin(), nullptr);
  // Slot 40 has no reservation yet, so this push is dropped without storing anything.
  array.PushBack(1);
  EXPECT_EQ(array.Size(), 0u);
  void *base = PoolReserve(GetMemoryPool(), 40, 100, sizeof(uint64_t));
  ASSERT_NE(base, nullptr);
  // Once the slot is reserved, the next push attaches the array to the slot's base.
  array.PushBack(7);
  ASSERT_EQ(array.Size(), 1u);
  EXPECT_EQ(array.Begin(), base);
  EXPECT_EQ(array.At(0), 7u);
}

TEST(PoolArray, ReserveRefusesAnArrayWithStorage) {
  PoolArray<int, 25> array;  // attached to its start-up reservation
  ASSERT_NE(array.Begin(), nullptr);
  // Reserve(0) asks for nothing and reports success, even on an array that already has storage.
  EXPECT_TRUE(array.Reserve(0));
  EXPECT_FALSE(array.Reserve());
  EXPECT_FALSE(array.Reserve(10));
  EXPECT_EQ(Slot(25).capacity, 16384u);
  // Release gives the reservation back, so the slot's base becomes null.
  array.Release();
  EXPECT_EQ(array.Begin(), nullptr);
  EXPECT_EQ(Slot(25).base, nullptr);
  EXPECT_TRUE(array.Reserve(0));
  EXPECT_EQ(array.Begin(), nullptr);
  ASSERT_TRUE(array.Reserve());
  // The default reservation is 65536 ints, four 16384-int units, and an array that reserved for
  // itself has no limit.
  EXPECT_EQ(array.capacity, 65536u);
  EXPECT_EQ(array.limit, nullptr);
  EXPECT_EQ(Slot(25).reservedUnits, 4u);
}

TEST(PoolArray, FixedReservationHoldsItsRoomAndNoMore) {
  PoolArray<int, 25> array;
  array.Release();
  ASSERT_TRUE(array.Reserve());
  // The 65537th push is dropped, because the capacity is a hard stop.
  for (int i = 0; i < 65537; ++i) array.PushBack(i);
  ASSERT_EQ(array.Size(), 65536u);
  EXPECT_EQ(array.At(0), 0);
  EXPECT_EQ(array.At(65535), 65535);
  EXPECT_EQ(array.Back(), 65535);
}

TEST(PoolArray, AttachedArrayStopsAtItsLimit) {
  PoolArray<void *, 51> array;
  // An array attached to a start-up reservation gets a limit at that reservation's end, here after
  // 8192 pointers.
  ASSERT_NE(array.limit, nullptr);
  for (uintptr_t i = 0; i < 8193; ++i) array.PushBack(reinterpret_cast<void *>(i + 1));
  ASSERT_EQ(array.Size(), 8192u);
  EXPECT_EQ(array.End(), array.limit);
  EXPECT_EQ(array.Front(), reinterpret_cast<void *>(1));
  EXPECT_EQ(array.Back(), reinterpret_cast<void *>(8192));
}

TEST(PoolArray, GrowthCommitsOneUnitAtATime) {
  PoolArray<Record40, 24> array;
  ASSERT_TRUE(array.Reserve());
  EXPECT_EQ(array.capacity, 4194304u);
  // 4194304 records of 40 bytes are 167772160 bytes, which is 2560 units of 65536 bytes.
  EXPECT_EQ(Slot(24).reservedUnits, 2560u);
  array.PushBack(Record40{{1, 2, 3, 4, 5}});
  EXPECT_EQ(Slot(24).committedUnits, 1u);
  // 65536/40 rounds down to 1638, and the 16 bytes left over in the unit hold no element.
  EXPECT_EQ(array.committedCapacity, 1638u);
  for (uint64_t i = 1; i < 1638; ++i) array.PushBack(Record40{{i, 0, 0, 0, 0}});
  EXPECT_EQ(Slot(24).committedUnits, 1u);
  // Record 1639 needs a second unit, and 2*65536/40 rounds down to 3276.
  array.PushBack(Record40{{1638, 0, 0, 0, 0}});
  EXPECT_EQ(Slot(24).committedUnits, 2u);
  EXPECT_EQ(array.committedCapacity, 3276u);
  EXPECT_EQ(array.At(1638).words[0], 1638u);
  EXPECT_EQ(array.Front().words[4], 5u);
}

TEST(PoolArray, RefusedCommitStoresNothingAndALaterPushSucceeds) {
  PoolArray<uint64_t, 40> array;
  ASSERT_TRUE(array.Reserve(20000));
  for (uint64_t i = 0; i < 8192; ++i) array.PushBack(i);
  // The next virtual-memory call fails, so the push that needs a second unit stores nothing; the
  // push after it commits normally.
  VmFailAtCall(1);
  array.PushBack(99);
  EXPECT_EQ(array.Size(), 8192u);
  EXPECT_EQ(array.Back(), 8191u);
  array.PushBack(8192);
  ASSERT_EQ(array.Size(), 8193u);
  EXPECT_EQ(array.Back(), 8192u);
}

TEST(PoolArray, AppendStoresWhatPushesWouldAndTellsWhetherAllFit) {
  std::vector<uint64_t> values(8200);
  for (uint64_t i = 0; i < values.size(); ++i) values[i] = i + 1;
  PoolArray<uint64_t, 40> array;
  ASSERT_TRUE(array.Reserve(1000));  // one unit: room for 8192
  VmFailAtCall(1);
  // Append commits before it stores, so a refused commit stores no value and returns false.
  EXPECT_FALSE(array.Append(values.data(), 3));  // the first commit is refused
  EXPECT_EQ(array.Size(), 0u);
  EXPECT_TRUE(array.Append(values.data(), 3));
  EXPECT_TRUE(array.Append(values.data() + 3, 8187));
  ASSERT_EQ(array.Size(), 8190u);
  EXPECT_EQ(array.At(8189), 8190u);
  // Past the capacity the values before the limit are stored, as pushes would store them.
  EXPECT_FALSE(array.Append(values.data() + 8190, 5));
  ASSERT_EQ(array.Size(), 8192u);
  EXPECT_EQ(array.Back(), 8192u);
  // An empty append stores nothing and reports success.
  EXPECT_TRUE(array.Append(values.data(), 0));
  // What Append wrote counts as written: clearing brings it back as zeros.
  array.Clear();
  array.Resize(8192);
  ASSERT_EQ(array.Size(), 8192u);
  EXPECT_EQ(array.At(0), 0u);
  EXPECT_EQ(array.At(8191), 0u);
}

TEST(PoolArray, ClearKeepsStaticMemoryAndZeroesOther) {
  PoolArray<int, 22> kept;  // static slot
  for (int i = 0; i < 10; ++i) kept.PushBack(i + 100);
  // Slot 22 is static: Clear resets size and capacity but leaves memory committed with its old
  // contents, so Resize(10) brings back 100 to 109.
  kept.Clear();
  EXPECT_EQ(kept.Size(), 0u);
  EXPECT_EQ(kept.capacity, 0u);
  kept.Resize(10);
  ASSERT_EQ(kept.Size(), 10u);
  EXPECT_EQ(kept.At(9), 109);

  PoolArray<int, 40> zeroed;
  ASSERT_TRUE(zeroed.Reserve(100));
  for (int i = 0; i < 10; ++i) zeroed.PushBack(i + 100);
  zeroed.Clear();
  // On a non-static slot Clear decommits every unit, so a later Resize reads zeros.
  EXPECT_EQ(Slot(40).committedUnits, 0u);
  zeroed.Resize(10);
  ASSERT_EQ(zeroed.Size(), 10u);
  EXPECT_EQ(zeroed.At(9), 0);
}

// Clearing tells the pool how far the array wrote, the end it reached before shrinking included:
// everything it wrote comes back as zeros.
TEST(PoolArray, ClearedMemoryReadsZeroUpToTheHighestEnd) {
  PoolArray<int, 40> array;
  ASSERT_TRUE(array.Reserve(100000));
  for (int i = 0; i < 30000; ++i) array.PushBack(i + 1);
  // Shrinking to 10 does not lower the highest end of 30000 recorded for the next Clear.
  array.Resize(10);
  array.Clear();
  array.Resize(30000);
  ASSERT_EQ(array.Size(), 30000u);
  EXPECT_EQ(array.At(9), 0);
  EXPECT_EQ(array.At(29999), 0);
  array.Clear();
  // After a clear only 5 values are written, so index 5 onward reads zero.
  for (int i = 0; i < 5; ++i) array.PushBack(7);
  array.Resize(30000);
  EXPECT_EQ(array.At(4), 7);
  EXPECT_EQ(array.At(5), 0);
}

TEST(PoolArray, ResizeShrinksGrowsAndFailsEmpty) {
  PoolArray<int, 40> array;
  ASSERT_TRUE(array.Reserve(1000));  // room for 16384
  array.Resize(50);
  ASSERT_EQ(array.Size(), 50u);
  array.At(49) = 3;
  array.Resize(20);
  EXPECT_EQ(array.Size(), 20u);
  array.Resize(50);
  EXPECT_EQ(array.At(49), 3);  // stayed committed
  array.Resize(16385);
  // 16385 is over the 16384-int room: the resize fails and leaves the array empty, not at its old
  // size.
  EXPECT_EQ(array.Size(), 0u);
  array.Clear();
  array.Resize(5);  // attaches again
  EXPECT_EQ(array.Size(), 5u);
  EXPECT_NE(array.limit, nullptr);
  array.Clear();
  // The commit budget is set to what is already committed, so the next commit is refused and
  // Resize leaves the array empty.
  VmSetCommitBudget(VmCommittedBytes());
  array.Resize(5);
  EXPECT_EQ(array.Size(), 0u);
}

TEST(PoolArray, PopBackKeepsTheDroppedElementUntilOverwritten) {
  PoolArray<int, 23> stack;
  stack.PushBack(1);
  stack.PushBack(2);
  stack.PopBack();
  EXPECT_EQ(stack.Size(), 1u);
  // PopBack only moves the end back, so the dropped value stays readable until a push overwrites
  // it.
  EXPECT_EQ(*stack.End(), 2);
  stack.PushBack(3);
  EXPECT_EQ(stack.Back(), 3);
}

// What the destructor does depends on the slot: a static slot stays committed, a default slot is
// decommitted but keeps its reservation, and a slot with kSlotReleaseOnFree loses its base.
TEST(PoolArray, DestructorGivesMemoryBackByTheSlotFlags) {
  {
    PoolArray<int, 22> onStatic;
    onStatic.PushBack(1);
  }
  EXPECT_EQ(Slot(22).committedUnits, 1u);
  EXPECT_NE(Slot(22).base, nullptr);
  {
    PoolArray<int, 40> decommitted;
    ASSERT_TRUE(decommitted.Reserve(10));
    decommitted.PushBack(1);
  }
  EXPECT_EQ(Slot(40).committedUnits, 0u);
  EXPECT_NE(Slot(40).base, nullptr);
  Slot(41).flags |= kSlotReleaseOnFree;
  {
    PoolArray<int, 41> released;
    ASSERT_TRUE(released.Reserve(10));
    released.PushBack(1);
  }
  EXPECT_EQ(Slot(41).base, nullptr);
}

}  // namespace

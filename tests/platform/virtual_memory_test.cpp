// The virtual-memory layer: commits inside a mapping, decommitted memory reads as zeros, blocks
// in rising address order per tag, and the failure hooks.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/VirtualMemory.h"

namespace {

TEST(VirtualMemory, CommitDecommitAndRelease) {
  unsigned char *base = static_cast<unsigned char *>(VmReserve(4 * kVmUnit));
  ASSERT_NE(base, nullptr);
  ASSERT_TRUE(VmCommit(base, kVmUnit, 2 * kVmUnit));
  EXPECT_EQ(VmCommittedBytes(), 3 * kVmUnit);  // counted from the base
  memset(base + kVmUnit, 0xAB, 2 * kVmUnit);
  ASSERT_TRUE(VmDecommit(base, 3 * kVmUnit));
  EXPECT_EQ(VmCommittedBytes(), 0u);
  ASSERT_TRUE(VmCommit(base, 0, 3 * kVmUnit));
  EXPECT_EQ(base[kVmUnit], 0);
  EXPECT_EQ(base[3 * kVmUnit - 1], 0);
  EXPECT_TRUE(VmRelease(base));
  EXPECT_EQ(VmCommittedBytes(), 0u);
  EXPECT_FALSE(VmRelease(base));
  EXPECT_FALSE(VmCommit(base, 0, kVmUnit));
}

// A decommit shorter than the committed part clears only its own pages: the rest stays committed,
// readable and unchanged. Small and large mappings alike read as zeros once committed again.
TEST(VirtualMemory, ShortDecommitKeepsTheRestAndRecommitsReadZero) {
  for (uint64_t units : {3u, 40u}) {
    SCOPED_TRACE(units);
    unsigned char *base = static_cast<unsigned char *>(VmReserve(units * kVmUnit));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(VmCommit(base, 0, units * kVmUnit));
    memset(base, 0x5A, units * kVmUnit);
    ASSERT_TRUE(VmDecommit(base, kVmUnit));
    EXPECT_EQ(VmCommittedBytes(), units * kVmUnit);
    EXPECT_EQ(base[0], 0);
    EXPECT_EQ(base[kVmUnit - 1], 0);
    EXPECT_EQ(base[kVmUnit], 0x5A);
    EXPECT_EQ(base[units * kVmUnit - 1], 0x5A);
    ASSERT_TRUE(VmDecommit(base, units * kVmUnit));
    EXPECT_EQ(VmCommittedBytes(), 0u);
    ASSERT_TRUE(VmCommit(base, 0, units * kVmUnit));
    EXPECT_EQ(base[kVmUnit], 0);
    EXPECT_EQ(base[units * kVmUnit - 1], 0);
    EXPECT_TRUE(VmRelease(base));
  }
}

// A decommit told how far its user wrote clears only that much when committed again; data that
// an earlier use left past the committed part is still cleared.
TEST(VirtualMemory, WrittenExtentBoundsTheClearing) {
  unsigned char *base = static_cast<unsigned char *>(VmReserve(4 * kVmUnit));
  ASSERT_NE(base, nullptr);
  ASSERT_TRUE(VmCommit(base, 0, 2 * kVmUnit));
  memset(base, 0x77, 2 * kVmUnit);
  ASSERT_TRUE(VmDecommit(base, 2 * kVmUnit));  // no extent given: all of it may hold data
  ASSERT_TRUE(VmCommit(base, 0, kVmUnit));
  EXPECT_EQ(base[kVmUnit - 1], 0);
  base[99] = 1;
  ASSERT_TRUE(VmDecommit(base, kVmUnit, 100));
  ASSERT_TRUE(VmCommit(base, 0, 2 * kVmUnit));
  EXPECT_EQ(base[99], 0);
  EXPECT_EQ(base[kVmUnit], 0);  // left by the first use, past the second one's commitment
  EXPECT_EQ(base[2 * kVmUnit - 1], 0);
  EXPECT_TRUE(VmRelease(base));
}

TEST(VirtualMemory, ReusedBlockIsClearedAsFarAsItWasWritten) {
  unsigned char *block = static_cast<unsigned char *>(VmAllocBlock(9));
  ASSERT_NE(block, nullptr);
  memset(block, 0x33, 101);
  ASSERT_TRUE(VmFreeBlock(block, 101));
  unsigned char *again = static_cast<unsigned char *>(VmAllocBlock(9));
  ASSERT_EQ(again, block);
  for (int i = 0; i < 101; ++i) ASSERT_EQ(again[i], 0) << i;
  memset(again, 0x44, kVmUnit);
  ASSERT_TRUE(VmFreeBlock(again));  // no extent given: the whole block
  again = static_cast<unsigned char *>(VmAllocBlock(9));
  EXPECT_EQ(again[kVmUnit - 1], 0);
  EXPECT_TRUE(VmFreeBlock(again));
}

TEST(VirtualMemory, CommitsStayInsideTheirMapping) {
  unsigned char *base = static_cast<unsigned char *>(VmReserve(kVmUnit));
  ASSERT_NE(base, nullptr);
  EXPECT_FALSE(VmCommit(base, kVmUnit, 1));
  EXPECT_FALSE(VmCommit(base, 0, kVmUnit + 1));
  EXPECT_FALSE(VmCommit(base + 4096, 0, 4096));  // not the mapping's base
  int local = 0;
  EXPECT_FALSE(VmCommit(&local, 0, 4));
  EXPECT_FALSE(VmDecommit(&local, 4));
  EXPECT_FALSE(VmRelease(&local));
  EXPECT_FALSE(VmRelease(nullptr));
  EXPECT_EQ(VmReserve(0), nullptr);
  EXPECT_TRUE(VmRelease(base));
}

TEST(VirtualMemory, CommittedReservationIsZeroedAndReleasedWhole) {
  unsigned char *buffer = static_cast<unsigned char *>(VmReserveCommitted(3 * kVmUnit));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(VmCommittedBytes(), 3 * kVmUnit);
  EXPECT_EQ(buffer[3 * kVmUnit - 1], 0);
  buffer[0] = 1;
  EXPECT_TRUE(VmRelease(buffer));
  EXPECT_EQ(VmCommittedBytes(), 0u);
}

TEST(VirtualMemory, BlocksOfATagRiseAndStartAgainWhenFreed) {
  void *first = VmAllocBlock(7);
  void *other = VmAllocBlock(4);
  void *second = VmAllocBlock(7);
  void *third = VmAllocBlock(7);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_EQ(static_cast<unsigned char *>(second) - static_cast<unsigned char *>(first), 65536);
  static_cast<unsigned char *>(second)[10] = 5;
  // A freed block below a live one is not handed out again: new blocks stay above live ones.
  ASSERT_TRUE(VmFreeBlock(second));
  EXPECT_FALSE(VmFreeBlock(second));
  void *fourth = VmAllocBlock(7);
  EXPECT_GT(fourth, third);
  ASSERT_TRUE(VmFreeBlock(fourth));
  ASSERT_TRUE(VmFreeBlock(third));
  // With the top freed, the next block comes from just above the highest live one.
  void *again = VmAllocBlock(7);
  EXPECT_EQ(again, second);
  EXPECT_EQ(static_cast<unsigned char *>(again)[10], 0);
  EXPECT_TRUE(VmFreeBlock(again));
  EXPECT_TRUE(VmFreeBlock(first));
  EXPECT_EQ(VmAllocBlock(7), first);
  EXPECT_EQ(VmAllocBlock(64), nullptr);
  int local = 0;
  EXPECT_FALSE(VmFreeBlock(&local));
  EXPECT_FALSE(VmFreeBlock(static_cast<unsigned char *>(other) + 8));
}

TEST(VirtualMemory, FailAtCallFailsTheNthCountedCallOnly) {
  VmFailAtCall(3);
  void *a = VmAllocBlock(1);
  void *b = VmReserve(kVmUnit);
  EXPECT_EQ(VmAllocBlock(1), nullptr);
  void *d = VmAllocBlock(1);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_NE(d, nullptr);
  EXPECT_EQ(VmCountedCalls(), 4u);
  // Releases are outside the default mask; with them in it they fail too.
  EXPECT_TRUE(VmFreeBlock(d));
  VmFailAtCall(1, kVmCallRelease);
  EXPECT_FALSE(VmRelease(b));
  EXPECT_TRUE(VmRelease(b));
  VmResetFailureHooks();
  EXPECT_EQ(VmCountedCalls(), 0u);
}

TEST(VirtualMemory, BudgetRefusesCommitsBeyondIt) {
  VmSetCommitBudget(2 * kVmUnit);
  void *block = VmAllocBlock(3);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(VmReserveCommitted(2 * kVmUnit), nullptr);
  unsigned char *base = static_cast<unsigned char *>(VmReserve(4 * kVmUnit));
  ASSERT_NE(base, nullptr);  // reserving costs nothing
  EXPECT_TRUE(VmCommit(base, 0, kVmUnit));
  EXPECT_FALSE(VmCommit(base, kVmUnit, 1));
  EXPECT_TRUE(VmCommit(base, 0, kVmUnit));  // already counted
  EXPECT_TRUE(VmFreeBlock(block));
  EXPECT_TRUE(VmCommit(base, kVmUnit, kVmUnit));
  VmResetFailureHooks();
  EXPECT_TRUE(VmCommit(base, 0, 4 * kVmUnit));
  EXPECT_TRUE(VmRelease(base));
}

constexpr uintptr_t kTwoMegabytes = uintptr_t{2} << 20;

TEST(VirtualMemory, LargeReservationStartsOnA2MBBoundaryAndCountsOnlyItsCommits) {
  // 3 MB and a unit: the last 2 MB is only partly the reservation's.
  const uint64_t bytes = 3 * (1u << 20) + kVmUnit;
  unsigned char *base = static_cast<unsigned char *>(VmReserve(bytes));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % kTwoMegabytes, 0u);
  ASSERT_TRUE(VmCommit(base, 0, kVmUnit));
  EXPECT_EQ(VmCommittedBytes(), kVmUnit);
  base[kVmUnit - 1] = 1;
  EXPECT_FALSE(VmCommit(base, 0, bytes + 1));  // the bound is the reservation, not the 2 MB
  ASSERT_TRUE(VmCommit(base, kVmUnit, bytes - kVmUnit));
  EXPECT_EQ(VmCommittedBytes(), bytes);
  base[bytes - 1] = 2;
  EXPECT_EQ(base[kVmUnit - 1], 1);
  // Decommitted and committed again, it reads as zeros.
  ASSERT_TRUE(VmDecommit(base, bytes, bytes));
  EXPECT_EQ(VmCommittedBytes(), 0u);
  ASSERT_TRUE(VmCommit(base, 0, bytes));
  EXPECT_EQ(base[kVmUnit - 1], 0);
  EXPECT_EQ(base[bytes - 1], 0);
  EXPECT_TRUE(VmRelease(base));
  EXPECT_EQ(VmCommittedBytes(), 0u);
}

TEST(VirtualMemory, BlocksPastTheSmallOnesStartOnA2MBBoundaryAndFreeAlike) {
  unsigned char *blocks[6];
  for (unsigned char *&b : blocks) {
    b = static_cast<unsigned char *>(VmAllocBlock(11));
    ASSERT_NE(b, nullptr);
  }
  for (int i = 1; i < 6; ++i) EXPECT_LT(blocks[i - 1], blocks[i]);
  EXPECT_EQ(blocks[3] - blocks[0], 3 * static_cast<ptrdiff_t>(kVmUnit));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[4]) % kTwoMegabytes, 0u);
  EXPECT_EQ(blocks[5] - blocks[4], static_cast<ptrdiff_t>(kVmUnit));
  // Between the small blocks and the boundary no block lies.
  EXPECT_FALSE(VmFreeBlock(blocks[3] + kVmUnit));
  blocks[5][7] = 9;
  ASSERT_TRUE(VmFreeBlock(blocks[5], 8));
  EXPECT_FALSE(VmFreeBlock(blocks[5]));
  unsigned char *again = static_cast<unsigned char *>(VmAllocBlock(11));
  EXPECT_EQ(again, blocks[5]);
  EXPECT_EQ(again[7], 0);
  for (int i = 5; i >= 0; --i) EXPECT_TRUE(VmFreeBlock(blocks[i]));
  EXPECT_EQ(VmAllocBlock(11), blocks[0]);
}

}  // namespace

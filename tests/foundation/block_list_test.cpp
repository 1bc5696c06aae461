// Block lists: block layout and link words, walks across blocks, index access, release and
// refill, and failed block allocations.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/BlockList.h"
#include "platform/VirtualMemory.h"

namespace {

struct Pair16 {
  uint64_t a, b;
};

template <class List>
uint64_t LinkOf(List &list, uint32_t block) {
  uint64_t link = 0;
  const unsigned char *start = reinterpret_cast<unsigned char *>(list.blockTable[block]);
  memcpy(&link, start + list.perBlock * sizeof(*list.blockTable[0]), sizeof link);
  return link;
}

TEST(BlockList, NewListHasNothing) {
  const uint64_t before = VmCommittedBytes();
  BlockList<Pair16, 27> list;
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_EQ(list.perBlock, 4095u);
  EXPECT_TRUE(list.Begin() == list.End());
  EXPECT_EQ(list.End().index, 0u);
  EXPECT_EQ(list.blockTable, nullptr);
  EXPECT_EQ(list.blockCount, 0u);
  EXPECT_EQ(VmCommittedBytes(), before);
  BlockList<Pair16, 27>::Iterator none;
  EXPECT_EQ(none.index, UINT32_MAX);
  EXPECT_EQ(none.list, nullptr);
}

TEST(BlockList, BlocksAreLinkedAfterTheirLastElement) {
  BlockList<Pair16, 27> list;
  ASSERT_TRUE(list.PushBack({0, 0}));
  EXPECT_EQ(list.blockCount, 1u);
  ASSERT_NE(list.blockTable, nullptr);
  EXPECT_EQ(list.linkWord, reinterpret_cast<unsigned char *>(list.blockTable[0]) + 65520);
  for (uint64_t i = 1; i < 4095; ++i) ASSERT_TRUE(list.PushBack({i, ~i}));
  EXPECT_EQ(list.blockCount, 1u);
  EXPECT_EQ(LinkOf(list, 0), 0u);
  ASSERT_TRUE(list.PushBack({4095, 0}));  // element number perBlock takes the second block
  ASSERT_EQ(list.blockCount, 2u);
  EXPECT_EQ(LinkOf(list, 0), reinterpret_cast<uint64_t>(list.blockTable[1]));
  EXPECT_EQ(LinkOf(list, 1), 0u);
  EXPECT_GT(list.blockTable[1], list.blockTable[0]);
  EXPECT_EQ(list.At(4095)->a, 4095u);
  EXPECT_EQ(list.Back()->a, 4095u);
  EXPECT_EQ(list.FirstBlock(), list.At(0));
}

// Released blocks come back cleared where the list wrote them: elements, link words, table.
TEST(BlockList, RefilledBlocksReadZeroPastTheirElements) {
  BlockList<Pair16, 27> list;
  for (uint64_t i = 0; i < 4095 + 10; ++i) ASSERT_TRUE(list.PushBack({i + 1, i + 1}));
  list.Release();
  ASSERT_TRUE(list.PushBack({5, 5}));
  const unsigned char *first = reinterpret_cast<unsigned char *>(list.blockTable[0]);
  for (uint32_t byte = sizeof(Pair16); byte < 65536; ++byte) ASSERT_EQ(first[byte], 0) << byte;
  for (uint32_t entry = 1; entry < 8192; ++entry) ASSERT_EQ(list.blockTable[entry], nullptr);
  for (uint64_t i = 1; i < 4095 + 1; ++i) ASSERT_TRUE(list.PushBack({9, 9}));
  const unsigned char *second = reinterpret_cast<unsigned char *>(list.blockTable[1]);
  for (uint32_t byte = sizeof(Pair16); byte < 65536; ++byte) ASSERT_EQ(second[byte], 0) << byte;
}

TEST(BlockList, FourByteElementsFillTheBlockToItsLastEightBytes) {
  BlockList<uint32_t, 30> list;
  EXPECT_EQ(list.perBlock, 16382u);
  ASSERT_TRUE(list.PushBack(1));
  EXPECT_EQ(list.linkWord, reinterpret_cast<unsigned char *>(list.blockTable[0]) + 65528);
}

// Walks from Begin with ++ must meet every element in push order, and At and AtIndex must agree
// with the walk, whether the newest block is full or has room.
TEST(BlockList, WalksAndIndexAccessAgreeAcrossBlocks) {
  for (uint32_t total : {1u, 16382u, 16383u, 3 * 16382u, 3 * 16382u + 5}) {
    SCOPED_TRACE(total);
    BlockList<uint32_t, 30> list;
    for (uint32_t i = 0; i < total; ++i) ASSERT_TRUE(list.PushBack(i * 3));
    uint32_t visited = 0;
    const BlockList<uint32_t, 30>::Iterator end = list.End();
    for (BlockList<uint32_t, 30>::Iterator it = list.Begin(); it != end; ++it) {
      ASSERT_EQ(**it, visited * 3);
      ASSERT_EQ(*it, list.At(visited));
      ASSERT_EQ(*list.Begin().AtIndex(visited), *it);
      ++visited;
    }
    EXPECT_EQ(visited, total);
    EXPECT_EQ(end.Distance(list.Begin()), static_cast<int32_t>(total));
    BlockList<uint32_t, 30>::Iterator last = list.Begin().AtIndex(total - 1);
    EXPECT_EQ(**last, (total - 1) * 3);
    EXPECT_EQ((last - (total - 1)).element, list.At(0));
    if (total > 1) {
      EXPECT_EQ(*+(last - 1), list.At(total - 1));
    }
  }
}

TEST(BlockList, WalkPastAFullNewestBlockStaysOnItsLastElement) {
  BlockList<uint32_t, 30> list;
  for (uint32_t i = 0; i < 16382; ++i) ASSERT_TRUE(list.PushBack(i));
  BlockList<uint32_t, 30>::Iterator it = list.Begin().AtIndex(16381);
  ++it;
  EXPECT_TRUE(it == list.End());
  EXPECT_EQ(*it, list.At(16381));
}

// Elements stored straight into the newest block's free slots and counted with Appended mix with
// pushed ones: the walk, the index access and the block chain see them all in order.
TEST(BlockList, ElementsStoredIntoTheRoomAreCountedByAppended) {
  BlockList<uint32_t, 30> list;
  EXPECT_EQ(list.RoomEnd(), nullptr);
  list.Appended(list.writePtr);  // nothing stored, nothing counted
  EXPECT_EQ(list.Size(), 0u);
  uint32_t next = 0;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(list.PushBack(next++));
    uint32_t *write = list.writePtr;
    uint32_t *const end = list.RoomEnd();
    EXPECT_EQ(static_cast<void *>(end), list.linkWord);
    while (write != end) *write++ = next++;
    list.Appended(write);
    EXPECT_EQ(list.writePtr, end);
    EXPECT_EQ(list.RoomEnd(), end);  // the block is full: no room until the next push
  }
  ASSERT_EQ(list.Size(), next);
  EXPECT_EQ(list.blockCount, 3u);
  EXPECT_EQ(LinkOf(list, 1), reinterpret_cast<uint64_t>(list.blockTable[2]));
  uint32_t visited = 0;
  for (auto it = list.Begin(); it != list.End(); ++it) ASSERT_EQ(**it, visited++);
  EXPECT_EQ(visited, next);
  EXPECT_EQ(*list.At(16382), 16382u);
}

TEST(BlockList, ReleaseAndRefill) {
  BlockList<Pair16, 27> list;
  for (uint64_t i = 0; i < 5000; ++i) ASSERT_TRUE(list.PushBack({i, i}));
  const uint64_t held = VmCommittedBytes();
  list.Release();
  EXPECT_EQ(VmCommittedBytes(), held - 3 * 65536);  // two blocks and the table
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_EQ(list.blockTable, nullptr);
  list.Release();
  EXPECT_TRUE(list.Begin() == list.End());
  ASSERT_TRUE(list.PushBack({9, 9}));
  EXPECT_EQ(list.Size(), 1u);
  EXPECT_EQ(list.blockCount, 1u);
  EXPECT_EQ(list.At(0)->a, 9u);
  EXPECT_EQ(list.At(0)->b, 9u);
  EXPECT_EQ(list.blockTable[1], nullptr);
}

TEST(BlockList, FailedBlockKeepsTheListAndTheChainContinues) {
  BlockList<uint32_t, 30> list;
  for (uint32_t i = 0; i < 16382; ++i) ASSERT_TRUE(list.PushBack(i));
  VmFailAtCall(1);
  EXPECT_FALSE(list.PushBack(100));
  EXPECT_EQ(list.Size(), 16382u);
  EXPECT_EQ(list.blockCount, 1u);
  EXPECT_EQ(list.writePtr, nullptr);
  ASSERT_TRUE(list.PushBack(16382));
  ASSERT_EQ(list.blockCount, 2u);
  EXPECT_EQ(LinkOf(list, 0), reinterpret_cast<uint64_t>(list.blockTable[1]));
  uint32_t visited = 0;
  for (auto it = list.Begin(); it != list.End(); ++it) ASSERT_EQ(**it, visited++);
  EXPECT_EQ(visited, 16383u);
}

TEST(BlockList, FailedTableLeavesTheListAsBefore) {
  const uint64_t before = VmCommittedBytes();
  BlockList<uint32_t, 30> list;
  VmFailAtCall(2);  // the first block succeeds, its table fails
  EXPECT_FALSE(list.PushBack(1));
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_EQ(list.blockCount, 0u);
  EXPECT_EQ(list.blockTable, nullptr);
  EXPECT_EQ(list.blockStart, nullptr);
  EXPECT_EQ(list.linkWord, nullptr);
  EXPECT_EQ(VmCommittedBytes(), before);
  ASSERT_TRUE(list.PushBack(1));
  EXPECT_EQ(*list.At(0), 1u);
}

TEST(BlockList, TableHoldsAtMost8192Blocks) {
  BlockList<uint64_t, 17> list;
  for (uint32_t i = 0; i < 8192; ++i) ASSERT_TRUE(list.AddBlock()) << i;
  const uint64_t held = VmCommittedBytes();
  EXPECT_FALSE(list.AddBlock());
  EXPECT_EQ(list.blockCount, 8192u);
  EXPECT_EQ(VmCommittedBytes(), held);
  list.Release();
}

TEST(BlockList, IndexOnePastAFullTableHasNoElement) {
  // Blocks follow one another in memory, the table right after the first, so the word past the
  // table is block 1's first element: made non-zero, a read there would yield an element.
  BlockList<uint64_t, 17> list;
  for (uint32_t i = 0; i < 8192; ++i) {
    ASSERT_TRUE(list.AddBlock()) << i;
    list.Appended(list.RoomEnd());
  }
  ASSERT_EQ(list.Size(), 8192u * list.perBlock);
  *list.At(list.perBlock) = 0x1234567812345678ull;
  const auto past = list.AtIndex(list.Size());
  EXPECT_EQ(past.index, list.Size());
  EXPECT_EQ(past.element, nullptr);
  EXPECT_EQ(past.blockEnd, nullptr);
  const auto last = list.AtIndex(list.Size() - 1);
  EXPECT_EQ(last.element, list.Back());
  list.Release();
}

}  // namespace

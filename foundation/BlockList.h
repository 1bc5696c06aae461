// The append-only list of records that others point at: elements live in separate 64 KB blocks
// from the pool, so a stored element never moves until the list is released. Blocks are chained
// by a link word after their last element and indexed by a table of blocks.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/MemoryPool.h"

/// Entries of a block table: one 64 KB region of block addresses.
constexpr uint32_t kBlockTableEntries = kPoolUnit / sizeof(void *);
/// Bytes of a block that hold elements; the 8-byte link word follows the last element.
constexpr uint32_t kBlockPayload = kPoolUnit - 8;

/// List of T tagged S (the slot number that names it; no slot is reserved for it). T is plain
/// data, copied byte for byte, and may be incomplete where the list is only declared. No
/// operation records an error code: PushBack and AddBlock return false.
template <class T, uint32_t S>
class BlockList {
  static_assert(S < kPoolSlotCount, "a block list's tag is a slot number");

public:
  /// Position in a list; a plain value that owns nothing. Iterators compare by index alone.
  struct Iterator {
    BlockList *list = nullptr;
    uint32_t index = UINT32_MAX;  ///< element index; all bits set in a default iterator
    T *element = nullptr;         ///< the element at index
    void *blockEnd = nullptr;     ///< the link word of the element's block (End: the write point)

    /// Steps to the next element, following the link word at a block's end. Past the last
    /// element of a full newest block, `element` stays on that last element.
    Iterator &operator++() {
      ++index;
      ++element;
      if (static_cast<void *>(element) == blockEnd) {
        uint64_t next = 0;
        memcpy(&next, blockEnd, sizeof next);
        if (next != 0) {
          element = reinterpret_cast<T *>(next);
          blockEnd = reinterpret_cast<unsigned char *>(next) + list->perBlock * sizeof(T);
        } else {
          --element;
        }
      }
      return *this;
    }
    /// Equal when the indices are; the element pointers are not compared.
    bool operator==(const Iterator &other) const { return index == other.index; }
    bool operator!=(const Iterator &other) const { return index != other.index; }
    /// The element's address.
    T *operator*() const { return element; }
    T *operator->() const { return element; }
    /// This index minus the other's.
    int32_t Distance(const Iterator &other) const {
      return static_cast<int32_t>(index - other.index);
    }
    /// The iterator at the next index, placed through the block table; this one is unchanged.
    Iterator operator+() const { return list->AtIndex(index + 1); }
    /// The iterator `n` indices back, placed through the block table.
    Iterator operator-(uint32_t n) const { return list->AtIndex(index - n); }
    /// The iterator at element `n` of the same list.
    Iterator AtIndex(uint32_t n) const { return list->AtIndex(n); }
  };

  /// An empty list bound to the process-wide pool: no block and no table yet.
  BlockList() : pool(GetMemoryPool()), perBlock(static_cast<uint32_t>(kBlockPayload / sizeof(T))) {}
  ~BlockList() { Release(); }
  BlockList(const BlockList &) = delete;
  BlockList &operator=(const BlockList &) = delete;

  /// Gives back every block, newest first, then the block table. The list is empty and can be
  /// filled again.
  void Release() {
    // Each block goes back with the extent that was written, so that its reuse clears only that.
    if (blockTable != nullptr && blockCount > 0) {
      for (uint32_t i = blockCount; i-- > 0;) {
        PoolFreeBlock(pool, S, blockTable[i], WrittenBytes(blockTable[i], i + 1 == blockCount));
      }
    }
    if (blockTable != nullptr) {
      PoolFreeBlock(pool, S, blockTable, static_cast<uint32_t>(blockCount * sizeof(T *)));
    }
    writePtr = nullptr;
    linkWord = nullptr;
    blockStart = nullptr;
    count = 0;
    blockCount = 0;
    blockTable = nullptr;
  }

  /// Appends one fresh block and links the previous newest block to it. Returns false, leaving
  /// every stored element and block as it was, when the table is full (8192 blocks) or no block
  /// (or, for the first block, no table) can be had.
  bool AddBlock() {
    if (blockCount >= kBlockTableEntries) return false;
    if (blockStart != nullptr) linkWord = LinkWordOf(blockStart);
    writePtr = static_cast<T *>(PoolAllocBlock(pool, S));
    if (writePtr == nullptr) return false;
    if (linkWord != nullptr) StoreLink(linkWord, writePtr);
    linkWord = LinkWordOf(writePtr);
    StoreLink(linkWord, nullptr);
    blockStart = writePtr;
    if (blockTable == nullptr && !TakeBlockTable()) return false;
    blockTable[blockCount++] = blockStart;
    return true;
  }

  /// Copies `value` into the next slot, adding a block first when needed. Returns false, storing
  /// nothing, when a needed block cannot be added.
  bool PushBack(const T &value) {
    if (writePtr == nullptr || static_cast<void *>(writePtr) == linkWord) {
      if (!AddBlock()) return false;
    }
    memcpy(static_cast<void *>(writePtr), &value, sizeof(T));
    ++writePtr;
    ++count;
    return true;
  }

  /// The end of the free slots of the newest block, which run from `writePtr` up to it: a caller
  /// may store elements there directly and then count them with Appended. Null while there is no
  /// write point (no block yet, or a failed block allocation); `writePtr` is then null too.
  T *RoomEnd() const { return writePtr == nullptr ? nullptr : static_cast<T *>(linkWord); }
  /// Counts the elements that the caller stored from `writePtr` up to `end`, which lies between
  /// `writePtr` and RoomEnd().
  void Appended(T *end) {
    count += static_cast<uint32_t>(end - writePtr);
    writePtr = end;
  }

  /// The number of elements.
  uint32_t Size() const { return count; }
  /// Element `i`, through the block table; `i` must be below Size().
  T *At(uint32_t i) { return blockTable[i / perBlock] + i % perBlock; }
  /// The last element; the list must not be empty.
  T *Back() { return At(count - 1); }
  /// Element 0; the list must have a block.
  T *FirstBlock() { return blockTable[0]; }

  /// Iterator at element 0 (also left in `cursor`).
  Iterator Begin() {
    cursor.list = this;
    cursor.index = 0;
    if (blockCount > 0) {
      cursor.element = blockTable[0];
      cursor.blockEnd = LinkWordOf(blockTable[0]);
    } else {
      cursor.element = nullptr;
      cursor.blockEnd = nullptr;
    }
    return cursor;
  }

  /// Iterator at index Size() (also left in `cursor`).
  Iterator End() {
    cursor.list = this;
    cursor.index = count;
    cursor.element = writePtr;
    cursor.blockEnd = writePtr;
    return cursor;
  }

  /// Iterator at element `k`, placed through the block table. At an index one past a full
  /// newest block there is no block, and the element pointers are null; the table is read only
  /// at the entries of its blocks, so a full table is not read past its end.
  Iterator AtIndex(uint32_t k) {
    Iterator it;
    it.list = this;
    it.index = k;
    const uint32_t entry = k / perBlock;
    T *block = blockTable == nullptr || entry >= blockCount ? nullptr : blockTable[entry];
    if (block != nullptr) {
      it.element = block + k % perBlock;
      it.blockEnd = LinkWordOf(block);
    }
    return it;
  }

  MemoryPool *pool;
  uint32_t perBlock;            ///< elements in one block
  T *blockStart = nullptr;      ///< first element of the newest block
  void *linkWord = nullptr;     ///< link word of the newest block
  T *writePtr = nullptr;        ///< where the next element goes; null after a failed block
  Iterator cursor;              ///< where Begin and End build their iterator
  uint32_t count = 0;           ///< elements
  uint32_t blockCount = 0;      ///< blocks
  T **blockTable = nullptr;     ///< the blocks in order of addition; later entries null

private:
  void *LinkWordOf(T *block) const {
    return reinterpret_cast<unsigned char *>(block) + static_cast<uint64_t>(perBlock) * sizeof(T);
  }

  static void StoreLink(void *word, T *next) {
    const uint64_t value = reinterpret_cast<uint64_t>(next);
    memcpy(word, &value, sizeof value);
  }

  // The bytes of `block` that may hold anything but zeros: the elements and the link word of a
  // full block; the elements up to the write point of the newest, whose link word is still 0.
  // Worked out from the newest block's own pointers, since T may be incomplete here.
  uint32_t WrittenBytes(T *block, bool newest) const {
    const unsigned char *start = reinterpret_cast<const unsigned char *>(blockStart);
    const unsigned char *link = static_cast<const unsigned char *>(linkWord);
    if (start == nullptr || link == nullptr || link < start) return kPoolUnit;
    if (!newest || writePtr == nullptr || writePtr < block) {
      return static_cast<uint32_t>(link - start) + 8;
    }
    return static_cast<uint32_t>(reinterpret_cast<unsigned char *>(writePtr) -
                                 reinterpret_cast<unsigned char *>(block));
  }

  // The table comes with the first block (zero-filled, as every block is when obtained); without
  // it the block is given back, so the list never holds an element outside its table.
  bool TakeBlockTable() {
    blockTable = static_cast<T **>(PoolAllocBlock(pool, S));
    if (blockTable != nullptr) return true;
    PoolFreeBlock(pool, S, blockStart);
    blockStart = nullptr;
    linkWord = nullptr;
    writePtr = nullptr;
    return false;
  }
};

// The growable array of the system: a contiguous run of plain-data elements in the reservation of
// one pool slot, grown by committing whole 64 KB units, so that elements never move.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/MemoryPool.h"

/// Array of T in pool slot S. T is copied byte for byte and never constructed or destroyed; it may
/// be incomplete where the array is only declared (no member uses sizeof(T) outside a body). No
/// operation records an error code: pushes and resizes that find no room leave a visible result
/// (Size), Attach and Reserve return false.
template <class T, uint32_t S>
class PoolArray {
  static_assert(S < kPoolSlotCount, "a pool array lives in one of the 64 slots");

public:
  /// Binds the array to the process-wide pool and attaches it to the slot's present reservation;
  /// over a slot without one the array stays without storage. The new array is empty.
  PoolArray() : pool(GetMemoryPool()) { Attach(); }

  /// Gives the slot's memory back by its flags: a static slot keeps everything, a release-on-free
  /// slot is released, any other slot is decommitted. The fields stay as they are.
  ~PoolArray() {
    if (PoolIsStatic(pool, S)) return;
    if (PoolReleaseOnFree(pool, S)) {
      PoolRelease(pool, S);
    } else {
      PoolDecommit(pool, S);
    }
  }

  PoolArray(const PoolArray &) = delete;
  PoolArray &operator=(const PoolArray &) = delete;

  /// Binds the array afresh, empty, to the slot's present reservation. Returns false, leaving the
  /// array without storage, when the slot has no reservation.
  bool Attach() {
    begin = static_cast<T *>(PoolQuery(pool, S, &elementSize, nullptr, &capacity));
    if (begin == nullptr) {
      Detach();
      return false;
    }
    end = begin;
    limit = begin + capacity;
    count = 0;
    written = nullptr;  // what the slot holds already is not known
    return true;
  }

  /// Binds the array afresh to the slot's reservation holding `n` elements, committing them.
  /// Returns false, leaving the array without storage, when the slot has no reservation or `n`
  /// exceeds its capacity or cannot be committed.
  bool Attach(uint32_t n) {
    begin = static_cast<T *>(PoolQuery(pool, S, &elementSize, nullptr, &capacity));
    if (n > 0) committedCapacity = PoolCommit(pool, S, n);
    if (begin == nullptr || committedCapacity < n || n > capacity) {
      Detach();
      return false;
    }
    count = n;
    end = begin + n;
    limit = begin + capacity;
    written = nullptr;
    return true;
  }

  /// Reserves the fixed count of this slot (kPoolArrayFixedCount). Returns false when the array
  /// still has storage (nothing changes) or the pool cannot reserve (the array then has none).
  bool Reserve() {
    static_assert(kPoolArrayFixedCount[S] != 0, "this slot has no fixed count; use Reserve(n)");
    return ReserveCount(kPoolArrayFixedCount[S]);
  }

  /// Reserves room for `n` elements; n = 0 returns true and changes nothing. Returns false as
  /// Reserve() does.
  bool Reserve(uint32_t n) { return n == 0 || ReserveCount(n); }

  /// Gives the slot's reservation back and empties the array, which is then without storage.
  void Release() {
    PoolRelease(pool, S);
    Detach();
    committedCapacity = 0;
  }

  /// Empties the array. A slot that is not static is decommitted too, so its memory comes back as
  /// zeros; over a static slot the memory stays committed and keeps its contents.
  void Clear() {
    if (!PoolIsStatic(pool, S)) {
      // Only what the array wrote has to come back as zeros.
      uint64_t writtenBytes = UINT64_MAX;
      if (written != nullptr && begin != nullptr) {
        const T *high = written > end ? written : end;
        writtenBytes = static_cast<uint64_t>(high - begin) * sizeof(T);
      }
      PoolDecommit(pool, S, writtenBytes);
      committedCapacity = 0;
      written = begin;
    }
    end = begin;
    count = 0;
    capacity = 0;
  }

  /// Appends a copy of `value` and returns true. When the slot cannot commit room for it
  /// (capacity reached, no reservation, commit refused), stores nothing, leaves the stored
  /// elements as they were and returns false: callers that must not lose data check.
  bool PushBack(const T &value) {
    // Within the committed room a push only stores and moves the end.
    if (end != limit && end != nullptr) [[likely]] {
      const uint64_t i = static_cast<uint64_t>(end - begin);
      if (i < committedCapacity) [[likely]] {
        memcpy(static_cast<void *>(end), &value, sizeof(T));
        ++end;
        count = static_cast<uint32_t>(i + 1);
        return true;
      }
    }
    return PushBackGrowing(value);
  }

  /// Appends the `n` values at `values` (outside this array) with the result of n PushBack calls:
  /// true when all were stored; when room runs out, the values before that point are stored and
  /// false is returned. A run that fits in the committed room is copied with one check.
  bool Append(const T *values, uint64_t n) {
    if (end != nullptr && n <= static_cast<uint64_t>(limit - end) &&
        Size() + n <= committedCapacity) {
      // Runs of a polygon's few corners are copied in place of a call.
      if (n <= 4) {
        for (uint64_t k = 0; k < n; ++k) memcpy(static_cast<void *>(end + k), values + k, sizeof(T));
      } else {
        memcpy(static_cast<void *>(end), values, n * sizeof(T));
      }
      end += n;
      count = static_cast<uint32_t>(end - begin);
      return true;
    }
    for (uint64_t k = 0; k < n; ++k) {
      if (!PushBack(values[k])) return false;
    }
    return true;
  }

  /// Drops the last element; its memory keeps its contents. The array must not be empty.
  void PopBack() {
    NoteWritten();
    --end;
  }

  /// Makes the array hold exactly `n` elements, committing as needed; added elements hold what
  /// the memory holds (zeros when committed for the first time). When `n` elements cannot be
  /// committed the array is left empty: callers check Size().
  void Resize(uint32_t n) {
    NoteWritten();
    if (n > capacity) Attach(n);
    if (committedCapacity < n) {
      committedCapacity = PoolCommit(pool, S, n);
      begin = static_cast<T *>(PoolQuery(pool, S, &elementSize, nullptr, &capacity));
      count = n;
    }
    if (begin == nullptr) {
      end = nullptr;
    } else {
      end = committedCapacity >= n ? begin + n : begin;
      if (written != nullptr && written < end) written = end;
    }
  }

  /// Element `i`; not checked.
  T &At(uint64_t i) { return begin[i]; }
  /// The first element; the array must not be empty.
  T &Front() { return *begin; }
  /// The last element; the array must not be empty.
  T &Back() { return *(end - 1); }
  /// The first element's address; null while the array has no storage.
  T *Begin() { return begin; }
  /// One past the last element.
  T *End() { return end; }
  /// The number of elements.
  uint64_t Size() const { return begin == nullptr ? 0 : static_cast<uint64_t>(end - begin); }

  MemoryPool *pool;
  uint32_t elementSize = 0;        ///< the slot's element size as last read
  uint32_t count = 0;              ///< recorded by Attach, PushBack and Resize; never read
  uint32_t capacity = 0;           ///< the slot's capacity as last read; 0 after Clear, Release
  uint32_t committedCapacity = 0;  ///< elements the array takes to be committed
  T *begin = nullptr;              ///< the slot's base; null while the array has no storage
  T *end = nullptr;                ///< one past the last element
  T *limit = nullptr;              ///< end of the reservation when attached; else null
  /// With `end`, the highest end since the memory was last decommitted: no element at or past
  /// the higher of the two was written through this array. Pushes move only the end; whatever
  /// moves the end back takes it into `written` first. Null while unknown (nothing is assumed).
  T *written = nullptr;

private:
  /// Takes the present end into `written`, before the end moves back.
  void NoteWritten() {
    if (written != nullptr && written < end) written = end;
  }

  /// PushBack past the committed room: binds the array when it has no storage, commits the next
  /// unit, or refuses.
  bool PushBackGrowing(const T &value) {
    if (end == limit) {
      if (end != nullptr) return false;
      Attach();
      committedCapacity = 0;
    }
    const uint64_t i = Size();
    if (i >= committedCapacity) {
      committedCapacity = PoolCommit(pool, S, static_cast<uint32_t>(i + 1));
      begin = static_cast<T *>(PoolQuery(pool, S, &elementSize, nullptr, &capacity));
      end = begin == nullptr ? nullptr : begin + i;
      if (begin == nullptr || i >= committedCapacity) return false;
    }
    memcpy(static_cast<void *>(end), &value, sizeof(T));
    ++end;
    NoteWritten();
    count = static_cast<uint32_t>(i + 1);
    return true;
  }

  void Detach() {
    written = nullptr;
    begin = nullptr;
    end = nullptr;
    limit = nullptr;
    elementSize = 0;
    count = 0;
    capacity = 0;
  }

  bool ReserveCount(uint32_t n) {
    if (begin != nullptr) return false;
    elementSize = sizeof(T);
    begin = static_cast<T *>(PoolReserve(pool, S, n, sizeof(T)));
    end = begin;
    if (begin == nullptr) return false;
    PoolQuery(pool, S, &elementSize, &committedCapacity, &capacity);
    // A reservation without commitment holds nothing yet.
    written = committedCapacity == 0 ? begin : nullptr;
    return true;
  }
};

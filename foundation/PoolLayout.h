// The per-import layout of the memory pool: the slots that are not static get their import sizes
// and are reserved anew, largest first, right before the one import of a run.
#pragma once

#include "foundation/MemoryPool.h"

/// Orders slot pointers by reserved bytes, largest first.
struct SlotSizeGreater {
  bool operator()(const PoolSlot *a, const PoolSlot *b) const {
    return a->reservedBytes > b->reservedBytes;
  }
};

/// Lays the pool out for an import: sets the per-import element sizes and capacities from the
/// limits, releases every slot that is not static (zeroing its counters), and reserves each one
/// that has a size, largest first. Static slots keep their reservations. Returns false when a
/// release or reservation failed (those slots keep no base; the others keep theirs). Records no
/// code: the caller records 27.
bool PrepareMemoryPool(MemoryPool *pool = GetMemoryPool());

#include "platform/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

// munmap needs the real length of a mapping, and a commit must stay inside its own mapping, so
// the layer keeps a record of every mapping it made. The pool holds at most one reservation per
// slot plus its raw buffers; the table leaves ample room for buffers a caller forgot to release.
constexpr uint32_t kMaxMappings = 1024;

struct Mapping {
  unsigned char *base;
  uint64_t length;
  uint64_t mapped;      // the address space mapped from the base: the length, or more
  uint64_t committed;   // committed bytes from the base (commits grow from the base)
  uint64_t accessible;  // bytes from the base that are readable and writable in fact
  uint64_t dirty;       // bytes from the base past which every accessible page reads as zeros
};

// A small decommit keeps its pages mapped and zeroes them when they are committed again: the
// system calls that give pages back cost far more than clearing a few units, and the pool
// decommits small arrays once per face set. Larger ranges go back to the system at once.
constexpr uint64_t kLazyDecommitLimit = 2u << 20;

// Huge pages save a page fault per 4 KB where the system offers them (the advice is only
// advice), and a fault is dear: on a virtual machine it can cost more than clearing the page.
// Mappings of this size or more take them. A list tag's first kSmallBlocks blocks lie at the
// start of its part in small pages, so that small lists never round up to 2 MB; its later
// blocks start at the next 2 MB boundary, in a range advised for huge pages, so that no 2 MB
// of a long list is split by small pages. Addresses still rise with the block index.
constexpr uint64_t kHugeMappingBytes = 2u << 20;
constexpr uint32_t kSmallBlocks = 4;
constexpr uint64_t kHugePageBytes = 2u << 20;

Mapping gMappings[kMaxMappings];

// The block arena: one reservation split into a part per tag. Blocks of a tag are taken from the
// bottom of its part upwards, and the top drops back over blocks that are freed, so a new block
// always lies above every live block of its tag. The pointer comparators of the grouping passes
// then see records in creation order.
constexpr uint32_t kArenaTags = 64;
constexpr uint32_t kMaxBlocksPerTag = 16384;  // a full list (8192 blocks, table) with room to spare
constexpr uint32_t kMinBlocksPerTag = 1024;
constexpr uint32_t kBitsPerWord = 64;

// A freed block remembers how far it may hold old data, in units of this many bytes.
constexpr uint32_t kDirtyUnit = 64;

struct TagState {
  uint32_t next;     // one past the highest live block
  uint32_t touched;  // one past the highest block ever handed out; those below may hold old data
  uint64_t liveBits[kMaxBlocksPerTag / kBitsPerWord];
  uint16_t dirtyUnits[kMaxBlocksPerTag];  // per freed block: its first units that may hold data
};

struct Arena {
  unsigned char *base;
  uint64_t partBytes;        // address space of one tag's part
  uint64_t largeOffset;      // where block kSmallBlocks lies in a part: a 2 MB boundary
  uint32_t blocksPerTag;     // blocks that fit in a part from there on
  bool protectEachBlock;  // the arena is reserved without access; each new block is opened
  TagState tags[kArenaTags];
};

Arena gArena;

// The failure hooks for tests: a call number that fails and a budget of committed bytes.
uint64_t gFailAt = 0;
uint32_t gFailMask = kVmCallsAcquiring;
uint64_t gCountedCalls = 0;
uint64_t gBudget = UINT64_MAX;
uint64_t gCommitted = 0;

uint64_t PageSize() {
  static const uint64_t size = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// `value` rounded up to a multiple of 2 MB.
uint64_t RoundUpToHugePage(uint64_t value) {
  return (value + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

uint64_t RoundUpToPage(uint64_t bytes) {
  const uint64_t page = PageSize();
  return (bytes + page - 1) / page * page;
}

// True when the hooks make this call fail; `addedBytes` is what the call would commit.
bool HookRefuses(VmCallKind kind, uint64_t addedBytes) {
  if (gFailAt != 0 && (gFailMask & kind) != 0) {
    ++gCountedCalls;
    if (gCountedCalls == gFailAt) return true;
  }
  return addedBytes > 0 && (addedBytes > gBudget || gCommitted > gBudget - addedBytes);
}

Mapping *FindMapping(const void *base) {
  if (base == nullptr) return nullptr;
  for (Mapping &m : gMappings) {
    if (m.base == base) return &m;
  }
  return nullptr;
}

// The system places a huge page only where a whole aligned 2 MB lies inside a mapping, so a
// large mapping starts on a 2 MB boundary and covers whole 2 MB: `bytes` must be a multiple. It
// is mapped 2 MB longer, and the pieces before the boundary and past the end are given back.
void *MapHugeAligned(uint64_t bytes, int protection, int flags) {
  const uint64_t padded = bytes + kHugePageBytes;
  void *raw = mmap(nullptr, padded, protection, flags | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return MAP_FAILED;
  const uint64_t start = reinterpret_cast<uint64_t>(raw);
  const uint64_t aligned = RoundUpToHugePage(start);
  const uint64_t head = aligned - start;
  const uint64_t tail = padded - head - bytes;
  if (head > 0) (void)munmap(raw, head);
  if (tail > 0) (void)munmap(reinterpret_cast<void *>(aligned + bytes), tail);
  return reinterpret_cast<void *>(aligned);
}

void *MapAndRecord(uint64_t bytes, int protection, int flags, uint64_t committed) {
  Mapping *slot = nullptr;
  for (Mapping &m : gMappings) {
    if (m.base == nullptr) {
      slot = &m;
      break;
    }
  }
  if (slot == nullptr || bytes == 0) return nullptr;
  // Large mappings take huge pages where the system offers them: a page fault per 2 MB instead
  // of per 4 KB. Pages appear only where the mapping is accessible and touched, so the address
  // space past the length costs nothing until a commit opens it.
  const bool huge = bytes >= kHugeMappingBytes;
  const uint64_t mapped = huge ? RoundUpToHugePage(bytes) : bytes;
  void *base = huge ? MapHugeAligned(mapped, protection, flags)
                    : mmap(nullptr, bytes, protection, flags | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  if (huge) (void)madvise(base, mapped, MADV_HUGEPAGE);
  unsigned char *start = static_cast<unsigned char *>(base);
  *slot = Mapping{start, bytes, mapped, committed, committed, committed};
  gCommitted += committed;
  return base;
}

// Discarding before removing access makes the pages read as zeros once committed again.
bool DiscardPages(void *address, uint64_t bytes) {
  if (madvise(address, bytes, MADV_DONTNEED) != 0) return false;
  return mprotect(address, bytes, PROT_NONE) == 0;
}

bool MapArena(int protection) {
  // A smaller arena is still usable where the address space is limited (ulimit -v).
  for (uint32_t blocks = kMaxBlocksPerTag; blocks >= kMinBlocksPerTag; blocks /= 2) {
    const uint64_t bytes = static_cast<uint64_t>(blocks) * kArenaTags * kVmUnit;
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    void *base = mmap(nullptr, bytes, protection, flags, -1, 0);
    if (base != MAP_FAILED) {
      gArena.base = static_cast<unsigned char *>(base);
      gArena.partBytes = static_cast<uint64_t>(blocks) * kVmUnit;
      // Parts are whole 2 MB multiples, so each part's boundaries sit alike; the skip up to the
      // boundary costs only address space.
      const uint64_t start = reinterpret_cast<uint64_t>(base);
      gArena.largeOffset = RoundUpToHugePage(start + kSmallBlocks * kVmUnit) - start;
      const uint64_t largeBlocks = (gArena.partBytes - gArena.largeOffset) / kVmUnit;
      gArena.blocksPerTag = kSmallBlocks + static_cast<uint32_t>(largeBlocks);
      gArena.protectEachBlock = protection == PROT_NONE;
      return true;
    }
  }
  return false;
}

bool EnsureArena() {
  if (gArena.base != nullptr) return true;
  // Read-write from the start, a block costs no system call and its pages appear, zeroed, when
  // first touched. Where strict overcommit accounting refuses so large a writable mapping, the
  // arena is reserved without access and each block is opened when first handed out.
  return MapArena(PROT_READ | PROT_WRITE) || MapArena(PROT_NONE);
}

// Offset of block `index` in its tag's part.
uint64_t BlockOffset(uint32_t index) {
  if (index < kSmallBlocks) return static_cast<uint64_t>(index) * kVmUnit;
  return gArena.largeOffset + static_cast<uint64_t>(index - kSmallBlocks) * kVmUnit;
}

unsigned char *BlockAddress(uint32_t tag, uint32_t index) {
  return gArena.base + static_cast<uint64_t>(tag) * gArena.partBytes + BlockOffset(index);
}

// Advises the large range of `tag`'s part, from its 2 MB boundary to the part's end.
void AdviseHugePages(uint32_t tag) {
  (void)madvise(BlockAddress(tag, kSmallBlocks), gArena.partBytes - gArena.largeOffset, MADV_HUGEPAGE);
}

bool IsLive(const TagState &state, uint32_t index) {
  return (state.liveBits[index / kBitsPerWord] >> (index % kBitsPerWord) & 1) != 0;
}

void SetLive(TagState &state, uint32_t index, bool live) {
  const uint64_t bit = uint64_t{1} << (index % kBitsPerWord);
  if (live) {
    state.liveBits[index / kBitsPerWord] |= bit;
  } else {
    state.liveBits[index / kBitsPerWord] &= ~bit;
  }
}

}  // namespace

void *VmReserve(uint64_t bytes) {
  if (HookRefuses(kVmCallReserve, 0)) return nullptr;
  return MapAndRecord(RoundUpToPage(bytes), PROT_NONE, MAP_NORESERVE, 0);
}

void *VmReserveCommitted(uint64_t bytes) {
  const uint64_t length = RoundUpToPage(bytes);
  if (HookRefuses(kVmCallReserveCommitted, length)) return nullptr;
  return MapAndRecord(length, PROT_READ | PROT_WRITE, 0, length);
}

bool VmCommit(void *base, uint64_t offset, uint64_t bytes) {
  Mapping *m = FindMapping(base);
  if (m == nullptr) return false;
  const uint64_t end = RoundUpToPage(offset + bytes);
  if (end < offset || end > m->length) return false;
  const uint64_t added = end > m->committed ? end - m->committed : 0;
  if (HookRefuses(kVmCallCommit, added)) return false;
  const uint64_t keptEnd = m->accessible;
  // Access always runs from the base, so that one count says which pages are usable. A large
  // mapping opens up to the next 2 MB boundary: the system gives a huge page only where the
  // whole 2 MB lies open, and a commit is often a single 64 KB unit. Pages appear when touched,
  // so what lies open past the commitment costs nothing until the commitment reaches it.
  if (end > m->accessible) {
    uint64_t open = end;
    if (m->mapped >= kHugeMappingBytes) {
      const uint64_t boundary = RoundUpToHugePage(end);
      open = boundary < m->mapped ? boundary : m->mapped;
    }
    if (mprotect(m->base + keptEnd, open - keptEnd, PROT_READ | PROT_WRITE) != 0) return false;
    m->accessible = open;
  }
  // Pages kept through a small decommit read as zeros once committed again: what a previous use
  // wrote there is cleared now.
  const uint64_t staleEnd = end < m->dirty ? end : m->dirty;
  if (added > 0 && staleEnd > m->committed) memset(m->base + m->committed, 0, staleEnd - m->committed);
  m->committed += added;
  if (m->dirty < m->committed) m->dirty = m->committed;
  gCommitted += added;
  return true;
}

bool VmDecommit(void *base, uint64_t bytes, uint64_t dirtyBytes) {
  Mapping *m = FindMapping(base);
  if (m == nullptr) return false;
  if (HookRefuses(kVmCallDecommit, 0)) return false;
  uint64_t length = RoundUpToPage(bytes);
  if (length > m->length) length = m->length;
  // The pool always decommits its whole committed part. A shorter decommit keeps the count and
  // its pages' access, since the part above it is still committed and in use; it only discards
  // the contents, so that they read as zeros.
  if (length < m->committed) return length == 0 || madvise(m->base, length, MADV_DONTNEED) == 0;
  // What may hold data once the whole part is decommitted: what the user wrote, and what an
  // earlier use left beyond the committed part.
  const uint64_t written = dirtyBytes < m->committed ? dirtyBytes : m->committed;
  const uint64_t left = m->dirty > m->committed ? m->dirty : 0;
  m->dirty = written > left ? written : left;
  // Much data gives its pages back at once; a little is cleared when committed again.
  if (m->dirty >= kLazyDecommitLimit) {
    if (!DiscardPages(m->base, m->accessible)) return false;
    m->accessible = 0;
    m->dirty = 0;
  }
  gCommitted -= m->committed;
  m->committed = 0;
  return true;
}

bool VmRelease(void *base) {
  Mapping *m = FindMapping(base);
  if (m == nullptr) return false;
  if (HookRefuses(kVmCallRelease, 0)) return false;
  if (munmap(m->base, m->mapped) != 0) return false;
  gCommitted -= m->committed;
  *m = Mapping{nullptr, 0, 0, 0, 0, 0};
  return true;
}

void *VmAllocBlock(uint32_t tag) {
  if (tag >= kArenaTags) return nullptr;
  if (HookRefuses(kVmCallAllocBlock, kVmUnit)) return nullptr;
  if (!EnsureArena()) return nullptr;
  TagState &state = gArena.tags[tag];
  if (state.next >= gArena.blocksPerTag) return nullptr;
  unsigned char *block = BlockAddress(tag, state.next);
  // A block handed out before keeps its pages when freed; clearing the part that its last user
  // wrote is far cheaper than giving the pages back and faulting them in again.
  if (state.next < state.touched) {
    memset(block, 0, static_cast<uint64_t>(state.dirtyUnits[state.next]) * kDirtyUnit);
  } else {
    if (gArena.protectEachBlock && mprotect(block, kVmUnit, PROT_READ | PROT_WRITE) != 0) {
      return nullptr;
    }
    if (state.next == kSmallBlocks) AdviseHugePages(tag);
    state.touched = state.next + 1;
  }
  SetLive(state, state.next, true);
  ++state.next;
  gCommitted += kVmUnit;
  return block;
}

bool VmFreeBlock(void *block, uint64_t dirtyBytes) {
  if (gArena.base == nullptr || block < gArena.base) return false;
  const uint64_t offset = static_cast<uint64_t>(static_cast<unsigned char *>(block) - gArena.base);
  const uint64_t tag = offset / gArena.partBytes;
  const uint64_t inPart = offset % gArena.partBytes;
  if (offset % kVmUnit != 0 || tag >= kArenaTags) return false;
  // Between the small blocks and the 2 MB boundary no block lies.
  const uint64_t smallEnd = static_cast<uint64_t>(kSmallBlocks) * kVmUnit;
  if (inPart >= smallEnd && inPart < gArena.largeOffset) return false;
  const uint32_t inTag = static_cast<uint32_t>(
      inPart < smallEnd ? inPart / kVmUnit : kSmallBlocks + (inPart - gArena.largeOffset) / kVmUnit);
  TagState &state = gArena.tags[tag];
  if (!IsLive(state, inTag)) return false;
  if (HookRefuses(kVmCallFreeBlock, 0)) return false;
  SetLive(state, inTag, false);
  const uint64_t dirty = dirtyBytes < kVmUnit ? dirtyBytes : kVmUnit;
  state.dirtyUnits[inTag] = static_cast<uint16_t>((dirty + kDirtyUnit - 1) / kDirtyUnit);
  gCommitted -= kVmUnit;
  while (state.next > 0 && !IsLive(state, state.next - 1)) --state.next;
  return true;
}

void VmFailAtCall(uint64_t n, uint32_t mask) {
  gFailAt = n;
  gFailMask = mask;
  gCountedCalls = 0;
}

void VmSetCommitBudget(uint64_t bytes) { gBudget = bytes; }

uint64_t VmCommittedBytes() { return gCommitted; }

uint64_t VmCountedCalls() { return gCountedCalls; }

void VmResetFailureHooks() {
  gFailAt = 0;
  gFailMask = kVmCallsAcquiring;
  gCountedCalls = 0;
  gBudget = UINT64_MAX;
}

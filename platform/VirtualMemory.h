// Virtual memory for the memory pool: reserve, commit, decommit and release of address space,
// and 64 KB blocks handed out in rising address order. Only the pool calls these.
#pragma once

#include <cstdint>

/// The unit of reservation and commitment: 64 KB.
constexpr uint64_t kVmUnit = 65536;

/// Reserves `bytes` (rounded up to whole pages) of address space with no access and no swap
/// reservation. Returns its base, or null when the system refuses or the mapping table is full.
void *VmReserve(uint64_t bytes);

/// Reserves and commits `bytes` (rounded up to whole pages) of zeroed read-write memory in one
/// step. Returns its base, or null.
void *VmReserveCommitted(uint64_t bytes);

/// Gives read-write access to `bytes` starting `offset` bytes into the mapping at `base`; both are
/// taken to whole pages. Returns false when `base` is no mapping of this layer, the range leaves
/// it, or the system refuses.
bool VmCommit(void *base, uint64_t offset, uint64_t bytes);

/// Discards the contents of the first `bytes` of the mapping at `base`, so that memory committed
/// there again reads as zeros. Decommitting the whole committed part ends it; a shorter range
/// only clears its pages, which stay committed and accessible. Returns false as VmCommit does.
/// When the whole committed part is decommitted, `dirtyBytes` may say that its user wrote only
/// that many bytes from the base, which is then all that a later commit has to clear.
bool VmDecommit(void *base, uint64_t bytes, uint64_t dirtyBytes = UINT64_MAX);

/// Unmaps the whole mapping at `base`, with the length this layer recorded. Returns false when
/// `base` is no mapping of this layer or the system refuses.
bool VmRelease(void *base);

/// A fresh committed, zeroed 64 KB block for the block list tagged `tag` (below 64). Blocks of
/// one tag come bottom-up from that tag's part of one reserved arena, so a later block of a
/// list always lies at a higher address than an earlier one; a tag whose blocks are all freed
/// starts again at the bottom. Returns null when the tag's part is used up or the system refuses.
void *VmAllocBlock(uint32_t tag);

/// Gives back a block from VmAllocBlock. Only its first `dirtyBytes` may hold anything but zeros;
/// a later VmAllocBlock that hands the block out again clears just those. Returns false when
/// `block` is not a live block.
bool VmFreeBlock(void *block, uint64_t dirtyBytes = kVmUnit);

/// Kinds of calls, for the failure hook's mask.
enum VmCallKind : uint32_t {
  kVmCallReserve = 1,
  kVmCallReserveCommitted = 2,
  kVmCallCommit = 4,
  kVmCallDecommit = 8,
  kVmCallRelease = 16,
  kVmCallAllocBlock = 32,
  kVmCallFreeBlock = 64,
  /// The calls that take memory: the default mask.
  kVmCallsAcquiring = kVmCallReserve | kVmCallReserveCommitted | kVmCallCommit | kVmCallAllocBlock,
  kVmCallsAll = 127,
};

/// Test hook: from now on, counts the calls whose kind is in `mask` and makes the `n`-th of them
/// fail without touching memory (n = 1 is the next such call); n = 0 turns the count off.
void VmFailAtCall(uint64_t n, uint32_t mask = kVmCallsAcquiring);

/// Test hook: a commit, committed reservation or block that would raise the bytes committed
/// through this layer above `bytes` fails. UINT64_MAX turns the budget off.
void VmSetCommitBudget(uint64_t bytes);

/// Bytes committed through this layer and not yet decommitted or released.
uint64_t VmCommittedBytes();

/// Calls counted by the hook since the last VmFailAtCall.
uint64_t VmCountedCalls();

/// Turns both hooks off.
void VmResetFailureHooks();

// The side tables of the token words: the full lengths of long texts and the line steps.
#include "foundation/BlockList.h"
#include "vrml/Tokens.h"

namespace {

// A list tag of its own: slot 38 has no other owner.
constexpr uint32_t kLongTextTag = 38;
constexpr uint32_t kLinesPerStep = TokenRecord::kLineMask + 1;
// A text below 4 GiB has fewer than 2^32 lines, so at most 2^15 steps.
constexpr uint32_t kMaxLineSteps = 32768;

// Each entry is the token's offset in the high half and its full length in the low half; the
// lexer appends them in offset order.
BlockList<uint64_t, kLongTextTag> &LongTexts() {
  static BlockList<uint64_t, kLongTextTag> list;
  return list;
}

// Step k holds the offset of the first token whose line is at least (k + 1) x 131072. Lines only
// grow in token order, so the steps at or before a token's offset are exactly its line's high part.
uint32_t gLineStepOffsets[kMaxLineSteps];

}  // namespace

uint32_t LongTextLength(uint32_t offset, uint32_t cutLength) {
  BlockList<uint64_t, kLongTextTag> &list = LongTexts();
  uint32_t low = 0;
  uint32_t high = GetTokenSideCounts().longTexts;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const uint64_t entry = *list.At(middle);
    const uint32_t entryOffset = static_cast<uint32_t>(entry >> 32);
    if (entryOffset == offset) return static_cast<uint32_t>(entry);
    if (entryOffset < offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return cutLength;
}

uint32_t FullLine(uint32_t offset, uint32_t cutLine) {
  uint32_t low = 0;
  uint32_t high = GetTokenSideCounts().lineSteps;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (gLineStepOffsets[middle] <= offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return cutLine + low * kLinesPerStep;
}

void ClearTokenSideTables() {
  LongTexts().Release();
  GetTokenSideCounts() = TokenSideCounts{0, 0};
}

bool NoteTokenSideValues(uint32_t offset, uint32_t length, uint32_t line) {
  TokenSideCounts &counts = GetTokenSideCounts();
  while (counts.lineSteps < line / kLinesPerStep && counts.lineSteps < kMaxLineSteps) {
    gLineStepOffsets[counts.lineSteps++] = offset;
  }
  if (length <= TokenRecord::kLengthMask) return true;
  const uint64_t entry = static_cast<uint64_t>(offset) << 32 | length;
  if (!LongTexts().PushBack(entry)) return false;
  ++counts.longTexts;
  return true;
}

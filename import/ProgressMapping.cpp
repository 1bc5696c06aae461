#include "import/ProgressMapping.h"

#include <cstdio>

namespace {

struct PhaseShare {
  uint32_t base;
  uint32_t share;
};

constexpr PhaseShare kPhaseShares[] = {
    {0, 10}, {10, 24}, {34, 12}, {46, 4}, {50, 40}, {90, 10},
};
constexpr uint32_t kPhaseCount = sizeof kPhaseShares / sizeof kPhaseShares[0];

}  // namespace

void ProgressMapping::Start(uint32_t newTotal) {
  // A zero total would divide by zero below; it can only mean an empty phase.
  total = newTotal == 0 ? 1 : newTotal;
  value = 0;
}

bool ProgressMapping::Update(uint32_t phase, uint32_t newValue, uint32_t *percentage, int32_t *step) {
  if (total == 0) total = 1;
  value = newValue < total ? newValue : total;
  if (phase >= kPhaseCount) return false;
  // The product is taken in 64 bits: with a total above 2^32 / 40 a 32-bit product would wrap
  // and send the bar backwards. The quotient never exceeds the share, so it fits 32 bits again.
  const PhaseShare &phaseShare = kPhaseShares[phase];
  const uint32_t p = phaseShare.base +
                     static_cast<uint32_t>(static_cast<uint64_t>(value) * phaseShare.share / total);
  if (p == lastPercentage) return false;
  if (step != nullptr) *step = static_cast<int32_t>(p) - static_cast<int32_t>(lastPercentage);
  *percentage = p;
  lastPercentage = p;
  return true;
}

void ProgressMapping::ResetLastPercentage() { lastPercentage = 0; }

const char *FormatPercentage(uint32_t percentage, char *text) {
  snprintf(text, kPercentageTextCapacity, "%d%%", static_cast<int>(percentage));
  return text;
}

// The progress display's arithmetic: the six phases of an import share one bar from 0 to 100 %.
#pragma once

#include <cstddef>
#include <cstdint>

/// Capacity of a percentage text ("100%" and its zero byte fit with room to spare).
constexpr size_t kPercentageTextCapacity = 8;

/// Maps (phase, value) reports onto one percentage: header check 0-10, lexer 10-34, parser 34-46,
/// node conversion 46-50, geometry builder 50-90, export 90-100. Zero-initialised it is ready for use;
/// the dialog and the console driver each keep one.
struct ProgressMapping {
  uint32_t total;           ///< total of the current phase, at least 1
  uint32_t value;           ///< last value reported in the current phase, clamped to the total
  uint32_t lastPercentage;  ///< the percentage last shown

  /// Starts a phase whose values run from 0 to `total`; a total of 0 counts as 1.
  void Start(uint32_t newTotal);

  /// Maps `newValue` of `phase` (values above the total count as the total). Returns true when the
  /// percentage differs from the last one shown: then `*percentage` is the new one and `*step`
  /// (when not null) the signed difference to the old one, and the new one becomes the last.
  /// Returns false, leaving the outputs untouched, for a repeated percentage or a phase outside 0
  /// to 5, which keeps the last percentage.
  bool Update(uint32_t phase, uint32_t newValue, uint32_t *percentage, int32_t *step);

  /// Makes 0 the last shown percentage, so that the next change is measured from an empty bar.
  void ResetLastPercentage();
};

/// Writes `percentage` followed by a percent sign ("87%") into `text`, which holds at least
/// kPercentageTextCapacity bytes. Returns `text`.
const char *FormatPercentage(uint32_t percentage, char *text);

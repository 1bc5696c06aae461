#pragma once

#include <cstdint>

/// Receives the progress of the import stages. The main dialog and the console driver implement
/// it; the stages call StartProgress once per phase before its first UpdateProgress.
class ProgressSink {
public:
  /// Starts a new phase whose values run from 0 to `total` (at least 1).
  virtual void StartProgress(uint32_t total) = 0;
  /// Reports `value` of `phase` (0 header check, 1 lexer, 2 parser, 3 node conversion,
  /// 4 geometry builder, 5 export); values above the total count as the total.
  virtual void UpdateProgress(uint32_t phase, uint32_t value) = 0;

protected:
  ~ProgressSink() = default;
};

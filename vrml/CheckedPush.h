// The reader's append to a pooled array, which turns a full array into a failure.
#pragma once

#include <cstdint>

#include "foundation/ErrorState.h"
#include "foundation/PoolArray.h"

/// Appends `value` to `array`. A pooled array's push gives no sign when it stores nothing, so the
/// sizes are compared: returns false with code 28 at `line` when the array did not grow, rather
/// than letting a link drop silently.
template <class T, uint32_t S>
[[nodiscard]] bool PushChecked(PoolArray<T, S> *array, const T &value, uint32_t line) {
  const uint64_t before = array->Size();
  array->PushBack(value);
  if (array->Size() == before) return Fail(kMsgNoMemoryForModel, line);
  return true;
}

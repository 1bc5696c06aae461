// The writer's pooled output buffer: one 64 KB raw buffer of pool slot 2 per block, which becomes
// the importer's text buffer while the block is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vrml/SceneConverter.h"

/// Bytes of each block's output buffer.
constexpr uint32_t kOutputBufferSize = 65536;
/// Line-by-line blocks flush once this many bytes wait.
constexpr uint32_t kLineFlushThreshold = 65276;
/// The triangle lines flush once this many bytes wait (tested once per triangle).
constexpr uint32_t kTriangleFlushThreshold = 62936;

/// Writes `size` bytes to `file`. Returns false with code 26, line 0, recorded when the stream
/// takes fewer bytes (a full disk, a closed descriptor).
bool WriteFileBytes(FILE *file, const void *bytes, size_t size);

/// The output buffer of one block. It holds its bytes in the owner's `text`, counts them in the
/// owner's `textLength` and flushes them to the owner's `file`. A piece never overruns the
/// buffer: the buffer is flushed before a piece that does not fit, and a piece larger than the
/// whole buffer goes straight to the file, so the file receives the same bytes in the same order
/// whatever the piece sizes. After any failure every further call returns false.
class OutputBuffer {
public:
  explicit OutputBuffer(CSceneConverter *converter);
  /// Gives the buffer back when a block ends early.
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer &) = delete;
  OutputBuffer &operator=(const OutputBuffer &) = delete;

  /// Takes a fresh buffer from pool slot 2. Returns false with code 28, line 0, recorded when the
  /// pool cannot provide it.
  bool Acquire();

  /// Adds `size` bytes. Returns false (code 26 recorded) when a flush fails.
  bool Append(const char *bytes, size_t size);

  /// Room for `size` bytes (at most the whole buffer) at the end of the waiting bytes, flushing
  /// first when fewer are free; null (code 26 recorded) when that flush fails. Nothing is added
  /// until Commit.
  char *Room(size_t size) {
    if (failed || !held || size > kOutputBufferSize - owner->textLength) return RoomAfterFlush(size);
    return owner->text + owner->textLength;
  }

  /// Adds the first `size` bytes written at the last Room, which asked for at least as many.
  void Commit(size_t size) { owner->textLength += static_cast<uint32_t>(size); }

  /// Adds `count` copies of `c`.
  bool AppendRepeated(char c, size_t count);

  /// Adds the printf-style text of `format`, which must be shorter than the buffer (every format
  /// of the writer is a line of a few hundred bytes at most; longer pieces go through Append).
  bool Format(const char *format, ...) __attribute__((format(printf, 2, 3)));

  /// Flushes when `threshold` or more bytes wait.
  bool FlushIfAtLeast(uint32_t threshold) {
    if (failed || !held) return false;
    return owner->textLength < threshold || Flush();
  }

  /// Writes the waiting bytes to the file in one write.
  bool Flush();

  /// Flushes what waits and gives the buffer back. Returns false when the flush failed; the buffer
  /// is given back in either case.
  bool Finish();

private:
  void Release();
  /// Room for a piece that does not fit in what is free: flushes first.
  char *RoomAfterFlush(size_t size);

  CSceneConverter *owner;
  bool held;
  bool failed;
};

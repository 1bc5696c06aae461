/*
 * Buffers the writer's output in one pool buffer whose address and fill count live in the
 * converter's text and textLength fields, so every OutputBuffer works on that shared state through
 * its owner. Acquire must come before any write. Append, Format and RoomAfterFlush flush the
 * waiting bytes to the converter's file when a piece would not fit, and Finish flushes and
 * releases. After a failed write the failed flag makes every later call return false.
 */
#include "writer/OutputBuffer.h"

#include <cstdarg>
#include <cstring>

#include "foundation/ErrorState.h"
#include "foundation/MemoryPool.h"
#include "vrml/SceneConverter.h"

namespace {
constexpr uint32_t kOutputBufferSlot = 2;
}  // namespace

// A zero size returns true even when no file is open; a null file or a short write records the
// error through Fail.
bool WriteFileBytes(FILE *file, const void *bytes, size_t size) {
  if (size == 0) return true;
  if (file == nullptr || fwrite(bytes, 1, size, file) != size) return Fail(kMsgFileNotFound, 0);
  return true;
}

OutputBuffer::OutputBuffer(CSceneConverter *converter) : owner(converter), held(false), failed(false) {}

// Releasing here means a writer that returns early still gives the pool buffer back.
OutputBuffer::~OutputBuffer() { Release(); }

bool OutputBuffer::Acquire() {
  void *buffer = PoolAllocBuffer(GetMemoryPool(), kOutputBufferSlot, kOutputBufferSize);
  if (buffer == nullptr) {
    failed = true;
    return Fail(kMsgNoMemoryForModel, 0);
  }
  owner->text = static_cast<char *>(buffer);
  owner->textLength = 0;
  held = true;
  return true;
}

void OutputBuffer::Release() {
  if (!held) return;
  PoolFreeFileBuffer(GetMemoryPool());
  owner->text = nullptr;
  owner->textLength = 0;
  held = false;
}

bool OutputBuffer::Flush() {
  if (failed || !held) return false;
  const uint32_t waiting = owner->textLength;
  // The count is zeroed before writing, so a failed flush drops the waiting bytes instead of
  // keeping them for a retry.
  owner->textLength = 0;
  if (!WriteFileBytes(owner->file, owner->text, waiting)) {
    failed = true;
    return false;
  }
  return true;
}

bool OutputBuffer::Append(const char *bytes, size_t size) {
  if (failed || !held) return false;
  if (size > kOutputBufferSize - owner->textLength && !Flush()) return false;
  if (size > kOutputBufferSize) {
    // Larger than the whole buffer: the waiting bytes are out already, so order is kept.
    if (WriteFileBytes(owner->file, bytes, size)) return true;
    failed = true;
    return false;
  }
  memcpy(owner->text + owner->textLength, bytes, size);
  owner->textLength += static_cast<uint32_t>(size);
  return true;
}

char *OutputBuffer::RoomAfterFlush(size_t size) {
  if (failed || !held) return nullptr;
  if (size > kOutputBufferSize - owner->textLength && !Flush()) return nullptr;
  return owner->text + owner->textLength;
}


bool OutputBuffer::AppendRepeated(char c, size_t count) {
  char chunk[256];
  memset(chunk, c, sizeof chunk);
  while (count > 0) {
    const size_t piece = count < sizeof chunk ? count : sizeof chunk;
    if (!Append(chunk, piece)) return false;
    count -= piece;
  }
  return !failed;
}

bool OutputBuffer::Format(const char *format, ...) {
  if (failed || !held) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // vsnprintf needs room for its zero byte, which is never counted as waiting.
    const size_t room = kOutputBufferSize - owner->textLength;
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(owner->text + owner->textLength, room, format, args);
    va_end(args);
    if (length < 0) break;
    if (static_cast<size_t>(length) < room) {
      owner->textLength += static_cast<uint32_t>(length);
      return true;
    }
    // After a cut first attempt the buffer is emptied, so the second attempt formats into the
    // whole buffer.
    if (attempt == 0 && !Flush()) return false;
  }
  // Only a malformed format or a piece longer than the buffer gets here: no writer line does.
  failed = true;
  return Fail(kMsgExportBlockSizeExceeded, 0);
}

bool OutputBuffer::Finish() {
  // Release runs whether or not the flush succeeded, so the buffer is freed on both paths.
  const bool flushed = Flush();
  Release();
  return flushed;
}

// The export driver and the blocks before the SHAPE records: header, hierarchy, buffers and the
// line shape of CFX mode.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/ErrorState.h"
#include "foundation/MessageTable.h"
#include "foundation/PathBuffers.h"
#include "platform/RegularFile.h"
#include "scene/GroupHierarchy.h"
#include "scene/SceneModel.h"
#include "vrml/SceneConverter.h"
#include "writer/MeshLayout.h"
#include "writer/OutputBuffer.h"
#include "writer/ValueEncodings.h"

namespace {

constexpr uint32_t kExportPhase = 5;

bool CfxMode() { return (GetErrorState()->optionBits & kOptionCfxMode) != 0; }

// Opens the output path; the stream is unbuffered, since every block already writes its own
// large pieces and an unbuffered stream reports a failed write at the write itself. Only a
// regular file is written: a FIFO, a device or a directory at the path fails at once.
bool OpenOutputFile(FILE **file, const char *mode) {
  *file = OpenRegularFile(GetWrittenOutputPath(), mode);
  if (*file == nullptr) return Fail(kMsgFileNotFound, 0);
  setvbuf(*file, nullptr, _IONBF, 0);
  return true;
}

// Closes the stream exactly once. A failed close means lost bytes; it is recorded unless an
// earlier failure of the same pass holds the error already.
bool CloseOutputFile(FILE **file, bool passSucceeded) {
  const int closed = fclose(*file);
  *file = nullptr;
  if (!passSucceeded) return false;
  if (closed != 0) return Fail(kMsgFileNotFound, 0);
  return true;
}

// Line 1: rows 1, 8 and 10 joined by blanks, without a trailing "/".
bool WriteIdentificationLine(OutputBuffer &out) {
  char line[512];
  int length = snprintf(line, sizeof line, "%s %s %s", GetMessageText(kMsgProductName),
                        GetMessageText(kMsgVersion), GetMessageText(kMsgMakerAddress));
  if (length < 0) length = 0;
  if (static_cast<size_t>(length) >= sizeof line) length = sizeof line - 1;
  if (length > 0 && line[length - 1] == '/') --length;
  return out.Append(line, static_cast<size_t>(length)) && out.Append("\n", 1);
}

// Adds the layout of a kept shape to the list unless the list holds it already; every layout in
// the list is enclosed in blanks, so the search matches whole layouts only.
void AddLayoutToList(char *list, size_t capacity, const char *layout) {
  char token[kLayoutCapacity + 2];
  const size_t layoutLength = strnlen(layout, kLayoutCapacity - 1);
  token[0] = ' ';
  memcpy(token + 1, layout, layoutLength);
  token[layoutLength + 1] = ' ';
  token[layoutLength + 2] = '\0';
  if (strstr(list, token) != nullptr) return;
  const size_t used = strlen(list);
  const char *piece = used == 0 ? token : token + 1;
  if (used + strlen(piece) < capacity) memcpy(list + used, piece, strlen(piece) + 1);
}

// A group's line: its depth in ">" characters, a blank, its name. A line that fits a modest piece
// is written in place; the depth prefix grows without bound, so a deeper one goes piece by piece.
bool WriteGroupLine(OutputBuffer &out, const GroupRecord &group) {
  constexpr uint32_t kInPlaceDepth = 1024;
  const size_t nameLength = strnlen(group.name, kGroupNameSize);
  if (group.depth <= kInPlaceDepth) {
    char *line = out.Room(group.depth + nameLength + 2);
    if (line == nullptr) return false;
    memset(line, '>', group.depth);
    line[group.depth] = ' ';
    memcpy(line + group.depth + 1, group.name, nameLength);
    line[group.depth + 1 + nameLength] = '\n';
    out.Commit(group.depth + nameLength + 2);
    return true;
  }
  return out.AppendRepeated('>', group.depth) && out.Append(" ", 1) &&
         out.Append(group.name, nameLength) && out.Append("\n", 1);
}

}  // namespace

bool CSceneConverter::Export() {
  if (GetErrorState()->HasError()) return false;
  SceneModel *model = GetSceneModel();
  if (model->shapes.Size() == 0)
    return Fail(protoCount != 0 ? kMsgNoTrianglesOutsideProto : kMsgNoTriangles, 0);
  if (progressSink != nullptr) progressSink->StartProgress(1);

  file = nullptr;
  lineCounter = 0;
  text = nullptr;
  textLength = 0;
  for (float &bound : boundBox) bound = 0.0f;
  protoCount = 0;

  // A file that cannot be created ends the export before any progress is reported.
  if (!OpenOutputFile(&file, "wb")) return false;
  bool written = CloseOutputFile(&file, WriteHeader());
  // The body is appended only to a complete header, through a second opening of the path.
  if (written) written = OpenOutputFile(&file, "ab");
  if (written) written = CloseOutputFile(&file, WriteBody());
  if (progressSink != nullptr) progressSink->UpdateProgress(kExportPhase, 1);
  return written;
}

bool CSceneConverter::WriteHeader() {
  SceneModel *model = GetSceneModel();
  OutputBuffer out(this);
  if (!out.Acquire()) return false;

  uint32_t triangleTotal = 0;
  uint32_t keptShapes = 0;
  char layouts[kLayoutListCapacity] = "";
  for (uint32_t i = 0; i < model->shapes.Size(); ++i) {
    const ShapeRecord *shape = model->shapes.At(i);
    if (!IsKeptShape(*shape)) continue;
    triangleTotal += shape->tableTriangleCount;
    ++keptShapes;
    char layout[kLayoutCapacity];
    AddLayoutToList(layouts, sizeof layouts, ShapeLayout(*shape, layout));
  }
  const size_t listLength = strlen(layouts);
  if (listLength > 0) layouts[listLength - 1] = '\0';

  const bool cfx = CfxMode();
  const uint64_t segments = model->lineSegments.Size();
  const uint64_t spans = model->bufferSpans.Size();
  GetModelBoundBox(model, boundBox, boundBox + 3);
  bool ok = WriteIdentificationLine(out) && out.Format("triangle %u\n", triangleTotal);
  if (ok && cfx && segments != 0) ok = out.Format("line %llu\n", (unsigned long long)segments);
  if (ok && keptShapes != 0) ok = out.Format("shape %u\n", keptShapes);
  if (ok && cfx && spans != 0) ok = out.Format("buffer %llu\n", (unsigned long long)spans);
  ok = ok && out.Format("bound_box %g %g %g %g %g %g\n", boundBox[0], boundBox[1], boundBox[2],
                        boundBox[3], boundBox[4], boundBox[5]);
  ok = ok && out.Format("vertex_format%s\n", layouts);
  return ok && out.Finish();
}

bool CSceneConverter::WriteBody() {
  if (!WriteHierarchy()) return false;
  if (CfxMode() && !(WriteBuffers() && WriteLineShapes())) return false;
  return WriteShapes();
}

bool CSceneConverter::WriteHierarchy() {
  SceneModel *model = GetSceneModel();
  GroupHierarchy &hierarchy = model->hierarchy;
  for (uint32_t i = 0; i < model->shapes.Size(); ++i) model->shapes.At(i)->flags &= ~kShapeNameValid;

  // The first walk names the shapes of the walked groups, which decides who is a Shape-N.
  uint32_t lines = 0;
  hierarchy.BeginGroups();
  while (GroupRecord *group = hierarchy.NextGroup()) {
    if (group->shape != nullptr) group->shape->flags |= kShapeNameValid;
    if (group->shape == nullptr || IsKeptShape(*group->shape)) ++lines;
  }
  for (uint32_t i = 0; i < model->shapes.Size(); ++i) {
    const ShapeRecord *shape = model->shapes.At(i);
    if (IsWrittenShape(*shape) && (shape->flags & kShapeNameValid) == 0) ++lines;
  }

  OutputBuffer out(this);
  if (!out.Acquire() || !out.Format("HIERARCHY %u\n", lines)) return false;
  hierarchy.BeginGroups();
  while (GroupRecord *group = hierarchy.NextGroup()) {
    if (group->shape != nullptr && !IsKeptShape(*group->shape)) continue;
    if (!WriteGroupLine(out, *group) || !out.FlushIfAtLeast(kLineFlushThreshold)) return false;
  }
  uint32_t number = 0;
  for (uint32_t i = 0; i < model->shapes.Size(); ++i) {
    const ShapeRecord *shape = model->shapes.At(i);
    if (!IsWrittenShape(*shape) || (shape->flags & kShapeNameValid) != 0) continue;
    char line[32];
    memcpy(line, "> Shape-", 8);
    char *end = AppendUnsigned(line + 8, ++number);
    *end++ = '\n';
    if (!out.Append(line, static_cast<size_t>(end - line)) || !out.FlushIfAtLeast(kLineFlushThreshold))
      return false;
  }
  return out.Finish();
}

bool CSceneConverter::WriteBuffers() {
  PoolArray<BufferSpan, 43> &spans = GetSceneModel()->bufferSpans;
  if (spans.Size() == 0) return true;
  // Every span must lie inside the retained input text; the bytes are copied as they are.
  const uintptr_t textBegin = reinterpret_cast<uintptr_t>(inputText);
  const uintptr_t textEnd = textBegin + inputLength;
  for (const BufferSpan *span = spans.Begin(); span != spans.End(); ++span) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(span->begin);
    const uintptr_t end = reinterpret_cast<uintptr_t>(span->end);
    if (inputText == nullptr || end < begin || begin < textBegin || end > textEnd)
      return Fail(kMsgExportNegativeBlockSize, 0);
  }
  for (const BufferSpan *span = spans.Begin(); span != spans.End(); ++span) {
    const size_t size = static_cast<size_t>(span->end - span->begin);
    char heading[32];
    const int length = snprintf(heading, sizeof heading, "BUFFER %zu\n", size);
    if (!WriteFileBytes(file, heading, static_cast<size_t>(length)) ||
        !WriteFileBytes(file, span->begin, size))
      return false;
  }
  return WriteFileBytes(file, "\n", 1);
}

bool CSceneConverter::WriteLineShapes() {
  PoolArray<LineSegment, 42> &segments = GetSceneModel()->lineSegments;
  if (segments.Size() == 0) return true;
  OutputBuffer out(this);
  if (!out.Acquire()) return false;
  const QuantizationFrame frame = MakeQuantizationFrame(boundBox);
  if (!out.Format("SHAPE Shape-Lines\nLINE %llu C3UB_V3S\n", (unsigned long long)segments.Size()))
    return false;
  for (const LineSegment *segment = segments.Begin(); segment != segments.End(); ++segment) {
    const Vec3f *ends[2] = {&segment->start, &segment->end};
    for (const Vec3f *point : ends) {
      if (!out.Format("%d %d %d %d %d %d\n", segment->color.red, segment->color.green,
                      segment->color.blue, EncodePosition(frame, 0, point->x),
                      EncodePosition(frame, 1, point->y), EncodePosition(frame, 2, point->z)))
        return false;
    }
    if (!out.FlushIfAtLeast(kLineFlushThreshold)) return false;
  }
  return out.Finish();
}

// CFX mode: the polylines of an IndexedLineSet become coloured segments of the scene model.

#include "foundation/ErrorState.h"
#include "scene/BuilderRecords.h"
#include "scene/FaceSetValues.h"
#include "scene/SceneModel.h"
#include "vrml/SceneConverter.h"

bool CSceneConverter::LoadLinePoints(const FieldRecord *coord) {
  points.Clear();
  const bool transformed = transformStack.Size() > 0;
  float xyz[3] = {0, 0, 0};
  uint32_t filled = 0;
  uint32_t k = 0;
  NumberWalk walk(coord);
  while (walk.Next()) {
    xyz[filled++] = walk.Value();
    if (filled < 3) continue;
    filled = 0;
    Vec3f p{xyz[0], xyz[1], xyz[2]};
    if (transformed) TransformByShapeMatrix(&p);
    // A point lost here would come back as a bad index (72) about a correct file.
    const uint64_t before = points.Size();
    points.PushBack(CoordPointRecord(0, k++, p.x, p.y, p.z));
    if (points.Size() == before) return Fail(kMsgNoMemoryForModel, coord->nameToken->Line());
  }
  return true;
}

bool CSceneConverter::LoadLineColors(const FieldRecord *color) {
  ValueSpan<PackedColor, 30> values;
  return TakeColorList(this, color, &values);
}

bool CSceneConverter::BuildLineSegments(ShapeExtRecord *ext, NodeRecord * /*shapeNode*/) {
  const LineSetExtRecord *lineSet = ext->lineSet;
  if (!HasValues(lineSet->coord)) return true;
  // The first reading of a "point" field fills the point array, moved by the shape matrix; a
  // field met again takes its kept positions and moves only the points that the indices name.
  KeptEntry *entry = KeptTable(this).Find(lineSet->coord);
  const bool known = entry != nullptr && KeepPositions(entry, lineSet->coord);
  if (!known) {
    if (!LoadLinePoints(lineSet->coord)) return false;
    if (entry == nullptr) entry = KeptTable(this).Insert(lineSet->coord, nullptr);
    if (entry != nullptr) entry->points = static_cast<uint32_t>(points.Size());
  }
  // Without colours a line set gives no segments.
  if (!HasValues(lineSet->color)) return true;
  ValueSpan<PackedColor, 30> colorValues;
  if (!TakeColorList(this, lineSet->color, &colorValues)) return false;
  if (!HasValues(lineSet->coordIndex)) return true;

  // Consecutive indices of a polyline make its segments; a -1 (or the field's end) closes it.
  // Segments take the colours by their number within the line set; one past the list gets 0.
  PoolArray<LineSegment, 42> &segments = GetSceneModel()->lineSegments;
  const uint64_t pointCount = known ? entry->points : points.Size();
  const bool transformed = transformStack.Size() > 0;
  const uint32_t colorCount = colorValues.Size();
  uint32_t segmentNumber = 0;
  bool held = false;
  Vec3f previous{0, 0, 0};
  NumberWalk walk(lineSet->coordIndex);
  while (walk.Next()) {
    const int32_t i = walk.Index();
    if (i == -1) {
      held = false;
      continue;
    }
    if (static_cast<uint32_t>(i) >= pointCount) return Fail(kMsgDuplicateIndexTooLarge, walk.Line());
    Vec3f current;
    if (known) {
      current = *keptPositions.At(entry->first + static_cast<uint32_t>(i));
      if (transformed) TransformByShapeMatrix(&current);
    } else {
      const CoordPointRecord &point = points.At(static_cast<uint32_t>(i));
      current = Vec3f{point.x, point.y, point.z};
    }
    if (held) {
      LineSegment segment{previous, current, PackedColor{0, 0, 0, 0}};
      if (segmentNumber < colorCount) segment.color = *colorValues.At(segmentNumber);
      ++segmentNumber;
      // A segment the array cannot hold fails the import rather than leave the line shape short.
      const uint64_t before = segments.Size();
      segments.PushBack(segment);
      if (segments.Size() == before) return Fail(kMsgNoMemoryForModel, lineSet->node->typeToken->Line());
    }
    previous = current;
    held = true;
  }
  return true;
}

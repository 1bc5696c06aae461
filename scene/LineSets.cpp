// CFX mode: the polylines of an IndexedLineSet become coloured segments of the scene model.

#include "foundation/ErrorState.h"
#include "scene/BuilderRecords.h"
#include "scene/FaceSetValues.h"
#include "scene/PointMerge.h"
#include "scene/SceneModel.h"
#include "vrml/SceneConverter.h"

bool CSceneConverter::LoadLinePoints(const FieldRecord *coord) {
  ForgetMergedPoints();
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
  colors.Release();
  float rgb[3] = {0, 0, 0};
  uint32_t filled = 0;
  NumberWalk walk(color);
  while (walk.Next()) {
    rgb[filled++] = walk.Value();
    if (filled < 3) continue;
    filled = 0;
    if (!colors.PushBack(PackColor(rgb[0], rgb[1], rgb[2]))) {
      return Fail(kMsgNoMemoryForModel, walk.Line());
    }
  }
  return true;
}

bool CSceneConverter::BuildLineSegments(ShapeExtRecord *ext, NodeRecord * /*shapeNode*/) {
  const LineSetExtRecord *lineSet = ext->lineSet;
  if (!HasValues(lineSet->coord)) return true;
  if (!LoadLinePoints(lineSet->coord)) return false;
  // Without colours a line set gives no segments.
  if (!HasValues(lineSet->color)) return true;
  if (!LoadLineColors(lineSet->color)) return false;
  if (!HasValues(lineSet->coordIndex)) return true;

  // Consecutive indices of a polyline make its segments; a -1 (or the field's end) closes it.
  // Segments take the colours by their number within the line set; one past the list gets 0.
  PoolArray<LineSegment, 42> &segments = GetSceneModel()->lineSegments;
  const uint64_t pointCount = points.Size();
  const uint32_t colorCount = colors.Size();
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
    const CoordPointRecord &point = points.At(static_cast<uint32_t>(i));
    const Vec3f current{point.x, point.y, point.z};
    if (held) {
      LineSegment segment{previous, current, PackedColor{0, 0, 0, 0}};
      if (segmentNumber < colorCount) segment.color = *colors.At(segmentNumber);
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

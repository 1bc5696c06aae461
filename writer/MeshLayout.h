// Which shapes the ".vek7q" file holds and how their triangle corners are laid out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/SceneModel.h"

/// Room of a layout text such as "T2F_C3UB_N3S_V3S", zero byte included.
constexpr size_t kLayoutCapacity = 24;
/// Room of the vertex_format list: the eight possible layouts, each with a blank.
constexpr size_t kLayoutListCapacity = 8 * kLayoutCapacity + 2;

/// A shape that is not an outlier: counted in the header and listed in the hierarchy.
inline bool IsKeptShape(const ShapeRecord &shape) { return (shape.flags & kShapeOutlier) == 0; }

/// A kept shape with triangles: it gets a SHAPE record.
inline bool IsWrittenShape(const ShapeRecord &shape) {
  return IsKeptShape(shape) && shape.tableTriangleCount != 0;
}

/// Writes the layout of `shape` into `out` (kLayoutCapacity bytes): "T2F_" with texture
/// coordinates, "C3UB_" with colours, "N3S_" with normals, in that order, then "V3S". Returns `out`.
const char *ShapeLayout(const ShapeRecord &shape, char *out);

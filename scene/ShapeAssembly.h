// Shape assembly: the material record of a face-set shape, from its Appearance or, in CFX mode
// with fixed materials, from fixed values.
#pragma once

#include "foundation/Vectors.h"

struct ShapeExtRecord;
struct MaterialRecord;

/// Fills `material` (holding its creation values) for the shape of `ext`: fixed values in CFX
/// mode with option bit 0x20, otherwise the values of its Appearance record when it has one.
/// Always true.
bool FillMaterialRecord(const ShapeExtRecord *ext, MaterialRecord *material);

/// Copies three floats into a Vec3f.
inline void CopyVec3(const float source[3], Vec3f *destination) {
  destination->x = source[0];
  destination->y = source[1];
  destination->z = source[2];
}

/// Copies two floats into a Vec2f.
inline void CopyVec2(const float source[2], Vec2f *destination) {
  destination->x = source[0];
  destination->y = source[1];
}

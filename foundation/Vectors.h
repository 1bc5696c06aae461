// Small value types shared by every stage.
#pragma once

#include <cmath>
#include <cstdint>

/// Two floats: a texture coordinate.
struct Vec2f {
  float x;
  float y;
};

/// Three floats: a point, a normal, or a texture coordinate with z = 0.
struct Vec3f {
  float x;
  float y;
  float z;
};

/// True when the three components of `v` are finite.
inline bool IsFiniteVec3(const Vec3f &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// Three 8-bit colour channels in its first three bytes; the fourth byte carries nothing.
struct PackedColor {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t unused;
};

static_assert(sizeof(Vec2f) == 8, "Vec2f is two floats");
static_assert(sizeof(Vec3f) == 12, "Vec3f is three floats");
static_assert(sizeof(PackedColor) == 4, "PackedColor is a 4-byte element");

// The value encodings of the ".vek7q" format: positions and normals as signed 16-bit integers,
// texture coordinates as short decimal texts, and the texture matrix of a material.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/Matrix4f.h"

struct MaterialRecord;

/// The frame that maps positions into 16-bit integers: positions relative to the centre of the
/// bound box, scaled so that the largest half extent becomes 32767.
struct QuantizationFrame {
  float centre[3];
  float scale;  ///< 32767 / the largest half extent, or 0 when the box has no extent
};

/// Builds the frame from a bound box given as minimum x, y, z, then maximum x, y, z, in single
/// precision.
QuantizationFrame MakeQuantizationFrame(const float boundBox[6]);

/// The integer encoding of a scaled value: rounded half away from zero in double precision,
/// truncated to 32 bits (a value outside that range, an infinity or a NaN gives the most negative
/// 32-bit integer) and read back as the signed 16-bit number of its low 16 bits.
inline int EncodeInteger(float t) {
  double value = t;
  // A NaN fails the test and is moved down, as every negative value is.
  value = value >= 0.0 ? value + 0.5 : value - 0.5;
  int32_t whole = INT32_MIN;
  // Only values whose truncation fits 32 bits convert; the rest take the sentinel, never UB.
  if (value > -2147483649.0 && value < 2147483648.0) whole = static_cast<int32_t>(value);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole) & 0xFFFFu));
}

/// The encoded position component `p` on `axis` (0 x, 1 y, 2 z): the integer encoding of the
/// scaled offset from the centre, a finite offset beyond the box clamped to -32767 or 32767.
/// Positions within the bound box give -32767 to 32767; a box without extent gives 0.
inline int EncodePosition(const QuantizationFrame &frame, int axis, float p) {
  const float t = (p - frame.centre[axis]) * frame.scale;
  // The single-precision frame can put a corner on the box's side just past 32767.5, which would
  // wrap to -32768; finite values keep to the range a reader expects.
  if (std::isfinite(t)) {
    if (t > 32767.0f) return 32767;
    if (t < -32767.0f) return -32767;
  }
  return EncodeInteger(t);
}

/// The encoded normal component `n` (already rotated and normalised): n x 32767, then the integer
/// encoding. The unset value FLT_MAX comes out as 0.
int EncodeNormalComponent(float n);

/// Writes `value` at `out` as "%u" would, without a zero byte, and returns the byte after it.
/// `out` must hold 10 bytes.
char *AppendUnsigned(char *out, uint32_t value);

/// Writes `value` at `out` as "%d" would, without a zero byte, and returns the byte after it.
/// `out` must hold 11 bytes.
char *AppendDecimal(char *out, int32_t value);

/// Writes `value`, widened to double, as "%g" would, without a zero byte, and returns the byte
/// after it. `out` must hold 16 bytes. Texts of recent values come from a small cache, since the
/// same material and texture values recur from shape to shape.
char *AppendShortFloat(char *out, float value);

/// Writes the texture value `value` into `out` as "%g " would, except that a value in [0, 1)
/// whose text begins with "0." loses that leading zero (".5 "). Returns the number of bytes
/// written, the zero byte not counted; `capacity` must hold at least 32 bytes.
size_t FormatTexValue(char *out, size_t capacity, float value);

/// Builds the texture matrix of `material` into `m` and returns true when the shape's texture
/// coordinates pass through it: when any of the centre, rotation, scale or translation
/// components has a magnitude above 1e-12. Returns false and leaves `m` untouched otherwise.
bool TextureTransformMatrix(const MaterialRecord &material, Matrix4f *m);
